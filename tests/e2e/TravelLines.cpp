// Travel on the strategic map in the game as "./run --level DEMO" starts it:
// the demo's squad is the player's first squad; walked out through the gate
// it leaves the level for the map (screen 3), south of Base; sent to the
// Outpost with time let run it arrives, is asked whether to enter and
// enters the Outpost's level by one of its exit zones; back the same way;
// a car given to the squad stands in the level; the entries of the
// strategic map answer. The lines run in order on one game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "audio/AudioServices.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "inventory/windows/GroundWindow.h"
#include "quest/QuestHooks.h"
#include "quest/TalkScreen.h"
#include "render/ScreenScale.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "world/SceneObject.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

using namespace e2e;

std::vector<std::string> g_questions;
int AnswerYes(const std::string& text, int) {
  g_questions.push_back(text);
  return mbYes;
}

const char* const kTravelHooks[] = {"StrategicTick",
                                    "OutlawsNotice",
                                    "LeaveSectorSquads",
                                    "SetStrategicMapIdle",
                                    "PostEnterSector",
                                    "PostLeaveSector",
                                    "GameTimeScale",
                                    "SetGameTimeScale",
                                    "GameDateText",
                                    "SquadListsEntry",
                                    "MarkEntryLeaving",
                                    "RemoveFromStratSquads",
                                    "IsPlayerInCurrentSector",
                                    "ListSquadCars",
                                    "AddMapNote",
                                    "FinishTravel",
                                    "CatchUpActorAfterTravel",
                                    "WakeMembers",
                                    "EntryLeavesSector",
                                    "RosterRecord"};

// A click on a control: its press, then its release.
void ClickMapControl(Control* c) {
  ASSERT_NE(c, nullptr);
  c->m_OnPress(c);
  c->m_OnRelease(c);
}

// Every squad member stands in the zone: walked out through it.
void WalkSquadOut(Game& g, const SectorZone& zone) {
  const Vec3 c = zone.Centre();
  int i = 0;
  for (auto& s : StratSquads())
    for (CharacterEntry* e : s->members)
      if (e->actor) {
        e->actor->m_Position = c + Vec3(float(i % 3) - 1.0f, 0, float(i / 3) - 0.5f);
        ++i;
      }
  const std::vector<std::string> out = g.Say("dev_leave");
  ASSERT_TRUE(Has(out, "dev_leave:")) << Joined(out);
  g.Seconds(9);
}

// Sends the squad to the sector with time running; frames until the level
// of that sector stands (at most a minute of real time).
bool TravelTo(Game& g, const char* sector) {
  const std::vector<std::string> out = g.Say(std::string("dev_travel ") + sector);
  if (!Has(out, "goes to")) return false;
  const SectorInfo* s = TheStrategicWorld()->FindSectorByName(sector);
  for (int i = 0; i < 1800; ++i) {
    g.Frames(1);
    if (ScreenManager::OpenScreen() == ScreenId::MainHud && CurrentSector() == s->index) return true;
  }
  return false;
}

