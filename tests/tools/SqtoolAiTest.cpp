// "sqtool ai": an AI section read against stand-in actors (what is kept,
// each dropped record with its line and exit 1, a kept section written and
// read again to the same text), the demo level's zone tree, a group made of
// the demo's raiders and the cover a unit finds from an enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct AiToolAnswer {
  int code = -1;
  std::string out, err;
};

AiToolAnswer RunAiTool(const std::vector<std::string>& args) {
  std::ostringstream o, e;
  AiToolAnswer a;
  a.code = sqtool::RunTool(args, o, e);
  a.out = o.str();
  a.err = e.str();
  return a;
}

fs::path SectionSeed() { return sqtest::SourceDir() / "tests/fuzz/corpus/fuzz_ai_section/full_section"; }

std::string WithoutCarriageReturns(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

TEST(SqtoolAiTest, TheSeedReadsWholeAndWritesBackTheSame) {
  const fs::path dir = fs::temp_directory_path() / "sqtool_ai_test";
  fs::create_directories(dir);
  const std::string first = (dir / "first.txt").string();
  AiToolAnswer a = RunAiTool({"ai", "section", SectionSeed().string(), "--actors", "0@1,1@1,2", "--save", first});
  EXPECT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.err, "");
  // A record of every plan type (15 makes none), the first on top.
  EXPECT_NE(a.out.find("group 0: type 1 mode 2 behaviour 3 zone -1 plans [1,2,3,4,5,6,7,8,9,10,11,12,13,14,16,17,18] "
                       "units 0(role 1, 0 tasks)"),
            std::string::npos)
      << a.out;
  EXPECT_NE(a.out.find("retreat 2"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("2 warnings"), std::string::npos) << a.out;
  // Nothing is lost on the way: the game's writer gives the seed's text again.
  EXPECT_EQ(WithoutCarriageReturns(sqtest::ReadFile(first)), sqtest::ReadFile(SectionSeed()));
}

TEST(SqtoolAiTest, EachDroppedRecordIsNamedWithItsLine) {
  const fs::path dir = fs::temp_directory_path() / "sqtool_ai_test";
  fs::create_directories(dir);
  const std::string seed = sqtest::ReadFile(SectionSeed());
  // Plan 5 cut to the base fields of an older form: its record reads into
  // plan 6's, is refused and named, and the plans after it are kept.
  std::string shortPlan = seed;
  const std::size_t at = shortPlan.find("Plan  5 0 1 0 1 1 1 0");
  ASSERT_NE(at, std::string::npos);
  const std::size_t six = shortPlan.find("Plan  6", at);
  ASSERT_NE(six, std::string::npos);
  shortPlan.replace(at, six - at, "Plan  5 0 1 0 1 1 1 0\n");
  const std::string cut = (dir / "short_plan.txt").string();
  sqtest::WriteFile(cut, shortPlan);
  struct Case {
    std::string file;
    std::vector<std::string> extra;
    std::string dropped;  // "" when nothing is
    std::string kept;     // a line of the answer
  } cases[] = {
      {SectionSeed().string(), {"--actors", "0@1,1@1,2"}, "", "plans [1,2,3,4,5,6,"},
      // Actor 1 is gone: its unit records go.
      {SectionSeed().string(),
       {"--actors", "0@1,2"},
       "dropped: AI unit record of actor 1 dropped (line 24): no such actor",
       "group 2: type 1 mode 0 behaviour 3 zone -1 plans [] units none"},
      // Actor 0 stands on the player's side.
      {SectionSeed().string(),
       {"--actors", "0,1@1"},
       "dropped: AI section: a unit of group 0 of side 1 is not on that side",
       "group 0: type 1 mode 2 behaviour 3 zone -1 plans [1,2,"},
      // A table of one side: the reports and groups of side 1 go.
      {SectionSeed().string(),
       {"--sides", "1", "--actors", "0,1"},
       "dropped: AI section: side 1 is not in the game",
       ""},
      // A stored sector keeps the groups without their plans.
      {SectionSeed().string(),
       {"--stored", "--actors", "0@1,1@1,2"},
       "",
       "group 0: type 1 mode 2 behaviour 3 zone -1 plans [] units"},
      {cut,
       {"--actors", "0@1,1@1,2"},
       "dropped: AI plan of type 5 dropped (line 15): the record is not of its type's form",
       "plans [1,2,3,4,6,7,8,9,10,11,12,13,14,16,17,18] units 0(role 1, 0 tasks)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"ai", "section", c.file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const AiToolAnswer a = RunAiTool(args);
    std::string words = c.file + " ";
    for (const std::string& w : c.extra) words += w + " ";
    EXPECT_EQ(a.code, c.dropped.empty() ? 0 : 1) << words << a.err;
    if (!c.dropped.empty()) EXPECT_NE(a.err.find(c.dropped), std::string::npos) << words << a.err;
    EXPECT_NE(a.out.find(c.kept), std::string::npos) << words << a.out;
  }
  EXPECT_EQ(RunAiTool({"ai", "section", SectionSeed().string(), "--actors", "x@1"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "section", SectionSeed().string(), "--actors", "0@5"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "section", (dir / "none.txt").string()}).code, 1);
}

// The attack choice on the demo level: how the unit is seen and how near the
// enemies stand decide the step that chose, the task and what it queues.
TEST(SqtoolAiTest, TheAttackWeighsTheEnemiesAndGivesItsOrder) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> lines;  // in this order in the answer
  } cases[] = {
      {"unseen: no threat, the surer aimed shot from kneeling",
       {"--actor", "0", "0", "0", "Falcon AR", "--enemy", "0", "0", "20", "Falcon AR"},
       {"unseen\n", "line of fire lying 0 kneeling 1 standing 1", "unseen: no threat weighed", "step: unseen attack",
        "choice: pose 1 aim 3 single", "order: task 9 (attack one enemy) at enemy 1",
        "queue: pose pose turn prepare-fire aim shot\n"}},
      {"seen by a rifleman: the threat sets the bound, a burst",
       {"--actor", "0", "0", "0", "Falcon AR", "--enemy", "0", "0", "20", "Longbow SR", "--seen"},
       {"seen by an enemy", "threat of the nearest", "threat taken: ", "step: within T at Y",
        "order: task 9 (attack one enemy) at enemy 1", " shot"}},
      {"an enemy 3 m off: the snap shot, and the burst at the group",
       {"--actor", "0", "0", "0", "Falcon AR", "--enemy", "0", "0", "3", "Falcon AR", "--seen"},
       {"step: snap at close range", "choice: pose 2 aim 1 single", "order: task 11 (burst at a group)",
        "shot shot shot"}},
      {"behind cover: no line of fire, no order",
       {"--actor", "20", "0.2", "20", "Falcon AR", "--enemy", "30", "0.2", "35", "Falcon AR"},
       {"line of fire lying 0 kneeling 0 standing 0", "step: none", "choice: none", "order: none"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"ai", "attack", game, "DEMO"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const AiToolAnswer a = RunAiTool(args);
    ASSERT_EQ(a.code, 0) << c.what << "\n" << a.err;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = a.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": \"" << line << "\"\n" << a.out;
      if (found != std::string::npos) at = found;
    }
    // One seed, one answer.
    EXPECT_EQ(RunAiTool(args).out, a.out) << c.what;
  }
  EXPECT_EQ(RunAiTool({"ai", "attack", game, "DEMO", "--actor", "0", "0", "0", "Falcon AR"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "attack", game, "DEMO", "--actor", "0", "0", "0", "Falcon AR", "--enemy", "0", "0", "9",
                       "Falcon AR", "--pose", "4"})
                .code,
            2);
  EXPECT_EQ(RunAiTool({"ai", "attack", game, "DEMO", "--actor", "0", "0", "0", "Banana", "--enemy", "0", "0", "9",
                       "Falcon AR"})
                .code,
            1);
}

// The combat plan's reading of the demo ground: two raiders 25 m from two
// enemies in the open find marks under the enemies' fire, close the far
// ground to their danger layer and hold their units in sub-plans.
TEST(SqtoolAiTest, TheGroundAnalysisOfACombatPlan) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  const std::vector<std::string> scene{"ai",        "analyse",    game,        "DEMO",   "--unit", "0",
                                       "0",         "30",         "Falcon AR", "--unit", "3",      "0",
                                       "30",        "Longbow SR", "--enemy",   "0",      "0",      "5",
                                       "Falcon AR", "--enemy",    "4",         "0",      "5",      "Falcon AR"};
  std::vector<std::string> args = scene;
  args.insert(args.end(), {"--edge", "549", "1110"});
  const AiToolAnswer a = RunAiTool(args);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("2 units, 2 enemies, type 9, "), std::string::npos) << a.out;
  const std::size_t under = a.out.find("under fire: ");
  ASSERT_NE(under, std::string::npos) << a.out;
  EXPECT_GT(std::stoi(a.out.substr(under + 12)), 0) << a.out;
  // The enemies are GUMIDs 2 and 3; the front of the list is the last mark found.
  EXPECT_TRUE(a.out.find("from enemy 2\n") != std::string::npos || a.out.find("from enemy 3\n") != std::string::npos)
      << a.out;
  const std::size_t layer = a.out.find("danger layer ");
  ASSERT_NE(layer, std::string::npos) << a.out;
  EXPECT_EQ(a.out.find("danger layer 0"), std::string::npos) << "the plan takes a layer\n" << a.out;
  EXPECT_EQ(a.out.find(": 0 nodes closed"), std::string::npos) << "the far ground is closed\n" << a.out;
  // Both marks far off in the south-west: closed to the layer.
  EXPECT_NE(a.out.find("edge 549 - 1110: dangerous"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("sub-plan "), std::string::npos) << a.out;
  EXPECT_EQ(RunAiTool(args).out, a.out) << "one scene, one answer";

  args = scene;
  args.insert(args.end(), {"--type", "14"});
  const AiToolAnswer quick = RunAiTool(args);
  ASSERT_EQ(quick.code, 0) << quick.err;
  EXPECT_NE(quick.out.find("type 14"), std::string::npos) << quick.out;
  EXPECT_NE(quick.out.find("enemy marks: "), std::string::npos) << quick.out;
  EXPECT_EQ(quick.out.find("danger layer"), std::string::npos) << quick.out;

  args = scene;
  args.insert(args.end(), {"--edge", "549", "99999"});
  EXPECT_EQ(RunAiTool(args).code, 1);
  args = scene;
  args.insert(args.end(), {"--type", "5"});
  EXPECT_EQ(RunAiTool(args).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "analyse", game, "DEMO", "--unit", "0", "0", "30", "Falcon AR"}).code, 2);
}

