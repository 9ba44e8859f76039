// The computer sides at work: what an order is worth (its mercenary band,
// the time a squad must keep its order, an order without urgency), a side's
// step (production, a lost centre, the hand-out of orders, chases whose
// target goes mid-tick, contacts at no distance), the manager's tick (the
// attack countdown, orders reused, the tutorial) and a squad's walk, fight
// and rest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ThreeSectorWorld.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "quest/QuestSides.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/QuestOrders.h"

namespace {

class StrategicAi : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(7);
    ASSERT_TRUE(strattest::MakeThreeSectorWorld());
    Place("Camp", 100, 100);
    Place("Road", 100, 300);
    Place("Fort", 400, 100);
    // Sides without files: no money, no centre, no orders.
    const std::string sides =
        "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P0\" HintStr \"\" SIDE 1 \"G1\" HintStr \"\" "
        "SIDE 3 \"R3\" HintStr \"\" END";
    TextReader s(sides.data(), sides.size(), false);
    manager.ReadSides(s);
  }
  void TearDown() override {
    FreeStratSquads();
    FreeSides();
    ResetOrderCoefs();
    ResetQuestSides();
    FreeStrategicWorld();
  }
  static SectorInfo* Sector(const char* name) { return TheStrategicWorld()->FindSectorByName(name); }
  static void Place(const char* name, float x, float z) {
    Sector(name)->x = x;
    Sector(name)->z = z;
  }
  static AISide& Side(int slot) { return *SideInSlot(slot); }

  AIManager manager{AIManager::Empty{}};
};

TEST_F(StrategicAi, PriorityFollowsTheMercenaryBand) {
  // Band 6..12 at worth 3: the lower half mirrored about the middle, the
  // upper half falling to nothing at the top; nothing outside the band.
  struct Case {
    int n;
    float want;
  };
  const Case cases[] = {{5, 0}, {6, 1.5f}, {7, 2.0f}, {8, 2.5f}, {9, 1.5f}, {11, 0.5f}, {12, 0}, {40, 0}};
  OrderCoefs()[otAmbush] = {3, 100, 6, 12, 2};
  const int fort = Sector("Fort")->index;
  AIOrder* o = Side(1).CreateOrder(otAmbush, fort, 0, 0);
  ASSERT_NE(o, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_FLOAT_EQ(o->Priority(c.n), c.want);
  }
  // A band of one value (min = max) is worth nothing and divides by nothing.
  OrderCoefs()[otRest] = {9, 1000, 4, 4, 2};
  EXPECT_EQ(Side(1).CreateOrder(otRest, fort, 0, 0)->Priority(4), 0);
  o->finished = true;
  EXPECT_EQ(o->Priority(7), -1);
}

TEST_F(StrategicAi, ScoreWeighsUrgencyDistanceAndTheOrderHeld) {
  OrderCoefs()[otAmbush] = {2, 100, 1, 20, 2};
  OrderCoefs()[otAttack] = {1, 100, 1, 20, 2};
  OrderCoefs()[otDefend] = {3, 100, 1, 20, 2};
  OrderCoefs()[otRest] = {9, 0, 1, 20, 2};
  AISide& side = Side(1);
  AIOrder* ambush = side.CreateOrder(otAmbush, Sector("Camp")->index, 0, 0);
  AIOrder* attack = side.CreateOrder(otAttack, Sector("Camp")->index, 0, 0);
  AIOrder* defend = side.CreateOrder(otDefend, Sector("Camp")->index, 0, 0);
  AISquad* q = side.AddSquad(100, 150, 5);  // 50 from the camp
  // Free squad: ((U - d) / U + 1) x gain x strength.
  const float gain = ambush->Priority(5) - ambush->Priority(0);
  EXPECT_FLOAT_EQ(ambush->Score(*q), (50.0f / 100.0f + 1) * gain * 5);
  q->SetOrder(ambush);
  q->timeOnOrder = 1;  // under MinChangeTime 2
  struct Case {
    AIOrder* other;
    bool refused;
  };
  // Lower worth is refused until the order has been held long enough;
  // equal or higher worth may take the squad at once.
  const Case cases[] = {{attack, true}, {defend, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other->GetName());
    EXPECT_EQ(c.other->Score(*q) == -1, c.refused);
  }
  q->timeOnOrder = 2.5f;
  EXPECT_NE(attack->Score(*q), -1);
  // Without urgency: nothing away from the target, gain x strength on it
  // (and never a division by zero).
  q->SetOrder(nullptr);
  AIOrder* rest = side.CreateOrder(otRest, Sector("Camp")->index, 0, 0);
  q->fatigue = 200;
  EXPECT_EQ(rest->Score(*q), 0);
  q->pos = {100, 100};
  const float s = rest->Score(*q);
  EXPECT_TRUE(std::isfinite(s));
  EXPECT_FLOAT_EQ(s, (rest->Priority(5) - rest->Priority(0)) * 5);
}

