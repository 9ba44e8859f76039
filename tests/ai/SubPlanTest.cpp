// The combat sub-plans on the senses tests' yard (60 x 60, a wall across z
// 10 from x -10 to 10, a hut at x, z -20..-14): who leaves for the plan, the
// roles of fire and movement, one zone fire per unit, the cover pair's
// leader and its cover check, and the saved records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/SubPlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/AttackTasks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"
#include "rules/GameComplexity.h"

namespace {

// A plan that only answers what the sub-plans ask of it.
class OwnerPlan : public Plan {
 public:
  OwnerPlan() : Plan(nullptr) {}
  // The plan owns the records in enemies, so a test that puts a second list there has to free the
  // first one itself, as the pose test does at the start of each case.
  ~OwnerPlan() override { FreeUnitList(&enemies); }
  AiUnit* GetEnemyList() override { return enemies; }
  // The mark is noted by its pointer and left untouched, so it stays with the test that owns it
  // and can still be compared after the sub-plan has given it up.
  void ReleaseFireMark(NavMark* mark) override { released.push_back(mark); }
  void ReplanPositions() override { ++replans; }

  AiUnit* enemies = nullptr;
  std::vector<NavMark*> released;
  int replans = 0;
};

// Rule flag 9 for one test.
class RuleNine {
 public:
  // The flag is a global shared with the other tests. The destructor puts the old value back, also
  // when a failed ASSERT leaves the test early. Copying is deleted because a copy would write the
  // flag back a second time, at a moment of its own.
  explicit RuleNine(bool on) : saved_(ComplexityFlags[9]) { ComplexityFlags[9] = on ? 1 : 0; }
  ~RuleNine() { ComplexityFlags[9] = saved_; }
  RuleNine(const RuleNine&) = delete;
  RuleNine& operator=(const RuleNine&) = delete;

 private:
  // Kept as the number that was found, not as a bool, so that restoring does not turn another
  // non-zero value into 1.
  int saved_;
};

class SubPlans : public ::testing::Test {
 protected:
  // The level is built before the tactical AI is set up. The hostile side comes last, and its
  // number is kept because Unit() needs it to put an actor among the bots; Enemy() uses side 0.
  SubPlans() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  ~SubPlans() override { FreeTacticalAi(); }

  // Makes an actor with a pocket set and, unless item is null, that item in its hands. A null item
  // gives the unarmed unit that the zone fire test needs.
  ZMonster* Armed(const char* name, int side, const Vec3& at, const char* item = "Rifle") {
    ZMonster* a = w.Make(name, side, at);
    // The task runner counts this timer down and lets an idle actor rethink when it runs out. At
    // 1000 it outlasts the tests here, whose longest loop covers 10 seconds, so what ends up in a
    // queue comes from the sub-plan under test.
    a->m_Queue.PerformIdleChecks = 1000;
    // The pocket set has to exist before an item can be put in hands, because the item is stored
    // straight into its hands pocket below.
    a->Inventory = w.actors.neighbours.CreateDollPocketSet(a);
    if (item) {
      Item* i = actortest::NewItem(item);
      // Whatever counts as a weapon gets 30 rounds, whichever kind it is. A test that needs
      // another count sets it afterwards.
      if (i->Weapon()) i->SetRounds(30);
      actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = i;
    }
    return a;
  }
  ZMonster* Unit(const Vec3& at, const char* item = "Rifle") { return Armed("Unit", bots, at, item); }
  ZMonster* Enemy(const Vec3& at) { return Armed("Enemy", 0, at); }
  // Turns the actor about the vertical axis only. The transform is refreshed at once, so that a
  // sight check made right after this does not work with the old direction.
  static void Face(ZMonster* a, const Vec3& at) {
    a->m_Angles.y = Vec3YawTo(a->m_Position, at);
    a->UpdateTransform();
  }
  // Appends through a pointer to the last link, so the records stand in the order of the
  // arguments: ListOf({a, b}) has a at its head and b at m_Next. Tests rely on that order to reach
  // a given unit. The caller owns the list.
  static AiUnit* ListOf(std::initializer_list<ZMonster*> actors, int role = 0) {
    AiUnit* list = nullptr;
    AiUnit** tail = &list;
    for (ZMonster* a : actors) {
      *tail = NewAiUnit(role, a, nullptr);
      tail = &(*tail)->m_Next;
    }
    return list;
  }
  // Gives the text form of one sub-plan. The writer is closed before the string is returned.
  // Comparing two such texts compares each saved field without naming it.
  static std::string Saved(SubPlan& s) {
    std::string out;
    TextWriter writer(&out);
    s.Save(writer);
    writer.Close();
    return out;
  }
  // A mark of 1 x 1 at the corner, not the level's (the test owns it).
  static std::unique_ptr<NavMark> FreeMark(const Vec3& corner) {
    auto m = std::make_unique<NavMark>();
    m->position = corner;
    m->side1 = Vec3(1, 0, 0);
    m->side2 = Vec3(0, 0, 1);
    return m;
  }

