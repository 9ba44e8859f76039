// The quest section of a save and its quest-state file.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Options.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestAsm.h"
#include "quest/QuestGroups.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/QuestTeams.h"
#include "quest/script/Interpreter.h"
#include "questhost/QuestHostFixture.h"

namespace questhost {
namespace {

namespace fs = std::filesystem;

// Runs in a directory of its own under the temporary one, since the quest code uses paths relative
// to the current directory. The process id in the name keeps test runs at the same time apart.
class QuestState : public QuestHostTest {
 protected:
  void SetUp() override {
    QuestHostTest::SetUp();
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("sq_queststate_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Quests" / "QST");
    fs::create_directories(dir_ / "Saves");
    // The change of directory comes before WriteProgram, whose relative path must land in the new
    // tree. The old directory was noted first so that TearDown can return to it.
    fs::current_path(dir_);
    questasm::AsmOutput built;
    std::string error;
    // Variable 30 becomes 1 in the start-up part. A test that finds 1 there sees a fresh start,
    // any other value a restored one.
    ASSERT_TRUE(questasm::Assemble("(int Stage 30) (startup (Assign Stage 1))", "demo", built, error)) << error;
    ASSERT_TRUE(questasm::WriteProgram(built, "Quests/QST/QAll_Demo", error)) << error;
    TheQuestFlags() = QuestFlags{};
  }
  // The current directory is left before it is removed.
  void TearDown() override {
    QuestHostTest::TearDown();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The writer is closed before the text is returned, so nothing is left in its buffer. The result
  // of the save goes out through ok, for the tests that need it.
  std::string Save(bool withState, const std::string& path = "Saves\\Game.sav", bool* ok = nullptr) {
    std::string text;
    TextWriter w(&text);
    const bool saved = SaveQuestState(w, withState, path);
    if (ok) *ok = saved;
    w.Close();
    return text;
  }
  fs::path dir_, old_;
};

// The section text holds flags, team, groups and pairs; the script variables go to a file of their
// own beside the save. Its name comes from the save's path with the ending changed, and the
// backslash is taken as a directory separator.
TEST_F(QuestState, ACampaignSectionRoundTripsWithTheScriptState) {
  ASSERT_TRUE(LoadQuestScripts());
  QuestInterpreter& q = GameQuestScript();
  // 7 differs from the start-up value 1, so finding it after the load proves that the state file
  // was applied after the scripts had started.
  q.IntVariable(30) = 7;
  TheQuestFlags().WarStarted = 1;
  PlayerTeam() = {"Hale", "Quist"};
  QuestGroup* g = NewQuestGroup();
  g->AddMember(12);
  g->CurrentState = 3;
  SetPairRelation(12, 13, 1);
  bool ok = false;
  const std::string text = Save(true, "Saves\\Game.sav", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(fs::exists(dir_ / "Saves" / "Game.qst"));

  FreeQuestScripts();
  TheQuestFlags() = QuestFlags{};
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadQuestState(r, "Saves\\Game.sav"));
  EXPECT_EQ(TheQuestFlags().WarStarted, 1);
  EXPECT_EQ(PlayerTeam(), (std::vector<std::string>{"Hale", "Quist"}));
  ASSERT_NE(FindQuestGroup(0), nullptr);
  EXPECT_EQ(FindQuestGroup(0)->CurrentState, 3);
  EXPECT_EQ(GetPairRelation(13, 12), 1);
  EXPECT_EQ(q.IntVariable(30), 7);
}

// The places are read again from the world at a load; what the scripts set
// (SetKeyPlace) comes back from the save, and an older save without the block
// leaves them as the world defines them.
TEST_F(QuestState, KeyPlaceStatesComeBackWithTheSectionAndOldSavesLackThem) {
  FreeKeyPlaces();
  const char* places = "Place \"Dock\" Type Quest Center 23 1.2 -16 Size 3 1 4\nEnd";
  auto readPlaces = [&] {
    FreeKeyPlaces();
    TextReader pr(places, std::strlen(places), false);
    ASSERT_EQ(LoadKeyPlaces(pr, 0), 1);
  };
  readPlaces();
  const int definedActive = FindKeyPlace("Dock")->active;
  // The flag is flipped from whatever the definition gives, so the test does not depend on the
  // default.
  FindKeyPlace("Dock")->active = definedActive ? 0 : 1;
  FindKeyPlace("Dock")->stateText = "guarded";
  const std::string text = Save(false);
  ASSERT_NE(text.find("END_KeyPlacesStates"), std::string::npos);

  readPlaces();
  TextReader r(text.data(), text.size(), false);
  EXPECT_TRUE(LoadQuestState(r, "Saves\\Game.sav"));
  EXPECT_EQ(FindKeyPlace("Dock")->active, definedActive ? 0 : 1);
  EXPECT_EQ(FindKeyPlace("Dock")->stateText, "guarded");

  readPlaces();
  // Cutting at the first occurrence removes the block from its opening key on, as the end key that
  // contains the same word comes later. The load must accept the shorter text and leave the places
  // as they were just read.
  std::string old = text.substr(0, text.find("KeyPlacesStates"));
  TextReader ro(old.data(), old.size(), false);
  EXPECT_TRUE(LoadQuestState(ro, "Saves\\Game.sav"));
  EXPECT_EQ(FindKeyPlace("Dock")->active, definedActive);
  EXPECT_EQ(FindKeyPlace("Dock")->stateText, "");
  FreeKeyPlaces();
}

// The script state is asked for and a group exists, yet neither is written in multiplayer. Loading
// the short section has to succeed without them.
TEST_F(QuestState, AMultiplayerSectionHoldsThreeKeysOnly) {
  SetGameType(GameKind::Multiplayer);
  NewQuestGroup()->AddMember(1);
  PlayerTeam() = {"Hale"};
  const std::string text = Save(true);
  EXPECT_EQ(text.find("QuestGroups"), std::string::npos);
  EXPECT_EQ(text.find("QST"), std::string::npos);
  EXPECT_NE(text.find("TeamSize"), std::string::npos);
  FreeQuestGroups();
  TextReader r(text.data(), text.size(), false);
  EXPECT_TRUE(LoadQuestState(r, "Saves\\Game.sav"));
  EXPECT_TRUE(QuestGroups().empty());
}

// False reports the missing file but does not undo the rest: the group comes back from the
// section. Variable 30 is 1, not the 9 set before the save, so the load had started the scripts
// anew.
TEST_F(QuestState, AMissingQuestStateFileLeavesTheStartupStateAndTheLoadGoesOn) {
  ASSERT_TRUE(LoadQuestScripts());
  GameQuestScript().IntVariable(30) = 9;
  NewQuestGroup()->AddMember(5);
  const std::string text = Save(true);
  fs::remove(dir_ / "Saves" / "Game.qst");
  FreeQuestGroups();
  TextReader r(text.data(), text.size(), false);
  EXPECT_FALSE(LoadQuestState(r, "Saves\\Game.sav"));
  EXPECT_EQ(GameQuestScript().IntVariable(30), 1);
  EXPECT_NE(FindQuestGroup(0), nullptr);
}

// SetUp makes no directory "Nowhere", so the state file cannot be created, and the failure must
// reach the caller of the save.
TEST_F(QuestState, AnUnwritableQuestStateFileFailsTheSave) {
  ASSERT_TRUE(LoadQuestScripts());
  bool ok = true;
  Save(true, "Nowhere\\Game.sav", &ok);
  EXPECT_FALSE(ok);
}

// Forty names are announced and given, but the team stops at 32 and the load reports failure. A
// count of 100000 is refused as well, with no names behind it.
TEST_F(QuestState, TeamsAreReadUpToThirtyTwo) {
  std::string text = "WarStarted 0 IsNewDemo 1 TeamSize 40";
  for (int i = 0; i < 40; ++i) text += " \"M" + std::to_string(i) + "\"";
  text += " QuestGroups Count 0 NextQGUID 0 Count 0";
  TextReader r(text.data(), text.size(), false);
  EXPECT_FALSE(LoadQuestState(r, "Saves\\Game.sav"));
  EXPECT_EQ(PlayerTeam().size(), 32u);
  const std::string huge = "TeamSize 100000";
  TextReader rh(huge.data(), huge.size(), false);
  EXPECT_FALSE(LoadQuestState(rh, "Saves\\Game.sav"));
}

// A null clears the name, so the full name found later, blank included, comes from the text. A
// text that starts with another key is refused.
TEST_F(QuestState, TheMainCharacterKeepsItsFullName) {
  SetMainCharacterFullName("John Hale");
  std::string text;
  {
    TextWriter w(&text);
    SaveMainCharacter(w);
    w.Close();
  }
  SetMainCharacterFullName(nullptr);
  EXPECT_EQ(MainCharacterFullName(), "");
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadMainCharacter(r));
  EXPECT_EQ(MainCharacterFullName(), "John Hale");
  const std::string other = "GlobalSides";
  TextReader ro(other.data(), other.size(), false);
  EXPECT_FALSE(LoadMainCharacter(ro));
}

}  // namespace
}  // namespace questhost

