// Expressions and conditions.
#include "core/Random.h"
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using questtest::StartupTrace;
using Lines = std::vector<std::string>;

// Wraps the expression in a call of game function 1, so its value appears in the trace as the
// argument.
std::string Print(const std::string& expression) { return "(UserFunc 1 " + expression + ")"; }

// The value game function 1 receives for each expression.
void ExpectValues(const std::string& declarations, const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [expression, value] : cases) {
    // Builds and runs a separate program for each expression, so no case sees variables or errors
    // of another.
    const Lines t = StartupTrace(declarations + " (startup " + Print(expression) + ")");
    // Stops before back() is called on an empty trace, which would be undefined.
    ASSERT_FALSE(t.empty()) << expression;
    EXPECT_EQ(t.back(), "UserFunc 1(" + value + ") -> 0") << expression;
  }
}

// Integers are 32 bits and wrap: 2147483647 + 1 gives -2147483648. Division cuts toward zero, so
// -7 / 2 is -3, and the lowest value divided by -1 stays as it is, a case plain C++ division
// leaves undefined. A string in an addition counts by its leading digits, so "7x" + 1 is 8.
TEST(QuestCalculate, Arithmetic) {
  ExpectValues("", {
                       {"(Add 2 3)", "5"},
                       {"(Sub 2 3)", "-1"},
                       {"(Mul 6 7)", "42"},
                       {"(Div -7 2)", "-3"},
                       {"(Add 2147483647 1)", "-2147483648"},
                       {"(Sub -2147483648 1)", "2147483647"},
                       {"(Mul -2147483648 -1)", "-2147483648"},
                       {"(Div -2147483648 -1)", "-2147483648"},
                       {"(Concat \"ab\" 12)", "\"ab12\""},
                       {"(Add \"7x\" 1)", "8"},
                   });
}

// Both faults are reported and replaced by 1, and the script goes on: the second call still runs
// after the first error.
TEST(QuestCalculate, ZeroDivideAndUnknownOpcodesGiveOne) {
  EXPECT_EQ(StartupTrace("(startup " + Print("(Div 5 0)") + Print("(op 200)") + ")"),
            (Lines{"Error 2: Error in Calculate: Zero Divide, 1 assumed.", "UserFunc 1(1) -> 0",
                   "Error 3: Error in Calculate: 200 found, 1 assumed.", "UserFunc 1(1) -> 0"}));
}

// A number compared with a string is compared as text: 5 matches "5" but not "05". A range holds
// whichever bound comes first, so 7 lies in (Range 10 5) and 11 does not. An empty All holds,
// while an empty set contains nothing.
TEST(QuestCalculate, Conditions) {
  struct Case {
    const char* condition;
    bool holds;
  } cases[] = {
      {"(Equal \"5\" 5)", true},
      {"(Equal 5 \"05\")", false},
      {"(Equal s 5)", true},
      {"(Equal n \"5\")", true},
      {"(Greater 3 2)", true},
      {"(Less 3 2)", false},
      {"(InSet 7 (1 (Range 10 5)))", true},
      {"(InSet 11 (1 (Range 10 5)))", false},
      {"(InSet 3 ())", false},
      {"(InSet \"b\" (\"a\" \"b\"))", true},
      {"(All)", true},
      {"(All (True) (False))", false},
      {"(And (True) (Not (False)))", true},
      {"(Or (False) (True))", true},
      {"(IsKind 3 n)", true},
      {"(IsKind 5 n)", false},
      {"(IsKind 5 (Concat 1 2))", true},
      {"(IsKind 61 (Reference box))", true},
      {"(IsKind 74 box)", false},
      {"(HasAttribute box \"A\")", true},
      {"(HasAttribute box \"B\")", false},
  };
  for (const Case& c : cases) {
    // The set-up before the If gives n the number 5, s the text "5" and box the attribute A; the
    // conditions in the table rely on these.
    const std::string program = std::string(R"((int n) (string s) (object box)
      (startup (Assign n 5) (Assign s "5") (DefineAttribute box "A" 0 1)
        (If )") + c.condition + R"( (UserFunc 1 "yes") (UserFunc 1 "no"))))";
    const Lines t = StartupTrace(program);
    ASSERT_FALSE(t.empty()) << c.condition;
    EXPECT_EQ(t.back(), c.holds ? "UserFunc 1(\"yes\") -> 0" : "UserFunc 1(\"no\") -> 0") << c.condition;
  }
}