TEST_F(StrategicAi, ProductionWaitsForTheDrawnSizeAndFollowsTheOwnedSectors) {
  AISide& side = Side(3);
  Sector("Camp")->OwnerSideId = 3;
  Sector("Camp")->Income = 0;
  side.nextSquadSize = 9;  // drawn already: 54 needed
  side.Money = 50;
  side.Step(0.01f);
  EXPECT_TRUE(side.squads.empty());
  EXPECT_EQ(side.nextSquadSize, 9);  // kept, not drawn again
  EXPECT_EQ(side.ProductionCenterID, Sector("Camp")->index);
  side.Money = 60;
  side.Step(0.01f);
  ASSERT_EQ(side.squads.size(), 1u);
  EXPECT_EQ(side.squads[0]->strength, 9);
  EXPECT_FLOAT_EQ(side.squads[0]->pos.x, 100);
  EXPECT_FLOAT_EQ(side.squads[0]->pos.y, 100);
  EXPECT_EQ(side.nextSquadSize, -1);
  // The camp is lost, the fort is held: production moves at the next step.
  Sector("Camp")->OwnerSideId = 1;
  Sector("Fort")->OwnerSideId = 3;
  side.Step(0.01f);
  EXPECT_EQ(side.ProductionCenterID, Sector("Fort")->index);
  // Nothing held: no centre, no squads, money kept.
  Sector("Fort")->OwnerSideId = kNoSectorOwner;
  side.Money = 500;
  side.Step(0.01f);
  EXPECT_EQ(side.ProductionCenterID, -1);
  EXPECT_EQ(side.squads.size(), 1u);
  // Income from what is held, upkeep for each squad.
  Sector("Fort")->OwnerSideId = 3;
  Sector("Fort")->Income = 10;
  side.nextSquadSize = 90;  // beyond the money: nothing bought
  const float before = side.Money;
  side.Step(1.0f);
  EXPECT_NEAR(side.Money, before + 10 - 0.3f, 1e-3f);
}

TEST_F(StrategicAi, DistributeHandsEachOrderTheBestFreeSquad) {
  OrderCoefs()[otAmbush] = {2, 300, 1, 20, 2};
  AISide& side = Side(1);
  AISquad* far = side.AddSquad(100, 450, 5);
  AISquad* near = side.AddSquad(100, 120, 5);
  AISquad* resting = side.AddSquad(100, 100, 5);
  resting->state = sqResting;
  AIOrder* o = side.CreateOrder(otAmbush, Sector("Camp")->index, 0, 0);
  side.Distribute();
  EXPECT_EQ(near->order, o);
  EXPECT_EQ(far->order, nullptr);  // beyond the urgency
  EXPECT_EQ(resting->order, nullptr);
  EXPECT_EQ(o->assigned, 5);
  EXPECT_EQ(o->joined, std::vector<int>{near->ID});
  EXPECT_EQ(side.NotDistributedFor, 0);
}

