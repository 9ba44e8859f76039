// The game functions by IDCode: every code answers, with no argument and
// with eleven, and the codes of subsystems not built yet reach their hooks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "quest/GameScriptHost.h"
#include "quest/IdCodeSupport.h"
#include "quest/NpcTeams.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestTeams.h"
#include "quest/script/Interpreter.h"
#include "questhost/QuestHostFixture.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace questhost {
namespace {

// Characters are the level's actors by name (and by "file", the same name here).
class CharacterHooks : public FakeQuestHooks {
 public:
  ZMonster* FindCharacterByName(const char* name) override { return FindMonsterByName(name); }
  ZMonster* FindCharacterByFile(const char* file) override { return FindMonsterByName(file); }
  void Dismiss(ZMonster* a) override { dismissed.emplace_back(a->Name); }
  void JoinPlayer(ZMonster* a) override { joined.emplace_back(a->Name); }
  std::vector<std::string> dismissed, joined;
};

class IdCodes : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetQuestHooks(&quest);
    RegisterQuestIdCodes();
    SetGameScriptHost(&GameScriptHost::Instance());
    gMultiPlayer = &world.mp;
    FreeQuestGroups();
    ClearQuestTeams();
    ResetQuestEvents();
    // Message boxes find the application stopped and end at once.
    hooks_.running = false;
    hale = world.Make("Hale", 0);
    kade = world.Make("Kade", world.AddSide(true, 2));
  }
  void TearDown() override {
    ForgetQuestMessageBox();
    FreeQuestGroups();
    ClearQuestTeams();
    ResetQuestEvents();
    SetGameScriptHost(nullptr);
    SetQuestHooks(nullptr);
    UiTest::TearDown();
  }
  // Calls a code with its arguments; the result as text or number.
  ScriptValue Call(int id, std::vector<ScriptValue> args) {
    args.resize(12);
    ScriptValue result;
    const int count = int(std::min<std::size_t>(args.size(), 11));
    GameScriptHost::Instance().UserFunc(id, count, args.data(), &result);
    return result;
  }
  static ScriptValue S(const char* s) {
    ScriptValue v;
    v.SetString(s);
    return v;
  }
  static ScriptValue I(int i) {
    ScriptValue v;
    v.SetInt(i);
    return v;
  }
  int CallInt(int id, std::vector<ScriptValue> args) { return Call(id, std::move(args)).GetInt(); }
  bool Reached(const std::string& hook) const {
    return std::find(quest.calls.begin(), quest.calls.end(), hook) != quest.calls.end();
  }

  CharacterHooks quest;
  actortest::ActorWorld world;
  ZMonster* hale = nullptr;
  ZMonster* kade = nullptr;
};

TEST_F(IdCodes, EveryCodeAnswersWithNoArgumentAndWithEleven) {
  for (int id = 1; id <= kMaxIdCode; ++id) EXPECT_TRUE(GameScriptHost::IsKnown(id)) << id;
  for (int id = 1; id <= kMaxIdCode; ++id) {
    ScriptValue none[12];
    ScriptValue result;
    GameScriptHost::Instance().UserFunc(id, 0, none, &result);
    Call(id, std::vector<ScriptValue>(11, S("Hale")));
    Call(id, {I(1001), I(50), I(-3), I(0), I(1), I(7), I(2147483647), I(-2147483647), I(9), I(10), I(11)});
  }
}

TEST_F(IdCodes, CodesOfTheLayersAboveAndOfSubsystemsNotBuiltReachTheirHooks) {
  const struct {
    int id;
    const char* hook;
  } cases[] = {
      {7, "GetMoney"},
      {8, "SetMoney"},
      {63, "ShowLastPhrase"},
      {66, "SetInfoText"},
      {67, "BringInSidePatrols"},
      {68, "SquadMembersHostile"},
      {69, "RecordScriptCall"},
      {83, "SetDismissedQuestSide"},
      {89, "GoToCharacter"},
      {93, "ResetEmergencyPlan"},
      {95, "AddMapNote"},
      {98, "SetTradeMode"},
      {99, "AddEconomyCoefficient"},
      {101, "OpenHireScreen"},
      {104, "SetSector"},
      {105, "CharacterSector"},
      {106, "CharacterTown"},
      {111, "SetSectorFlag"},
      {112, "SetSectorOwner"},
      {113, "SectorOwner"},
      {114, "GiveQuestOrder"},
      {116, "FinishQuestOrder"},
      {117, "CreateSquadWithOrder"},
      {118, "GiveSquadOrder"},
      {119, "SquadSector"},
      {120, "AddCarToPlayerSquad"},
      {121, "IsSectorDefended"},
      {123, "SetSectorMapPosition"},
      {124, "SquadQuestGroup"},
      {131, "KillCharacter"},
      {138, "SetAiGroupTarget"},
      {150, "SetRarityLimit"},
      {151, "ChangeShopStock"},
      {152, "ShopValue"},
      {153, "SetShopItem"},
      {154, "ShowOutro"},
      {155, "ShowGameOver"},
      {156, "EndWithDeathVideo"},
      {169, "MarkNpcWithSide"},
      {173, "LoadAutoCamera"},
      {180, "GameDate"},
  };
  // The info text goes to the HUD of the tactical screen only.
  ScreenManager::Open(ScreenId::MainHud);
  for (const auto& c : cases) {
    quest.calls.clear();
    Call(c.id, std::vector<ScriptValue>(11, S("Hale")));
    EXPECT_TRUE(Reached(c.hook)) << c.id << " " << c.hook;
  }
  ScreenManager::CloseAll();
}

