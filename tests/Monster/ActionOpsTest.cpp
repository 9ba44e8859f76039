// The action queue as the game runs it: end-state queries, cutting and
// clearing, fitting new actions to the queue's end, the move, turn and pose
// builders, duration estimates, copies and the saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actions/RecordedActions.h"
#include "Monster/actors/AnimStates.h"
#include "MultiPlayer/Recorder.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/QueuedKinds.h"

namespace {

// Actors with the real queue code in the action seams.
class ActionOps : public ::testing::Test {
 protected:
  // The world keeps what it makes in world.actors, so a test that deletes such an actor by hand
  // first takes it out of that list and off its side.
  ZMonster* Actor(const char* name = "Hale") { return world.Make(name); }

  // Time and InitTime start out equal, which makes the node look unstarted. A test that wants a
  // running action lowers Time or raises InitTime afterwards. The caller owns the node until it is
  // linked into a queue.
  static QueuedAction* Node(ActionKind kind, float time = 1, Vec3 from = {}, Vec3 to = {}) {
    QueuedAction* a = NewQueuedAction(kind);
    a->Time = a->InitTime = time;
    a->Origin = from;
    a->Destination = to;
    return a;
  }
  // The payload hangs on Options as an owned word, so it is freed with the node and must not be
  // freed on its own.
  static QueuedAction* Pose(int pose, int walk, float time = 1) {
    QueuedAction* a = Node(ActionKind::akPose, time);
    auto* p = NewPayload<PoseChange>();
    p->Pose = pose;
    p->WalkType = walk;
    a->Options = OwnedWord(p);
    return a;
  }
  // Links the node in as it stands, past QueueActions, so no turns, legs or pose changes are
  // fitted in front of it. Tests use this when the exact list matters.
  static void Append(ZMonster* a, QueuedAction* n) { a->m_Queue.Actions = AppendActionList(a->m_Queue.Actions, n); }

  actortest::ActorWorld world;
};

// Each query looks for the last node that has a say in its own matter, so one queue answers
// position, heading, pose and ladder from different nodes.
TEST_F(ActionOps, EndStateQueriesTakeTheLastNodeThatSaysSo) {
  ZMonster* a = Actor();
  a->m_Position = {1, 0, 1};
  a->m_Angles = {0, 0.5f, 0};
  Vec3 p, h;
  // With nothing queued the end position is where the actor stands now.
  a->m_Queue.GetQueuedEndPosition(p);
  EXPECT_EQ(p, a->m_Position);
  Append(a, Node(ActionKind::akStep, 1, {1, 0, 1}, {3, 0, 1}));
  Append(a, Node(ActionKind::akTurn, 1, {0, 0.5f, 0}, {0, 1.5f, 0}));
  Append(a, Pose(1, 0));
  Append(a, Node(ActionKind::akPose));  // no payload: no say in the end pose
  // This node comes after the turn and has 0 in Destination.y. The heading still comes out as 1.5,
  // so a step-turn does not decide it.
  Append(a, Node(ActionKind::akStepTurn, 1, {3, 0, 1}, {9, 0, 9}));
  Append(a, Node(ActionKind::akLadderEnd, 1, {3, 0, 1}, {3, 0, 2}));
  // The ladder end carries its ladder's number in Options1, and GetQueuedEndLadder reads it from
  // there.
  a->m_Queue.GetLastAction()->Options1 = 4;
  a->m_Queue.GetQueuedEndPosition(p);
  a->m_Queue.GetQueuedEndHeading(h);
  EXPECT_EQ(p, Vec3(3, 0, 2));
  EXPECT_FLOAT_EQ(h.y, 1.5f);
  EXPECT_EQ(a->m_Queue.GetQueuedEndPose(), 1);
  EXPECT_EQ(a->m_Queue.GetQueuedEndWalkType(), 0);
  EXPECT_EQ(a->m_Queue.GetQueuedEndLadder(), 4);
  a->m_Queue.SetQueuedEndPosition({5, 5, 5});  // the ladder node is last of 0, 2, 21, 22
  EXPECT_EQ(a->m_Queue.GetLastAction()->Destination, Vec3(5, 5, 5));
  // Six nodes of 1 second each. Moving the end position changed no times.
  EXPECT_FLOAT_EQ(a->m_Queue.GetQueueDuration(), 6.0f);
}

// A timed wait is passed over, so the step behind it counts as a move. A wait that names an actor
// hides a step behind it but not a push, even with a turn in between.
TEST_F(ActionOps, HasMoveQueuedByTheFirstDecidingNode) {
  struct Case {
    const char* name;
    std::vector<ActionKind> kinds;
    // Puts an actor into Options1 of the waits in this case; without it they are plain timed
    // waits.
    bool waitNamesActor;
    bool expected;
  };
  const Case cases[] = {
      {"empty", {}, false, false},
      {"step", {ActionKind::akTurn, ActionKind::akStep}, false, true},
      {"step-turn", {ActionKind::akStepTurn}, false, true},
      {"timed wait then step", {ActionKind::akWait, ActionKind::akStep}, false, true},
      {"waiting for an actor, then a step", {ActionKind::akWait, ActionKind::akStep}, true, false},
      {"waiting for an actor, then a push", {ActionKind::akWait, ActionKind::akTurn, ActionKind::akPush}, true, true},
      {"no move", {ActionKind::akTurn, ActionKind::akPose}, false, false},
  };
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    ZMonster* other = Actor("Quist");
    for (ActionKind k : c.kinds) {
      Append(a, Node(k));
      // The wait was appended just above, so it is still the last action when its actor is set.
      if (k == ActionKind::akWait && c.waitNamesActor) a->m_Queue.GetLastAction()->Options1 = ActionWord::Actor(other);
    }
    EXPECT_EQ(a->m_Queue.HasMoveQueued(), c.expected) << c.name;
  }
}