// A chase whose quarry is deleted in the middle of a tick finishes and is
// cleaned up; nobody keeps a pointer to the deleted squad.
TEST_F(StrategicAi, ChasesOutliveTheirQuarry) {
  SetQuestSideRelation(1005, 1007, 1);
  OrderCoefs()[otChase] = {4, 100, 1, 24, 2};
  AISide& hunters = Side(1);
  AISide& prey = Side(3);
  AISquad* hunter = hunters.AddSquad(100, 100, 8);
  AISquad* quarry = prey.AddSquad(100, 105, 3);
  const int code = quarry->Code();
  hunters.OnContact(*quarry, *hunter, 5);
  AIOrder* chase = hunters.CreateOrder(otChase, code, 0, 0);
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(chase->TargetSquad(), quarry);
  hunters.Distribute();
  EXPECT_EQ(hunter->order, chase);
  quarry->destroyed = true;
  prey.Cleanup();  // deleted before the hunters look again
  EXPECT_EQ(FindAISquad(code), nullptr);
  hunters.Step(0.01f);
  hunters.CheckOrders();
  hunters.Cleanup();
  EXPECT_EQ(hunter->order, nullptr);
  for (const auto& o : hunters.orders) EXPECT_NE(o->Target(), code);
}

TEST_F(StrategicAi, ContactsMoveMoraleAndGiveChaseAndRetreat) {
  SetQuestSideRelation(1005, 1007, 1);
  struct Case {
    float urgency, d;
    float drop;  // the viewer's morale fall
  };
  // u / (u + d) x (ambush bonus + attack factor) x the seen strength; no
  // urgency at no distance weighs nothing (no 0/0).
  const Case cases[] = {{100, 0, 4}, {100, 100, 2}, {0, 50, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urgency + c.d);
    OrderCoefs()[otChase].Urgency = c.urgency;
    AISquad* viewer = Side(1).AddSquad(100, 100, 6);
    AISquad* seen = Side(3).AddSquad(100, 100 + c.d, 4);
    const float before = viewer->morale;
    Side(1).OnContact(*seen, *viewer, c.d);
    EXPECT_TRUE(std::isfinite(viewer->morale));
    EXPECT_FLOAT_EQ(before - viewer->morale, c.drop);
    int chases = 0, retreats = 0;
    for (const auto& o : Side(1).orders)
      if (o->Target() == seen->Code()) {
        chases += o->type == otChase;
        retreats += o->type == otRetreat;
      }
    EXPECT_EQ(chases, 1);
    EXPECT_EQ(retreats, 1);
  }
  // Seen again: the same orders, not new ones.
  AISquad* viewer = Side(1).squads.front().get();
  AISquad* seen = Side(3).squads.front().get();
  const std::size_t orders = Side(1).orders.size();
  Side(1).OnContact(*seen, *viewer, 3);
  EXPECT_EQ(Side(1).orders.size(), orders);
}

