// "sqtool strat" on the demo folder: the world as read, a leg's cost, a
// route over the demo's graph across the river, a graph made from the
// terrain that reads back, and the usage on bad words.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "sqtool/Commands.h"
#include "strategic/StrategicWorld.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace {

std::string RunStrat(const std::vector<std::string>& args, int expected = 0) {
  std::ostringstream o, e;
  EXPECT_EQ(sqtool::RunTool(args, o, e), expected) << e.str();
  return o.str();
}

TEST(StratTool, TheDemoWorldItsLegsAndRoutes) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  const std::string world = RunStrat({"strat", "world", game});
  for (const char* says :
       {"sector 0 \"Base\" (Base camp) pack DEMO", "sector 3 \"Outpost\" (Outpost) pack OUTPOST",
        "zone at 0 0 -30 unsafe car at 8 0 -38", "zone at -12 0 4\n", "3 towns, 17 sectors, 2 key places"})
    EXPECT_NE(world.find(says), std::string::npos) << says << "\n" << world;
  EXPECT_EQ(world.find("warning"), std::string::npos) << world;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      // Up the road from the camp to the outpost, over the bridge.
      {{"cost", "487", "519", "487", "275"}, "pass 812.5"},
      // Straight across the river away from the bridge.
      {{"cost", "300", "500", "300", "300"}, "(impassable)"},
      {{"cost", "2000", "500", "300", "300"}, "pass 0 vis 0"},
      {{"route", "487", "519", "487", "275"}, "direct leg"},
      // Across the river: a way point by the bridge's side of the graph.
      {{"route", "300", "500", "300", "300"}, "way point"},
      {{"route", "480", "600", "440", "600", "--vis", "0.5"}, "direct leg"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"strat", c.args[0], game};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const std::string out = RunStrat(args);
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args[0] << ": " << out;
  }
  RunStrat({"strat", "cost", game, "x", "1", "2", "3"}, 2);
  RunStrat({"strat", "route", game, "1", "1", "2", "2", "--vis"}, 2);
  RunStrat({"strat", "nothing", game}, 2);
}

// A journey up the road: alone it walks as a member of stamina and dexterity
// 50; with the demo's members their own figures set the pace, their stamina
// falls on the road and the first to tire is asked about; a member file that
// is not there is refused.
TEST(StratTool, AJourneyWithAndWithoutMembers) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  const std::vector<std::string> base = {"strat", "travel", game, "--from", "487", "519", "--to", "Outpost"};
  const std::string alone = RunStrat(base);
  EXPECT_NE(alone.find("arrival after"), std::string::npos) << alone;
  EXPECT_EQ(alone.find("member "), std::string::npos) << alone;
  std::vector<std::string> withMembers = base;
  withMembers.insert(withMembers.end(), {"--members", "Squad/Hale", "ActorsINI\\Squad\\Venn.ini", "--seed", "1"});
  const std::string squad = RunStrat(withMembers);
  EXPECT_NE(squad.find("arrival after"), std::string::npos) << squad;
  EXPECT_NE(squad.find("member Hale: stamina 90 -> "), std::string::npos) << squad;
  EXPECT_NE(squad.find("member Venn: stamina 80 -> "), std::string::npos) << squad;
  EXPECT_NE(squad.find("Venn is tired"), std::string::npos) << squad;
  EXPECT_NE(alone.substr(alone.find("PathLen")), squad.substr(squad.find("PathLen")));
  std::vector<std::string> missing = base;
  missing.insert(missing.end(), {"--members", "Squad/Nobody"});
  RunStrat(missing, 1);
  std::vector<std::string> noFiles = base;
  noFiles.push_back("--members");
  RunStrat(noFiles, 2);
}

