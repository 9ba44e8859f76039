// sqtool blast, smoke and notice on the demo folder: a seeded blast's
// fragments in open air and in the level, the wave's steps and reach at a low
// frame rate, the flash's falloff, a cloud growing in open
// air and held by a house's walls, its top view, the terms of noticing a mine, and bad words refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

// The fragment lines of a run, by their prefix.
std::vector<std::string> Fragments(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("fragment ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST_F(SqtoolBlasts, ASeededBlastThrowsTheSameFragmentsAndTheLevelStopsSome) {
  const sqtool::Args open = {"blast", game_, "Defensive Hand Grenade M61", "--seed", "7", "--at", "6", "0.3", "2"};
  auto first = Tool(open), again = Tool(open);
  ASSERT_EQ(first.code, 0) << first.err;
  const auto lines = Fragments(first.out);
  // 96..143 of the M61's 120, each with a direction, an end, a speed, a hit.
  ASSERT_GE(lines.size(), 96u) << first.out;
  ASSERT_LE(lines.size(), 143u) << first.out;
  EXPECT_EQ(lines, Fragments(again.out)) << "the seed decides";
  EXPECT_NE(lines[0].find("direction ("), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("end ("), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("speed x"), std::string::npos) << lines[0];
  EXPECT_NE(first.out.find("in open air"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find(", hit"), std::string::npos) << "nothing to hit in open air";
  EXPECT_NE(Fragments(Tool({"blast", game_, "Defensive Hand Grenade M61", "--seed", "8"}).out), lines);
  // By the crates of the demo level some fragments end early, on walls.
  sqtool::Args inLevel = open;
  inLevel.insert(inLevel.end(), {"--level", "DEMO"});
  const auto level = Tool(inLevel);
  ASSERT_EQ(level.code, 0) << level.err;
  const auto levelLines = Fragments(level.out);
  ASSERT_EQ(levelLines.size(), lines.size()) << "the same draws";
  int hits = 0;
  for (const auto& l : levelLines) hits += l.find(", hit") != std::string::npos;
  EXPECT_GT(hits, 0) << level.out;
  EXPECT_EQ(Tool({"blast", game_, "Defensive Hand Grenade M61", "--level", "NOWHERE"}).code, 1);
  EXPECT_EQ(Tool({"blast", game_, "Defensive Hand Grenade M61", "--at", "1", "2"}).code, 2);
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

TEST_F(SqtoolBlasts, InTheHouseTheWallsHoldTheCloudAndItsTopViewIsDrawn) {
  // The last report's cluster box: in open air the cloud spreads past where
  // the house's east wall (x = 17) and upper floor stand.
  auto lastLine = [](const std::string& out) {
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
      if (line.find("clusters") != std::string::npos) last = line;
    return last;
  };
  auto highX = [](const std::string& line) {
    const std::size_t to = line.find(")..(");
    float x = 0, y = 0, z = 0;
    std::sscanf(line.c_str() + to + 4, "%f %f %f", &x, &y, &z);
    return x;
  };
  const sqtool::Args open = {"smoke", "--at", "11", "0.2", "9", "--param", "20", "--seconds", "20", "--fps", "30"};
  const auto air = Tool(open);
  ASSERT_EQ(air.code, 0) << air.err;
  EXPECT_GT(highX(lastLine(air.out)), 17) << air.out;
  sqtool::Args inHouse = open;
  inHouse.insert(inHouse.end(), {"--level", "DEMO", "--png", "top.png"});
  const auto house = Tool(inHouse);
  ASSERT_EQ(house.code, 0) << house.err;
  EXPECT_LT(highX(lastLine(house.out)), 17) << house.out;
  EXPECT_NE(house.out.find("top view: top.png, 256 x 256"), std::string::npos) << house.out;
  const std::string png = sqtest::ReadFile("top.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(Tool({"smoke", "--level", "NOWHERE", "--param", "1", "--seconds", "1"}).code, 1);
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
  // Every term: the perception share, the kind's factor and base, the
  // camouflage, and where the reckoning ends.
  for (const char* term : {"perception p 0.50", "range factor 1.0, base 7.0", "camouflage x2.00", "light m 0.600"})
    EXPECT_NE(r.out.find(term), std::string::npos) << term << ": " << r.out;
  r = with({"--distance", "4", "--angle", "0", "--sap", "50"});
  EXPECT_NE(r.out.find("camouflage x1.50 (sapper 50)"), std::string::npos) << r.out;
  r = with({"--distance", "4", "--angle", "60"});
  EXPECT_NE(r.out.find("never noticed: outside the view"), std::string::npos) << r.out;
  r = with({"--distance", "40", "--angle", "0"});
  EXPECT_NE(r.out.find("never noticed: seen distance beyond"), std::string::npos) << r.out;
  r = with({"--distance", "4", "--angle", "0", "--lit", "--light", "0.9"});
  EXPECT_NE(r.out.find("noticed after 0.00 s (lit and bright"), std::string::npos) << r.out;
  // The optic aims: none (g 0.9), a scope of its own angle, a wide one.
  const struct {
    std::initializer_list<std::string> words;
    const char* expect;
  } optics[] = {
      {{"--aim", "optic"}, "optic light g 0.90"},
      {{"--aim", "optic", "--optic", "8", "--optic-light", "0.5"}, "half angle 0.071 rad"},
      {{"--aim", "optic", "--wide"}, "half angle 0.786 rad"},
  };
  for (const auto& c : optics) {
    sqtool::Args a = {"notice", game_, "Land Mine", "--perception", "50", "--light", "0.6", "--distance", "4"};
    a.insert(a.end(), c.words);
    r = Tool(a);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.expect << ": " << r.out;
  }
}

TEST_F(SqtoolBlasts, BadWordsAreRefused) {
  EXPECT_EQ(Tool({"blast", game_, "Defensive Hand Grenade M61", "--fps", "0"}).code, 2);
  EXPECT_EQ(Tool({"blast", game_, "Falcon AR"}).code, 1);
  EXPECT_EQ(Tool({"smoke", "--param", "nan", "--seconds", "1"}).code, 2);
  EXPECT_EQ(Tool({"notice", game_, "Smoke Grenade", "--aim", "aimed"}).code, 1);
  EXPECT_EQ(Tool({"notice", game_, "Land Mine", "--aim", "squint"}).code, 2);
}

}  // namespace
