// Aim orders, the aiming arc and fire positions (see AimOrders.h).
#include "Monster/actions/AimOrders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/SceneModel.h"

namespace {

// Look distance for orders that are given no point of their own: they aim this far along the
// heading of the queue's end. QueueAim uses the full distance, while the raise and StartAiming cut
// it short at the first obstacle.
constexpr float kAhead = 212.13751f;  // 150 x sqrt 2
constexpr float kArc = 0.9424779f;    // 54°
constexpr int kClassGrenade = 7;
constexpr std::uint32_t kLookFlags = 0x1049F;

// The first thing of the level on the line, or the end. The line starts in
// the aimer's own head: his body never stops it.
Vec3 FirstObstacle(const ZMonster& self, const Vec3& from, const Vec3& to) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return to;
  const Vec3 d = to - from;
  const float length = Vec3Length(d);
  // Keeps the division by length below from running on a zero-length line.
  if (!(length > 1e-6f)) return to;
  Vec3 start = from;
  // Up to four hits on the aimer's own body are stepped over. If the fourth is still his own, the
  // line counts as free and its end is returned.
  for (int pass = 0; pass < 4; ++pass) {
    SegmentHit hit;
    // Clipped to the level first, or a line leaving its grid meets nothing.
    Vec3 clipped = start, end = to;
    // The test gets copies, so its clipping can't shift start or the end point for a later pass.
    if (!world->TestSegment(clipped, end, kLookFlags, 0xFFFFFFFFu, hit) || hit.m_T >= 1.0f) break;
    if (!hit.m_Model || ActorOfModel(hit.m_Model) != &self) return hit.m_Point;
    // d scaled by 0.05 / length is a step of exactly 0.05 along the line, which moves the next
    // pass off the surface just hit.
    start = hit.m_Point + d * (0.05f / length);
  }
  return to;
}

// A weapon that aims: in hands, a weapon, no grenade.
bool CanAimWith(const ZMonster& a) {
  const WeaponInfo* w = GetHeldWeaponInfo(a);
  return w && w->Class != kClassGrenade;
}

// Judged by the pose the queue will end in, not the present one, since the aim is queued behind
// those actions. StartAiming and AimAt answer true by forcing the Snap kind.
bool MachineGunStanding(ZMonster& a) {
  const WeaponInfo* w = GetHeldWeaponInfo(a);
  return w && w->Class == wcMachinegun && a.m_Queue.GetQueuedEndPose() == 2;
}

// Snap, Rough and Aimed must match exactly. Whatever else is asked for counts as Optic and matches
// only an actor now in Optic.
bool Already(const ZMonster& a, WeaponAim aimKind) {
  const bool plain = aimKind == WeaponAim::Snap || aimKind == WeaponAim::Rough || aimKind == WeaponAim::Aimed;
  return plain ? a.m_Aim.m_AimKind == aimKind : a.m_Aim.m_AimKind == WeaponAim::Optic;
}

// The aim node (and the raise in front when the weapon is not up yet).
QueuedAction* AimChain(ZMonster& a, const Vec3& start, const Vec3& point, WeaponAim aimKind) {
  // Three outcomes: a weapon already steady in this kind keeps the short 0.05 aim; one in the kind
  // but not steady gets the computed duration, halved when it already points there; any other gets
  // a raise built around the aim node, so the caller queues whichever node comes back.
  QueuedAction* aim = NewQueuedAction(ActionKind::akAim);
  if (!aim) return nullptr;
  auto* order = NewPayload<AimOrder>();
  if (order) {
    order->Absolute = 1;
    order->AimKind = aimKind;
    order->Point = point;
    aim->Options = OwnedWord(order);
  }
  aim->Destination = point;
  aim->Origin = start;
  aim->Time = aim->InitTime = 0.05f;
  const bool already = Already(a, aimKind);
  const bool steady = already && a.m_Aim.m_AimedInfo != 0;
  if (steady) return aim;
  SetActionDuration(&a, aim);
  if (already) {
    if (a.m_Aim.IsAimedAt(point, false)) aim->Time *= 0.5f;
    // Copied after the possible halving so both times start equal: a duration of 0.8 becomes 0.4
    // in each.
    aim->InitTime = aim->Time;
    return aim;
  }
  return a.m_Queue.MakePrepareFireAction(start, point, aimKind, aim);
}

}  // namespace

