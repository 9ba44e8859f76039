// The stance orders of the move mode: Alt + click steps to a neighbouring
// mark with a turn, round a corner, sideways or back; the aim mode's Alt +
// click steps round the corner and fires. The pose and gait changes of the
// HUD's keys.
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "ui/ScreenManager.h"

namespace {

constexpr float kPiF = 3.14159265f;
// A neighbouring mark within this angle of the click is stepped to.
constexpr float kMarkStepAngle = 0.5235988f;
// The corner's mark lies at least this far short of the click.
constexpr float kCornerReach = 0.45f;
// Marks lie this far above the floor they mark (the level's marks are
// lifted so on loading); an actor stands on the floor.
constexpr float kMarkLift = 0.2f;

// The actor's collision box with its bottom raised over steps and its
// sides drawn in, for the stance legs.
BoundBox StepTestBox(ZMonster& a) {
  BoundBox box;
  if (BoundBox* b = a.GetCollisionBox()) box = *b;
  Vec3 lo = box.min, hi = box.max;
  lo.y += 0.1875f;
  for (float Vec3::*axis : {&Vec3::x, &Vec3::z}) {
    lo.*axis += 0.15f;
    hi.*axis -= 0.15f;
    if (lo.*axis > hi.*axis) lo.*axis = hi.*axis - 0.1f;
  }
  return BoundBox(lo, hi);
}

float ActorDiagonal(ZMonster& a) {
  const BoundBox* b = a.GetCollisionBox();
  return b ? b->diagonal : BoundBox().diagonal;
}

bool SweepHits(const Vec3& from, const Vec3& to, const BoundBox& box) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return true;
  Vec3 a = from, b = to;
  return w->TestSweptBox(a, b, box.min, box.max, nullptr, nullptr);
}

bool LegFree(const Vec3& from, const Vec3& to, const BoundBox& box) {
  return RouteSegmentCost(from, to, box) < kNavImpossible;
}

// A step with a turn's heading record: from the heading to the one that
// looks from `a` toward `b`.
bool GiveHeadings(QueuedAction* step, const Vec3& heading, const Vec3& a, const Vec3& b) {
  QueuedAction* turn = BuildTurnAction(heading, a, b, 0);
  if (!turn) return false;
  TurnAngles* r = NewPayload<TurnAngles>();
  if (r) {
    r->OriginAngle = turn->Origin;
    r->DestinationAngle = turn->Destination;
    step->Options1 = OwnedWord(r);
  }
  DestroyQueuedAction(turn, true);
  return r != nullptr;
}

// A step with a turn from one point to another, looking at `lookAt` when it
// ends; its animation state chosen as for a node of `stateKind`, its time
// (measured with the actor at the end point) stretched by `slower`. Null
// when the pool ran out.
QueuedAction* NewStepTurn(ZMonster& a, const Vec3& from, const Vec3& to, ActionKind stateKind, const Vec3& lookAt,
                          float slower) {
  QueuedAction* step = NewQueuedAction(ActionKind::akStepTurn);
  if (!step) return nullptr;
  step->Origin = from;
  step->Destination = to;
  step->Options = a.SelectMoveAnimState(stateKind, 0, a.m_Queue.GetQueuedEndPose(), false);
  const Vec3 at = a.m_Position;
  a.m_Position = to;
  SetActionDuration(&a, step);
  a.m_Position = at;
  step->Time *= slower;
  step->InitTime *= slower;
  Vec3 heading;
  a.m_Queue.GetQueuedEndHeading(heading);
  if (!GiveHeadings(step, heading, to, lookAt)) {
    DestroyQueuedAction(step, true);
    return nullptr;
  }
  return step;
}

// The graph search of the first route mark: its own small box, legs checked
// by the route cost between stand points.
constexpr float kRouteMarkDiagonal = 0.2828427f;

class RouteMarkSearcher : public NavSearcher {
 public:
  explicit RouteMarkSearcher(const BoundBox& box) : box_(box) {}
  static Vec3 At(const NavNode* n) { return n->mark->ApproachPoint(kRouteMarkDiagonal); }
  float EstimateCost(NavNode* node, NavNode* goal, const void*) override {
    return node && goal && node->mark && goal->mark ? Vec3Distance(At(node), At(goal)) : 0;
  }
  bool CheckLeg(NavLegContext& c) override {
    return c.previous && c.node && c.previous->mark && c.node->mark && LegFree(At(c.previous), At(c.node), box_);
  }

