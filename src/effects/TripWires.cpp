/*
 * Reckons how long an actor needs to notice a placed explosive, keeps the list of those watching
 * it and finds the ground points with a free line to it. NoticeTime gathers the facts from actor,
 * scope and world, and ComputeNoticeTime turns them into seconds without touching anything else.
 * AddWatched stores that result as a countdown, which the caller runs down. The watcher functions
 * edit the caller's list in place, so a pointer from FindWatcher or FindWatcherForSide must not be
 * kept across an add or a removal.
 */
#include "effects/TripWires.h"

#include <algorithm>
#include <cmath>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/Spotting.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemTables.h"

namespace {

constexpr float kRangeFactor[4] = {1.0f, 2.0f, 1.0f, 2.0f};
constexpr float kBase[4] = {7.0f, 1.0f, 7.0f, 7.0f};
constexpr float kEyeHeight = 1.6f;
// A full turn holds about 500 of these steps.
constexpr float kRingStep = 0.012566371f;
constexpr std::uint32_t kGroundFlags = 0x1009f;
// Actors are left out of the line: the body of whoever stands in the ring
// would block its own line (and a ring laid beside someone would have a gap).
constexpr std::uint32_t kLineFlags = 5375, kLineClasses = 159 & ~1u;

// A GUMID that finds no actor gives -1, so its watcher matches no side numbered from 0.
int SideOf(int gumid) {
  const ZMonster* a = FindMonsterByGUMID(gumid, true);
  return a ? a->SideIndex : -1;
}

}  // namespace

// Works through three gates (view angle, light, range) before any time is reckoned. The result
// starts at kNeverNoticed, so the angle and range exits need not set it. Default aim, perception
// 50, full light, distance 7.5 dead ahead, kind 0 and a camouflage factor of 2: range 15, v =
// 2^1.5 * 7 = 19.8, time = 2 * 19.8 * 0.51, about 20.2 s.
NoticeTerms ComputeNoticeTime(const NoticeInputs& in) {
  NoticeTerms t;
  const float p = in.perception * 0.01f;
  t.p = p;
  float H = 0, N = 0, range = 0;
  switch (in.aimKind) {
    case 2:
      H = 1.1005574f, range = 15 * p + 10, N = 0.31415927f;
      break;
    case 3:
      H = 0.7863982f, range = 20 * (p + 1), N = 0.23561946f;
      break;
    case 4: {
      float g = 0;
      if (in.hasOptic && in.wideOptic) {
        H = 0.7863982f, g = 0, N = 0.23561946f;
      } else if (in.hasOptic) {
        // Half the optic's angle in radians plus a small margin: 10 degrees gives about 0.088.
        // Inner and outer angle are equal, so the whole view counts as its centre.
        H = N = in.opticAngle * 0.008726646f + 0.001f, g = in.opticLight;
      } else {
        H = N = 0.053359877f, g = 0.9f;
      }
      // Perception plays no part here. With g = 0.9 the range is 31 in the dark and 40 in full
      // light.
      range = (1 - g * (1 - in.light)) * 10 + 30;
      t.g = g;
      break;
    }
    default:
      H = 1.4147167f, range = 10 * (p + 1), N = 0.47123891f;
      break;
  }
  // Keeps the index inside the two four-entry tables.
  const int kind = std::clamp(in.explosiveKind, 0, 3);
  t.halfAngle = H, t.innerAngle = N, t.range = range;
  t.kindFactor = kRangeFactor[kind], t.base = kBase[kind];
  t.camouflage = 2 - in.camouflage * 0.01f;
  t.effectiveRange = range * kRangeFactor[kind] * in.ownFactor;
  // The negated test also turns away a NaN angle.
  if (!(in.angle <= H) || !std::isfinite(in.distance)) {
    t.why = neOutsideView;
    return t;
  }
  const float c = std::clamp(in.light, 0.0f, 1.0f);
  float m = c;
  if (in.lit) {
    if (c >= 0.8f) {
      t.time = 0;
      t.why = neLitAtOnce;
      return t;
    }
    // The two branches meet at m = 1 for c = 0.5; c = 0.2 gives 0.8 and c = 0.7 gives 0.2.
    m = c >= 0.5f ? 1 - std::sqrt((c - 0.5f) * 5) * 0.8f : (c - 0.2f) * 0.6666666f + 0.8f;
  }
  t.m = m;
  // Poor light stretches the distance: m = 1 leaves it as it is, m = 0.5 makes it 2.25 times as
  // long, m = 0 four times.
  t.o = (2 - m) * (2 - m) * std::max(0.0f, in.distance);
  // Since o is never negative, getting past this also means the range is above zero, which the
  // division below needs.
  if (!(t.o < t.effectiveRange)) {
    t.why = neBeyondRange;
    return t;
  }
  float v = std::pow(t.o / (t.effectiveRange * 0.25f), 1.5f) * kBase[kind];
  // Within a quarter of the range v falls below the base and is pulled halfway back: at distance 0
  // a base of 7 gives 3.5, not 0.
  if (v < kBase[kind]) v = (v + kBase[kind]) / 2;
  t.v = v;
  // Runs from 0.01 inside the inner angle to about 1 at the edge of view, so the edge takes nearly
  // four times as long. The 0.0001 keeps the divisor above zero when H equals N.
  t.a = std::clamp((std::max(in.angle, N) - N) / (H - N + 0.0001f), 0.01f, 1.0f);
  t.time = t.camouflage * v * (t.a + 1) * (t.a + 1) * 0.5f;
  if (!std::isfinite(t.time)) t.time = kNeverNoticed;
  return t;
}