  sensetest::SenseWorld w;
  int bots = 1;
  // Declared after the world and therefore destroyed before it: the plan's enemy records go while
  // the actors they name still exist.
  OwnerPlan plan;
};

// ---- the factory ----

TEST_F(SubPlans, EachSavedTypeComesBackAsItsOwnClassWithItsFields) {
  ZMonster* e = Enemy(Vec3(0, 0, -8));
  plan.enemies = ListOf({e});
  const Vec3 point(3, 0, 4);
  auto zoneMark = FreeMark(Vec3(2, 0, 2));
  std::vector<std::unique_ptr<SubPlan>> made;
  // The records are made in the order of their type numbers, so that index + 1 is the type
  // expected in the loop below. The cover pair comes first without marks; its marks have a test of
  // their own.
  made.emplace_back(std::make_unique<CoverPairSubPlan>(nullptr, nullptr, plan.enemies, &plan));
  auto attack = std::make_unique<AttackSubPlan>(&plan, plan.enemies);
  // A value unlike the 1e6 a new attack starts with. A loader that skipped this field would leave
  // 1e6 and be noticed.
  attack->m_SinceGrenade = 2.5f;
  made.push_back(std::move(attack));
  made.emplace_back(std::make_unique<FireMoveSubPlan>(&plan));
  made.emplace_back(std::make_unique<ZoneFireSubPlan>(&point, zoneMark.get(), &plan));
  made.emplace_back(std::make_unique<LauncherSubPlan>(&plan, plan.enemies));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const int type = int(i) + 1;
    ASSERT_EQ(made[i]->m_Type, type);
    const std::string text = Saved(*made[i]);
    TextReader r(text.data(), text.size(), false);
    SubPlan* back = LoadSubPlanList(r, &plan);
    ASSERT_TRUE(back) << type;
    EXPECT_EQ(back->m_Type, type);
    // Saving the loaded record again must give the same text, which covers the fields that the
    // switch does not look at.
    EXPECT_EQ(Saved(*back), text) << "type " << type;
    switch (type) {
      case 1:
        EXPECT_TRUE(dynamic_cast<CoverPairSubPlan*>(back));
        break;
      case 2:
        ASSERT_TRUE(dynamic_cast<AttackSubPlan*>(back));
        // A cast to the attack class would also succeed for a class derived from it, so the
        // launcher class is ruled out by name.
        EXPECT_FALSE(dynamic_cast<LauncherSubPlan*>(back));
        EXPECT_FLOAT_EQ(static_cast<AttackSubPlan*>(back)->m_SinceGrenade, 2.5f) << "as saved, not 1e6";
        EXPECT_EQ(CountUnits(static_cast<AttackSubPlan*>(back)->m_Enemies), 1);
        break;
      case 3:
        EXPECT_TRUE(dynamic_cast<FireMoveSubPlan*>(back));
        break;
      case 4: {
        auto* z = dynamic_cast<ZoneFireSubPlan*>(back);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->m_Point, point);
        ASSERT_TRUE(z->m_ZoneMark);
        EXPECT_EQ(z->m_ZoneMark->position, zoneMark->position);
        EXPECT_TRUE(z->m_OwnsZoneMark) << "a free point read back belongs to the record";
        break;
      }
      case 5:
        EXPECT_TRUE(dynamic_cast<LauncherSubPlan*>(back));
        break;
    }
    // The loaded record belongs to the caller. For the zone fire this also ends the mark it owns,
    // while zoneMark stays with the test.
    delete back;
  }
}

// ---- attack and launcher ----

