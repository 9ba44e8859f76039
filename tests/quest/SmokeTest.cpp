/*
 * Runs the start-up of one small program and checks both of its results: the variables it set, and
 * the trace of its talk and game call.
 */
#include "quest/QuestTestSupport.h"

namespace {

TEST(QuestSmoke, StartupSetsVariables) {
  questtest::Script s;
  ASSERT_TRUE(s.Load(R"(
    (int stage)
    (string who)
    (proc greet (params (string name)) (Say (Concat "Hello " name)) (Show))
    (startup (Assign stage 3) (Assign who "Rey") (Call greet who) (UserFunc 149 stage "x"))
  )"));
  EXPECT_EQ(s.Int("stage"), 3);
  EXPECT_EQ(s.String("who"), "Rey");
  const auto t = s.Take();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "Show \"Hello Rey\"");
  EXPECT_EQ(t[1], "UserFunc 149(3, \"x\") -> 0");
}

}  // namespace
