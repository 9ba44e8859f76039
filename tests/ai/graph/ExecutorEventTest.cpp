// The executor running a soldier's graph: events offered to handlers (the
// running node's first, then the global ones, with priorities), an empty
// weapon mended by a reload or stopping the graph, Skip inside a handler,
// sub-action timers, the graph commands one tick carries out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/ActionNodes.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/QueuedKinds.h"

namespace {

using namespace graph;

int gReloads = 0;
bool gReloadWorks = true;
bool FakeReload(ZMonster*) {
  ++gReloads;
  return gReloadWorks;
}

QueuedAction* Timed(ActionKind kind, float seconds) {
  QueuedAction* q = NewQueuedAction(kind);
  q->Time = q->InitTime = seconds;
  return q;
}

// A handler of the event type with the body; exception handlers are
// attached to the node they guard.
std::unique_ptr<StandartAction> Handler(int type, std::unique_ptr<StandartAction> body, bool exception) {
  auto h = MakePaletteNode(nkEvent, type);
  auto& handler = static_cast<EventHandler&>(*h);
  handler.Data()->exception = exception;
  handler.AttachHandlerBody(std::move(body));
  return h;
}

class ExecutorEvents : public ::testing::Test {
 protected:
  ExecutorEvents() {
    soldier = world.Make("Hale", world.mp.LocalSideIndex());
    exec = std::make_unique<ActionExecutor>(soldier);
    gReloads = 0;
    gReloadWorks = true;
    SetAutoReload(FakeReload);
    TakeGraphMessages();
  }
  ~ExecutorEvents() override {
    exec.reset();
    SetAutoReload(nullptr);
    TakeGraphMessages();
  }

  // Carries out the graph commands at the head of the queue, as many
  // frames as asked (other actions are taken off as if done).
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      exec->Tick(0.05f);
      QueuedAction*& q = soldier->m_Queue.Actions;
      while (q && q->WType != ActionKind::akGraphCommand) {
        QueuedAction* done = q;
        q = q->next;
        done->next = nullptr;
        DestroyQueuedAction(done, true);
      }
    }
  }
  StandartAction* Top() const { return exec->Stack().empty() ? nullptr : exec->Stack().back(); }
  static std::string SectionText(const ActionExecutor& e) {
    std::string out;
    TextWriter w(&out);
    e.Save(w);
    w.Close();
    return out;
  }
  // The soldier's graph written to his record and read into a new executor,
  // as a saved game's load does.
  void ReadBack() {
    const std::string text = SectionText(*exec);
    exec = std::make_unique<ActionExecutor>(soldier);
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(exec->Load(r, ""));
    EXPECT_EQ(SectionText(*exec), text);
  }
  std::vector<int> StackIds() const {
    std::vector<int> out;
    for (const StandartAction* n : exec->Stack()) out.push_back(n->auid);
    return out;
  }

  actortest::ActorWorld world;
  ZMonster* soldier = nullptr;
  std::unique_ptr<ActionExecutor> exec;
};

// A LookAtSomeEnemy (priority 0) is being handled by a global handler whose
// body looks around; a GrenadeDown (priority -1) comes in.
TEST_F(ExecutorEvents, ALesserEventIsRefusedGloballyButTakenByTheRunningNodesHandler) {
  struct Case {
    const char* what;
    bool exceptionOnBody;  // the looking-around body guards itself against grenades
    bool globalGrenade;    // a global GrenadeDown handler
    int code;
  };
  const Case cases[] = {
      {"only a global handler", false, true, ecRefused},
      {"the running node's handler", true, true, ecStarted},
      {"no handler at all", false, false, ecNotHandled},
  };
  for (const Case& c : cases) {
    exec = std::make_unique<ActionExecutor>(soldier);
    FreeActionList(&soldier->m_Queue.Actions);
    LinkList root;
    AppendLink(root, MakeNode(NodeClass::kStandart, nkSit));
    exec->SetRoot(std::move(root));
    auto look = MakeNode(NodeClass::kStandart, nkLookAround);
    if (c.exceptionOnBody)
      AppendLink(look->next, Handler(aeGrenadeDown, MakeNode(NodeClass::kStandart, nkStand), true));
    AppendLink(exec->globalHandlers, Handler(aeLookAtSomeEnemy, std::move(look), false));
    if (c.globalGrenade)
      AppendLink(exec->globalHandlers, Handler(aeGrenadeDown, MakeNode(NodeClass::kStandart, nkLay), false));
    exec->Start();
    ASSERT_EQ(exec->RaiseEvent(aeLookAtSomeEnemy), ecStarted) << c.what;
    ASSERT_EQ(Top()->kind, nkLookAround) << c.what;
    ASSERT_EQ(exec->EventsInHand(), 1) << c.what;

    const Vec3 grenade(3, 0, 4);
    EXPECT_EQ(exec->RaiseEvent(aeGrenadeDown, &grenade), c.code) << c.what;
    if (c.code == ecStarted) {
      EXPECT_EQ(Top()->kind, nkStand) << c.what;
      EXPECT_EQ(exec->EventsInHand(), 2) << c.what;
      EXPECT_EQ(exec->eventPoint, grenade) << c.what;
    } else {
      EXPECT_EQ(Top()->kind, nkLookAround) << c.what;
      EXPECT_EQ(exec->EventsInHand(), 1) << c.what;
    }
    // One of a kind at a time.
    EXPECT_EQ(exec->RaiseEvent(aeLookAtSomeEnemy), ecSameType) << c.what;
  }
}

