// Script values, variables, local frames and the context switches.
#include <climits>

#include "core/ByteCursor.h"
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;

TEST(ScriptValue, ConvertsInPlaceWhenReadAsTheOtherKind) {
  ScriptValue v(42);
  // Reading changes the value itself: GetString leaves a string behind and GetInt a number, so the
  // tail of "7abc" is lost for good.
  EXPECT_EQ(v.GetString(), "42");
  EXPECT_TRUE(v.IsString());
  ScriptValue s(std::string_view("7abc"));
  EXPECT_EQ(s.GetInt(), 7);
  EXPECT_FALSE(s.IsString());
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit. Too large a number wraps to 32 bits: 4294967297 is 2^32 + 1 and gives 1.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0}, {"abc", 0}, {"  -12x", -12}, {"+5", 5}, {"4294967297", 1}, {"-2147483648", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(ScriptValue(std::string_view(c.text)).GetInt(), c.value) << c.text;
}

TEST(ScriptValue, SerialisedFormKeepsTheLengthByteTrue) {
  struct Case {
    ScriptValue value;
    // A number takes a kind byte and four more, a string a kind byte, a length byte and its
    // characters: "abc" needs 1 + 1 + 3. The length byte holds at most 255, so 300 characters are
    // cut to 255 and take 257 bytes.
    std::size_t bytes;
    std::string back;
  } cases[] = {
      {ScriptValue(-5), 5, "-5"},
      {ScriptValue(std::string_view("abc")), 5, "abc"},
      {ScriptValue(std::string_view(std::string(300, 'x'))), 257, std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    c.value.Serialise(bytes);
    ASSERT_EQ(bytes.size(), c.bytes);
    ByteCursor in(bytes);
    ScriptValue back;
    ASSERT_TRUE(back.Deserialise(in));
    EXPECT_EQ(back.IsString(), c.value.IsString());
    EXPECT_EQ(back.GetString(), c.back);
    EXPECT_TRUE(in.AtEnd());
  }
  // Damaged: an unknown kind, a string past the end.
  for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{2, 0, 0, 0, 0}, {1, 9, 'a'}, {0, 1, 2}}) {
    ByteCursor in(bad);
    // A refused read must leave the old value as it was, here 3.
    ScriptValue v(3);
    EXPECT_FALSE(v.Deserialise(in));
    EXPECT_EQ(v.GetInt(), 3);
  }
}

TEST(ScriptVariables, OutOfRangeIdsFallBackToVariableZero) {
  Script s;
  ASSERT_TRUE(s.Load("(int a 1) (string t 1) (startup (Nop))"));
  QuestInterpreter& q = s.script;
  // The program's own variables start at id 1, so 77 in variable 0 shows where a bad id ends up.
  // Id 2 is the first past the end, and negative ids mean locals, of which there are none outside
  // a procedure.
  q.IntVariable(0) = 77;
  struct Case {
    int id;
    const char* error;
  } ints[] = {{2, "Error 2: Variable ID is out of range."}, {-1, "Error 2: Local variable ID is out of range."}};
  for (const Case& c : ints) {
    EXPECT_EQ(q.IntVariable(c.id), 77);
    EXPECT_EQ(s.Take(), std::vector<std::string>{c.error});
  }
  q.StringVariable(0) = "zero";
  EXPECT_EQ(q.StringVariable(5), "zero");
  EXPECT_EQ(s.Take(), std::vector<std::string>{"Error 2: String variable ID is out of range."});
  EXPECT_STREQ(q.GetQuestText(8192), "ERROR");
  EXPECT_STREQ(q.GetQuestText(-1), "ERROR");
}

