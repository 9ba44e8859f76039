/*
 * Checks queued action nodes and then the animation arithmetic used with them, building nodes by
 * hand rather than running a game. Leaks are judged by the pool: a test notes the live block
 * count, makes and frees nodes, and expects the same count again. The animation half is
 * table-driven, sending rows of inputs through the state lookups and ComputeTurn, with yaws in
 * radians held in a vector's y. BuildTurnAction joins the halves: it returns a node whose Origin
 * and Destination carry such yaws, and that node has to be freed too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/AnimStates.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

namespace {

// The copy gives the word text of its own to release; a string literal could not be freed.
char* HeapText(const char* t) { return DupString(t); }

// Every owned payload goes with its node, whatever its kind; plain values,
// actors and other references are left alone.
TEST(ActionQueue, ReleasingANodeFreesWhatItOwnsByKind) {
  actortest::RecordingActions actions;
  // A baseline rather than zero, so blocks that were already live do not upset the final
  // comparison.
  const int before = actortest::LivePoolBlocks();
  struct Case {
    ActionKind kind;
    bool firstOwned, secondOwned;
  };
  const Case cases[] = {
      {ActionKind::akStepTurn, false, true},   {ActionKind::akPose, true, false},
      {ActionKind::akAim, true, false},        {ActionKind::akThrow, true, false},
      {ActionKind::akLaunch, true, false},     {ActionKind::akPutDown, true, false},
      {ActionKind::akHandToHand, true, false}, {ActionKind::akPocketTransfer, true, false},
      {ActionKind::akDeferred, false, true},
  };
  QueuedAction* list = nullptr;
  // Points at the link to fill next, first `list` and then the last node's `next`, so nodes are
  // appended in table order without walking the list.
  QueuedAction** tail = &list;
  for (const Case& c : cases) {
    QueuedAction* a = NewQueuedAction(c.kind);
    ASSERT_NE(a, nullptr);
    if (c.firstOwned) a->Options = ActionWord::PoolRecord(SmallBlockPool::Alloc(24));
    if (c.secondOwned) a->Options1 = ActionWord::PoolRecord(SmallBlockPool::Alloc(40));
    *tail = a;
    tail = &a->next;
  }
  QueuedAction* text = NewQueuedAction(ActionKind::akQuestEvent);
  text->Options = ActionWord::HeapText(HeapText("Killed enemy"));
  *tail = text;
  tail = &text->next;
  QueuedAction* shot = NewQueuedAction(ActionKind::akShot);
  int target = 0;
  // The target is on the stack: releasing this word as if it were owned would free memory that was
  // never allocated.
  shot->Options = ActionWord::Object(&target);
  shot->Options1 = 0x100;
  *tail = shot;

  // Nine nodes from the table, the text node and the shot: 9 + 1 + 1.
  EXPECT_EQ(CountActions(list), 11);
  FreeActionList(&list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

TEST(ActionQueue, WordsKeepTheirKindApart) {
  ActionWord value = 42;
  EXPECT_EQ(value.Int(), 42);
  EXPECT_FALSE(value.IsOwned());
  // Asking a plain 42 for an actor must give null, not a pointer made out of the number.
  EXPECT_EQ(value.AsActor(), nullptr);
  ActionWord record = ActionWord::PoolRecord(nullptr);
  EXPECT_EQ(record.Int(), 0);
  EXPECT_TRUE(record.IsZero());
  record.Release();  // a null record is nothing to free
  EXPECT_TRUE(record.IsValue());
}

// A new node takes its kind's Breakable: moves, turns, holds and waits give
// way to a new order, a shot, a pose change or a reload does not. The queue
// keeps what is appended; clearing it all frees every node.
TEST(ActionQueue, NewNodesTakeTheirKindsBreakableAndTheQueueKeepsThem) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Hale");
  // Taken after the actor is made, so what it allocates belongs to the baseline, and before both
  // loops, so their nodes must be gone by the last check.
  const int before = actortest::LivePoolBlocks();
  for (ActionKind kind : {ActionKind::akStep, ActionKind::akTurn, ActionKind::akHold, ActionKind::akWait,
                          ActionKind::akShot, ActionKind::akPose, ActionKind::akReload}) {
    QueuedAction* n = NewQueuedAction(kind);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Breakable,
              kind == ActionKind::akShot || kind == ActionKind::akPose || kind == ActionKind::akReload ? 0 : 1)
        << KindNumber(kind);
    DestroyQueuedAction(n, true);
  }
  QueuedAction* list = nullptr;
  for (int i = 0; i < 2; ++i) {
    QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
    wait->Time = wait->InitTime = 1;
    wait->Origin = wait->Destination = a->m_Position;
    wait->next = list;
    list = wait;
  }
  // The queue takes over these very nodes, so `list` must not be freed here as well.
  a->m_Queue.QueueActions(list);
  EXPECT_EQ(CountActions(a->m_Queue.Actions), 2);
  a->m_Queue.ClearActions(true);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

// ---- animation states and turns ----

TEST(AnimStates, TraitsTable) {
  struct Case {
    int state, actionClass, moveClass, pose, side;  // side -1: unchanged (preset 7)
  };
  const Case cases[] = {
      {asFrunStand, 0, 2, 2, -1},
      {asIdleSit, 4, 0, 1, 0},
      {asRunSit, 0, 1, 1, -1},
      {asStepLLay, 0, 5, 0, 0},
      {asStepRSit, 0, 4, 1, 1},
      {asTurnL45Lay, 1, 0, 0, 0},
      {asTurnR15Stand, 1, 0, 2, 1},
      {asTurnR45Lay, 1, 0, 0, 1},
      {asWalkLay, 0, 0, 0, 0},
      {asWalkWoundedStand, 4, 0, 2, -1},
      {asRunCreepSit, 0, 7, 1, -1},
      {asBackStepLay, 0, 3, 0, -1},
      {asStepLStepLay, 4, 0, 2, -1},
      {asStepRStepLay, 4, 0, 2, -1},
      {0, 4, 0, 2, -1},
      {176, 4, 0, 2, -1},
  };
  for (const Case& c : cases) {
    // No row expects these starting values, so an output the call fails to write shows up as a
    // mismatch. The 7 in side works the other way: rows with -1 require it to survive.
    int ac = -1, mc = 9, pose = -1;
    std::uint8_t side = 7;
    GetAnimStateTraits(c.state, ac, mc, pose, side);
    EXPECT_EQ(ac, c.actionClass) << c.state;
    EXPECT_EQ(mc, c.moveClass) << c.state;
    EXPECT_EQ(pose, c.pose) << c.state;
    EXPECT_EQ(int(side), c.side < 0 ? 7 : c.side) << c.state;
    EXPECT_EQ(GetAnimStateMoveClass(c.state), c.moveClass);
  }
}

TEST(AnimStates, MoveStateByKindWalkTypeAndPose) {
  struct Case {
    ActionKind kind;
    int walk, pose;
    bool right, wounded;
    int state;
  };
  // Some inputs are overruled. A turn takes the left state even with right set, walk 2 gives the
  // standing run for a sitting actor, and a wounded hold differs from a healthy one only when
  // standing: pose 2 gives asIdleWoundedStand, pose 1 plain asIdleSit.
  const Case cases[] = {
      {ActionKind::akTurn, 0, 0, false, false, asTurnL15Lay},
      {ActionKind::akTurn, 3, 2, true, true, asTurnL15Stand},
      {ActionKind::akHold, 0, 2, false, true, asIdleWoundedStand},
      {ActionKind::akHold, 0, 1, false, true, asIdleSit},
      {ActionKind::akStep, 0, 1, false, true, asWalkWoundedSit},
      {ActionKind::akStep, 0, 2, false, false, asWalkStand},
      {ActionKind::akStep, 1, 0, false, false, asWalkLay},
      {ActionKind::akStep, 2, 1, false, false, asFrunStand},
      {ActionKind::akStep, 3, 0, false, false, asBackStepLay},
      {ActionKind::akStep, 5, 0, true, false, asStepRLay},
      {ActionKind::akStep, 4, 1, false, false, asStepLSit},
      {ActionKind::akStep, 6, 0, false, false, asIdleStand},
      {ActionKind::akStep, 7, 2, false, false, asRunCreepStand},
      {ActionKind::akStep, 8, 2, false, false, asIdleStand},
      {ActionKind::akStepTurn, 0, 2, false, false, asIdleStand},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectMoveAnimState(c.kind, c.walk, c.pose, c.right, c.wounded), c.state)
        << KindNumber(c.kind) << " " << c.walk << " " << c.pose;
}

// Yaw 0 looks along +z and a growing yaw swings towards -x. Callers start from the origin, so this
// point alone sets the direction of travel.
Vec3 PointAtYaw(float yaw) { return {-std::sin(yaw), 0, std::cos(yaw)}; }

TEST(AnimStates, TurnsNeverPassHalfARevolution) {
  struct Case {
    float fromYaw, travelYaw;
    int walk;
    float toYaw, fromAfter;
  };
  // First row: going from 0.1 to 6.2 directly would turn by 6.1, more than pi, so the target
  // becomes 6.2 - 2 pi = -0.083, a turn of only -0.183. Second row: walk 3 faces away from the
  // travel, 1 - pi = -2.142, and adding 2 pi gives 4.142, which is 1.142 from 3.0.
  const Case cases[] = {
      {0.1f, 6.2f, 0, 6.2f - kTwoPi, 0.1f},
      {3.0f, 1.0f, 3, 1.0f - kPi + kTwoPi, 3.0f},
      {0.0f, 1.0f, 4, 1.0f - 1.5704823f, 0.0f},
      {6.0f, 0.5f, 5, 0.5f - 1.5704823f + kTwoPi, 6.0f},
  };
  for (const Case& c : cases) {
    Vec3 from{0, c.fromYaw, 0}, to;
    ComputeTurn(from, {}, PointAtYaw(c.travelYaw), c.walk, to);
    // The tolerance is tight enough to tell 1.5704823 from pi / 2, which differ by about 0.0003.
    EXPECT_NEAR(to.y, c.toYaw, 1e-4) << c.fromYaw << " -> " << c.travelYaw;
    EXPECT_NEAR(from.y, c.fromAfter, 1e-4);
    EXPECT_LE(std::fabs(to.y - from.y), kPi + 1e-5f);
  }
}

TEST(AnimStates, TurnActionCarriesBothHeadings) {
  actortest::RecordingActions actions;
  QueuedAction* a = BuildTurnAction({0, 0.1f, 0}, {}, PointAtYaw(6.2f), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->WType, ActionKind::akTurn);
  EXPECT_NEAR(a->Destination.y, 6.2f - kTwoPi, 1e-4);
  EXPECT_FLOAT_EQ(a->Origin.y, 0.1f);
  EXPECT_EQ(a->Time, 0);
  EXPECT_EQ(a->Deletable, 1);
  FreeActionList(&a);
  // A far-off heading is reduced, not looped over.
  Vec3 from{0, 1e30f, 0}, to;
  // At 1e30 a float is too coarse for 2 pi to change it, so subtracting one revolution at a time
  // would never end.
  ComputeTurn(from, {}, PointAtYaw(1), 4, to);
  EXPECT_TRUE(std::isfinite(to.y));
}

}  // namespace