TEST_F(ExecutorEvents, EventsWhileTheActorPlansOrdersAreDropped) {
  AppendLink(exec->globalHandlers, Handler(aeExplosion, MakeNode(NodeClass::kStandart, nkLay), false));
  exec->Start();
  soldier->m_Queue.m_PlanningState = 1;
  EXPECT_EQ(exec->RaiseEvent(aeExplosion), ecNotHandled);
  EXPECT_EQ(exec->EventsInHand(), 0);
  soldier->m_Queue.m_PlanningState = 0;
  EXPECT_EQ(exec->RaiseEvent(aeExplosion), ecStarted);
}

// A Fire node with its fire orders; the soldier holds no weapon, so the
// node raises "Weapon has no ammo", which its handler takes.
TEST_F(ExecutorEvents, AnEmptyWeaponIsMendedByTheReloadOrStopsTheGraph) {
  for (bool reloads : {true, false}) {
    SCOPED_TRACE(reloads ? "the reload works" : "the reload fails");
    exec = std::make_unique<ActionExecutor>(soldier);
    FreeActionList(&soldier->m_Queue.Actions);
    gReloads = 0;
    gReloadWorks = reloads;
    LinkList root;
    auto fire = MakeNode(NodeClass::kStandart, nkFire);
    static_cast<SAGoData&>(*fire->sa).recorded.Append(Timed(ActionKind::akHold, 1));
    AppendLink(fire->next, Handler(aeNoAmmo, MakeNode(NodeClass::kStandart, nkReloadAmmo), true));
    StandartAction* fireNode = fire.get();
    AppendLink(root, std::move(fire));
    exec->SetRoot(std::move(root));
    exec->Start();
    // The handler runs its body; the fire orders went with the node's work.
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->kind, nkReloadAmmo);
    EXPECT_EQ(QueuedKinds(soldier), std::vector<ActionKind>{ActionKind::akGraphCommand});
    EXPECT_EQ(gReloads, 1);

    Frames(1);
    if (reloads) {
      // The Fire node ran again and, still empty, was handled again: once
      // for each of the 11 graph commands a tick carries out.
      EXPECT_EQ(exec->state, 1);
      EXPECT_EQ(gReloads, 12);
      EXPECT_EQ(exec->FailedHandler(), nullptr);
      EXPECT_TRUE(TakeGraphMessages().empty());
    } else {
      EXPECT_EQ(exec->state, 2);
      ASSERT_NE(exec->FailedHandler(), nullptr);
      EXPECT_EQ(exec->FailedHandler()->Data()->failedAction, fireNode);
      EXPECT_EQ(TakeGraphMessages(), std::vector<std::string>{kFailedHandlerText});
      EXPECT_EQ(exec->EventsInHand(), 0);
      // Resume tries the Fire node again.
      gReloadWorks = true;
      exec->Resume();
      EXPECT_EQ(exec->FailedHandler(), nullptr);
      EXPECT_EQ(gReloads, 2);
    }
  }
}

