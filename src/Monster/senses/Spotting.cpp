// Spotting, light level and the floor under an actor.
#include "Monster/senses/Spotting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SpotState.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/LMPlane.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "models/SceneModel.h"
#include "objects/ObjectLists.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/SkyManager.h"
#include "world/World.h"

// Works out how long an observer needs to notice an actor and keeps those countdowns in a list on
// the target, along with light, concealment and floor queries. A look enters through
// UpdateSpottedByFor, which turns view cone, distance, pose and light into a time and stores it in
// the target's SpotState. TickSpottedBy then runs the times down once a frame and drops observers
// that have stopped looking. Both share the light cached in SpotState, which the tick marks stale.
// The payload functions at the end apply seen flags and spotters that arrive from the server.
const float kSpotMoveFactor[3][8] = {
    {1.1f, 1.0f, 1.0f, 1.8f, 1.8f, 1.5f, 1.0f, 1.0f},
    {2.0f, 4.0f, 1.0f, 2.0f, 2.0f, 1.0f, 1.5f, 2.5f},
    {2.0f, 4.0f, 6.0f, 2.0f, 2.0f, 1.0f, 1.3f, 2.5f},
};

// Indexed by pose, then walk type. A zero entry makes GetConcealment skip its division and answer
// 1, the most concealed value.
const float kConcealFactor[3][8] = {
    {3.8f, 0, 0, 0, 0, 3.5f, 0, 0},
    {3.2f, 3.9f, 0, 3.2f, 3.2f, 0, 3.5f, 3.0f},
    {3.0f, 3.7f, 3.4f, 3.0f, 3.0f, 0, 3.3f, 3.8f},
};

using senses::AttitudeOf;
using senses::ForEachActor;

namespace {

bool HasSky() { return gSkyManager != nullptr; }
// clamp((sun height + 0.3) / 0.6, 0, 1).
float Daylight() { return gSkyManager ? gSkyManager->Daylight() : 0.0f; }
// The active light sources at a point; the two floats belong to the caller.
float LightSourcesAt(const Vec3& p, float* a, float* b) {
  return gLightManager ? gLightManager->GetLightLevelAt(&p, a, b) : 0.0f;
}
// Buildings of the level (the floor triangles without an owner name theirs).
int BuildingCount() {
  const CollisionWorld* w = CurrentCollisionWorld();
  return w ? int(w->m_Groups.size()) : 0;
}

constexpr float kSpotCut = 10.0f;  // longer spot times mean "not noticed"
constexpr float kLostAfter = 3.0f;
constexpr float kReacquireDistance = 3.0f;
// Floor probe: 0.5 above the feet to 50 below.
constexpr std::uint32_t kFloorFlags = 0x409F;
// Entries past this count are still read on load, so that the reader stays in step with the fields
// behind them, but they are dropped.
constexpr int kMaxSavedEntries = 4096;

// The view cone and range of an aim kind (the first term of the spot time).
void ConeAndRange(const SpotInputs& in, float& H, float& N, float& R) {
  // H is the widest yaw difference at which anything is noticed, N the inner cone where a target
  // in range is noticed at once, and R the range that the weighted distance is compared with.
  const float t = in.eyeSight;
  switch (in.aimKind) {
    case 2:
      H = 1.10056f, N = 0.314159f, R = 25 * t + 40;
      return;
    case 3:
      H = 0.786398f, N = 0.235619f, R = 25 * t + 55;
      return;
    case 4:
      break;
    default:  // -1, 0, 1 and, for want of a row of their own, every other kind
      H = 1.41472f, N = 0.471239f, R = 10 * t + 40;
      return;
  }
  // The range without optics for this aim kind. The result later moves from here towards f, the
  // scope's reach, as o goes from 0 to 1.
  const float h = 25 * t + 55;
  float f, e;
  const ScopeFacts* scope = in.scope;
  if (!scope) {
    H = N = 0.0533599f, f = 200, e = 0.9f;
  } else if (scope->kind == 1) {
    H = 0.786398f, N = 0.235619f, f = h, e = 0.65f;
  } else {
    // With viewAngle 10 both angles become about 0.088. H and N are equal here, so the whole cone
    // counts as the inner one.
    H = N = scope->viewAngle * 0.008726646f + 0.001f;
    f = std::max(scope->distance, h);
    e = scope->shadowImpact;
  }
  const float day = in.daylight;
  float o;
  if (scope && scope->kind == 2) {
    // This scope kind works in the dark: above 0.65 daylight it is cut to a range of 5, and
    // between e and 0.65 its gain fades to nothing.
    if (day > 0.65f) {
      R = 5;
      return;
    }
    if (e > day) {
      o = 1 - (e - day) / (e + 0.5f);
    } else if (e < 0.65f) {
      o = 1 - (day - e) / (0.65f - e);
    } else {
      o = 1;  // e = daylight = 0.65: no penalty rather than 0 / 0
    }
  } else {
    // In effect daylight / e while daylight is below e. Without a scope, e = 0.9 and daylight 0.45
    // give o = 0.5, so with eyesight 1 the range is 80 + 0.5 * (200 - 80) = 140.
    o = e > day && e != 0 ? 1 - (e - day) / e : 1;
  }
  R = o < 0 ? 5 : h + o * (f - h);
}

}  // namespace

