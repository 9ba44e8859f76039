// Statements, each case a small program whose start-up prints through game
// function 1.
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using questtest::StartupTrace;
using Lines = std::vector<std::string>;

// The trace is the complete output expected, error lines included, in the order it is produced.
struct Case {
  const char* name;
  const char* program;
  Lines trace;
};

void RunCases(const std::vector<Case>& cases) {
  // Whole traces are compared, so an extra line fails a case just as a missing one does.
  for (const Case& c : cases) EXPECT_EQ(StartupTrace(c.program), c.trace) << c.name;
}

// In the restart case, first only takes up number 0, which cannot be restarted. The local i goes
// 1, 2, 3 because a restart keeps its value; a fresh frame would start over each time and never
// reach the end. The faulty statements report an error and the script continues with the next one,
// as the calls after them show.
TEST(QuestExecute, ControlFlow) {
  RunCases({
      {"a range label written high to low",
       R"((startup (Switch 7 ((1 2) (UserFunc 1 "a")) (((Range 10 5)) (UserFunc 1 "b")) (UserFunc 1 "default"))))",
       {"UserFunc 1(\"b\") -> 0"}},
      {"no case matches",
       R"((startup (Switch 99 ((1 2) (UserFunc 1 "a")) (UserFunc 1 "default"))))",
       {"UserFunc 1(\"default\") -> 0"}},
      {"if and else",
       R"((startup (If (Less 1 2) (UserFunc 1 "then") (UserFunc 1 "else"))
                        (If (Greater 1 2) (UserFunc 1 "then"))))",
       {"UserFunc 1(\"then\") -> 0"}},
      {"a counted loop",
       R"((int i) (startup (For i 1 (Less i 4) (Assign i (Add i 1)) (UserFunc 1 i))))",
       {"UserFunc 1(1) -> 0", "UserFunc 1(2) -> 0", "UserFunc 1(3) -> 0"}},
      {"return ends the body", R"((startup (UserFunc 1 "a") (Return) (UserFunc 1 "b")))", {"UserFunc 1(\"a\") -> 0"}},
      {"a restart keeps the local frame",
       R"((proc first (Nop))
          (proc r (locals (int i)) (Assign i (Add i 1)) (UserFunc 1 i) (If (Less i 3) (Restart r)) (UserFunc 1 "done"))
          (startup (Call r) (UserFunc 1 "after")))",
       {"UserFunc 1(1) -> 0", "UserFunc 1(2) -> 0", "UserFunc 1(3) -> 0", "UserFunc 1(\"done\") -> 0",
        "UserFunc 1(\"after\") -> 0"}},
      {"a procedure's value",
       R"((int n) (proc twice (params (int x)) (ReturnValue (Mul x 2)))
          (startup (UserFunc 1 (Call twice 21))))",
       {"UserFunc 1(42) -> 0"}},
      {"an unknown statement",
       R"((startup (op 200) (UserFunc 1 "next")))",
       {"Error 3: Error in Execute: 200 found.", "UserFunc 1(\"next\") -> 0"}},
      {"assignments the targets refuse",
       R"((object o) (startup (Assign o 5) (Assign 5 6)))",
       {"Error 2: Error in Assign: Cannot assign non-object value to an object.",
        "Error 3: Error in Assign: 30 found."}},
      {"array elements",
       R"((intarray arr 1 3) (startup (Assign (At arr 2) 7) (UserFunc 1 (At arr 2))
                              (Assign (At arr 9) 1) (UserFunc 1 (At arr -5))))",
       // Out of range, the value is what the index left in the accumulator.
       {"UserFunc 1(7) -> 0", "Error 2: Subscript out of range!", "Error 2: Subscript out of range!",
        "UserFunc 1(-5) -> 0"}},
      {"a missing procedure and rule",
       R"((startup (op 27 55 (op 47)) (DisableRule 40) (UserFunc 1 "on")))",
       {"Error 2: Procedure 55 does not exist.", "Error 2: Rule index 40 is out of range.", "UserFunc 1(\"on\") -> 0"}},
  });
}