// A node names an actor by GUMID: once the actor is deleted the word names
// no one, and nothing reads the freed actor.
TEST_F(ActionOps, ActorWordsOutliveTheirActorSafely) {
  ZMonster* a = Actor();
  // Made with new and not through the world, so no list holds it and the test can delete it
  // directly.
  auto* gone = new ZMonster(0, {}, "soldier.act", false);
  Append(a, Node(ActionKind::akWait));
  a->m_Queue.Actions->Options1 = ActionWord::Actor(gone);
  QueuedAction* aim = Node(ActionKind::akAim);
  // The aim node owns this payload. The pointer is kept only to look at the target again after the
  // actor is gone, while the node is still queued.
  auto* order = NewPayload<AimOrder>();
  order->Target = ActionWord::Actor(gone);
  aim->Options = OwnedWord(order);
  Append(a, aim);
  // While the actor lives, the word resolves to that very object, so the null results after the
  // delete come from the delete itself.
  EXPECT_EQ(a->m_Queue.Actions->Options1.AsActor(), gone);
  EXPECT_TRUE(a->m_Queue.HasMoveQueued() == false);
  // What the senses and wounds keep goes with it too.
  a->m_Perception.SpotterSlots[3] = gone;
  // The result may be null, which is why the attacker is checked further down only if there is a
  // wound.
  Wound* wound = a->BodyInfo.AddWound(gone, 1, 0, 5, 10);
  a->m_Perception.SpotState.AddObserver(gone, 2);
  a->m_Perception.m_SeenEnemies.Add(gone, 1);
  // Deleting the actor has to clear the plain pointers in slots, wounds and sightings, and must
  // leave the queued words resolving to null.
  delete gone;
  EXPECT_EQ(a->m_Perception.SpotterSlots[3], nullptr);
  if (wound) {
    EXPECT_EQ(wound->attacker, nullptr);
  }
  EXPECT_EQ(a->m_Perception.SpotState.spottedBy, nullptr);
  EXPECT_EQ(a->m_Perception.m_SeenEnemies.count, 0);
  EXPECT_EQ(a->m_Queue.Actions->Options1.AsActor(), nullptr);
  EXPECT_TRUE(a->m_Queue.Actions->Options1.IsZero());
  EXPECT_EQ(order->Target.AsActor(), nullptr);
  // A later actor does not inherit the old number.
  ZMonster* next = Actor("Venn");
  // The words resolve by number. If a new actor took over a freed GUMID, the old wait would
  // suddenly be waiting for a stranger.
  EXPECT_NE(next->GUMID, a->m_Queue.Actions->Options1.ActorId());
  EXPECT_EQ(a->m_Queue.Actions->Options1.AsActor(), nullptr);
}

TEST_F(ActionOps, SplittingKeepsRunningWorkAndCutsBreakableLegs) {
  ZMonster* a = Actor();
  // A started unbreakable head stays with everything up to the first node
  // that may go.
  Append(a, Node(ActionKind::akPose, 0.5f));
  // Time 0.5 under InitTime 1 marks the pose change as half done, so it counts as running.
  a->m_Queue.Actions->InitTime = 1;
  Append(a, Node(ActionKind::akInventory, 1));
  // Deletable 0 holds this node in the queue although it has not started.
  a->m_Queue.GetLastAction()->Deletable = 0;
  Append(a, Node(ActionKind::akStep, 2));
  Append(a, Node(ActionKind::akTurn, 1));
  // With false, running and undeletable work survives. The step is the first node that may go, and
  // the turn behind it goes too. With true, as used elsewhere here, the queue is emptied.
  a->m_Queue.ClearActions(false);
  EXPECT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akPose, ActionKind::akInventory}));

  // A split beyond the end keeps everything.
  ZMonster* b = Actor("Quist");
  Append(b, Node(ActionKind::akStep, 1));
  Append(b, Node(ActionKind::akTurn, 1));
  QueuedAction *done = nullptr, *rest = nullptr;
  // The queue lasts 2 seconds, so a cut at 5 puts both nodes in done and none in rest. The split
  // takes the nodes out of the queue, and the caller has to free both lists.
  b->m_Queue.SplitActionsAt(5, done, rest);
  EXPECT_EQ(CountActions(done), 2);
  EXPECT_EQ(rest, nullptr);
  EXPECT_EQ(b->m_Queue.Actions, nullptr);
  FreeActionList(&done);

  // Inside a breakable leg: two legs that meet at the interpolated point.
  ZMonster* c = Actor("Venn");
  Append(c, Node(ActionKind::akStep, 4, {0, 0, 0}, {4, 0, 0}));
  // One second of a 4 second leg is a quarter of the way: x = 0 + 4 * 1/4 = 1. The first part gets
  // 1 second and the second part the other 3.
  c->m_Queue.SplitActionsAt(1, done, rest);
  ASSERT_NE(done, nullptr);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(done->Destination, Vec3(1, 0, 0));
  EXPECT_EQ(rest->Origin, Vec3(1, 0, 0));
  EXPECT_EQ(rest->Destination, Vec3(4, 0, 0));
  EXPECT_FLOAT_EQ(done->Time, 1);
  EXPECT_FLOAT_EQ(rest->Time, 3);
  FreeActionList(&done);
  FreeActionList(&rest);
}

