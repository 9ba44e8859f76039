// The camera and an actor: whether the camera sees it, the point a camera
// placed anywhere would show at the screen's centre, and the views tried in
// turn when the player asks to look at an actor. The views are tested on a
// copy of the camera; only a flight moves the real one.
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/CameraFraming.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/LookAtViews.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/SafeList.h"

namespace {

// Compared as squares in IsNearCamera, so the limit is a plain distance of 30, with exactly 30
// still counting as near.
constexpr float kNearCamera = 30.0f;
constexpr float kPickReach = 1000.0f;
// Pitches are in radians and negative ones look down: kPitch30 is about 30 degrees below the
// horizon, kPitchTop about 82.
constexpr float kPitch30 = -0.5234941f, kPitch60 = -1.0469881f, kPitch45 = -0.7852411f, kPitchTop = -1.4277111f;
// Just short of a quarter turn (1.5707963), so a flight never ends exactly vertical.
constexpr float kLowestFlightPitch = -1.5704823f;
// How high above the feet the low ring of views stands.
constexpr float kLowViewHeight = 2.0f;

// A segment query; the hit point and triangle when something is met.
bool Segment(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t mode, Vec3* point = nullptr,
             const CollideTri** tri = nullptr) {
  CollisionWorld* w = CurrentCollisionWorld();
  // With no collision world the segment meets nothing, so sight tests pass instead of failing.
  if (!w || !w->HasCollision()) return false;
  Vec3 a = from, b = to;
  SegmentHit hit;
  // m_T is the fraction of the way from a to b; a hit at 1 or more lies at or past the end and
  // does not count. On a miss point and tri stay untouched, which PickPointFromCamera relies on.
  if (!w->TestSegment(a, b, flags, mode, hit) || hit.m_T >= 1.0f) return false;
  if (point) *point = a + (b - a) * hit.m_T;
  if (tri) *tri = hit.m_Tri;
  return true;
}

Vec3 FramingCentreOf(ZMonster& a) {
  const BoundBox* box = a.GetCollisionBox();
  return a.m_Position + Vec3(0, box ? (box->max.y - box->min.y) * 0.5f : 0.9f, 0);
}

// Only the head of the queue counts; a step waiting behind another action does not make the actor
// a walker.
bool Walks(const ZMonster& a) { return a.m_Queue.Actions && a.m_Queue.Actions->WType == ActionKind::akStep; }

}  // namespace

// ---- the view tests ----

bool PointInCameraView(const CameraRecord& base, const Vec3& cameraPos, const Vec3& cameraAngles, const Vec3& point) {
  CameraRecord c = base;
  c.position = cameraPos;
  c.angles = cameraAngles;
  // Project must see the new place and angles, so the matrix is rebuilt after both are set.
  c.UpdateViewMatrix();
  float x, y;
  if (!c.Project(point, x, y)) return false;
  return x >= 0 && y >= 0 && x <= c.viewportWidth && y <= c.viewportHeight;
}

bool TestCameraSight(const Vec3& point, const Vec3& cameraPos, const Vec3& cameraAngles, bool pickCheck) {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (!camera || !Finite(point) || !Finite(cameraPos) || !Finite(cameraAngles)) return false;
  if (!PointInCameraView(*camera, cameraPos, cameraAngles, point)) return false;
  // Nothing of the level stands between.
  if (Segment(cameraPos, point, 0x4143F, 0)) return false;
  if (pickCheck) {
    CameraRecord c = *camera;
    c.angles = cameraAngles;
    // The ray starts at cameraPos, so only the angles need setting on this copy.
    const Vec3 far = cameraPos + c.ViewDirection() * kPickReach;
    Vec3 hit;
    // 0.81 is 0.9 squared: the view fails only when its centre ray hits beyond 900 and higher than
    // the point. A hit at 950 above the point rejects it; a hit at 40, or none, does not.
    if (Segment(cameraPos, far, 31, 0, &hit) && LengthSq(hit - cameraPos) > 0.81f * kPickReach * kPickReach &&
        hit.y > point.y)
      return false;
  }
  return true;
}

bool PickPointFromCamera(const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out) {
  CameraRecord c;
  if (CameraRecord* camera = SenseNeighbours().Camera()) c = *camera;
  c.angles = cameraAngles;
  const Vec3 far = cameraPos + c.ViewDirection() * kPickReach;
  // Starting from the far end means out gets a usable point even on a miss; callers here ignore
  // the returned flag.
  Vec3 hit = far;
  const bool found = Segment(cameraPos, far, 0x41F, 2, &hit);
  if (out) *out = hit;
  return found;
}