// An unknown condition counts as false, so the first If prints nothing. A range in a string set is
// reported and passed over, and the search goes on to the "a" after it, which matches.
TEST(QuestCalculate, ErrorsInConditions) {
  EXPECT_EQ(StartupTrace(
                R"((startup (If (op 200) (UserFunc 1 "yes")) (If (InSet "a" ((Range 1 2) "a")) (UserFunc 1 "in"))))"),
            (Lines{"Error 3: Error in Evaluate: 200 found, FALSE assumed.",
                   "Error 3: Error in set expression: Range found in a string set.", "UserFunc 1(\"in\") -> 0"}));
}

// An attribute that holds a reference works through to the variable: R reads as 9 because v is 9,
// and setting R to 12 changes v. A missing attribute reads as -20000 after an error.
TEST(QuestCalculate, AttributesAndMissingOnes) {
  EXPECT_EQ(StartupTrace(R"((object box) (object none) (int v) (string t)
    (startup (DefineAttribute box "N" 0 4) (DefineAttribute box "S" 1 "text") (DefineAttribute box "R" 2 (Reference v))
      (DefineAttribute box "T" 2 (Reference t)) (Assign v 9) (Assign t "tee")
      (UserFunc 1 (Attribute box "N") (Attribute box "S") (Attribute box "R") (Attribute box "T") (Attribute box "X"))
      (SetAttribute box "R" 12) (UserFunc 1 v)
      (SetAttribute box "Missing" 1)
      (UserFunc 1 (Attribute none "N"))))"),
            (Lines{"Error 0: Attribute not found: X.", "UserFunc 1(4, \"text\", 9, \"tee\", -20000) -> 0",
                   "UserFunc 1(12) -> 0", "Error 1: Object Attribute used in assignment not found MISSING",
                   // An object that does not exist leaves the accumulator as it was.
                   "UserFunc 1(12) -> 0"}));
}

TEST(QuestCalculate, WeightedChoices) {
  Script s;
  // Procedures are numbered in the order they are written: pick is 0, none is 1 and negative is 2.
  ASSERT_TRUE(
      s.Load("(int r) (startup (Nop)) (proc pick (Assign r (RandomChoice 1 (0 3)))) "
             "(proc none (Assign r (RandomChoice 2 (0 -4))))"
             "(proc negative (Assign r (RandomChoice 3 (-100 1))))"));
  SeedRandom(12345);
  // Builds by hand the node for a call: opcode 27 with the procedure's number and a node 47 as its
  // child. The root lives on the stack, so only the child is handed to FreeQuestTree.
  auto call = [&](int number) {
    QuestNode c;
    c.opcode = 27;
    c.value = number;
    c.Append(NewQuestNode(47));
    s.script.Execute(&c);
    FreeQuestTree(c.firstChild);
    return s.Int("r");
  };
  // Choices count from 1. The first has weight 0, so each draw has to give 2.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(call(0), 2);
  // Negative weights count as 0.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(call(2), 2);
  // Nothing to pick: 0, without a draw and without a memo.
  const std::uint32_t before = RandomState();
  EXPECT_EQ(call(1), 0);
  // An unchanged generator state proves that no random number was used up.
  EXPECT_EQ(RandomState(), before);
  // The choices made earlier in this test name no event, and they have left no memo either.
  EXPECT_TRUE(s.script.Memos().empty());
}

TEST(QuestCalculate, ChoicesAreRememberedUntilTheirEvent) {
  Script s;
  ASSERT_TRUE(s.Load(R"((int r)
    (proc pick (Assign r (RandomChoice 7 (1 1 1 (When (False) 50) 1000) (Event "FORGET"))) (UserFunc 1 r))
    (startup (Nop)))"));
  SeedRandom(99);
  auto call = [&] {
    // The value is left at its default, since pick is the only procedure and has number 0.
    QuestNode c;
    c.opcode = 27;
    c.Append(NewQuestNode(47));
    s.script.Execute(&c);
    FreeQuestTree(c.firstChild);
    return s.Int("r");
  };
  const int first = call();
  // The fixed seed makes the draw repeatable. The When entry weighs 0 because its condition is
  // false, yet it keeps its place as number 4, so the heavy entry is number 5.
  EXPECT_EQ(first, 5);  // weight 1000 of 1003
  ASSERT_EQ(s.script.Memos().size(), 1u);
  // Later calls give the remembered choice, and the single memo is reused, not added to.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(call(), first);
  // An event of another name leaves the memo alone. The next one clears it although the case
  // differs from the script's "FORGET".
  s.script.FireNamedEvent("other");
  EXPECT_EQ(s.script.Memos().size(), 1u);
  s.script.FireNamedEvent("forget");
  EXPECT_TRUE(s.script.Memos().empty());
}

}  // namespace