TEST_F(SubPlans, AnAttackUnitWithAShotStaysAndOneWithoutLeavesUnlessItThrows) {
  ZMonster* near = Enemy(Vec3(-10, 0, -8));
  ZMonster* far = Enemy(Vec3(-10, 0, -800));
  // With no hit points left this enemy is no target, so the two far units have nobody to shoot at
  // and their tasks alone decide who stays.
  far->BodyInfo.HP = 0;
  ZMonster* shooter = Unit(Vec3(5, 0, -8));
  ZMonster* idle = Unit(Vec3(-12, 0, -700));
  ZMonster* thrower = Unit(Vec3(-8, 0, -700));
  // The enemy is 15 away along z -8, on the near side of the wall; once turned to him the shooter
  // has him in front.
  Face(shooter, near->m_Position);
  AiUnit* foes = ListOf({near});
  AttackSubPlan sub(&plan, foes);
  // The list is freed as soon as the sub-plan is built, so the sub-plan has to work from enemy
  // records of its own.
  FreeUnitList(&foes);
  AiUnit* farFoes = ListOf({far});
  // The two far units only know a dead enemy.
  AttackSubPlan farSub(&plan, farFoes);
  FreeUnitList(&farFoes);
  farSub.m_Units = ListOf({idle, thrower});
  const Vec3 at = far->m_Position;
  // m_Next is the thrower, the second unit of the list. The idle unit before it gets no task and
  // is the one expected to leave.
  farSub.m_Units->m_Next->m_Tasks = NewAiTask(utThrowGrenade, &at, 0, nullptr);
  // Any start other than 0 will do: without a throw the step of 0.5 would make it 3.5, so the 0
  // expected below can come only from a reset.
  farSub.m_SinceGrenade = 3;
  AiUnit* freed = nullptr;
  EXPECT_TRUE(farSub.Step(0.5f, &freed));
  ASSERT_EQ(CountUnits(freed), 1);
  EXPECT_TRUE(freed->Is(idle));
  ASSERT_EQ(CountUnits(farSub.m_Units), 1);
  EXPECT_TRUE(farSub.m_Units->Is(thrower)) << "a queued throw keeps the unit";
  EXPECT_FLOAT_EQ(farSub.m_SinceGrenade, 0) << "a throw was queued this step";
  // The leaving units are handed to the caller, who frees their records. The list must be empty
  // again before the next Step, because the check after that one expects freed to be null.
  FreeUnitList(&freed);

  sub.m_Units = ListOf({shooter});
  EXPECT_TRUE(sub.Step(0.5f, &freed));
  EXPECT_EQ(freed, nullptr);
  ASSERT_EQ(CountUnits(sub.m_Units), 1);
  ASSERT_TRUE(sub.m_Units->m_Tasks);
  // Which of the three tasks is chosen is left open. What matters is that a unit with a shot got
  // something to do against the enemy.
  EXPECT_TRUE(HasUnitTask(sub.m_Units->m_Tasks, utAttack) || HasUnitTask(sub.m_Units->m_Tasks, utBurstAtGroup) ||
              HasUnitTask(sub.m_Units->m_Tasks, utSideStep));
  // The time starts at 1000000 and the step adds 0.5. A float of this size still holds halves
  // exactly, so the sum is not rounded away.
  EXPECT_FLOAT_EQ(sub.m_SinceGrenade, 1000000.5f) << "no throw: the time runs on";
  shooter->m_Queue.ClearActions(true);
  idle->m_Queue.ClearActions(true);
  thrower->m_Queue.ClearActions(true);
}

TEST_F(SubPlans, TheAttackLearnsOfAnEnemyOnlyWhenAUnitSeesIt) {
  ZMonster* u = Unit(Vec3(0, 0, -8));
  ZMonster* seen = Enemy(Vec3(0, 0, 0));
  // At z 15 and x 0 this enemy stands behind the wall at z 10, which spans x -10 to 10, while the
  // other one at z 0 is in the open.
  ZMonster* hidden = Enemy(Vec3(0, 0, 15));
  Face(u, seen->m_Position);
  AttackSubPlan sub(&plan, nullptr);
  sub.m_Units = ListOf({u});
  sub.OnEnemySeen(hidden);
  EXPECT_EQ(sub.m_Enemies, nullptr);
  sub.OnEnemySeen(seen);
  // Reporting the same enemy twice must not add a second record; the count stays 1, and a single
  // OnEnemyDown then empties the list.
  sub.OnEnemySeen(seen);
  EXPECT_EQ(CountUnits(sub.m_Enemies), 1);
  sub.OnEnemyDown(seen);
  EXPECT_EQ(sub.m_Enemies, nullptr);
}

TEST_F(SubPlans, ALauncherUnitWithoutALauncherLeavesUnlessItIsBusy) {
  ZMonster* e = Enemy(Vec3(1, 0, 0));
  ZMonster* rifleman = Unit(Vec3(0, 0, -8));
  ZMonster* busy = Unit(Vec3(2, 0, -8));
  // Both units carry rifles and neither has a launcher. The 5 second hold is the one difference
  // between them, so it must be what keeps this unit in the sub-plan.
  QueueIdleHold(busy, 5, 0);
  AiUnit* foes = ListOf({e});
  LauncherSubPlan sub(&plan, foes);
  FreeUnitList(&foes);
  sub.m_Units = ListOf({rifleman, busy});
  AiUnit* freed = nullptr;
  EXPECT_TRUE(sub.Step(0.1f, &freed));
  ASSERT_EQ(CountUnits(freed), 1);
  EXPECT_TRUE(freed->Is(rifleman));
  FreeUnitList(&freed);
  // With its queue empty the unit is no longer busy. The next sub-plan has no enemies, and its
  // Step returns false to say that it is over.
  busy->m_Queue.ClearActions(true);
  LauncherSubPlan empty(&plan, nullptr);
  empty.m_Units = ListOf({busy});
  EXPECT_FALSE(empty.Step(0.1f, &freed)) << "no enemies";
}