// ---- the formula ----

float ExposureByPose(int pose, bool observerLight, bool hasSky, float daylight) {
  // The result multiplies the distance, so a larger value makes the target harder to notice. Pose
  // 0 runs from 2 in full daylight to 3.5 in darkness, pose 1 from 1.5 to 2.5, and pose 2 from 1
  // to 1.5. A level without a sky counts as dark.
  const float day = hasSky ? daylight : 0.0f;
  // For an observer with a light device, pose 2 is harder to notice by day rather than by night.
  // Without a sky the device makes no difference.
  const float x = !hasSky ? 1.0f : observerLight ? day : 1 - day;
  switch (pose) {
    case 0:
      return (1 - day) * 1.5f + 2;
    case 1:
      return 1 - day + 1.5f;
    case 2:
      return x * 0.5f + 1;
    default:
      return 1;
  }
}

float ExposureByPose(int pose, bool observerLight) { return ExposureByPose(pose, observerLight, HasSky(), Daylight()); }

// Pure arithmetic on its inputs, with no cache or world access. The answer is 0 for noticed at
// once, a multiple of half a second up to 10, or kNotSpotted.
SpotResult ComputeSpotTime(const SpotInputs& in) {
  SpotResult r;
  float H, N, R;
  ConeAndRange(in, H, N, R);
  R *= in.visionFactor;
  // Replaces the range, including the vision factor just applied, with a fixed 10.
  if (in.nightVision) R = 10;
  r.halfAngle = H, r.innerAngle = N, r.range = R;
  // The early returns below rely on this: a target outside the cone, or too bright for the light
  // device, leaves with both values at kNotSpotted.
  r.time = r.exposure = kNotSpotted;
  const float u = in.yawDifference;
  if (u > H) return r;
  float c = in.light;
  if (in.observerLight) {
    // The device turns brightness around. Light 0.2 becomes 0.8 and 0.5 becomes 1, then the value
    // falls steeply to about 0.02 just below 0.8, and from 0.8 on nothing is noticed.
    if (c < 0.5f) {
      c = (c - 0.2f) * 0.666667f + 0.8f;
    } else if (c >= 0.8f) {
      return r;
    } else {
      c = 1 - 0.8f * std::sqrt((c - 0.5f) * 5);
    }
  }
  // Stealth 1 leaves 30 percent of the light.
  const float C = c * (1 - 0.7f * in.stealth);
  const float D = 2 - C;
  // A weighted distance: in full light (C = 1) it is just pose factor times distance, while at C =
  // 0.2 it is 1.8 * 1.8 * 1.2, about 3.9 times as much.
  const float T = ExposureByPose(in.targetPose, in.observerLight, in.hasSky, in.daylight) * in.distance * D * D *
                  (0.25f * (1 - C) + 1);
  r.exposure = T;
  // Comes after the cone test, so even a very close target is not noticed from behind.
  if (in.observerIsLocal && T <= 2) {
    r.time = 0;
    return r;
  }
  if (u < N && T < R) {
    r.time = 0;
    return r;
  }
  // The excess over the range, as a share of the range. A range of 0 gives infinity or no number
  // here, which the finite test at the end turns into kNotSpotted.
  float a = T > R ? (T - R) / R : 1 / R;
  if (a > 1) a = std::pow(a, 1.3f);
  // How far the target stands from the inner cone towards the edge, from 0.01 to 1. The 0.0001
  // keeps the division valid when H equals N, as with a narrow scope.
  const float k = std::clamp((std::max(u, N) - N) / (H - N + 0.0001f), 0.01f, 1.0f);
  if (a > 1) a = std::pow(a, 1 + k / 2);
  // Rounds down to half seconds, so an excess below 0.5 means at once. With R = 50 and T = 150, a
  // is 2, then about 2.46; in the inner cone that ends as 2 seconds, at the edge as 3.5.
  const float time = std::floor(2 * a) / 2;
  r.time = time > kSpotCut || !std::isfinite(time) ? kNotSpotted : time;
  return r;
}

