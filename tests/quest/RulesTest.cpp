// The rule pass, events, timer ticks, tasks and memos.
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using Lines = std::vector<std::string>;

// The argument is given as the trace prints it, so a string brings its own quotes: F("\"A\"") is
// the line UserFunc 1("A") -> 0.
std::string F(const std::string& v) { return "UserFunc 1(" + v + ") -> 0"; }

TEST(QuestRules, ThePassScansAgainFromTheFirstRuleAfterEachRun) {
  Script s;
  // Rule 1 runs with n at 0 and 1 and fails at 2, which lets the scan reach rule 2. DisableRule
  // counts from 0, so its 1 is rule 2 itself; left enabled, that rule would run on every new scan
  // and the pass would never end.
  ASSERT_TRUE(s.Load(R"((int n)
    (rule 1 (Less n 2) (Assign n (Add n 1)) (UserFunc 1 "A"))
    (rule 2 (True) (UserFunc 1 "B") (DisableRule 1))
    (endpass (UserFunc 1 "end")))"));
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Take(), (Lines{F("\"A\""), F("\"A\""), F("\"B\""), F("\"end\"")}));
}

TEST(QuestRules, AFailingGroupSkipsItsMembers) {
  Script s;
  // The false group also hides group 3, whose own condition is true. Groups take a place in the
  // count: rule 7 is the seventh entry, so it turns itself off with 6.
  ASSERT_TRUE(s.Load(R"(
    (group 1 (False) (rule 2 (True) (UserFunc 1 "skipped")) (group 3 (True) (rule 4 (True) (UserFunc 1 "deep"))))
    (group off 5 (True) (rule 6 (True) (UserFunc 1 "member") (DisableRule off)))
    (rule 7 (True) (UserFunc 1 "after") (DisableRule 6))
    (endpass (UserFunc 1 "end")))"));
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Take(), (Lines{F("\"member\""), F("\"after\""), F("\"end\"")}));
}

TEST(QuestRules, TimerTasks) {
  struct Case {
    const char* condition;
    std::vector<std::pair<int, int>> ticks;  // units on counters 0 and 1, one step each
    // Counted from 1; the other steps must stay silent. In the last case T0 has 2 units after step
    // 1, gains nothing from the unit on counter 1, and is due at step 3.
    int runsAtStep;
  } cases[] = {
      {"(Timer \"T1\" 5)", {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}, 5},
      {"(And (Timer \"T\" 2) (Timer \"T1\" 3))", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 3},
      {"(Timer \"T0\" 3)", {{2, 0}, {0, 1}, {1, 0}}, 3},
  };
  for (const Case& c : cases) {
    Script s;
    ASSERT_TRUE(s.Load(std::string("(startup (Task 0 ") + c.condition + " (UserFunc 1 \"due\") 0))"));
    for (std::size_t step = 1; step <= c.ticks.size(); ++step) {
      s.script.FireQuestEvent(c.ticks[step - 1].first, c.ticks[step - 1].second);
      EXPECT_EQ(s.Take(), step == std::size_t(c.runsAtStep) ? Lines{F("\"due\"")} : Lines{}) << c.condition << step;
    }
    EXPECT_TRUE(s.script.TimedTasks().empty()) << c.condition;
  }
}

TEST(QuestRules, RepeatingTasksCountTheirRuns) {
  Script s;
  // The last number limits the runs: 3 frees the first task after its third event, 0 sets no
  // limit.
  ASSERT_TRUE(s.Load(
      R"((startup (Task 1 (Event "GO") (UserFunc 1 "three") 3) (Task 5 (Event "GO") (UserFunc 1 "always") 0)))"));
  int three = 0, always = 0;
  for (int i = 0; i < 5; ++i) {
    s.script.FireNamedEvent("go");
    for (const std::string& line : s.Take()) {
      three += line == F("\"three\"");
      always += line == F("\"always\"");
    }
  }
  EXPECT_EQ(three, 3);
  EXPECT_EQ(always, 5);
  EXPECT_EQ(s.script.EventTasks().size(), 1u);
}

TEST(QuestRules, TaskIdsAndDuplicates) {
  Script s;
  // The id is the flag word without its sign, divided by 4 and rounded down, so 9 and -9 both give
  // 2; a word of 0 takes the id written last, 77. Four calls leave three tasks, yet each returns
  // an id.
  ASSERT_TRUE(s.Load(R"((startup (UserFunc 1 (Task 9 (Event "X") (Nop) 0)) (UserFunc 1 (Task 9 (Event "X") (Nop) 0))
    (UserFunc 1 (Task -9 (Event "X") (Nop) 0)) (UserFunc 1 (Task 0 (Event "X") (Nop) 0 77))))"));
  EXPECT_EQ(s.Take(), (Lines{F("2"), F("2"), F("2"), F("77")}));
  EXPECT_EQ(s.script.EventTasks().size(), 3u);
  // Loading again drops the earlier tasks. Words 8 and 12 make ids 2 and 3, and KillTask takes the
  // id, not the word.
  ASSERT_TRUE(s.Load(R"((startup (Task 8 (Event "X") (Nop) 0) (Task 12 (Event "X") (Nop) 0) (KillTask 2)))"));
  EXPECT_EQ(s.script.EventTasks().size(), 1u);
  EXPECT_EQ(s.script.EventTasks()[0]->id, 3);
}

TEST(QuestRules, QuotedPatternsMatchBareNames) {
  Script s;
  ASSERT_TRUE(s.Load(
      R"((startup (Task 1 (Event "GO") (UserFunc 1 "ran") 0) (Task 5 (EventPattern "GO") (UserFunc 1 "bare") 0)))"));
  // An Event pattern matches the name with or without quotes, a bare EventPattern only the bare
  // name.
  s.script.FireEventByName("\"GO\"", 0, 0);
  EXPECT_EQ(s.Take(), Lines{F("\"ran\"")});
  s.script.FireEventByName("GO", 0, 0);
  EXPECT_EQ(s.Take(), (Lines{F("\"bare\""), F("\"ran\"")}));
}

