// The unit task queue: the runner's rules, the simple task types, and the
// saved form of every payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "ai/AiFixture.h"
#include "ai/RetreatPlans.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "core/Random.h"
#include "world/SectorZones.h"

namespace {

using aitest::AiTest;
using aitest::Written;

using TaskQueue = AiTest;

std::vector<int> TypesOf(const AiTask* head) {
  std::vector<int> out;
  for (; head; head = head->Next) out.push_back(head->Type);
  return out;
}

// Counts one kind of action only, because the queue may add others, such as a change of pose,
// around the pick-ups.
int PickUpsQueued(const ZMonster* a) {
  const std::vector<ActionKind> kinds = QueuedKinds(a);
  return int(std::count(kinds.begin(), kinds.end(), ActionKind::akPickUp));
}

// A queue built from the back: types in run order.
AiTask* Queue(std::initializer_list<int> types) {
  // Each task takes its follower when it is made, so the last type is built first. Queue({a, b,
  // c}) makes c with no follower, then b, then a, and returns a.
  std::vector<int> v(types);
  AiTask* head = nullptr;
  for (auto it = v.rbegin(); it != v.rend(); ++it) head = NewAiTask(*it, nullptr, 0, head);
  return head;
}

TEST_F(TaskQueue, BusyActorRunsNothingAndKeepsItsTimer) {
  ZMonster* a = Bot("A");
  QueueIdleHold(a, 5, 0);
  // The step of 0.1 would turn this 2 into 1.9 if the timer ran. It must stay exactly 2 while the
  // hold is queued, and the task must stay where it is.
  a->m_Queue.PerformIdleChecks = 2;
  AiTask* q = NewAiTask(utAttack, nullptr, -1, nullptr);
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0.1f));
  EXPECT_EQ(a->m_Queue.PerformIdleChecks, 2);
  EXPECT_EQ(TypesOf(q), (std::vector<int>{utAttack}));
  FreeUnitTasks(&q);
}

TEST_F(TaskQueue, IdleActorWhoseTimerRanOutRethinksEvenWithoutTasks) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 0;
  AiTask* q = nullptr;
  // True although there is no task to run: the rethink itself counts as something done. The timer
  // is then drawn anew, from 3 up to but not including 11.
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0.1f));
  EXPECT_GE(a->m_Queue.PerformIdleChecks, 3.0f);
  EXPECT_LT(a->m_Queue.PerformIdleChecks, 11.0f);
  // The next step counts the timer down and finds nothing to run.
  const float before = a->m_Queue.PerformIdleChecks;
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0.25f));
  EXPECT_FLOAT_EQ(a->m_Queue.PerformIdleChecks, before - 0.25f);
}

TEST_F(TaskQueue, TasksThatFinishAtOnceAllRunInOneStep) {
  ZMonster* a = Bot("A");
  // A timer that is far from running out keeps the rethink away, which would otherwise make the
  // runner return true by itself. Most tests below set it for this reason.
  a->m_Queue.PerformIdleChecks = 10;
  // Stay-down finishes at its first run, type 10 has no work; the time
  // limit keeps going.
  AiTask* q = Queue({utStayDown, utUnused10, utTimeLimit});
  // The time limit keeps its remaining time in Point.x. One step of 0.25 leaves 0.75, which also
  // shows that the two tasks finishing before it used up no step of their own.
  q->Next->Next->Point = Vec3(1, 1, 1);
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0.25f));
  EXPECT_EQ(TypesOf(q), (std::vector<int>{utTimeLimit}));
  EXPECT_TRUE(a->BodyInfo.m_LegsDamaged) << "the stay-down task ran";
  EXPECT_FLOAT_EQ(q->Point.x, 0.75f);
  FreeUnitTasks(&q);
}