float SpotTime(const Vec3& observerPos, int aimKind, const Vec3& observerAngles, const Vec3& targetPos, int targetPose,
               const ScopeFacts* scope, SpotState* target, float stealth) {
  SpotInputs in;
  in.aimKind = aimKind;
  in.scope = scope;
  in.hasSky = HasSky();
  in.daylight = in.hasSky ? Daylight() : 0.0f;
  in.targetPose = targetPose;
  in.stealth = stealth;
  // The observer arrives through the target's state rather than as a parameter. When it is null,
  // its eyesight, vision and light device keep the defaults of SpotInputs.
  ZMonster* observer = target ? target->observerUnderTest : nullptr;
  if (observer) {
    in.eyeSight = float(observer->SkillInfo.Get(skEyeSight)) / 100.0f;
    in.visionFactor = observer->m_Perception.HearVisCam[2];
    in.nightVision = observer->m_Perception.NightVision != 0;
    in.observerLight = observer->GetNightVision(false, true) != nullptr;
    in.observerIsLocal = observer->IsOnLocalSide() && !IsMultiplayerGame();
  }
  // The observer's point is given the target's height, and the distance below is horizontal too,
  // so a difference in height changes neither angle nor distance.
  in.yawDifference = YawDifference(observerAngles, {observerPos.x, targetPos.y, observerPos.z}, targetPos);
  const float dx = targetPos.x - observerPos.x, dz = targetPos.z - observerPos.z;
  in.distance = std::sqrt(dx * dx + dz * dz);
  if (target) {
    if (target->lightStale || target->lightmapLight < 0) {
      target->lightmapLight = LightLevelAt(targetPos);
      target->lightStale = 0;
      // A new lightmap sample also discards the light-source value, so that both parts of the sum
      // belong to the same place.
      target->dynamicLight = -1;
    }
    if (target->dynamicLight < 0)
      target->dynamicLight =
          LightSourcesAt(targetPos + Vec3(0, 0.5f, 0), &target->lightQuery[0], &target->lightQuery[1]);
    in.light = std::min(1.0f, target->lightmapLight + target->dynamicLight);
  } else {
    // Without a target state the light sources are left out; only the lightmap counts.
    in.light = LightLevelAt(targetPos);
  }
  return ComputeSpotTime(in).time;
}

float EstimateSpotTime(const Vec3& from, int aimKind, const Vec3& heading, const Vec3& point, int pose,
                       const ScopeFacts* scope, float stealth) {
  // A throwaway state makes the light be sampled at the given point, light sources included,
  // without touching an actor's cache. It names no observer, so the defaults of SpotInputs apply.
  SpotState fresh;
  return SpotTime(from, aimKind, heading, point, pose, scope, &fresh, stealth);
}

float LightLevelAt(const Vec3& p) { return LightLevelAt(p, HasSky() ? Daylight() : 0.0f); }

float LightLevelAt(const Vec3& p, float daylight, TexelReader texels) {
  if (!texels) texels = &LightmapTexelSum;
  // From 0.1 at night to 0.28 in full daylight. This stands as the level when no lightmap texel is
  // found, and the final clamp lifts it to at least 0.2.
  const float base = daylight * 0.18f + 0.1f;
  float level = base;
  CollisionWorld* world = CurrentCollisionWorld();
  LightmapRayHits hits;
  int best = -1;
  // Looks from just above the point to 10 below it; of the planes crossed, the brightest texel
  // wins.
  if (world && world->HasCollision() && world->TraceLightmapPlanes(p + Vec3(0, 0.5f, 0), p - Vec3(0, 10, 0), hits)) {
    const int dim = world->m_LightmapDim * (world->m_DoubleLightmaps ? 2 : 1);
    for (int i = 0; i < hits.m_Count; ++i) {
      const LMPlane* plane = hits.m_Planes[i];
      const float fs = plane->x + hits.m_U[i], ft = plane->y + hits.m_V[i];
      // Written as a negated test so that coordinates that are no number are rejected along with
      // those off the page.
      if (!(fs >= 0 && ft >= 0 && fs < float(dim) && ft < float(dim))) continue;  // not on the page
      int sum = 0;
      if (texels(plane->page, int(fs), int(ft), &sum) && sum > best) best = sum;
    }
  }
  if (best >= 0) {
    // A sum of 765 gives 1. At night a sum of 306 gives d = 0.4 and a level of 0.3 / 0.7, about
    // 0.43; a d above 0.8 counts as full light.
    const float d = float(best) * 0.0013071896f;
    level = d > 0.8f ? 1.0f : std::max(0.0f, (d - base) / (0.8f - base)) + daylight * 0.6f;
  }
  return std::clamp(level, 0.2f, 1.0f);
}

// ---- the spot state ----

std::uint64_t NewSpotListStamp() {
  // One counter serves all lists, so a stamp identifies both the list and its state. Counting
  // starts at 1, which leaves 0 free for a memo not looked up yet.
  static std::uint64_t last = 0;
  return ++last;
}

void SpotState::ClearSpottedBy() {
  // Renewed even when the list is empty, so memos held elsewhere stop matching before any entry is
  // freed.
  listStamp = NewSpotListStamp();
  while (spottedBy) {
    SpottedByEntry* next = spottedBy->next;
    spottedBy->~SpottedByEntry();
    SmallBlockPool::Free(spottedBy);
    spottedBy = next;
  }
}

// A null observer finds nothing, although loaded entries carry a null observer until
// ResolveObservers has run.
SpottedByEntry* SpotState::FindObserver(const ZMonster* observer) const {
  for (SpottedByEntry* e = spottedBy; e; e = e->next)
    if (e->observer == observer && observer) return e;
  return nullptr;
}

