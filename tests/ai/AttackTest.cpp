// The attack choice and the attack tasks on the senses tests' yard (a wall
// across z 10 from x -10 to 10, a hut at x, z -20..-14): what a unit chooses
// against its enemies, what each attack task queues, and which of them draw
// from the game's generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/AttackTasks.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"

namespace {

// The generator's state after n draws from the seed.
std::uint32_t StateAfter(std::uint32_t seed, int n) {
  // The scope puts the generator back as it was when it ends, so a test can work out an expected
  // state in the middle of a run without disturbing the state it is checking. The result is read
  // while the scope is still open.
  SeededRandomScope scope(seed);
  for (int i = 0; i < n; ++i) RandomFloat();
  return RandomState();
}

// Fixture for the attack tests: a fresh yard with a bot side hostile to side 0, where Enemy puts
// its soldiers. Tests make soldiers through Armed, build enemy lists by hand and run single tasks,
// so no group or plan takes part. The AI's tables are reset before each test and freed after it.
class Attacks : public ::testing::Test {
 protected:
  Attacks() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  ~Attacks() override { FreeTacticalAi(); }

  // An actor with the item in hands (rounds loaded when it takes them).
  ZMonster* Armed(const char* name, int side, const Vec3& at, const char* item) {
    ZMonster* a = w.Make(name, side, at);
    // No re-think due while the tests run the tasks.
    a->m_Queue.PerformIdleChecks = 1000;
    // The pocket set has to exist before an item can go into the hands pocket. A null item leaves
    // the hands empty, which is how the tests make an unarmed soldier.
    a->Inventory = w.actors.neighbours.CreateDollPocketSet(a);
    if (item) {
      Item* i = actortest::NewItem(item);
      if (i->Weapon()) i->SetRounds(30);
      actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = i;
    }
    return a;
  }
  ZMonster* Enemy(const Vec3& at, const char* item = "Rifle") { return Armed("Enemy", 0, at, item); }
  // Builds the records in the order given by always writing through the tail link, since the tests
  // rely on list order for ties and for pairing seeds with targets. The caller frees the list with
  // FreeUnitList unless it hands it to a task's payload.
  static AiUnit* ListOf(std::initializer_list<ZMonster*> enemies) {
    AiUnit* list = nullptr;
    AiUnit** tail = &list;
    for (ZMonster* e : enemies) {
      *tail = NewAiUnit(0, e, nullptr);
      tail = &(*tail)->m_Next;
    }
    return list;
  }
  // Gives the actors in the task's target list, in list order. A null task, or one whose block is
  // not a target list, gives an empty vector, so callers need no check of their own.
  static std::vector<ZMonster*> Targets(const AiTask* t) {
    std::vector<ZMonster*> out;
    if (auto* p = t ? t->BlockAs<TargetListPayload>() : nullptr)
      for (AiUnit* u = p->targets; u; u = u->m_Next) out.push_back(u->Actor());
    return out;
  }

