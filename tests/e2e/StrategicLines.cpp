// The strategic world in the game as "./run --level DEMO" starts it: the
// level is entered as the sector whose package it is, with that sector's
// exit zones and key places from the world file; the quests, the actors and
// the shell ask the world and the character list. The lines run in order on
// one game.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "console/ConsoleVariables.h"
#include "core/HookTable.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "render/ScreenScale.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

using namespace e2e;

// The entries the strategic map fills: none may have answered its default.
const char* const kStrategicHooks[] = {
    "CurrentSector",
    "StrategicAIManagerExists",
    "CurrentSectorName",
    "IsPlayerInCurrentSector",
    "SectorName",
    "FindCharacterByName",
    "FindCharacterByFile",
    "DeadCharacterName",
    "LeaveSector",
    "SetSector",
    "CharacterSector",
    "CharacterTown",
    "SetSectorFlag",
    "SetSectorMapPosition",
    "GuardPlaceCount",
    "CharacterEntry",
    "SetOutOfSector",
    "AddFallenCharacter",
    "RemoveCharacterEntry",
    "SectorEntryPoint",
    "JoinPlayer",
    "LoadSectorMapParams",
    "CreateStrategicNameTable",
    "MarkNpcWithSide",
    "PostGuards",
    "AddCarToPlayerSquad",
};

ZMonster* Member(const char* name) { return FindMonsterByName(name); }