SpottedByEntry* SpotState::AddObserver(ZMonster* observer, float time) {
  // The pool hands out raw memory, hence the placement new here and the explicit destructor calls
  // wherever an entry is freed. On failure the list and its stamp stay unchanged.
  void* block = SmallBlockPool::Alloc(sizeof(SpottedByEntry));
  if (!block) return nullptr;
  auto* e = new (block) SpottedByEntry;
  e->observer = observer;
  e->observerGumid = observer ? observer->GUMID : -1;
  e->time = time;
  // A new entry counts as looked at, so the next tick runs its time down instead of ageing it.
  e->looked = 1;
  e->next = spottedBy;
  spottedBy = e;
  listStamp = NewSpotListStamp();
  return e;
}

// An entry that is not in the list is ignored. The entry is freed here, so a caller walking the
// list must have read its next pointer beforehand.
void SpotState::Remove(SpottedByEntry* entry) {
  for (SpottedByEntry** p = &spottedBy; *p; p = &(*p)->next) {
    if (*p != entry) continue;
    *p = entry->next;
    entry->~SpottedByEntry();
    SmallBlockPool::Free(entry);
    listStamp = NewSpotListStamp();
    return;
  }
}

void SpotState::RemoveObserver(const ZMonster* observer) {
  for (SpottedByEntry** p = &spottedBy; *p;) {
    SpottedByEntry* e = *p;
    // A null argument removes nothing, which protects entries still waiting for their observer.
    // The walk goes on after a match to catch duplicates.
    if (e->observer != observer || !observer) {
      p = &e->next;
      continue;
    }
    *p = e->next;
    e->~SpottedByEntry();
    SmallBlockPool::Free(e);
    listStamp = NewSpotListStamp();
  }
}

float SpotState::MinTimeForSide(int side) const {
  float best = kNotSpotted;
  for (const SpottedByEntry* e = spottedBy; e; e = e->next)
    if (e->observer && AttitudeOf(side, e->observer->SideIndex) == atAllied) best = std::min(best, e->time);
  return best;
}

int SpotState::Count() const {
  int n = 0;
  for (const SpottedByEntry* e = spottedBy; e; e = e->next) ++n;
  return n;
}

// The order of keys and values must match Load. The light-source value is not written, as it is
// sampled again after loading.
void SpotState::Save(TextWriter& w) const {
  w.WriteKey("SeeMeInfo");
  for (const SpottedByEntry* e = spottedBy; e; e = e->next) {
    if (!e->observer) continue;
    w.WriteKey("Spec");
    w.WriteFloat(e->time);
    w.WriteFloat(e->age);
    w.WriteByte(e->looked);
    w.WriteInt(e->observer->GUMID);
  }
  w.WriteKey("LastLookedAt");
  w.WriteVector(lastLookedAt);
  w.WriteKey("SavedPose");
  w.WriteInt(savedPose);
  w.WriteKey("SavedWalkType");
  w.WriteInt(savedWalkType);
  w.WriteKey("LightStale");
  w.WriteByte(lightStale);
  w.WriteKey("LightmapLight");
  w.WriteFloat(lightmapLight);
  w.WriteKey("LastLightSample");
  w.WriteVector(lastLightSample);
}

bool SpotState::Load(TextReader& r) {
  ClearSpottedBy();
  r.SkipKeyword("SeeMeInfo");
  int read = 0, dropped = 0;
  SpottedByEntry* tail = nullptr;
  while (r.IsKeyword("Spec", true)) {
    // All four values are read before any is judged, so a dropped entry does not put the reader
    // out of step. The observer stays null until ResolveObservers fills it in.
    const float time = r.ReadFloat();
    const float age = r.ReadFloat();
    const int looked = r.ReadInt();
    const int gumid = r.ReadInt();
    if (r.Failed()) break;
    ++read;
    if (!std::isfinite(time) || !std::isfinite(age) || gumid < 0 || read > kMaxSavedEntries) {
      ++dropped;
      continue;
    }
    void* block = SmallBlockPool::Alloc(sizeof(SpottedByEntry));
    if (!block) break;
    auto* e = new (block) SpottedByEntry;
    e->time = time;
    e->age = age;
    e->looked = looked ? 1 : 0;
    e->observerGumid = gumid;
    // Kept in the saved order.
    (tail ? tail->next : spottedBy) = e;
    tail = e;
    listStamp = NewSpotListStamp();
  }
  if (dropped) LogMessage(4, "SeeMeInfo: %d observer entries that are no number dropped", dropped);
  r.SkipKeyword("LastLookedAt");
  r.ReadVector(&lastLookedAt);
  r.SkipKeyword("SavedPose");
  savedPose = r.ReadInt();
  r.SkipKeyword("SavedWalkType");
  savedWalkType = r.ReadInt();
  r.SkipKeyword("LightStale");
  // Read only to move past it, like the lightmap light below; both are reset at the end.
  r.ReadInt();
  r.SkipKeyword("LightmapLight");
  r.ReadFloat();
  r.SkipKeyword("LastLightSample");
  r.ReadVector(&lastLightSample);
  if (!Finite(lastLookedAt)) lastLookedAt = Vec3();
  if (!Finite(lastLightSample)) lastLightSample = {kNotSpotted, kNotSpotted, kNotSpotted};
  // Keeps the pose to -1 (none) or 0 to 2 and the walk type to 0 to 7, the ranges used by the
  // factor tables.
  if (savedPose < -1 || savedPose > 2) savedPose = -1;
  if (savedWalkType < 0 || savedWalkType > 7) savedWalkType = 0;
  // Sampled again on the next question.
  lightStale = 1;
  lightmapLight = -1;
  dynamicLight = -1;
  return !r.Failed();
}