// A contact that lasts keeps its Chase and Retreat standing, taken or not,
// without re-planning the side each step; once nobody renews them, those
// nobody follows are over.
TEST_F(StrategicAi, ALastingContactRenewsItsOrdersWithoutReplanning) {
  SetQuestSideRelation(1005, 1007, 1);
  OrderCoefs()[otChase] = {4, 100, 1, 24, 2};
  OrderCoefs()[otRetreat] = {1, 150, 1, 24, 2};
  AISquad* viewer = Side(1).AddSquad(100, 100, 6);
  AISquad* seen = Side(3).AddSquad(100, 130, 4);
  const float dt = 0.01f;
  auto step = [&](bool contact) {
    if (contact) Side(1).OnContact(*seen, *viewer, 30);
    Side(1).NotDistributedFor = 0;  // only the flags may hand out orders
    Side(1).Step(dt);
    Side(1).CheckOrders();
    Side(1).Cleanup();
  };
  auto find = [&](int type) -> AIOrder* {
    for (const auto& o : Side(1).orders)
      if (o->type == type && o->Target() == seen->Code()) return o.get();
    return nullptr;
  };
  step(true);
  AIOrder* chase = find(otChase);
  AIOrder* retreat = find(otRetreat);
  ASSERT_NE(chase, nullptr);
  ASSERT_NE(retreat, nullptr);
  EXPECT_EQ(viewer->order, chase);
  // The squad's own moves and sight bring the contact on each step anyway.
  for (int i = 0; i < 20; ++i) {
    step(true);
    ASSERT_EQ(find(otChase), chase) << i;
    ASSERT_EQ(find(otRetreat), retreat) << i;
    EXPECT_GT(Side(1).NotDistributedFor, 0.0f) << "no hand-out at step " << i;
  }
  // Out of sight: the retreat nobody took ends; the chase goes on.
  seen->pos = {900, 900};
  step(false);
  step(false);
  EXPECT_EQ(find(otRetreat), nullptr);
  EXPECT_EQ(find(otChase), chase);
}

TEST_F(StrategicAi, TheAttackCountdownGivesEverySideOneAttackOrder) {
  Sector("Fort")->CanBeAttacked = true;
  Sector("Fort")->OwnerSideId = 3;
  manager.Tick(0.01f);
  struct Case {
    int slot;
    int attacks;
  };
  // Every side but the owner; the owner's next squad size is left alone.
  const Case cases[] = {{0, 1}, {1, 1}, {3, 0}};
  auto attacks = [](int slot) {
    int n = 0;
    for (const auto& o : Side(slot).orders) n += o->type == otAttack;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(attacks(c.slot), c.attacks);
    EXPECT_EQ(Side(c.slot).nextSquadSize, c.attacks ? 12 : -1);
  }
  EXPECT_FLOAT_EQ(manager.attackCountdown, 2.0f);
  // Two time units on: the countdown runs out again and reuses the orders.
  for (int i = 0; i < 210; ++i) manager.Tick(0.01f);
  for (const Case& c : cases) EXPECT_EQ(attacks(c.slot), c.attacks);
}

TEST_F(StrategicAi, TheTutorialStopsTheSidesAndThePlayersSquads) {
  // The game's own manager (no files here: the player's side alone), with
  // the raiders' side read in.
  CreateAIManager();
  const std::string sides = "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 3 \"R3\" HintStr \"\" END";
  TextReader r(sides.data(), sides.size(), false);
  TheAIManager()->ReadSides(r);
  Sector("Camp")->OwnerSideId = 3;
  Sector("Camp")->Income = 100;
  StratSquads().push_back(std::make_unique<StratSquad>(200, 200));
  StratSquad& player = *StratSquads().back();
  player.state = ssTravelling;
  player.SetWayPoints({{200, 400, true}});
  const GameKind before = GameType();
  SetGameType(GameKind::Tutorial);
  StrategicTick(10000);
  EXPECT_EQ(Side(3).Money, 0);
  EXPECT_TRUE(Side(3).squads.empty());
  EXPECT_FLOAT_EQ(player.Pos.y, 200);
  SetGameType(GameKind::Campaign);
  // A broken clock step changes nothing.
  for (float broken : {std::numeric_limits<float>::infinity(), std::nanf(""), -10000.0f}) {
    TheAIManager()->Tick(broken / 10000.0f);
    EXPECT_EQ(Side(3).Money, 0);
  }
  StrategicTick(10000);
  EXPECT_FALSE(Side(3).squads.empty());  // paid from a time unit's income
  EXPECT_GT(player.Pos.y, 200);
  SetGameType(before);
  FreeStratSquads();
  FreeAIManager();
}