void StartCameraFlight(const Vec3& position, const Vec3& angles, const Vec3& lookAt) {
  Vec3 a = angles;
  // fmod keeps the sign, so a negative remainder gets one turn added: -0.5 becomes about 5.78.
  // FramingCandidates hands in negated yaws that depend on this.
  a.y = std::fmod(a.y, kTwoPi);
  if (a.y < 0) a.y += kTwoPi;
  a.z = std::fmod(a.z, kTwoPi);
  if (a.z < 0) a.z += kTwoPi;
  if (a.x < kLowestFlightPitch) a.x = kLowestFlightPitch;
  GetItemUseHooks().StartCameraFlight(position, a, lookAt);
}

void PlaceCameraToFrame(const CameraRecord& camera, const Vec3& a, float fx, float fy, Vec3 d, float wanted,
                        Vec3& position, Vec3& angles) {
  d.y = 0;
  // Only the horizontal direction matters; when nothing is left of it, +z stands in so that the
  // division by length cannot blow up.
  d = LengthSq(d) > 1e-12f ? Vec3Normalize(d) : Vec3{0, 0, 1};
  // At least 3 above the framed point; a higher wish is capped at camera.highest.
  float h = wanted < a.y + 3 ? a.y + 3 : std::fmin(wanted, camera.highest);
  const float rise = h - a.y, room = camera.highest - a.y;
  // The distance back grows more slowly as the camera rises, so higher views look down more
  // steeply. With room 20, a rise of 10 gives 10 * (2 - 0.25) = 17.5.
  const float l = room > 0 ? rise * (2 - rise * 0.5f / room) : rise * 2;
  Vec3 p{a.x - l * d.x, h, a.z - l * d.z};
  camera.ClampToBounds(p);
  // Angles are taken after the clamp, from where the camera really ends up. An fy of 0.5 leaves
  // the pitch alone; 0.57 raises it by 0.07 of fovV, which puts the point a little below the
  // centre.
  angles = {CameraPitchTo(p, a) - (1 - 2 * fy) * camera.fovV * 0.5f, CameraYawTo(p, a), 0};
  // Sideways placement moves the camera and keeps its angles. At distance 20 with fovH 1, an fx of
  // 0.185 gives 20 * tan(0.315), about 6.5; an fx of 0.5 gives no shift.
  const float s = std::sqrt(LengthSq(p - a)) * std::tan((1 - 2 * fx) * camera.fovH * 0.5f);
  p += Vec3{d.z, 0, -d.x} * s;
  if (!std::isfinite(p.x)) p.x = 0;
  if (!std::isfinite(p.y)) p.y = 15;
  if (!std::isfinite(p.z)) p.z = 0;
  position = p;
}

float CameraViewExtent(const CollideTri* tri) {
  if (!tri || !tri->e0 || !tri->e1 || !tri->e2) return 0;
  float best = 0;
  // Height is ignored and the square is kept, as the result is only compared with another extent:
  // an edge (3, 5, 4) counts 25.
  for (const Vec3* e : {tri->e0, tri->e1, tri->e2}) best = std::fmax(best, e->x * e->x + e->z * e->z);
  return best;
}

// ---- the actor ----

bool ActorPerception::IsSeenByCamera(bool) {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (!camera) return false;
  const Vec3 centre = FramingCentreOf(m_Actor);
  if (!PointInCameraView(*camera, camera->position, camera->angles, centre)) return false;
  return !Segment(camera->position, centre, 0x4143F, 0);
}

bool ActorPerception::IsNearCamera() {
  CameraRecord* camera = SenseNeighbours().Camera();
  return camera && LengthSq(camera->position - m_Actor.m_Position) <= kNearCamera * kNearCamera;
}

bool ActorPerception::TestCameraView(const Vec3& cameraPos, const Vec3& cameraAngles, bool) {
  return TestCameraSight(FramingCentreOf(m_Actor), cameraPos, cameraAngles, true);
}

ZMonster* ActorPerception::FindNearestVisibleEnemy() {
  if (!gMultiPlayer) return nullptr;
  const int local = gMultiPlayer->LocalSideIndex();
  ZMonster* best = nullptr;
  float bestDist = 1000000.0f;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    // Sides are picked by their attitude to the local player's side, not to this actor's own.
    if (!side || gMultiPlayer->Attitude(local, s) != 1) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      ZMonster* e = AsActor(it.As<WorldObject>());
      // An enemy must be spotted by the local side and also be visible to this actor.
      if (!e || e->IsDead() || !e->m_Perception.GetLocalSideSpotter() || !CanSee(e, false)) continue;
      const float d = std::sqrt(LengthSq(e->m_Position - m_Actor.m_Position));
      if (d < bestDist) {
        bestDist = d;
        best = e;
      }
    }
  }
  return best;
}