void SpotState::ResolveObservers() {
  for (SpottedByEntry* e = spottedBy; e;) {
    // Taken first because Remove frees the entry.
    SpottedByEntry* next = e->next;
    if (!e->observer) {
      e->observer = FindMonsterByGUMID(e->observerGumid, true);
      // A memo made before this may record that the observer has no entry; the new stamp makes it
      // look again.
      listStamp = NewSpotListStamp();
    }
    if (!e->observer) Remove(e);
    e = next;
  }
}

// ---- the actor ----

float ActorPerception::GetStealth() const {
  // Camouflage 100 and a full HearVisCam[0] of 1 contribute 0.5 each, for a stealth of 1.
  return float(m_Actor.SkillInfo.Get(skCamouflage)) * 0.005f + HearVisCam[0] * 0.5f;
}

// Scales x by how conspicuous the current action is. TickSpottedBy passes the frame time, so a
// conspicuous target is noticed sooner; GetConcealment passes 1 to get the bare factor.
float ActorPerception::ActionVisibilityFactor(float x) const {
  if (!m_Actor.m_Queue.Actions) return x;
  switch (m_Actor.m_Queue.Actions->WType) {
    case ActionKind::akStep:
    case ActionKind::akTurn: {
      int actionClass = 0, moveClass = 0, pose = 2;
      std::uint8_t side = 0;
      GetAnimStateTraits(m_Actor.m_Queue.Actions->Options.Int(), actionClass, moveClass, pose, side);
      if (pose < 0 || pose > 2) pose = 2;
      if (moveClass < 0 || moveClass > 7) moveClass = 0;
      // For pose 0 and move class 3 the factor is 1.8 * 2, so a frame of 0.1 seconds takes 0.36
      // off the time left.
      return x * kSpotMoveFactor[pose][moveClass] * 2;
    }
    case ActionKind::akShot:
    case ActionKind::akPrepareFire:
    case ActionKind::akReload:
      return x * 1.1f;
    case ActionKind::akThrow:
    case ActionKind::akLaunch:
    case ActionKind::akPickUp:
      return x * 2;
    default:
      return x;
  }
}

// Fills the same cache as SpotTime, which SpotTimeFor calls with this actor's position, so
// whichever asks first saves the other the sampling.
float ActorPerception::GetLightLevel() {
  ::SpotState& s = SpotState;
  if (s.lightStale || s.lightmapLight < 0) {
    s.lightmapLight = LightLevelAt(m_Actor.m_Position);
    s.lightStale = 0;
    s.dynamicLight = -1;
  }
  if (s.dynamicLight < 0)
    s.dynamicLight = LightSourcesAt(m_Actor.m_Position + Vec3(0, 0.5f, 0), &s.lightQuery[0], &s.lightQuery[1]);
  return std::min(1.0f, s.lightmapLight + s.dynamicLight);
}

float ActorPerception::GetConcealment() {
  const int pose = m_Actor.CurrentPose >= 0 && m_Actor.CurrentPose <= 2 ? m_Actor.CurrentPose : 2;
  const int walk = m_Actor.m_CurWalkType >= 0 && m_Actor.m_CurWalkType <= 7 ? m_Actor.m_CurWalkType : 0;
  const float a = ActionVisibilityFactor(1) * kConcealFactor[pose][walk];
  const float d = 1 - GetLightLevel() * (1 - 0.7f * GetStealth());
  // With pose 0, walk type 0, no action and no stealth, a is 3.8: full light gives about 0.007,
  // light 0.2 gives 0.8 * 0.8 more, about 0.65.
  const float value = a > 0 ? 0.1f / (a * a) + d * d : 1.0f;
  return std::clamp(value, 0.0f, 1.0f);
}

namespace {

// The spot time of an observer looking at the target in a pose, with the
// stealth factor and the ten-second cut.
float SpotTimeFor(ZMonster& target, ZMonster* observer, int pose) {
  ScopeFacts scope;
  const bool hasScope = HeldScope(*observer, scope);
  // SpotTime reads the observer's skills through this field. It is set for this one call and
  // cleared afterwards, so later questions do not inherit the observer.
  target.m_Perception.SpotState.observerUnderTest = observer;
  float t = SpotTime(observer->m_Position, int(observer->m_Aim.GetPendingAimKind(false)), observer->m_Angles,
                     target.m_Position, pose, hasScope ? &scope : nullptr, &target.m_Perception.SpotState,
                     target.m_Perception.GetStealth());
  target.m_Perception.SpotState.observerUnderTest = nullptr;
  if (t < kNotSpotted) {
    // Stealth skill 100 multiplies the time by about 2.83, so 4 seconds become 11.3 and pass the
    // cut. A time of 0 stays 0 whatever the skill.
    t *= std::exp2(0.015f * float(target.SkillInfo.Get(skStealth)));
    if (t > kSpotCut) t = kNotSpotted;
  }
  return t;
}

}  // namespace