  sensetest::SenseWorld w;
  int bots = 1;
};

// The result depends on the band each chance falls in, not on how far apart the two are: 0.45 and
// 0.41 share a band and compare equal, while 0.4 and 0.39 lie on either side of a bound. A value
// on the bound belongs to the upper band.
TEST(AttackHelpers, HitBandsCompareByTheBoundBetweenThem) {
  struct Case {
    float a, b;
    int want;
  } cases[] = {{0.5f, 0.3f, 1},   {0.3f, 0.5f, -1}, {0.45f, 0.41f, 0}, {0.4f, 0.39f, 1},
               {0.39f, 0.4f, -1}, {0.9f, 0.85f, 0}, {0.05f, 0, 0},     {0.1f, 0.05f, 1},
               {1, 0, 1},         {0.7f, 0.7f, 0},  {0.25f, 0.1f, 1},  {0.1f, 0.25f, -1}};
  for (const Case& c : cases) EXPECT_EQ(CompareHitBands(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

// A result is the start index, the number of enemies and the degrees they span. In the ring case
// the window of 30 starts at index 3 (355) and runs on through 0 and 5: three enemies over 10
// degrees. With a window of 45 the gap bound is 30, so the 38 degrees from 2 to 40 break the
// cluster while steps of 20 do not.
TEST(AttackHelpers, TheClusterWindowTakesTheMostEnemiesInTheNarrowestSpan) {
  struct Case {
    const char* what;
    std::vector<int> degrees;
    int window;
    HitCluster want;
  } cases[] = {
      {"three within 20 degrees", {0, 10, 20}, 42, {0, 3, 20}},
      {"the same three over 50 degrees", {0, 25, 50}, 42, {0, 2, 25}},
      {"a gap over 2/3 of the window starts anew", {0, 2, 40}, 45, {0, 2, 2}},
      {"even steps inside the gap bound", {0, 20, 40}, 45, {0, 3, 40}},
      {"the ring wraps past 360", {0, 5, 300, 355}, 30, {3, 3, 10}},
      {"one enemy", {17}, 15, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const HitCluster got = FindHitCluster(c.degrees.data(), int(c.degrees.size()), c.window);
    EXPECT_EQ(got.start, c.want.start) << c.what;
    EXPECT_EQ(got.count, c.want.count) << c.what;
    EXPECT_EQ(got.span, c.want.span) << c.what;
  }
}

// The scatter factor falls evenly from 0.25 at skill 0 to 0.05 at skill 100, and skills outside
// that range count as the nearer end: 300 acts as 100 and -100 as 0. The three factors met here
// move a point 20 m away by 0.5, 1.5 or 2.5 m.
TEST_F(Attacks, ThrowScatterGrowsWithPoorThrowingAndRepeatsForOneSeed) {
  ZMonster* me = Armed("Thrower", bots, Vec3(0, 0, 0), "Grenade");
  struct Case {
    int thr;
    float k;
  } cases[] = {{100, 0.05f}, {0, 0.25f}, {50, 0.15f}, {300, 0.05f}, {-100, 0.25f}};
  // One seed carries both parts of the scatter. The fraction of 50.25 is the heading as a share of
  // a full turn, hence a quarter turn here, and the whole part is a percentage of the greatest
  // offset, hence the 0.5 in the expected lengths.
  const Vec3 dir = HeadingDirection(0.25f * 6.28318531f);
  for (const Case& c : cases) {
    me->SkillInfo.Set(skThrowing, c.thr);
    // The point's height is not part of the distance: 20 m across.
    Vec3 p(0, 3, 20);
    float seed = 50.25f;
    const std::uint32_t before = RandomState();
    ScatterThrowPoint(me, &p, &seed, true);
    EXPECT_EQ(RandomState(), before) << "a kept seed draws nothing";
    const Vec3 moved = p - Vec3(0, 3, 20);
    EXPECT_NEAR(std::sqrt(LengthSq(moved)), 20 * 0.5f * c.k, 1e-4f) << c.thr;
    // The length and the projection on the heading are equal only if the whole move lies along
    // that heading, so the two checks together fix both distance and direction.
    EXPECT_NEAR(Dot(moved, dir), 20 * 0.5f * c.k, 1e-4f) << c.thr;
    EXPECT_EQ(seed, 50.25f);
  }
  // A new seed: the fraction is the first draw, the whole part the second.
  float want = 0;
  {
    SeededRandomScope scope(31);
    const float f = RandomFloat();
    want = std::floor(RandomFloat() * 100.0f) + f;
  }
  SeedRandom(31);
  Vec3 p(0, 0, 20), again(0, 0, 20);
  float seed = 0;
  ScatterThrowPoint(me, &p, &seed, false);
  EXPECT_EQ(RandomState(), StateAfter(31, 2));
  EXPECT_FLOAT_EQ(seed, want);
  ScatterThrowPoint(me, &again, &seed, true);
  // The kept seed is a float: the error comes again to within its rounding.
  EXPECT_NEAR(p.x, again.x, 1e-3f);
  EXPECT_NEAR(p.z, again.z, 1e-3f);
}

TEST_F(Attacks, AThrowIsUnsafeWithAFriendInSightWithin12m) {
  // The thrower stands 30 m or more from each point tried, so he is never the friend that makes a
  // throw unsafe; only the mate decides.
  Armed("Thrower", bots, Vec3(0, 0, -30), "Grenade");
  ZMonster* mate = Armed("Mate", bots, Vec3(0, 0, 5), "Rifle");
  EXPECT_FALSE(IsThrowSafe(bots, Vec3(0, 0.1f, 0))) << "5 m from a mate in the open";
  // This point is 10 m from the mate, still inside the 12 m, so the wall alone makes the
  // difference.
  EXPECT_TRUE(IsThrowSafe(bots, Vec3(0, 0.1f, 15))) << "the yard wall between";
  EXPECT_TRUE(IsThrowSafe(0, Vec3(0, 0.1f, 0))) << "another side's men do not count";
  sensetest::SenseWorld::Place(mate, Vec3(0, 0, 13));
  EXPECT_TRUE(IsThrowSafe(bots, Vec3(0, 0.1f, 0))) << "13 m off";
}

TEST_F(Attacks, FireTimeEstimatesLeaveQueuePoseAndCursorAsTheyWere) {
  ZMonster* me = Armed("Shooter", bots, Vec3(0, 0, -10), "Rifle");
  ZMonster* en = Enemy(Vec3(0, 0, 0));
  // The estimate needs something in the queue to preserve. Comparing the head pointer as well as
  // the kinds would show a queue that was rebuilt with equal actions.
  QueueIdleHold(me, 2.0f, -1);
  const QueuedAction* head = me->m_Queue.Actions;
  const std::vector<ActionKind> kinds = QueuedKinds(head);
  me->m_Aim.CursorAimingType = WeaponAim::Snap;
  me->m_Aim.CursorBurstType = 3;
  const float standing = EstimateFireTime(me, en, 2, 0, -1, 0);
  // The fifth argument is the pose to fire from: 0 is lying, and -1 asks for no change of pose.
  const float lying = EstimateFireTime(me, en, 2, 0, 0, 0);
  EXPECT_GT(standing, 0);
  EXPECT_GT(lying, standing) << "getting down first takes time";
  EXPECT_EQ(me->m_Queue.Actions, head);
  EXPECT_EQ(QueuedKinds(me->m_Queue.Actions), kinds);
  SeedRandom(3);
  EstimateFireTime(me, en, 3, 2, 1, 0);
  EXPECT_EQ(RandomState(), StateAfter(3, 0)) << "the trial's draws are taken back";
  EXPECT_EQ(me->m_Aim.CursorAimingType, WeaponAim::Snap);
  EXPECT_EQ(me->m_Aim.CursorBurstType, 3);
  EXPECT_EQ(me->CurrentPose, 2);
  ZMonster* unarmed = Armed("Unarmed", bots, Vec3(2, 0, -10), nullptr);
  // With no weapon in hands there is nothing to time, and the estimate is a flat 5.
  EXPECT_EQ(EstimateFireTime(unarmed, en, 2, 0, -1, 0), 5.0f);
}

// The unit stands at z -10, so the enemies at z 15 are beyond the wall and those at z 5 are not. A
// chosen throw draws a new scatter seed for each target, two draws apiece, which makes 4 for two
// targets; the other outcomes draw nothing.
TEST_F(Attacks, TheChoiceFollowsLineOfFireDistanceAndMode) {
  struct Case {
    const char* what;
    const char* item;
    std::vector<Vec3> enemies;
    int mode;
    int type;  // -1: none
    int targets;
    int draws;
  } cases[] = {
      {"behind the wall, even a grenade", "Grenade", {{0, 0, 15}}, 2, -1, 0, 0},
      {"behind the wall", "Rifle", {{0, 0, 15}}, 0, -1, 0, 0},
      {"5 m off: a burst at one", "Rifle", {{0, 0, -5}}, 1, utBurstAtGroup, 1, 0},
      {"10 m off: single fire", "Rifle", {{0, 0, 0}}, 1, utAttack, 0, 0},
      {"mode 2 throws even at good odds", "Grenade", {{-1.5f, 0, 5}, {1.5f, 0, 5}}, 2, utThrowGrenade, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), c.item);
    std::vector<ZMonster*> foes;
    AiUnit* list = nullptr;
    // Records are put at the front of the list, so walking the case backwards leaves both the list
    // and foes in the case's order, and foes[0] is its first enemy.
    for (auto it = c.enemies.rbegin(); it != c.enemies.rend(); ++it) {
      foes.insert(foes.begin(), Enemy(*it));
      list = NewAiUnit(0, foes.front(), list);
    }
    SeedRandom(5);
    AiTask* t = ChooseAttack(me, list, c.mode);
    EXPECT_EQ(RandomState(), StateAfter(5, c.draws));
    EXPECT_EQ(t ? t->Type : -1, c.type);
    if (t && t->Type == utAttack) {
      EXPECT_EQ(t->DataActor(), foes[0]);
    } else if (t) {
      EXPECT_EQ(int(Targets(t).size()), c.targets);
    }
    FreeUnitTasks(&t);
    FreeUnitList(&list);
    // All cases share one world, so these soldiers leave their sides before the next case adds its
    // own.
    for (ZMonster* f : foes) w.actors.mp.RemoveMember(f->SideIndex, f);
    w.actors.mp.RemoveMember(me->SideIndex, me);
  }
}

// The enemy outside comes first in the list, yet the throw takes the one inside twice and leaves
// the other out.
TEST_F(Attacks, AGrenadeGoesAtOneEnemyInsideAnAreaAndMode1NeverThrows) {
  ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Grenade");
  ZMonster* outside = Enemy(Vec3(-1.5f, 0, 5));
  ZMonster* inside = Enemy(Vec3(1.5f, 0, 5));
  inside->m_Perception.m_Building = 1;
  AiUnit* list = ListOf({outside, inside});
  AiTask* t = ChooseAttack(me, list, 2);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->Type, utThrowGrenade);
  EXPECT_EQ(Targets(t), (std::vector<ZMonster*>{inside, inside})) << "counted twice, it pairs with itself";
  FreeUnitTasks(&t);
  t = ChooseAttack(me, list, 1);
  EXPECT_TRUE(!t || t->Type != utThrowGrenade);
  FreeUnitTasks(&t);
  FreeUnitList(&list);
}

TEST_F(Attacks, TheThrowGoesAtTheMeanOfTheTargetsScatteredPoints) {
  ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Grenade");
  ZMonster* a = Enemy(Vec3(-1.5f, 0, 5));
  ZMonster* b = Enemy(Vec3(1.5f, 0, 5));
  AiTask* t = NewAiTask(utThrowGrenade, nullptr, 0, nullptr);
  auto payload = std::make_unique<TargetListPayload>();
  payload->targets = ListOf({a, b});
  // A target's m_Timer holds its scatter seed. With seeds already set the run draws nothing, and
  // the test can repeat the same scatter on its own copies of the positions.
  payload->targets->m_Timer = 30.5f;
  payload->targets->m_Next->m_Timer = 70.25f;
  t->Block = std::move(payload);
  Vec3 pa = a->m_Position, pb = b->m_Position;
  float sa = 30.5f, sb = 70.25f;
  ScatterThrowPoint(me, &pa, &sa, true);
  ScatterThrowPoint(me, &pb, &sb, true);
  const std::uint32_t before = RandomState();
  EXPECT_TRUE(RunUnitTasks(me, &t, 0, 0.03f));
  EXPECT_EQ(RandomState(), before);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->Block) << "the list goes with the order";
  const QueuedAction* throwNode = nullptr;
  for (const QueuedAction* q = me->m_Queue.Actions; q; q = q->next)
    if (q->WType == ActionKind::akThrow) throwNode = q;
  ASSERT_TRUE(throwNode);
  const Vec3 mean = (pa + pb) * 0.5f;
  EXPECT_NEAR(throwNode->Destination.x, mean.x, 1e-4f);
  EXPECT_NEAR(throwNode->Destination.z, mean.z, 1e-4f);
  // Played out: the next run ends the task.
  me->m_Queue.ClearActions(true);
  EXPECT_FALSE(RunUnitTasks(me, &t, 0, 0.03f));
  EXPECT_FALSE(t);
}

// In wantKind, -2 means the queued kinds are not checked. Once a shot is queued the task lives on
// but drops the enemy's id from Data, while hand to hand keeps it; a task that finishes at once is
// not kept.
TEST_F(Attacks, TheAttackTaskFightsCloseFiresFarAndFacesAnEnemyOutOfLine) {
  struct Case {
    const char* what;
    const char* item;
    Vec3 enemy;
    bool keeps, dataKept;
    int wantKind;  // a kind that must be queued, -1 none queued at all
  } cases[] = {
      {"no firearm, no bayonet", nullptr, {0, 0, 0}, false, false, -1},
      {"behind the wall: turn and finish", "Rifle", {3, 0, 15}, false, false, KindNumber(ActionKind::akTurn)},
      {"10 m in the open: fire", "Rifle", {0, 0, 0}, true, false, KindNumber(ActionKind::akShot)},
      {"within reach: hand to hand", "Rifle", {0, 0, -9.6f}, true, true, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), c.item);
    ZMonster* en = Enemy(c.enemy);
    AiTask* t = NewAiTask(utAttack, nullptr, en->GUMID, nullptr);
    const bool kept = RunUnitTasks(me, &t, 0, 0.03f);
    EXPECT_EQ(kept, c.keeps);
    if (c.keeps) {
      ASSERT_TRUE(t);
      EXPECT_EQ(t->Data == en->GUMID, c.dataKept);
    }
    const std::vector<ActionKind> kinds = QueuedKinds(me->m_Queue.Actions);
    if (c.wantKind == -1) {
      EXPECT_TRUE(kinds.empty());
    } else if (c.wantKind >= 0) {
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), static_cast<ActionKind>(c.wantKind)), kinds.end());
    }
    FreeUnitTasks(&t);
    me->m_Queue.ClearActions(true);
    w.actors.mp.RemoveMember(en->SideIndex, en);
    w.actors.mp.RemoveMember(me->SideIndex, me);
  }
}