// The tutorial box, a line at a time: a new box starts with an empty line
// and a history of its own; a pending line is cut at 1023 characters, an
// appended one too; the history keeps the shown lines, newest first, and is
// shown again on asking.
TEST_F(IdCodes, TheTutorialBoxKeepsItsLinesInTheHistory) {
  using Lines = std::vector<std::string>;
  Call(58, {S("Welcome")});
  EXPECT_EQ(MessageHistory(), Lines{""});
  Call(59, {S(" to camp")});
  const std::string longLine(2000, 'x');
  Call(58, {S(longLine.c_str())});
  Call(59, {S("yyy")});
  EXPECT_EQ(MessageHistory(), (Lines{"Welcome to camp", ""}));
  Call(60, {});
  ASSERT_EQ(MessageHistory().size(), 3u);
  EXPECT_EQ(MessageHistory().front(), std::string(1023, 'x'));
  EXPECT_EQ(ShowMessageHistory(), 0) << "the box ends at once here";
  EXPECT_EQ(MessageHistory().size(), 3u) << "showing keeps it";
  Call(58, {S("Next")});
  EXPECT_EQ(MessageHistory(), Lines{""}) << "a new box, a new history";
}

TEST_F(IdCodes, ComputationsAndTheirEdges) {
  EXPECT_EQ(CallInt(96, {I(7), I(7)}), 7);
  EXPECT_EQ(CallInt(96, {I(9), I(3)}), 9);
  for (int i = 0; i < 50; ++i) {
    const int v = CallInt(96, {I(-2), I(3)});
    EXPECT_TRUE(v >= -2 && v < 3) << v;
  }
  EXPECT_EQ(CallInt(97, {I(2)}), 141);
  EXPECT_EQ(CallInt(97, {I(-4)}), 0);
  EXPECT_EQ(CallInt(78, {I(0), I(5)}), 100);
  EXPECT_EQ(CallInt(78, {I(5), I(0)}), 0);
  EXPECT_EQ(CallInt(159, {I(-100), I(50)}), 0);
  for (int a : {0, 10, 100, 100000}) EXPECT_LE(CallInt(159, {I(a), I(30)}), 99) << a;
  for (int a : {-50, 0, 5, 100}) EXPECT_GE(CallInt(158, {I(a), I(40)}), 0) << a;
}

TEST_F(IdCodes, HealthByFile) {
  kade->BodyInfo.SetHP(80);
  Call(6, {S("Kade"), I(50)});
  EXPECT_FLOAT_EQ(kade->BodyInfo.HP, 40);
  EXPECT_EQ(CallInt(4, {S("Kade")}), 50);
  EXPECT_EQ(CallInt(4, {S("Nobody")}), -1);
  kade->BodyInfo.InitHP = 0;
  EXPECT_EQ(CallInt(4, {S("Kade")}), 0);
  kade->BodyInfo.InitHP = 80;
  kade->BodyInfo.m_HeadDamaged = kade->BodyInfo.m_LegsDamaged = true;
  EXPECT_EQ(CallInt(5, {S("Kade")}), 2);
  Call(172, {S("Kade")});
  EXPECT_FLOAT_EQ(kade->BodyInfo.HP, 80);
  EXPECT_EQ(CallInt(5, {S("Kade")}), 0);
  // Skills: an odd code reads, the next one sets; unknown characters read -1.
  Call(10, {S("Kade"), I(77)});
  EXPECT_EQ(CallInt(9, {S("Kade")}), 77);
  EXPECT_EQ(CallInt(9, {S("Nobody")}), -1);
}