namespace {

// Whether an allied actor of `side` other than the entry `own` has spotted
// the target (a time of 0 or below; the least time of the side is then not
// above 0 whatever the others hold).
bool AlliesSpotted(const ::SpotState& s, const SpottedByEntry* own, int side) {
  for (const SpottedByEntry* e = s.spottedBy; e; e = e->next)
    if (e != own && e->time <= 0 && e->observer && AttitudeOf(side, e->observer->SideIndex) == atAllied) return true;
  return false;
}

}  // namespace

// Records that the observer is looking at the target, and returns true while the observer's side
// has not spotted it yet. Once the side has, no entry is added and, apart from the neutral case at
// the end, no time is computed. A null observer changes nothing and gives true.
bool UpdateSpottedByFor(ZMonster& target, ZMonster* observer, SpotEntryMemo* memo) {
  if (!observer) return true;
  ::SpotState& s = target.m_Perception.SpotState;
  const int side = observer->SideIndex;
  const bool ownAllied = AttitudeOf(side, side) == atAllied;
  SpottedByEntry* entry = nullptr;
  bool othersSpotted = false, othersKnown = true;
  // The memo's pointer may be used only when the stamps match, since otherwise its entry may have
  // been freed. A matching memo with a null entry means the observer is known to have none.
  if (memo && memo->stamp == s.listStamp) {
    // The list is as it was when the entry was looked up. Once the entry
    // answers for the side the others stay unasked.
    entry = memo->entry;
    if (entry && ownAllied && entry->time <= 0) {
      othersKnown = false;
    } else {
      othersSpotted = AlliesSpotted(s, entry, side);
    }
  } else {
    // One walk for the observer's entry and whether an ally has spotted the
    // target. Only an entry at 0 or below is asked for its side, and the
    // walk stops once both are known; when the observer's own entry already
    // answers, the others stay unasked (`othersKnown`).
    for (SpottedByEntry* e = s.spottedBy; e; e = e->next) {
      if (!entry && e->observer == observer) {
        entry = e;
        if (othersSpotted) break;
        if (ownAllied && e->time <= 0) {
          // If the own entry is the last one, the walk has already passed all the others without
          // finding an ally that spotted the target.
          othersKnown = e->next == nullptr;
          break;
        }
        continue;
      }
      if (e->time <= 0 && e->observer && AttitudeOf(side, e->observer->SideIndex) == atAllied) {
        othersSpotted = true;
        if (entry) break;
      }
    }
  }
  // The side's least time (SpotState::MinTimeForSide) is 0 or below.
  const auto spotted = [&] { return othersSpotted || (entry && ownAllied && entry->time <= 0); };
  const auto answer = [&] {
    // The stamp is read at the end, after AddObserver may have renewed it, so the memo matches the
    // list as it now stands.
    if (memo) *memo = {entry, s.listStamp};
    return !spotted();
  };
  if (entry) entry->looked = 1;
  if (!spotted()) {
    const float t = SpotTimeFor(target, observer, target.CurrentPose);
    if (t >= kNotSpotted) {
      // Marks the entry lost rather than freeing it; the next tick removes it unless another look
      // finds the target first.
      if (entry) entry->time = kNotSpotted;
      return answer();
    }
    if (!entry) {
      entry = s.AddObserver(observer, t);
    } else if (t < entry->time) {
      if (entry->time != kNotSpotted) {
        entry->time = t;
      } else {
        // A lost target found again close to where it was is quicker to see.
        entry->time = Vec3Distance(target.m_Position, s.lastLightSample) >= kReacquireDistance ? t : 0.2f * t;
      }
    }
    // The pose these times were computed for; TickSpottedBy compares it with the current pose to
    // rescale them.
    s.savedPose = target.CurrentPose;
    s.savedWalkType = target.m_CurWalkType;
    s.lastLookedAt = target.m_Position;
    return answer();
  }
  // An already spotted target is tested again only when it belongs to the local side and regards
  // the observer's side as neutral. If it can no longer be noticed, this observer's entry is lost.
  if (entry && target.IsOnLocalSide() && AttitudeOf(target.SideIndex, observer->SideIndex) == atNeutral) {
    const float t = SpotTimeFor(target, observer, target.CurrentPose);
    if (t >= kNotSpotted) {
      entry->time = kNotSpotted;
      // The own entry no longer answers for the side, so the allies skipped earlier must be asked
      // now.
      if (!othersKnown) othersSpotted = AlliesSpotted(s, entry, side);
    }
  }
  return answer();
}

void ActorPerception::UpdateSpottedBy(ZMonster* observer) { UpdateSpottedByFor(m_Actor, observer); }

