// Look-at camera views of an actor: the remembered views of its record, the
// two-point framing solver and the angles toward an actor's centre.
#include "Monster/senses/LookAtViews.h"

#include <cmath>

#include "Monster/actions/CameraFraming.h"
#include "Monster/actors/LastLookAtMe.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

constexpr float kFarRay = 1000.0f;
constexpr int kSolverSteps = 5;
// Just short of a quarter turn down. At exactly a quarter turn the view would be parallel to the
// up vector, and a look-at matrix cannot be built from that.
constexpr float kStartPitch = -1.57048f;

// A segment query that reports whether anything was hit (and where).
bool RayHits(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t mask, Vec3* point = nullptr) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  Vec3 a = from, b = to;
  SegmentHit hit;
  if (!w->TestSegment(a, b, flags, mask, hit) || hit.m_T >= 1.0f) return false;
  if (point) *point = a + (b - a) * hit.m_T;
  return true;
}

}  // namespace

// ---- the camera record ----

void CameraRecord::ClampToBounds(Vec3& p) const {
  // With fmax and fmin a coordinate that is not a number comes out as the lower bound instead of
  // spreading further.
  p.x = std::fmin(std::fmax(p.x, boundsMin.x), boundsMax.x);
  p.y = std::fmin(std::fmax(p.y, boundsMin.y), boundsMax.y);
  p.z = std::fmin(std::fmax(p.z, boundsMin.z), boundsMax.z);
}

// Zero angles look along +z, and a growing yaw turns toward -x. Roll has no part in it.
Vec3 CameraRecord::ViewDirection() const {
  const float cp = std::cos(angles.x);
  return {-std::sin(angles.y) * cp, std::sin(angles.x), std::cos(angles.y) * cp};
}

// Moving the camera or changing its angles does not touch the matrix, so this must follow both
// before anything is projected.
void CameraRecord::UpdateViewMatrix() {
  const Vec3 at = position + ViewDirection();
  MatrixLookAtLH(view, position, at, Vec3{0, 1, 0});
}

// Dividing by depth gives the perspective: with projX 1 and a width of 800, a point 1 to the right
// at depth 2 lands at x = 600. A point beyond the screen's edges still answers true, with a pixel
// outside the viewport. Behind the camera x and y are left unchanged.
bool CameraRecord::Project(const Vec3& p, float& x, float& y) const {
  Vec3 v;
  Vec3TransformCoord(v, p, view);
  if (!(v.z > 0)) return false;
  x = (v.x / v.z * projX + 1.0f) * 0.5f * viewportWidth;
  y = (1.0f - v.y / v.z * projY) * 0.5f * viewportHeight;
  return true;
}

float CameraYawTo(const Vec3& from, const Vec3& to) { return Vec3YawTo(from, to); }

float CameraPitchTo(const Vec3& from, const Vec3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z, dy = to.y - from.y;
  return std::atan2(dy, std::sqrt(dx * dx + dz * dz));
}

// Uses the camera itself as the work space and restores its position, angles and matrix at the
// end. Each round shifts the camera so that the ray through A's screen point meets A, then turns
// it so that B falls near its own point. The turn disturbs the first fit, hence the rounds; the
// result is an approximation.
void SolveFramingCamera(CameraRecord& camera, const Vec3& a, const Vec3& b, float height, float ax, float ay, float bx,
                        float by, Vec3& position, Vec3& angles) {
  const Vec3 savedPosition = camera.position, savedAngles = camera.angles;
  const Matrix4 savedView = camera.view;
  const float px = camera.viewportWidth * ax, py = camera.viewportHeight * ay;
  float h = height;
  if (h < a.y) {
    h = a.y + 0.2f;
  } else if (h > camera.highest) {
    h = camera.highest;
  }
  Vec3 pos{a.x, h, a.z};
  camera.ClampToBounds(pos);
  camera.MoveTo(pos);
  camera.angles = {kStartPitch, CameraYawTo(pos, b), 0};
  camera.UpdateViewMatrix();
  for (int step = 0; step < kSolverSteps; ++step) {
    Matrix4 inverse;
    if (!MatrixInverse(inverse, nullptr, camera.view)) break;
    // The reverse of Project at depth 1: a fraction of 0.5 gives 0, the middle of the screen, and
    // ax = 0.7959 with projX 1 gives about 0.59 to the right.
    const Vec3 local{(2.0f * px / camera.viewportWidth - 1.0f) / camera.projX,
                     -(2.0f * py / camera.viewportHeight - 1.0f) / camera.projY, 1.0f};
    Vec3 dir;
    Vec3TransformNormal(dir, local, inverse);
    dir = Vec3Normalize(dir) * kFarRay;
    Vec3 end = pos + dir;
    // The ray is cut at A's height when it goes down through it, so the shift that follows moves
    // the camera sideways and keeps its height. Otherwise the far end of the ray is used.
    if (end.y < a.y && dir.y < 0 && pos.y >= a.y) end = pos + dir * ((a.y - pos.y) / dir.y);
    pos += a - end;
    camera.ClampToBounds(pos);
    // Turns away from B by its distance from the screen's middle. With by = 0.203 and fovV = 0.9
    // the pitch drops by about 0.27, which puts B in the upper part of the picture.
    camera.angles.x = CameraPitchTo(pos, b) - (1.0f - 2.0f * by) * camera.fovV * 0.5f;
    camera.angles.y = CameraYawTo(pos, b) - (1.0f - 2.0f * bx) * camera.fovH * 0.5f;
    camera.MoveTo(pos);
    camera.UpdateViewMatrix();
  }
  position = pos;
  angles = camera.angles;
  camera.MoveTo(savedPosition);
  camera.angles = savedAngles;
  camera.view = savedView;
}