TEST_F(TaskQueue, TimeLimitRunsUnderQueuedActionsAndClearsThemWhenItEnds) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 10;
  QueueIdleHold(a, 30, 0);
  // The flag lets the limit run while actions are queued and clear them at its end. After the
  // first step of 0.3 about 0.2 is left, so the hold must still be there; two steps exceed the
  // 0.5, and the end is checked after the third.
  AiTask* q = NewTimeLimitTask(0.5f, true, NewAiTask(utWait, nullptr, 1000, nullptr));
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0.3f));
  EXPECT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akHold}));
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0.3f));
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0.3f));
  // The limit ran out: the hold went and the wait ran in the same step.
  EXPECT_EQ(TypesOf(q), (std::vector<int>{utWait}));
  EXPECT_EQ(PickUpsQueued(a), 2);
  FreeUnitTasks(&q);
  // Without the clear flag a limit does not run under queued actions.
  AiTask* plain = NewTimeLimitTask(0.5f, false, nullptr);
  // The runner returns before the task is reached, so its time does not run either and stays at
  // 0.5.
  EXPECT_FALSE(RunUnitTasks(a, &plain, 0, 0.3f));
  EXPECT_FLOAT_EQ(plain->Point.x, 0.5f);
  FreeUnitTasks(&plain);
}

TEST_F(TaskQueue, WaitQueuesTwoPickUpsThenAHoldThenFinishes) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 10;
  AiTask* q = NewWaitTask(1.5f);
  // The wait is given in seconds and kept in Data as whole milliseconds. The hold made from it
  // further down has to come back to 1.5.
  EXPECT_EQ(q->Data, 1500);
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0));
  // Two pick-up nodes without an object (the queue may fit a pose change before them).
  EXPECT_EQ(PickUpsQueued(a), 2);
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
    if (n->WType != ActionKind::akPickUp) continue;
    EXPECT_EQ(n->Options.Int(), -1);
    EXPECT_EQ(n->Options1.Int(), -1);
  }
  // The wait goes on one stage per run and does not run while actions are queued. Emptying the
  // queue stands in for the actor having played them.
  a->m_Queue.ClearActions(true);
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0));
  ASSERT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akHold}));
  EXPECT_FLOAT_EQ(a->m_Queue.Actions->Time, 1.5f);
  EXPECT_EQ(a->m_Queue.Actions->Options.Int(), -1);
  a->m_Queue.ClearActions(true);
  // The third run finds nothing left to do: the runner frees the task and sets the queue's head to
  // null, so the test has nothing to free.
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0));
  EXPECT_EQ(q, nullptr);
}

TEST_F(TaskQueue, SetPoseBuilderSkipsWhatNeedsNoTask) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 10;
  // The first case relies on this: the actor already ends in pose 2, so asking for 2 needs no
  // task.
  ASSERT_EQ(a->m_Queue.GetQueuedEndPose(), 2);
  AiTask* next = NewAiTask(utWait, nullptr, 1000, nullptr);
  struct Case {
    const char* what;
    int pose;
    bool legs;
    bool nextIsPose;
    bool makesTask;
  } cases[] = {
      {"the pose it ends in", 2, false, false, false},
      {"crouch", 1, false, false, true},
      {"crouch with crippled legs", 1, true, false, false},
      {"crouch before another pose task", 1, false, true, false},
  };
  for (const Case& c : cases) {
    a->BodyInfo.m_LegsDamaged = c.legs;
    AiTask* given = c.nextIsPose ? NewAiTask(utSetPose, nullptr, 0, nullptr) : next;
    // When no task is needed the builder returns the follower it was given, so callers can chain
    // it without a check. Comparing made with given tells the two outcomes apart.
    AiTask* made = NewSetPoseTask(a, c.pose, given);
    if (c.makesTask) {
      ASSERT_NE(made, given) << c.what;
      EXPECT_EQ(made->Type, utSetPose) << c.what;
      EXPECT_EQ(made->Data, c.pose) << c.what;
      EXPECT_EQ(made->Next, given) << c.what;
      // Freeing a task frees the whole chain behind it. The follower is cut off first because the
      // later cases use it again.
      made->Next = nullptr;
      FreeUnitTasks(&made);
    } else {
      EXPECT_EQ(made, given) << c.what;
    }
    if (c.nextIsPose) FreeUnitTasks(&given);
  }
  a->BodyInfo.m_LegsDamaged = false;
  FreeUnitTasks(&next);
  EXPECT_EQ(NewStayDownTask(nullptr), nullptr);
}