void ActorPerception::TickSpottedBy(float dt) {
  ::SpotState& s = SpotState;
  const bool wasEmpty = s.spottedBy == nullptr;
  bool keptLight = false;
  for (SpottedByEntry* e = s.spottedBy; e;) {
    // The entry may be freed in this pass, so its successor is read first.
    SpottedByEntry* next = e->next;
    if (e->time == kNotSpotted || !e->observer) {
      s.Remove(e);
    } else if (e->looked) {
      // After a change of pose the remaining share of the old time is carried over: 1 second left
      // of 4 becomes 2 when the new pose needs 8. An old time of 0 leaves the entry as it is.
      if (s.savedPose != m_Actor.CurrentPose && s.savedPose >= 0) {
        const float before = SpotTimeFor(m_Actor, e->observer, s.savedPose);
        if (before >= kNotSpotted) {
          e->time = kNotSpotted;
        } else if (before > 0) {
          const float now = SpotTimeFor(m_Actor, e->observer, m_Actor.CurrentPose);
          e->time = now >= kNotSpotted ? kNotSpotted : std::min(1.0f, e->time / before) * now;
        }
      }
      if (e->time < kNotSpotted) e->time -= ActionVisibilityFactor(dt);
      e->age = 0;
      // Each look pays for one tick. Without another before the next tick the time stands still
      // and the entry ages, to be removed after more than 3 seconds.
      e->looked = 0;
      keptLight = true;
    } else {
      e->age += dt;
      if (e->age > kLostAfter) s.Remove(e);
    }
    e = next;
  }
  const bool moved = !(m_Actor.m_Position == s.lastLightSample);
  // The lightmap sample survives only while the actor stands exactly still and some observer
  // looked since the last tick.
  if (wasEmpty || !keptLight || moved) {
    s.lightStale = 1;
    if (moved) s.lastLookedAt = s.lastLightSample = m_Actor.m_Position;
  } else {
    s.lightStale = 0;
  }
  // Must follow the loop, which needs the old pose for every entry.
  if (s.savedPose != m_Actor.CurrentPose) {
    s.savedPose = m_Actor.CurrentPose;
    s.savedWalkType = m_Actor.m_CurWalkType;
  }
  // Light sources can change while the actor stands still, so their share is sampled anew after
  // each tick, though only when something asks for it.
  s.dynamicLight = -1;
}

ZMonster* ActorPerception::GetSpotter(int side) const {
  // The lowest side index wins when several allied sides have a spotter.
  for (int i = 0; i < kSides; ++i)
    if (SpotterSlots[i] && AttitudeOf(i, side) == atAllied) return SpotterSlots[i];
  return nullptr;
}

ZMonster* ActorPerception::GetLocalSideSpotter() const { return GetSpotter(LocalSideIndex()); }

ZMonster* ActorPerception::GetEnemySpotter() const {
  for (int i = 0; i < kSides; ++i)
    if (SpotterSlots[i] && AttitudeOf(i, m_Actor.SideIndex) == atHostile) return SpotterSlots[i];
  return nullptr;
}

// Finds the floor below the actor, records its place and material, and puts the actor on it when
// it is near enough. False means there was no floor within reach or it was too far to snap to;
// without collision data the answer is true and nothing changes.
bool ActorPerception::UpdateFloor(bool force) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return true;
  // Skips the ray for an unmoved actor, but only once a floor record exists.
  if (m_Actor.m_Position == m_FloorSearchPos && !force && m_HasFloorRecord) return true;
  m_FloorSearchPos = m_Actor.m_Position;
  Vec3 from = m_Actor.m_Position + Vec3(0, 0.5f, 0), to = m_Actor.m_Position - Vec3(0, 50, 0);
  SegmentHit hit;
  if (!world->TestSegment(from, to, kFloorFlags, 0, hit) || hit.m_T >= 1.0f || !hit.m_Tri) {
    // Nothing underfoot: the floor record stays as it was.
    return false;
  }
  const CollideTri* tri = hit.m_Tri;
  int building = -1, storey = -1, room = -1;
  if (FloorPlaceOf(tri->owner, &building, &storey, &room)) {
    // A level mesh: the room also marks the model.
    m_Building = building, m_Storey = storey, m_Room = room;
    if (SceneModel* body = m_Actor.BodyModel()) body->renderGroup = m_Room;
    m_HasFloorRecord = 1;
    m_FloorTag = tri->material == -1 ? 0 : int(std::uint32_t(tri->material) & 0x0FFFFFFFu);
  } else if (tri->owner) {
    // The floor is an object outside the level meshes: only the tag is taken, and building, storey
    // and room keep their earlier values.
    m_FloorTag = tri->material == -1 ? 0 : int(std::uint32_t(tri->material) & 0x0FFFFFFFu);
  } else if (tri->face < BuildingCount()) {
    // A triangle without an owner carries the building index in its face number. The floor tag is
    // left alone.
    m_Building = tri->face, m_Storey = 1, m_Room = 0;
    m_HasFloorRecord = 1;
  }
  m_FloorPoint = from + (to - from) * hit.m_T;
  const float below = m_Actor.m_Position.y - m_FloorPoint.y;
  // Snaps from up to 0.4 above the floor or 0.3 below it; force snaps from any distance. An actor
  // under physics is not moved, yet the answer is still true.
  if ((below <= 0.4f && below >= -0.3f) || force) {
    if (!m_Actor.m_PhysicsActive) m_Actor.m_Position.y = m_FloorPoint.y;
    // The place searched is the one now on the floor: the same point off the
    // floor again (a walk's leg end, given each frame while its end waits
    // for the server's word) is put back on it.
    m_FloorSearchPos = m_Actor.m_Position;
    return true;
  }
  return false;
}

