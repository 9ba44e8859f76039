/*
 * Builds a small actor model in memory as a map from member name to bytes, and packs it into an
 * archive that model tests can load. SmallModel puts the texts and animations together; a test may
 * change or remove members before WriteArchive writes them out. The skeleton text, the parent and
 * pivot tables and the frame builders share one bone order, so they must be changed together.
 */
#include "models/ActorArchiveFixture.h"

#include <gtest/gtest.h>

#include "core/Maths.h"
#include "models/AnimationWriter.h"
#include "packages/PackWriter.h"

namespace modeltest {

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// ASSERT_TRUE leaves only this function, so after a failed write the calling test is marked as
// failed but runs on.
void WriteArchive(const std::string& base, const Members& members) {
  PackWriter w(base);
  for (const auto& [name, bytes] : members) ASSERT_TRUE(w.Add(name, bytes.data(), bytes.size(), 0)) << w.Error();
  ASSERT_TRUE(w.Finish()) << w.Error();
}

std::string SkeletonText() {
  return "NumOfBones 5\n"
         "\"Bip01\" Sons 1\n"
         "  \"Bip01 Spine1\" Sons 2\n"
         "    \"Bip01 L Clavicle\" Sons 0\n"
         "    \"Bip01 R Clavicle\" Sons 1\n"
         "      \"RHAND\" dummy Sons 0\n";
}

namespace {
// Parents stand before their sons; PosedFrames relies on that when it reads posed[kParents[i]]. -1
// marks the root.
const int kParents[kSkeletonBones] = {-1, 0, 1, 1, 3};
const Vec3 kPivots[kSkeletonBones] = {{0, 1, 0}, {0, 1.3f, 0}, {-0.2f, 1.5f, 0}, {0.2f, 1.5f, 0}, {0.5f, 1.5f, 0.1f}};
}  // namespace

std::vector<Matrix4> BindFrames() {
  std::vector<Matrix4> b(kSkeletonBones);
  for (int i = 0; i < kSkeletonBones; ++i) MatrixTranslation(b[i], kPivots[i].x, kPivots[i].y, kPivots[i].z);
  return b;
}

// Each bone turns about its own joint and inherits its parent's turns: RHAND, fourth in its chain,
// ends up turned by 4 * angle.
std::vector<Matrix4> PosedFrames(float angle) {
  std::vector<Matrix4> posed(kSkeletonBones);
  for (int i = 0; i < kSkeletonBones; ++i) {
    Matrix4 local;
    MatrixRotationZ(local, angle);
    Vec3 off = kParents[i] < 0 ? kPivots[i] : kPivots[i] - kPivots[kParents[i]];
    local.m[3][0] = off.x, local.m[3][1] = off.y, local.m[3][2] = off.z;
    posed[i] = kParents[i] < 0 ? local : local * posed[kParents[i]];
  }
  return posed;
}

void AddAnimation(Members& m, const std::string& file, int frames, float anglePerFrame, int kept) {
  std::vector<int> parents(kParents, kParents + kSkeletonBones);
  std::vector<Matrix4> bind = BindFrames();
  std::vector<std::vector<Matrix4>> keys(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) KeysFromFrames(parents, bind, PosedFrames(anglePerFrame * f), keys[f]);
  AnimationWriteOptions o;
  o.kept = kept;
  m[file] = WriteAnimationData(keys, o);
  m[file + "lz"] = WriteAnimationHeader(frames, kSkeletonBones, o);
}

// Two equal bind frames, written as they are in model space, without the KeysFromFrames step of
// AddAnimation.
void AddSnap(Members& m) {
  std::vector<std::vector<Matrix4>> keys{BindFrames(), BindFrames()};
  m["DEFAULT SNAP.act.def"] = WriteAnimationData(keys, AnimationWriteOptions{});
  m["DEFAULT SNAP.act.deflz"] = WriteAnimationHeader(2, kSkeletonBones, AnimationWriteOptions{});
}

Members SmallModel() {
  Members m;
  m["actor.act.hi"] = Text(SkeletonText());
  m["Attach"] = Text("RotateX 0 RotateY 0 Invert false\n");
  m["Speed"] = Text("s_walk 1.5 s_run 4.5 c_walk 0.9\n");
  m["Info"] = Text(
      "\"DEFAULT\"\n"
      "\"DEFAULT SNAP\"\n"
      "\"Idle\" file \"idle.def\" class 3\n"
      "\"WALK\"\n"
      "\"STEP\" file \"walk.act.def\" time 2 to 4\n"
      "END\n");
  AddAnimation(m, "DEFAULT.act.def", 1, 0);
  AddSnap(m);
  AddAnimation(m, "idle.def", 31, 0.01f);
  AddAnimation(m, "walk.act.def", 16, 0.05f);
  m["AnimInfo"] = Text(
      "anim IDLE_STAND simple \"IDLE\"\n"
      "anim WALK_STAND select_hands 2 \"WALK\" Default \"IDLE\" Rifle add_rhand 1 \"STEP\" AllRifles cont\n"
      "anim RUN_STAND set WALK_STAND speed 2\n"
      "END\n");
  return m;
}

}  // namespace modeltest
