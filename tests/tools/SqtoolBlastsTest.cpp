// sqtool blast, smoke and notice on the demo folder: the wave's steps and
// reach at a low frame rate, the flash's falloff, a cloud growing in open
// air, the terms of noticing a mine, and bad words refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ToolRun.h"

namespace {

using tooltest::Tool;

class SqtoolBlasts : public tooltest::DemoFolderToolTest {};

TEST_F(SqtoolBlasts, TheWaveReachesItsDistanceAtTenFramesASecond) {
  // 8 units at 15 a second in steps of 1.5: the sixth step passes the
  // distance and still hits the shell up to it.
  auto r = Tool({"blast", game_, "Defensive Hand Grenade M61", "--fps", "10", "--probe", "7.9"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("grenade type"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wave: distance 8.00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6 steps at 10 fps"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hit in step 6 (0.600 s, shell 7.50..8.00)"), std::string::npos) << r.out;
  r = Tool({"blast", game_, "Defensive Hand Grenade M61", "--probe", "8.5"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("never hit"), std::string::npos) << r.out;
}

TEST_F(SqtoolBlasts, TheFlashFallsOffFromHalfItsRadius) {
  const struct {
    const char* at;
    const char* effect;
  } cases[] = {{"0", "effect at 0.00: 1.000"}, {"6", "effect at 6.00: 1.000"}, {"12", "effect at 12.00: 0.000"}};
  for (const auto& c : cases) {
    const auto r = Tool({"blast", game_, "Flash Grenade", "--probe", c.at});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.effect), std::string::npos) << r.out;
  }
}

TEST_F(SqtoolBlasts, ASmokeCloudGrowsEachSmokeSecond) {
  const auto r = Tool({"smoke", "--param", "20", "--seconds", "6", "--fps", "30"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, last;
  int reports = 0;
  while (std::getline(lines, line))
    if (line.find("clusters") != std::string::npos) ++reports, last = line;
  EXPECT_EQ(reports, 6) << r.out;
  EXPECT_EQ(last.find("   0 clusters"), std::string::npos) << r.out;
}

TEST_F(SqtoolBlasts, NoticingAMineTermByTerm) {
  const sqtool::Args base = {"notice", game_, "Land Mine", "--aim", "aimed", "--perception", "50", "--light", "0.6"};
  auto with = [&](std::initializer_list<std::string> more) {
    sqtool::Args a = base;
    a.insert(a.end(), more);
    return Tool(a);
  };
  auto r = with({"--distance", "4", "--angle", "0"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("range 30.00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("noticed after"), std::string::npos) << r.out;
  r = with({"--distance", "4", "--angle", "60"});
  EXPECT_NE(r.out.find("never noticed"), std::string::npos) << "outside the view: " << r.out;
  r = with({"--distance", "4", "--angle", "0", "--lit", "--light", "0.9"});
  EXPECT_NE(r.out.find("noticed after 0.00 s"), std::string::npos) << "lit and bright: " << r.out;
}

TEST_F(SqtoolBlasts, BadWordsAreRefused) {
  EXPECT_EQ(Tool({"blast", game_, "Defensive Hand Grenade M61", "--fps", "0"}).code, 2);
  EXPECT_EQ(Tool({"blast", game_, "Falcon AR"}).code, 1);
  EXPECT_EQ(Tool({"smoke", "--param", "nan", "--seconds", "1"}).code, 2);
  EXPECT_EQ(Tool({"notice", game_, "Smoke Grenade", "--aim", "aimed"}).code, 1);
  EXPECT_EQ(Tool({"notice", game_, "Land Mine", "--aim", "squint"}).code, 2);
}

}  // namespace
