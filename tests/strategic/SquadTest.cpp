// The player's squads on the world map: their figures from the members or
// the car, speed over the terrain, stamina on the road, the route's planned
// length, the encounter countdown, splitting at the exits and emptying the
// list; the battle location table; car types from their file; the axes
// between the map and the levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "quest/QuestSides.h"
#include "render/Picture.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "ui/MessageBox.h"
#include "world/SectorZones.h"

namespace {

// The forest battle location, by its Name as the world file holds it.
const char* const kForest = kBattleLocationNames[7];

std::vector<std::string> g_asked;
int g_answer = mbNo;
int RecordQuestion(const std::string& text, int) {
  g_asked.push_back(text);
  return g_answer;
}

struct RecordingShell : StrategicHooks {
  std::vector<std::string> calls;
  void PostEnterSector(int sector, bool ambush) override {
    calls.push_back("enter " + std::to_string(sector) + (ambush ? " ambush" : ""));
  }
  void PostLeaveSector() override { calls.push_back("leave"); }
  void PostEncounterNote() override { calls.push_back("encounter"); }
  void RemoveLeaveCommands() override { calls.push_back("drop leave"); }
};

class Squads : public ::testing::Test {
 protected:
  Squads() {
    SetStrategicHooks(&shell_);
    SetStratQuestion(&RecordQuestion);
    g_asked.clear();
    g_answer = mbNo;
    CreateStrategicWorld();
    StrategicWorld* w = TheStrategicWorld();
    w->Clear();
    // Sector 0 at (500, 500) world units (the file's units are 615 to 1000,
    // shifted by 15), a hidden battle location, an invisible one.
    const std::string text =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"Harbour\" "
        "Sector Name \"Base\" Pos 298.275 298.275 Visible 1 ExitPoint Center 0 0 -30 Size 4 0 4 Leavable 1 "
        "Sector Name \"" +
        std::string(kBattleLocationNames[7]) +
        "\" Visible 0 InitiallyHidden RandomLocation 1 "
        "Sector Name \"Far\" Pos 500 50 Visible 1";
    TextReader r(text.data(), text.size(), false);
    w->ReadWorld(r);
    Paint(100, 50);
    TheStrategicSettings() = StrategicSettings{};
  }
  ~Squads() override {
    FreeStratSquads();
    for (auto& e : GMList()) e->owned = false;
    FreeGMList();
    FreeStrategicWorld();
    SetStratQuestion(nullptr);
    SetStrategicHooks(nullptr);
  }
  void Paint(int pass, int vis) {
    Picture p;
    p.width = p.height = kMapCells;
    p.pixels.assign(std::size_t(kMapCells) * kMapCells,
                    0xff000000u | std::uint32_t(pass) << 16 | std::uint32_t(vis) << 8);
    ASSERT_TRUE(TheStrategicWorld()->SetPointMap(p));
  }
  CharacterEntry* Member(StratSquad& s, int stamina, int dexterity, int camouflage, int sector = -1) {
    ZMonster* a = actors_.Make(("m" + std::to_string(next_)).c_str(), ZMonster::kNoSideIndex);
    a->GUMID = next_++;
    a->SkillInfo.Set(skStamina, stamina);
    a->SkillInfo.Set(skDexterity, dexterity);
    a->SkillInfo.Set(skCamouflage, camouflage);
    a->m_Identity.QuestSide = kFirstQuestSideId;
    CharacterEntry* e = AddCharacter(a, false, sector);
    s.AddMember(e, true);
    return e;
  }
  StratSquad& NewSquad(float x, float z) {
    StratSquads().push_back(std::make_unique<StratSquad>(x, z));
    return *StratSquads().back();
  }
  actortest::ActorWorld actors_;
  RecordingShell shell_;
  int next_ = 700;
};

TEST_F(Squads, FiguresComeFromTheWeakestMemberOrTheCar) {
  struct Case {
    const char* what;
    bool car, asleep, wayPoints;
    float speedMod, allertnessMod;
    float speed, cam, stamina, alertness, allertnessModAfter;
  };
  // Members (stamina, dexterity, camouflage): (40, 60, 30) and (50, 20, 70):
  // A 40, B 20, C 30; the car (MaxSpeed 90, Camouflage 20, Stamina 80, Allertness 30).
  const Case cases[] = {
      {"awake, on the way", false, false, true, 0, 0, 0.75f * 40 + 0.25f * 20, 0.75f * 30 + 0.25f * 20, 40,
       50 * 0.33333334f, 0},
      {"asleep", false, true, true, 0, 0, 35, 27.5f, 40, 5 * 0.33333334f, 0},
      {"faster pace", false, false, true, 0.5f, -0.5f, 35 * 1.5f, 27.5f, 40, 0.5f * 50 * 0.33333334f, -0.5f},
      {"a watchful pace dropped without a route", false, false, false, 0, -0.5f, 35, 27.5f, 40, 50 * 0.33333334f, 0},
      {"by car", true, false, true, 0, 0, 90, 20, 80, 30 * 0.33333334f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStratSquads();
    StratSquad& s = NewSquad(500, 500);
    Member(s, 40, 60, 30)->actor->BodyInfo.IsSleepingNow = c.asleep;
    Member(s, 50, 20, 70)->actor->BodyInfo.IsSleepingNow = c.asleep;
    if (c.car) {
      auto car = std::make_unique<SquadCar>();
      car->MaxSpeed = 90, car->Camouflage = 20, car->Stamina = 80, car->Allertness = 30;
      s.SetCar(std::move(car));
    }
    if (c.wayPoints) s.wayPoints.push_back({600, 500, true});
    s.SpeedMod = c.speedMod;
    s.AllertnessMod = c.allertnessMod;
    s.RecalcStats();
    EXPECT_FLOAT_EQ(s.CurSpeed, c.speed);
    EXPECT_FLOAT_EQ(s.CurCam, c.cam);
    EXPECT_FLOAT_EQ(s.CurStamina, c.stamina);
    EXPECT_FLOAT_EQ(s.CurAllertness, c.alertness);
    EXPECT_FLOAT_EQ(s.AllertnessMod, c.allertnessModAfter);
  }
}

TEST_F(Squads, SpeedFollowsTheGroundAndTheCarsLimit) {
  struct Case {
    const char* what;
    int ground;
    float carLimit;  // < 0: no car
    float factor;
  };
  const Case cases[] = {
      {"plain", 140, -1, 140},
      {"forest below the minimum", 10, -1, 20},
      {"car on a road", 230, 100, 230},
      {"car between the limit and twice it", 150, 100, 100},
      {"car below its limit crawls", 90, 100, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Paint(c.ground, 50);
    StratSquad s(500, 500);
    if (c.carLimit >= 0) {
      s.car = std::make_unique<SquadCar>();
      s.car->PassabilityLimit = c.carLimit;
    }
    s.CurSpeed = 30;
    TheStrategicSettings().MOVING_COEF = 2;
    const Point2 v = s.TerrainVelocity({500, 400}, {500, 500});
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, -30 * c.factor / 3000 * 2, 1e-5);
  }
  StratSquad still(500, 500);
  still.CurSpeed = 30;
  const Point2 zero = still.TerrainVelocity({500, 500}, {500, 500});
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
}

TEST_F(Squads, StaminaIsSpentOnTheRoadAndRestoredAtRest) {
  struct Case {
    const char* what;
    bool moving, asleep, halted;
    float ph;  // of InitPH 100
    float dt;
    float phAfter;
    int questions;
    float maxPH = 100, maxAfter = 100;  // the cap before and after
  };
  // Stamina skill 30: cost (60 - 30) x 0.013333334 + 1 = 1.4, x 5 = 7 per unit.
  const Case cases[] = {
      {"walking", true, false, false, 100, 1, 93, 0, 100, 93},
      {"walking tired costs a tenth", true, false, false, 30, 1, 30 - 0.7f, 0, 30, 30 - 0.7f},
      {"standing awake", false, false, false, 50, 1, 52.4f, 0, 50, 52.4f},
      {"halted squad rests", true, false, true, 50, 1, 52.4f, 0, 50, 52.4f},
      {"asleep", false, true, false, 50, 1, 74, 0, 50, 74},
      {"rest stops at the top", false, false, false, 99, 1, 100, 0, 99, 100},
      {"tired: asked to rest", true, false, false, 35, 1, 28, 1, 35, 28},
      {"exhausted: told and sent to sleep", true, false, false, 5.5f, 1, 5.5f - 0.7f, 1, 5.5f, 5.5f - 0.7f},
      // A fight in the level spent PH under a full cap: the tick leaves the cap.
      {"level-spent PH keeps the cap", false, false, false, 40, 1, 42.4f, 0, 100, 100},
      {"walking lowers the cap by the cost", true, false, false, 60, 1, 53, 0, 80, 73},
      {"waking fully rested fills the cap", false, true, false, 99, 1, 100, 1, 70, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStratSquads();
    g_asked.clear();
    StratSquad& s = NewSquad(500, 500);
    ZMonster* a = Member(s, 30, 30, 30)->actor;
    a->BodyInfo.InitPH = 100;
    a->BodyInfo.PH = c.ph;
    a->BodyInfo.MaxPH = c.maxPH;
    a->BodyInfo.IsSleepingNow = c.asleep;
    if (c.moving) s.wayPoints.push_back({600, 500, true});
    s.goStopPressed = c.halted;
    s.UpdateStamina(c.dt);
    EXPECT_NEAR(a->BodyInfo.PH, c.phAfter, 1e-4);
    EXPECT_NEAR(a->BodyInfo.MaxPH, c.maxAfter, 1e-4);
    EXPECT_EQ(int(g_asked.size()), c.questions);
  }
  // The exhausted one sleeps after the message.
  FreeStratSquads();
  StratSquad& s = NewSquad(500, 500);
  ZMonster* a = Member(s, 30, 30, 30)->actor;
  a->BodyInfo.InitPH = 100;
  a->BodyInfo.PH = 5.5f;
  s.wayPoints.push_back({600, 500, true});
  s.UpdateStamina(1);
  EXPECT_TRUE(a->IsAsleep());
  EXPECT_TRUE(s.sleepPressed);
  EXPECT_TRUE(s.IsHalted());
}

TEST_F(Squads, ThePlannedJourneyIsWalkedAsTheTickWalksIt) {
  StratSquad s(100, 500);
  ZMonster* a = Member(s, 40, 40, 40)->actor;
  a->BodyInfo.InitPH = a->BodyInfo.PH = 1e5f;
  s.RecalcStats();
  // 40 x 100 / 3000 = 1.3333 units per time unit over 100 units.
  s.SetWayPoints({{200, 500, true}});
  ASSERT_EQ(s.wayPoints.size(), 1u);
  // Walked in steps of 0.01 until within a unit of the point: 99 units.
  const float perUnit = kPathLenScale / (40 * 100 / 3000.0f);
  EXPECT_NEAR(s.PathLen, 99 * perUnit, 0.02f * perUnit);
  EXPECT_FLOAT_EQ(s.LongDest.x, 200);
  EXPECT_FLOAT_EQ(s.Dest.x, 200);
  // A squad that cannot move: the simulation gives up.
  TheStrategicSettings().MOVING_COEF = 0;
  s.SetWayPoints({{200, 500, true}});
  EXPECT_EQ(s.PathLen, -1);
  // The tick walks it: the way point is reached and dropped.
  TheStrategicSettings().MOVING_COEF = 1;
  s.SetWayPoints({{200, 500, true}});
  s.state = ssTravelling;
  for (int i = 0; i < 100 && s.HasWayPoints(); ++i) s.Tick(1, 0);
  EXPECT_FALSE(s.HasWayPoints());
  EXPECT_FLOAT_EQ(s.Pos.x, 200);
}

// Dropping the route: with all false the player's flags come back, in order,
// and only the route search's points are lost; with all true nothing comes
// back. Either way the squad stands: destinations at its position, no length.
TEST_F(Squads, ClearingWayPointsHandsBackTheFlagsUnlessAllGo) {
  StratSquad& s = NewSquad(100, 500);
  Member(s, 40, 40, 40);
  for (bool all : {false, true}) {
    SCOPED_TRACE(all);
    s.wayPoints = {{150, 500, false}, {200, 500, true}, {250, 500, false}, {300, 510, true}};
    s.Dest = {150, 500}, s.LongDest = {300, 510}, s.PathLen = 7;
    const std::vector<WayPoint> back = s.ClearWayPoints(all);
    EXPECT_TRUE(s.wayPoints.empty());
    EXPECT_EQ(s.Dest.x, 100);
    EXPECT_EQ(s.LongDest.x, 100);
    EXPECT_EQ(s.LongDest.y, 500);
    EXPECT_EQ(s.PathLen, 0);
    if (all) {
      EXPECT_TRUE(back.empty());
    } else {
      ASSERT_EQ(back.size(), 2u);
      EXPECT_EQ(back[0].x, 200);
      EXPECT_EQ(back[1].z, 510);
      EXPECT_TRUE(back[0].flagged && back[1].flagged);
    }
  }
}

TEST_F(Squads, ThePaceSliderTradesSpeedAgainstCoverAndReplansTheRoute) {
  struct Case {
    float slider;
    float movingType, speedMod, camMod, staminaMod, allertnessMod;
  };
  // Above the middle the squad hurries (faster, seen more, tired sooner,
  // less watchful); below it creeps.
  const Case cases[] = {
      {100, 50, 0.25f, -0.75f, -1.0f, -0.5f}, {75, 25, 0.125f, -0.375f, -0.5f, -0.25f}, {50, 0, 0, 0, 0, 0},
      {0, -50, -0.4f, 0.5f, -0.25f, 1.0f},    {-20, -50, -0.4f, 0.5f, -0.25f, 1.0f},  // off the slider's range: its end
  };
  StratSquad& s = NewSquad(100, 500);
  Member(s, 40, 40, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    s.SetPace(c.slider);
    EXPECT_FLOAT_EQ(s.MovingType, c.movingType);
    EXPECT_FLOAT_EQ(s.SpeedMod, c.speedMod);
    EXPECT_FLOAT_EQ(s.CamMod, c.camMod);
    EXPECT_FLOAT_EQ(s.StaminaMod, c.staminaMod);
    EXPECT_FLOAT_EQ(s.CurSpeed, 40 * (1 + c.speedMod));
  }
  // The route is planned again from the player's flags alone, with the new
  // speed: a slower pace makes the journey longer.
  s.SetPace(50);
  s.wayPoints = {{150, 500, false}, {200, 500, true}, {250, 500, false}, {300, 500, true}};
  s.ReplanRoute();
  ASSERT_EQ(s.wayPoints.size(), 2u);
  EXPECT_EQ(s.wayPoints[0].x, 200);
  EXPECT_EQ(s.wayPoints[1].x, 300);
  const float even = s.PathLen;
  s.SetPace(0);
  s.ReplanRoute();
  EXPECT_NEAR(s.PathLen, even / 0.6f, even * 0.01f);
}

TEST_F(Squads, TheToSectorButtonEntersTheSectorUnderTheSquadElseABattleLocation) {
  const SectorInfo* base = TheStrategicWorld()->FindSectorByName("Base");
  StratSquad& at = NewSquad(base->x, base->z);
  Member(at, 40, 40, 40);
  at.state = ssTravelling;
  EXPECT_EQ(at.GoToSector(), base->index);
  EXPECT_EQ(at.state, ssInSector);
  EXPECT_EQ(shell_.calls.back(), "enter " + std::to_string(base->index));
  // In the open: the battle location of the terrain comes to the squad.
  StratSquad& open = NewSquad(100, 900);
  Member(open, 40, 40, 40);
  open.state = ssTravelling;
  const SectorInfo* forest = TheStrategicWorld()->FindSectorByName(kForest);
  EXPECT_EQ(open.GoToSector(), forest->index);
  EXPECT_TRUE(forest->Visible);
  EXPECT_FLOAT_EQ(forest->x, 100);
  EXPECT_FLOAT_EQ(forest->z, 900);
}

TEST_F(Squads, EncounterCountdownRunsOnlyWhileTravellingAwayFromSectors) {
  struct Case {
    const char* what;
    int state;
    float x, z;
    bool reachesDest;
    bool encounter;
  };
  // Base stands at (500, 500).
  const Case cases[] = {
      {"travelling in the open", ssTravelling, 300, 200, false, true},
      {"travelling near a sector", ssTravelling, 500, 450, false, false},
      {"in a sector", ssInSector, 300, 200, false, false},
      {"the step reaches the way point", ssTravelling, 300, 200, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStratSquads();
    shell_.calls.clear();
    g_asked.clear();
    TheStrategicWorld()->FindSectorByName(kForest)->Visible = false;
    StratSquad& s = NewSquad(c.x, c.z);
    Member(s, 40, 40, 40);
    s.wayPoints.push_back({c.x + (c.reachesDest ? 0.001f : 50), c.z, true});
    s.Dest = {s.wayPoints[0].x, s.wayPoints[0].z};
    s.state = c.state;
    s.encounterCountdown = 0.5f;
    s.countdownDrawn = true;
    s.Tick(0.1f, 1.0f);
    EXPECT_EQ(!shell_.calls.empty() && shell_.calls.back() == "encounter", c.encounter);
    if (c.encounter) {
      // The battle location stands where the squad was, the squad in it.
      const SectorInfo* l = TheStrategicWorld()->FindSectorByName(kForest);
      EXPECT_TRUE(l->Visible);
      EXPECT_TRUE(l->InitiallyHidden);
      EXPECT_EQ(s.sector, l->index);
      EXPECT_EQ(s.state, ssInSector);
      EXPECT_FALSE(s.HasWayPoints());
      EXPECT_GT(s.encounterCountdown, 0);
      EXPECT_EQ(g_asked.size(), 1u);
    } else if (c.state == ssTravelling && !c.reachesDest && c.z < 450) {
      EXPECT_FLOAT_EQ(s.encounterCountdown, 0.5f - 1.0f);
    }
  }
}

TEST_F(Squads, WithoutBattleLocationsTheRoadIsQuiet) {
  TheStrategicWorld()->FindSectorByName(kForest)->Name = "Forest";
  StratSquad& s = NewSquad(300, 200);
  Member(s, 40, 40, 40);
  s.wayPoints.push_back({350, 200, true});
  s.Dest = {350, 200};
  s.state = ssTravelling;
  s.encounterCountdown = 0.5f;
  s.countdownDrawn = true;
  s.Tick(0.1f, 1.0f);
  EXPECT_TRUE(shell_.calls.empty());
  EXPECT_TRUE(g_asked.empty());
  EXPECT_TRUE(s.HasWayPoints());
  EXPECT_EQ(s.state, ssTravelling);
  EXPECT_GT(s.encounterCountdown, 0);  // drawn again
}

TEST_F(Squads, BattleLocationsFollowTheTerrainTable) {
  struct Case {
    int pass, vis;
    float draw;
    int column;
  };
  const Case cases[] = {
      {30, 30, 0.0f, 1},   {30, 30, 0.3f, 6},   {34, 26, 0.99f, 8},  {190, 230, 0.5f, 8}, {220, 225, 0.1f, 2},
      {120, 100, 0.6f, 4}, {140, 180, 0.2f, 2}, {100, 50, 0.05f, 0}, {100, 50, 0.95f, 9}, {36, 30, 0.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BattleLocationColumn(c.pass, c.vis, c.draw), c.column) << c.pass << " " << c.vis << " " << c.draw;
}

TEST_F(Squads, SplittingAtAnExitJoinsASquadStandingThereOrMakesOne) {
  StratSquad& home = NewSquad(500, 500);
  CharacterEntry* a = Member(home, 40, 40, 40);
  CharacterEntry* b = Member(home, 40, 40, 40);
  CharacterEntry* c = Member(home, 40, 40, 40);
  CharacterEntry* d = Member(home, 40, 40, 40);
  StratSquad& near = NewSquad(600, 500);
  // 1.99 from `near` joins it; exactly 2 does not and makes a new squad.
  SplitAtExit(a->actor, 601.99f, 500);
  EXPECT_TRUE(near.HasMember(a));
  EXPECT_EQ(StratSquads().size(), 2u);
  SplitAtExit(b->actor, 602, 500);
  ASSERT_EQ(StratSquads().size(), 3u);
  EXPECT_TRUE(StratSquads().back()->HasMember(b));
  EXPECT_EQ(home.MemberCount(), 2);
  // The new squad left at once (no player in its sector): on the road.
  EXPECT_EQ(StratSquads().back()->state, ssTravelling);
  // Removing one of two keeps the squad; the last goes with it.
  RemoveFromStratSquads(c->actor);
  EXPECT_EQ(StratSquads().size(), 3u);
  RemoveFromStratSquads(d->actor);
  EXPECT_EQ(StratSquads().size(), 2u);
  EXPECT_TRUE(near.HasMember(a));
}

TEST_F(Squads, TheTiredSleepAndWakeAsTheirBodiesAllow) {
  StratSquad& s = NewSquad(500, 500);
  ZMonster* fresh = Member(s, 40, 40, 40)->actor;
  ZMonster* worn = Member(s, 40, 40, 40)->actor;
  // Nobody needs rest: the player is told so.
  for (ZMonster* m : {fresh, worn}) m->BodyInfo.PH = m->BodyInfo.MaxPH = m->BodyInfo.InitPH = 100;
  s.GoToSleep();
  EXPECT_FALSE(s.sleepPressed);
  EXPECT_EQ(g_asked.size(), 1u);
  // Both tired: both sleep; the one whose stamina ceiling fell below his
  // rest (travel lowers it) cannot wake yet, the other can, with or
  // without a model in a level.
  for (ZMonster* m : {fresh, worn}) m->BodyInfo.PH = 50;
  worn->BodyInfo.MaxPH = 10;
  s.GoToSleep();
  EXPECT_TRUE(s.sleepPressed);
  EXPECT_TRUE(fresh->IsAsleep() && worn->IsAsleep());
  g_asked.clear();
  s.WakeUp();
  EXPECT_FALSE(fresh->IsAsleep());
  EXPECT_TRUE(worn->IsAsleep());
  EXPECT_TRUE(s.sleepPressed);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_NE(g_asked[0].find(worn->Name), std::string::npos) << g_asked[0];
  worn->BodyInfo.MaxPH = 100;
  s.WakeUp();
  EXPECT_FALSE(worn->IsAsleep());
  EXPECT_FALSE(s.sleepPressed);
}

TEST_F(Squads, AJoiningCharacterGoesToTheSquadOfThePlayersMan) {
  // No squad has members: the first squad is made of the player's side.
  StratSquad& empty = NewSquad(10, 10);
  CharacterEntry* first = Member(empty, 40, 40, 40);
  empty.RemoveMember(first);
  AddToSquadOf(nullptr, first->actor);
  ASSERT_EQ(StratSquads().size(), 1u);
  EXPECT_TRUE(StratSquads()[0]->HasMember(first));
  // Two squads: the joiner goes to the one holding the man he spoke with,
  // without one to the chosen squad; no squad is made again.
  StratSquad& a = *StratSquads()[0];
  StratSquad& b = NewSquad(600, 600);
  CharacterEntry* speaker = Member(b, 40, 40, 40);
  CharacterEntry* joiner = Member(b, 50, 50, 50);
  b.RemoveMember(joiner);
  AddToSquadOf(speaker->actor, joiner->actor);
  EXPECT_TRUE(b.HasMember(joiner));
  CharacterEntry* stranger = Member(b, 50, 50, 50);
  b.RemoveMember(stranger);
  ChosenSquadId() = a.ID;
  AddToSquadOf(nullptr, stranger->actor);
  EXPECT_TRUE(a.HasMember(stranger));
  ASSERT_EQ(StratSquads().size(), 2u);
  // One already in a squad stays where he is.
  AddToSquadOf(speaker->actor, stranger->actor);
  EXPECT_TRUE(a.HasMember(stranger));
  EXPECT_FALSE(b.HasMember(stranger));
}

// A new game's first squad takes every character of the player's side, in
// list order, all chosen to travel even where their sector cannot be left
// (Far made unleavable); the sector is the last one's. The tutorial keeps
// its list.
TEST_F(Squads, TheFirstSquadTakesThePlayersSideAllChosen) {
  SectorInfo* farSector = TheStrategicWorld()->FindSectorByName("Far");
  farSector->Leavable = false;
  const int far = farSector->index;
  StratSquad scratch(0, 0);
  CharacterEntry* a = Member(scratch, 40, 40, 40, far);
  CharacterEntry* b = Member(scratch, 40, 40, 40, far);
  CharacterEntry* other = Member(scratch, 40, 40, 40, far);
  other->actor->m_Identity.QuestSide = kFirstQuestSideId + 4;
  ASSERT_FALSE(a->CanTravel());
  StratSquad* s = CreateFirstSquad();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(StratSquads().size(), 1u);
  ASSERT_EQ(s->members.size(), 2u);
  EXPECT_EQ(s->members[0], b);  // the list is newest first
  EXPECT_EQ(s->members[1], a);
  EXPECT_TRUE(a->selected && b->selected);
  EXPECT_FALSE(other->selected);
  EXPECT_TRUE(s->Selected);
  EXPECT_EQ(s->sector, far);
  EXPECT_EQ(s->state, ssInSector);
  EXPECT_EQ(s->CurSpeed, 40);
  const GameKind before = GameType();
  SetGameType(GameKind::Tutorial);
  EXPECT_EQ(CreateFirstSquad(), nullptr);
  EXPECT_EQ(StratSquads().size(), 1u);
  SetGameType(before);
}

TEST_F(Squads, AThirteenthSquadIsRefused) {
  for (int i = 0; i < kSquadSlots; ++i) EXPECT_EQ(NewSquad(float(i * 10), 0).ID, i);
  StratSquad& last = *StratSquads().back();
  CharacterEntry* e = Member(last, 40, 40, 40);
  Member(last, 40, 40, 40);
  SplitAtExit(e->actor, 900, 900);
  EXPECT_EQ(StratSquads().size(), std::size_t(kSquadSlots));
  EXPECT_TRUE(last.HasMember(e));
  // A freed slot is taken again, the lowest first.
  StratSquads().erase(StratSquads().begin() + 3);
  EXPECT_EQ(NewSquad(0, 0).ID, 3);
}

TEST_F(Squads, AxesBetweenTheMapAndTheLevels) {
  const SectorInfo* base = TheStrategicWorld()->FindSectorByName("Base");
  ASSERT_NE(base, nullptr);
  EXPECT_NEAR(base->x, 500, 1e-3);
  struct Case {
    const char* what;
    float x, z;
    Vec3 approach;
  };
  // The map's z runs south, the level's z north.
  const Case cases[] = {{"from the south", 500, 700, {0, 0, -100}},
                        {"from the east", 800, 500, {100, 0, 0}},
                        {"from the north-west", 400, 400, {-70.710678f, 0, 70.710678f}},
                        {"standing on it", 500, 500, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 p = ApproachPoint(*base, {c.x, c.z});
    EXPECT_NEAR(p.x, c.approach.x, 1e-3);
    EXPECT_NEAR(p.z, c.approach.z, 1e-3);
  }
  // The gate at level z -30 is south of the sector on the map.
  const SectorZone& gate = *base->ExitZones().front();
  const Point2 out = ExitMapPoint(*base, gate);
  EXPECT_NEAR(out.x, 500, 1e-3);
  EXPECT_NEAR(out.y, 500 + 30 * 0.11f, 1e-3);
}

TEST_F(Squads, CarTypesAreReadFromTheirFile) {
  const std::string file =
      "CAR \"Jeep\" ObjFile \"Jeep\" MaxSpeed 120 Camouflage 10 Allertness 20 Stamina 90 "
      "PassabilityLimit 60 InventorySize 4\n"
      "CAR \"Truck\" ObjFile \"Truck\" MaxSpeed 90 Camouflage 20 Allertness 30 Stamina 80 PassabilityLimit 100 "
      "InventorySize 12\n"
      "CAR \"Bad\" ObjFile \"..\\\\x\" MaxSpeed 1 Camouflage 1 Allertness 1 Stamina 1 PassabilityLimit 1 InventorySize "
      "1\n"
      "CAR \"Neg\" ObjFile \"Neg\" MaxSpeed -5 Camouflage 1 Allertness 1 Stamina 1 PassabilityLimit 1 InventorySize 1\n"
      "END\nCAR \"After\" ObjFile \"A\" MaxSpeed 1 Camouflage 1 Allertness 1 Stamina 1 PassabilityLimit 1 "
      "InventorySize 1\n";
  struct Case {
    const char* name;
    bool found;
    float maxSpeed, limit;
    int size;
  };
  const Case cases[] = {{"Truck", true, 90, 100, 12}, {"Jeep", true, 120, 60, 4}, {"Bad", false, 0, 0, 0},
                        {"Neg", false, 0, 0, 0},      {"After", false, 0, 0, 0},  {"truck", false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquadCar car;
    TextReader r(file.data(), file.size(), false);
    EXPECT_EQ(car.ReadDefinition(r, c.name), c.found);
    EXPECT_EQ(car.MaxSpeed, c.maxSpeed);
    EXPECT_EQ(car.PassabilityLimit, c.limit);
    EXPECT_EQ(car.InventorySize, c.size);
  }
}

TEST_F(Squads, WorldSettingsNeedBothKeys) {
  struct Case {
    const char* text;
    bool ok;
    float fight, coef;
  };
  const Case cases[] = {
      {"TIME_RND_FIGHT 8 MOVING_COEF 6 SIDE Player \"Player\" END", true, 8, 6},
      {"// sides\nTIME_RND_FIGHT 8\nMOVING_COEF 0.5", true, 8, 0.5f},
      {"MOVING_COEF 6", false, 12, 1},
      {"TIME_RND_FIGHT 8 SIDE", false, 12, 1},
      {"TIME_RND_FIGHT -8 MOVING_COEF 6", false, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StrategicSettings s;
    TextReader r(c.text, std::strlen(c.text), false);
    EXPECT_EQ(s.Read(r), c.ok);
    EXPECT_EQ(s.TIME_RND_FIGHT, c.fight);
    EXPECT_EQ(s.MOVING_COEF, c.coef);
  }
}

}  // namespace