TEST_F(TaskQueue, SetPoseRunsUntilThePoseIsReached) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 10;
  AiTask* q = NewAiTask(utSetPose, nullptr, 1, nullptr);
  EXPECT_TRUE(RunUnitTasks(a, &q, 0, 0));
  EXPECT_FALSE(QueuedKinds(a).empty()) << "no pose change was queued";
  a->m_Queue.ClearActions(true);
  // No action is played in this test, so the pose is set by hand. The next run sees that it equals
  // the task's Data and finishes.
  a->CurrentPose = 1;
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0));
  // A pose outside 0..2 finishes at once.
  AiTask* bad = NewAiTask(utSetPose, nullptr, 7, nullptr);
  EXPECT_FALSE(RunUnitTasks(a, &bad, 0, 0));
  EXPECT_TRUE(QueuedKinds(a).empty());
}

TEST_F(TaskQueue, StayDownKeepsTheLegsFlagItFound) {
  ZMonster* a = Bot("A");
  a->m_Queue.PerformIdleChecks = 10;
  for (bool before : {false, true}) {
    a->BodyInfo.m_LegsDamaged = before;
    // Starts as the opposite of what is expected, so the check fails if the task leaves the field
    // alone. The task moves the old damage flag here before it sets the flag to true.
    a->BodyInfo.m_LegsHold = !before;
    AiTask* q = NewStayDownTask(a);
    EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0));
    EXPECT_TRUE(a->BodyInfo.m_LegsDamaged);
    EXPECT_EQ(a->BodyInfo.m_LegsHold, before);
  }
}

TEST_F(TaskQueue, HoldDelayDrawsADelayOnceTheActorIsIdle) {
  ZMonster* a = Bot("A");
  ZMonster* enemy = Player("E");
  a->m_Queue.PerformIdleChecks = 10;
  AiTask* q = NewHoldDelayTask(enemy);
  EXPECT_EQ(q->DataActor(), enemy);
  QueueIdleHold(a, 1, 0);
  // Under queued actions (no clearing limit) nothing runs.
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0));
  a->m_Queue.ClearActions(true);
  // False, yet a hold was queued: the task did its work and ended in the same run, so no task is
  // left. The delay is drawn from 1 up to but not including 5.
  EXPECT_FALSE(RunUnitTasks(a, &q, 0, 0));
  ASSERT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akHold}));
  EXPECT_GE(a->m_Queue.Actions->Time, 1.0f);
  EXPECT_LT(a->m_Queue.Actions->Time, 5.0f);
  EXPECT_EQ(a->m_Queue.Actions->Options.Int(), -1);
}

TEST_F(TaskQueue, ReservedAndUnusedTypesLoadAsTheRunnerTreatsThem) {
  // 26 runs as 19, 10 and unknown types have no work.
  AiTask t;
  t.Init(utReserved26, nullptr, 0, nullptr);
  // Compares the function itself, so the reserved type must share the behaviour and not merely
  // have some behaviour.
  EXPECT_EQ(t.Run, AiTaskBehaviourOf(utGoToAvoiding).run);
  // Numbers below and above the known types must be handled too, since a type read from a saved
  // record is just a number.
  for (int type : {int(utUnused10), 29, -3, 1000}) {
    AiTask u;
    u.Init(type, nullptr, 0, nullptr);
    EXPECT_EQ(u.Run, nullptr) << type;
  }
  for (int type : {int(utSetPose), int(utHoldDelay), int(utWait), int(utTimeLimit), int(utStayDown)}) {
    AiTask u;
    u.Init(type, nullptr, 0, nullptr);
    EXPECT_NE(u.Run, nullptr) << type;
  }
}