// The elevation is the arc cosine of horizontal over full distance, signed by the height
// difference. A point 3 ahead and 4 up gives 3 / 5 = 0.6, about 53.1°, and is inside; 3 ahead and
// 4.2 up gives about 54.5° and is outside.
bool IsInAimArcFrom(const Vec3& c, const Vec3& point) {
  const Vec3 d = point - c;
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  const float f = Vec3Length(d);
  // Written as negated comparisons so that NaN distances are refused along with zero ones.
  if (!(h > 1e-6f) || !(f > 1e-6f)) return false;
  float angle = std::acos(std::clamp(h / f, -1.0f, 1.0f));
  if (d.y < 0) angle = -angle;
  return angle >= -kArc && angle <= kArc;
}

bool IsInAimArc(ZMonster& a, const Vec3& point) {
  // Stands in for the clavicle when there is no body model, no such bone or no matrix for it.
  Vec3 c = a.m_Position + Vec3(0, 1.4f, 0);
  if (SceneModel* body = a.BodyModel()) {
    const int bone = body->FindBone("Bip01 R Clavicle");
    Matrix4 m;
    if (bone >= 0 && body->GetBoneWorldMatrix(bone, &m)) c = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
  }
  return IsInAimArcFrom(c, point);
}

void RaiseWeapon(ZMonster& a) {
  if (a.m_CurWalkType == 6 || a.m_CurWalkType == 7) return;
  // An actor already aiming skips the raise but still goes into the creep below.
  if (IsNotAiming(a.m_Aim.m_AimKind)) {
    Vec3 heading;
    a.m_Queue.GetQueuedEndHeading(heading);
    Vec3 eye;
    a.GetHeadPosition(eye);
    const Vec3 point = FirstObstacle(a, eye, eye + HeadingDirection(heading.y) * kAhead);
    if (QueuedAction* raise = a.m_Queue.MakePrepareFireAction(eye, point, WeaponAim::Rough, nullptr)) {
      SetActionDuration(&a, raise);
      a.m_Queue.InsertActions(raise);
    }
  }
  // The peers learn of the creep from the raise itself: nothing is sent.
  a.SetCreeping(true, true);
  // Must follow SetCreeping, which has just changed m_CurWalkType: gaits 1 and 2 become 7, 0 and 3
  // to 5 become 6.
  a.m_Queue.ApplyGait(a.CurrentPose, a.m_CurWalkType);
}

QueuedAction* QueueAim(ZMonster& a) {
  WeaponAim kind = a.m_Aim.m_AimKind;
  // The kind degrades in steps: an unusable Optic becomes Aimed, and if that is unusable too the
  // hold is queued with None.
  if (kind == WeaponAim::Optic && !CanUseAimKind(a, WeaponAim::Optic, a.m_Aim.CursorBurstType)) kind = WeaponAim::Aimed;
  if (!CanUseAimKind(a, kind, a.m_Aim.CursorBurstType)) kind = WeaponAim::None;
  Vec3 end, heading;
  a.m_Queue.GetQueuedEndPosition(end);
  a.m_Queue.GetQueuedEndHeading(heading);
  QueuedAction* hold = NewQueuedAction(ActionKind::akHold);
  if (!hold) return nullptr;
  hold->Time = hold->InitTime = 0;
  hold->Destination = end + HeadingDirection(heading.y) * kAhead;
  hold->Origin = end;
  hold->Options = int(kind);
  a.m_Queue.QueueActions(hold);
  return hold;
}

void StartAiming(ZMonster& a, WeaponAim aimKind) {
  if (!CanAimWith(a)) return;
  if (MachineGunStanding(a)) aimKind = WeaponAim::Snap;
  Vec3 start, heading;
  a.GetHeadPosition(start);
  a.m_Queue.GetQueuedEndHeading(heading);
  const Vec3 point = FirstObstacle(a, start, start + HeadingDirection(heading.y) * kAhead);
  if (QueuedAction* chain = AimChain(a, start, point, aimKind)) a.m_Queue.QueueActions(chain);
}