// A graph saved in the middle of its run comes back where it stood and
// goes on: here paused inside an exception handler, with an event in hand,
// a recorded node and the interrupted node's work set aside.
TEST_F(ExecutorEvents, ASavedRunComesBackWhereItStoodAndGoesOn) {
  LinkList root;
  auto record = MakeNode(NodeClass::kStandart, nkStartRecord);
  auto sit = MakeNode(NodeClass::kStandart, nkSit);
  sit->next.front()->action = MakeNode(NodeClass::kStandart, nkLookAround);
  AppendLink(sit->next, Handler(aeExplosion, MakeNode(NodeClass::kStandart, nkStand), true));
  record->next.front()->action = std::move(sit);
  AppendLink(root, std::move(record));
  exec->SetRoot(std::move(root));
  exec->Start();
  Frames(1);
  ASSERT_EQ(Top()->kind, nkSit);
  ASSERT_EQ(exec->RaiseEvent(aeExplosion), ecStarted);
  ASSERT_EQ(Top()->kind, nkStand);
  exec->Pause();
  const std::vector<int> stack = StackIds();
  const std::vector<int> recorded = exec->Recorded();
  ASSERT_FALSE(recorded.empty());
  ASSERT_TRUE(soldier->m_Queue.Actions == nullptr);

  ReadBack();
  EXPECT_EQ(exec->state, 2);
  EXPECT_TRUE(exec->recording);
  EXPECT_EQ(StackIds(), stack);
  EXPECT_EQ(exec->Recorded(), recorded);
  EXPECT_EQ(exec->EventsInHand(), 1);
  // The set-aside work comes back on Resume; the handler ends and the
  // interrupted Sit runs again, then Look around.
  exec->Resume();
  EXPECT_EQ(QueuedKinds(soldier).back(), ActionKind::akGraphCommand);
  std::vector<int> ran;
  for (int i = 0; i < 6 && ran.size() < 3; ++i) {
    if (Top() && (ran.empty() || ran.back() != Top()->kind)) ran.push_back(Top()->kind);
    Frames(1);
  }
  EXPECT_EQ(ran, (std::vector<int>{nkStand, nkSit, nkLookAround}));
  EXPECT_EQ(exec->EventsInHand(), 0);
}

// A failed exception handler (its reload finds no magazine) waits for the
// player; after a load, Resume still carries the interrupted node out again.
TEST_F(ExecutorEvents, AFailedHandlerIsKeptThroughASave) {
  gReloadWorks = false;
  LinkList root;
  auto sit = MakeNode(NodeClass::kStandart, nkSit);
  AppendLink(sit->next, Handler(aeNoAmmo, MakeNode(NodeClass::kStandart, nkReloadAmmo), true));
  const int sitId = sit->auid;
  AppendLink(root, std::move(sit));
  exec->SetRoot(std::move(root));
  exec->Start();
  ASSERT_EQ(exec->RaiseEvent(aeNoAmmo), ecStarted);
  Frames(1);
  ASSERT_EQ(exec->state, 2);
  ASSERT_NE(exec->FailedHandler(), nullptr);
  const int handlerId = exec->FailedHandler()->auid;

  ReadBack();
  EXPECT_EQ(exec->state, 2);
  ASSERT_NE(exec->FailedHandler(), nullptr);
  EXPECT_EQ(exec->FailedHandler()->auid, handlerId);
  ASSERT_NE(exec->FailedHandler()->Data()->failedAction, nullptr);
  EXPECT_EQ(exec->FailedHandler()->Data()->failedAction->auid, sitId);
  exec->Resume();
  EXPECT_EQ(exec->state, 1);
  EXPECT_EQ(exec->FailedHandler(), nullptr);
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->auid, sitId);
}

// Sit, then Look around; an Explosion handler on Sit whose body is Skip
// (or Stand): the interrupted Sit is skipped, or carried out again.
TEST_F(ExecutorEvents, SkipInsideAnExceptionHandlerLetsTheInterruptedNodesSuccessorsFollow) {
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "Skip" : "Stand");
    exec = std::make_unique<ActionExecutor>(soldier);
    FreeActionList(&soldier->m_Queue.Actions);
    LinkList root;
    auto sit = MakeNode(NodeClass::kStandart, nkSit);
    sit->next.front()->action = MakeNode(NodeClass::kStandart, nkLookAround);
    AppendLink(sit->next, Handler(aeExplosion, MakeNode(NodeClass::kStandart, skip ? nkSkip : nkStand), true));
    AppendLink(root, std::move(sit));
    exec->SetRoot(std::move(root));
    exec->Start();
    ASSERT_EQ(Top()->kind, nkSit);
    ASSERT_EQ(exec->RaiseEvent(aeExplosion), ecStarted);
    EXPECT_EQ(Top()->kind, skip ? nkSkip : nkStand);
    EXPECT_EQ(exec->SkipRequested(), skip);
    // The body's command; then the handler completes within the tick.
    exec->Tick(0.05f);
    if (skip) {
      // Sit ran without its own work (only its command, carried out at once).
      EXPECT_EQ(Top()->kind, nkLookAround);
    } else {
      // Sit sits again: its pose change waits ahead of its command.
      ASSERT_EQ(Top()->kind, nkSit);
      ASSERT_FALSE(QueuedKinds(soldier).empty());
      EXPECT_NE(QueuedKinds(soldier).front(), ActionKind::akGraphCommand);
      EXPECT_FALSE(exec->SkipRequested());
    }
    EXPECT_EQ(exec->EventsInHand(), 0);
  }
}

