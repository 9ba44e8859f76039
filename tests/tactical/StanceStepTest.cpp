// Alt + click's stance steps on a small baked level: a block whose north-east
// corner has a hand-placed mark with two children (one along each face), open
// ground elsewhere. Side, back and forward clicks by direction, the failures
// that queue nothing, the step to a neighbouring mark, the step round the
// corner and the first mark of a route.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "support/QueuedKinds.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/ControllerInternal.h"

namespace {

const QueuedAction* Last(const QueuedAction* list) {
  while (list && list->next) list = list->next;
  return list;
}

using StanceSteps = stancetest::BlockLevel;
using stancetest::Flat;

TEST_F(StanceSteps, ClicksByDirection) {
  // Open ground east of the block, looking north (+z).
  const Vec3 at{8, 0, 4};
  struct Case {
    const char* name;
    float turn, distance;  // from the heading, and how far
    bool result;
    std::optional<ActionKind> kind;  // of every queued node; none: nothing queued
  } cases[] = {
      {"left", 1.5707964f, 2.0f, true, ActionKind::akStep},
      {"right", -1.5707964f, 2.0f, true, ActionKind::akStep},
      {"left within 36 degrees", 1.5707964f + 0.6f, 2.0f, true, ActionKind::akStep},
      {"back", 3.1415927f, 1.5f, true, ActionKind::akStep},
      {"ahead", 0, 2.0f, true, {}},
      {"diagonal", 0.7853982f, 2.0f, true, {}},
      {"the actor's own place", 0, 0, false, {}},
      {"left, closer than half a step", 1.5707964f, 0.02f, false, {}},
      {"back into the block", 3.1415927f, 9.0f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looking east beside the block: a step back runs into it.
    const bool east = std::string(c.name) == "back into the block";
    ZMonster* a = Soldier(east ? Vec3(4, 0, -3) : at, east ? -1.5707964f : 0);
    const Vec3 p = a->m_Position + HeadingDirection(a->m_Angles.y + c.turn) * c.distance;
    EXPECT_EQ(StanceStepToward(*a, p, false), c.result);
    if (!c.kind) {
      EXPECT_EQ(a->m_Queue.Actions, nullptr);
      continue;
    }
    ASSERT_NE(a->m_Queue.Actions, nullptr);
    // The queue may turn the actor first, so that a step off the side
    // axis is still a side step; then only steps.
    std::vector<const QueuedAction*> steps;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
      if (n->WType == ActionKind::akTurn && steps.empty()) continue;
      EXPECT_EQ(n->WType, *c.kind);
      steps.push_back(n);
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front()->Origin, a->m_Position) << "the first step starts where the actor stands";
    const Vec3 end = steps.back()->Destination;
    // Toward the click, never past it by half a step.
    const Vec3 along = HeadingDirection(a->m_Angles.y + c.turn);
    EXPECT_NEAR(Flat(end, a->m_Position + along * Flat(end, a->m_Position)), 0, 1e-3f);
    if (c.turn == 3.1415927f) {
      EXPECT_EQ(steps.size(), 1u);
      EXPECT_EQ(end, p) << "the step back goes to the click";
      continue;
    }
    // Whole side steps, unbreakable.
    const float step = Flat(steps.front()->Destination, steps.front()->Origin);
    ASSERT_GT(step, 0.01f);
    const float count = Flat(end, a->m_Position) / step;
    EXPECT_NEAR(count, std::round(count), 1e-3f) << "a partial step";
    EXPECT_EQ(std::size_t(std::lround(count)), steps.size());
    for (const QueuedAction* n : steps) EXPECT_EQ(n->Breakable, 0);
  }
}

TEST_F(StanceSteps, ReplaceOrAppend) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    ZMonster* a = Soldier({8, 0, 4}, 0);
    a->m_Queue.QueueActions(NewQueuedAction(ActionKind::akWait));
    ASSERT_NE(a->m_Queue.Actions, nullptr);
    ASSERT_TRUE(StanceStepToward(*a, a->m_Position + HeadingDirection(3.1415927f) * 1.5f, false, {.append = append}));
    EXPECT_EQ(QueuedKinds(a->m_Queue.Actions), append
                                                   ? std::vector<ActionKind>({ActionKind::akWait, ActionKind::akStep})
                                                   : std::vector<ActionKind>({ActionKind::akStep}));
  }
}

std::vector<std::string> g_lines;

TEST_F(StanceSteps, AModelWithoutSideStepMotionGivesNoStep) {
  // A model whose side step barely moves: the step length is next to 0 (the
  // search for a whole number of steps never ended before). Logged once.
  ZMonster* a = Soldier({8, 0, 4}, 0);
  ASSERT_NE(a->BodyInstance(), nullptr);
  auto& speeds = const_cast<std::array<float, kActorSpeedCount>&>(a->BodyInstance()->Model().Speeds());
  const float kept = speeds[kSpeedStandStrafe];
  speeds[kSpeedStandStrafe] = 1e-4f;
  g_lines.clear();
  SetLogSink([](const char* line) { g_lines.emplace_back(line); });
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(StanceStepToward(*a, {6, 0, 4}, false));
    EXPECT_EQ(a->m_Queue.Actions, nullptr);
  }
  SetLogSink(nullptr);
  speeds[kSpeedStandStrafe] = kept;
  int told = 0;
  for (const std::string& line : g_lines) told += line.find("Side step of model") != std::string::npos;
  EXPECT_EQ(told, 1);
  // The model as it was: the step is back.
  EXPECT_TRUE(StanceStepToward(*a, {6, 0, 4}, false));
  EXPECT_NE(a->m_Queue.Actions, nullptr);
}