TEST_F(Attacks, TheBurstAtAGroupDrawsItsRoundsOnlyForFewTargets) {
  // Up to three targets the rounds are 8 n + a draw of 0..9, and the sweep
  // draws each placed round's step after it; four or more fire the weapon's
  // own burst without a draw.
  struct Case {
    int targets;
    bool drawsRounds;
  } cases[] = {{2, true}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Rifle");
    std::vector<ZMonster*> foes;
    AiUnit* list = nullptr;
    for (int i = 0; i < c.targets; ++i) {
      foes.push_back(Enemy(Vec3(-3.0f + 2.0f * float(i), 0, 2)));
      list = NewAiUnit(0, foes.back(), list);
    }
    AiTask* t = NewAiTask(utBurstAtGroup, nullptr, 0, nullptr);
    auto payload = std::make_unique<TargetListPayload>();
    payload->targets = list;
    t->Block = std::move(payload);
    SeedRandom(9);
    EXPECT_TRUE(RunUnitTasks(me, &t, 0, 0.03f)) << c.targets;
    int shots = 0;
    for (const QueuedAction* q = me->m_Queue.Actions; q; q = q->next) shots += q->WType == ActionKind::akShot;
    int draws = 0;
    if (c.drawsRounds) {
      SeededRandomScope scope(9);
      const int rounds = 8 * c.targets + RandomInt(10);
      // One draw picks the number of rounds and each round placed takes one more. Two targets ask
      // for 16 to 25 rounds and three for 24 to 33; if the sweep queues fewer shots than that,
      // only those queued have drawn.
      draws = 1 + std::min(rounds, shots);
    }
    EXPECT_EQ(RandomState(), StateAfter(9, draws)) << c.targets;
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->BlockAs<TargetListPayload>()->done);
    const std::vector<ActionKind> kinds = QueuedKinds(me->m_Queue.Actions);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), ActionKind::akShot), kinds.end()) << c.targets;
    // Each target down takes its record; the last one stops the fire.
    for (ZMonster* f : foes) {
      EXPECT_TRUE(me->m_Queue.Actions) << c.targets;
      t->OnEnemyDown(me, t, f);
    }
    EXPECT_FALSE(t->BlockAs<TargetListPayload>()->targets);
    FreeUnitTasks(&t);
    me->m_Queue.ClearActions(true);
    for (ZMonster* f : foes) w.actors.mp.RemoveMember(f->SideIndex, f);
    w.actors.mp.RemoveMember(me->SideIndex, me);
  }
}

