// The save screen's rules: the names a save may take, the proposed name, and
// the overwrite order (the old set survives a failed write).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menus/MenuHooks.h"
#include "menus/SaveScreens.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(SaveNames, RefusedCharactersAndShapes) {
  // (The characters a name box takes as typed: EditBoxTest.)
  EXPECT_TRUE(IsValidSaveName("Base camp_2"));
  EXPECT_FALSE(IsValidSaveName(""));
  EXPECT_FALSE(IsValidSaveName(".."));
  EXPECT_FALSE(IsValidSaveName("a/b"));
  EXPECT_FALSE(IsValidSaveName("..\\Config"));
  EXPECT_FALSE(IsValidSaveName(std::string(201, 'x')));
}

class SaveFolderRules : public sqtest::TempFolderTest {
 protected:
  static void Touch(const std::string& p) {
    if (fs::path(p).has_parent_path()) fs::create_directories(fs::path(p).parent_path());
    sqtest::WriteFile(p, "x");
  }
};

TEST_F(SaveFolderRules, ProposedNamesCountUp) {
  EXPECT_EQ(ProposeSaveName("Gate"), "Gate_0");
  Touch("Saves/Gate_0.sav");
  Touch("Saves/Gate_1.sav");
  Touch("Saves/Gate_3.sav");
  EXPECT_EQ(ProposeSaveName("Gate"), "Gate_2");
  // Only the save file counts, not its description.
  Touch("Saves/Other_0.dsc");
  EXPECT_EQ(ProposeSaveName("Other"), "Other_0");
}

// Saves by writing the description file, or fails.
class RecordingSaves : public MenuHooks {
 public:
  bool SaveGame(const char* name, int kind) override {
    calls.push_back(std::string(name) + "/" + std::to_string(kind));
    if (!succeed) return false;
    sqtest::WriteFile(std::string("Saves/") + name + ".dsc", "new");
    return true;
  }
  bool succeed = true;
  std::vector<std::string> calls;
};

TEST_F(SaveFolderRules, OverwriteWritesFirstAndKeepsTheOldSetOnFailure) {
  RecordingSaves hooks;
  SetMenuHooks(&hooks);
  Touch("Saves/Old.dsc");
  Touch("Saves/Old.sav");
  Touch("Saves/Shots/Old.jpg");
  // A failed write: the old set stays.
  hooks.succeed = false;
  EXPECT_FALSE(SaveInPlaceOf("Renamed", "Old.dsc", "Saves\\Shots\\Old.jpg"));
  EXPECT_TRUE(fs::exists("Saves/Old.sav"));
  EXPECT_TRUE(fs::exists("Saves/Shots/Old.jpg"));
  // The same name: written over in place, nothing deleted.
  hooks.succeed = true;
  EXPECT_TRUE(SaveInPlaceOf("Old", "Old.dsc", "Saves\\Shots\\Old.jpg"));
  EXPECT_TRUE(fs::exists("Saves/Old.sav"));
  // The folder's names ignore case: "oLD" is the same set written again.
  EXPECT_TRUE(SaveInPlaceOf("oLD", "Old.dsc", "Saves\\Shots\\Old.jpg"));
  EXPECT_TRUE(fs::exists("Saves/Old.sav"));
  EXPECT_TRUE(fs::exists("Saves/Shots/Old.jpg"));
  // Renamed: the new set first, then the old one goes with its thumbnail.
  EXPECT_TRUE(SaveInPlaceOf("Renamed", "Old.dsc", "Saves\\Shots\\Old.jpg"));
  EXPECT_TRUE(fs::exists("Saves/Renamed.dsc"));
  EXPECT_FALSE(fs::exists("Saves/Old.sav"));
  EXPECT_FALSE(fs::exists("Saves/Old.dsc"));
  EXPECT_FALSE(fs::exists("Saves/Shots/Old.jpg"));
  // A thumbnail outside "Saves\Shots\" is never deleted; a bad name is never written.
  Touch("Saves/Keep.dsc");
  Touch("Keep.jpg");
  EXPECT_TRUE(SaveInPlaceOf("Other", "Keep.dsc", "Keep.jpg"));
  EXPECT_TRUE(fs::exists("Keep.jpg"));
  const std::size_t before = hooks.calls.size();
  EXPECT_FALSE(SaveInPlaceOf("..\\x", "", ""));
  EXPECT_EQ(hooks.calls.size(), before);
  EXPECT_EQ(hooks.calls.front(), "Renamed/3");  // named, no question of its own
  SetMenuHooks(nullptr);
}

class LeaveAnswers : public MenuHooks {
 public:
  bool IsLevelLoaded() override { return level; }
  bool LocalSideHasMembers() override { return members; }
  bool PlayerSquadInSector() override { return squad; }
  bool level = false, members = false, squad = false;
};

TEST(SaveScreens, LeaveToTheGameOnlyWithASquadThere) {
  const struct {
    bool level, members, squad, load, save;
  } cases[] = {
      {true, true, true, true, true},
      // The squads all left the sector (travelling on the map): the load
      // screen goes to the menu, the save screen back to the game.
      {true, true, false, false, true},
      {true, false, true, false, false},
      {false, true, true, false, false},
  };
  LeaveAnswers hooks;
  SetMenuHooks(&hooks);
  for (const auto& c : cases) {
    hooks.level = c.level, hooks.members = c.members, hooks.squad = c.squad;
    SCOPED_TRACE(testing::Message() << c.level << c.members << c.squad);
    EXPECT_EQ(LeavesToTheGame(true), c.load);
    EXPECT_EQ(LeavesToTheGame(false), c.save);
  }
  SetMenuHooks(nullptr);
}

}  // namespace