// The sides over game hours: the raiders recruit at their camp and walk to
// their patrols; with the player's squad of two on the road and the raiders
// hostile, one sees it, chases it, attacks it off every sector once and
// fights it; the same seed gives the same hours; bad words give the usage.
TEST(StratTool, APatrolOfTheRaidersAndTheGarrison) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  const std::string raiders = RunStrat({"strat", "patrol", game, "--side", "3", "--strength", "8", "--seed", "4"});
  EXPECT_NE(raiders.find("patrol of 8 at level 2 for side 3 (quest side 1007, Contra), 6 portraits"), std::string::npos)
      << raiders;
  EXPECT_NE(raiders.find("  1 Commander soldier_b.act portrait "), std::string::npos) << raiders;
  EXPECT_NE(raiders.find("  2 Medic soldier_b.act portrait "), std::string::npos) << raiders;
  EXPECT_NE(raiders.find("  8 Fighter soldier_b.act"), std::string::npos) << raiders;
  EXPECT_EQ(RunStrat({"strat", "patrol", game, "--side", "3", "--strength", "8", "--seed", "4"}), raiders);
  const std::string garrison = RunStrat({"strat", "patrol", game, "--side", "1", "--strength", "5", "--level", "0"});
  EXPECT_NE(garrison.find("  1 "), std::string::npos) << garrison;
  EXPECT_EQ(garrison.find("Commander"), std::string::npos) << garrison;
  EXPECT_EQ(garrison.find("soldier_b.act"), std::string::npos) << garrison;  // the garrison's own file
  RunStrat({"strat", "patrol", game, "--side", "0", "--strength", "5"}, 2);
  RunStrat({"strat", "patrol", game, "--side", "3", "--strength", "31"}, 2);
  RunStrat({"strat", "patrol", game, "--side", "3"}, 2);
}

TEST(StratTool, TheSidesOverGameHours) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  const std::string quiet = RunStrat({"strat", "simulate", game, "--hours", "8", "--seed", "3"});
  for (const char* says : {"hour 1\n", "hour 8\n", "side 3 \"Contra\" money", "order Patrol \"Quarry\"",
                           "order Defend \"Outpost\"", "squad 3000 at "})
    EXPECT_NE(quiet.find(says), std::string::npos) << says << "\n" << quiet;
  EXPECT_EQ(quiet.find("contact"), std::string::npos) << quiet;
  EXPECT_EQ(RunStrat({"strat", "simulate", game, "--hours", "8", "--seed", "3"}), quiet);
  const std::string hunt =
      RunStrat({"strat", "simulate", game, "--hours", "30", "--relation", "1001", "1007", "1", "--player", "Base",
                "Outpost", "--members", "Squad/Hale", "ActorsINI\\Squad\\Venn.ini"});
  EXPECT_NE(hunt.find("members 2"), std::string::npos) << hunt;
  const std::size_t contact = hunt.find("contact: side 3 sees squad 0");
  const std::size_t chase = hunt.find("order Chase squad 0");
  const std::size_t attack = hunt.find("encounter: ");
  ASSERT_NE(contact, std::string::npos) << hunt;
  ASSERT_NE(attack, std::string::npos) << hunt;
  EXPECT_LT(chase, attack);
  // Once per attacker: the chasers that met the squad fight it where they
  // met; only a squad sent after them can start an encounter of its own.
  const std::size_t again = hunt.find("encounter:", attack + 1);
  if (again != std::string::npos) EXPECT_LT(hunt.find("squad 3001 ", attack), again) << hunt;
  EXPECT_NE(hunt.find(" combat order none strength ", attack), std::string::npos) << hunt;
  RunStrat({"strat", "simulate", game}, 2);
  RunStrat({"strat", "simulate", game, "--hours", "-1"}, 2);
  RunStrat({"strat", "simulate", game, "--hours", "2", "--player", "Base", "Nowhere"}, 1);
  RunStrat({"strat", "simulate", game, "--hours", "2", "--members", "Squad/Hale"}, 2);  // no squad for them
}

TEST(StratTool, AGraphMadeFromTheTerrainReadsBack) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "strat-graph.grf";
  EXPECT_NE(RunStrat({"strat", "graph", folder.game.string(), "--build", out.string()}).find("written"),
            std::string::npos);
  const std::string text = sqtest::ReadFile(out);
  TextReader r(text.data(), text.size(), false);
  StrategicWorld w;
  ASSERT_TRUE(w.ReadRouteGraph(r));
  // The sectors first (the camp 0, the outpost 3), then the grid's passable
  // points; the road from the camp to the outpost is a leg with the road's cost.
  EXPECT_GT(w.VertexCount(), 4);
  EXPECT_NEAR(w.VertexPosition(0).y, 519.07f, 0.01f);
  EXPECT_NEAR(w.VertexPosition(3).y, 275.16f, 0.01f);
  EXPECT_NEAR(w.PassWeight(0, 3), 812.5f, 0.01f);
  EXPECT_LT(w.PassWeight(0, 0), 0);
  std::filesystem::remove(out);
}

}  // namespace