 private:
  BoundBox box_;
};

// The tutorial hears of a step when the actor has made it: a quest event
// at the end of the queue.
void QueueQuestNote(ZMonster& a, const char* text) {
  QueuedAction* note = NewQueuedAction(ActionKind::akQuestEvent);
  if (!note) return;
  const std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  note->Options = ActionWord::HeapText(copy);
  if (const QueuedAction* last = a.m_Queue.GetLastAction()) {
    note->Origin = last->Origin;
    note->Destination = last->Destination;
  }
  note->Time = note->InitTime = 0;
  a.m_Queue.QueueActions(note);
}

bool Facing(const NavMark* m, const Vec3& p) {
  return Dot(p - m->position, m->side1) >= 0 || Dot(p - m->position, m->side2) >= 0;
}

}  // namespace

NavMark* FindFirstRouteMark(const Vec3& from, const Vec3& to) {
  const BoundBox box({-0.0375f, 0.1875f, -0.0375f}, {0.0375f, 0.5625f, 0.0375f});
  if (LegFree(from, to, box)) return nullptr;  // no mark needed
  CollisionWorld* w = CurrentCollisionWorld();
  NavGraph* g = w ? w->m_Graph.get() : nullptr;
  if (!g || g->m_Count < 3) return nullptr;
  auto start = std::make_unique<NavMark>(), goal = std::make_unique<NavMark>();
  start->position = from;
  goal->position = to;
  NavNode* s = g->SetNode(g->StartSlot(), start.get());
  NavNode* t = g->SetNode(g->GoalSlot(), goal.get());
  NavMark* result = nullptr;
  if (s && t) {
    for (int i = 0; i < g->StartSlot(); ++i) {
      NavNode* n = g->Node(i);
      if (!n || !n->mark) continue;
      const Vec3 at = n->mark->ApproachPoint(kRouteMarkDiagonal);
      // Near enough only: the search checks a leg when it needs it.
      if (Facing(n->mark, from)) {
        const float c = DistanceCostWithin(from, at, box, 75);
        if (c > 0 && c < kNavImpossible) g->AddEdge(s, n, c, false);
      }
      if (Facing(n->mark, to)) {
        const float c = DistanceCostWithin(at, to, box, 75);
        if (c > 0 && c < kNavImpossible) g->AddEdge(n, t, c, false);
      }
    }
    RouteMarkSearcher searcher(box);
    const void* oldParams = g->m_PathParams;
    NavSearcher* oldSearcher = g->m_Searcher;
    g->m_PathParams = &box;
    g->m_Searcher = &searcher;
    if (g->FindPath(s, t)) {
      // Back from the goal: the node before the start is the first mark.
      NavNode *last = nullptr, *n = t;
      for (int guard = g->m_Count + 1; n && n != s && guard > 0; --guard, n = n->predecessor) last = n;
      if (n == s && last && last != t && last->mark) result = last->mark;
    }
    g->m_PathParams = oldParams;
    g->m_Searcher = oldSearcher;
  }
  g->RemoveNode(g->GoalSlot());
  g->RemoveNode(g->StartSlot());
  return result;
}

bool Controller::OrderStanceStep(bool cornerOnly) {
  ZMonster* a = MainSelected();
  Vec3 p;
  if (!a || !PickWorldPoint(&p, 0, false)) return false;
  if (!m_Preview) a->m_Perception.RecordOrderView(p, 0);
  StanceOptions options;
  options.append = m_Host.AppendOrders() || a->m_Queue.IsPlanningOrders();
  options.tutorialNotes = !m_Preview && GameType() == GameKind::Tutorial;
  options.thirdPinHeld = m_Host.HoldsOnPin(a, 2);
  return StanceStepToward(*a, p, cornerOnly, options);
}

