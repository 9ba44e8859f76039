// sqtool hit and shot on the demo folder: the demo's rounds and armour give
// the outcomes the demo is tuned for, one hit can be followed draw by draw,
// a weapon's fire rules read as a table, and a burst comes from the
// shooter's own aim at a demo soldier.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using ToolResult = tooltest::ToolRun;

// The percentage printed after `label` ("fatal 31.2 %").
double Percent(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label + " ");
  double v = -1;
  if (at != std::string::npos) std::sscanf(out.c_str() + at + label.size() + 1, "%lf", &v);
  return v;
}

TEST(SqtoolCombat, TheDemoRoundsAndArmourGiveTheirTunedOutcomes) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  const ToolResult body = Tool({"hit", game, "5.56 Ball", "--dist", "30", "--seed", "3", "--trials", "400"});
  ASSERT_EQ(body.code, 0) << body.err;
  EXPECT_GE(Percent(body.out, "fatal"), 20) << body.out;
  EXPECT_LE(Percent(body.out, "fatal"), 50) << body.out;
  EXPECT_GE(Percent(body.out, "mean wound"), 25) << body.out;
  EXPECT_LE(Percent(body.out, "mean wound"), 60) << body.out;
  const ToolResult head = Tool({"hit", game, "5.56 Ball", "--part", "1", "--seed", "3", "--trials", "300"});
  EXPECT_GE(Percent(head.out, "fatal"), 90) << head.out;
  const ToolResult vest =
      Tool({"hit", game, "9mm Ball", "--dist", "10", "--armour", "Guardian Vest", "--seed", "3", "--trials", "400"});
  EXPECT_GE(Percent(vest.out, "stopped"), 80) << vest.out;
  const ToolResult ap = Tool({"hit", game, "5.56 AP", "--armour", "Guardian Vest", "--seed", "3", "--trials", "400"});
  EXPECT_GE(Percent(ap.out, "pierced"), 50) << ap.out;
}

TEST(SqtoolCombat, OneHitShowsEachStepAndBadArgumentsAreRefused) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  // Every draw 0.99: the zone is not met (its strike chance is 0.9), no
  // fatal roll succeeds.
  const ToolResult missed =
      Tool({"hit", game, "5.56 Ball", "--armour", "Guardian Vest", "--from", "back", "--draw", "0.99"});
  ASSERT_EQ(missed.code, 0) << missed.err;
  EXPECT_NE(missed.out.find("E0 1656.2 J"), std::string::npos) << missed.out;
  EXPECT_NE(missed.out.find("armour: none met"), std::string::npos) << missed.out;
  EXPECT_NE(missed.out.find("survived"), std::string::npos) << missed.out;
  // Every draw 0.1: the back zone is met and the ball passes it.
  const ToolResult met =
      Tool({"hit", game, "5.56 Ball", "--armour", "Guardian Vest", "--from", "back", "--draw", "0.1"});
  ASSERT_EQ(met.code, 0) << met.err;
  EXPECT_NE(met.out.find("armour zone 1: penetration"), std::string::npos) << met.out;
  EXPECT_NE(met.out.find("pierced"), std::string::npos) << met.out;
  struct Case {
    sqtool::Args args;
    int code;
  } cases[] = {
      {{"hit", game}, 2},
      {{"hit", game, "5.56 Ball", "--part", "6"}, 2},
      {{"hit", game, "5.56 Ball", "--speed", "0"}, 2},
      {{"hit", game, "5.56 Ball", "--from", "above"}, 2},
      {{"hit", game, "5.56 Ball", "--draw", "1"}, 2},
      {{"hit", game, "5.56 Ball", "--draw", "0.5", "--trials", "3"}, 2},
      {{"hit", game, "No Such Round"}, 1},
      {{"hit", game, "5.56 Ball", "--armour", "Falcon AR"}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tool(c.args).code, c.code) << c.args.back();
  }
}