// The tests' item tables with a class-8 launcher firing the 40 mm rounds
// from a drum of six.
void LoadLauncherItems() {
  // Both tables are changed together because the weapon names the clip "Drum" as its standard one
  // and the two share the caliber "40 mm". The base texts are copied first, so tests that use them
  // unchanged are not affected.
  itemtest::Files files;
  std::string weapons = itemtest::BaseFiles().at("WeaponInfo");
  // The new entry has to stand before the closing END of the table, hence the search from the
  // back. The clip entry below goes in the same way.
  weapons.insert(weapons.rfind("END"), R"(ITEM "Launcher" Class Launcher Caliber "40 mm" Weight 2600
  PrepareTime 1.2 SingleFireTime 1 BurstFireTime 0 SpeedModifier 1 Resource 4000
  Single 1 Burst 0 CutOff 0 BurstHitStart 1 MaxRange 350 EffectiveRange 150 RangeCurvature 2 Balance 0.5
  ClipInSound "" ClipOutSound "" ReLockSound "" ShootSound "gl.wav"
  StdPlug "Drum"
  ACTOR "Launcher.act" IMAGE "Launcher.sqb" HANDS ahtRifle
)");
  std::string clips = itemtest::BaseFiles().at("ClipInfo");
  clips.insert(clips.rfind("END"),
               "CLIP \"Drum\" \"40 mm\" \"Mag556\" 6 900 \"\" 400 ACTOR \"Drum.act\" IMAGE \"Drum.sqb\"\n");
  files["WeaponInfo"] = weapons;
  files["ClipInfo"] = clips;
  // Problems in the tables are reported here, per file, and not later as a unit that for no
  // visible reason never launches.
  const itemtest::LoadResult r = itemtest::LoadGameItems(files);
  for (const auto& [file, problems] : r.problems) EXPECT_EQ(problems, 0) << file;
}

// A unit with a loaded launcher in hands launches at the enemy it sees; one
// with the launcher carried beside its rifle takes it in hands first, then
// launches.
TEST_F(SubPlans, ALauncherUnitLaunchesAtTheEnemyItSees) {
  // Must come before the units are armed, since the item named "Launcher" exists only in these
  // tables.
  LoadLauncherItems();
  struct Case {
    const char* what;
    const char* hands;
    bool launcherCarried;
  } const cases[] = {
      {"the launcher in hands", "Launcher", false},
      {"a rifle in hands, the launcher carried", "Rifle", true},
  };
  for (const Case& c : cases) {
    ZMonster* e = Enemy(Vec3(0, 0, 8));
    ZMonster* u = Unit(Vec3(0, 0, -12), c.hands);
    Face(u, e->m_Position);
    if (c.launcherCarried) {
      Item* launcher = actortest::NewItem("Launcher");
      // Six rounds fill the drum. The launcher goes into pocket 1 while the rifle keeps the hands,
      // so the unit has to change weapons before it can launch.
      launcher->SetRounds(6);
      actortest::AsFakeSet(u->Inventory)->pockets[1] = launcher;
    }
    // Checked beforehand so that a failure below speaks of the launch and not of sight. The enemy
    // at z 8 is 20 away, just on the near side of the wall.
    ASSERT_TRUE(u->m_Perception.CanSee(e, false)) << c.what;
    AiUnit* foes = ListOf({e});
    LauncherSubPlan sub(&plan, foes);
    FreeUnitList(&foes);
    sub.m_Units = ListOf({u});
    bool launched = false;
    // At most 200 steps of 0.05, which is 10 seconds. The loop ends early when a launch is queued
    // or when the unit has left the sub-plan.
    for (int step = 0; step < 200 && !launched && sub.m_Units; ++step) {
      AiUnit* freed = nullptr;
      sub.Step(0.05f, &freed);
      FreeUnitList(&freed);
      // The whole queue is searched, because a launch may stand behind the actions that bring the
      // launcher into the hands or aim it.
      for (const QueuedAction* q = u->m_Queue.Actions; q; q = q->next) launched |= q->WType == ActionKind::akLaunch;
    }
    EXPECT_TRUE(launched) << c.what << ": held class " << (GetHeldWeaponInfo(*u) ? GetHeldWeaponInfo(*u)->Class : -1)
                          << ", loaded " << IsLauncherLoaded(*u);
    u->m_Queue.ClearActions(true);
  }
}

// The attack choice of a unit with a loaded launcher in hands is a launch at
// the enemy it sees, whatever the mode; a rifle fires.
TEST_F(SubPlans, TheAttackOfALauncherInHandsIsALaunch) {
  LoadLauncherItems();
  struct Case {
    const char* hands;
    int rounds;
    int wantTask;
    ActionKind wantAction;
  } const cases[] = {
      {"Launcher", 6, utLaunchGrenade, ActionKind::akLaunch},
      {"Rifle", 30, utAttack, ActionKind::akShot},
  };
  for (const Case& c : cases)
    for (int mode = 0; mode < 3; ++mode) {
      ZMonster* e = Enemy(Vec3(0, 0, 8));
      ZMonster* u = Unit(Vec3(0, 0, -12), c.hands);
      Face(u, e->m_Position);
      // Replaces the 30 rounds that every armed unit starts with, so the launcher holds the six
      // that its drum takes.
      u->BodyInfo.GetItemInHands()->SetRounds(c.rounds);
      AiUnit* foes = ListOf({e});
      AiTask* t = ChooseAttack(u, foes, mode);
      ASSERT_TRUE(t) << c.hands << " mode " << mode;
      EXPECT_EQ(t->Type, c.wantTask) << c.hands << " mode " << mode;
      ASSERT_TRUE(t->Run);
      // The task is run by hand, without a unit record or the task runner, so the queue shows what
      // this one task asks for.
      t->Run(u, t, 0);
      const std::vector<ActionKind> kinds = QueuedKinds(u->m_Queue.Actions);
      // The wanted action only has to be somewhere in the queue, since others may be put before
      // it.
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), c.wantAction), kinds.end()) << c.hands << " mode " << mode;
      u->m_Queue.ClearActions(true);
      FreeUnitTasks(&t);
      FreeUnitList(&foes);
    }
}