float NoticeTime(const MineData& s, const MineInfo& def, ZMonster* actor) {
  if (!actor) return kNeverNoticed;
  NoticeInputs in;
  in.aimKind = int(actor->m_Aim.GetPendingAimKind(false));
  in.perception = float(actor->SkillInfo.Get(skEyeSight));
  ScopeFacts scope;
  if (in.aimKind == 4 && HeldScope(*actor, scope)) {
    in.hasOptic = true;
    in.wideOptic = scope.kind == 1;
    in.opticAngle = scope.viewAngle;
    in.opticLight = scope.shadowImpact;
  }
  in.light = LightLevelAt(s.Pos);
  in.lit = actor->GetNightVision(false, true) != nullptr;
  in.distance = Vec3Distance(actor->m_Position, s.Pos);
  in.angle = YawDifference(actor->m_Angles, actor->m_Position, s.Pos);
  in.explosiveKind = def.Type;
  in.camouflage = s.SkillSapper;
  return ComputeNoticeTime(in).time;
}

namespace TripWire {

void AddWatched(std::vector<MineSeen>& list, const MineData& state, const MineInfo& def, ZMonster* actor) {
  if (!actor) return;
  // A list bounded like the saved one: one watcher per actor.
  if (FindWatcher(list, actor) || list.size() >= 256) return;
  MineSeen w;
  w.Encountered = false;
  // Reckoned once, from where the actor stands now; later moves do not change it.
  w.TimeToDiscover = NoticeTime(state, def, actor);
  w.UnseenTime = 0;
  w.WhoSees = actor->GUMID;
  list.push_back(w);
}

void RemoveWatched(std::vector<MineSeen>& list, const ZMonster* actor) {
  if (!actor) return;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const MineSeen& w) { return w.WhoSees == actor->GUMID; }),
             list.end());
}

void MarkNoticed(std::vector<MineSeen>& list, const ZMonster* actor) {
  if (!actor) return;
  const int side = actor->SideIndex;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const MineSeen& w) { return w.WhoSees != actor->GUMID && SideOf(w.WhoSees) == side; }),
             list.end());
  // Looked up only after the erase, which shifts the entries.
  if (MineSeen* own = FindWatcher(list, actor)) own->Encountered = true;
}

MineSeen* FindWatcher(std::vector<MineSeen>& list, const ZMonster* actor) {
  if (!actor) return nullptr;
  for (MineSeen& w : list)
    if (w.WhoSees == actor->GUMID) return &w;
  return nullptr;
}

MineSeen* FindWatcherForSide(std::vector<MineSeen>& list, const ZMonster* actor) {
  if (!actor) return nullptr;
  for (MineSeen& w : list)
    if (SideOf(w.WhoSees) == actor->SideIndex) return &w;
  return nullptr;
}

bool SeenBySide(const std::vector<MineSeen>& list, int side) {
  for (const MineSeen& w : list)
    if (w.Encountered && SideOf(w.WhoSees) == side) return true;
  return false;
}

}  // namespace TripWire

Vec3 GroundPointBelow(const Vec3& point, float lift) {
  Vec3 out = point;
  CollisionWorld* w = CurrentCollisionWorld();
  if (w && Finite(point)) {
    // Starting 1 above lets a point slightly under the surface still find it.
    Vec3 from = point + Vec3(0, 1, 0), to = point - Vec3(0, 200, 0);
    SegmentHit hit;
    if (w->TestSegment(from, to, kGroundFlags, 0xFFFFFFFFu, hit)) out = hit.m_Point;
  }
  return out + Vec3(0, lift, 0);
}

bool HasFreeLine(const Vec3& at, Vec3& point) {
  CollisionWorld* w = CurrentCollisionWorld();
  const Vec3 ground = GroundPointBelow(point, 0.1f);
  if (!w) {
    point = ground;
    return true;
  }
  SegmentHit hit;
  Vec3 a = ground, b = at;
  if (w->TestSegment(a, b, kLineFlags, kLineClasses, hit)) {
    // The second try starts from the point as given, not from the ground found below it.
    Vec3 eye = point + Vec3(0, kEyeHeight, 0), target = at;
    if (w->TestSegment(eye, target, kLineFlags, kLineClasses, hit)) return false;
  }
  point = ground;
  return true;
}

std::vector<Vec3> BuildArmRing(const Vec3& at, float radius) {
  std::vector<Vec3> ring;
  if (!(radius > 0) || !std::isfinite(radius)) return ring;
  const int steps = int(6.2831855f / kRingStep) + 1;
  ring.reserve(std::size_t(steps));
  for (int i = 0; i < steps; ++i) {
    const float angle = float(i) * kRingStep;
    Vec3 p = at + Vec3(std::sin(angle) * radius, 0, std::cos(angle) * radius);
    // HasFreeLine also drops p to the ground. Blocked points are left out, so neighbours in the
    // result may have a gap between them.
    if (HasFreeLine(at, p)) ring.push_back(p);
  }
  return ring;
}