TEST_F(StrategicAi, PlayersSquadsHaveShadowsOnTheirSide) {
  StratSquads().push_back(std::make_unique<StratSquad>(200, 200));
  StratSquad& s = *StratSquads().back();
  SyncPlayerShadows();
  AISquad* shadow = FindAISquad(s.aiCode);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->shadow);
  EXPECT_EQ(shadow->SideId(), 0);
  s.Pos = {250, 260};
  SyncPlayerShadows();
  EXPECT_EQ(FindAISquad(s.aiCode), shadow);  // one shadow, moved along
  EXPECT_FLOAT_EQ(shadow->pos.x, 250);
  // Out of a sector after a fight: the shadow fights no more.
  shadow->state = sqCombat;
  s.sector = Sector("Road")->index;
  s.state = ssLeaving;
  s.LeaveSector();
  EXPECT_EQ(s.state, ssTravelling);
  EXPECT_EQ(shadow->state, sqNormal);
  // The squad goes: its shadow is destroyed and left to the clean-up.
  const int code = s.aiCode;
  FreeStratSquads();
  ASSERT_NE(FindAISquad(code), nullptr);
  EXPECT_TRUE(FindAISquad(code)->destroyed);
  Side(0).Cleanup();
  EXPECT_EQ(FindAISquad(code), nullptr);
}

TEST_F(StrategicAi, MoveWalksTheRouteAndStaysOnTheMap) {
  OrderCoefs()[otAmbush] = {2, 900, 1, 20, 2};
  AISide& side = Side(1);
  struct Case {
    Point2 from, wayPoint;
    Point2 want;  // after one step of 10 units (speed 1 on a map of no terrain)
  };
  const Case cases[] = {
      {{995, 500}, {2000, 500}, {1000, 500}},  // pushed outward: stays on the edge
      {{500, 500}, {500, 500}, {500, 500}},    // already there: no direction, no NaN
      {{20, 500}, {-100, 500}, {10, 500}},
  };
  for (const Case& c : cases) {
    AISquad* q = side.AddSquad(c.from.x, c.from.y, 5);
    q->order = side.CreateOrder(otAmbush, Sector("Fort")->index, 0, 0);
    q->wayPoints = {{c.wayPoint.x, c.wayPoint.y, false}};
    q->arrived = true;
    q->Move(10);
    EXPECT_TRUE(std::isfinite(q->pos.x) && std::isfinite(q->pos.y));
    EXPECT_NEAR(q->pos.x, c.want.x, 0.5f);
    EXPECT_NEAR(q->pos.y, c.want.y, 0.5f);
    q->order = nullptr;
  }
}

TEST_F(StrategicAi, CombatBreaksOffWhenOutnumberedAndRestHeals) {
  AISide& side = Side(1);
  AISquad* q = side.AddSquad(100, 100, 4);
  q->state = sqCombat;
  // No enemy near: back to normal at once.
  q->hostileMet = 0;
  q->Combat(0.1f);
  EXPECT_EQ(q->state, sqNormal);
  // Badly outnumbered: losses until the squad breaks off.
  q->state = sqCombat;
  side.squadsChanged = false;
  int steps = 0;
  while (q->state == sqCombat && steps < 1000) {
    q->hostileMet = 40;
    q->friendlyMet = 0;  // each step's sight pass counts afresh
    q->Combat(0.1f);
    ++steps;
  }
  EXPECT_EQ(q->state, sqNormal);
  EXPECT_EQ(q->strength, 3);  // m > 0.66 after the first loss
  EXPECT_TRUE(side.squadsChanged);
  // Resting buys the loss back while money lasts, then wakes.
  side.Money = 10;
  q->state = sqResting;
  q->fatigue = 3;
  q->woundTimer = 0.5f;
  for (int i = 0; i < 100 && q->state == sqResting; ++i) q->Rest(0.1f);
  EXPECT_EQ(q->strength, 4);
  EXPECT_FLOAT_EQ(side.Money, 4);
  EXPECT_EQ(q->state, sqNormal);
  EXPECT_EQ(q->fatigue, 0);
}

