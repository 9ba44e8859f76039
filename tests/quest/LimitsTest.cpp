// Runaway scripts end with an error instead of hanging the game or
// overflowing its stack.
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using Lines = std::vector<std::string>;

// An empty trace gives an empty string, so the checks on it fail with a message instead of calling
// back() on an empty vector.
std::string Last(const Lines& t) { return t.empty() ? std::string() : t.back(); }

TEST(QuestLimits, AnEndlessLoopStopsAtTheStepLimit) {
  Script s;
  ASSERT_TRUE(s.Load(R"((int n) (startup (Loop (True) (Assign n (Add n 1)))))"));
  const Lines t = s.Take();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "Error 3: Script stopped after 10000000 steps in rule 0");
  // About two steps a turn: 4999999 additions take 9999998 of the 10000000 steps. A change in what
  // counts as a step changes this number.
  EXPECT_EQ(s.Int("n"), 4999999);
}

TEST(QuestLimits, ARuleThatStaysTrueEndsThePass) {
  Script s;
  ASSERT_TRUE(s.Load(R"((int n) (rule 5 (True) (Assign n (Add n 1))) (endpass (UserFunc 1 "end")))"));
  s.script.SetStepLimit(100000);
  EXPECT_EQ(s.script.RunQuestRules(), 1);
  const std::string last = Last(s.Take());
  EXPECT_EQ(last.rfind("Error 3: Script stopped after 100000 steps in ", 0), 0u) << last;
  EXPECT_NE(last.find("rule 5"), std::string::npos) << last;
  EXPECT_GT(s.Int("n"), 1000);
  // The next entry has its own steps.
  ASSERT_TRUE(s.Load(R"((rule 5 (True) (DisableRule 0)) (endpass (UserFunc 1 "end")))"));
  // The rule disables itself, so the pass comes to its own end: 0 is returned instead of 1 and the
  // endpass code runs.
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Take(), Lines{"UserFunc 1(\"end\") -> 0"});
}

TEST(QuestLimits, EndlessRecursionStopsAtTheCallDepth) {
  Script s;
  ASSERT_TRUE(
      s.Load(R"((int depth) (proc r (Assign depth (Add depth 1)) (Call r)) (startup (Call r) (UserFunc 1 depth)))"));
  // The 65th call is refused, and its caller simply goes on, so depth stays at 64 and the start-up
  // code still prints it.
  EXPECT_EQ(s.Take(), (Lines{"Error 3: Calls nested deeper than 64 at procedure 0", "UserFunc 1(64) -> 0"}));
  // Two calls a level: the steps run out first.
  s.script.SetStepLimit(200000);
  // At depth 64 both calls are refused, then the level above makes its second call, and so on
  // upwards. The depth limit alone would leave some 2^64 calls to work through.
  ASSERT_TRUE(s.Load(R"((proc r (Call r) (Call r)) (startup (Call r) (UserFunc 1 "after")))"));
  const Lines t = s.Take();
  EXPECT_EQ(Last(t), "Error 3: Script stopped after 200000 steps in procedure 0");
}

TEST(QuestLimits, DeepNestingStopsAt4000Levels) {
  // Each call nests 900 statements deeper.
  std::string body = "(Call r)";
  for (int i = 0; i < 900; ++i) body = "(Block " + body + ")";
  Script s;
  // Four calls use about 3600 levels. The fifth adds to n before its blocks and passes 4000 inside
  // them, so n is 5. 900 blocks also stay under the loader's own limit of 1000 levels.
  ASSERT_TRUE(s.Load("(int n) (proc r (Assign n (Add n 1)) " + body + ") (startup (Call r) (UserFunc 1 n))"));
  const Lines t = s.Take();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "Error 3: Script nested deeper than 4000 levels");
  EXPECT_EQ(t[1], "UserFunc 1(5) -> 0");
}

TEST(QuestLimits, NestedDispatchesCountAsCalls) {
  // Each task registers the next and raises their event from inside its run.
  Script s;
  ASSERT_TRUE(s.Load(R"((int n)
    (proc ping (Assign n (Add n 1)) (Task -6 (Event "PING") (Call ping) 0) (RaiseEvent (Event "PING")))
    (startup (Task -6 (Event "PING") (Call ping) 0)))"));
  s.Take();
  s.script.FireNamedEvent("PING");
  const std::string last = Last(s.Take());
  EXPECT_EQ(last.rfind("Error 3: Calls nested deeper than 64", 0), 0u) << last;
  // A lower bound, because both the dispatch and its Call can use up depth: 64 levels may hold
  // only about 32 rounds.
  EXPECT_GE(s.Int("n"), 30);
  EXPECT_EQ(s.script.CallDepth(), 0);
}

}  // namespace

namespace {

// A host that exchanges a variable the program lacks gets an error, not an
// exchange inside its exchange.
class GreedyHost : public questasm::RecordingHost {
 public:
  void ExportScriptVariables(QuestInterpreter& q) override {
    RecordingHost::ExportScriptVariables(q);
    q.IntVariable(1144) = 1;
  }
  void ImportScriptVariables(QuestInterpreter& q) override {
    RecordingHost::ImportScriptVariables(q);
    (void)q.IntVariable(1144);
  }
};

TEST(QuestLimits, AHostNamingAMissingVariableGetsAnErrorOnly) {
  GreedyHost host;
  QuestInterpreter q(&host);
  ASSERT_TRUE(q.LoadQuestProgramFiles(questtest::Build("(int n) (endpass (UserFunc 1 n))").files, false, "greedy"));
  // The pass enters and leaves, and so does its game function.
  q.RunQuestRules();
  EXPECT_EQ(host.exports, 2);
  EXPECT_EQ(host.imports, 2);
  // One error for each of the two exports and two imports. An exchange started by the error itself
  // would raise the counts.
  EXPECT_EQ(host.errors, 4);
}

TEST(QuestLimits, TheProgramAndStateStayWhileAScriptRuns) {
  Script s;
  std::vector<std::uint8_t> state;
  QuestProgramFiles other;
  // The hook holds state and other by reference. Both are filled from a working program before the
  // second script calls it, so empty data is not the reason for a refusal.
  s.host.onUserFunc = [&](int id, ScriptValue*, ScriptValue* result) {
    if (id != 5) return;
    bool refused = !s.script.LoadScriptState(state.data(), state.size());
    refused = refused && !s.script.LoadQuestProgramFiles(other, true, "other");
    s.script.FreeQuestProgram();
    s.script.RestartQuestProgram();
    result->SetInt(refused && s.script.IsLoaded() ? 1 : 0);
  };
  ASSERT_TRUE(s.Load("(int n) (startup (Assign n 2))"));
  s.script.SaveScriptState(state);
  other = s.program.files;
  ASSERT_TRUE(s.Load("(int n) (proc p (Assign n (UserFunc 5)) (UserFunc 1 n)) (startup (Call p))"));
  // The hook's 1 shows up through n in the second line, not after the arrow in the first. The
  // procedure's next statement must still exist after the attempted free.
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 5() -> 0", "UserFunc 1(1) -> 0"}));
}

}  // namespace