TEST_F(IdCodes, GroupsMergeAndCount) {
  QuestGroup* a = NewQuestGroup();
  a->AddMember(hale->GUMID);
  QuestGroup* b = NewQuestGroup();
  b->AddMember(kade->GUMID);
  const int ida = a->id, idb = b->id;
  const int merged = CallInt(110, {I(ida), I(idb)});
  ASSERT_NE(FindQuestGroup(merged), nullptr);
  EXPECT_EQ(CallInt(171, {I(merged)}), 2);
  // The old groups stay, empty.
  ASSERT_NE(FindQuestGroup(ida), nullptr);
  EXPECT_EQ(CallInt(171, {I(ida)}), 0);
  EXPECT_EQ(CallInt(171, {I(idb)}), 0);
  EXPECT_EQ(CallInt(171, {I(9999)}), 0);
  EXPECT_EQ(CallInt(167, {S("Hale"), S("Nobody")}), 10000);
  EXPECT_EQ(CallInt(167, {S("Hale"), S("Kade")}), 0);
}

TEST_F(IdCodes, TeamsJoinOnceAndLeaveWithTheirEvent) {
  Call(82, {S("Kade")});
  Call(82, {S("Kade")});
  EXPECT_EQ(PlayerTeam(), std::vector<std::string>{"Kade"});
  EXPECT_EQ(quest.joined, std::vector<std::string>{"Kade"});
  Call(86, {S("Watch"), S("Kade"), S("Kade")});
  Call(86, {S("Watch"), S("Kade"), S("Kade")});
  EXPECT_EQ(CallInt(84, {S("Watch")}), 1);
  Call(81, {S("Kade")});
  EXPECT_TRUE(PlayerTeam().empty());
  EXPECT_EQ(quest.dismissed, std::vector<std::string>{"Kade"});
  // A dead member leaves without being dismissed.
  Call(82, {S("Hale")});
  hale->BodyInfo.HP = 0;
  RemoveQuestCharacter("Hale");
  EXPECT_TRUE(PlayerTeam().empty());
  EXPECT_EQ(quest.dismissed.size(), 1u);
}

TEST(NpcTeams, GuardsFillAShareOfThePlacesAtLeastOne) {
  const struct {
    int places, percent, guards;
  } cases[] = {{10, 25, 2}, {10, 1, 1}, {0, 50, 0}, {3, 500, 3}, {4, -20, 1}, {1, 100, 1}};
  for (const auto& c : cases) EXPECT_EQ(GuardCount(c.places, c.percent), c.guards) << c.places << " " << c.percent;
}

TEST_F(IdCodes, ATeamFromNoFileIsAnEmptyGroupAndNoSide) {
  const int sides = world.mp.SideCount();
  const int id = CallInt(107, {S(""), I(1003), I(0), I(2)});
  ASSERT_NE(FindQuestGroup(id), nullptr);
  EXPECT_EQ(CallInt(171, {I(id)}), 0);
  EXPECT_EQ(world.mp.SideCount(), sides);
  // Names that would leave the data folder are refused.
  EXPECT_EQ(CallInt(107, {S("..\\..\\etc\\passwd"), I(1003), I(0), I(2)}), -1);
  quest.aiManager = false;
  EXPECT_EQ(CallInt(107, {S(""), I(1003), I(0), I(2)}), -1);
  // A group without a member to copy takes nobody in.
  EXPECT_EQ(CallInt(108, {S("Camp\\Kade.ini"), I(id)}), -1);
}

// With every side of the table taken, a team cannot have one of its own:
// the script hears -1 and no empty group is left behind.
TEST_F(IdCodes, ATeamWithoutAFreeSideAnswersMinusOne) {
  for (int i = 0; i < 256 && world.mp.AddSide(true) >= 0; ++i) {
  }
  ASSERT_LT(world.mp.AddSide(true), 0) << "the side table fills";
  const int probe = CallInt(107, {S(""), I(1003), I(0), I(2)});
  ASSERT_NE(probe, -1);
  // A team file that reads (its actors are never made: no side takes them).
  std::filesystem::create_directories("ActorsINI");
  std::ofstream("ActorsINI/Team.ini") << "PlayersInGroup 1\n";
  EXPECT_EQ(CallInt(107, {S("Team.ini"), I(1003), I(0), I(2)}), -1);
  std::filesystem::remove("ActorsINI/Team.ini");
  EXPECT_EQ(FindQuestGroup(probe + 1), nullptr) << "the group made for it went again";
}

}  // namespace
}  // namespace questhost