// The hidden enemy has the lowest mark, 0, but is passed over because he is not seen. Of the seen
// ones, marked 2, 1 and 1, the tie goes to the earlier in the list, whose mark then rises to 2.
TEST_F(Attacks, TheLauncherTakesTheSeenEnemyWithFewestAttackers) {
  ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Rifle");
  ZMonster* hidden = Enemy(Vec3(0, 0, 15));
  ZMonster* busy = Enemy(Vec3(-3, 0, 0));
  ZMonster* first = Enemy(Vec3(0, 0, 0));
  ZMonster* second = Enemy(Vec3(3, 0, 0));
  AiUnit* list = ListOf({hidden, busy, first, second});
  list->m_Mark = 0;
  list->m_Next->m_Mark = 2;
  list->m_Next->m_Next->m_Mark = 1;
  list->m_Next->m_Next->m_Next->m_Mark = 1;
  AiTask* t = BuildLauncherTask(me, list);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Type, utLaunchGrenade);
  EXPECT_EQ(t->Point, first->m_Position);
  EXPECT_EQ(t->Data, 1);
  EXPECT_EQ(list->m_Next->m_Next->m_Mark, 2) << "one more attacker";
  // The run sets the launcher's aim and fires once.
  EXPECT_TRUE(RunUnitTasks(me, &t, 0, 0.03f));
  EXPECT_EQ(me->m_Aim.CursorAimingType, WeaponAim::Launcher);
  // Data counts the launches left: 1 when built, 0 after the run. With none left and the queue
  // played out, the next run ends the task.
  EXPECT_EQ(t->Data, 0);
  me->m_Queue.ClearActions(true);
  EXPECT_FALSE(RunUnitTasks(me, &t, 0, 0.03f));
  FreeUnitTasks(&t);
  AiUnit* unseen = ListOf({hidden});
  EXPECT_FALSE(BuildLauncherTask(me, unseen));
  FreeUnitList(&unseen);
  FreeUnitList(&list);
}

}  // namespace