// A fight of two computer sides in the running game: the raiders take a
// combat plan and sub-plans as it goes, the outcome is told, and the trace
// hash follows the seed: one seed one hash, another seed another.
TEST(SqtoolAiTest, AFightFollowsItsSeed) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();
  auto fight = [&](const char* seed) {
    return RunAiTool({"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "0", "20", "--side",
                      "Groups/Scouts.ini", "0", "-10", "--seconds", "8", "--seed", seed});
  };
  auto hashOf = [](const AiToolAnswer& a) {
    const std::size_t at = a.out.find("trace hash ");
    return at == std::string::npos ? std::string() : a.out.substr(at + 11, 16);
  };
  const AiToolAnswer first = fight("3");
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("side 0 (Groups/Raiders.ini): 6 actors around 0 20"), std::string::npos) << first.out;
  // Both sides see each other at 30 m: the raiders fight under a combat plan.
  EXPECT_NE(first.out.find("s Raider Boss: plans [9] sub-plan "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("outcome: "), std::string::npos) << first.out;
  ASSERT_EQ(hashOf(first).size(), 16u) << first.out;
  EXPECT_EQ(fight("3").out, first.out) << "one seed, one fight";
  EXPECT_NE(hashOf(fight("4")), hashOf(first)) << "another seed, another fight";

  // A missing side, seed or length, or a file that is not there.
  const std::vector<std::vector<std::string>> wrong{
      {"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "0", "20", "--seconds", "5", "--seed", "1"},
      {"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "0", "20", "--side", "Groups/Scouts.ini", "0",
       "-10", "--seconds", "5"},
      {"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "0", "20", "--side", "Groups/Scouts.ini", "0",
       "-10", "--seed", "1"},
      {"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "x", "20", "--side", "Groups/Scouts.ini", "0",
       "-10", "--seconds", "5", "--seed", "1"},
  };
  for (std::size_t i = 0; i < wrong.size(); ++i) EXPECT_EQ(RunAiTool(wrong[i]).code, 2) << "case " << i;
  const AiToolAnswer missing = RunAiTool({"ai", "fight", game, "DEMO", "--side", "Groups/Raiders.ini", "0", "20",
                                          "--side", "Groups/Nobody.ini", "0", "-10", "--seconds", "2", "--seed", "1"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("Groups/Nobody.ini could not be read"), std::string::npos) << missing.err;
}

// The miss grows with the distance and the seed's whole part and shrinks
// with skill (bounded at both ends); a drawn seed given back lands the same.
TEST(SqtoolAiTest, AThrowsScatterFollowsItsSeed) {
  struct Case {
    const char* throwing;
    const char* seed;
    const char* to;
    const char* miss;
  } cases[] = {
      {"50", "40.25", "10", "miss 0.600 m"},   // 10 m * 40 % * 0.15
      {"100", "40.25", "10", "miss 0.200 m"},  // the skilled floor: 0.05
      {"0", "40.25", "10", "miss 1.000 m"},    // the unskilled ceiling: 0.25
      {"50", "0.75", "10", "miss 0.000 m"},    // no size: on the point
      {"50", "40.25", "20", "miss 1.200 m"},
  };
  for (const Case& c : cases) {
    const AiToolAnswer a = RunAiTool(
        {"ai", "scatter", "--thr", c.throwing, "--from", "0", "0", "0", "--to", c.to, "0", "0", "--seed", c.seed});
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_NE(a.out.find(c.miss), std::string::npos) << c.throwing << " " << c.seed << "\n" << a.out;
  }
  const std::vector<std::string> drawn{"ai", "scatter", "--thr", "30", "--from", "0",     "0",
                                       "0",  "--to",    "12",    "0",  "5",      "--rng", "7"};
  const AiToolAnswer first = RunAiTool(drawn), again = RunAiTool(drawn);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, again.out);
  const std::string seed = first.out.substr(5, first.out.find(' ', 5) - 5);
  const AiToolAnswer reused =
      RunAiTool({"ai", "scatter", "--thr", "30", "--from", "0", "0", "0", "--to", "12", "0", "5", "--seed", seed});
  const auto lands = [](const std::string& out) { return out.substr(out.find("lands")); };
  EXPECT_EQ(lands(reused.out), lands(first.out)) << seed;
  EXPECT_NE(
      RunAiTool({"ai", "scatter", "--thr", "30", "--from", "0", "0", "0", "--to", "12", "0", "5", "--rng", "8"}).out,
      first.out);
  // One source of the error, not both or none.
  EXPECT_EQ(RunAiTool({"ai", "scatter", "--thr", "30", "--from", "0", "0", "0", "--to", "1", "0", "1"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "scatter", "--thr", "30", "--from", "0", "0", "0", "--to", "1", "0", "1", "--seed", "1",
                       "--rng", "1"})
                .code,
            2);
  EXPECT_EQ(
      RunAiTool({"ai", "scatter", "--thr", "130", "--from", "0", "0", "0", "--to", "1", "0", "1", "--seed", "1"}).code,
      2);
}

TEST(SqtoolAiTest, TheDemoLevelsZonesGroupAndCover) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string game = folder.game.string();

  AiToolAnswer a = RunAiTool({"ai", "zones", game, "DEMO"});
  ASSERT_EQ(a.code, 0) << a.err;
  // The root covers the whole level and holds a centre mark; the count ends it.
  EXPECT_EQ(a.out.rfind("zone 0: x -150.0..150.0 z -150.0..150.0  centre mark ", 0), 0u) << a.out.substr(0, 200);
  EXPECT_NE(a.out.find(" zones with marks\n"), std::string::npos);
  EXPECT_EQ(a.out.find("no marks"), std::string::npos) << "a zone without marks is kept in the tree";

  // The raiders: ratings relative to the best (one of them 1), a role each, a plan.
  a = RunAiTool({"ai", "group", game, "ActorsINI\\Groups\\Raiders.ini", "--seed", "3"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("value 1.000"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("group 0: picks Raider"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("plans [4] mode 1 behaviour 3"), std::string::npos) << a.out;
  // No enemies about: an idle plan, whatever the mode.
  a = RunAiTool({"ai", "group", game, "ActorsINI\\Groups\\Raiders.ini", "--enemies", "0"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out.find("plans [4]"), std::string::npos) << a.out;

  // A unit with an enemy 14 m off takes cover 10 m or more away, farther from the enemy.
  a = RunAiTool({"ai", "cover", game, "DEMO", "--actor", "20", "0.2", "20", "--enemy", "30", "0.2", "30"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_NE(a.out.find("cover: mark "), std::string::npos) << a.out;
  EXPECT_EQ(RunAiTool({"ai", "cover", game, "DEMO", "--actor", "20", "0.2"}).code, 2);
}

}  // namespace