TEST_F(TaskQueue, EveryPayloadFormReadsBackAsWritten) {
  ZMonster* a = Bot("A");
  ZMonster* e = Player("E");
  const Vec3 p(1.5f, -2, 3.25f);
  std::vector<AiTask*> tasks;
  for (int type = 0; type < kAiTaskTypeCount; ++type) {
    AiTask* t = NewAiTask(type, &p, 3, nullptr);
    switch (type) {
      case utApproachActor:
      case utFollowActor:
      case utAttack:
      case utStepFacing:
      case utHoldDelay:
        // These types keep an actor's number in Data. The 3 given to each task above may name
        // nobody, and a follow task, for one, then loads with -1, so a real actor's number goes
        // in.
        t->Data = e->GUMID;
        break;
      case utWatchPoint: {
        auto w = std::make_unique<WatchPayload>();
        w->aimKind = 3;
        w->time = 2.5f;
        t->Block = std::move(w);
        break;
      }
      case utThrowGrenade:
      case utBurstAtGroup: {
        auto l = std::make_unique<TargetListPayload>();
        // Two targets with different roles, one of them with a timer, so the unit records inside
        // the payload are tested along with it.
        l->targets = NewAiUnit(0, e, NewAiUnit(2, a, nullptr));
        l->targets->m_Timer = 0.75f;
        l->done = true;
        t->Block = std::move(l);
        break;
      }
      case utFireAtZone: {
        auto z = std::make_unique<ZoneFirePayload>();
        z->from = Vec3(1, 2, 3);
        z->to = Vec3(4, 5, 6);
        z->done = true;
        z->aimingOnly = true;
        t->Block = std::move(z);
        break;
      }
      case utSideStep: {
        auto s = std::make_unique<SideStepPayload>();
        s->walkType = 4;
        s->pose = 1;
        s->faceId = e->GUMID;
        t->Block = std::move(s);
        break;
      }
      case utPickUpItem: {
        auto i = std::make_unique<ItemPlacePayload>();
        i->position = Vec3(7, 0, 8);
        t->Block = std::move(i);
        break;
      }
      case utLeaveSector: {
        // An exit of this sector: the reader keeps only those.
        auto z = std::make_unique<ExitZonePayload>();
        for (int c = 0; c < 4; ++c) z->corners[c] = Vec3(float(c), 0, float(-c));
        SectorZonesOf(CurrentLevelSector()).push_back(std::make_unique<SectorZone>(z->corners));
        t->Block = std::move(z);
        break;
      }
      case utCalmIdle: {
        auto c = std::make_unique<CalmIdlePayload>();
        c->alarm = 4.5f;
        c->suspectId = e->GUMID;
        c->warned = true;
        t->Block = std::move(c);
        break;
      }
      default:
        break;
    }
    tasks.push_back(t);
  }
  // The tasks are linked after they are made, which puts them in type order and saves them all as
  // one queue.
  for (std::size_t i = 1; i < tasks.size(); ++i) tasks[i - 1]->Next = tasks[i];
  AiTask* head = tasks.front();
  const std::string first = Written([&](TextWriter& w) { SaveUnitTasks(w, head); });
  TextReader r(first.data(), first.size(), false);
  AiTask* loaded = LoadUnitTasks(r);
  ASSERT_EQ(CountUnitTasks(loaded), kAiTaskTypeCount);
  // A token left over means that some task read less than was written for it, which in a longer
  // record would shift everything after it.
  EXPECT_EQ(r.PeekToken(), "") << "the reader left a token";
  const std::string second = Written([&](TextWriter& w) { SaveUnitTasks(w, loaded); });
  // Equal texts show that nothing written was lost in reading. A field the writer leaves out would
  // go unnoticed here, hence the values checked below.
  EXPECT_EQ(first, second);
  // A few payloads by value.
  AiTask* t = loaded;
  while (t && t->Type != utBurstAtGroup) t = t->Next;
  ASSERT_NE(t, nullptr);
  auto* list = t->BlockAs<TargetListPayload>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CountUnits(list->targets), 2);
  EXPECT_EQ(GetTaskEnemy(t), e);
  EXPECT_TRUE(list->done);
  FreeUnitTasks(&head);
  FreeUnitTasks(&loaded);
  // The zones are kept outside the fixture's actors and tasks, so the exit added for the
  // leave-sector task has to be removed before other tests run.
  ClearSectorZones();
}