// Copies (the rehearsal, the split) take their own payloads, so freeing one
// never frees the other's.
TEST_F(ActionOps, CopiesOwnTheirPayloads) {
  // Counted before the first node is made, so that after both lists are freed the pool must be
  // back at this number; a lost payload would leave it higher, as would a lost node.
  const int before = actortest::LivePoolBlocks();
  QueuedAction* text = Node(ActionKind::akQuestEvent);
  text->Options = ActionWord::HeapText(DupString("Door is locked"));
  QueuedAction* deferred = Node(ActionKind::akDeferred);
  deferred->Options = 2;
  // This kind keeps its record in Options1 while Options holds a plain number, so the copy has to
  // deal with each word by itself.
  deferred->Options1 = OwnedWord(NewPayload<ContextActionOrder>());
  deferred->Options1.AsRecord<ContextActionOrder>()->PocketType = 12;
  QueuedAction* put = Node(ActionKind::akPutDown);
  put->Options = OwnedWord(NewPayload<PutDownOrder>());
  // Linked by hand, since the lists are to be copied and freed without any actor or queue taking
  // part.
  text->next = deferred;
  deferred->next = put;
  QueuedAction* copy = CloneActionList(text);
  ASSERT_EQ(CountActions(copy), 3);
  EXPECT_STREQ(copy->Options.AsText(), "Door is locked");
  // Equal text at a different address shows that the string was duplicated and not shared.
  EXPECT_NE(copy->Options.AsText(), text->Options.AsText());
  EXPECT_EQ(copy->next->Options1.AsRecord<ContextActionOrder>()->PocketType, 12);
  // A put-down order points back to the node it belongs to. The copy's order must name the copied
  // node, or it would point into the original list, which is freed next.
  EXPECT_EQ(copy->next->next->Options.AsRecord<PutDownOrder>()->Owner, copy->next->next);
  // The original goes first, so reading the copy afterwards would touch freed memory if any text
  // were shared.
  FreeActionList(&text);
  EXPECT_STREQ(copy->Options.AsText(), "Door is locked");
  FreeActionList(&copy);
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

TEST_F(ActionOps, EstimatesFollowLoadFatigueAndPose) {
  ZMonster* a = Actor();
  // Builds a node with time 0 and the animation state in Options, asks for the estimate and frees
  // the node. Nothing is queued, so the calls do not affect one another and depend only on the
  // actor's present condition.
  auto est = [&](ActionKind kind, int state, Vec3 from, Vec3 to) {
    QueuedAction* n = Node(kind, 0, from, to);
    n->Options = state;
    const float t = EstimateActionDuration(a, n);
    DestroyQueuedAction(n, true);
    return t;
  };
  const float walk = est(ActionKind::akStep, asWalkStand, {0, 0, 0}, {10, 0, 0});
  // Over the same 10 metres a step-turn takes 0.3 of the walk's time, hence the factor of 10/3.
  EXPECT_NEAR(est(ActionKind::akStepTurn, asWalkStand, {0, 0, 0}, {10, 0, 0}) * 3.3333333f, walk, 1e-4f);
  // Turning left and right by pi: the one from the greater yaw takes 1.3 times.
  const float right = est(ActionKind::akTurn, asTurnL15Stand, {0, kPi, 0}, {0, 0, 0});
  const float left = est(ActionKind::akTurn, asTurnL15Stand, {0, 0, 0}, {0, kPi, 0});
  EXPECT_NEAR(right / left, 1.3f, 1e-4f);
  // Lying, the soldier turns slower (its own speeds and the stance factor).
  EXPECT_GT(est(ActionKind::akTurn, asTurnL15Lay, {0, 0, 0}, {0, kPi, 0}), left);
  // Fatigue: PH at -InitPH walks at 1/1.6 of the fresh speed.
  a->BodyInfo.PH = -a->BodyInfo.InitPH;
  // The walk measured earlier was taken fresh, so the ratio of the two times is the slowdown
  // itself.
  EXPECT_NEAR(est(ActionKind::akStep, asWalkStand, {0, 0, 0}, {10, 0, 0}) / walk, 1.6f, 1e-4f);
  // Side steps ignore it.
  const float side = est(ActionKind::akStep, asStepLStand, {0, 0, 0}, {10, 0, 0});
  // Back to full stamina: the side step has to take the same time at both ends of the PH range.
  a->BodyInfo.PH = a->BodyInfo.InitPH;
  EXPECT_NEAR(est(ActionKind::akStep, asStepLStand, {0, 0, 0}, {10, 0, 0}), side, 1e-4f);
  // An actor with no stamina at all still gets finite times.
  a->BodyInfo.InitPH = 0;
  // Any share of PH over InitPH would be -5 / 0 here, so the estimate needs an answer that does
  // not rest on that division.
  a->BodyInfo.PH = -5;
  EXPECT_TRUE(std::isfinite(est(ActionKind::akStep, asWalkStand, {0, 0, 0}, {10, 0, 0})));
  // Fixed kinds.
  struct Case {
    ActionKind kind;
    float time;
  };
  // These nodes have state 0 and no distance, so the result depends on the kind alone. A number
  // with no timing of its own gives 0.
  for (const Case& c : {Case{ActionKind::akPose, kTimeFromAnimation}, Case{ActionKind::akWait, 0.02f},
                        Case{ActionKind::akWeaponCheck, 0.5f}, Case{static_cast<ActionKind>(30), 0.0f},
                        Case{ActionKind::akDoor, kTimeFromAnimation}, Case{ActionKind::akQuestEvent, 0.02f}})
    EXPECT_FLOAT_EQ(est(c.kind, 0, {}, {}), c.time) << KindNumber(c.kind);
}

// Going from pose 0 to pose 2 with gait 1 passes through pose 1, and each stance is entered with
// gait 0 before the gait changes. One request so becomes four nodes: (1,0), (1,1), (2,0), (2,1).
TEST_F(ActionOps, PoseChangesGoOneStanceAtATime) {
  ZMonster* a = Actor();
  a->CurrentPose = 0;
  a->m_CurWalkType = 0;
  a->m_Queue.QueueActions(Pose(2, 1));
  std::vector<std::pair<int, int>> poses;
  for (QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
    ASSERT_EQ(n->WType, ActionKind::akPose);
    EXPECT_EQ(n->Options1.Int(), 1);
    const auto* p = n->Options.AsRecord<PoseChange>();
    poses.push_back({p->Pose, p->WalkType});
  }
  EXPECT_EQ(poses, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // The same pose and gait again is dropped.
  a->m_Queue.QueueActions(Pose(2, 1));
  // The request is compared with the end of the queue, (2,1), and not with the actor, who is still
  // at (0,0). Measured against the actor it would have been queued again.
  EXPECT_EQ(CountActions(a->m_Queue.Actions), 4);
}

// QueueActions compares each new node with the state the queue will end in and puts the missing
// pose changes, turns and legs in front of it.
TEST_F(ActionOps, FittingInsertsWhatTheQueueEndLacks) {
  struct Case {
    const char* name;
    int pose;
    float yaw;
    // The nodes are made once with the table and handed to a queue by their case, so a case can
    // run only once.
    std::vector<QueuedAction*> nodes;
    std::vector<ActionKind> kinds;
  };
  auto step = [](Vec3 from, Vec3 to) {
    QueuedAction* s = Node(ActionKind::akStep, 1, from, to);
    // The state in Options makes this a standing walk, which matches the standing actors in the
    // leg cases.
    s->Options = asWalkStand;
    return s;
  };
  // Yaw 0 faces +z here when the leg needs no turn.
  Vec3 ahead;
  {
    Vec3 from{0, 0, 0}, to;
    // Takes the yaw from the code that builds turns, so the table does not depend on which way yaw
    // 0 points.
    ComputeTurn(from, {0, 0, 0}, {0, 0, 5}, 0, to);
    ahead = to;
  }
  // In the second case the actor is at the origin facing +z, but the leg begins at x = 3. He turns
  // toward +x, walks there, turns back to +z and then walks the leg, which gives four nodes for
  // one.
  const Case cases[] = {
      {"a leg from here the way the actor faces", 2, ahead.y, {step({0, 0, 0}, {0, 0, 5})}, {ActionKind::akStep}},
      {"a leg that starts elsewhere",
       2,
       ahead.y,
       {step({3, 0, 0}, {3, 0, 5})},
       {ActionKind::akTurn, ActionKind::akStep, ActionKind::akTurn, ActionKind::akStep}},
      {"a pick-up while standing crouches first",
       2,
       0,
       {Node(ActionKind::akPickUp)},
       {ActionKind::akPose, ActionKind::akPickUp}},
      {"a step-turn while lying sits up",
       0,
       0,
       {Node(ActionKind::akStepTurn)},
       {ActionKind::akPose, ActionKind::akStepTurn}},
  };
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    a->CurrentPose = c.pose;
    a->m_Angles = {0, c.yaw, 0};
    QueuedAction* list = nullptr;
    // The append returns the head, so the empty list of the first pass needs no special case.
    for (QueuedAction* n : c.nodes) list = AppendActionList(list, n);
    a->m_Queue.QueueActions(list);
    EXPECT_EQ(QueuedKinds(a), c.kinds) << c.name;
  }
}

TEST_F(ActionOps, TurnsTakeTheShortWayAndLaddersDropTheRest) {
  ZMonster* a = Actor();
  a->m_Angles = {0, 0.1f, 0};
  QueuedAction* turn = Node(ActionKind::akTurn, 1, {0, 0.1f, 0}, {0, 6.2f, 0});
  turn->Options = asTurnL15Stand;
  a->m_Queue.QueueActions(turn);
  // From 0.1 up to 6.2 would be a turn of 6.1 radians. Taking off a full circle gives about
  // -0.083, a turn of only 0.18 the other way. The destination is rewritten and may therefore be
  // negative.
  EXPECT_NEAR(a->m_Queue.Actions->Destination.y, 6.2f - kTwoPi, 1e-5f);

  ZMonster* b = Actor("Venn");
  // Ladder numbers begin at 0, so this puts the actor on the first one; -1 means no ladder.
  b->m_Path.OnLadderID = 0;
  QueuedAction* list = Node(ActionKind::akShot);
  // The hold follows a node that is refused and is still kept, so each node is judged by itself
  // and the head of the list can change.
  list->next = Node(ActionKind::akHold);
  b->m_Queue.QueueActions(list);
  EXPECT_EQ(QueuedKinds(b), (std::vector<ActionKind>{ActionKind::akHold}));
}

TEST_F(ActionOps, SetPoseDropsChangesThereAndBack) {
  // Only unstarted pose changes queued and the actor already as asked: cleared.
  ZMonster* a = Actor();
  Append(a, Pose(1, 0));
  Append(a, Pose(2, 0));
  // A new actor stands at pose 2, gait 0. Neither queued change has begun, so both can go without
  // leaving him between two stances.
  a->m_Queue.SetPose(2, 0, false);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);

  // With now: sit then stand behind each other on a standing actor go.
  ZMonster* b = Actor("Quist");
  b->m_Queue.QueueActions(Pose(1, 0));
  // The queued sit and the requested stand cancel out. Without the check the actor would sit down
  // and get up again for nothing.
  b->m_Queue.SetPose(2, 0, true);
  EXPECT_EQ(b->m_Queue.Actions, nullptr);

  // Nothing queued and nothing to change: nothing happens.
  ZMonster* c = Actor("Lorne");
  c->m_Queue.SetPose(2, 0, false);
  EXPECT_EQ(c->m_Queue.Actions, nullptr);
}