TEST_F(ExecutorEvents, ASubActionStartsWhenItsPeriodIsUpAtAMatchingAction) {
  struct Case {
    float period;
    bool starts;
    float timeAfter;
  };
  const Case cases[] = {
      {2.0f, true, -1.9f},
      {0.01f, false, 0},  // too short: its timer would never end
      {std::nanf(""), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    exec = std::make_unique<ActionExecutor>(soldier);
    FreeActionList(&soldier->m_Queue.Actions);
    LinkList root;
    auto go = MakePaletteNode(nkGo2Point);
    static_cast<SAGoData&>(*go->sa).recorded.Append(Timed(ActionKind::akHold, 10));
    auto& cont = static_cast<StandartActionContinuous&>(*go);
    ActionLink& sub = AppendLink(cont.subActions, MakeNode(NodeClass::kStandart, nkLookAround));
    sub.period = c.period;
    sub.masterActionType = KindNumber(ActionKind::akHold);
    AppendLink(root, std::move(go));
    exec->SetRoot(std::move(root));
    exec->Start();
    ASSERT_EQ(Top()->kind, nkGo2Point);
    ASSERT_EQ(QueuedKinds(soldier).front(), ActionKind::akHold);
    exec->TickSubActions(2.1f);
    if (c.starts) {
      EXPECT_EQ(exec->RunningSubAction(), &sub);
      EXPECT_NEAR(sub.time, c.timeAfter, 1e-5);
      ASSERT_EQ(exec->Stack().size(), 3u);
      EXPECT_EQ(exec->Stack()[1]->kind, nkEndOfSubAction);
      EXPECT_EQ(Top()->kind, nkLookAround);
      // The sub-action's chain ends: its end node re-arms the link and the
      // walk goes on.
      Frames(2);
      EXPECT_EQ(exec->RunningSubAction(), nullptr);
      EXPECT_TRUE(sub.processing);
      EXPECT_EQ(Top()->kind, nkGo2Point);
    } else {
      EXPECT_EQ(exec->RunningSubAction(), nullptr);
      EXPECT_EQ(exec->Stack().size(), 1u);
    }
  }
}

// A walk's step command fits each sub-action's period to whole move steps
// (at least one, never shorter than it was) and sets a fire sub-action's
// action type back.
TEST_F(ExecutorEvents, AStepCommandFitsSubActionPeriodsToWholeSteps) {
  int actionClass = 0, moveClass = 0, pose = 0;
  std::uint8_t side = 0;
  GetAnimStateTraits(asWalkStand, actionClass, moveClass, pose, side);
  const float step = soldier->GetAnimStateDuration(asWalkStand) * GetStanceSpeedFactor(soldier, 0, moveClass, pose);
  ASSERT_GT(step, 0);
  struct Case {
    float period;
    float steps;
  };
  const Case cases[] = {{step * 0.25f, 1}, {step, 1}, {step * 2.5f, 3}, {step * 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    exec = std::make_unique<ActionExecutor>(soldier);
    FreeActionList(&soldier->m_Queue.Actions);
    LinkList root;
    auto go = MakePaletteNode(nkGo2Point);
    QueuedAction* walk = Timed(ActionKind::akStep, 1);
    walk->Options = asWalkStand;
    walk->Origin = soldier->m_Position;
    walk->Destination = soldier->m_Position + Vec3(1, 0, 0);
    static_cast<SAGoData&>(*go->sa).recorded.Append(walk);
    auto& cont = static_cast<StandartActionContinuous&>(*go);
    auto fire = MakeNode(NodeClass::kParametrized, nkParametrized, patFireToMonster);
    ASSERT_EQ(fire->sa->classCode, sdFire);
    static_cast<SAFireData&>(*fire->sa).actionType = 30;
    ActionLink& sub = AppendLink(cont.subActions, std::move(fire));
    sub.period = c.period;
    AppendLink(root, std::move(go));
    exec->SetRoot(std::move(root));
    exec->Start();
    ASSERT_EQ(QueuedKinds(soldier),
              (std::vector<ActionKind>{ActionKind::akGraphCommand, ActionKind::akStep, ActionKind::akGraphCommand}));
    exec->Tick(0.01f);
    EXPECT_EQ(QueuedKinds(soldier), (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akGraphCommand}));
    EXPECT_NEAR(sub.period, c.steps * step, 1e-4f);
    EXPECT_EQ(static_cast<SAFireData&>(*sub.action->sa).actionType, 0);
  }
}

// Asking whether a grenade can still be reached plans the walk to it on a
// queue of its own: the running node's work and its graph command stay
// (with none on the ground the handler does not start).
TEST_F(ExecutorEvents, AskingWhetherAGrenadeCanBeTakenLeavesTheRunningNodesWorkAlone) {
  LinkList root;
  auto sit = MakeNode(NodeClass::kStandart, nkSit);
  sit->next.front()->action = MakeNode(NodeClass::kStandart, nkLookAround);
  AppendLink(root, std::move(sit));
  exec->SetRoot(std::move(root));
  AppendLink(exec->globalHandlers, Handler(aeGrenadeDown, MakeNode(NodeClass::kStandart, nkTakeDropGrenade), false));
  soldier->CurrentPose = 2;
  exec->Start();
  const std::vector<ActionKind> work = QueuedKinds(soldier);
  ASSERT_EQ(work.back(), ActionKind::akGraphCommand);
  const Vec3 at(2, 0, 2);
  EXPECT_EQ(exec->RaiseEvent(aeGrenadeDown, &at), ecNotHandled);
  EXPECT_EQ(QueuedKinds(soldier), work);
  // The graph goes on: Sit's command still leads to Look around.
  Frames(2);
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->kind, nkLookAround);
}