const Line kTravelLines[] = {
    {"TheDemoSquadIsThePlayersFirstSquad",
     [](Game&) {
       SetStratQuestion(&AnswerYes);
       ASSERT_EQ(StratSquads().size(), 1u);
       const StratSquad& s = *StratSquads().front();
       EXPECT_EQ(s.MemberCount(), 6);
       EXPECT_EQ(s.sector, CurrentSector());
       EXPECT_EQ(s.state, ssInSector);
       EXPECT_TRUE(s.Selected);
       // Each man's HUD portrait keeps his entry of the character list.
       ASSERT_NE(MainHud::Instance(), nullptr);
       for (const CharacterEntry* e : s.members) {
         const LinkButton* link = MainHud::Instance()->LinkOf(e->actor);
         ASSERT_NE(link, nullptr) << e->actor->Name;
         EXPECT_EQ(link->m_Owner, e) << e->actor->Name;
       }
     }},

    {"OutByTheGateTheSquadIsOnTheMapSouthOfBase",
     [](Game& g) {
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       const SectorZone* gate = FindSectorZone({0, 0, -30}, base->index);
       ASSERT_NE(gate, nullptr);
       WalkSquadOut(g, *gate);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       ASSERT_EQ(StratSquads().size(), 1u);
       const StratSquad& s = *StratSquads().front();
       EXPECT_EQ(s.state, ssTravelling);
       EXPECT_EQ(s.MemberCount(), 6);
       EXPECT_NEAR(s.Pos.x, base->x, 0.5f);
       EXPECT_GT(s.Pos.y, base->z);
       for (const CharacterEntry* e : s.members) EXPECT_EQ(e->sector, -1);
       // The map opened with time stopped; the music hears the march halted.
       EXPECT_EQ(TheStratMapState().timeButtonState, 1);
       EXPECT_TRUE(GetAudioServices().IsMarchHalted());
       EXPECT_FALSE(GetAudioServices().CurrentSector(nullptr, nullptr));  // no level stands
       EXPECT_TRUE(Has(g.Say("dev_strat"), "travelling")) << Joined(g.Say("dev_strat"));
     }},

    // The squad's panel: go/stop halts it, the pace slider sets its pace and
    // plans its route again, the rest button puts it to sleep; the time bar
    // sets the flowing rate; the filters; a flag dragged off the map goes
    // back, a flag deleted takes its route along; the quest notes a script
    // adds are the notes view's; the personal info button is disabled.
    {"TheMapScreensControlsDriveTheSquad",
     [](Game& g) {
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       StratSquad& s = *StratSquads().front();
       StratMapScreen::SquadButtons* b = map->ButtonsOf(s.ID);
       ASSERT_NE(b, nullptr);
       g.Frames(1);
       ClickMapControl(b->goStop);
       EXPECT_TRUE(s.IsHalted());
       ClickMapControl(b->goStop);
       EXPECT_FALSE(s.IsHalted());

       ASSERT_TRUE(map->AddWayPointAt(s.Pos.x + 40, s.Pos.y + 40));
       const float evenPace = s.PathLen;
       b->pace->m_Pos = 0;
       b->pace->m_OnPress(b->pace);
       b->pace->m_OnRelease(b->pace);
       EXPECT_EQ(s.MovingType, -50);
       EXPECT_GT(s.PathLen, evenPace * 1.5f);  // creeping: 0.6 of the speed
       b->pace->m_Pos = 50;
       b->pace->m_OnRelease(b->pace);
       EXPECT_EQ(s.MovingType, 0);

       // A flag dragged off the map is put back with a line in the info frame.
       int squad = -1, index = -1;
       const Point2 flag = MapToScreen(s.LongDest.x, s.LongDest.y);
       ASSERT_TRUE(map->FlagAt(int(flag.x) + 2, int(flag.y) - 2, squad, index));
       EXPECT_EQ(squad, s.ID);
       map->BeginFlagDrag(squad, index);
       s.wayPoints[std::size_t(index)].x = 1500;
       map->EndFlagDrag();
       EXPECT_FALSE(map->IsDraggingFlag());
       EXPECT_NEAR(s.wayPoints.back().x, s.Pos.x + 40, 0.01f);
       ASSERT_FALSE(TheStratMapState().infoLines.empty());
       EXPECT_EQ(TheStratMapState().infoLines.back(), GetLocalString(136, ""));
       map->DeleteWayPoint(s.ID, int(s.wayPoints.size()) - 1);
       EXPECT_FALSE(s.HasWayPoints());

       map->m_TimeBar->m_Pos = 0.5f;
       map->m_TimeBar->m_OnRelease(map->m_TimeBar);
       EXPECT_EQ(TheStratMapState().timeFlowingRate, 0.5f);
       map->m_TimeBar->m_Pos = 1;
       map->m_TimeBar->m_OnRelease(map->m_TimeBar);
       ClickMapControl(map->m_GridFilter);
       EXPECT_TRUE(TheStratMapState().gridFilter);
       ClickMapControl(map->m_GridFilter);
       EXPECT_FALSE(TheStratMapState().gridFilter);

       // Tired members sleep when the rest button goes on, and wake with it off.
       for (CharacterEntry* e : s.members) e->actor->BodyInfo.PH = e->actor->BodyInfo.InitPH * 0.5f;
       ASSERT_NE(b->rest->m_Hint, nullptr);
       EXPECT_EQ(b->rest->m_Hint->m_Text, GetLocalString(917, "?"));
       ClickMapControl(b->rest);
       EXPECT_TRUE(s.sleepPressed);
       EXPECT_TRUE(s.members.front()->actor->IsAsleep());
       // Asleep, the button's hint says so (the wake-up); awake again, 734.
       g.Frames(1);
       EXPECT_EQ(b->rest->m_Hint->m_Text, GetLocalString(29, "?"));
       ClickMapControl(b->rest);
       // Off the level (no models) they wake as their bodies allow; one worn
       // out below his rest cannot, and the button stays pressed for him.
       bool cannotWake = false;
       for (CharacterEntry* e : s.members) {
         if (!e->actor->BodyInfo.IsRested()) {
           cannotWake |= e->actor->IsAsleep();
           continue;
         }
         EXPECT_FALSE(e->actor->IsAsleep()) << e->actor->Name;
       }
       EXPECT_EQ(s.sleepPressed, cannotWake);
       g.Frames(1);
       EXPECT_EQ(b->rest->m_Hint->m_Text, GetLocalString(cannotWake ? 29 : 734, "?"));
       for (CharacterEntry* e : s.members) e->actor->BodyInfo.IsSleepingNow = false;
       s.sleepPressed = false;
       for (CharacterEntry* e : s.members) e->actor->BodyInfo.PH = e->actor->BodyInfo.InitPH;

       const char* texts[6] = {"Find the scouts", "By the Outpost", "Outpost", "Harbour", "Money", "Go north."};
       const int values[4] = {-1, -1, -1, -1000};
       QuestNeighbours().AddMapNote(-11110, texts, values);
       ASSERT_EQ(TheStratMapState().notes.size(), 1u);
       EXPECT_EQ(TheStratMapState().notes[0].sectorIndex, TheStrategicWorld()->FindSectorByName("Outpost")->index);
       ClickMapControl(map->m_ModeButtons[1]);
       EXPECT_EQ(TheStratMapState().viewMode, 1);
       EXPECT_TRUE(TheStratMapState().notes[0].selected);
       g.Frames(1);
       ClickMapControl(map->m_ModeButtons[0]);
       EXPECT_EQ(TheStratMapState().viewMode, 0);
       g_questions.clear();
       ClickMapControl(map->m_ModeButtons[2]);
       ASSERT_EQ(g_questions.size(), 1u);
       EXPECT_EQ(g_questions[0], "This screen is disabled in Demo");
       // Off the level there is no sector view.
       g.Frames(1);
       EXPECT_TRUE(map->m_ModeButtons[3]->IsHidden());
     }},

    // Many info lines: the frame's scroller shows at the newest line; the
    // wheel over the frame scrolls back; a new line brings the newest back.
    {"TheInfoFrameKeepsItsNewestLineInView",
     [](Game& g) {
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       for (int i = 0; i < 12; ++i) AddInfoLine("Line " + std::to_string(i));
       g.Frames(1);
       ASSERT_FALSE(map->m_InfoScroller->IsHidden());
       EXPECT_GT(map->m_InfoScroller->m_Max, 0.0f);
       EXPECT_EQ(map->m_InfoScroller->m_Pos, 0.0f);
       MoveMouse(int(100 * UiScaleX()), int(540 * UiScaleY()));
       g.Frames(2);
       map->OnWheel(1);
       EXPECT_EQ(map->m_InfoScroller->m_Pos, std::min(20.0f, map->m_InfoScroller->m_Max));
       AddInfoLine("newest");
       g.Frames(1);
       EXPECT_EQ(map->m_InfoScroller->m_Pos, 0.0f);
     }},

    {"SentToTheOutpostTheSquadEntersItsLevel",
     [](Game& g) {
       g_questions.clear();
       ASSERT_TRUE(TravelTo(g, "Outpost")) << Joined(g.Say("dev_strat"));
       const SectorInfo* outpost = CurrentSectorInfo();
       ASSERT_NE(outpost, nullptr);
       EXPECT_EQ(outpost->Name, "Outpost");
       EXPECT_TRUE(outpost->Visited);
       ASSERT_FALSE(g_questions.empty());
       EXPECT_NE(g_questions.back().find("Outpost"), std::string::npos) << g_questions.back();
       const StratSquad& s = *StratSquads().front();
       EXPECT_EQ(s.state, ssInSector);
       EXPECT_EQ(s.sector, outpost->index);
       // The music hears the level's sector and whether the squad may leave.
       int heardSector = -1;
       bool heardCanLeave = false;
       ASSERT_TRUE(GetAudioServices().CurrentSector(&heardSector, &heardCanLeave));
       EXPECT_EQ(heardSector, outpost->index);
       EXPECT_EQ(heardCanLeave, const_cast<SectorInfo*>(outpost)->CanLeave());
       for (const CharacterEntry* e : s.members) {
         ASSERT_NE(e->actor, nullptr);
         EXPECT_EQ(e->sector, outpost->index);
         EXPECT_FALSE(e->leftLevel);
         EXPECT_NE(e->actor->SideIndex, ZMonster::kNoSideIndex);
         // They came up the road from Base (south on the map, -z in the
         // level): in by the yard's south zone, not the one behind the west
         // wall (placed there, the entry forgets its zone).
         const SectorZone* south = nullptr;
         for (const auto& z : SectorZonesOf(outpost->index))
           if (!south || z->Centre().z < south->Centre().z) south = z.get();
         ASSERT_NE(south, nullptr);
         const Vec3 d = e->actor->m_Position - south->Centre();
         EXPECT_LT(std::hypot(d.x, d.z), 8.0f) << e->actor->Name;
       }
     }},

    // Game time passed: the level catches up. A walk out of the level stays
    // last in its queue and finished-with actions go; a wounded man's
    // health comes back.
    {"AfterTravelTheLevelCatchesUp",
     [](Game& g) {
       const StratSquad& s = *StratSquads().front();
       ZMonster* walker = s.members[0]->actor;
       ZMonster* hurt = s.members[1]->actor;
       ASSERT_TRUE(walker && hurt);
       walker->m_Queue.ClearActions(true);
       walker->m_Queue.QueueLeaveSector(7);
       QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
       ASSERT_NE(wait, nullptr);
       wait->Time = wait->InitTime = 3;
       walker->m_Queue.QueueActions(wait);
       ASSERT_EQ(CountActions(walker->m_Queue.Actions), 2);
       hurt->m_Queue.ClearActions(true);
       hurt->BodyInfo.HP = hurt->BodyInfo.InitHP * 0.5f;
       StrategicNeighbours().UpdateSidesAfterTravel();
       ASSERT_NE(walker->m_Queue.Actions, nullptr);
       EXPECT_EQ(walker->m_Queue.Actions->WType, ActionKind::akLeaveSector);
       EXPECT_EQ(walker->m_Queue.Actions->next, nullptr);
       EXPECT_FLOAT_EQ(hurt->BodyInfo.HP, hurt->BodyInfo.InitHP);
       walker->m_Queue.ClearActions(true);
       g.Frames(2);
     }},

    // A truck given in the Outpost travels with the squad and comes into
    // Base with it by the road's gate, at the gate's car point.
    {"ATruckGivenInTheOutpostTravelsWithTheSquad",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_car Truck");
       ASSERT_TRUE(Has(out, "drives a Truck")) << Joined(out);
       ASSERT_NE(StratSquads().front()->car, nullptr);
     }},

    {"BackToBaseTheSameWay",
     [](Game& g) {
       const SectorInfo* outpost = CurrentSectorInfo();
       ASSERT_NE(outpost, nullptr);
       WalkSquadOut(g, *SectorZonesOf(outpost->index).back());
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       ASSERT_TRUE(TravelTo(g, "Base")) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(CurrentSectorInfo()->Name, "Base");
       EXPECT_EQ(StratSquads().front()->MemberCount(), 6);
     }},

    {"BackInBaseTheTruckStandsAtTheGatesCarPoint",
     [](Game&) {
       const StratSquad& s = *StratSquads().front();
       const SceneObject* truck = s.FindCarObject();
       ASSERT_NE(truck, nullptr);
       // World.ini: the gate's CarPoint Pos 8 0 -38.
       EXPECT_NEAR(truck->transform.m[3][0], 8.0f, 0.01f);
       EXPECT_NEAR(truck->transform.m[3][2], -38.0f, 0.01f);
     }},

    // A second truck given while the squad is in the level: the truck that
    // stands in the level becomes the squad's and takes the first one's
    // place at the car point; the first stays behind as a plain object.
    {"ASecondTruckTakesTheFirstOnesPlace",
     [](Game& g) {
       StratSquad& s = *StratSquads().front();
       SceneObject* first = s.FindCarObject();
       ASSERT_NE(first, nullptr);
       const std::vector<SceneObject*> before = SceneObjects();
       const std::vector<std::string> spawn = g.Say("dev_spawn Truck 20 0 -20 0");
       ASSERT_TRUE(Has(spawn, "(Truck) at")) << Joined(spawn);
       const std::vector<SceneObject*> spawned = Added(SceneObjects(), before);
       ASSERT_EQ(spawned.size(), 1u) << Joined(g.Say("dev_strat"));
       SceneObject* second = spawned[0];
       const std::vector<std::string> out = g.Say("dev_car Truck");
       ASSERT_TRUE(Has(out, "drives a Truck")) << Joined(out);
       EXPECT_EQ(s.FindCarObject(), second);
       EXPECT_EQ(second->scType, 2);
       EXPECT_NEAR(second->transform.m[3][0], 8.0f, 0.01f);
       EXPECT_NEAR(second->transform.m[3][2], -38.0f, 0.01f);
       EXPECT_EQ(first->scType, 0);
       EXPECT_NE(first->m_Id, kCarObjectIdBase + s.ID);
       EXPECT_NEAR(first->transform.m[3][0], 20.0f, 0.01f);
       EXPECT_NEAR(first->transform.m[3][2], -20.0f, 0.01f);
     }},

    {"ACarGivenToTheSquadStandsInTheLevel",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_car Truck");
       ASSERT_TRUE(Has(out, "drives a Truck")) << Joined(out);
       StratSquad& s = *StratSquads().front();
       ASSERT_NE(s.car, nullptr);
       EXPECT_EQ(s.car->InventorySize, 12);
       s.PlaceCar();
       SceneObject* truck = s.FindCarObject();
       ASSERT_NE(truck, nullptr);
       EXPECT_EQ(truck->scType, 2);
       EXPECT_EQ(truck->m_Id, kCarObjectIdBase + s.ID);
       // The ground window lists it with its trunk.
       std::vector<GroundCar*> cars;
       GetGroundCarHooks().ListSquadCars(&cars);
       ASSERT_EQ(cars.size(), 1u);
       EXPECT_EQ(cars[0]->Name(), "Truck");
       EXPECT_TRUE(cars[0]->CollectItems().empty());
     }},

    {"TheMapsBlockIsSavedAndReadBack",
     [](Game& g) {
       StratSquad& s = *StratSquads().front();
       const Point2 at = s.Pos;
       std::vector<std::string> out = g.Say("dev_stratsave travel");
       ASSERT_TRUE(Has(out, "1 squads written")) << Joined(out);
       s.Pos = {at.x + 50, at.y};
       out = g.Say("dev_stratload travel");
       ASSERT_TRUE(Has(out, "1 squads read")) << Joined(out);
       const StratSquad& back = *StratSquads().front();
       EXPECT_NEAR(back.Pos.x, at.x, 0.01f);  // floats are written with six digits
       EXPECT_EQ(back.MemberCount(), 6);
       ASSERT_NE(back.car, nullptr);
       EXPECT_EQ(back.car->Name, "Truck");
     }},

    // Attacked on the road: the battle location the terrain draws comes to
    // the squad, and its level (the open country of FIELD) is entered with
    // the six at one of its defend places.
    {"AnEncounterTakesTheSquadToABattleLocationOnTheField",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_encounter");
       ASSERT_TRUE(Has(out, "enters sector")) << Joined(out);
       for (int i = 0; i < 900; ++i) {
         g.Frames(1);
         const SectorInfo* s = CurrentSectorInfo();
         if (ScreenManager::OpenScreen() == ScreenId::MainHud && s && s->RandomLocation) break;
       }
       const SectorInfo* s = CurrentSectorInfo();
       ASSERT_NE(s, nullptr);
       EXPECT_TRUE(s->RandomLocation);
       EXPECT_TRUE(s->InitiallyHidden);
       EXPECT_TRUE(s->Visible);
       EXPECT_EQ(s->Pack, "FIELD");
       ASSERT_NE(CurrentWorld(), nullptr);
       EXPECT_EQ(CurrentWorld()->m_Sector, s->index);
       // The level's loading kept the squad on the map's list.
       ASSERT_EQ(StratSquads().size(), 1u);
       const StratSquad& q = *StratSquads().front();
       EXPECT_EQ(q.state, ssInSector);
       EXPECT_EQ(q.sector, s->index);
       for (const CharacterEntry* e : q.members) {
         ASSERT_NE(e->actor, nullptr);
         EXPECT_EQ(e->sector, s->index);
         // The field's defend place: the road's middle, 8 m round.
         EXPECT_LT(std::hypot(e->actor->m_Position.x, e->actor->m_Position.z), 12.0f) << e->actor->Name;
       }
       // The truck came in with them at the place, not at an exit of the field.
       ASSERT_NE(q.car, nullptr);
       const SceneObject* truck = q.FindCarObject();
       ASSERT_NE(truck, nullptr);
       EXPECT_LT(std::hypot(truck->transform.m[3][0], truck->transform.m[3][2]), 12.0f);
     }},

    // Four squads are taller than the squad panel: its scroller shows, starts
    // at the top, and the wheel moves the frames up.
    {"ManySquadsScrollTheSquadPanel",
     [](Game& g) {
       TheHudHost().OpenStrategicMap();
       g.Frames(2);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       ClickMapControl(map->m_ModeButtons[0]);
       g.Frames(1);
       EXPECT_TRUE(map->m_SquadScroller->IsHidden());
       StratSquad& s = *StratSquads().front();
       ASSERT_GE(s.members.size(), 4u);
       std::vector<ZMonster*> movers;
       for (std::size_t i = 1; i <= 3; ++i) movers.push_back(s.members[i]->actor);
       for (std::size_t i = 0; i < movers.size(); ++i) SplitAtExit(movers[i], 100.0f + 50.0f * float(i), 700.0f);
       g.Frames(1);
       ASSERT_EQ(StratSquads().size(), 4u);
       // Each frame holds a portrait per member, with its hint.
       for (const auto& q : StratSquads()) {
         const StratMapScreen::SquadButtons* b = map->ButtonsOf(q->ID);
         ASSERT_NE(b, nullptr);
         ASSERT_EQ(b->portraits.size(), q->members.size());
         ASSERT_NE(b->portraits.front()->m_Hint, nullptr);
         EXPECT_EQ(b->portraits.front()->m_Hint->m_Text, GetLocalString(511, ""));
       }
       ASSERT_FALSE(map->m_SquadScroller->IsHidden());
       const float overflow = float(4 * kSquadFrameHeight - kSquadPanelHeight);
       EXPECT_NEAR(map->m_SquadScroller->m_Max, overflow * UiScaleY(), 0.01f);
       EXPECT_EQ(map->m_PanelScroll, 0.0f);
       map->OnWheel(-1);
       g.Frames(1);
       EXPECT_NEAR(map->m_PanelScroll, 20.0f / UiScaleY(), 0.01f);
       map->OnWheel(-100);
       g.Frames(1);
       EXPECT_NEAR(map->m_PanelScroll, overflow, 0.01f);
     }},

    // A script's car goes to the squad of our man who speaks in the
    // dialogue, not to the chosen or the first squad; without a dialogue
    // nobody gets one.
    {"AScriptsCarGoesToTheSquadOfTheSpeakerInTheDialogue",
     [](Game& g) {
       ASSERT_EQ(StratSquads().size(), 4u);
       StratSquad& first = *StratSquads().front();
       StratSquad& his = *StratSquads()[2];
       ASSERT_FALSE(his.members.empty());
       ChosenSquadId() = first.ID;
       const SquadCar* firstCar = first.car.get();
       QuestNeighbours().AddCarToPlayerSquad("Truck");
       EXPECT_EQ(first.car.get(), firstCar);
       for (const auto& q : StratSquads())
         if (q.get() != &first) {
           EXPECT_EQ(q->car, nullptr) << "squad " << q->ID;
         }

       ScreenManager::Open(ScreenId::Talk);
       TalkScreen* talk = OpenTalkScreen();
       ASSERT_NE(talk, nullptr);
       talk->SetPartners(first.members.front()->actor, his.members.front()->actor);
       QuestNeighbours().AddCarToPlayerSquad("Truck");
       talk->Close();
       ScreenManager::Open(ScreenId::MainHud);
       g.Frames(1);
       EXPECT_EQ(first.car.get(), firstCar);
       ASSERT_NE(his.car, nullptr);
       EXPECT_EQ(his.car->Name, "Truck");
       for (const auto& q : StratSquads())
         if (q.get() != &first && q.get() != &his) {
           EXPECT_EQ(q->car, nullptr) << "squad " << q->ID;
         }
     }},

    {"TheTravelEntriesAreConnected",
     [](Game&) {
       SetStratQuestion(nullptr);
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kTravelHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},
};

SQ_E2E_LINES(TravelLines, kTravelLines, "--level", "DEMO");

}  // namespace