namespace {

// The result is true in every case, so CheckLookAtLine can return it directly as "a flight has
// begun".
bool PickAndBegin(const Vec3& pos, const Vec3& angles) {
  Vec3 out;
  PickPointFromCamera(pos, angles, &out);
  StartCameraFlight(pos, angles, out);
  return true;
}

}  // namespace

void ActorPerception::UpdateLookAtMe() {
  const ::LastLookAtMe& v = LastLookAtMe;
  // The remembered views come first: kOrderType2 is flown to without a test, the others only if
  // they show the actor. kRelative and automatic places are offsets from the actor and move with
  // him. Failing these, the nearest visible enemy decides between a fire line and plain framing.
  if (v.Status == ::LastLookAtMe::kOrderType2 ||
      (v.Status == ::LastLookAtMe::kOrder && TestCameraView(v.Pos, v.Angle, true))) {
    PickAndBegin(v.Pos, v.Angle);
    return;
  }
  if (v.Status == ::LastLookAtMe::kRelative && TestCameraView(m_Actor.m_Position + v.Pos, v.Angle, true)) {
    PickAndBegin(m_Actor.m_Position + v.Pos, v.Angle);
    return;
  }
  if (v.AutomaticOffsetValid && TestCameraView(m_Actor.m_Position + v.AutomaticPos, v.AutomaticAngle, true)) {
    PickAndBegin(m_Actor.m_Position + v.AutomaticPos, v.AutomaticAngle);
    return;
  }
  ZMonster* e = FindNearestVisibleEnemy();
  if (!e) {
    FrameWithCamera();
    return;
  }
  FrameFireLine(e->m_Position + Vec3(0, 0.6f, 0), false, e, true);
}

bool ActorPerception::CheckLookAtLine(const Vec3& point, bool pointIsFirst, ZMonster* target, bool retry) {
  const ::LastLookAtMe& v = LastLookAtMe;
  // A remembered view must serve the point as well as the actor. For kOrderType2 the point takes
  // the pick check and the actor is tested only on a retry; for kOrder the actor takes it and the
  // point needs only a clear line.
  if ((v.Status == ::LastLookAtMe::kOrderType2 && TestCameraSight(point, v.Pos, v.Angle, true) &&
       (!retry || TestCameraView(v.Pos, v.Angle, true))) ||
      (v.Status == ::LastLookAtMe::kOrder && TestCameraView(v.Pos, v.Angle, true) &&
       TestCameraSight(point, v.Pos, v.Angle, false)))
    return PickAndBegin(v.Pos, v.Angle);
  if (v.Status == ::LastLookAtMe::kRelative) {
    const Vec3 p = m_Actor.m_Position + v.Pos;
    if (TestCameraView(p, v.Angle, true) && TestCameraSight(point, p, v.Angle, false)) return PickAndBegin(p, v.Angle);
  }
  if (v.AutomaticOffsetValid) {
    const Vec3 p = m_Actor.m_Position + v.AutomaticPos;
    if (TestCameraView(p, v.AutomaticAngle, true) && TestCameraSight(point, p, v.AutomaticAngle, false))
      return PickAndBegin(p, v.AutomaticAngle);
  }
  // Both orders of the two ends are tried with a last argument of false before the closing call
  // passes true.
  if (retry) {
    if (FrameFireLine(point, pointIsFirst, target, false)) return true;
    if (FrameFireLine(point, !pointIsFirst, target, false)) return true;
  }
  return FrameFireLine(point, pointIsFirst, target, true);
}

// ---- framing ----

namespace {

float WantedHeight(const CameraRecord& camera, const Vec3& c) {
  Vec3 ceiling;
  // Under a roof no higher than the camera, the view stays 0.1 below it: camera at 15 and ceiling
  // at 4 give 3.9, while a ceiling at 18 leaves 15.
  if (Segment(c, c + Vec3(0, 200, 0), 31, 0, &ceiling) && ceiling.y <= camera.position.y) return ceiling.y - 0.1f;
  return camera.position.y;
}

}  // namespace