// The walk type shifts the heading from the bearing of the point, so that the actor ends up at the
// point by stepping backward or sideways.
TEST_F(ActionOps, TurnToFacesAwayForBackStepsAndSidewaysForSideSteps) {
  struct Case {
    int walk;
    float offset;  // from the bearing of the point
  };
  // The offset for type 4 is about 0.0003 short of a quarter turn, less than the tolerance of
  // 0.001 used below.
  for (const Case& c : {Case{0, 0}, Case{3, kPi}, Case{4, 1.5704823f}}) {
    ZMonster* a = Actor();
    a->m_Angles = {0, 0.3f, 0};
    QueuedAction* n = a->m_Queue.TurnTo({5, 0, 5}, c.walk, true);
    ASSERT_NE(n, nullptr);
    Vec3 from = a->m_Angles, straight;
    ComputeTurn(from, a->m_Position, {5, 0, 5}, 0, straight);
    // The remainder folds the difference into -pi to pi, so headings a full circle apart count as
    // equal. Taking the absolute value means the side is not checked, only the size of the offset.
    const float d = std::fabs(std::remainder(n->Destination.y - straight.y, kTwoPi));
    EXPECT_NEAR(d, c.offset, 1e-3f) << c.walk;
  }
}

TEST_F(ActionOps, VictoryPoseOnlyForAStandingActorAtEase) {
  ZMonster* a = Actor();
  a->m_Queue.QueueVictoryPose(2);
  ASSERT_NE(a->m_Queue.Actions, nullptr);
  EXPECT_EQ(a->m_Queue.Actions->WType, ActionKind::akVictory);
  EXPECT_FLOAT_EQ(a->m_Queue.Actions->Time, 2);
  ZMonster* b = Actor("Lorne");
  // Pose 1 is not standing, so the request is dropped; no pose change is queued to get him up
  // first.
  b->CurrentPose = 1;
  b->m_Queue.QueueVictoryPose(2);
  EXPECT_EQ(b->m_Queue.Actions, nullptr);
}