TEST(QuestRules, TheHashQuickTestRejectsWithoutLookingFurther) {
  // Memos keep the hash bytes the program gave their pattern: wrong bytes hide a matching name.
  Script s;
  ASSERT_TRUE(s.Load(R"((int r)
    (startup (Assign r (RandomChoice 1 (1) (op 71 257 "\"X\""))) (Assign r (RandomChoice 2 (1) (Event "X")))))"));
  ASSERT_EQ(s.script.Memos().size(), 2u);
  s.script.FireNamedEvent("X");
  // Only the memo of key 2 is forgotten: both patterns spell the same name, but the hash word of
  // key 1 does not fit it.
  ASSERT_EQ(s.script.Memos().size(), 1u);
  EXPECT_EQ(s.script.Memos()[0]->key, 1);
}

TEST(QuestRules, EventNames) {
  // A name that already has one or two pairs of quotes comes out with a single pair, so quoting
  // does not pile up.
  struct Quote {
    const char* name;
    const char* quoted;
  } quotes[] = {{"X", "\"X\""},   {"\"X\"", "\"X\""}, {"\"\"X\"\"", "\"X\""},
                {"\"\"\"", "\""}, {"\"", "\""},       {"", "\"\""}};
  for (const Quote& q : quotes) EXPECT_EQ(QuestInterpreter::QuoteEventName(q.name), q.quoted) << q.name;
  EXPECT_EQ(QuestInterpreter::EventNameHash(""), 0);
  EXPECT_EQ(QuestInterpreter::EventNameHash("A"), 5);
  // This byte is negative where char is signed, and the hash must still not be.
  EXPECT_EQ(QuestInterpreter::EventNameHash("\xff"), 252);
  const int h = QuestInterpreter::EventNameHash(std::string(10000, 'z'));
  EXPECT_GE(h, 0);
  EXPECT_LT(h, 255);
}

TEST(QuestRules, RaisedEventsAndTimerNames) {
  Script s;
  ASSERT_TRUE(s.Load(R"((string name)
    (proc go (RaiseEvent (Event "PING")) (Assign name "ping") (RaiseEvent (EventPattern name))
      (RaiseEvent "T2") (RaiseEvent (EventPattern "T2")))
    (startup (Task 1 (Event "PING") (UserFunc 1 "ping") 0) (Task 5 (Timer "T2" 2) (UserFunc 1 "two") 0) (Call go)))"));
  EXPECT_EQ(s.Take(), (Lines{F("\"ping\""), F("\"ping\""), F("\"two\"")}));
}

TEST(QuestRules, ADispatchInsideAScriptKeepsTheOuterCallStack) {
  Script s;
  // The first round leaves i at 1 and restarts, the second leaves it at 2 and goes on to "done".
  // Restart needs the frame of outer, which the event raised just before must leave in place.
  ASSERT_TRUE(s.Load(R"((int i)
    (proc first (Nop))
    (proc outer (Assign i (Add i 1)) (RaiseEvent (Event "E")) (If (Less i 2) (Restart outer)) (UserFunc 1 "done" i))
    (startup (Task 1 (Event "E") (UserFunc 1 "task") 0) (Call outer)))"));
  EXPECT_EQ(s.Take(), (Lines{F("\"task\""), F("\"task\""), "UserFunc 1(\"done\", 2) -> 0"}));
  EXPECT_EQ(s.script.CallDepth(), 0);
}

TEST(QuestRules, ATaskNeverRunsTwiceAtOnce) {
  Script s;
  // Flag word 3: repeating, the body kept as written (not frozen at creation).
  ASSERT_TRUE(s.Load(R"((int n)
    (startup (Task 3 (Event "E") (Block (Assign n (Add n 1)) (RaiseEvent (Event "E"))) 0)))"));
  // The event raised by the body finds its own task still running and passes it over; otherwise it
  // would recurse without end. The second firing shows that the task is free again afterwards.
  s.script.FireNamedEvent("E");
  EXPECT_EQ(s.Int("n"), 1);
  s.script.FireNamedEvent("E");
  EXPECT_EQ(s.Int("n"), 2);
}

TEST(QuestRules, TasksKilledWhileTheyRun) {
  // A repeating task that kills itself, one that kills the other from a nested
  // dispatch, and one whose run brings a nested run of another task: each is
  // freed once (the sanitizers watch).
  Script s;
  ASSERT_TRUE(s.Load(R"((int n)
    (startup
      (Task 1 (Event "A") (Block (Assign n (Add n 1)) (KillTask 0) (UserFunc 1 "a")) 2)
      (Task 5 (Event "B") (Block (RaiseEvent (Event "C")) (UserFunc 1 "b")) 2)
      (Task 9 (Event "C") (Block (KillTask 1) (UserFunc 1 "c")) 2)))"));
  s.script.FireNamedEvent("A");
  s.script.FireNamedEvent("A");
  s.script.FireNamedEvent("B");
  s.script.FireNamedEvent("B");
  // The ids are 0, 1 and 2. A killed task still finishes its body, so "a" and "b" appear, but the
  // second A and the second B find nobody.
  EXPECT_EQ(s.Take(), (Lines{F("\"a\""), F("\"c\""), F("\"b\"")}));
  EXPECT_EQ(s.Int("n"), 1);
  // The task for C ran once of its two times and stays.
  EXPECT_EQ(s.script.EventTasks().size(), 1u);
}

}  // namespace