// A saved leave-sector task keeps its exit only when the corners are those of
// an exit of the current sector (each within 0.1 squared); it then takes the
// zone's own corners. Otherwise it has no exit and ends at its first run.
TEST_F(TaskQueue, ALoadedLeaveSectorTaskTakesOnlyAnExitOfThisSector) {
  const Vec3 corners[4] = {Vec3(10, 0, 10), Vec3(20, 0, 10), Vec3(20, 0, 20), Vec3(10, 0, 20)};
  const int here = CurrentLevelSector();
  // Stays in place for all the cases. In the last one the current sector has no exits, so the
  // matching corners exist only next door and must not be accepted.
  SectorZonesOf(here + 1).push_back(std::make_unique<SectorZone>(corners));
  struct Case {
    const char* what;
    int sector;
    // The limit is on the squared distance of a corner. A shift of 0.3 gives 0.09 and passes; 0.2
    // and 0.3 together give 0.04 + 0.09 = 0.13 and fail. Height counts as well: 1 up gives 1.
    Vec3 shift;  // added to the saved third corner
    bool kept;
  } cases[] = {
      {"the exit itself", here, Vec3(0, 0, 0), true},
      {"a corner 0.3 off", here, Vec3(0.3f, 0, 0), true},
      {"a corner 0.35 off", here, Vec3(0.2f, 0, 0.3f), false},
      {"a corner 1 off in height", here, Vec3(0, 1, 0), false},
      {"an exit of another sector", here + 1, Vec3(0, 0, 0), false},
  };
  for (const Case& c : cases) {
    auto& zones = SectorZonesOf(here);
    zones.clear();
    if (c.sector == here) zones.push_back(std::make_unique<SectorZone>(corners));
    Vec3 saved[4] = {corners[0], corners[1], corners[2] + c.shift, corners[3]};
    AiTask* t = NewLeaveSectorTask(saved);
    const std::string text = Written([&](TextWriter& w) { SaveUnitTasks(w, t); });
    FreeUnitTasks(&t);
    TextReader r(text.data(), text.size(), false);
    AiTask* loaded = LoadUnitTasks(r);
    ASSERT_NE(loaded, nullptr) << c.what;
    EXPECT_EQ(loaded->Type, utLeaveSector) << c.what;
    auto* zone = loaded->BlockAs<ExitZonePayload>();
    EXPECT_EQ(zone != nullptr, c.kept) << c.what;
    // The corner must be the zone's own, x 20, and not the 20.3 that one case saved.
    if (zone) EXPECT_EQ(zone->corners[2], corners[2]) << c.what;
    if (!zone) {
      ZMonster* a = Bot("A");
      // Keeps the idle rethink out of the way, so the end of the task comes from its missing exit.
      a->m_Queue.PerformIdleChecks = 100;
      RunUnitTasks(a, &loaded, 0, 0.03f);
      EXPECT_EQ(loaded, nullptr) << c.what << ": the task did not end";
    }
    FreeUnitTasks(&loaded);
  }
  ClearSectorZones();
}