// ---- fire and movement ----

TEST_F(SubPlans, TheRolesOfFireAndMovementStayAboutEven) {
  using M = FireMoveSubPlan;
  // The table fixes how the roles balance. Of two movers the tested one turns shooter, which
  // leaves one of each; of two shooters and a mover it turns mover. Below some chance a new unit
  // gets no role in the fight (0.05 does, 0.3 does not), but under rule 9 it moves even at 0.01.
  struct Case {
    const char* what;
    std::vector<int> roles;  // the unit under test first
    float chance;
    bool ruleNine;
    int want;
    // True in the two rows where a mover turns shooter: what it was doing belonged to the move. A
    // shooter that turns mover keeps its tasks.
    bool tasksFreed;
  } const cases[] = {
      {"a new unit without a chance", {M::kUndecided}, 0.05f, false, M::kNoChance, false},
      {"the first new unit moves", {M::kUndecided, M::kUndecided}, 0.3f, false, M::kMover, false},
      {"a new unit beside a mover shoots", {M::kUndecided, M::kMover}, 0.3f, false, M::kShooter, false},
      {"a lone mover keeps moving", {M::kMover}, 0.3f, false, M::kMover, false},
      {"one of two movers shoots", {M::kMover, M::kMover}, 0.3f, false, M::kShooter, true},
      {"a mover beside a shooter shoots", {M::kMover, M::kShooter}, 0.3f, false, M::kShooter, true},
      {"a shooter among more shooters moves", {M::kShooter, M::kShooter, M::kMover}, 0.3f, false, M::kMover, false},
      {"a shooter beside a mover stays", {M::kShooter, M::kMover}, 0.3f, false, M::kShooter, false},
      {"no chance stays so", {M::kNoChance}, 0.9f, false, M::kNoChance, false},
      {"rule 9: a shooter moves", {M::kShooter, M::kMover}, 0.3f, true, M::kMover, false},
      {"rule 9: a new unit moves", {M::kUndecided, M::kMover}, 0.01f, true, M::kMover, false},
  };
  for (const Case& c : cases) {
    // Set in each case, also to off, and put back at the end of the pass, so no row depends on the
    // flag's earlier value or on the row before.
    RuleNine rule(c.ruleNine);
    FireMoveSubPlan sub(&plan);
    AiUnit** tail = &sub.m_Units;
    for (int role : c.roles) {
      *tail = NewAiUnit(role, Unit(Vec3(0, 0, -8)), nullptr);
      tail = &(*tail)->m_Next;
    }
    AiUnit* u = sub.m_Units;
    const Vec3 at(1, 0, 1);
    // The task has no meaning of its own. It is there so the test can tell whether the change of
    // role dropped the unit's tasks.
    u->m_Tasks = NewAiTask(utWatchPoint, &at, 0, nullptr);
    // Called directly and not through Step, so the chance is the number from the table and no task
    // gets chosen or run.
    sub.UpdateUnitMode(c.chance, u);
    EXPECT_EQ(u->m_Role, c.want) << c.what;
    EXPECT_EQ(u->m_Tasks == nullptr, c.tasksFreed) << c.what;
  }
}

// Poses are numbered from 0, lying, through 1, crouching, to 2, the pose a new actor has. At 5
// away the expected 2 is therefore the pose the shooter already had.
TEST_F(SubPlans, AShooterLiesFarAwaySitsNearerAndKeepsItsPoseClose) {
  struct Case {
    float distance;
    int pose;
  } const cases[] = {{30, 0}, {10, 1}, {5, 2}};
  for (const Case& c : cases) {
    ZMonster* e = Enemy(Vec3(-10, 0, -8));
    ZMonster* shooter = Unit(Vec3(-10 + c.distance, 0, -8));
    ZMonster* mover = Unit(Vec3(20, 0, -6));
    Face(shooter, e->m_Position);
    // The plan still owns the list of the previous case, which has to go before a new one takes
    // its place.
    FreeUnitList(&plan.enemies);
    plan.enemies = ListOf({e});
    FireMoveSubPlan sub(&plan);
    // One shooter and one mover are a balance in which the shooter keeps its role, as the table of
    // roles shows. A shooter alone could be turned into a mover, and then no firing pose would be
    // queued.
    sub.m_Units = NewAiUnit(FireMoveSubPlan::kShooter, shooter, NewAiUnit(FireMoveSubPlan::kMover, mover, nullptr));
    // Both decide by the plain chance this step; the mover is busy.
    sub.m_Units->m_Timer = sub.m_Units->m_Next->m_Timer = 5;
    const Vec3 away(20, 0, 20);
    sub.m_Units->m_Next->m_Tasks = NewAiTask(utWatchPoint, &away, 0, nullptr);
    AiUnit* freed = nullptr;
    EXPECT_TRUE(sub.Step(0.1f, &freed));
    EXPECT_EQ(freed, nullptr) << c.distance;
    EXPECT_EQ(sub.m_Units->m_Role, FireMoveSubPlan::kShooter) << c.distance;
    // The pose is the one the queued actions will end in. Nothing is played here, so the actor
    // itself has not changed its pose yet.
    EXPECT_EQ(shooter->m_Queue.GetQueuedEndPose(), c.pose) << c.distance;
    for (ZMonster* a : {e, shooter, mover}) a->m_Queue.ClearActions(true);
  }
}