// Every kind written, read and written again gives the same text; actor
// names stay GUMIDs.
TEST_F(ActionOps, EveryKindSavedAndLoaded) {
  ZMonster* a = Actor();
  ZMonster* other = Actor("Dunn");
  // Kinds are appended in number order, so a node's place in the list is also its kind number. The
  // checks after loading rely on that.
  for (int number = 0; number < kActionKindCount; ++number) {
    const auto kind = static_cast<ActionKind>(number);
    QueuedAction* n = Node(kind, 0.5f, {1, 2, 3}, {4, 5, 6});
    // Different from Time, so a load that mixed up the two fields or copied one into the other
    // would show in the second text.
    n->InitTime = 0.75f;
    n->Options = 7;
    // The size says whether Options of this kind holds a record. If not, the plain 7 set above
    // stays unless a line below replaces it.
    const int first = PayloadSize(kind, false);
    if (first > 0) {
      void* block = SmallBlockPool::Alloc(std::size_t(first));
      // Pool memory is not cleared, and stray bytes would be written out as values. Zeros also
      // pass the check on the aiming type when the record is read.
      std::memset(block, 0, std::size_t(first));
      n->Options = ActionWord::PoolRecord(block);
    }
    if (kind == ActionKind::akPose) *n->Options.AsRecord<PoseChange>() = {1, 6};
    if (kind == ActionKind::akAim) n->Options.AsRecord<AimOrder>()->Target = ActionWord::Actor(other);
    if (kind == ActionKind::akShot || kind == ActionKind::akPush || kind == ActionKind::akFirstAid ||
        kind == ActionKind::akTalk || kind == ActionKind::akThrowToActor)
      n->Options = ActionWord::Actor(other);
    // The quotation marks inside the text have to be escaped on writing, or the reader would end
    // the string too early.
    if (kind == ActionKind::akQuestEvent) n->Options = ActionWord::HeapText(DupString("Killed \"enemy\""));
    if (kind == ActionKind::akWait) n->Options1 = ActionWord::Actor(other);
    // The kinds that keep a record in the second word get it here, since the size asked for above
    // covers only Options.
    if (kind == ActionKind::akStepTurn) n->Options1 = OwnedWord(NewPayload<TurnAngles>());
    if (kind == ActionKind::akDeferred) n->Options1 = OwnedWord(NewPayload<ContextActionOrder>());
    if (kind == ActionKind::akLadderClimb) n->Options1 = 3;
    if (kind == ActionKind::akGraphCommand) n->Options1 = 1;  // a step command; Options names the node
    Append(a, n);
  }
  a->m_Queue.LastPerformedAction = ActionKind::akDoor;
  std::string first, second;
  {
    // The inner block ends the writer before the string is read, so nothing it might still hold is
    // missed.
    TextWriter w(&first);
    WriteActionQueue(w, *a);
  }
  ZMonster* b = Actor("Quist");
  // The reader gets a pointer into this string, which therefore stays unchanged until reading is
  // over.
  TextReader r(first.data(), first.size(), false);
  ASSERT_TRUE(ReadActionQueue(r, *b));
  EXPECT_EQ(CountActions(b->m_Queue.Actions), kActionKindCount);
  EXPECT_EQ(b->m_Queue.LastPerformedAction, ActionKind::akDoor);
  {
    TextWriter w(&second);
    WriteActionQueue(w, *b);
  }
  // This catches what the reader loses or alters. Something the writer leaves out would be missing
  // from both texts, so loaded nodes are also looked at directly below.
  EXPECT_EQ(first, second);
  // Eight steps from the head reach kind number 8, whose Options names an actor. The saved GUMID
  // has to lead back to the same living man.
  EXPECT_STREQ(b->m_Queue.Actions->next->next->next->next->next->next->next->next->Options.AsActor()->Name, "Dunn");
  // A graph command keeps the node it names and what it is.
  const QueuedAction* command = b->m_Queue.Actions;
  while (command && command->WType != ActionKind::akGraphCommand) command = command->next;
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Options.Int(), 7);
  EXPECT_EQ(command->Options1.Int(), 1);
}

TEST_F(ActionOps, DamagedRecordsAreLeftOut) {
  ZMonster* a = Actor();
  // Of the five records the first and last are sound. The second has an unknown kind, the third a
  // pose out of range and the fourth a time that is not a number. The count at the top is far
  // above the records present, so reading must stop at the real end.
  const std::string text =
      "Actions ActionsCount 9999999\n"
      "WType 0 Time 1 Origin 0 0 0 Destination 1 0 0 Options 135 InitTime 1 Breakable 1 Deletable 1\n"
      "WType 99 Time 1\n"
      "WType 3 Time 1 Origin 0 0 0 Destination 0 0 0 Options 1 Pose 9 WalkType 0 InitTime 1 Breakable 0 "
      "Deletable 1\n"
      "WType 5 Time nan Origin 0 0 0 Destination 0 0 0 Options 0 InitTime 1 Breakable 0 Deletable 1\n"
      "WType 1 Time 2 Origin 0 0 0 Destination 0 1 0 Options 118 InitTime 2 Breakable 1 Deletable 1\n"
      "LastPerformedAction 77\n";
  TextReader r(text.data(), text.size(), false);
  // A bad record does not fail the load. It must still be read past completely, or the sound turn
  // at the end would be lost with it.
  ASSERT_TRUE(ReadActionQueue(r, *a));
  EXPECT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akTurn}));
  EXPECT_EQ(a->m_Queue.LastPerformedAction, ActionKind::akHold);  // 77 is no kind
}

TEST_F(ActionOps, AnAimRecordNamesAKnownAimingType) {
  ZMonster* a = Actor();
  QueuedAction* n = Node(ActionKind::akAim, 0.5f, {1, 2, 3}, {4, 5, 6});
  auto* order = NewPayload<AimOrder>();
  order->AimKind = WeaponAim::Aimed;
  n->Options = OwnedWord(order);
  Append(a, n);
  std::string saved;
  {
    TextWriter w(&saved);
    WriteActionQueue(w, *a);
  }
  // The searched piece is 11 characters long: the name, two spaces, the digit and a space. The
  // replacement below cuts out exactly that many.
  const std::size_t at = saved.find("AimKind  3 ");
  ASSERT_NE(at, std::string::npos) << saved;
  struct Case {
    const char* kind;
    bool kept;
  } const cases[] = {{"0", true}, {"1", true}, {"5", true}, {"-1", false}, {"6", false}, {"99", false}};
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the saved text, so the position found above stays
    // valid although "-1" and "99" are longer than one digit.
    std::string text = saved;
    text.replace(at, 11, std::string("AimKind  ") + c.kind + " ");
    ZMonster* b = Actor("Quist");
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(ReadActionQueue(r, *b));
    // Types 0 to 5 are accepted. Any other drops the whole action instead of keeping it with a
    // default, and the line below may read the head only when it was kept.
    ASSERT_EQ(CountActions(b->m_Queue.Actions), c.kept ? 1 : 0) << c.kind;
    if (c.kept) EXPECT_EQ(int(b->m_Queue.Actions->Options.AsRecord<AimOrder>()->AimKind), std::atoi(c.kind));
    FreeActionList(&b->m_Queue.Actions);
  }
}

}  // namespace

namespace {

// The frame: queues stepped over game time, one update per actor.
TEST_F(ActionOps, TenMetresTakeTenMetresOverTheSpeed) {
  ZMonster* a = Actor();
  a->m_Angles = {0, 0, 0};
  QueuedAction* step = Node(ActionKind::akStep, 0, {0, 0, 0}, {10, 0, 0});
  step->Options = asWalkStand;
  // The node was made with time 0, so its duration has to be worked out before it is queued and
  // run.
  SetActionDuration(a, step);
  const float expected = 10 / GetMoveSpeed(a, KindNumber(ActionKind::akStep), 0, 2);
  a->m_Queue.QueueActions(step);  // a turn toward +x comes first
  ASSERT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akTurn, ActionKind::akStep}));
  // Read before the first update, because running the turn counts its Time down.
  const float turn = a->m_Queue.Actions->Time;
  const float frame = 1.0f / 60;
  int frames = 0;
  // At most 3600 frames, one minute of game time, so a queue that never empties fails the test
  // instead of hanging it.
  while (a->m_Queue.Actions && frames < 60 * 60) {
    a->Update(frame, frame);
    ++frames;
  }
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  // Turn and step can each end partway through a frame, which allows one frame of error for each.
  EXPECT_NEAR(frames * frame, turn + expected, 2 * frame);
  EXPECT_NEAR(a->m_Position.x, 10, 1e-3f);
  EXPECT_EQ(a->m_Queue.LastPerformedAction, ActionKind::akStep);
}