TEST_F(TaskQueue, AnActorDeletedLeavesTasksNamingNobody) {
  ZMonster* a = Bot("A");
  ZMonster* e = Player("E");
  AiTask* follow = NewAiTask(utFollowActor, nullptr, e->GUMID, nullptr);
  AiTask* approach = NewAiTask(utApproachActor, nullptr, e->GUMID, follow);
  auto list = std::make_unique<TargetListPayload>();
  list->targets = NewAiUnit(0, e, NewAiUnit(0, a, nullptr));
  AiTask* burst = NewAiTask(utBurstAtGroup, nullptr, 0, approach);
  burst->Block = std::move(list);
  // The tasks are left as they are when the actor goes. They hold its number and look the actor up
  // on use, so they find nobody.
  Delete(e);
  EXPECT_EQ(follow->DataActor(), nullptr);
  // The other target of the burst still exists, but a burst's enemy is the first one named, and he
  // is gone.
  EXPECT_EQ(GetTaskEnemy(burst), nullptr);
  const std::string text = Written([&](TextWriter& w) { SaveUnitTasks(w, burst); });
  // The approach writes no actor; the follow names none; the burst keeps
  // only the target that still exists.
  TextReader r(text.data(), text.size(), false);
  AiTask* loaded = LoadUnitTasks(r);
  ASSERT_EQ(TypesOf(loaded), (std::vector<int>{utBurstAtGroup, utApproachActor, utFollowActor}));
  EXPECT_EQ(CountUnits(loaded->BlockAs<TargetListPayload>()->targets), 1);
  EXPECT_EQ(loaded->Next->Data, -1);
  EXPECT_EQ(loaded->Next->Next->Data, -1);
  EXPECT_NE(text.find("NoData"), std::string::npos);
  FreeUnitTasks(&burst);
  FreeUnitTasks(&loaded);
}

TEST_F(TaskQueue, AttackersAreCountedPerEnemyRecord) {
  ZMonster* e1 = Player("E1");
  ZMonster* e2 = Player("E2");
  AiUnit* enemies = NewAiUnit(0, e1, NewAiUnit(0, e2, nullptr));
  // A leftover count. The result of 3 below shows that counting starts from zero and does not add
  // to it.
  enemies->m_Mark = 9;
  AiUnit* u1 = NewAiUnit(1, Bot("U1"), nullptr);
  AiUnit* u2 = NewAiUnit(1, Bot("U2"), u1);
  // u1 bursts at a list naming e1 twice; u2 attacks e2 and also e1 later.
  auto list = std::make_unique<TargetListPayload>();
  list->targets = NewAiUnit(0, e1, NewAiUnit(0, e1, nullptr));
  u1->m_Tasks = NewAiTask(utBurstAtGroup, nullptr, 0, nullptr);
  u1->m_Tasks->Block = std::move(list);
  u2->m_Tasks = NewAiTask(utAttack, nullptr, e2->GUMID, NewAiTask(utAttack, nullptr, e1->GUMID, nullptr));
  CountTaskAttackers(u2, enemies);
  // Mentions are counted, not units: u1's list names e1 twice and u2's second task names him once,
  // which makes 3. Tasks that wait further back in a queue count like the first one.
  EXPECT_EQ(enemies->m_Mark, 3);
  EXPECT_EQ(enemies->m_Next->m_Mark, 1);
  FreeUnitList(&u2);
  FreeUnitList(&enemies);
}

TEST_F(TaskQueue, UnitListDropsRecordsOfMissingActors) {
  ZMonster* a = Bot("A");
  ZMonster* b = Bot("B");
  AiUnit* list = NewAiUnit(1, a, NewAiUnit(0, b, nullptr));
  list->m_Tasks = NewWaitTask(2);
  list->m_State = 4;
  list->m_Timer = 1.25f;
  // Both records are in the text, because b is deleted only afterwards. It is the loader that
  // finds no actor for the second record and leaves it out, together with what was saved for it.
  std::string text = Written([&](TextWriter& w) { SaveUnitList(w, list); });
  Delete(b);
  TextReader r(text.data(), text.size(), false);
  AiUnit* loaded = LoadUnitList(r);
  ASSERT_EQ(CountUnits(loaded), 1);
  EXPECT_EQ(loaded->Actor(), a);
  EXPECT_EQ(loaded->m_Role, 1);
  EXPECT_EQ(loaded->m_State, 4);
  EXPECT_FLOAT_EQ(loaded->m_Timer, 1.25f);
  EXPECT_EQ(TypesOf(loaded->m_Tasks), (std::vector<int>{utWait}));
  FreeUnitList(&list);
  FreeUnitList(&loaded);
}

}  // namespace
