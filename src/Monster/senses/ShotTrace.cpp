// Shot tracing and body points: where on (or beside) an actor a bullet is
// aimed, the named points of the body and the weapon in hands, and the box
// the posed skeleton fills.
#include <cmath>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"

namespace {

constexpr int kHitTries = 25;
constexpr int kMissTries = 15;
// Segment query of a clear line to the body: level lists and every model.
constexpr std::uint32_t kShotLineFlags = 0x1049F;

const BoundBox& PoseBox(int pose) { return ActorPoseBoxes[pose >= 0 && pose <= 2 ? pose : 2]; }

// What the shot searches read of the bounds.
struct BodyMeasure {
  Vec3 centre;  // lowered a little below the middle of the box
  float height = 0;
  float diagonal = 0;  // horizontal
  float width = 0;     // along x
};

// The actor's bounds are kept relative to its position.
BodyMeasure Measure(const ZMonster& a) {
  const BoundBox b(a.m_Position + a.m_Bounds.min, a.m_Position + a.m_Bounds.max);
  BodyMeasure m;
  m.centre = (b.min + b.max) * 0.5f;
  m.centre.y -= 0.075f;
  m.height = b.max.y - b.min.y;
  const float dx = b.max.x - b.min.x, dz = b.max.z - b.min.z;
  m.diagonal = std::sqrt(dx * dx + dz * dz);
  m.width = dx;
  return m;
}

// The horizontal unit vector square to a shot direction; a vertical shot
// takes the world's -z, the perpendicular of the +x direction.
Vec3 SidewaysOf(const Vec3& d) {
  Vec3 u{d.z, 0, -d.x};
  const float len = std::sqrt(u.x * u.x + u.z * u.z);
  if (!(len > 0)) return {0, 0, -1};
  return u / len;
}

// A candidate is good when the ray from the shooter through it (twice as far)
// touches the posed skin and, when asked, nothing stands in front of the body.
bool Reaches(ZMonster& target, const Vec3& p, const Vec3& shooter, bool needClearLine) {
  SenseHooks& h = SenseNeighbours();
  if (!target.m_Model || !h.ModelRayHit(target.m_Model, shooter, (p - shooter) * 2.0f)) return false;
  if (!needClearLine) return true;
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return true;
  SegmentHit hit;
  world->TraceSegmentGrid(shooter, p, kShotLineFlags, 0xFFFFFFFFu, hit);
  const CollisionObject* own = h.ModelCollisionObject(target.m_Model);
  return own && hit.m_Model == own;
}

bool ModelPoint(const ZMonster& a, const char* name, Vec3& out) {
  return a.m_Model && ActorNeighbours().ModelPointPosition(a.m_Model, name, &out);
}

}  // namespace

// ---- body points ----
// A body without the named bone answers from its pose box: the head at the
// top, the centre in the middle, the hands at 0.6 of the height.

void ZMonster::GetHeadPosition(Vec3& out) const {
  if (ModelPoint(*this, "HEAD", out)) return;
  out = {m_Position.x, m_Position.y + PoseBox(CurrentPose).max.y, m_Position.z};
}

void ZMonster::GetCentrePosition(Vec3& out) const {
  if (ModelPoint(*this, "CENTER", out)) return;
  out = {m_Position.x, m_Position.y + PoseBox(CurrentPose).max.y * 0.5f, m_Position.z};
}

void ZMonster::GetRightHandPosition(Vec3& out) const {
  if (ModelPoint(*this, "RHAND", out)) return;
  out = {m_Position.x, m_Position.y + PoseBox(CurrentPose).max.y * 0.6f, m_Position.z};
}

void ZMonster::GetLeftHandPosition(Vec3& out) const {
  if (ModelPoint(*this, "LHAND", out)) return;
  out = {m_Position.x, m_Position.y + PoseBox(CurrentPose).max.y * 0.6f, m_Position.z};
}

float ZMonster::GetRightHandHeight() const {
  Vec3 p;
  GetRightHandPosition(p);
  return p.y;
}

