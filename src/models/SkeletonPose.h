// A body's skeleton measured and posed outside its animation: the box its
// posed bones span, a trial pose of another state (the line-of-fire tests
// try each pose) and the way back to the pose its motion data holds.
#pragma once
#include "core/MathTypes.h"

class ModelActor;
class SceneModel;

// The world box of the posed skeleton: bone 0's point grown by every bone
// that carries no mesh. False for a model without a skeleton.
bool PosedSkeletonBox(const SceneModel& body, Vec3& min, Vec3& max);
// Poses the actor's body with the first of the states that has motions for
// the hands type, advanced 0.001 s; the actor's own motion data is left as
// it was. False (the pose unchanged) when none of them has motions.
bool PoseBodyForStates(ModelActor& actor, const int* states, int count, int handsType);
// Poses the body again from the actor's own motion data; false when that
// plays nothing.
bool ReapplyBodyPose(ModelActor& actor);
// Gives the body a world box: the local box that holds it under the body's
// world matrix, so that the box follows the body as it moves.
void SetBodyWorldBox(SceneModel& body, const Vec3& min, const Vec3& max);
