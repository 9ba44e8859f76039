// What the order markers show for a queue: footprints along walks, the end
// mark, the turn arrow and the one sign over the head.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "core/Maths.h"

namespace {

// Builds action queues by hand for actors of its own world and collects the markers they produce.
// Nothing runs the queues, so a test sets Time itself to place an actor part of the way through an
// action.
class Markers : public ::testing::Test {
 protected:
  // The actors are still alive here, as members are destroyed after this body; the queue nodes
  // have to go first, while they can be reached through their actors.
  ~Markers() override {
    for (ZMonster* a : world.actors) FreeActionList(&a->m_Queue.Actions);
  }
  // Time equal to InitTime stands for an action that has not begun. A turn keeps its target angles
  // in Destination, not a point.
  static QueuedAction* Node(ActionKind kind, float time = 1, Vec3 from = {}, Vec3 to = {}) {
    QueuedAction* a = NewQueuedAction(kind);
    a->Time = a->InitTime = time;
    a->Origin = from;
    a->Destination = to;
    return a;
  }
  // Storing the returned head also covers an empty queue, where the new node becomes the head.
  static void Append(ZMonster* a, QueuedAction* n) { a->m_Queue.Actions = AppendActionList(a->m_Queue.Actions, n); }
  std::vector<OrderMarker> Collect(ZMonster* a, bool signs = false, bool playback = false) {
    MarkerView view;
    view.signs = signs;
    view.playback = playback;
    std::vector<OrderMarker> out;
    CollectOrderMarkers(*a, view, out);
    return out;
  }
  // Keeps the order of collection, so index i is the i-th footprint along the walk.
  static std::vector<OrderMarker> Of(const std::vector<OrderMarker>& all, int picture) {
    std::vector<OrderMarker> out;
    for (const OrderMarker& m : all)
      if (m.picture == picture) out.push_back(m);
    return out;
  }
  actortest::ActorWorld world;
};

// Two legs of 4 units in 4 s each: a footprint every half second of
// walking (1 unit apart), the first half a second in, one end mark.
TEST_F(Markers, FootprintsHalfASecondApartAndOneEndMark) {
  ZMonster* a = world.Make("Hale");
  Append(a, Node(ActionKind::akStep, 4, {0, 0, 0}, {4, 0, 0}));
  Append(a, Node(ActionKind::akStep, 4, {4, 0, 0}, {4, 0, 4}));
  const auto all = Collect(a);
  const auto steps = Of(all, mpPath);
  // 0.5 .. 3 on the first leg; the second goes on with the carry: 0 .. 3.
  ASSERT_EQ(steps.size(), 13u);
  // 4 units in 4 s is 1 unit a second, so half a second of walking is 0.5 units: index 0 lies at
  // 0.5, index 1 at 1.0 and index 5 at 3.0.
  EXPECT_NEAR(steps[0].position.x, 0.5f, 1e-4f);
  EXPECT_NEAR(steps[0].position.y, 0.05f, 1e-4f);
  EXPECT_NEAR(steps[1].position.x, 1.0f, 1e-4f);
  EXPECT_NEAR(steps[5].position.x, 3.0f, 1e-4f);
  // Index 6 opens the second leg at its start, x = 4 and z = 0; with 6 footprints on the first leg
  // and 7 on this one the total is 13.
  EXPECT_NEAR(steps[6].position.z, 0.0f, 1e-4f);
  EXPECT_NEAR(steps[6].position.x, 4.0f, 1e-4f);
  EXPECT_NEAR(steps[7].position.z, 0.5f, 1e-4f);
  EXPECT_NEAR(steps[7].direction.z, 1.0f, 1e-4f);
  // The corner between the legs gets no end mark; the single one lies at the last destination,
  // raised by 0.05 like the footprints.
  const auto ends = Of(all, mpEndPath);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].position, Vec3(4, 0.05f, 4));
}

TEST_F(Markers, SpacingStaysBetweenPointThreeAndTwoAndAHalfUnits) {
  struct Case {
    // Half a second covers 10 units in the first case, which is cut to 2.5, and 0.05 units in the
    // second, which is raised to 0.3.
    float length, seconds, spacing;
  } cases[] = {{20, 1, 2.5f}, {1, 10, 0.3f}};
  for (const Case& c : cases) {
    ZMonster* a = world.Make("Hale");
    Append(a, Node(ActionKind::akStep, c.seconds, {0, 0, 0}, {c.length, 0, 0}));
    const auto steps = Of(Collect(a), mpPath);
    ASSERT_GE(steps.size(), 2u) << c.length;
    EXPECT_NEAR(steps[1].position.x - steps[0].position.x, c.spacing, 1e-3f) << c.length;
  }
}

TEST_F(Markers, TheWalkedPartOfTheHeadLegHasNoFootprints) {
  ZMonster* a = world.Make("Hale");
  Append(a, Node(ActionKind::akStep, 4, {0, 0, 0}, {4, 0, 0}));
  // Time counts down from InitTime, so 2 s left of 4 puts the actor at x = 2.
  a->m_Queue.Actions->Time = 2;  // half way
  for (const OrderMarker& m : Of(Collect(a), mpPath)) EXPECT_GE(m.position.x, 2.0f - 1e-4f);
}