TEST_F(StanceSteps, TheFirstRouteMarkIsTheCorner) {
  // A free straight leg needs no mark; round the block the corner comes first.
  EXPECT_EQ(FindFirstRouteMark({8, 0, 4}, {12, 0, 4}), nullptr);
  EXPECT_EQ(FindFirstRouteMark({1, 0, -2}, {-2, 0, 1.5f}), corner_);
  const NavGraph& g = *level_->m_Graph;
  EXPECT_EQ(g.Node(g.StartSlot()), nullptr) << "the temporary start is left in the graph";
  EXPECT_EQ(g.Node(g.GoalSlot()), nullptr) << "the temporary goal is left in the graph";
}

TEST_F(StanceSteps, AroundTheCorner) {
  // South of the corner along the east face, the click beyond the north face.
  for (bool cornerOnly : {false, true}) {
    SCOPED_TRACE(cornerOnly ? "corner only" : "any step");
    ZMonster* a = Soldier({1, 0, -2}, 0);
    const Vec3 p{-2, 0, 1.5f};
    ASSERT_TRUE(StanceStepToward(*a, p, cornerOnly));
    ASSERT_NE(a->m_Queue.Actions, nullptr);
    const std::vector<ActionKind> kinds = QueuedKinds(a->m_Queue.Actions);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[kinds.size() - 2], ActionKind::akTurn);
    const QueuedAction* out = Last(a->m_Queue.Actions);
    EXPECT_EQ(out->WType, ActionKind::akStepTurn);
    const float d = Diagonal(a);
    EXPECT_LT(Flat(out->Origin, Child(1)->ApproachPoint(d)), 1e-3f) << "from the mark along this face";
    EXPECT_LT(Flat(out->Destination, corner_->ApproachPoint(d)), 1e-3f) << "out to the corner";
    const auto* turn = out->Options1.AsRecord<const TurnAngles>();
    ASSERT_NE(turn, nullptr);
    EXPECT_NEAR(std::fabs(std::remainder(turn->DestinationAngle.y - Vec3YawTo(out->Destination, p), 6.2831853f)), 0,
                1e-3f)
        << "looking at the click";
  }
  // Open ground: no corner, and the corner-only step says so.
  ZMonster* b = Soldier({8, 0, 4}, 0);
  EXPECT_FALSE(StanceStepToward(*b, {6, 0, 4}, true));
  EXPECT_EQ(b->m_Queue.Actions, nullptr);
}

TEST_F(StanceSteps, ToTheNeighbouringMark) {
  // On the corner's mark, a click toward the child along the north face.
  ZMonster* a = Soldier({0, 0, 0}, 0);
  const float d = Diagonal(a);
  a->m_Position = corner_->ApproachPoint(d);
  a->m_Position.y = 0;
  const Vec3 to = Child(-1)->ApproachPoint(d);
  const Vec3 p = a->m_Position + (to - a->m_Position) * 3.0f;
  ASSERT_TRUE(StanceStepToward(*a, p, false));
  ASSERT_EQ(QueuedKinds(a->m_Queue.Actions), std::vector<ActionKind>{ActionKind::akStepTurn});
  const QueuedAction* s = a->m_Queue.Actions;
  EXPECT_LT(Flat(s->Destination, to), 1e-3f);
  // Slower than a plain step there by half.
  QueuedAction* plain = NewQueuedAction(ActionKind::akStepTurn);
  plain->Origin = s->Origin;
  plain->Destination = s->Destination;
  plain->Options = s->Options;
  const Vec3 at = a->m_Position;
  a->m_Position = to;
  SetActionDuration(a, plain);
  a->m_Position = at;
  EXPECT_NEAR(s->Time, plain->Time * 1.5f, 1e-4f);
  DestroyQueuedAction(plain, true);
  // It ends turned back toward the mark it came from.
  const auto* turn = s->Options1.AsRecord<const TurnAngles>();
  ASSERT_NE(turn, nullptr);
  EXPECT_NEAR(
      std::fabs(std::remainder(turn->DestinationAngle.y - Vec3YawTo(to, corner_->ApproachPoint(d)), 6.2831853f)), 0,
      1e-3f);
}

TEST_F(StanceSteps, TheTutorialHearsOfEachStep) {
  struct Case {
    const char* note;
    Vec3 at, click;
    float yaw;
  } cases[] = {
      {"SideStep", {8, 0, 4}, {6, 0, 4}, 0},
      {"BackStep", {8, 0, 4}, {8, 0, 2.5f}, 0},
      {"StepTurn", {1, 0, -2}, {-2, 0, 1.5f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ZMonster* a = Soldier(c.at, c.yaw);
    ASSERT_TRUE(StanceStepToward(*a, c.click, false, {.tutorialNotes = true}));
    const QueuedAction* last = Last(a->m_Queue.Actions);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->WType, ActionKind::akQuestEvent);
    ASSERT_NE(last->Options.AsText(), nullptr);
    EXPECT_STREQ(last->Options.AsText(), c.note);
  }
}

TEST_F(StanceSteps, ALyingActorRollsUnlessAPackHangsOnTheThirdPin) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "a pack on the pin" : "nothing on the pin");
    ZMonster* a = Soldier({8, 0, 4}, 0);
    a->ForcePose(0, 0);
    StanceOptions options;
    options.thirdPinHeld = held;
    EXPECT_EQ(StanceStepToward(*a, {6, 0, 4}, false, options), !held);
    EXPECT_EQ(a->m_Queue.Actions == nullptr, held);
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akStep) EXPECT_EQ(a->MoveClassOfState(n->Options.Int()), 5) << "not a roll";
  }
}

}  // namespace
