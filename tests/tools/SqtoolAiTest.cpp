// "sqtool ai": an AI section read against stand-in actors (what is kept,
// each dropped record with its line and exit 1, a kept section written and
// read again to the same text), the demo level's zone tree, a group made of
// the demo's raiders and the cover a unit finds from an enemy.
#include <gtest/gtest.h>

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

TEST(SqtoolAiTest, ASectionReadKeptAndWrittenAgainIsTheSame) {
  const fs::path dir = fs::temp_directory_path() / "sqtool_ai_test";
  fs::create_directories(dir);
  const std::string first = (dir / "first.txt").string(), second = (dir / "second.txt").string();
  // The seed's damaged checkpoint list is dropped, named, and exits 1.
  AiToolAnswer a = RunAiTool({"ai", "section", SectionSeed().string(), "--actors", "0@1,1@1,2", "--save", first});
  EXPECT_EQ(a.code, 1);
  EXPECT_NE(a.err.find("dropped: Checkpoint list"), std::string::npos) << a.err;
  // The seed's plan 9 is in the form it had before the combat plan kept
  // fields of its own: it does not read back, and the group keeps plan 5.
  EXPECT_NE(a.out.find("group 0: type 1 mode 0 behaviour 6 zone -1 plans [5] units 1(role 1, 0 tasks) 0(role 1, "
                       "2 tasks)"),
            std::string::npos)
      << a.out;
  // What was kept reads whole and writes the same text.
  a = RunAiTool({"ai", "section", first, "--actors", "0@1,1@1,2", "--save", second});
  EXPECT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(sqtest::ReadFile(first), sqtest::ReadFile(second));
}

TEST(SqtoolAiTest, EachDroppedRecordIsNamedWithItsLine) {
  const fs::path dir = fs::temp_directory_path() / "sqtool_ai_test";
  fs::create_directories(dir);
  const std::string kept = (dir / "kept.txt").string();
  ASSERT_EQ(RunAiTool({"ai", "section", SectionSeed().string(), "--actors", "0@1,1@1,2", "--save", kept}).code, 1);
  struct Case {
    std::vector<std::string> extra;
    std::string dropped;  // "" when nothing is
  } cases[] = {
      {{"--actors", "0@1,1@1,2"}, ""},
      // Actor 1 is gone: its unit record goes.
      {{"--actors", "0@1,2"}, "dropped: AI unit record of actor 1 dropped (line 9): no such actor"},
      // Actor 0 stands on the player's side.
      {{"--actors", "0,1@1"}, "dropped: AI section: a unit of group 0 of side 1 is not on that side"},
      // A table of one side: the reports and groups of side 1 go.
      {{"--sides", "1", "--actors", "0,1"}, "dropped: AI section: side 1 is not in the game"},
      // A stored sector keeps the groups without their plans.
      {{"--stored", "--actors", "0@1,1@1,2"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"ai", "section", kept};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const AiToolAnswer a = RunAiTool(args);
    std::string words;
    for (const std::string& w : c.extra) words += w + " ";
    EXPECT_EQ(a.code, c.dropped.empty() ? 0 : 1) << words << a.err;
    if (!c.dropped.empty()) EXPECT_NE(a.err.find(c.dropped), std::string::npos) << words << a.err;
  }
  const AiToolAnswer stored = RunAiTool({"ai", "section", kept, "--stored", "--actors", "0@1,1@1,2"});
  EXPECT_NE(stored.out.find("group 0: type 1 mode 0 behaviour 6 zone -1 plans [] units"), std::string::npos)
      << stored.out;
  EXPECT_EQ(RunAiTool({"ai", "section", kept, "--actors", "x@1"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "section", kept, "--actors", "0@5"}).code, 2);
  EXPECT_EQ(RunAiTool({"ai", "section", (dir / "none.txt").string()}).code, 1);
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
