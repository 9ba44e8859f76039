/*
 * Turns model handles into answers about the scene model and skinned instance behind them: named
 * points, bones, scale, ray hits and the frames a held weapon needs. The functions reach the model
 * through SceneOf or SkinOf, which pass null on, so a handle without a model ends in a neutral
 * result such as 0, -1, 1.0 or false. Point names become bone numbers in PointBone.
 * HandModelMatrix and GetHeldWeaponPoints also walk from the hand model to its parent body, so
 * they work only while it is attached.
 */
#include "Monster/actors/BodyModels.h"

#include <string_view>

#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/ModelActor.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"

namespace {

// The named points of actor and item models.
int PointBone(const SceneModel* s, const char* name) {
  static constexpr struct {
    const char* name;
    ScenePoint point;
  } kPoints[] = {{"CENTER", kPointCentre},          {"HEAD", kPointHead},         {"RHAND", kPointRightHand},
                 {"LHAND", kPointLeftHand},         {"FLASH", kPointFlash},       {"BACKPOINT", kPointBackPoint},
                 {"LEFTHAND", kPointLeftHandPoint}, {"LEFTSIDE", kPointLeftSide}, {"IRONSIGHT", kPointIronSight}};
  if (!s || !name) return -1;
  // The comparison is exact and case-sensitive; "LHAND" and "LEFTHAND" are two different points.
  for (const auto& p : kPoints)
    if (std::string_view(name) == p.name) return s->Point(p.point);
  return -1;
}

// A named point of a model hung on the hand model, in the hand model's frame.
bool PointInHandFrame(const SceneModel* part, const SceneModel* hand, const char* point, Matrix4& out) {
  Matrix4 m;
  if (!part || !part->GetPointWorldMatrix(PointBone(part, point), &m, true)) return false;
  Matrix4 inverse;
  if (!hand || !MatrixInverse(inverse, nullptr, *hand->worldMatrix)) return false;
  // Matrices act on row vectors here, with the translation in row 3, so the left factor applies
  // first: point to world, then world to hand. Swapping the factors gives a wrong frame.
  out = m * inverse;
  return true;
}

// The point on the weapon's add-on (or clip) models first, else on the
// weapon model itself, in the weapon model's own frame.
bool WeaponPoint(const ZMonster& actor, const SceneModel* hand, const char* point, Matrix4& out) {
  const Item* item = actor.BodyInfo.GetItemInHands();
  if (const WeaponData* w = item ? item->Weapon() : nullptr) {
    for (const Item* a = w->Addons; a; a = a->next)
      if (const AddonData* d = a->Addon(); d && PointInHandFrame(SceneOf(d->Model), hand, point, out)) return true;
  }
  // With the hand model as both part and frame, its own world matrix cancels out. An item that is
  // no weapon, or none in hands, comes straight here.
  return PointInHandFrame(hand, hand, point, out);
}

}  // namespace

SceneModel* SceneOf(const ModelRef* model) { return model ? model->Model() : nullptr; }

ActorModelInstance* SkinOf(const ModelRef* model) {
  SceneModel* s = SceneOf(model);
  return s ? s->skinned.get() : nullptr;
}

MotionData* CreateMotionData(ModelRef* model) {
  ActorModelInstance* skin = SkinOf(model);
  // The caller owns the new object.
  return skin ? new MotionData(skin->Model().BoneCountPtr()) : nullptr;
}

void LinkModelToActor(ModelRef* model, ZMonster* actor) {
  SceneModel* s = SceneOf(model);
  if (!s) return;
  // HandModelMatrix later reads this owner from the body's scene model, so it fails for an
  // unlinked body.
  s->owner = actor;
  if (s->skinned) s->skinned->SetOwner(actor);
}

int ModelSex(const ModelRef* model) {
  const ActorModelInstance* skin = SkinOf(model);
  return skin && skin->Model().IsWomen() ? 1 : 0;
}

float ModelScale(const ModelRef* model) {
  const ActorModelInstance* skin = SkinOf(model);
  return skin ? skin->Model().Scale() : 1.0f;
}

float LadderOffset(const ModelRef* model) {
  const ActorModelInstance* skin = SkinOf(model);
  return skin ? skin->Model().LadderOffset() : 0.0f;
}

int MotionStageState(const MotionData* motion) {
  const MDItem* item = motion ? motion->Head() : nullptr;
  const MStage* stage = item && item->ladder ? item->ladder->Current() : nullptr;
  if (!stage) return -1;
  // A stage that overshoots still counts as ended: with end 30, a current of 31.5 gives 1.
  return stage->current >= stage->end ? 1 : 0;
}

bool ModelPointPosition(const ModelRef* model, const char* point, Vec3* out) {
  SceneModel* s = SceneOf(model);
  return out && s && s->GetPointWorldPosition(PointBone(s, point), out);
}

bool ModelHeadPosition(const ModelRef* model, Vec3* out) {
  SceneModel* s = SceneOf(model);
  return out && s && s->GetHeadWorldPosition(out);
}

bool ModelPointMatrix(const ModelRef* model, const char* point, Matrix4* out) {
  SceneModel* s = SceneOf(model);
  if (!s || !out) return false;
  if (s->IsSkinned()) return s->GetPointWorldMatrix(PointBone(s, point), out, false);
  // A static model's points come in world space: back into its own frame.
  Matrix4 world, inverse;
  // A world matrix without an inverse counts as failure too, and out is then left unwritten.
  if (!s->GetPointWorldMatrix(PointBone(s, point), &world, true) || !MatrixInverse(inverse, nullptr, *s->worldMatrix))
    return false;
  *out = world * inverse;
  return true;
}