// A graph command names its node by AUID: one whose node has gone (a queue
// saved with another graph) is dropped, and the running node stays.
TEST_F(ExecutorEvents, AGraphCommandWhoseNodeIsGoneIsDropped) {
  LinkList root;
  AppendLink(root, MakeNode(NodeClass::kStandart, nkLookAround));
  exec->SetRoot(std::move(root));
  exec->Start();
  StandartAction* look = Top();
  ASSERT_NE(look, nullptr);
  FreeActionList(&soldier->m_Queue.Actions);
  QueuedAction* stale = Timed(ActionKind::akGraphCommand, 0);
  stale->Options = 999999;
  stale->Options1 = 0;
  soldier->m_Queue.Actions = stale;
  exec->Tick(0.05f);
  EXPECT_TRUE(QueuedKinds(soldier).empty());
  EXPECT_EQ(exec->state, 1);
  EXPECT_EQ(Top(), look);
}

TEST_F(ExecutorEvents, ElevenGraphCommandsAreCarriedOutInOneTick) {
  LinkList root;
  AppendLink(root, MakeNode(NodeClass::kStandart, nkLookAround));
  exec->SetRoot(std::move(root));
  exec->Start();
  FreeActionList(&soldier->m_Queue.Actions);
  for (int i = 0; i < 12; ++i) {
    QueuedAction* mark = Timed(ActionKind::akGraphCommand, 0);
    mark->Options1 = 2;
    mark->next = soldier->m_Queue.Actions;
    soldier->m_Queue.Actions = mark;
  }
  exec->Tick(0.05f);
  EXPECT_EQ(QueuedKinds(soldier), std::vector<ActionKind>{ActionKind::akGraphCommand});
  exec->Tick(0.05f);
  EXPECT_TRUE(QueuedKinds(soldier).empty());
}

TEST_F(ExecutorEvents, LightAtTheThresholdIsNotTooLight) {
  exec->Start();
  const float light = soldier->m_Perception.GetLightLevel();
  AppendLink(exec->globalHandlers, Handler(aeTooLight, MakeNode(NodeClass::kStandart, nkLay), false));
  exec->lightThreshold = light;
  exec->CheckLight();
  EXPECT_FALSE(exec->tooLight);
  EXPECT_EQ(exec->EventsInHand(), 0);
  exec->lightThreshold = light - 0.01f;
  exec->CheckLight();
  EXPECT_TRUE(exec->tooLight);
  EXPECT_EQ(exec->EventsInHand(), 1);
}

TEST(GraphEnemyDistance, ClassesTakeTheirUpperBound) {
  struct Case {
    float distance;
    int cls;
  };
  const Case cases[] = {{-1, 1}, {0, 1}, {20, 1}, {20.5f, 2}, {80, 2}, {80.5f, 3}};
  for (const Case& c : cases) EXPECT_EQ(EnemyDistanceClass(c.distance), c.cls) << c.distance;
}

}  // namespace