bool AimAt(ZMonster& a, const Vec3& given) {
  // Both refusals come before the queue is touched, so a false return leaves the actor's orders as
  // they were.
  if (!IsInAimArc(a, given)) return false;
  if (!CanAimWith(a)) return false;
  const WeaponAim aimKind = MachineGunStanding(a) ? WeaponAim::Snap : a.m_Aim.CursorAimingType;
  a.m_Queue.RemoveBreakableMoves();
  Vec3 start;
  a.GetHeadPosition(start);
  // The turn and the aim both use this point, which may lie nearer than the one given.
  const Vec3 point = FirstObstacle(a, start, given);
  QueuedAction* chain = AimChain(a, start, point, aimKind);
  if (!chain) return true;
  if (QueuedAction* turn = a.m_Queue.MakeTurnAction(point, 0, false)) {
    SetActionDuration(&a, turn);
    if (Already(a, aimKind)) turn->Options1 = -1;
    turn->next = chain;
    chain = turn;
  }
  a.m_Queue.QueueActions(chain);
  return true;
}

// Measures the target's place along the longer horizontal axis of the sweep and scales it to 0..T.
// From x 0 to x 4 with the target at x 1 and T = 2, the result is 0.5. The longer axis keeps the
// divisor away from zero; a sweep with no horizontal length falls into the first branch and gives
// 0.
float SweepStart(const Vec3& from, const Vec3& to, const Vec3& t, float T) {
  float D = 0;
  if (std::fabs(from.z - to.z) >= std::fabs(from.x - to.x)) {
    D = from.z != to.z ? T * (t.z - from.z) / (to.z - from.z) : 0.0f;
  } else {
    D = T * (t.x - from.x) / (to.x - from.x);
  }
  return std::isfinite(D) ? std::clamp(D, 0.0f, std::max(T, 0.0f)) : 0.0f;
}

void FireSweep(ZMonster& a, ZMonster* target, const Vec3& from, const Vec3& given, bool replace, int botCount) {
  // The sweep is the fire order with one point per round along the line.
  Vec3 to = given;
  float T = 0;
  // The two turns are built only to compare their durations and are destroyed unqueued; ten times
  // the difference is the time the sweep takes.
  if (QueuedAction* t1 = a.m_Queue.MakeTurnAction(from, 0, true)) {
    if (QueuedAction* t2 = a.m_Queue.MakeTurnAction(to, 0, true)) {
      T = 10 * std::fabs(EstimateActionDuration(&a, t2) - EstimateActionDuration(&a, t1));
      DestroyQueuedAction(t2, true);
    }
    DestroyQueuedAction(t1, true);
  }
  if (!std::isfinite(T)) T = 0;
  const WeaponInfo* w = GetHeldWeaponInfo(a);
  float I = w && w->BurstFireTime > 0 ? w->BurstFireTime : 0.5f;
  const Item* held = a.BodyInfo.GetItemInHands();
  const int rounds = held ? held->GetRounds() : 0;
  const int n = IsBotSide(a.SideIndex) ? std::max(0, botCount) : CountRounds(a, fkAutomatic, rounds, false);
  T = std::max(T, 4.5f * I);
  if (T > 0 && n > 0 && T > float(n) * I) I = T / float(n);
  // The sweep starts level with the target when there is one, otherwise at its first point.
  float D = target ? SweepStart(from, to, target->m_Position, T) : 0.0f;
  // Absolute unless the sweep runs along the line of sight to a visible target.
  Vec3 q = from - a.m_Position;
  q.y = 0;
  const float lq = Vec3Length(q);
  // A horizontal unit vector square to the line of sight. The sweep's extent along it, below,
  // shows how far it runs across the view; 0.25 or more makes the points absolute.
  q = lq > 1e-6f ? Vec3(-q.z / lq, 0, q.x / lq) : Vec3(1, 0, 0);
  const Vec3 span = from - to;
  // A sweep from the actor's own spot has no line of sight to follow.
  const bool absolute = !target || !(lq > 1e-6f) || std::fabs(span.x * q.x + span.z * q.z) >= 0.25f ||
                        (!replace && !a.m_Perception.CanSee(target, false));
  Vec3 start = from;
  if (!absolute && a.m_Aim.CursorAimingType != WeaponAim::Aimed && a.m_Aim.CursorAimingType != WeaponAim::Optic) {
    Vec3 muzzle;
    if (!a.m_Aim.GetMuzzlePosition(muzzle, false)) a.GetHeadPosition(muzzle);
    target->m_Aim.TraceShot(start, muzzle, false, true);
    // With both ends equal, each round of this burst gets the same point, whatever D is.
    to = start;
  }
  // Fire the order at the first point, then spread its rounds over the sweep.
  const Vec3 first = T > 0 ? start + (to - start) * (D / T) : start;
  // The automatic setting holds only for the FireAt call; the actor's own choice is put back right
  // after.
  const int savedBurst = a.m_Aim.CursorBurstType;
  a.m_Aim.CursorBurstType = fkAutomatic;
  a.m_Queue.FireAt(absolute ? nullptr : target, first, replace, false, false);
  a.m_Aim.CursorBurstType = savedBurst;
  bool forward = true;
  int placed = 0;
  for (QueuedAction* s = a.m_Queue.Actions; s && placed < n; s = s->next) {
    if (s->WType != ActionKind::akShot) continue;
    const Vec3 p = T > 0 ? start + (to - start) * (D / T) : start;
    // Absolute rounds store a world point, the others an offset from the target's position.
    s->Destination = s->Origin = absolute ? p : p - target->m_Position;
    ++placed;
    const float step = (0.4f * RandomFloat() + 0.8f) * I;
    if (T <= 0) continue;
    if (forward) {
      D += step;
      if (D > T) {
        forward = false;
        // The overshoot is folded back so the sweep reverses without a jump: with T = 3, D = 3.2
        // becomes 2.8 and then falls. Below zero the same happens, -0.2 becoming 0.2 and rising
        // again.
        D = T - std::fmod(D, T);
      }
    } else {
      D -= step;
      if (D < 0) {
        forward = true;
        D = std::fmod(-D, T);
      }
    }
  }
}