bool ModelPointWorldMatrix(const ModelRef* model, const char* point, Matrix4* out) {
  SceneModel* s = SceneOf(model);
  return s && out && s->GetPointWorldMatrix(PointBone(s, point), out, true);
}

int ModelBoneCount(const ModelRef* model) {
  SceneModel* s = SceneOf(model);
  return s ? s->BoneCount() : 0;
}

bool BoneWorldMatrix(const ModelRef* model, int bone, Matrix4* out) {
  SceneModel* s = SceneOf(model);
  return s && s->GetBoneWorldMatrix(bone, out);
}

int BoneParent(const ModelRef* model, int bone) {
  SceneModel* s = SceneOf(model);
  return s ? s->GetBoneParent(bone) : -1;
}

const char* BoneName(const ModelRef* model, int bone) {
  const ActorModelInstance* skin = SkinOf(model);
  if (!skin) return nullptr;
  const ActorSkeleton& sk = skin->Model().Skeleton();
  return bone >= 0 && bone < sk.Count() ? sk.At(bone).name.c_str() : nullptr;
}

void AddModelColour(ModelRef* model, float delta) {
  // The change adds up over calls, so a boost of 0.3 is taken back by a call with -0.3.
  if (ActorModelInstance* skin = SkinOf(model)) skin->colourBoost += delta;
}

void ReleaseHandModel(ModelRef* hand) {
  if (!hand) return;
  // Detaching has to come before the delete, while the handle still leads to the scene model. The
  // caller's pointer is invalid afterwards.
  if (SceneModel* s = hand->Model()) s->Detach();
  delete hand;
}

bool HandModelMatrix(const ModelRef* hand, Matrix4* out) {
  const SceneModel* s = SceneOf(hand);
  const SceneModel* body = s ? s->parent : nullptr;
  const ModelActor* owner = body ? body->owner : nullptr;
  if (!out || !body || !owner) return false;
  Matrix4 inverse;
  // The inverse of the owner's world matrix takes the hand model from world space into the placed
  // actor's frame.
  if (!MatrixInverse(inverse, nullptr, owner->WorldMatrix())) return false;
  *out = *s->worldMatrix * inverse;
  const ActorModelInstance* skin = body->skinned.get();
  const float k = skin ? skin->Model().Scale() : 1.0f;
  // All four rows are scaled, so the offset in row 3 grows with the axes: at scale 1.1 an offset
  // of 2 becomes 2.2. Column 3 is left alone to keep the matrix affine.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) out->m[row][col] *= k;
  return true;
}

bool RayHitsModel(const ModelRef* model, const Vec3& from, const Vec3& direction, float* distance) {
  constexpr float kReach = 100.0f;
  SceneModel* s = SceneOf(model);
  float t = 0;
  // The direction is stretched to 100 units and t counts in that length, so a t of 0.25 is
  // reported as 25. This holds only for a unit direction.
  if (!s || !distance || !s->IntersectExact(from, direction * kReach, t)) return false;
  *distance = t * kReach;
  return true;
}

bool GetHeldWeaponPoints(const ZMonster& actor, HeldWeaponPoints& out) {
  const SceneModel* hand = SceneOf(actor.InHandsModel);
  const SceneModel* body = hand ? hand->parent : nullptr;
  const ActorModelInstance* skin = body ? body->skinned.get() : nullptr;
  if (!skin || !hand->attachmentOffset) return false;
  const ActorModel& model = skin->Model();
  const int bone = hand->parentBone;
  // The bone number indexes the reference keys below, so a hand model hung on no valid bone has to
  // stop here.
  if (bone < 0 || bone >= model.Skeleton().Count()) return false;
  // The aim carries these points through the bone's reference key and then
  // its pose. The attachment already holds that key (with the body's attach
  // turn): it comes off here, or the grips would land a second hand's offset
  // away from the drawn weapon.
  Matrix4 keyInverse;
  if (!MatrixInverse(keyInverse, nullptr, model.ReferenceKeys()[bone])) return false;
  // A copy, so that the sign flip below does not disturb the live attachment.
  Matrix4 attached = *hand->attachmentOffset;
  if (model.Attach().invert)
    for (int c = 0; c < 3; ++c) attached.m[2][c] = -attached.m[2][c];
  // The key comes off on the right because it is the last factor of the attachment: (A * K) *
  // inverse(K) leaves A.
  const Matrix4 toBone = attached * keyInverse;
  // The earlier failures leave out untouched; from here on it is reset, so a false result below
  // still means both flags are false.
  out = HeldWeaponPoints{};
  out.bone = bone;
  // Only where the point is counts, not how its frame turns.
  auto carry = [&](const char* name, Matrix4& point) {
    Matrix4 m, at;
    if (!WeaponPoint(actor, hand, name, m)) return false;
    // Keeps just the translation row of the point's matrix, which drops its rotation and scale
    // before it is carried to the bone.
    MatrixTranslation(at, m.m[3][0], m.m[3][1], m.m[3][2]);
    point = at * toBone;
    return true;
  };
  // Both points are tried before the result is formed, so a weapon with only one of them still
  // succeeds, and the flags tell which.
  out.hasBackPoint = carry("BACKPOINT", out.backPoint);
  out.hasLeftHand = carry("LEFTHAND", out.leftHand);
  return out.hasBackPoint || out.hasLeftHand;
}