TEST_F(StrategicAi, APatrolIsWorthNothingNearItsSectorAndRecoversAfterAVisit) {
  OrderCoefs()[otPatrol] = {3, 250, 6, 12, 2};
  AISide& side = Side(3);
  AIOrder* patrol = side.CreateOrder(otPatrol, Sector("Road")->index, 0, 0);
  AISquad* q = side.AddSquad(100, 100, 8);  // 200 from the road
  EXPECT_EQ(patrol->Score(*q), 0);          // no progress yet
  patrol->AddProgress(5);                   // at most 3
  const float full = patrol->Score(*q);
  EXPECT_GT(full, 0);
  q->pos = {100, 250};
  EXPECT_EQ(patrol->Score(*q), 0);  // within 60 of the road
  q->pos = {100, 100};
  q->SetOrder(patrol);
  q->pos = {100, 299};
  q->wayPoints.clear();
  q->Move(0.01f);  // arrives: the visit drops the order and resets the worth
  EXPECT_EQ(q->order, nullptr);
  EXPECT_EQ(q->sector, Sector("Road")->index);
  q->pos = {100, 100};
  EXPECT_EQ(patrol->Score(*q), 0);
  patrol->AddProgress(3);
  EXPECT_FLOAT_EQ(patrol->Score(*q), full);
}

TEST_F(StrategicAi, ScriptsSetOwnersByQuestSide) {
  struct Case {
    const char* sector;
    int set;    // quest side given
    int owner;  // the side id after
    int reads;  // what the script reads back
  };
  const Case cases[] = {
      {"Camp", 1007, 3, 1007},
      {"Camp", 1005, 1, 1005},
      {"Camp", -1, kNoSectorOwner, 1001},
      {"Camp", 1001, 0, 1001},               // the player's side holds it; it reads as none does
      {"Camp", 1006, 0, 1001},               // no side in slot 2: unchanged
      {"Fort", 4242, kNoSectorOwner, 1001},  // no such quest side: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sector) + " " + std::to_string(c.set));
    SetSectorOwnerByQuestSide(c.sector, c.set);
    EXPECT_EQ(Sector(c.sector)->OwnerSideId, c.owner);
    EXPECT_EQ(SectorOwnerQuestSide(c.sector), c.reads);
  }
  EXPECT_TRUE(Side(0).OwnsSector(Sector("Camp")->index));
  EXPECT_FALSE(Side(1).OwnsSector(Sector("Fort")->index));
  EXPECT_EQ(SectorOwnerQuestSide("Nowhere"), -1);
  SetSectorOwnerByQuestSide("Nowhere", 1007);  // nothing to set, no crash
}

// A world file's "Owner" is a side's slot, the player's (0) included; it
// resolves once the sides exist, and a slot without a side is nobody's.
TEST_F(StrategicAi, WorldFileOwnersResolveToTheirSides) {
  struct Case {
    const char* sector;
    int read;  // as the file gave it
    int owner;
  };
  const Case cases[] = {
      {"Camp", 0, 0},
      {"Road", 3, 3},
      {"Fort", 2, kNoSectorOwner},
      {"Road", 9, kNoSectorOwner},
      {"Camp", -7, kNoSectorOwner},
      {"Fort", kNoSectorOwner, kNoSectorOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sector) + " " + std::to_string(c.read));
    Sector(c.sector)->OwnerSideId = c.read;
    ResolveSectorOwners();
    EXPECT_EQ(Sector(c.sector)->OwnerSideId, c.owner);
  }
  // A sector nobody owns is written without "Owner"; the player's with it.
  const std::string world =
      "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\" Sector Name \"Camp\" Owner 0 Visible 1 "
      "Sector Name \"Road\" Visible 1";
  TheStrategicWorld()->Clear();
  TextReader r(world.data(), world.size(), false);
  ASSERT_TRUE(TheStrategicWorld()->ReadWorld(r));
  EXPECT_EQ(Sector("Camp")->OwnerSideId, 0);
  EXPECT_EQ(Sector("Road")->OwnerSideId, kNoSectorOwner);
}

