/*
 * Reads the skeleton and the pose library from text, turns poses into model-space bone frames, and
 * bends limbs so that their ends meet given targets. A pose holds one local turn per bone plus a
 * hip shift and a heading; PoseFrames chains these from parent to child. The reach functions go
 * the other way, finding the local turns that put a hand or foot where it is wanted. The rig has
 * to be parsed first, because poses refer to bones by name and the frames rely on parents coming
 * before their children.
 */
#include "demo/SoldierRig.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/Maths.h"
#include "core/TextReader.h"

namespace demo {

namespace {

Vec3 Translation(const Matrix4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

Matrix4 RotationOf(const Matrix4& m) {
  Matrix4 r = m;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  return r;
}

// For a pure rotation the transpose is the inverse, which is how the reach code takes a parent's
// turn away. The fourth row stays that of the identity.
Matrix4 Transposed3(const Matrix4& m) {
  Matrix4 t = Matrix4::Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = m.m[j][i];
  return t;
}

Quaternion QuatOf(const Matrix4& m) {
  Quaternion q;
  QuaternionRotationMatrix(q, RotationOf(m));
  // Products of several matrices pick up rounding errors, so the result is brought back to unit
  // length.
  QuaternionNormalize(q, q);
  return q;
}

Matrix4 MatOf(const Quaternion& q) {
  Matrix4 m;
  MatrixRotationQuaternion(m, q);
  return m;
}

Matrix4 FrameOf(const Matrix4& rotation, const Vec3& position) {
  Matrix4 f = RotationOf(rotation);
  f.m[3][0] = position.x, f.m[3][1] = position.y, f.m[3][2] = position.z;
  return f;
}

}  // namespace

int Rig::Find(const std::string& name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

// Falls back to bone 0, so the result can index the bones of any parsed rig. As the end of a
// reach, bone 0 has no parent, and ReachTwoBone then leaves the pose alone.
int Rig::At(const std::string& name) const {
  int i = Find(name);
  return i >= 0 ? i : 0;
}

std::vector<int> Rig::Parents() const {
  std::vector<int> p;
  for (const RigBone& b : bones) p.push_back(b.parent);
  return p;
}

// Bind frames carry a position but no rotation. The code below depends on this wherever it takes
// the difference of two pivots as an offset or direction.
std::vector<Matrix4> Rig::BindFrames() const {
  std::vector<Matrix4> f(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i)
    MatrixTranslation(f[i], bones[i].pivot.x, bones[i].pivot.y, bones[i].pivot.z);
  return f;
}

std::string Rig::HierarchyText() const {
  std::string out = "NumOfBones " + std::to_string(bones.size()) + "\n";
  // Writes a bone and then its sons in index order. As ParseRig insists on depth-first order, the
  // lines come out in the order of the bone indices. It is a std::function because it has to call
  // itself.
  std::function<void(int, int)> write = [&](int b, int depth) {
    int sons = 0;
    for (const RigBone& c : bones) sons += c.parent == b;
    out += std::string(std::size_t(depth) * 2, ' ') + "\"" + bones[std::size_t(b)].name + "\"" +
           (bones[std::size_t(b)].dummy ? " dummy" : "") + " Sons " + std::to_string(sons) + "\n";
    for (std::size_t c = 0; c < bones.size(); ++c)
      if (bones[c].parent == b) write(int(c), depth + 1);
  };
  if (!bones.empty()) write(0, 0);
  return out;
}

// On failure the rig keeps the bones read up to that point, so it should be used only when this
// returns true.
bool ParseRig(const std::string& text, Rig& rig, std::string& error) {
  rig.bones.clear();
  TextReader in(text.data(), text.size(), false);
  for (;;) {
    std::string key = in.ReadToken();
    if (key.empty()) break;
    if (key != "Bone") {
      error = "Skeleton: \"" + key + "\" where a Bone line belongs";
      return false;
    }
    RigBone b;
    b.name = in.ReadQuoted();
    std::string parent = in.ReadQuoted();
    b.pivot.x = in.ReadFloat();
    b.pivot.y = in.ReadFloat();
    b.pivot.z = in.ReadFloat();
    b.dummy = in.IsKeyword("dummy", true);
    b.parent = parent.empty() ? -1 : rig.Find(parent);
    // The first bone must be the root, and each later one needs a parent that is already listed.
    // That makes a parent's index smaller than its child's, as PoseFrames needs.
    if ((b.parent < 0) != rig.bones.empty() || rig.Find(b.name) >= 0) {
      error = "Skeleton: bone \"" + b.name + "\" has an unknown parent or comes twice";
      return false;
    }
    rig.bones.push_back(b);
  }
  // Depth-first order: a bone's parent is on the path to the bone before it.
  std::vector<int> path;
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    while (!path.empty() && path.back() != rig.bones[i].parent) path.pop_back();
    if (i > 0 && path.empty()) {
      error = "Skeleton: \"" + rig.bones[i].name + "\" is out of depth-first order";
      return false;
    }
    path.push_back(int(i));
  }
  if (rig.bones.empty()) error = "Skeleton: no bones";
  return !rig.bones.empty();
}

RigPose BindPose(const Rig& rig) {
  RigPose p;
  // One turn per bone, as PoseFrames reads a turn for every bone without checking the size.
  p.turn.assign(rig.bones.size(), Quaternion{});
  return p;
}

// Takes pitch first, while the library function wants yaw first, so the arguments change places
// here.
Quaternion TurnDegrees(float pitch, float yaw, float roll) {
  Quaternion q;
  QuaternionRotationYawPitchRoll(q, yaw * kRadiansPerDegree, pitch * kRadiansPerDegree, roll * kRadiansPerDegree);
  return q;
}

// One pass is enough because each parent's frame is finished before its children need it. A
// child's frame is its local turn at the pivot offset, multiplied by the parent's frame on the
// right.
std::vector<Matrix4> PoseFrames(const Rig& rig, const RigPose& pose) {
  std::vector<Matrix4> f(rig.bones.size());
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const RigBone& b = rig.bones[i];
    Matrix4 local = MatOf(pose.turn[i]);
    if (b.parent < 0) {
      Matrix4 heading;
      MatrixRotationY(heading, pose.heading);
      Vec3 p = b.pivot + pose.hips;
      f[i] = FrameOf(local, Vec3()) * heading;
      Vec3 at;
      // The heading turns the root's position about the model's vertical axis as well as its
      // rotation, so a shifted hip swings round with it.
      Vec3TransformCoord(at, p, heading);
      f[i].m[3][0] = at.x, f[i].m[3][1] = at.y, f[i].m[3][2] = at.z;
    } else {
      Vec3 off = b.pivot - rig.bones[std::size_t(b.parent)].pivot;
      f[i] = FrameOf(local, off) * f[std::size_t(b.parent)];
    }
  }
  return f;
}

// If the sizes differ, turns beyond the shorter list keep their value from a.
RigPose BlendPoses(const RigPose& a, const RigPose& b, float t) {
  RigPose r = a;
  for (std::size_t i = 0; i < a.turn.size() && i < b.turn.size(); ++i)
    QuaternionSlerp(r.turn[i], a.turn[i], b.turn[i], t);
  r.hips = Vec3Lerp(a.hips, b.hips, t);
  // Blended as a plain number and not by the shorter way: from 0 to a full turn the body goes all
  // the way round.
  r.heading = a.heading + (b.heading - a.heading) * t;
  return r;
}

// Starts and stops without speed: 0.25 gives 0.156, 0.5 gives 0.5. Values outside 0 to 1 are held
// at the ends.
float EaseInOut(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Solves the triangle of upper, middle and end joint, then turns the result into local turns for
// these three bones. The pole says to which side the middle joint bends. Everything above the limb
// must be final before the call, because the limb is solved from the pose as it is now.
void ReachTwoBone(const Rig& rig, RigPose& pose, int upper, int end, const Matrix4& endFrame, const Vec3& pole) {
  int middle = rig.bones[std::size_t(end)].parent;
  // Works only when exactly one bone lies between upper and end; otherwise the pose stays
  // unchanged.
  if (middle < 0 || rig.bones[std::size_t(middle)].parent != upper) return;
  const Vec3 bu = rig.bones[std::size_t(upper)].pivot, bm = rig.bones[std::size_t(middle)].pivot,
             be = rig.bones[std::size_t(end)].pivot;
  const float l1 = Vec3Length(bm - bu), l2 = Vec3Length(be - bm);
  std::vector<Matrix4> f = PoseFrames(rig, pose);
  const int above = rig.bones[std::size_t(upper)].parent;
  const Matrix4 parent = above >= 0 ? f[std::size_t(above)] : Matrix4::Identity();
  const Vec3 s = Translation(f[std::size_t(upper)]);
  const Vec3 w = Translation(endFrame);
  Vec3 d = w - s;
  // Keeps the triangle solvable. A target out of reach is aimed at with an almost straight limb,
  // and the lower limit keeps the division below away from zero.
  float dist = std::clamp(Vec3Length(d), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
  Vec3 u = Vec3Normalize(d);
  // By the law of cosines, a is the distance along the line to the target at which the middle
  // joint stands off, and h how far it stands off. With both lengths 0.4 and a distance of 0.64, a
  // is 0.32 and h is 0.24.
  float a = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist);
  float h = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
  // Only the part of the pole at right angles to the line counts. If the pole runs along the line
  // nothing is left, and +z is used instead.
  Vec3 v = pole - u * Dot(pole, u);
  v = Vec3IsZero(v) ? Vec3(0, 0, 1) : Vec3Normalize(v);
  const Vec3 e = s + u * a + v * h;
  const Vec3 wEnd = s + u * dist;

  // Absolute turns: each segment turned from its bind direction onto its new one.
  Matrix4 upperAbs, midAbs, turn;
  MatrixRotationBetween(upperAbs, bm - bu, e - s);
  Vec3 bindLower;
  // The upper turn has already carried the lower segment along, so only the remaining difference
  // is turned on top of it.
  Vec3TransformNormal(bindLower, be - bm, upperAbs);
  MatrixRotationBetween(turn, bindLower, wEnd - e);
  midAbs = upperAbs * turn;
  // The end bone takes the target's rotation in full, even where its position could not be
  // reached.
  const Matrix4 endAbs = RotationOf(endFrame);
  // Local turns: absolute = local x parent's absolute.
  pose.turn[std::size_t(upper)] = QuatOf(upperAbs * Transposed3(RotationOf(parent)));
  // Divides by the new turn of the upper bone and not by the one in f, which was computed before
  // the limb moved.
  pose.turn[std::size_t(middle)] = QuatOf(midAbs * Transposed3(upperAbs));
  pose.turn[std::size_t(end)] = QuatOf(endAbs * Transposed3(midAbs));
}

void ReachWithDummy(const Rig& rig, RigPose& pose, int upper, int end, int dummy, const Matrix4& dummyFrame,
                    const Vec3& pole) {
  // The dummy sits rigidly on the end bone: end frame = offset x dummy frame.
  Vec3 off = rig.bones[std::size_t(end)].pivot - rig.bones[std::size_t(dummy)].pivot;
  Matrix4 endFrame = FrameOf(Matrix4::Identity(), off) * dummyFrame;
  ReachTwoBone(rig, pose, upper, end, endFrame, pole);
}

// ---- pose library ----

namespace {

struct GripSpec {
  bool right = false, left = false, leftOnWeapon = false, shoulder = false;
  // Frames in model space for the grip dummies, not for the hands themselves.
  Matrix4 rightFrame = Matrix4::Identity(), leftFrame = Matrix4::Identity();
  float leftAhead = 0, leftUp = 0;
  float shoulderAhead = 0, shoulderBelow = 0;
};

// The values go into named variables first, because C++ does not fix the order in which function
// arguments are evaluated and the reads must follow the text.
Matrix4 ReadFrame(TextReader& in) {
  float x = in.ReadFloat(), y = in.ReadFloat(), z = in.ReadFloat();
  float pitch = in.ReadFloat(), yaw = in.ReadFloat(), roll = in.ReadFloat();
  return FrameOf(MatOf(TurnDegrees(pitch, yaw, roll)), Vec3(x, y, z));
}

}  // namespace

// Adds to the library as it reads, so a Base has to be defined before the pose that uses it. A
// name used again replaces the earlier pose.
bool ParsePoses(const std::string& text, const Rig& rig, PoseLibrary& out, std::string& error) {
  TextReader in(text.data(), text.size(), false);
  for (;;) {
    std::string key = in.ReadToken();
    if (key.empty()) break;
    if (key != "Pose") {
      error = "Poses: \"" + key + "\" where a Pose belongs";
      return false;
    }
    std::string name = in.ReadQuoted();
    RigPose pose = BindPose(rig);
    if (in.IsKeyword("Base", true)) {
      std::string base = in.ReadQuoted();
      if (!out.Has(base)) {
        error = "Poses: \"" + name + "\" is based on the unknown pose \"" + base + "\"";
        return false;
      }
      // Copies the base's finished turns but not its grips or foot marks. A pose that moves the
      // hips must give those again if hands and feet are to stay in place.
      pose = out.poses[base];
    }
    // Grips and feet are only collected here and solved after End, when hips and turns are known,
    // so their lines may stand anywhere in the block.
    GripSpec grip;
    std::vector<std::pair<int, Vec3>> feet;  // ankle targets
    for (;;) {
      std::string t = in.PeekToken();
      in.Rewind();
      if (t.empty()) {
        error = "Poses: \"" + name + "\" has no End";
        return false;
      }
      if (t == "End") {
        in.SkipToken();
        break;
      }
      if (in.IsKeyword("Hips", true)) {
        pose.hips.x = in.ReadFloat(), pose.hips.y = in.ReadFloat(), pose.hips.z = in.ReadFloat();
      } else if (in.IsKeyword("Heading", true)) {
        pose.heading = in.ReadFloat() * kRadiansPerDegree;
      } else if (in.IsKeyword("RightGrip", true)) {
        grip.right = true;
        grip.rightFrame = ReadFrame(in);
      } else if (in.IsKeyword("LeftGrip", true)) {
        grip.left = true;
        grip.leftFrame = ReadFrame(in);
      } else if (in.IsKeyword("Shoulder", true)) {
        // A shouldered weapon always involves the right hand, whose frame is worked out later from
        // the chest.
        grip.right = grip.shoulder = true;
        grip.shoulderAhead = in.ReadFloat();
        grip.shoulderBelow = in.ReadFloat();
      } else if (in.IsKeyword("LeftOnWeapon", true)) {
        grip.leftOnWeapon = true;
        grip.leftAhead = in.ReadFloat();
        grip.leftUp = in.ReadFloat();
      } else if (in.IsKeyword("Foot", true)) {
        std::string side = in.ReadToken();
        Vec3 p;
        p.x = in.ReadFloat(), p.y = in.ReadFloat(), p.z = in.ReadFloat();
        feet.emplace_back(side == "L" ? rig.Find("Bip01 L Foot") : rig.Find("Bip01 R Foot"), p);
      } else {
        std::string bone = in.ReadQuoted();
        int b = rig.Find(bone);
        float pitch = in.ReadFloat(), yaw = in.ReadFloat(), roll = in.ReadFloat();
        if (b < 0) {
          error = "Poses: \"" + name + "\" turns the unknown bone \"" + bone + "\"";
          return false;
        }
        pose.turn[std::size_t(b)] = TurnDegrees(pitch, yaw, roll);
      }
    }
    // Feet on their marks (knees forward), then the hands on their grips.
    for (auto [foot, at] : feet) {
      if (foot < 0) continue;
      int calf = rig.bones[std::size_t(foot)].parent, thigh = rig.bones[std::size_t(calf)].parent;
      ReachTwoBone(rig, pose, thigh, foot, FrameOf(Matrix4::Identity(), at), Vec3(0, 0, 1));
    }
    // Grips are frames in model space; a shouldered weapon lies level along
    // +z with its butt at the BACKPOINT_H point of the posed chest.
    if (grip.shoulder) {
      // Read from the posed frames, so leaning or crouching carries the weapon along. A butt at
      // (0.15, 1.45, 0.10) with 0.45 ahead and 0.05 below puts the grip at (0.15, 1.40, 0.55).
      Vec3 butt = Translation(PoseFrames(rig, pose)[std::size_t(rig.At("BACKPOINT_H"))]);
      grip.rightFrame = FrameOf(Matrix4::Identity(), butt + Vec3(0, -grip.shoulderBelow, grip.shoulderAhead));
    }
    if (grip.right) {
      // The pole draws the right elbow down and outwards; the left arm below uses a negative x for
      // the same reason.
      ReachWithDummy(rig, pose, rig.At("Bip01 R UpperArm"), rig.At("Bip01 R Hand"), rig.At("RHAND"), grip.rightFrame,
                     Vec3(0.6f, -1, -0.2f));
      // Tested inside the right grip because the support hand is placed relative to that frame;
      // without a right grip the setting has no effect.
      if (grip.leftOnWeapon) {
        // The support hand under the barrel, turned a little inwards.
        Matrix4 ahead = FrameOf(MatOf(TurnDegrees(0, 0, -20)), Vec3(0, grip.leftUp, grip.leftAhead)) * grip.rightFrame;
        // The offset was multiplied by the right grip's frame, so ahead and up follow the weapon's
        // own axes when it is tilted.
        ReachWithDummy(rig, pose, rig.At("Bip01 L UpperArm"), rig.At("Bip01 L Hand"), rig.At("LHAND"), ahead,
                       Vec3(-0.3f, -1, 0));
      }
    }
    // Solved last, so an explicit left grip overrides a support hand on the weapon.
    if (grip.left)
      ReachWithDummy(rig, pose, rig.At("Bip01 L UpperArm"), rig.At("Bip01 L Hand"), rig.At("LHAND"), grip.leftFrame,
                     Vec3(-0.6f, -1, -0.2f));
    out.poses[name] = pose;
  }
  return true;
}

}  // namespace demo