namespace questhost {
namespace {

// The quests keep "MaxCivilians" of the options file where it always stood.
TEST_F(QuestState, MaxCiviliansIsTheirKeyOfTheOptionsFile) {
  // The keys have to be lent before the options are loaded, as that is what ties "MaxCivilians" to
  // the quests' own variable.
  LendQuestConfigKeys();
  ConfiguredMaxCivilians() = -1;
  {
    TextWriter w("Config.sqc", false, 1024);
    w.WriteKey("MaxCivilians", true);
    w.WriteInt(6);
    ASSERT_TRUE(w.Close());
  }
  Config config;
  ASSERT_TRUE(config.Load("Config.sqc"));
  EXPECT_EQ(ConfiguredMaxCivilians(), 6);
  // The value is changed after the load, so the 2 in the written text proves that the writer asks
  // the variable and does not repeat the 6 it read.
  ConfiguredMaxCivilians() = 2;
  std::string text;
  TextWriter w(&text);
  config.Write(w);
  w.Close();
  const std::size_t slomo = text.find("SlomoEnabled  1 ");
  const std::size_t civilians = text.find("MaxCivilians  2 ");
  ASSERT_NE(slomo, std::string::npos) << text;
  ASSERT_NE(civilians, std::string::npos) << text;
  // The search skips blanks and line ends after the SlomoEnabled entry, and the next character
  // must begin MaxCivilians. This pins the place of the key, not only its presence.
  EXPECT_EQ(text.find_first_not_of(" \r\n", slomo + std::strlen("SlomoEnabled  1")), civilians) << text;
  // The loan and the variable are global, so both are put back for the tests that follow.
  ForgetConfigKeyLoans();
  ConfiguredMaxCivilians() = -1;
}

}  // namespace
}  // namespace questhost