TEST_F(Markers, ATurnWithItsOwnAnimationAtTheEndGetsTheArrow) {
  ZMonster* a = world.Make("Hale");
  Append(a, Node(ActionKind::akStep, 2, {0, 0, 0}, {2, 0, 0}));
  Append(a, Node(ActionKind::akTurn, 1, {0, 0, 0}, {0, 1.0f, 0}));
  auto arrows = Of(Collect(a), mpTurnArrow);
  ASSERT_EQ(arrows.size(), 1u);
  // The arrow stands where the walk ends, not at the turn's own Origin, which is zero here.
  EXPECT_EQ(arrows[0].position, Vec3(2, 0.05f, 0));
  // The arrow's yaw is the turn's target plus half a turn, 1.0 + pi.
  EXPECT_NEAR(arrows[0].direction.y, 1.0f + 3.14159265f, 1e-4f);
  EXPECT_TRUE(Of(Collect(a, false, true), mpTurnArrow).empty());  // not in playback
  // A turn inside a walk, or one without an animation, has none.
  a->m_Queue.GetLastAction()->Options1 = -1;
  EXPECT_TRUE(Of(Collect(a), mpTurnArrow).empty());
  // Gives the turn its animation back, so that the step added after it is the sole reason for the
  // arrow to vanish.
  a->m_Queue.GetLastAction()->Options1 = 0;
  Append(a, Node(ActionKind::akStep, 2, {2, 0, 0}, {2, 0, 2}));
  EXPECT_TRUE(Of(Collect(a), mpTurnArrow).empty());
}

TEST_F(Markers, OneSignOverTheHeadByTheQueue) {
  struct Case {
    const char* name;
    std::vector<ActionKind> kinds;
    bool signs;
    int aim;
    // The picture of the sign, or -1 where none may appear.
    int expected;
  };
  // A turn ahead of an aim or a shot is passed over, while a walk at the front hides the shot
  // behind it. A hold shows the target when the actor aims and the waiting sign otherwise. The hit
  // reaction is the one case here that shows a sign with signs off.
  const Case cases[] = {
      {"nothing queued, no aim", {}, true, 0, -1},
      {"nothing queued, aiming", {}, true, 3, mpTarget},
      {"nothing queued, signs off", {}, false, 3, -1},
      {"a walk first", {ActionKind::akStep, ActionKind::akShot}, true, 0, -1},
      {"a hold, no aim: waiting", {ActionKind::akHold}, true, 0, mpWait},
      {"a hold while aiming", {ActionKind::akHold}, true, 2, mpTarget},
      {"an aim", {ActionKind::akTurn, ActionKind::akAim}, true, 4, mpAimOpt},
      {"a shot", {ActionKind::akTurn, ActionKind::akShot}, true, 0, mpFires},
      {"a reload", {ActionKind::akReload}, true, 0, mpReload},
      {"a pick-up", {ActionKind::akPickUp}, true, 0, mpPickup},
      {"stunned, signs off", {ActionKind::akHitReaction, ActionKind::akStep}, false, 0, mpShock},
      {"a shot, signs off", {ActionKind::akShot}, false, 0, -1},
  };
  for (const Case& c : cases) {
    ZMonster* a = world.Make("Hale");
    a->m_Aim.m_AimKind = WeaponAim(c.aim);
    for (ActionKind k : c.kinds) Append(a, Node(k, 1, {}, k == ActionKind::akStep ? Vec3(1, 0, 0) : Vec3()));
    const auto all = Collect(a, c.signs);
    // Footprints and arrows are told from the sign by shape; -1 stays when no marker has the head
    // shape.
    int sign = -1;
    for (const OrderMarker& m : all)
      if (m.shape == OrderMarker::kHead) sign = m.picture;
    EXPECT_EQ(sign, c.expected) << c.name;
  }
}

TEST_F(Markers, APoseChangeShowsStandOrSitByItsRank) {
  // Going to a higher pose number, as from 0 to 2, shows Stand; going to a lower one, as from 2 to
  // 1, shows Sit.
  for (const auto& [from, to, expected] : {std::tuple{0, 2, mpStand}, {2, 1, mpSit}, {2, 0, mpSit}}) {
    ZMonster* a = world.Make("Hale");
    a->CurrentPose = from;
    // CurrentPose is set beforehand, as the change queued here starts from it.
    a->m_Queue.SetPose(to, 0, false);
    ASSERT_NE(a->m_Queue.Actions, nullptr);
    int sign = -1;
    for (const OrderMarker& m : Collect(a, true))
      if (m.shape == OrderMarker::kHead) sign = m.picture;
    EXPECT_EQ(sign, expected) << from << " -> " << to;
  }
}

TEST_F(Markers, EveryPictureHasAName) {
  for (int p = 0; p < kMarkerPictureCount; ++p) EXPECT_STRNE(MarkerPictureName(p), "") << p;
  EXPECT_STREQ(MarkerPictureName(mpStand), "TaskSignes\\Stand");
  // One past the last picture gives an empty string and not null, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(MarkerPictureName(kMarkerPictureCount), "");
}

}  // namespace