// A firing spot is a mark the enemy sees that has a child hidden from him.
// The spots come newest first in the graph's order, not the level list's
// (which runs the other way): a mover's draw among the nearest depends on it.
TEST_F(SubPlans, FiringSpotsAreTheMarksWithAHiddenChildInTheGraphsOrder) {
  ZMonster* e = Enemy(Vec3(0, 0, -8));
  // Has to be set before the sub-plan is built: the constructor already collects the spots, and it
  // gets the enemies from the plan.
  plan.enemies = ListOf({e});
  CollisionWorld* level = CurrentCollisionWorld();
  ASSERT_TRUE(level && level->m_Graph);
  NavGraph& g = *level->m_Graph;
  // South-west of the enemy: he is in front of each mark's edges and behind
  // both edges of the child turned away from him.
  std::vector<NavMark*> hidden;
  for (int i = 0; i < g.m_Count - 2; ++i) {
    NavMark* m = g.Node(i) ? g.Node(i)->mark : nullptr;
    if (!m || m->position.x < -6.5f || m->position.x > -3.5f || m->position.z < -14.5f || m->position.z > -11.5f)
      continue;
    // The child shares its parent's corner but has both edges reversed. For an enemy north-east of
    // the mark, the parent's edges face him and the child's face away, which makes the child
    // hidden.
    auto* child = new NavMark;
    child->position = m->position;
    child->side1 = Vec3(-1, 0, 0);
    child->side2 = Vec3(0, 0, -1);
    child->flag = 1;
    child->parent = m;
    // Put at the front of the list, so children->mark is the child made here. The second half of
    // the test uses this to find it again.
    m->children = PoolNew<CPList>(child, m->children);
    hidden.push_back(m);
  }
  // Without this check two empty lists would compare equal below and the test would pass without
  // having looked at a single mark.
  ASSERT_FALSE(hidden.empty());
  FireMoveSubPlan sub(&plan);
  std::vector<NavMark*> spots;
  for (CPList* s = sub.m_Spots; s; s = s->next) spots.push_back(s->mark);
  // The marks were gathered in rising node order, and the spots are expected newest first. Marks
  // from nodes 3, 7 and 9, for example, must come out as 9, 7, 3.
  std::reverse(hidden.begin(), hidden.end());
  EXPECT_EQ(spots, hidden);
  // A child the enemy faces makes no spot.
  for (NavMark* m : hidden) m->children->mark->side1 = Vec3(1, 0, 0);
  // Turning one of the two edges toward the enemy is enough: the child is no longer hidden and its
  // mark drops out. The spots do not follow such a change by themselves, so they have to be
  // rebuilt.
  sub.RebuildSpots();
  EXPECT_EQ(sub.m_Spots, nullptr);
}

TEST_F(SubPlans, UnderRuleNineAMoverRunsTwoThirdsOfTheWayToItsTarget) {
  RuleNine rule(true);
  ZMonster* e = Enemy(Vec3(-10, 0, -8));
  ZMonster* mover = Unit(Vec3(10, 0, -8));
  plan.enemies = ListOf({e});
  FireMoveSubPlan sub(&plan);
  sub.m_Units = NewAiUnit(FireMoveSubPlan::kUndecided, mover, nullptr);
  sub.m_Units->m_Timer = 5;
  AiUnit* freed = nullptr;
  EXPECT_TRUE(sub.Step(0.1f, &freed));
  EXPECT_EQ(sub.m_Units->m_Role, FireMoveSubPlan::kMover);
  EXPECT_FALSE(plan.m_UseLevelGraph) << "set for the route only";
  // After the step the run may still be a task or may already have become queued actions. The end
  // point is taken from whichever of the two is there.
  const AiTask* go = sub.m_Units->m_Tasks;
  while (go && go->Type != utGoToAvoiding) go = go->Next;
  Vec3 end;
  if (go) {
    end = go->Point;
  } else {
    mover->m_Queue.GetQueuedEndPosition(end);
  }
  const float left = Vec3Distance(end, e->m_Position);
  // Mover and enemy start 20 apart. A run of two thirds straight at him covers about 13.3 and
  // leaves about 6.7. The bounds of 3 and 12 allow for a target beside him, yet fail a mover that
  // goes all the way or hardly sets out.
  EXPECT_GT(left, 3.0f) << "a third of the way is left";
  EXPECT_LT(left, 12.0f);
  mover->m_Queue.ClearActions(true);
}