TEST_F(ActionOps, AnAimIsLetGoOnlyWhenTheHandsHoldNoWeapon) {
  struct Case {
    const char* item;  // in hands, or nothing
    WeaponAim aimAfter;
  } cases[] = {{nullptr, WeaponAim::None}, {"Medkit", WeaponAim::None}, {"Rifle", WeaponAim::Aimed}};
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    a->Inventory = world.neighbours.CreateDollPocketSet(a);
    // The Medkit fills the hands without being a weapon, so it tells "hands empty" apart from "no
    // weapon in hand".
    if (c.item) actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = actortest::NewItem(c.item);
    a->m_Aim.m_AimKind = WeaponAim::Aimed;
    // Half a second is far longer than the one frame run here, so the wait is still queued when
    // the aim is checked.
    a->m_Queue.QueueActions(Node(ActionKind::akWait, 0.5f));
    a->Update(1.0f / 60, 1.0f / 60);
    EXPECT_EQ(a->m_Aim.m_AimKind, c.aimAfter) << (c.item ? c.item : "empty hands");
    a->m_Queue.ClearActions(true);
  }
}

// An unbreakable head blocks item handling unless it is inventory work itself. A ladder, sleep or
// a hand-over to another actor blocks it whatever the head allows.
TEST_F(ActionOps, ItemsAreHandledOnlyWhenTheActorIsFreeForThem) {
  struct Case {
    const char* name;
    std::optional<ActionKind> head;
    bool breakable;
    std::optional<ActionKind> later;
    int ladder;
    bool asleep;
    bool can;
  } cases[] = {
      {"nothing to do", {}, false, {}, -1, false, true},
      {"a breakable walk", ActionKind::akStep, true, {}, -1, false, true},
      {"an unbreakable pose change", ActionKind::akPose, false, {}, -1, false, false},
      {"inventory work", ActionKind::akInventory, false, {}, -1, false, true},
      {"a pocket transfer", ActionKind::akPocketTransfer, false, {}, -1, false, true},
      {"on a ladder", {}, false, {}, 0, false, false},
      {"asleep", {}, false, {}, -1, true, false},
      {"a hand-over behind a walk", ActionKind::akStep, true, ActionKind::akThrowToActor, -1, false, false},
      {"a hand-over at the head", ActionKind::akThrowToActor, true, {}, -1, false, false},
  };
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    if (c.head) {
      QueuedAction* n = Node(*c.head);
      n->Breakable = c.breakable ? 1 : 0;
      Append(a, n);
    }
    // Placed behind a breakable walk that would allow handling by itself, so the answer has to
    // come from looking past the head.
    if (c.later) Append(a, Node(*c.later));
    a->m_Path.OnLadderID = c.ladder;
    a->BodyInfo.IsSleepingNow = c.asleep;
    EXPECT_EQ(a->m_Queue.CanHandleItems(), c.can) << c.name;
    // The actor stays in the world after his case, so he is taken off the ladder and woken before
    // the next one is made.
    a->m_Path.OnLadderID = -1;
    a->BodyInfo.IsSleepingNow = false;
    FreeActionList(&a->m_Queue.Actions);
  }
}

// A computer-side member answers an event key once until its queue next
// runs empty, whoever raised it; the player's men keep no such list.
TEST_F(ActionOps, AnEventKeyCountsOnceUntilTheQueueRunsEmpty) {
  // Despite its name this actor is on the player's side, so its event is refused and no list is
  // kept for it.
  ZMonster* bot = Actor("Raider");
  ZMonster* quist = Actor("Quist");
  const int side = world.AddSide(false, atHostile);
  ZMonster* raider = world.Make("Pike", side);
  // This flag on the side is set before any event is raised; the raider's keys are accepted with
  // it on.
  world.mp.Side(side)->m_Player.ai = true;
  EXPECT_FALSE(bot->m_Perception.AddPendingEvent(3, quist)) << "the player's side";
  EXPECT_EQ(bot->m_Perception.GetGroupUnitValue(), -1);
  EXPECT_TRUE(raider->m_Perception.AddPendingEvent(3, quist));
  // Only the key identifies an event. The source is stored with it but does not make a second
  // entry.
  EXPECT_FALSE(raider->m_Perception.AddPendingEvent(3, bot)) << "the same key from another source";
  EXPECT_TRUE(raider->m_Perception.AddPendingEvent(4, bot));
  ASSERT_EQ(raider->m_Perception.m_PendingEvents.size(), 2u);
  EXPECT_EQ(raider->m_Perception.m_PendingEvents.back().key, 4) << "in the order raised";
  raider->m_Queue.QueueActions(Node(ActionKind::akWait, 1));
  // Freeing the list is a request that does nothing while actions are queued. Otherwise the same
  // event could be answered again in the middle of the answer to it.
  raider->m_Perception.FreePendingList();
  EXPECT_FALSE(raider->m_Perception.AddPendingEvent(3, quist)) << "kept while the queue runs";
  raider->m_Queue.ClearActions(true);
  raider->m_Perception.FreePendingList();
  EXPECT_TRUE(raider->m_Perception.m_PendingEvents.empty());
  EXPECT_TRUE(raider->m_Perception.AddPendingEvent(3, quist)) << "accepted again once the queue ran empty";
  // A source that leaves the world leaves no dangling name behind.
  world.actors.erase(std::find(world.actors.begin(), world.actors.end(), quist));
  world.mp.RemoveMember(quist->SideIndex, quist);
  delete quist;
  // The event itself stays and its key still counts as seen; only the source is cleared.
  ASSERT_EQ(raider->m_Perception.m_PendingEvents.size(), 1u);
  EXPECT_EQ(raider->m_Perception.m_PendingEvents.front().source, nullptr);
}