// The player's side holds sectors as any side does: it earns no Attack
// order on what it holds, and pays nothing for it in production.
TEST_F(StrategicAi, ThePlayersSideHoldsSectorsAndAttacksNoneOfThem) {
  Sector("Camp")->CanBeAttacked = true;
  Sector("Camp")->OwnerSideId = 0;
  Sector("Camp")->Income = 50;
  manager.Tick(0.01f);
  for (int slot : {0, 1, 3}) {
    SCOPED_TRACE(slot);
    int attacks = 0;
    for (const auto& o : Side(slot).orders) attacks += o->type == otAttack && o->TargetSector() == Sector("Camp");
    EXPECT_EQ(attacks, slot == 0 ? 0 : 1);
  }
  // Its money grows, but it makes no squads, not even at a centre its file
  // names in a sector it holds.
  Side(0).Money = 1000;
  Side(0).ProductionCenterID = Sector("Camp")->index;
  Side(0).Step(1.0f);
  EXPECT_GT(Side(0).Money, 1000);
  EXPECT_TRUE(Side(0).squads.empty());
}

TEST_F(StrategicAi, ScriptsSendSquadsAndGiveOrders) {
  // A squad of 7 from the camp to the road, on a quest patrol of 7.
  const int id = CreateSquadWithOrder(1007, "Camp", "Road", 7, "raid");
  ASSERT_GE(id, 0);
  AISquad* q = Side(3).FindSquadById(id);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Side(3).squads.front().get(), q);
  EXPECT_EQ(q->strength, 7);
  ASSERT_NE(q->order, nullptr);
  EXPECT_EQ(q->order->type, otPatrol);
  EXPECT_TRUE(q->order->quest);
  EXPECT_EQ(q->order->MinMercs, 7);
  EXPECT_FLOAT_EQ(q->order->Urgency, 20);
  EXPECT_FLOAT_EQ(q->pos.y, 100);
  struct Refused {
    int side;
    const char *from, *to;
    int strength;
  };
  const Refused refused[] = {{1006, "Camp", "Road", 7},
                             {1007, "Nowhere", "Road", 7},
                             {1007, "Camp", "Road", 0},
                             {1007, "Camp", "Road", 100000}};
  for (const Refused& r : refused) EXPECT_EQ(CreateSquadWithOrder(r.side, r.from, r.to, r.strength, "x"), -1);
  // Where it stands, a new order, a defended sector.
  EXPECT_STREQ(SquadSectorName(1007, id), "");
  q->sector = Sector("Camp")->index;
  EXPECT_STREQ(SquadSectorName(1007, id), "Camp");
  GiveSquadOrder(1007, id, "Fort", "hold");
  EXPECT_EQ(q->order->TargetSector(), Sector("Fort"));
  EXPECT_EQ(q->order->questText, "hold");
  GiveQuestOrder(1007, "Fort", otDefend, 1, 50, 2, 9, 2, "keep");
  AIOrder* keep = nullptr;
  for (const auto& o : Side(3).orders)
    if (o->questText == "keep") keep = o.get();
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->type, otDefend);
  EXPECT_EQ(keep->MaxMercs, 9);
  EXPECT_EQ(IsSectorDefended("Fort", 1007), 0);
  q->SetOrder(keep);
  q->pos = {400, 100};
  EXPECT_EQ(IsSectorDefended("Fort", 1007), 1);
  // Two losses allowed: the second costs the order.
  q->LoseMerc();
  EXPECT_FALSE(keep->finished);
  q->LoseMerc();
  EXPECT_TRUE(keep->finished);
  FinishQuestOrder(1007, "raid");
  for (const auto& o : Side(3).orders) {
    if (o->questText == "raid") {
      EXPECT_TRUE(o->finished);
    }
  }
}

}  // namespace
