// Shot tracing and body points: where on (or beside) an actor a bullet is
// aimed, the named points of the body and the weapon in hands, and the box
// the posed skeleton fills.
#include <cmath>

#include <string>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ActorModelInstance.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "models/SkeletonPose.h"
#include "objects/GroundItem.h"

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
// The posed skin is hit by the ray origin + t dir, t in 0..1.
bool RayHitsBody(ModelRef* model, const Vec3& origin, const Vec3& dir) {
  SceneModel* s = SceneOf(model);
  float t = 0;
  return s && s->IntersectExact(origin, dir, t);
}

// A skinned body's bone matrices and skin brought up to the current pose:
// a body out of view was not skinned by the last frame.
void UpdateBodyBones(ModelRef* model) {
  SceneModel* s = SceneOf(model);
  if (!s || !s->IsSkinned()) return;
  s->UpdateBoneMatrices();
  s->MarkBonesChanged(true);
  s->skinned->SkinParts(s->combined.data(), *s);
}

bool Reaches(ZMonster& target, const Vec3& p, const Vec3& shooter, bool needClearLine) {
  if (!target.m_Model || !RayHitsBody(target.m_Model, shooter, (p - shooter) * 2.0f)) return false;
  if (!needClearLine) return true;
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return true;
  SegmentHit hit;
  world->TraceSegmentGrid(shooter, p, kShotLineFlags, 0xFFFFFFFFu, hit);
  const CollisionObject* own = SceneOf(target.m_Model);
  return own && hit.m_Model == own;
}

bool ModelPoint(const ZMonster& a, const char* name, Vec3& out) {
  return a.m_Model && ModelPointPosition(a.m_Model, name, &out);
}

// An add-on without a model whose definition names one gets it now, hung on
// the model in hands at the point of the add-on's place and shown as it is.
void MakeAddonModel(Item* addon, AddonData& data, int place, SceneModel& hand) {
  const std::string& name = addon->This ? addon->This->GetModelName(addon->AltMode != 0) : std::string();
  const int bone = hand.FindAddonPoint(place);
  if (name.empty() || name == "None" || bone < 0) return;
  auto* ref = new ModelRef;
  ref->Load(ItemGroundModelPath(name), 1, 0, !hand.IsVisible(), false);
  if (!ref->IsLoaded() || ref->IsMissing() || !hand.Attach(ref->Model(), bone)) {
    delete ref;
    return;
  }
  data.Model = ref;
}

// The muzzle of the held weapon's add-on at the place (5 launcher, else 4):
// 1 out set, 0 that add-on has no "FLASH" point, -1 no such add-on.
int AddonMuzzle(ZMonster& a, bool launcher, Vec3& out) {
  Item* held = a.BodyInfo.GetItemInHands();
  WeaponData* w = held ? held->Weapon() : nullptr;
  SceneModel* hand = SceneOf(a.InHandsModel);
  if (!w || !hand) return -1;
  const int place = launcher ? apILauncher : apSilencer;
  for (Item* addon = w->Addons; addon; addon = addon->next) {
    AddonData* d = addon->Addon();
    const AddonInfo* info = addon->AddonInfoOf();
    if (!d || !info) continue;
    if (!d->Model) MakeAddonModel(addon, *d, info->Place, *hand);
    if (d->Model && info->Place == place) return ModelPointPosition(d->Model, "FLASH", &out) ? 1 : 0;
  }
  return -1;
}

}  // namespace

// ---- body points ----
// A body without the named bone answers from its pose box: the head at the
// top, the centre in the middle, the hands at 0.6 of the height.

void ZMonster::GetHeadPosition(Vec3& out) const {
  if (m_Model && ModelHeadPosition(m_Model, &out)) return;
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

bool ActorAim::GetMuzzlePosition(Vec3& out, bool launcher) {
  if (m_Actor.InHandsModel) {
    const Item* held = m_Actor.BodyInfo.GetItemInHands();
    const bool place4 = held && held->GetAddonState(apSilencer);
    if ((launcher || place4) && AddonMuzzle(m_Actor, launcher, out) == 1) return true;
    if (ModelPointPosition(m_Actor.InHandsModel, "FLASH", &out)) return true;
  }
  out = {m_Actor.m_Position.x, m_Actor.m_Position.y + 1.2f, m_Actor.m_Position.z};
  return false;
}

float ActorAim::GetMuzzleHeight() {
  Vec3 p;
  GetMuzzlePosition(p, false);
  return p.y - m_Actor.m_Position.y;
}

void ZMonster::UpdateBounds() {
  Vec3 mn, mx;
  SceneModel* body = SceneOf(m_Model);
  if (body && body->IsSkinned() && PosedSkeletonBox(*body, mn, mx)) {
    mn.y = std::fmax(mn.y, m_Position.y) + 0.2f;
    if (mn.y > mx.y) mx.y = mn.y + 0.1f;
    SetBodyWorldBox(*body, mn, mx);
    m_Bounds.Set(mn - m_Position, mx - m_Position);
  } else {
    // No skeleton to measure: the pose box.
    const BoundBox& box = PoseBox(CurrentPose);
    m_Bounds.Set(box.min, box.max);
  }
}

// ---- shot points ----

void ActorAim::TraceShot(Vec3& aim, const Vec3& shooter, bool tryGiven, bool needClearLine) {
  if (m_Actor.m_Model) UpdateBodyBones(m_Actor.m_Model);
  if (tryGiven && Reaches(m_Actor, aim, shooter, needClearLine)) return;
  m_Actor.UpdateBounds();
  const BodyMeasure m = Measure(m_Actor);
  // The shot's own sideways direction, also when no point was given to try.
  const Vec3 u = SidewaysOf((aim - shooter) * 2.0f);
  const bool counted = senses::IsCountedSide(m_Actor.SideIndex);
  const float k1 = counted ? 0.3f : 0.15f, k2 = counted ? 0.4f : 0.5f, k3 = counted ? 0.8f : 0.15f;
  for (int i = 0; i < kHitTries; ++i) {
    const float r1 = RandomFloat();
    const float r2 = RandomFloat();
    const float f = (r1 - 0.5f) * m.diagonal * k1;
    const float v = (r2 - k2) * m.height * k3;
    const Vec3 p = m.centre + u * f + Vec3(0, v, 0);
    if (Reaches(m_Actor, p, shooter, needClearLine)) {
      aim = p;
      return;
    }
  }
  m_Actor.GetHeadPosition(aim);
}

void ActorAim::ComputeShotDirection(Vec3& aim, const Vec3& shooter, float accuracy) {
  const Vec3 p0 = aim;
  m_Actor.UpdateBounds();
  const BodyMeasure m = Measure(m_Actor);
  const Vec3 u = SidewaysOf(p0 - shooter);
  const Vec3 up{0, 1, 0};
  SceneModel* body = SceneOf(m_Actor.m_Model);
  if (body && body->IsSkinned()) {
    UpdateBodyBones(m_Actor.m_Model);
    const float spread = 1.5f - accuracy;
    for (int i = 0; i < kMissTries; ++i) {
      const float r1 = RandomFloat();
      const float r2 = RandomFloat();
      const Vec3 p = m.centre + u * ((r1 - 0.5f) * spread * m.diagonal) + up * ((r2 - 0.5f) * spread * m.height);
      if (!RayHitsBody(m_Actor.m_Model, shooter, (p - shooter) * 2.0f)) {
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
