// The actor side of the body and hand models: the scene model and skinned
// instance behind a handle, motion data, named points and bones, the night
// highlight, the hand model's frame, and ray tests against the posed body.
#pragma once
#include "core/MathTypes.h"

class ActorModelInstance;
class ModelRef;
class MotionData;
class SceneModel;
class ZMonster;
struct HeldWeaponPoints;

SceneModel* SceneOf(const ModelRef* model);
// The skinned instance of an actor model, or null.
ActorModelInstance* SkinOf(const ModelRef* model);
// Motion data over the model's skeleton; null for a model without one.
MotionData* CreateMotionData(ModelRef* model);
// Links the model's skinned instance back to the actor (null: unlinks).
void LinkModelToActor(ModelRef* model, ZMonster* actor);
// 1 for a female body.
int ModelSex(const ModelRef* model);
// The attach scale of the actor model (1 for others).
float ModelScale(const ModelRef* model);
// The height ladder end points are lowered by for this body (0 for others).
float LadderOffset(const ModelRef* model);
// The stage playing the actor's current state: -1 none, 0 running, 1 at its end.
int MotionStageState(const MotionData* motion);
// A named point ("HEAD", "CENTER", "RHAND", "LHAND", "FLASH", "BACKPOINT",
// "LEFTHAND", "LEFTSIDE", "IRONSIGHT") in world space, and as a matrix in the
// model's own frame; false when the model has no such point.
bool ModelPointPosition(const ModelRef* model, const char* point, Vec3* out);
// ModelPointPosition(model, "HEAD", out), kept by the model until its pose moves.
bool ModelHeadPosition(const ModelRef* model, Vec3* out);
bool ModelPointMatrix(const ModelRef* model, const char* point, Matrix4* out);
// The same point as a world matrix.
bool ModelPointWorldMatrix(const ModelRef* model, const char* point, Matrix4* out);
int ModelBoneCount(const ModelRef* model);
bool BoneWorldMatrix(const ModelRef* model, int bone, Matrix4* out);
// -1 for the root.
int BoneParent(const ModelRef* model, int bone);
// Null without a skeleton name.
const char* BoneName(const ModelRef* model, int bone);
// Raises (or lowers) the colour of the body's materials (the night highlight).
void AddModelColour(ModelRef* model, float delta);
// Detaches the model in hands from the body and frees the handle.
void ReleaseHandModel(ModelRef* hand);
// The hand model's matrix in the frame of the actor model it hangs on (the
// placed actor, drawn at the model's scale).
bool HandModelMatrix(const ModelRef* hand, Matrix4* out);
// The nearest hit of a ray (unit direction) with the model's triangles.
bool RayHitsModel(const ModelRef* model, const Vec3& from, const Vec3& direction, float* distance);
// The weapon in hands' "BACKPOINT" and "LEFTHAND" in the bind frame of the
// bone it hangs on, before that bone's reference key (the aim applies the key
// and the pose); the first add-on model that has the point wins.
bool GetHeldWeaponPoints(const ZMonster& actor, HeldWeaponPoints& out);