// The level graph counts the members on each danger channel; a count that
// is already 0 stays 0 when a member leaves it.
TEST_F(ActionOps, AMemberMovingBetweenChannelsMovesTheGraphsCounts) {
  CollisionWorld level;
  level.m_Graph = std::make_unique<NavGraph>(0);
  NavGraph& graph = *level.m_Graph;
  // The current level is global state and this one is local, so the old one is remembered and put
  // back before the test ends.
  CollisionWorld* before = CurrentCollisionWorld();
  SetCurrentCollisionWorld(&level);
  ZMonster* a = Actor();
  a->m_Perception.SetOccupiedZone(2);
  EXPECT_EQ(graph.m_SlotUsers[2], 1);
  // Changing channel takes one user off the old and adds one to the new: channel 2 goes from 1 to
  // 0, channel 5 from 0 to 1.
  a->m_Perception.SetOccupiedZone(5);
  EXPECT_EQ(graph.m_SlotUsers[2], 0);
  EXPECT_EQ(graph.m_SlotUsers[5], 1);
  // Set to 0 while the member is still on channel 5, as if the counts had been reset. Simply
  // subtracting one on leaving would give -1.
  graph.m_SlotUsers[5] = 0;
  a->m_Perception.SetOccupiedZone(0);
  EXPECT_EQ(graph.m_SlotUsers[5], 0) << "never below 0";
  EXPECT_EQ(a->m_Path.m_NavSlot, 0);
  a->m_Perception.SetOccupiedZone(99);
  EXPECT_EQ(a->m_Path.m_NavSlot, 0) << "a channel the graph does not have";
  SetCurrentCollisionWorld(before);
}

// A recording notes every queue the dispatcher runs and every action that
// ends; a playback leaves finished actions of the replicated kinds to the
// recorded stream and ends the actor's own (a wait) itself.
TEST_F(ActionOps, TheRecorderNotesQueuesAndFinishedActions) {
  // Mode 1 records, 2 and 3 play back and 0 does neither. A wait ends locally in every mode, while
  // a finished turn stays queued in modes 2 and 3.
  struct Case {
    int recorder;
    ActionKind kind;
    bool noted, popped;
  } cases[] = {{0, ActionKind::akWait, false, true},  {1, ActionKind::akWait, true, true},
               {2, ActionKind::akWait, false, true},  {3, ActionKind::akWait, false, true},
               {2, ActionKind::akTurn, false, false}, {3, ActionKind::akTurn, false, false},
               {0, ActionKind::akTurn, false, true}};
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    world.neighbours.recorder = c.recorder;
    // The fake neighbours collect calls across cases, so the list is emptied for the counts to
    // belong to this case alone.
    world.neighbours.calls.clear();
    // A turn of more than ten degrees is replicated.
    QueuedAction* wait = Node(c.kind, 0.01f, {}, {0, 1.0f, 0});
    a->m_Queue.QueueActions(wait);
    // One second of updates for an action of 0.01 seconds. An action still queued afterwards was
    // held back on purpose and not for lack of time.
    for (int i = 0; i < 30; ++i) a->Update(1.0f / 30, 1.0f / 30);
    EXPECT_EQ(world.neighbours.Count("RecordQueuedActions") > 0, c.noted) << "recorder " << c.recorder;
    // The queue may be noted frame after frame, but the end of one action is noted exactly once.
    EXPECT_EQ(world.neighbours.Count("RecordFinishedAction"), c.noted ? 1 : 0) << "recorder " << c.recorder;
    EXPECT_EQ(a->m_Queue.Actions == nullptr, c.popped) << "recorder " << c.recorder << " kind " << KindNumber(c.kind);
    a->m_Queue.ClearActions(true);
  }
  world.neighbours.recorder = 0;
}

// The recording tells heads apart by node, not by place: a head cleared and
// a new one of the same kind made in its freed block is a new action, and
// the old one's end is never taken for the new one's.
TEST_F(ActionOps, ANewHeadInTheBlockOfAFreedOneIsRecordedAsNew) {
  struct SavingHooks : RecorderHooks {
    // Recording starts from a saved game, and one byte is enough to let it begin here.
    bool SaveStartingGame(std::vector<std::uint8_t>& out) override {
      out = {1};
      return true;
    }
    // The leading colons pick the free function; without them the method would call itself
    // forever.
    void ForgetRecordedActions() override { ::ForgetRecordedActions(); }
  } hooks;
  SetRecorderHooks(&hooks);
  GamePlayRecorder& rec = TheRecorder();
  rec.SetFileName("heads");
  ASSERT_TRUE(rec.StartRecording());
  // Lists the kinds of the records added since the given index, so each step below takes the
  // record count first and then checks only what it added itself.
  const auto kindsSince = [&rec](std::size_t from) {
    std::vector<int> kinds;
    for (std::size_t i = from; i < rec.Records().size(); ++i) kinds.push_back(rec.Records()[i].Kind());
    return kinds;
  };
  const int kStarted = int(RecordKind::kActionStarted), kReplaced = int(RecordKind::kActionReplaced),
            kFinished = int(RecordKind::kActionFinished), kPlace = int(RecordKind::kPosition);
  ZMonster* a = Actor();
  // Set directly, so the queue holds exactly this node and no fitted turn adds records of its own.
  a->m_Queue.Actions = Node(ActionKind::akStep, 1, {}, {1, 0, 0});
  std::size_t from = rec.Records().size();
  RecordQueuedActions(*a);
  EXPECT_EQ(kindsSince(from), (std::vector<int>{kPlace, kStarted}));
  from = rec.Records().size();
  RecordQueuedActions(*a);
  EXPECT_EQ(kindsSince(from), std::vector<int>{}) << "the same head is recorded once";

  // Kept for comparing addresses only; the next line frees the node, and the pointer is not
  // followed after that.
  const QueuedAction* old = a->m_Queue.Actions;
  a->m_Queue.ClearActions(true);
  a->m_Queue.Actions = Node(ActionKind::akStep, 1, {}, {2, 0, 0});
  // The test means something only if the new node lies at the old address, so this is asserted
  // before going on.
  ASSERT_EQ(a->m_Queue.Actions, old) << "the pool did not give the freed block back";
  from = rec.Records().size();
  RecordQueuedActions(*a);
  // The replaced old head gives a record and a place, then the new head gives the same pair as the
  // first one did. A recorder that compared addresses would have written nothing.
  EXPECT_EQ(kindsSince(from), (std::vector<int>{kReplaced, kPlace, kPlace, kStarted}));
  from = rec.Records().size();
  RecordActionFinished(*a);
  EXPECT_EQ(kindsSince(from), std::vector<int>{kFinished});

  // A recorded head cleared and a new one made in its block, not seen by
  // the recorder yet: its end is not the recorded head's.
  a->m_Queue.ClearActions(true);
  a->m_Queue.Actions = Node(ActionKind::akStep, 1, {}, {3, 0, 0});
  RecordQueuedActions(*a);
  a->m_Queue.ClearActions(true);
  a->m_Queue.Actions = Node(ActionKind::akStep, 1, {}, {4, 0, 0});
  ASSERT_EQ(a->m_Queue.Actions, old);
  from = rec.Records().size();
  // The last head the recorder saw is the one going to x = 3. The one going to x = 4 was never
  // started in the recording, so ending it must write nothing, although address and kind match.
  RecordActionFinished(*a);
  EXPECT_EQ(kindsSince(from), std::vector<int>{});
  rec.Stop(false);
  rec.ClearQueue();
  a->m_Queue.ClearActions(true);
  // The hooks object is local, so the recorder must let go of it before the test returns.
  SetRecorderHooks(nullptr);
}

