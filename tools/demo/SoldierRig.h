// The demo soldier's rig as the builder poses it: the skeleton from its
// source, poses as joint turns relative to the bind pose, forward kinematics
// into bone frames, and the two-bone reaches that place hands and feet.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/MathTypes.h"

namespace demo {

struct RigBone {
  std::string name;
  int parent = -1;
  Vec3 pivot;  // bind position in model space
  bool dummy = false;
};

struct Rig {
  std::vector<RigBone> bones;
  int Find(const std::string& name) const;
  // Index of a bone that must exist (the builder's own names).
  int At(const std::string& name) const;
  std::vector<int> Parents() const;
  // Bind frames: translations to the pivots (bone space to model space).
  std::vector<Matrix4> BindFrames() const;
  // "NUMOFBONES" text of actor.act.hi.
  std::string HierarchyText() const;
};

// "Bone" lines; false with `error` for a bad line or order.
bool ParseRig(const std::string& text, Rig& rig, std::string& error);

// A pose: each bone's turn in its parent's frame and the hips' offset.
struct RigPose {
  std::vector<Quaternion> turn;  // per bone; identity = bind
  Vec3 hips;                     // root offset from its bind position
  float heading = 0;             // root turn about y (radians), applied last
};

RigPose BindPose(const Rig& rig);
// Turn from degrees: roll about z, then pitch about x, then yaw about y.
Quaternion TurnDegrees(float pitch, float yaw, float roll);
// Bone frames (bone space to model space) of a pose.
std::vector<Matrix4> PoseFrames(const Rig& rig, const RigPose& pose);
// Per-bone spherical blend of turns and linear blend of the hips.
RigPose BlendPoses(const RigPose& a, const RigPose& b, float t);
float EaseInOut(float t);

// Places the end of a two-bone limb: `upper`'s child is the middle joint and
// its child `end` gets the frame `endFrame` (its absolute rotation and the
// position of its pivot). The middle joint bends towards `pole`. The pose's
// turns of upper, middle and end are replaced; parents above stay.
void ReachTwoBone(const Rig& rig, RigPose& pose, int upper, int end, const Matrix4& endFrame, const Vec3& pole);
// The same, with the target given as the frame of a dummy carried by `end`
// (a grip): the end bone is placed so that the dummy lands on `dummyFrame`.
void ReachWithDummy(const Rig& rig, RigPose& pose, int upper, int end, int dummy, const Matrix4& dummyFrame,
                    const Vec3& pole);

// Named poses from "Poses.txt" (turns in degrees, hips, weapon grips).
struct PoseLibrary {
  std::map<std::string, RigPose> poses;
  bool Has(const std::string& n) const { return poses.count(n) != 0; }
};
bool ParsePoses(const std::string& text, const Rig& rig, PoseLibrary& out, std::string& error);

}  // namespace demo