bool ZMonster::GetMuzzlePosition(Vec3& out, bool launcher) {
  if (InHandsModel) {
    SenseHooks& h = SenseNeighbours();
    if ((launcher || h.HeldWeaponHasPlace4(this)) && h.AddonMuzzle(this, launcher, &out) == 1) return true;
    if (ActorNeighbours().ModelPointPosition(InHandsModel, "FLASH", &out)) return true;
  }
  out = {m_Position.x, m_Position.y + 1.2f, m_Position.z};
  return false;
}

float ZMonster::GetMuzzleHeight() {
  Vec3 p;
  GetMuzzlePosition(p, false);
  return p.y - m_Position.y;
}

void ZMonster::UpdateBounds() {
  Vec3 mn, mx;
  if (m_Model && SenseNeighbours().SkeletonBox(m_Model, &mn, &mx)) {
    mn.y = std::fmax(mn.y, m_Position.y) + 0.2f;
    if (mn.y > mx.y) mx.y = mn.y + 0.1f;
    SenseNeighbours().SetModelBounds(m_Model, mn, mx);
    m_Bounds.Set(mn - m_Position, mx - m_Position);
  } else {
    // No skeleton to measure: the pose box.
    const BoundBox& box = PoseBox(CurrentPose);
    m_Bounds.Set(box.min, box.max);
  }
}

// ---- shot points ----

void ZMonster::TraceShot(Vec3& aim, const Vec3& shooter, bool tryGiven, bool needClearLine) {
  if (tryGiven && Reaches(*this, aim, shooter, needClearLine)) return;
  UpdateBounds();
  const BodyMeasure m = Measure(*this);
  // The shot's own sideways direction, also when no point was given to try.
  const Vec3 u = SidewaysOf((aim - shooter) * 2.0f);
  if (m_Model) SenseNeighbours().UpdateModelBones(m_Model);
  const bool counted = senses::IsCountedSide(SideIndex);
  const float k1 = counted ? 0.3f : 0.15f, k2 = counted ? 0.4f : 0.5f, k3 = counted ? 0.8f : 0.15f;
  for (int i = 0; i < kHitTries; ++i) {
    const float r1 = RandomFloat();
    const float r2 = RandomFloat();
    const float f = (r1 - 0.5f) * m.diagonal * k1;
    const float v = (r2 - k2) * m.height * k3;
    const Vec3 p = m.centre + u * f + Vec3(0, v, 0);
    if (Reaches(*this, p, shooter, needClearLine)) {
      aim = p;
      return;
    }
  }
  GetHeadPosition(aim);
}

void ZMonster::ComputeShotDirection(Vec3& aim, const Vec3& shooter, float accuracy) {
  const Vec3 p0 = aim;
  UpdateBounds();
  const BodyMeasure m = Measure(*this);
  const Vec3 u = SidewaysOf(p0 - shooter);
  const Vec3 up{0, 1, 0};
  SenseHooks& h = SenseNeighbours();
  if (m_Model && h.HasAnimationInstance(m_Model)) {
    h.UpdateModelBones(m_Model);
    const float spread = 1.5f - accuracy;
    for (int i = 0; i < kMissTries; ++i) {
      const float r1 = RandomFloat();
      const float r2 = RandomFloat();
      const Vec3 p = m.centre + u * ((r1 - 0.5f) * spread * m.diagonal) + up * ((r2 - 0.5f) * spread * m.height);
      if (!h.ModelRayHit(m_Model, shooter, (p - shooter) * 2.0f)) {
        aim = p;
        return;
      }
    }
  }
  // Outside the box: at least 0.6 w to the side and h / 2 above or below.
  const float r1 = RandomFloat();
  const float r2 = RandomFloat();
  const float g = 2.0f * (1.0f - accuracy);
  float side = (2.0f * r1 - 1.0f) * g * 1.2f * m.width;
  side += side > 0 ? 0.6f * m.width : -0.6f * m.width;
  float lift = (r2 - 0.5f) * g * m.height;
  lift += lift > 0 ? m.height * 0.5f : -m.height * 0.5f;
  aim = p0 + up * lift + u * side;
}