const Line kStrategicLines[] = {
    {"TheDemoLevelIsTheBaseSectorWithItsZonesAndKeyPlaces",
     [](Game&) {
       ASSERT_TRUE(HasStrategicWorld());
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       EXPECT_EQ(base->Name, "Base");
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       EXPECT_EQ(w->m_Sector, base->index);
       // The zones are there from the entry, no dev_zones asked.
       ASSERT_EQ(SectorZonesOf(w->m_Sector).size(), 3u);
       EXPECT_TRUE(SectorZonesOf(w->m_Sector).back()->Holds({0, 0, -30}));  // the gate, read first
       const KeyPlace* dock = FindKeyPlace("Dock");
       ASSERT_NE(dock, nullptr);
       EXPECT_EQ(dock->sector, base->index);
       EXPECT_STREQ(QuestNeighbours().CurrentSectorName(), "Base");
       EXPECT_TRUE(QuestNeighbours().IsPlayerInCurrentSector());
       EXPECT_EQ(TheQuestFlags().sectorName, "Base");
       EXPECT_EQ(TheStrategicWorld()->TownOfSector(base->index)->Name, "Harbour");
     }},

    // The campaign's sides stand from the start, each from its own file:
    // the player's, the garrison at the Outpost's road and the raiders at
    // their camp.
    {"TheStrategicSidesStandFromTheirFiles",
     [](Game& g) {
       EXPECT_TRUE(QuestNeighbours().StrategicAIManagerExists());
       const std::vector<std::string> out = g.Say("dev_strat");
       for (const char* says :
            {"side 0 \"Player\" (Your squads)", "side 1 \"NDF\" (The garrison): money ",
             ", recruits at Outpost, falls back to Outpost", "side 3 \"Contra\" (Raiders): money ",
             ", recruits at RaiderCamp, falls back to RaiderCamp", "order Patrol Crossing", "order Defend Outpost"})
         EXPECT_TRUE(Has(out, says)) << says << "\n" << Joined(out);
       EXPECT_NE(TheAIManager(), nullptr);
     }},

    {"ASectorEntryPointIsOneOfTheSectorsPlaces",
     [](Game&) {
       Vec3 at;
       float radius = 0;
       ASSERT_TRUE(ActorNeighbours().SectorEntryPoint(true, &at, &radius));  // a defend place
       EXPECT_EQ(at, Vec3(0, 0, -20));
       EXPECT_EQ(radius, 6.0f);
       ASSERT_TRUE(ActorNeighbours().SectorEntryPoint(false, &at, &radius));  // an attack place
       EXPECT_EQ(at, Vec3(0, 0, -38));
     }},

    // A squad member in the character list: the quests find him by name and
    // file, send him out of the sector (he leaves the level) and back into it
    // (he enters by the safe zone nearest to where he stood: the yard by the
    // west wall, not the gate on the road, watched once the war is on).
    {"AQuestSendsACharacterOutOfTheSectorAndBackByItsYard",
     [](Game& g) {
       ZMonster* quist = Member("Quist");
       ASSERT_NE(quist, nullptr);
       quist->m_Position = {2, 0, -24};  // nearer the gate's zone than the yard's
       CharacterEntry* e = AddCharacter(quist, false, CurrentSector());
       ASSERT_NE(e, nullptr);
       QuestHooks& q = QuestNeighbours();
       EXPECT_EQ(q.FindCharacterByName("Quist"), quist);
       EXPECT_EQ(q.FindCharacterByFile("squad\\QUIST"), quist);
       EXPECT_STREQ(q.CharacterSector(quist), "Base");
       EXPECT_STREQ(q.CharacterTown(quist), "Harbour");
       EXPECT_EQ(ActorNeighbours().CharacterEntry(quist->GUMID), e);
       q.LeaveSector(quist);
       EXPECT_EQ(e->sector, -1);
       EXPECT_STREQ(q.CharacterSector(quist), "");
       EXPECT_EQ(quist->SideIndex, ZMonster::kNoSideIndex);
       EXPECT_TRUE(e->leftLevel);  // the actor code marked him out of the sector
       g.Frames(2);
       q.SetSector(quist, "Base");
       EXPECT_EQ(e->sector, CurrentSector());
       EXPECT_FALSE(e->leftLevel);
       EXPECT_NE(quist->SideIndex, ZMonster::kNoSideIndex);
       // Somewhere about the yard's zone (x -15..-9, z 1..7).
       EXPECT_LT(std::fabs(quist->m_Position.x + 12), 5.0f);
       EXPECT_LT(std::fabs(quist->m_Position.z - 4), 5.0f);
       EXPECT_TRUE(e->CanTravel());
       g.Frames(2);
     }},

    {"TheQuestsChangeSectorFlagsAndPositions",
     [](Game&) {
       QuestHooks& q = QuestNeighbours();
       SectorInfo* outpost = TheStrategicWorld()->FindSectorByName("Outpost");
       ASSERT_NE(outpost, nullptr);
       EXPECT_STREQ(q.SectorName(outpost->index), "Outpost");
       q.SetSectorFlag("Outpost", 0, 1);
       EXPECT_TRUE(outpost->CanBeAttacked);
       q.SetSectorFlag("Outpost", 1, 0);
       EXPECT_FALSE(outpost->Visible);
       EXPECT_TRUE(outpost->ForceHidden);
       q.SetSectorFlag("Outpost", 1, 1);
       EXPECT_TRUE(outpost->Visible);
       q.SetSectorMapPosition("Outpost", 300, 200);
       EXPECT_EQ(outpost->x, 300.0f);
       EXPECT_EQ(outpost->z, 200.0f);
     }},

    // The scripts post guards at the sector's guard places: Base has one by
    // the gate, for the raiders.
    {"GuardsArePostedAtTheSectorsGuardPlaces",
     [](Game& g) {
       QuestHooks& q = QuestNeighbours();
       ASSERT_EQ(q.GuardPlaceCount(), 1);
       QuestGroup* group = NewQuestGroup();
       ASSERT_NE(group, nullptr);
       EXPECT_EQ(q.PostGuards(group->id, 1006, 1), 0);  // no guard of that side there
       ASSERT_EQ(q.PostGuards(group->id, 1007, 1), 1);
       ASSERT_EQ(group->members.size(), 1u);
       ZMonster* guard = FindMonsterByGUMID(group->members.front(), false);
       ASSERT_NE(guard, nullptr);
       EXPECT_EQ(guard->m_Identity.ININame, "Camp\\Kade");
       EXPECT_EQ(guard->m_Identity.QuestSide, 1007);
       EXPECT_LT(std::fabs(guard->m_Position.x - 6), 1.0f);
       EXPECT_LT(std::fabs(guard->m_Position.z + 24), 1.0f);
       g.Frames(2);
     }},

    // The posted guard is talked round: he joins the player's squad, on the
    // player's side.
    {"AQuestCharacterJoinsThePlayersSquad",
     [](Game& g) {
       ZMonster* kade = nullptr;
       for (int i = 0; i < LiveActorCount() && !kade; ++i)
         if (ZMonster* a = LiveActor(i); a && a->m_Identity.ININame == "Camp\\Kade") kade = a;
       ASSERT_NE(kade, nullptr);
       ASSERT_NE(AddCharacter(kade, false, CurrentSector()), nullptr);
       ASSERT_FALSE(StratSquads().empty());
       const int before = StratSquads().front()->MemberCount();
       QuestNeighbours().JoinPlayer(kade);
       EXPECT_EQ(kade->m_Identity.QuestSide, kFirstQuestSideId);
       EXPECT_TRUE(kade->IsOnLocalSide());
       EXPECT_EQ(FindStratSquad(kade), StratSquads().front().get());
       EXPECT_EQ(StratSquads().front()->MemberCount(), before + 1);
       g.Frames(2);
     }},

    {"AFallenCharacterLeavesADeadRecord",
     [](Game& g) {
       ZMonster* venn = Member("Venn");
       ASSERT_NE(venn, nullptr);
       const int gumid = venn->GUMID;
       ASSERT_NE(AddCharacter(venn, false, CurrentSector()), nullptr);
       const std::vector<std::string> out = g.Say("dev_kill Venn");
       ASSERT_TRUE(Has(out, "is dead")) << Joined(out);
       g.Frames(3);
       EXPECT_EQ(FindCharacterByGUMID(gumid), nullptr);
       ASSERT_FALSE(DeadMonsterList().empty());
       const DeadMonsterRecord& d = DeadMonsterList().front();
       EXPECT_EQ(d.GUMID, gumid);
       EXPECT_EQ(d.Name, "Venn");
       EXPECT_EQ(d.SectorID, CurrentSector());
       EXPECT_STREQ(QuestNeighbours().DeadCharacterName(d.ININame.c_str()), "Venn");
     }},

    // The sector view: the dock by its own sign (the key place list places
    // it), the two exits, the level's dead, the squad; the console's
    // VisibleSectorCheat shows every other side's character too; pointing
    // at the dock names it.
    {"TheSectorViewMarksKeyPlacesExitsTheDeadAndEveryoneWithTheCheat",
     [](Game& g) {
       TheHudHost().OpenStrategicMap();
       g.Frames(2);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       ASSERT_EQ(TheStratMapState().viewMode, 2);
       const auto count = [&](const std::string& sign) {
         return std::count_if(map->m_SectorMarks.begin(), map->m_SectorMarks.end(),
                              [&](const StratMapScreen::SectorMark& m) { return m.sign == sign; });
       };
       const auto others = [&] {
         return std::count_if(map->m_SectorMarks.begin(), map->m_SectorMarks.end(),
                              [&](const StratMapScreen::SectorMark& m) {
                                return m.sign.find("SquadSign") != std::string::npos && m.sign != "OurSquadSign";
                              });
       };
       // A copy: the marks are drawn again every frame.
       std::optional<StratMapScreen::SectorMark> dock;
       for (const auto& m : map->m_SectorMarks)
         if (m.sign == "place" && m.name == "Dock") dock = m;
       ASSERT_TRUE(dock.has_value());
       // Its own sign: where KeyPlaceBitmaps puts it (x 169, y 205 in units of
       // 400 to 512, the sign 16 wide), not where the default would stand.
       EXPECT_NEAR(dock->at.x, (53.0f + 169 * 0.78125f + 16) * UiScaleX(), 2.0f);
       EXPECT_NEAR(dock->at.y, (35.0f + 205 * 0.78125f + 16) * UiScaleY(), 2.0f);
       EXPECT_EQ(count("exit"), 3);
       SafeList* dead = ActorNeighbours().DeadActors();
       ASSERT_NE(dead, nullptr);
       ASSERT_GT(dead->Count(), 0) << "Venn fell";
       EXPECT_EQ(count("body"), dead->Count());
       int ours = 0, living = 0;
       for (int side = 0; side < gMultiPlayer->SideCount(); ++side)
         for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
           if (auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>()); a && !a->IsDead())
             (side == gMultiPlayer->LocalSide()->m_Index ? ours : living) += 1;
       EXPECT_EQ(count("OurSquadSign"), ours);
       const auto hidden = others();
       EXPECT_LE(hidden, living);
       // A quest marks a named stranger: the view shows him by the NPC sign.
       ZMonster* stranger = nullptr;
       for (int side = 0; side < gMultiPlayer->SideCount() && !stranger; ++side)
         if (side != gMultiPlayer->LocalSide()->m_Index)
           for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next() && !stranger;)
             if (auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>()); a && !a->IsDead() && a->Name && *a->Name)
               stranger = a;
       ASSERT_NE(stranger, nullptr) << "the demo level holds named people of other sides";
       QuestNeighbours().MarkNpcWithSide(stranger, true);
       EXPECT_EQ(stranger->m_Identity.IsNPCWithSide, 1);
       g.Frames(1);
       EXPECT_TRUE(
           std::any_of(map->m_SectorMarks.begin(), map->m_SectorMarks.end(), [&](const StratMapScreen::SectorMark& m) {
             return m.name == stranger->Name && m.sign.rfind("NpcSquadSign", 0) == 0;
           }));
       QuestNeighbours().MarkNpcWithSide(stranger, false);
       g.Frames(1);
       g.Say("VisibleSectorCheat 1");
       ASSERT_EQ(gConsoleVars.VisibleSectorCheat, 1);
       g.Frames(1);
       EXPECT_EQ(others(), living) << hidden << " shown without the cheat";
       g.Say("VisibleSectorCheat 0");
       MoveMouse(int(dock->at.x), int(dock->at.y));
       g.Frames(2);
       ASSERT_NE(map->m_MapArea->m_Hint, nullptr);
       EXPECT_EQ(map->m_MapArea->m_Hint->m_Text, "Dock");
       map->m_Close->m_OnPress(map->m_Close);
       map->m_Close->m_OnRelease(map->m_Close);
       g.Frames(2);
     }},

    // The HUD's map button: the map opens on the sector's view (its name,
    // exits and people); the map button shows the world map; closing goes
    // back to the level.
    {"TheHudsMapButtonShowsTheSectorThenTheWorld",
     [](Game& g) {
       TheHudHost().OpenStrategicMap();
       g.Frames(2);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       EXPECT_EQ(TheStratMapState().viewMode, 2);
       EXPECT_FALSE(map->m_ModeButtons[3]->IsHidden());
       // The sector's description fills the panel's list, wrapped to its width.
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       ASSERT_NE(map->m_SectorDesc, nullptr);
       const TextList& desc = *map->m_SectorDesc;
       ASSERT_EQ(desc.Count(), 1);
       const auto words = [](std::string t) {
         std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
         return t;
       };
       EXPECT_EQ(words(desc.EntryText(0)), words(base->Desc));
       const int width = int(float(kSectorPanelW - 2 * kSectorDescDx) * UiScaleX());
       ASSERT_GT(UiRender().GetTextWidth(base->Desc.c_str(), 2), width) << "too short a description to wrap";
       EXPECT_NE(desc.EntryText(0).find('\n'), std::string::npos) << desc.EntryText(0);
       EXPECT_LE(desc.WidestLine(), width);
       Control* world = map->m_ModeButtons[0];
       world->m_OnPress(world);
       world->m_OnRelease(world);
       EXPECT_EQ(TheStratMapState().viewMode, 0);
       g.Frames(2);
       map->m_Close->m_OnPress(map->m_Close);
       map->m_Close->m_OnRelease(map->m_Close);
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
     }},

    // In a multiplayer game the map's time is not the player's: the time
    // buttons are greyed, the speed bar and the three view buttons go, and
    // the sector view marks no exits.
    {"InAMultiplayerGameTheMapsTimeControlsAreGreyed",
     [](Game& g) {
       TheHudHost().OpenStrategicMap();
       g.Frames(2);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       EXPECT_FALSE(map->m_Pause->m_Greyed || map->m_Play->m_Greyed);
       EXPECT_FALSE(map->m_TimeBar->IsHidden());
       const GameKind kind = GameType();
       SetGameType(GameKind::Multiplayer);
       map->Draw(0);
       SetGameType(kind);
       EXPECT_TRUE(map->m_Pause->m_Greyed && map->m_Play->m_Greyed);
       EXPECT_TRUE(map->m_TimeBar->IsHidden());
       for (int i = 0; i < 3; ++i) EXPECT_TRUE(map->m_ModeButtons[i]->IsHidden()) << i;
       EXPECT_TRUE(std::none_of(map->m_SectorMarks.begin(), map->m_SectorMarks.end(),
                                [](const StratMapScreen::SectorMark& m) { return m.sign == "exit"; }));
       map->m_Close->m_OnPress(map->m_Close);
       map->m_Close->m_OnRelease(map->m_Close);
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
     }},

    {"TheOutpostLevelIsTheOutpostSector",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_level OUTPOST");
       ASSERT_TRUE(Has(out, "entered")) << Joined(out);
       const SectorInfo* s = CurrentSectorInfo();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(s->Name, "Outpost");
       EXPECT_EQ(SectorZonesOf(CurrentSector()).size(), 2u);
       EXPECT_TRUE(Has(g.Say("dev_zones"), "2 entry zones of OUTPOST outlined"));
       EXPECT_STREQ(QuestNeighbours().CurrentSectorName(), "Outpost");
     }},

    {"StrategicEntriesAreConnected",
     [](Game&) {
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kStrategicHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},
};

SQ_E2E_LINES(StrategicLines, kStrategicLines, "--level", "DEMO");

}  // namespace