bool StanceStepToward(ZMonster& actor, Vec3 p, bool cornerOnly, const StanceOptions& options) {
  ZMonster* a = &actor;
  const bool append = options.append;
  auto note = [&](const char* text) {
    if (options.tutorialNotes) QueueQuestNote(*a, text);
  };
  const Vec3 from = a->m_Position;
  p.y = from.y;
  if (!Finite(p) || !Finite(from)) return false;
  const BoundBox box = StepTestBox(*a);
  const float diagonal = ActorDiagonal(*a);
  CollisionWorld* world = CurrentCollisionWorld();

  // A step to a neighbouring mark (a child of the one the actor stands on)
  // that lies the way of the click, ending turned back toward where it came from.
  if (!cornerOnly && world)
    if (NavMark* m = world->FindNearestMark(from + Vec3(0, kMarkLift, 0), diagonal, 0.075f); m && m->children) {
      const Vec3 home = m->ApproachPoint(diagonal);
      for (CPList* c = m->children; c; c = c->next) {
        const Vec3 s = c->mark->ApproachPoint(diagonal);
        if (AngleAtVertex(p, from, s) > kMarkStepAngle) continue;
        if (SegmentCost(home + Vec3(0, 0.5f, 0), s + Vec3(0, 0.5f, 0)) >= kNavImpossible) continue;
        QueuedAction* step = NewStepTurn(*a, from, s, ActionKind::akStep, home, 1.5f);
        if (!step) return false;
        a->m_Queue.QueueActions(step);
        note("StepTurnOrSideOrBack");
        return true;
      }
    }

  // A step round a corner: up to the corner's mark on this side, a turn to
  // the one at the corner, and a step out to it looking at the click.
  if (NavMark* g = FindFirstRouteMark(from, p); g && g->children) {
    const Vec3 corner = g->ApproachPoint(diagonal);
    NavMark *r = nullptr, *j = nullptr;
    for (CPList* c = g->children; c && !r; c = c->next)
      if (LegFree(from, c->mark->ApproachPoint(diagonal), box)) r = c->mark;
    for (CPList* c = g->children; c && r && !j; c = c->next)
      if (c->mark != r) j = c->mark;
    Vec3 d = p - corner;
    const float length = std::sqrt(Vec3LengthSq(d));
    if (j && length > kCornerReach) {
      d = d * (1.0f / length);
      if (Dot(d, j->side1 + j->side2) > 0 && Dot(d, r->side1 + r->side2) < 0) {
        if (!append) a->m_Queue.ClearActions(false);
        const int walk = a->WalkType();
        const int gait = walk == 1 || walk == 2 || walk == 7 ? 1 : 0;
        const Vec3 near = r->ApproachPoint(diagonal);
        if (QueuedAction* path = a->m_Path.BuildPath(near, gait, false, 0, nullptr)) {
          path->Options = a->SelectMoveAnimState(path->WType, gait, a->m_Queue.GetQueuedEndPose(), false);
          a->m_Queue.QueueActions(path);
        }
        if (QueuedAction* turn = a->m_Queue.MakeTurnAction(corner, 0, false)) {
          SetActionDuration(a, turn);
          a->m_Queue.QueueActions(turn);
        }
        QueuedAction* step = NewStepTurn(*a, near, corner, ActionKind::akStepTurn, p, 1.0f);
        if (!step) return true;
        a->m_Queue.QueueActions(step);
        note("StepTurn");
        return true;
      }
    }
  }
  if (cornerOnly) return false;

  // Side and backward steps start where the actor stands, whatever the
  // corner step looked at.
  if (p.x == from.x && p.z == from.z) return false;
  if (!LegFree(from, p, box)) return false;
  float rel = Vec3YawTo(from, p) - a->m_Angles.y;
  rel = std::fmod(rel, 2 * kPiF);
  if (rel < 0) rel += 2 * kPiF;
  const int pose = a->m_Queue.GetQueuedEndPose();
  const bool left = std::fabs(rel - kPiF / 2) < kPiF / 5, right = std::fabs(rel - 3 * kPiF / 2) < kPiF / 5;
  if (left || right) {
    // Lying, a pack on the third pin keeps the actor from rolling over it.
    if (pose == 0 && options.thirdPinHeld) return false;
    const int walk = pose == 0 ? 5 : 4;
    const int state = a->SelectMoveAnimState(ActionKind::akStep, walk, pose, right);
    const float L = a->GetAnimStateDuration(state) * GetMoveSpeed(a, 0, walk, pose);
    if (!(L > 0.01f) || !std::isfinite(L)) {
      // A model without side-step motion would loop for ever.
      static std::set<std::string> told;
      const char* model = a->ModelName();
      if (told.insert(model ? model : "?").second)
        LogMessage(5, "Side step of model \"%s\": step length %g; no step", model ? model : "?", double(L));
      return false;
    }
    const Vec3 d = p - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float n = length / L;
    Vec3 target;
    bool found = false;
    for (; n > 0.5f; n -= 1.0f) {
      const float k = n - std::floor(n) < 0.5f ? std::floor(n) : std::ceil(n);
      target = from + d * (k / n);
      if (a->CanStandAt(target) && !SweepHits(from, target, box)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    // Whole steps, nearest last in the walk: each L long.
    const Vec3 dir = d * (1.0f / length);
    float remaining = std::sqrt(Vec3LengthSq(target - from));
    QueuedAction* steps = nullptr;
    while (remaining > 0.2f * L) {
      QueuedAction* s = NewQueuedAction(ActionKind::akStep);
      if (!s) break;
      s->Destination = from + dir * remaining;
      s->Origin = from + dir * std::max(0.0f, remaining - L);
      s->Options = state;
      s->Breakable = 0;
      SetActionDuration(a, s);
      s->next = steps;
      steps = s;
      remaining -= L;
    }
    if (!steps) return false;
    steps->Origin = from;
    if (!append) a->m_Queue.ClearActions(false);
    a->m_Queue.QueueActions(steps);
    note(pose == 0 ? "LaySideRoll" : "SideStep");
    return true;
  }
  if (std::fabs(rel - kPiF) < kPiF / 5) {
    if (!a->CanStandAt(p) || SweepHits(from, p, box)) return true;
    QueuedAction* s = NewQueuedAction(ActionKind::akStep);
    if (!s) return true;
    s->Origin = from;
    s->Destination = p;
    s->Options = a->SelectMoveAnimState(ActionKind::akStep, 3, pose, false);
    SetActionDuration(a, s);
    if (!append) a->m_Queue.ClearActions(false);
    a->m_Queue.QueueActions(s);
    note("BackStep");
    return true;
  }
  return true;  // ahead and the diagonals: nothing to do
}

bool Controller::OrderAimAtPoint() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  Vec3 p;
  if (!PickWorldPoint(&p, m_AimHeight, false)) return false;
  if (m_Preview) return IsInAimArc(*a, p);
  if (!AimAt(*a, p)) return false;
  a->m_Perception.RecordOrderView(p, 2);
  return true;
}

bool Controller::OrderCornerShot() {
  ZMonster* a = MainSelected();
  if (!a || !OrderStanceStep(true)) return false;
  Vec3 p;
  PickWorldPoint(&p, m_AimHeight, false);
  CancelAiming(*a, true);
  a->m_Aim.m_AimKind = a->m_Aim.CursorAimingType;
  a->m_Aim.m_BurstType = a->m_Aim.CursorBurstType;
  a->m_Queue.FireAt(nullptr, p, false, false, false);
  if (!m_Preview) a->m_Perception.RecordOrderView(p, 2);
  return true;
}

void Controller::OrderPoseChange(int pose, int walkType, bool allMembers) {
  ZMonster* main = MainSelected();
  if (!main || main->IsStunned()) return;
  const bool turtle = ActorHandsType(*main) == ahtTurtle;
  if (turtle && (walkType == 1 || walkType == 2 || walkType == 6 || walkType == 7)) return;
  // The personal-info screen shows one man: he changes at once.
  if (ScreenManager::OpenScreen() == ScreenId::PersonalInfo) {
    main->m_Queue.SetPose(pose, walkType, true);
    return;
  }
  // Planning (Z held, or the main actor's plan) puts the change in line;
  // otherwise it cuts in before the first move, so R while walking crouches now.
  const bool append = m_Host.AppendOrders() || main->m_Queue.IsPlanningOrders();
  for (ZMonster* a : SideMembers(m_Host.LocalSide())) {
    if (!allMembers && !a->Selected) continue;
    if (append) {
      a->m_Queue.SetPose(pose, walkType, false);
      continue;
    }
    int walk = walkType;
    if (pose == 0) {
      walk = 0;
    } else if (a->WalkType() == 6 || a->WalkType() == 7) {
      if (walk == 0)
        walk = 6;
      else if (walk == 1)
        walk = 7;
    }
    a->m_Queue.SetPose(pose, walk, true);
  }
}