// ---- the record ----

void LastLookAtMe::Save(TextWriter& w) const {
  w.WriteKey("LastLookAtMe");
  w.WriteKey("Pos");
  w.WriteVector(Pos);
  w.WriteKey("Angle");
  w.WriteVector(Angle);
  w.WriteKey("Status");
  w.WriteInt(Status);
  w.WriteKey("AutomaticOffsetValid");
  w.WriteByte(AutomaticOffsetValid ? 1 : 0);
  // The automatic view is written only when it is valid. Load reads the same keys in the same
  // order and uses the flag to know whether they follow, so both must change together.
  if (!AutomaticOffsetValid) return;
  w.WriteKey("AutomaticPos");
  w.WriteVector(AutomaticPos);
  w.WriteKey("AutomaticAngle");
  w.WriteVector(AutomaticAngle);
}

bool LastLookAtMe::Load(TextReader& r) {
  *this = LastLookAtMe();
  r.SkipKeyword("LastLookAtMe");
  r.SkipKeyword("Pos");
  r.ReadVector(&Pos);
  r.SkipKeyword("Angle");
  r.ReadVector(&Angle);
  r.SkipKeyword("Status");
  Status = r.ReadInt();
  r.SkipKeyword("AutomaticOffsetValid");
  AutomaticOffsetValid = r.ReadBool();
  if (AutomaticOffsetValid) {
    r.SkipKeyword("AutomaticPos");
    r.ReadVector(&AutomaticPos);
    r.SkipKeyword("AutomaticAngle");
    r.ReadVector(&AutomaticAngle);
  }
  // Values that cannot be used are reset to no view, and this does not count as a failure: the
  // result reports only whether the reader failed.
  if (Status < kNone || Status > kRelative || !Finite(Pos) || !Finite(Angle)) {
    Status = kNone;
    Pos = Angle = Vec3();
  }
  if (AutomaticOffsetValid && (!Finite(AutomaticPos) || !Finite(AutomaticAngle))) {
    AutomaticOffsetValid = false;
    AutomaticPos = AutomaticAngle = Vec3();
  }
  return !r.Failed();
}

// ---- the actor's views ----

void ActorPerception::RememberSelectionView() {
  CameraRecord* camera = SenseNeighbours().Camera();
  // Cleared first, so each early return leaves no automatic view. The position is stored relative
  // to the actor and stays usable after it has moved.
  LastLookAtMe.AutomaticOffsetValid = false;
  if (!camera || !IsSeenByCamera(false)) return;
  if (Vec3Distance(camera->position, m_Actor.m_Position) >= 30.0f) return;
  LastLookAtMe.AutomaticOffsetValid = true;
  LastLookAtMe.AutomaticAngle = camera->angles;
  LastLookAtMe.AutomaticPos = camera->position - m_Actor.m_Position;
}

void ActorPerception::RecordOrderView(const Vec3& target, int type) {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (!camera) return;
  ::LastLookAtMe& v = LastLookAtMe;
  const bool seen = IsSeenByCamera(false);
  const float dA = Vec3Distance(m_Actor.m_Position, camera->position);
  const float dT = Vec3Distance(target, camera->position);
  // The camera is near neither the target nor a visible actor, so nothing new is recorded. An
  // earlier kOrder view survives only if it lies within 20 of this target and still sees it.
  if (dT > 20.0f && (dA > 30.0f || !seen)) {
    if (v.Status == ::LastLookAtMe::kOrder &&
        (Vec3Distance(v.Pos, target) > 20.0f || !TestCameraSight(target, v.Pos, v.Angle, false)))
      v.Status = ::LastLookAtMe::kNone;
    return;
  }
  if (dT <= 20.0f && !seen) {
    v.Status = ::LastLookAtMe::kNone;
    return;
  }
  // A camera closer to the actor, or nearly so, is kept relative to it: distances of 10 to the
  // target and 12 to the actor give 13 > 12. With 15 to the actor the view is stored at its fixed
  // place instead. With 22 and 29 neither fits, and the record is cleared.
  if (dT * 1.3f > dA || type == 3) {
    v.Status = ::LastLookAtMe::kRelative;
    v.Angle = camera->angles;
    v.Pos = camera->position - m_Actor.m_Position;
  } else if (!seen || dT > 20.0f) {
    v.Status = ::LastLookAtMe::kNone;
  } else {
    v.Status = type == 2 ? ::LastLookAtMe::kOrderType2 : ::LastLookAtMe::kOrder;
    v.Angle = camera->angles;
    v.Pos = camera->position;
  }
}