// A played end of a recorded head runs it out and leaves the man holding his
// aim until the next recorded head; a dead man holds nothing.
TEST_F(ActionOps, APlayedEndOfAHeadLeavesTheManHoldingHisAim) {
  struct Case {
    const char* name;
    bool dead;
    Vec3 at;  // the dead man falls where he lies
    std::vector<ActionKind> after;
  } cases[] = {{"alive", false, {1, 0, 0}, {ActionKind::akHold}}, {"dead", true, {0, 0, 0}, {}}};
  for (const Case& c : cases) {
    ZMonster* a = Actor();
    a->m_Queue.Actions = Node(ActionKind::akStep, 1, {0, 0, 0}, {1, 0, 0});
    // Health below 0 makes him dead while his step is still queued.
    if (c.dead) a->BodyInfo.HP = -1;
    std::vector<std::uint8_t> record = {std::uint8_t(RecordKind::kActionFinished)};
    // The GUMID follows the kind byte as four bytes, lowest first: 0x0102 becomes 02 01 00 00.
    // Five zero bytes fill the record up to ten.
    for (int i = 0; i < 4; ++i) record.push_back(std::uint8_t(std::uint32_t(a->GUMID) >> (8 * i)));
    record.insert(record.end(), 5, 0);
    ASSERT_TRUE(PlayActorRecord(record.data(), record.size())) << c.name;
    // No update has run and the step still had its full second. The played end alone takes the
    // living man to x = 1, while the dead one stays at 0.
    EXPECT_EQ(a->m_Position, c.at) << c.name << ": the step is run out";
    EXPECT_EQ(QueuedKinds(a), c.after) << c.name;
    a->m_Queue.ClearActions(true);
  }
}

TEST_F(ActionOps, AHeldWaitKeepsItsPlaceAndItsTime) {
  ZMonster* a = Actor();
  ZMonster* other = Actor("Quist");
  QueuedAction* wait = Node(ActionKind::akWait, 0.1f);
  wait->Options1 = ActionWord::Actor(other);
  a->m_Queue.QueueActions(wait);
  // Thirty frames are 0.5 seconds, five times the wait's own time, so only the named actor can be
  // holding it.
  for (int i = 0; i < 30; ++i) a->Update(1.0f / 60, 1.0f / 60);
  ASSERT_EQ(a->m_Queue.Actions, wait);  // held until something removes it
  a->m_Queue.ClearActions(true);
  // Once the named actor is gone the wait is plain and ends with its time.
  QueuedAction* wait2 = Node(ActionKind::akWait, 0.1f);
  wait2->Options1 = ActionWord::Actor(other);
  a->m_Queue.QueueActions(wait2);
  world.actors.erase(std::find(world.actors.begin(), world.actors.end(), other));
  world.mp.RemoveMember(other->SideIndex, other);
  // From here the GUMID in the wait resolves to no one, and the same node that was held above runs
  // out like a timed wait.
  delete other;
  for (int i = 0; i < 30; ++i) a->Update(1.0f / 60, 1.0f / 60);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
}

TEST_F(ActionOps, PoseChangesTakeEffectWhenTheyEnd) {
  ZMonster* a = Actor();
  a->m_Queue.SetPose(0, 0, false);
  // Lying down from standing passes through the middle stance, so several changes have to finish.
  // The limit of 600 frames, 10 seconds, keeps a stuck queue from looping forever.
  for (int i = 0; i < 600 && a->m_Queue.Actions; ++i) a->Update(1.0f / 60, 1.0f / 60);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_EQ(a->CurrentPose, 0);
}

}  // namespace

namespace {

// One climber per ladder: the second waits at the foot, its leg untouched,
// until the first is off; a ladder the level does not have ends the leg.
TEST_F(ActionOps, ASecondClimberWaitsForTheLadder) {
  CollisionWorld level;
  // One ladder makes 0 the only valid number.
  level.m_Ladders.resize(1);
  CollisionWorld* before = CurrentCollisionWorld();
  SetCurrentCollisionWorld(&level);
  ZMonster* first = Actor("Venn");
  ZMonster* second = Actor("Quist");
  // Being on the ladder is enough to occupy it; the first climber needs no queued action.
  first->m_Path.OnLadderID = 0;
  // A leg of 3 metres up in 2 seconds, with the ladder's number in Options1.
  auto climb = [](int ladder) {
    QueuedAction* c = Node(ActionKind::akLadderClimb, 2, {0, 0, 0}, {0, 3, 0});
    c->Options = 1;
    c->Options1 = ladder;
    return c;
  };
  second->m_Queue.Actions = climb(0);
  for (int i = 0; i < 30; ++i) second->Update(1.0f / 60, 1.0f / 60);
  ASSERT_NE(second->m_Queue.Actions, nullptr);
  // The full 2 seconds are left after half a second of updates, so waiting costs the climber none
  // of his leg.
  EXPECT_FLOAT_EQ(second->m_Queue.Actions->Time, 2);
  EXPECT_EQ(second->m_Position, Vec3());
  first->m_Path.OnLadderID = -1;
  for (int i = 0; i < 30; ++i) second->Update(1.0f / 60, 1.0f / 60);
  EXPECT_EQ(second->m_Path.OnLadderID, 0);
  // Half a second of a 2 second leg is a quarter of 3 metres, about 0.75. The limit of 0.5 leaves
  // room for frames spent getting onto the ladder.
  EXPECT_GT(second->m_Position.y, 0.5f);

  ZMonster* third = Actor("Lorne");
  // Number 5 is past the end of a list of one. A single update must drop the leg, since waiting
  // for such a ladder would never end.
  third->m_Queue.Actions = climb(5);
  third->Update(1.0f / 60, 1.0f / 60);
  EXPECT_EQ(third->m_Queue.Actions, nullptr);
  EXPECT_EQ(third->m_Path.OnLadderID, -1);
  SetCurrentCollisionWorld(before);
}

}  // namespace