// ---- zone fire ----

TEST_F(SubPlans, AZoneFireUnitGetsOneFireTaskAndLeavesWhenItIsDone) {
  ZMonster* u = Unit(Vec3(0, 0, -8));
  ZMonster* unarmed = Unit(Vec3(2, 0, -8), nullptr);
  const Vec3 point(0, 0, 0);
  ZoneFireSubPlan sub(&point, nullptr, &plan);
  sub.AddUnit(u);
  // Adding a unit a second time must not make a second record: three calls for two actors leave a
  // count of 2.
  sub.AddUnit(u);
  sub.AddUnit(unarmed);
  ASSERT_EQ(CountUnits(sub.m_Units), 2);
  AiUnit* freed = nullptr;
  EXPECT_TRUE(sub.Step(0.1f, &freed));
  ASSERT_EQ(CountUnits(freed), 1) << "no weapon, no fire task";
  EXPECT_TRUE(freed->Is(unarmed));
  FreeUnitList(&freed);
  ASSERT_EQ(CountUnits(sub.m_Units), 1);
  // The record is marked once its fire task has been given. When tasks and queue are emptied below
  // the unit looks idle again, and it still must not get a second task.
  EXPECT_EQ(sub.m_Units->m_Mark, 1);
  EXPECT_TRUE(u->m_Queue.Actions) << "the fire is queued";
  // Done firing: no second task, the unit goes.
  u->m_Queue.ClearActions(true);
  FreeUnitTasks(&sub.m_Units->m_Tasks);
  // The last unit leaves in this step, so the sub-plan has nobody left and returns false.
  EXPECT_FALSE(sub.Step(0.1f, &freed));
  EXPECT_EQ(CountUnits(freed), 1);
  EXPECT_EQ(u->m_Queue.Actions, nullptr);
  FreeUnitList(&freed);
}

TEST_F(SubPlans, AZoneFireSavedWithoutAMarkWritesNoCP) {
  const Vec3 point(4, 0, -3);
  ZoneFireSubPlan sub(&point, nullptr, &plan);
  const std::string text = Saved(sub);
  EXPECT_NE(text.find("NoCP"), std::string::npos);
  TextReader r(text.data(), text.size(), false);
  std::unique_ptr<SubPlan> back(LoadSubPlanList(r, &plan));
  auto* z = dynamic_cast<ZoneFireSubPlan*>(back.get());
  ASSERT_TRUE(z);
  EXPECT_EQ(z->m_ZoneMark, nullptr);
  EXPECT_EQ(z->m_Point, point);
}

// ---- cover pair ----

class CoverPair : public SubPlans {
 protected:
  // The cover lies 4 south of the fire mark, on the side away from the wall. Both marks belong to
  // the fixture and outlive the sub-plans that the tests build on them.
  CoverPair() : fire(FreeMark(Vec3(0, 0, 0))), cover(FreeMark(Vec3(0, 0, -4))) {}
  std::unique_ptr<NavMark> fire, cover;
};

TEST_F(CoverPair, ALeaderLeavingIsReplacedAndNeverReadAfterItIsFreed) {
  ZMonster* e = Enemy(Vec3(0, 0, 8));
  AiUnit* foes = ListOf({e});
  CoverPairSubPlan sub(fire.get(), cover.get(), foes, &plan);
  FreeUnitList(&foes);
  ZMonster* a = Unit(Vec3(0, 0, -5));
  ZMonster* b = Unit(Vec3(2, 0, -9));
  ZMonster* c = Unit(Vec3(-2, 0, -12));
  for (ZMonster* x : {a, b, c}) sub.AddUnit(x);
  ASSERT_TRUE(sub.m_Leader);
  // The actor is remembered and not its record, because removing the unit frees the record.
  ZMonster* leader = sub.m_Leader->Actor();
  // Chosen by hand so that leader and peeker are two different units and the two removals below
  // can be checked one at a time.
  sub.m_Peeker = sub.m_Leader == sub.m_Units ? sub.m_Units->m_Next : sub.m_Units;
  ZMonster* peeker = sub.m_Peeker->Actor();
  sub.RemoveUnit(leader);
  ASSERT_TRUE(sub.m_Leader) << "a new leader among the rest";
  EXPECT_FALSE(sub.m_Leader->Is(leader));
  // The leader must point at a record that is in the list now. Comparing the actor alone would not
  // show a pointer to some other record.
  EXPECT_TRUE(FindUnitRecord(sub.m_Units, sub.m_Leader->Actor()) == sub.m_Leader);
  sub.RemoveUnit(peeker);
  EXPECT_EQ(sub.m_Peeker, nullptr);
  // Units taken away by the plan take the references with them.
  AiUnit* taken = nullptr;
  // The taken records stay alive in taken until the end of the test. A leader pointer left behind
  // would thus still be readable, and it would show as a wrong choice when the next unit is added.
  sub.TakeUnits(&taken);
  // Farther from the cover than the taken leader: it would lose to it.
  ZMonster* d = Unit(Vec3(25, 0, 25));
  sub.AddUnit(d);
  ASSERT_TRUE(sub.m_Leader);
  EXPECT_TRUE(sub.m_Leader->Is(d)) << "the taken leader is no candidate";
  EXPECT_EQ(sub.m_Tactic, 0);
  FreeUnitList(&taken);
  for (ZMonster* x : {a, b, c, d}) x->m_Queue.ClearActions(true);
}