void ActorPerception::GetAnglesFrom(const Vec3& from, Vec3& angles) const {
  const BoundBox& box = ActorPoseBoxes[m_Actor.CurrentPose >= 0 && m_Actor.CurrentPose <= 2 ? m_Actor.CurrentPose : 2];
  const float centreY = m_Actor.m_Position.y + (box.max.y - box.min.y) * 0.5f;
  // The target point is given the viewer's height, so the yaw depends on the horizontal direction
  // alone.
  angles.y = Vec3YawTo(from, {m_Actor.m_Position.x, from.y, m_Actor.m_Position.z});
  const float dx = m_Actor.m_Position.x - from.x, dz = m_Actor.m_Position.z - from.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  const float dy = from.y - centreY;
  if (horizontal > 0) {
    angles.x = -std::atan2(dy / horizontal, 1.0f);
  } else {
    // Straight above or below: a quarter turn, not the no-number of 0 / 0.
    angles.x = dy > 0 ? -kPi * 0.5f : dy < 0 ? kPi * 0.5f : 0.0f;
  }
}

// Answers true when the current view already shows both points or when a flight to a new view was
// started. With acceptAny the last framing tried is used even if it fails the sight test.
bool ActorPerception::FrameWith(const Vec3& point, bool pointIsFirst, ZMonster* /*other*/, bool acceptAny) {
  CameraRecord* camera = SenseNeighbours().Camera();
  if (!camera) return false;
  const BoundBox* box = m_Actor.GetCollisionBox();
  const Vec3 centre = m_Actor.m_Position + Vec3(0, (box->max.y - box->min.y) * 0.5f, 0);
  const Vec3 p = pointIsFirst ? point : centre;
  const Vec3 q = pointIsFirst ? centre : point;
  auto passes = [&](const Vec3& camPos, const Vec3& camAngles) {
    return TestCameraSight(p, camPos, camAngles, false) && TestCameraSight(q, camPos, camAngles, false);
  };
  if (passes(camera->position, camera->angles) &&
      (Vec3Distance(p, camera->position) < 60.0f || Vec3Distance(q, camera->position) < 60.0f))
    return true;

  float height = camera->position.y;
  for (const Vec3& x : {p, q}) {
    Vec3 ceiling;
    // A ceiling above either point can only lower the height, to 0.1 below the lower of the two,
    // so the new view is not sought above a roof.
    if (RayHits(x, x + Vec3(0, 200, 0), 31, 0, &ceiling) && ceiling.y - 0.1f < height) height = ceiling.y - 0.1f;
  }
  Vec3 d = q - p;
  d = Vec3Normalize(d);
  const Vec3 n{-d.z, 0, d.x};
  bool northHit = RayHits(p, p + n * 15.0f, 1055, 2);
  bool southHit = RayHits(p, p - n * 15.0f, 1055, 2);
  // With nothing within 15 units on either side of the first point, the second is probed instead,
  // with the two sides exchanged.
  if (!northHit && !southHit) {
    northHit = RayHits(q, q - n * 15.0f, 1055, 2);
    southHit = RayHits(q, q + n * 15.0f, 1055, 2);
  }
  struct Framing {
    float ax, ay, bx, by;
  };
  Vec3 pos, angles;
  bool found = false;
  auto attempt = [&](const Framing& f) {
    SolveFramingCamera(*camera, p, q, height, f.ax, f.ay, f.bx, f.by, pos, angles);
    return passes(pos, angles);
  };
  // With no hits, or one on the south side only, the first framing is tried; with one on the north
  // side only, the second; with both, one after the other. The centred framing comes last, and
  // each attempt overwrites pos and angles.
  if (southHit || !northHit) found = attempt({0.7959f, 0.59375f, 0.168f, 0.203f});
  if (!found && northHit) found = attempt({0.23535f, 0.664f, 0.859375f, 0.21615f});
  if (!found) {
    found = attempt({0.5f, 0.65885f, 0.5f, 0.207f});
    if (!found && !acceptAny) return false;
  }
  Vec3 picked;
  PickPointFromCamera(pos, angles, &picked);
  StartCameraFlight(pos, angles, picked);
  return true;
}