// The host sees a fixed number of arguments whatever the script passes, so a game function can
// read any of them without checking a count.
TEST(QuestExecute, GameFunctionsAlwaysGetElevenArguments) {
  Script s;
  // The result is stored under 7 although the script calls -7, because the sign is dropped before
  // the host is asked.
  s.host.results[7] = ScriptValue(std::string_view("r"));
  ASSERT_TRUE(s.Load(R"((string r) (startup (Assign r (UserFunc -7 1 2)) (UserFunc 1 r)))"));
  // Missing arguments read as integer 0; the IDCode's sign is dropped.
  ASSERT_EQ(s.host.lastArgs.size(), 12u);
  // lastArgs belongs to the second call, which passes r alone. Entries 2 to 11 were not given and
  // must have been filled in.
  for (int i = 2; i < 12; ++i) EXPECT_EQ(s.host.lastArgs[std::size_t(i)].PeekInt(), 0);
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 7(1, 2) -> \"r\"", "UserFunc 1(\"r\") -> 0"}));
}

// One Break leaves everything up to the rule: "not", "after loop" and "after call" are all missing
// from the trace. The pass itself goes on, so the endpass body still runs and the result is 0. The
// rule disables itself at the start because statements after the call are not reached.
TEST(QuestExecute, BreakEndsLoopProcedureAndRuleBody) {
  Script s;
  ASSERT_TRUE(s.Load(R"(
    (proc p (Loop (True) (Block (UserFunc 1 "loop") (Break) (UserFunc 1 "not"))) (UserFunc 1 "after loop"))
    (rule 1 (True) (DisableRule 0) (UserFunc 1 "before") (Call p) (UserFunc 1 "after call"))
    (endpass (UserFunc 1 "end")))"));
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 1(\"before\") -> 0", "UserFunc 1(\"loop\") -> 0", "UserFunc 1(\"end\") -> 0"}));
}

// Exit inside a procedure also ends the rule that called it and the pass, so neither "b" nor the
// endpass body runs. EndPass lets the current rule finish and only then ends the pass, again
// without the endpass body. Both make RunQuestRules return 1.
TEST(QuestExecute, ExitAndEndPassUnwindThePass) {
  Script s;
  ASSERT_TRUE(s.Load(R"((proc p (Exit) (UserFunc 1 "not"))
    (rule 1 (True) (UserFunc 1 "a") (Call p) (UserFunc 1 "b"))
    (endpass (UserFunc 1 "end")))"));
  EXPECT_EQ(s.script.RunQuestRules(), 1);
  EXPECT_EQ(s.Take(), Lines{"UserFunc 1(\"a\") -> 0"});
  // Loads a second program into the same Script. The Take above has already removed the first
  // program's lines from the trace.
  ASSERT_TRUE(s.Load(R"((rule 1 (True) (EndPass) (UserFunc 1 "rest of the rule")) (endpass (UserFunc 1 "end")))"));
  EXPECT_EQ(s.script.RunQuestRules(), 1);
  EXPECT_EQ(s.Take(), Lines{"UserFunc 1(\"rest of the rule\") -> 0"});
}

// Retry starts the body again at its first statement, so n grows to 1, 2 and 3. Only with n at 3
// is the Retry passed over and the DisableRule behind it reached.
TEST(QuestExecute, RetryRunsTheRuleBodyAgain) {
  Script s;
  ASSERT_TRUE(s.Load(R"((int n)
    (rule 1 (True) (Assign n (Add n 1)) (UserFunc 1 n) (If (Less n 3) (Retry)) (DisableRule 0)))"));
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 1(1) -> 0", "UserFunc 1(2) -> 0", "UserFunc 1(3) -> 0"}));
}

// Arguments are assigned to parameters in order until either list ends. The 7 has no parameter and
// is dropped. With 9 alone, b keeps the 6 of the call before, and NoArgument leaves a at 9 while b
// becomes 3. Parameters therefore hold their values between calls. A missing DISPLAY method is
// passed over without a word, any other name such as OTHER is reported.
TEST(QuestExecute, MethodsPairArgumentsAsFarAsBothLast) {
  Script s;
  ASSERT_TRUE(s.Load(R"((object box)
    (proc setter (params (int a) (int b)) (UserFunc 1 a b))
    (startup
      (DefineMethod box "SET" setter)
      (PushThis box)
      (CallMethod "SET" 5 6 7)
      (CallMethod "SET" 9)
      (CallMethod "SET" (NoArgument) 3)
      (CallMethod "DISPLAY")
      (CallMethod "OTHER")
      (PopThis)))"));
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 1(5, 6) -> 0", "UserFunc 1(9, 6) -> 0", "UserFunc 1(9, 3) -> 0",
                             "Error 0: Method not found OTHER"}));
}