void FramingCandidates(ZMonster& a, const CameraRecord& camera, std::vector<FramingView>& out) {
  const Vec3 p = a.m_Position, c = FramingCentreOf(a);
  const float yaw = a.m_Angles.y;
  // HeadingRight is negated, so l points to the actor's left.
  const Vec3 f = HeadingDirection(yaw), l = HeadingRight(yaw) * -1.0f;
  const Vec3 p6 = p + Vec3(0, 6, 0);
  auto fixed = [&](const Vec3& pos, const Vec3& angles, bool hide) { out.push_back({pos, angles, c, hide, false}); };
  auto placed = [&](float fx, float fy, const Vec3& d, float h) {
    FramingView v;
    PlaceCameraToFrame(camera, c, fx, fy, d, h, v.position, v.angles);
    v.lookAt = c;
    v.hideTest = true;
    v.pickLookAt = true;
    out.push_back(v);
  };
  auto walking = [&]() {
    fixed(p6 - f * 6, {kPitch30, yaw, 0}, false);
    fixed(p6 - f * 3, {kPitch60, yaw, 0}, false);
    fixed(p6 + f * 6, {kPitch30, -yaw, 0}, false);
    fixed(p6 + f * 3, {kPitch60, -yaw, 0}, false);
    fixed(p6, {kPitchTop, yaw, 0}, false);
  };
  const bool walks = Walks(a);
  // The walking views lead the list for a walker and otherwise come near its end, so they are
  // added once either way.
  if (walks) walking();
  const float h = WantedHeight(camera, c);
  const CollideTri *triA = nullptr, *triB = nullptr;
  const bool sideA = Segment(c, c + l * 3, 31, 2, nullptr, &triA);
  const bool sideB = Segment(c, c - l * 3, 31, 2, nullptr, &triB);
  if (sideA && sideB) {
    // With walls on both sides, the view facing the wall of larger extent goes first; a tie or a
    // missing triangle puts the right-hand wall first.
    if (triA && triB && CameraViewExtent(triB) < CameraViewExtent(triA)) {
      placed(0.185f, 0.57f, l, h);
      placed(0.835f, 0.57f, l * -1, h);
    } else {
      placed(0.835f, 0.57f, l * -1, h);
      placed(0.185f, 0.57f, l, h);
    }
  } else if (sideA) {
    placed(0.185f, 0.57f, l, h);
  } else if (sideB) {
    placed(0.835f, 0.57f, l * -1, h);
  }
  const bool back = Segment(c, c - f * 3, 0x41f, 2);
  const bool front = Segment(c, c + f * 3, 0x41f, 2);
  if (back) placed(0.5f, 0.11f, f * -1, h);
  if (front) {
    placed(0.5f, 0.57f, f, h);
    placed(0.5f, 0.21f, f, h);
  }
  placed(0.391f, 0.8268f, Vec3Normalize(f + l * 0.1f), h);
  placed(0.581f, 0.69922f, Vec3Normalize(f - l * 0.1f), h);
  // A look from behind and above at the usual height.
  fixed(p - f * 6 + Vec3(0, 6, 0), {kPitch45, yaw, 0}, true);
  // The ring views get their angles from their place, so the offsets below can follow the world
  // axes whatever the actor's heading.
  auto ring = [&](const Vec3& pos) {
    Vec3 angles;
    a.m_Perception.CameraAnglesToward(pos, angles);
    fixed(pos, angles, true);
  };
  ring(p6 - f * 12);
  const Vec3 offsets[4] = {{-12, 0, 0}, {12, 0, 0}, {0, 0, 12}, {0, 0, -12}};
  for (const Vec3& o : offsets) ring(p + o + Vec3(0, 6, 0));
  for (const Vec3& o : offsets) ring(p + o + Vec3(0, kLowViewHeight, 0));
  if (!walks) walking();
  fixed(p6, {kPitch45, yaw, 0}, true);
}

void ActorPerception::FrameWithCamera() {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (!camera) return;
  std::vector<FramingView> views;
  FramingCandidates(m_Actor, *camera, views);
  // The first view that passes wins, so the order in FramingCandidates is the order of preference.
  for (const FramingView& v : views) {
    if (!TestCameraView(v.position, v.angles, v.hideTest)) continue;
    Vec3 look = v.lookAt;
    // A placed view may hold the actor off centre, so the flight's look point is what the centre
    // ray meets, not the actor.
    if (v.pickLookAt) PickPointFromCamera(v.position, v.angles, &look);
    StartCameraFlight(v.position, v.angles, look);
    return;
  }
  // Nothing sees it: straight above.
  StartCameraFlight(m_Actor.m_Position + Vec3(0, 4, 0), {kPitch45, m_Actor.m_Angles.y, 0}, FramingCentreOf(m_Actor));
}

void ActorPerception::FrameFromOpponent(ZMonster* opponent) {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (camera && opponent && opponent->m_Perception.CanSee(&m_Actor, false)) {
    const Vec3 c = FramingCentreOf(m_Actor);
    Vec3 pos, angles;
    // The direction runs from the opponent to the actor, which puts the camera on the opponent's
    // side, looking his way. If that view fails, the general framing takes over.
    PlaceCameraToFrame(*camera, c, 0.5f, 0.57f, c - opponent->m_Position, WantedHeight(*camera, c), pos, angles);
    if (TestCameraView(pos, angles, true)) {
      Vec3 look = c;
      PickPointFromCamera(pos, angles, &look);
      StartCameraFlight(pos, angles, look);
      return;
    }
  }
  FrameWithCamera();
}