TEST(ScriptVariables, StringsAndTextsAreCutNeverOverrun) {
  Script s;
  // Twelve doublings of "ab" would make 8192 characters, but a string variable keeps 511. Even at
  // 511, ten copies make 5110, which is past the 4095 kept by each of the three texts.
  ASSERT_TRUE(s.Load(R"((string t) (int n)
    (proc fill (locals (string x)) (Assign x "ab") (Assign n 0)
      (Loop (Less n 12) (Block (Assign x (Concat x x)) (Assign n (Add n 1))))
      (Assign t x)
      (Assign n 0)
      (Loop (Less n 10) (Block (Say x) (Aside x) (Assign n (Add n 1))))
      (Answer (Concat x (Concat x (Concat x (Concat x (Concat x (Concat x (Concat x (Concat x (Concat x x))))))))) 1))
    (startup (Call fill)))"));
  EXPECT_EQ(s.String("t").size(), 511u);
  EXPECT_EQ(s.script.SpeechText().size(), 4095u);
  EXPECT_EQ(s.script.AsideText().size(), 4095u);
  EXPECT_EQ(s.script.AnswerText(0).size(), 4095u);
}

TEST(ScriptVariables, LocalsStartAtZeroAndFramesNest) {
  Script s;
  // The second call of inner would add the 9 left by the first if its frame were not cleared, so
  // seen stays 0 only when locals start fresh. The x of outer must still be 5 after both calls.
  ASSERT_TRUE(s.Load(R"((int seen) (int depth)
    (proc inner (locals (int x)) (Assign seen (Add seen x)) (Assign x 9))
    (proc outer (locals (int x) (int y)) (Assign seen (Add x y)) (Assign x 5) (Call inner) (Call inner)
      (Assign depth x))
    (startup (Call outer)))"));
  EXPECT_EQ(s.Int("seen"), 0);
  EXPECT_EQ(s.Int("depth"), 5);
}

TEST(ScriptContext, EnterAndLeaveTreesWrapEveryGameCallAndTalk) {
  Script s;
  // Makes the host record the switches too. Entering gives "export" and then the enter tree;
  // leaving runs the leave tree and then gives "import".
  s.host.traceContexts = true;
  ASSERT_TRUE(s.Load(R"((enter (UserFunc 1 "enter")) (leave (UserFunc 1 "leave"))
    (rule 1 (Equal (UserFunc 2) 0) (UserFunc 3 "body") (Say "hi") (Show) (DisableRule 0)))",
                     false));
  s.Take();
  s.script.RunQuestRules();
  const std::vector<std::string> expected = {
      // The pass enters.
      "export", "UserFunc 1(\"enter\") -> 0",
      // The condition's game call leaves and enters again.
      "UserFunc 1(\"leave\") -> 0", "import", "UserFunc 2() -> 0", "export", "UserFunc 1(\"enter\") -> 0",
      // The rule enters.
      "export", "UserFunc 1(\"enter\") -> 0",
      // Its game call.
      "UserFunc 1(\"leave\") -> 0", "import", "UserFunc 3(\"body\") -> 0", "export", "UserFunc 1(\"enter\") -> 0",
      // The talk.
      "UserFunc 1(\"leave\") -> 0", "import", "Show \"hi\"", "export", "UserFunc 1(\"enter\") -> 0",
      // The rule leaves; the scan starts again, the disabled rule is passed over.
      "UserFunc 1(\"leave\") -> 0", "import",
      // The end of the pass leaves.
      "UserFunc 1(\"leave\") -> 0", "import"};
  EXPECT_EQ(s.Take(), expected);
}

TEST(ScriptContext, AContextTreeNeverRecurses) {
  Script s;
  s.host.traceContexts = true;
  ASSERT_TRUE(s.Load(R"((int n) (enter (Assign n (Add n 1)) (UserFunc 7)) (startup (Nop)))", false));
  s.Take();
  // The tree adds 1 to n, so n counts its runs; a switch made by its own game call would start the
  // tree again.
  s.script.EnterScriptContext(true);
  // The game call inside the enter tree switches no context: InScript is set.
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"export", "UserFunc 7() -> 0"}));
  EXPECT_EQ(s.Int("n"), 1);
}

TEST(ScriptThis, PopWithAnEmptyStackGivesObjectZero) {
  Script s;
  ASSERT_TRUE(s.Load("(objref other) (startup (Nop))"));
  // Object reference 0 holds the current object: a push puts the new one there and a pop brings
  // back the one before.
  s.script.PushThis(4);
  EXPECT_EQ(s.script.ObjectRef(0), 4);
  s.script.PopThis();
  EXPECT_EQ(s.script.ObjectRef(0), 0);
  s.script.PushThis(3);
  s.script.PopThis();
  // One pop more than there were pushes must give 0, not the 3 of the last push.
  s.script.PopThis();
  EXPECT_EQ(s.script.ObjectRef(0), 0);
}

}  // namespace
