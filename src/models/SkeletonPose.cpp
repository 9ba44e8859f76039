/*
 * Measures and sets a body's pose apart from its animation playback. A trial pose overwrites the
 * body's bone matrices, so ReapplyBodyPose has to follow PoseBodyForStates to bring back what the
 * actor's motion data holds. Both go through BonesChanged, because combined matrices and skinning
 * don't follow raw bone writes by themselves. The two box functions stand apart: one reads bones,
 * the other writes the body's box.
 */
#include "models/SkeletonPose.h"

#include "core/Maths.h"
#include "models/ActorModelInstance.h"
#include "models/ChooseMotions.h"
#include "models/ModelActor.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"

namespace {

// Combined matrices and skinning follow the bones just written.
void BonesChanged(SceneModel& body) {
  body.UpdateBoneMatrices();
  body.MarkBonesChanged(true);
}

}  // namespace

bool PosedSkeletonBox(const SceneModel& body, Vec3& min, Vec3& max) {
  if (!body.IsSkinned() || body.BoneCount() <= 0) return false;
  Matrix4 m;
  if (!body.GetBoneWorldMatrix(0, &m)) return false;
  // Bone 0 seeds both corners without the mesh test, so a one-bone skeleton gives a box without
  // extent.
  min = max = {m.m[3][0], m.m[3][1], m.m[3][2]};
  for (int bone = 1; bone < body.BoneCount(); ++bone) {
    if (!body.IsBoneFree(bone) || !body.GetBoneWorldMatrix(bone, &m)) continue;
    const Vec3 p{m.m[3][0], m.m[3][1], m.m[3][2]};
    min = Vec3Minimize(min, p);
    max = Vec3Maximize(max, p);
  }
  return true;
}

bool PoseBodyForStates(ModelActor& actor, const int* states, int count, int handsType) {
  SceneModel* body = actor.BodyModel();
  ActorModelInstance* instance = actor.BodyInstance();
  if (!body || !instance || !states) return false;
  for (int i = 0; i < count; ++i) {
    MotionLadder* ladder = ChooseMotions(actor, states[i], handsType, false);
    if (!ladder) continue;
    // A motion of its own: the actor's blend and timing stay untouched.
    MotionData trial(instance->Model().BoneCountPtr());
    // The key keeps the state in the low bits and the hands type from bit 16 up: state 5 with
    // hands type 2 gives 0x20005.
    trial.SetLadder(states[i] | handsType << 16, ladder);
    trial.Advance(0.001f, 0.001f);
    trial.Apply(body->boneMatrices.data());
    BonesChanged(*body);
    return true;
  }
  return false;
}

bool ReapplyBodyPose(ModelActor& actor) {
  SceneModel* body = actor.BodyModel();
  MotionData* motion = actor.Motion();
  if (!body || !motion || (!motion->Head() && !motion->FadingOut())) return false;
  motion->Apply(body->boneMatrices.data());
  BonesChanged(*body);
  return true;
}

void SetBodyWorldBox(SceneModel& body, const Vec3& min, const Vec3& max) {
  Matrix4 inverse;
  if (!MatrixInverse(inverse, nullptr, body.WorldMatrix())) return;
  Vec3 lo, hi;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    Vec3 local;
    Vec3TransformCoord(local, corner, inverse);
    lo = i ? Vec3Minimize(lo, local) : local;
    hi = i ? Vec3Maximize(hi, local) : local;
  }
  // The world box is rebuilt from this local one, so on a turned body it encloses the requested
  // box and can come out larger.
  body.localMin = lo;
  body.localMax = hi;
  body.UpdateWorldBounds(true);
}