// The last number of DefineMethod is the call type. Type 7 makes the first number a game function,
// here 57, which gets the method's arguments; type 4 is refused with an error when the method is
// called.
TEST(QuestExecute, MethodsOfGameFunctionsAndBadCallTypes) {
  EXPECT_EQ(StartupTrace(R"((object box)
    (startup (DefineMethod box "GAME" 57 7) (DefineMethod box "BAD" 1 4)
      (PushThis box) (CallMethod "GAME" "line") (CallMethod "BAD") (PopThis)))"),
            (Lines{"UserFunc 57(\"line\") -> 0", "Error 3: Invalid Call Type 4"}));
}

TEST(QuestExecute, TheTwelfthAnswerReplacesTheEleventh) {
  std::string program = "(startup (Say \"Pick\")";
  // Answer i has the text "a" followed by i and the value i, so the trace tells which one ended up
  // in which place.
  for (int i = 1; i <= 12; ++i) program += " (Answer \"a" + std::to_string(i) + "\" " + std::to_string(i) + ")";
  program += " (UserFunc 1 (Ask)))";
  Script s;
  s.host.picks = {11};
  ASSERT_TRUE(s.Load(program));
  const Lines t = s.Take();
  ASSERT_EQ(t.size(), 2u);
  // Place 11 holds the twelfth answer with value 12. The eleventh is gone, which the next check
  // confirms.
  EXPECT_NE(t[0].find("11) \"a12\" = 12 | pick 11 -> 12"), std::string::npos) << t[0];
  EXPECT_EQ(t[0].find("a11"), std::string::npos) << t[0];
  EXPECT_EQ(t[1], "UserFunc 1(12) -> 0");
  // Ask has used up both the answers and the speech, so the next talk starts empty.
  EXPECT_EQ(s.script.AnswerCount(), 0);
  EXPECT_EQ(s.script.SpeechText(), "");
}

// ShowKeep leaves the speech in place, so the following Say adds to it and gives "one two".
// AskKeep keeps the speech too but empties the answers, which is why the last Ask shows the same
// text with none.
TEST(QuestExecute, TalksKeepOrEmptyTheirTexts) {
  Script s;
  ASSERT_TRUE(s.Load(R"((startup (Say "one") (Aside "aside") (ShowKeep) (Say " two") (Answer "yes" 4) (AskKeep)
    (Ask) (ClearSpeech) (ClearAside)))"));
  EXPECT_EQ(s.Take(), (Lines{"Show \"one\"", "Ask \"one two\" | 1) \"yes\" = 4 | pick 1 -> 4", "Ask \"one two\""}));
}

TEST(QuestExecute, EachProcedureRunTwiceGivesTheSameTrace) {
  // Task preparation, room matching and method arguments work on copies: the body stays as it was.
  Script s;
  // Procedure p touches each kind of statement that has to prepare its arguments. If one of them
  // wrote its results into the program's nodes, the second run would start from a changed body and
  // print something else.
  ASSERT_TRUE(s.Load(R"((int n) (int stage) (object box) (list campList)
    (room "Camp" campList (param "stage" int stage))
    (proc setter (params (int a)) (UserFunc 1 a))
    (proc p
      (Assign n (Add n 1))
      (Task 4 (Event "GO") (Block (UserFunc 2 n) (Assign stage n)) 0)
      (SetRoomParameter "stage" (Equal (ParamName "stage") stage) (Mul n 10))
      (UserFunc 3 (RoomParameter "stage" (RoomName "Camp")))
      (PushThis box) (CallMethod "SET" (Add n 100)) (PopThis)
      (KillTask 1))
    (startup (DefineMethod box "SET" setter)))"));
  s.Take();
  auto run = [&] {
    // Sets n and stage back to 0; n would otherwise go on from 1 and the traces would differ for
    // that reason alone.
    s.script.IntVariable(1) = 0;
    s.script.IntVariable(2) = 0;
    QuestNode call;
    call.opcode = 27;
    // p is the second procedure, after setter, so its number is 1.
    call.value = 1;
    call.Append(NewQuestNode(47));
    s.script.Execute(&call);
    FreeQuestTree(call.firstChild);
    return s.Take();
  };
  const Lines first = run();
  // With n at 1 the room parameter becomes 1 * 10 and the method gets 1 + 100. The task's body
  // prints nothing, because its event GO is never fired.
  EXPECT_EQ(first, (Lines{"UserFunc 3(10) -> 0", "UserFunc 1(101) -> 0"}));
  EXPECT_EQ(run(), first);
}

}  // namespace