TEST(SqtoolCombat, AWeaponsRulesReadAsATable) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  const ToolResult rifle = Tool({"shot", game, "Falcon AR", "--burst", "5", "--seed", "4", "--shots", "60"});
  ASSERT_EQ(rifle.code, 0) << rifle.err;
  EXPECT_NE(rifle.out.find("aimed   cut-off  yes          3"), std::string::npos) << rifle.out;
  EXPECT_NE(rifle.out.find("optic   single   no"), std::string::npos) << "no scope on the demo rifle\n" << rifle.out;
  EXPECT_NE(rifle.out.find("E0 1656 J at 30 m (5.56 Ball)"), std::string::npos) << rifle.out;
  EXPECT_NE(rifle.out.find("burst of 5"), std::string::npos) << rifle.out;
  EXPECT_NE(rifle.out.find("shot   60: heat   60.0"), std::string::npos) << rifle.out;
  const ToolResult pistol = Tool({"shot", game, "Kestrel P9", "--shots", "0"});
  ASSERT_EQ(pistol.code, 0) << pistol.err;
  EXPECT_NE(pistol.out.find("snap    cut-off  no"), std::string::npos) << "a pistol fires single shots\n" << pistol.out;
  EXPECT_EQ(Tool({"shot", game, "Assault Vest"}).code, 1);
  EXPECT_EQ(Tool({"shot", game, "Falcon AR", "--skills", "XYZ=3"}).code, 2);
}

// The burst's rows: how many the aim planned to hit, and how many missed.
struct Plan {
  int hits = 0, misses = 0;
};
Plan BurstPlan(const std::string& out) {
  Plan p;
  std::istringstream lines(out.substr(out.find("burst of")));
  for (std::string line; std::getline(lines, line);) {
    p.hits += line.find("  hit, ") != std::string::npos;
    p.misses += line.size() > 5 && line.compare(line.size() - 5, 5, " miss") == 0;
  }
  return p;
}

TEST(SqtoolCombat, ABurstIsPlannedByTheShootersAimAtASoldier) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  auto burst = [&](const char* dist) {
    return Tool({"shot", game, "Falcon AR", "--burst", "5", "--seed", "4", "--dist", dist, "--shots", "0"});
  };
  const ToolResult near = burst("5");
  ASSERT_EQ(near.code, 0) << near.err;
  ASSERT_NE(near.out.find("burst of 5 at a soldier 5 m ahead"), std::string::npos) << near.out;
  // Close up the aim plans hits on the soldier's body; far off, misses.
  EXPECT_GE(BurstPlan(near.out).hits, 4) << near.out;
  const ToolResult far = burst("100");
  ASSERT_EQ(far.code, 0) << far.err;
  EXPECT_EQ(BurstPlan(far.out).hits + BurstPlan(far.out).misses, 5) << far.out;
  EXPECT_GE(BurstPlan(far.out).misses, 4) << far.out;
  EXPECT_EQ(burst("5").out, near.out) << "the seed gives the same burst";
  // Over trials: per round the share of hits, close up nearly all.
  const ToolResult trials =
      Tool({"shot", game, "Falcon AR", "--burst", "3", "--seed", "4", "--dist", "5", "--shots", "0", "--trials", "20"});
  ASSERT_EQ(trials.code, 0) << trials.err;
  ASSERT_NE(trials.out.find("burst of 3 at a soldier 5 m ahead, 20 trials from seed 4"), std::string::npos)
      << trials.out;
  const auto row = trials.out.find("\n      1     20");
  ASSERT_NE(row, std::string::npos) << trials.out;
  float chance = 0, drawn = 0, hit = 0;
  ASSERT_EQ(std::sscanf(trials.out.c_str() + row, " 1 20 %f%% %f%% %f%%", &chance, &drawn, &hit), 3) << trials.out;
  EXPECT_GE(hit, 90.0f) << trials.out;
  EXPECT_EQ(Tool({"shot", game, "Falcon AR", "--burst", "3", "--trials", "0"}).code, 2);
}

}  // namespace