namespace {

TEST_F(Attacks, TheZoneFireLineLiesAcrossTheViewOfItsCentre) {
  ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Rifle");
  AiTask* t = BuildZoneFireTask(me, Vec3(3, 0, 0), false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Type, utFireAtZone);
  auto* zone = t->BlockAs<ZoneFirePayload>();
  ASSERT_TRUE(zone);
  const Vec3 centre(3, 0.8f, 0);
  // The side step is the view's horizontal part turned square: 2 m times
  // the view's horizontal share (the centre is raised, the view slopes).
  const Vec3 view = Vec3Normalize(centre - me->m_Position);
  // With the centre raised 0.8 m the view is (3, 0.8, 10), whose horizontal share is about 0.997,
  // so each end lies about 1.994 m from the centre rather than a full 2.
  const float half = 2.0f * std::sqrt(view.x * view.x + view.z * view.z);
  EXPECT_NEAR(Vec3Distance(zone->from, centre), half, 1e-5f);
  EXPECT_NEAR(Vec3Distance(zone->to, centre), half, 1e-5f);
  EXPECT_NEAR(zone->from.y, centre.y, 1e-6f);
  EXPECT_NEAR(Vec3Distance((zone->from + zone->to) * 0.5f, centre), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(zone->to - zone->from, centre - me->m_Position), 0.0f, 1e-4f) << "square to the view";
  EXPECT_FALSE(zone->done);
  EXPECT_FALSE(zone->aimingOnly);
  FreeUnitTasks(&t);
  ZMonster* unarmed = Armed("Unarmed", bots, Vec3(2, 0, -10), nullptr);
  EXPECT_FALSE(BuildZoneFireTask(unarmed, Vec3(3, 0, 0), false));
}

TEST_F(Attacks, TheZoneFireSweepsWithAmmunitionToSpareElseFiresOnce) {
  struct Case {
    const char* what;
    int rounds;
    bool aimingOnly;
    bool sweeps;
  } cases[] = {
      {"25 rounds: one shot at the middle", 25, false, false},
      {"30 rounds: a sweep along the line", 30, false, true},
      {"aiming only", 30, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* me = Armed("Unit", bots, Vec3(0, 0, -10), "Rifle");
    // Armed has loaded 30 rounds; the case's count replaces them before the task is built.
    me->BodyInfo.GetItemInHands()->SetRounds(c.rounds);
    AiTask* t = BuildZoneFireTask(me, Vec3(0, 0, 0), c.aimingOnly);
    ASSERT_TRUE(t);
    SeedRandom(4);
    EXPECT_TRUE(RunUnitTasks(me, &t, 0, 0.03f));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->BlockAs<ZoneFirePayload>()->done);
    int shots = 0;
    for (const QueuedAction* q = me->m_Queue.Actions; q; q = q->next) shots += q->WType == ActionKind::akShot;
    if (c.aimingOnly) {
      EXPECT_EQ(shots, 0);
      EXPECT_EQ(me->m_Aim.CursorAimingType, WeaponAim::Aimed) << "no scope: aimed";
      EXPECT_EQ(RandomState(), StateAfter(4, 0));
    } else if (c.sweeps) {
      int rounds = 0;
      {
        SeededRandomScope scope(4);
        // The sweep's length is the first draw after the seed, cut to a whole number from 5 to 10.
        // Each round placed then takes a draw of its own, as in the burst at a group.
        rounds = int(10.0f - 5.0f * RandomFloat());
      }
      EXPECT_GE(rounds, 5);
      EXPECT_EQ(me->m_Aim.CursorBurstType, 3);
      EXPECT_EQ(RandomState(), StateAfter(4, 1 + std::min(rounds, shots)));
    } else {
      EXPECT_EQ(shots, 1);
      EXPECT_EQ(me->m_Aim.CursorBurstType, 0);
    }
    // Done: the next run, the queue played, ends the task.
    me->m_Queue.ClearActions(true);
    EXPECT_FALSE(RunUnitTasks(me, &t, 0, 0.03f));
    w.actors.mp.RemoveMember(me->SideIndex, me);
  }
}

}  // namespace