bool FindFirePositionAtMark(ZMonster& a, const Vec3& target, const NavMark& mark, Vec3* stand) {
  const BoundBox* box = a.GetCollisionBox();
  const float s = box ? std::max(box->max.x - box->min.x, box->max.z - box->min.z) : 0.6f;
  // Moves the stand point off the mark by half the body's wider horizontal side along both side
  // vectors, 0.3 of each for the default 0.6.
  const Vec3 p = mark.position + (mark.side1 + mark.side2) * (0.5f * s);
  // Under 90° a side would lean toward the target, so the mark is refused before the sight test is
  // made.
  if (AngleAtVertex(target, p, p + mark.side1) < 1.5707964f) return false;
  if (AngleAtVertex(target, p, p + mark.side2) < 1.5707964f) return false;
  const Vec3 saved = a.m_Position;
  // The actor is put on the stand point just for the sight test, then restored; a return between
  // the two would leave him displaced.
  a.m_Position = p;
  const bool seen = a.m_Perception.CanSeePoint(target, false, nullptr);
  a.m_Position = saved;
  if (seen && stand) *stand = p;
  return seen;
}

bool GoToFirePosition(ZMonster& a, const Vec3& target) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world) return false;
  Vec3 stand;
  if (NavMark* here = world->FindNearestMark(a.m_Position, 0.5f, 0.2f);
      here && FindFirePositionAtMark(a, target, *here, &stand)) {
    // A step into the stand point, then a turn toward the mark.
    a.m_Queue.ClearActions(true);
    const bool moved = a.m_Queue.QueueMoveTo(stand, 0, 0);
    a.m_Queue.TurnTo(here->Centre(), 0, false);
    // Already standing within 0.05 of the spot counts as success even when no move was queued.
    return moved || Vec3Distance(stand, a.m_Position) < 0.05f;
  }
  // The marks around, each one's path time once, nearest by time first; a
  // mark no path reaches is left out.
  struct Choice {
    NavMark* mark;
    float time;
  };
  std::vector<Choice> choices;
  for (NavMark* m : world->MarksNearestFirst(a.m_Position, 0.5f, 5.0f)) {
    if (!m) continue;
    // The path serves only to add up its node times and is freed at once; the real move is queued
    // later for the chosen mark.
    QueuedAction* path = a.m_Path.BuildPath(m->Centre(), 0, true, 1, nullptr);
    if (!path) continue;
    float time = 0;
    for (const QueuedAction* n = path; n; n = n->next) time += n->Time;
    FreeActionList(&path);
    choices.push_back({m, time});
  }
  // Stable, so marks with equal path times keep the nearest-first order they were gathered in.
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& x, const Choice& y) { return x.time < y.time; });
  // Sight is tested in order of time, so the first mark that serves is the quickest to reach. The
  // queue is cleared only then; if none serves, the present orders stay.
  for (const Choice& c : choices) {
    if (!FindFirePositionAtMark(a, target, *c.mark, &stand)) continue;
    a.m_Queue.ClearActions(true);
    if (a.CurrentPose == 0) a.m_Queue.SetPose(1, 1, false);
    return a.m_Queue.QueueMoveTo(stand, 1, 0);
  }
  return false;
}