TEST_F(CoverPair, ALeaderSeenAtItsCoverEndsThePairAndGivesTheMarksUp) {
  ZMonster* leader = Unit(Vec3());
  // The approach point depends on the size of the actor's collision box, so the leader has to be
  // made first, anywhere, and is then moved to the cover.
  sensetest::SenseWorld::Place(leader, cover->ApproachPoint(leader->GetCollisionBox()->diagonal));
  ZMonster* e = Enemy(Vec3(0, 0, -11));
  Face(e, leader->m_Position);
  AiUnit* foes = ListOf({e});
  CoverPairSubPlan sub(fire.get(), cover.get(), foes, &plan);
  FreeUnitList(&foes);
  sub.AddUnit(leader);
  // Marks the cover as taken. The 0 expected at the end can then come only from the sub-plan
  // giving it up.
  cover->value = 1;
  ASSERT_TRUE(e->m_Perception.CanSee(leader, false));
  AiUnit* freed = nullptr;
  EXPECT_FALSE(sub.Step(0.1f, &freed));
  EXPECT_EQ(sub.m_Tactic, 1) << "a single unit";
  // The two marks are given up in different ways: the fire mark is handed to the plan, while the
  // cover mark only gets its value cleared and must not appear in this list.
  ASSERT_EQ(plan.released.size(), 1u);
  EXPECT_EQ(plan.released[0], fire.get());
  EXPECT_EQ(cover->value, 0);
}

TEST_F(CoverPair, OnlyAnEnemyThatThreatensTheFireMarkIsAdded) {
  ZMonster* u = Unit(Vec3(0, 0, -5));
  ZMonster* open = Enemy(Vec3(3, 0, -8));
  // The wall at z 10 stands between this enemy and the fire mark at the origin; the other enemy
  // has open ground before him.
  ZMonster* behindWall = Enemy(Vec3(0, 0, 15));
  CoverPairSubPlan sub(fire.get(), cover.get(), nullptr, &plan);
  sub.AddUnit(u);
  sub.OnEnemySeen(behindWall);
  EXPECT_EQ(sub.m_Enemies, nullptr);
  sub.OnEnemySeen(open);
  ASSERT_EQ(CountUnits(sub.m_Enemies), 1);
  EXPECT_TRUE(sub.m_Enemies->Is(open));
  u->m_Queue.ClearActions(true);
}

TEST_F(CoverPair, ALoadedPairKeepsItsLeaderAndPeekerByPlaceAndOwnsItsFreePoints) {
  ZMonster* e = Enemy(Vec3(0, 0, 8));
  AiUnit* foes = ListOf({e});
  CoverPairSubPlan sub(fire.get(), cover.get(), foes, &plan);
  FreeUnitList(&foes);
  // The list is set directly and not through AddUnit, so no leader is chosen on the way and the
  // three places are known.
  sub.m_Units = ListOf({Unit(Vec3(0, 0, -5)), Unit(Vec3(1, 0, -5)), Unit(Vec3(2, 0, -5))});
  // The leader is the third unit and the peeker the first. Pointers cannot be saved, so the text
  // has to hold places in the list, and two different places show whether they get mixed up.
  sub.m_Leader = sub.m_Units->m_Next->m_Next;
  sub.m_Peeker = sub.m_Units;
  sub.m_Tactic = 2;
  sub.m_QuietTimer = 13;
  const std::string text = Saved(sub);
  TextReader r(text.data(), text.size(), false);
  std::unique_ptr<SubPlan> back(LoadSubPlanList(r, &plan));
  auto* c = dynamic_cast<CoverPairSubPlan*>(back.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->m_Tactic, 2);
  EXPECT_FLOAT_EQ(c->m_QuietTimer, 13);
  EXPECT_EQ(c->m_Leader, c->m_Units->m_Next->m_Next);
  EXPECT_EQ(c->m_Peeker, c->m_Units);
  ASSERT_TRUE(c->m_FireMark && c->m_CoverMark);
  // Neither mark belongs to the level, so the loader makes new ones, and the loaded record has to
  // own them or nobody would free them.
  EXPECT_TRUE(c->m_OwnsFireMark && c->m_OwnsCoverMark);
  EXPECT_EQ(c->m_CoverMark->position, cover->position);
  EXPECT_EQ(Saved(*c), text);
}

}  // namespace
