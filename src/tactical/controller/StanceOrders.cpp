// The stance orders of the move mode: Alt + click steps sideways or back,
// the pose and gait changes of the HUD's keys.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"

namespace {

constexpr float kPiF = 3.14159265f;

// The actor's collision box with its bottom raised over steps and its
// sides drawn in, for the stance legs.
void StepTestBox(ZMonster& a, Vec3* lo, Vec3* hi) {
  BoundBox box;
  if (BoundBox* b = a.GetCollisionBox()) box = *b;
  *lo = box.min;
  *hi = box.max;
  lo->y += 0.1875f;
  for (float Vec3::*axis : {&Vec3::x, &Vec3::z}) {
    lo->*axis += 0.15f;
    hi->*axis -= 0.15f;
    if (lo->*axis > hi->*axis) lo->*axis = hi->*axis - 0.1f;
  }
}

bool SweepHits(const Vec3& from, const Vec3& to, const Vec3& lo, const Vec3& hi) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return true;
  Vec3 a = from, b = to;
  return w->TestSweptBox(a, b, lo, hi, nullptr, nullptr);
}

bool Finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

bool Controller::OrderStanceStep(bool cornerOnly) {
  ZMonster* a = MainSelected();
  Vec3 p;
  if (!a || !PickWorldPoint(&p, 0, false)) return false;
  // The steps round navigation marks and corners need the marks' graph;
  // without one only the side and backward steps are left.
  if (cornerOnly) return false;
  const Vec3 from = a->m_Position;
  p.y = from.y;
  if (!Finite(p) || (p.x == from.x && p.z == from.z)) return false;
  Vec3 lo, hi;
  StepTestBox(*a, &lo, &hi);
  if (SweepHits(from, p, lo, hi)) return false;
  float rel = Vec3YawTo(from, p) - a->m_Angles.y;
  rel = std::fmod(rel, 2 * kPiF);
  if (rel < 0) rel += 2 * kPiF;
  const bool append = m_Host.AppendOrders();
  const int pose = a->GetQueuedEndPose();
  const bool left = std::fabs(rel - kPiF / 2) < kPiF / 5, right = std::fabs(rel - 3 * kPiF / 2) < kPiF / 5;
  if (left || right) {
    const int walk = pose == 0 ? 5 : 4;
    const int state = a->SelectMoveAnimState(akStep, walk, pose, right);
    const float L = a->GetAnimStateDuration(state) * GetMoveSpeed(a, 0, walk, pose);
    if (!(L > 0.01f) || !std::isfinite(L)) {
      // A model without side-step motion would loop for ever.
      static std::set<std::string> told;
      const std::string key = a->Name ? a->Name : "?";
      if (told.insert(key).second)
        LogMessage(4, "Side step of \"%s\": step length %g; no step", key.c_str(), double(L));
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
      if (a->CanStandAt(target) && !SweepHits(from, target, lo, hi)) {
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
      QueuedAction* s = NewQueuedAction(akStep);
      if (!s) break;
      s->Destination = from + dir * remaining;
      s->Origin = from + dir * std::max(0.0f, remaining - L);
      s->Options = a->SelectMoveAnimState(akStep, walk, pose, right);
      s->Breakable = 0;
      SetActionDuration(a, s);
      s->next = steps;
      steps = s;
      remaining -= L;
    }
    if (!steps) return false;
    steps->Origin = from;
    if (!append) a->ClearActions(false);
    a->QueueActions(steps);
    return true;
  }
  if (std::fabs(rel - kPiF) < kPiF / 5) {
    if (!a->CanStandAt(p) || SweepHits(from, p, lo, hi)) return true;
    QueuedAction* s = NewQueuedAction(akStep);
    if (!s) return true;
    s->Origin = from;
    s->Destination = p;
    s->Options = a->SelectMoveAnimState(akStep, 3, pose, false);
    SetActionDuration(a, s);
    if (!append) a->ClearActions(false);
    a->QueueActions(s);
    return true;
  }
  return true;  // ahead and the diagonals: nothing to do
}

void Controller::OrderPoseChange(int pose, int walkType, bool allMembers) {
  ZMonster* main = MainSelected();
  if (!main || main->IsStunned()) return;
  const bool turtle = ActorHandsType(*main) == ahtTurtle;
  if (turtle && (walkType == 1 || walkType == 2 || walkType == 6 || walkType == 7)) return;
  const bool append = m_Host.AppendOrders();
  for (ZMonster* a : SideMembers(m_Host.LocalSide())) {
    if (!allMembers && !a->Selected) continue;
    if (append) {
      a->SetPose(pose, walkType, false);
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
    a->SetPose(pose, walk, true);
  }
}
