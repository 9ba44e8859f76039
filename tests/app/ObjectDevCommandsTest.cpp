// The developer commands on world objects and command files, before any
// level is loaded: they act on the demo folder's DEMO package, settle at once
// and say where everything came to rest.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoConsole.h"
#include "app/CommandFiles.h"
#include "app/ConsoleLines.h"
#include "app/DevCommands.h"
#include "collision/CollideTri.h"
#include "console/Console.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "world/Materials.h"

namespace {

using sqtest::Has;
using sqtest::Say;

// The rest points the commands printed.
std::vector<std::array<float, 3>> RestPoints(const std::vector<std::string>& lines) {
  std::vector<std::array<float, 3>> out;
  for (const std::string& l : lines) {
    const std::size_t at = l.find("came to rest at (");
    std::array<float, 3> p{};
    if (at != std::string::npos && std::sscanf(l.c_str() + at, "came to rest at (%f %f %f)", &p[0], &p[1], &p[2]) == 3)
      out.push_back(p);
  }
  return out;
}

class ObjectDevCommandsTest : public apptest::DemoConsoleTest {
 protected:
  void BeforeConsole() override {
    LoadItemTables();
    BuildItemDefs();
    OpenModelPacks();  // as the game does: a missing model is looked for once
    LoadGlassMaterials();
  }
  void SetUp() override {
    DemoConsoleTest::SetUp();
    if (!HasFatalFailure()) RegisterDeveloperCommands(*gConsole);
  }
  void TearDown() override {
    FreeItemDefs();
    CloseModelPacks();
    ClearFragileMaterials();
    DemoConsoleTest::TearDown();
  }
};

TEST(CommandFilePaths, OnlyPathsInsideTheGameFolder) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"Demo\\Showcase", true},
      {"autoexec", true},
      {"Demo/../Demo/Actors", false},
      {"..\\secret", false},
      {"/etc/passwd", false},
      {"\\Windows", false},
      {"C:\\x", false},
      {"", false},
      {"a..b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGameFolderPath(c.path), c.inside) << c.path;
}

// One test: each test process builds the demo folder once, and that is slow
// under the sanitizers.
TEST_F(ObjectDevCommandsTest, DropTossBlastExecAndTheShowcase) {
  // Dropped items settle on the floor and a blast moves them.
  {
    std::vector<std::string> drop = Say("dev_drop Bandage 3 at 10 0.15 8");
    const auto rest = RestPoints(drop);
    ASSERT_EQ(rest.size(), 3u) << (drop.empty() ? "" : drop[0]);
    for (const auto& p : rest) {
      EXPECT_NEAR(p[0], 10, 0.6f);
      EXPECT_GT(p[1], 0.15f);  // on the house floor, not through it
      EXPECT_LT(p[1], 0.6f);
    }
    EXPECT_TRUE(Has(drop, "3 x Bandage dropped"));
    std::vector<std::string> blast = Say("dev_blast 2000 at 10 0.15 7");
    EXPECT_TRUE(Has(blast, "pushed")) << (blast.empty() ? "" : blast.back());
    EXPECT_FALSE(Has(blast, " 0 object(s) pushed"));
  }
  // A grenade tossed through the window lands inside the house.
  {
    std::vector<std::string> toss = Say("dev_toss \"Defensive Hand Grenade M61\" 9 from 12.6 1.6 2.5 to 12.6 1.7 8");
    const auto rest = RestPoints(toss);
    ASSERT_EQ(rest.size(), 1u) << (toss.empty() ? "" : toss[0]);
    EXPECT_GT(rest[0][2], 5.2f);
    EXPECT_NEAR(rest[0][1], 0.2f, 0.15f);
  }
  // Wrong use is explained.
  {
    struct Case {
      const char* line;
      const char* answer;
    } cases[] = {
        {"dev_drop", "Usage: dev_drop"},
        {"dev_drop No Such Thing 2 at 0 0 0", "no item is called \"No Such Thing\""},
        {"dev_toss Bandage", "no camera view"},
        {"dev_blast 1 2", "Usage: dev_blast"},
        {"dev_blast wave 2", "Usage: dev_blast"},
        {"dev_blast wave at 10 0.15 7", "a wave needs a loaded level"},
        {"dev_exec", "Usage: dev_exec"},
        {"dev_exec ..\\..\\etc\\passwd", "not a path inside the game folder"},
        {"dev_exec Demo\\NoSuchFile", "cannot be read"},
    };
    for (const Case& c : cases) EXPECT_TRUE(Has(Say(c.line), c.answer)) << c.line;
  }
  // The showcase drops a dozen items and throws a grenade into the house.
  {
    std::vector<std::string> lines = Say("dev_exec Demo\\Showcase");
    const auto rest = RestPoints(lines);
    ASSERT_EQ(rest.size(), 13u);
    for (const auto& p : rest) EXPECT_GT(p[1], 0.1f);  // nothing went through a floor
    EXPECT_GT(rest.back()[2], 5.2f);                   // the grenade is in the house
    EXPECT_FALSE(gConsole->IsOpen());                  // the view is left to what the file showed
    EXPECT_FALSE(Has(lines, "still moving"));
  }
  // A file that runs itself stops at the depth limit instead of the stack's.
  {
    const std::filesystem::path loop = std::filesystem::current_path() / "Demo" / "SelfLoop";
    std::ofstream(loop) << "dev_exec Demo\\SelfLoop\n";
    plat::fs::InvalidateCache();
    const std::vector<std::string> lines = Say("dev_exec Demo\\SelfLoop");
    std::filesystem::remove(loop);
    plat::fs::InvalidateCache();
    EXPECT_TRUE(Has(lines, "run one another 8 deep")) << (lines.empty() ? "" : lines.back());
  }
}

}  // namespace