int ActorPerception::FloorMaterial(bool readAgain) {
  if (readAgain) {
    // Clearing the record defeats the early return in UpdateFloor, so a ray is cast even if the
    // actor has not moved. That call may also shift the actor onto the floor. If nothing is hit,
    // the previous tag is returned.
    m_HasFloorRecord = 0;
    UpdateFloor(false);
  }
  return m_FloorTag;
}

void ActorPerception::ForgetActor(const ZMonster* gone) {
  if (!gone) return;
  SpotState.RemoveObserver(gone);
  // Searches again after each removal, because the same actor may be listed more than once.
  for (int i = m_SeenEnemies.Find(gone); i >= 0; i = m_SeenEnemies.Find(gone)) m_SeenEnemies.RemoveAt(i);
}

void ActorPerception::SendSpotter(int side, ZMonster* spotter) {
  if (IsNetworkClient() || side < 0 || side >= kSides) return;
  std::uint8_t payload[8];
  // The spotter's id comes first, with -1 for none, then this actor's. ApplySpotterPayload reads
  // them in the same order.
  const std::int32_t ids[2] = {spotter ? spotter->GUMID : -1, m_Actor.GUMID};
  std::memcpy(payload, ids, sizeof payload);
  SendSpotterMessage(side, payload, int(sizeof payload));
}

// ---- every frame ----

void TickTripWires(float dt) {
  SafeList* traps = LevelLists().mines;
  if (!traps) return;
  for (SafeListIter it(*traps); it.Next();) {
    WorldObject* trap = it.As<WorldObject>();
    if (trap && !trap->m_Removed) GetActionHooks().TripWireTest(trap, dt);
  }
}

void UpdateSpotting(float dt) {
  // One tick per actor and frame; looks made between two ticks are what keep entries alive.
  ForEachActor([dt](ZMonster* a) { a->m_Perception.TickSpottedBy(dt); });
  TickTripWires(dt);
}

// ---- received messages ----

namespace {

// Always false, so that a handler can log and refuse in one return statement.
bool RefuseMessage(const char* what, const char* why) {
  LogMessage(5, "%s message refused: %s", what, why);
  return false;
}

std::int32_t ReadInt32(const std::uint8_t* p) {
  std::int32_t v;
  // Copied bytewise because the data may start at an address not aligned for an integer.
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

bool ApplySeenFlagPayload(const std::uint8_t* data, int size, bool fromServer, int seenSide) {
  constexpr const char* kWhat = "Seen flag";
  if (!fromServer) return RefuseMessage(kWhat, "not from the server");
  // Four bytes of actor id and one flag byte. Nothing is changed until all the checks have passed.
  if (!data || size != 5) return RefuseMessage(kWhat, "wrong size");
  if (seenSide < 0 || seenSide >= ZMonster::kSides) return RefuseMessage(kWhat, "no such side");
  ZMonster* actor = FindMonsterByGUMID(ReadInt32(data), true);
  if (!actor) return RefuseMessage(kWhat, "unknown actor");
  actor->m_Perception.SeenBySide[seenSide] = data[4] ? 1 : 0;
  // The flag is stored for whichever side it names, but the actor is shown or hidden only when
  // that is the local side.
  if (gMultiPlayer && seenSide == gMultiPlayer->LocalSideIndex()) actor->SetVisible(data[4] != 0);
  return true;
}

bool ApplySpotterPayload(const std::uint8_t* data, int size, bool fromServer, int side) {
  constexpr const char* kWhat = "Spotter";
  if (!fromServer) return RefuseMessage(kWhat, "not from the server");
  if (!data || size != 8) return RefuseMessage(kWhat, "wrong size");
  if (side < 0 || side >= ZMonster::kSides) return RefuseMessage(kWhat, "no such side");
  const std::int32_t spotterId = ReadInt32(data);
  ZMonster* actor = FindMonsterByGUMID(ReadInt32(data + 4), true);
  if (!actor) return RefuseMessage(kWhat, "unknown actor");
  ZMonster* spotter = nullptr;
  // An id of -1 clears the slot. Any other id must name a known actor, or the message is refused
  // and the old spotter stays.
  if (spotterId != -1) {
    spotter = FindMonsterByGUMID(spotterId, true);
    if (!spotter) return RefuseMessage(kWhat, "unknown spotter");
  }
  actor->m_Perception.SpotterSlots[side] = spotter;
  return true;
}
