/*
 * Reads or builds a bone tree stored in pre-order and turns sampled animation keys into a pose,
 * for the whole tree or one subtree. Pre-order is what the rest rests on: a parent comes before
 * its children, so one pass in index order can compose matrices in place, and a subtree is a plain
 * index range. Load and Build fill a separate list and replace the bones only on success. The
 * stage operations share scratch_ and marks_, so two of them must not overlap on one skeleton.
 */
#include "models/ActorSkeleton.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/MatrixProduct.h"
#include "core/TextReader.h"
#include "models/Animation.h"

bool ActorSkeleton::Load(TextReader& in, std::string_view what) {
  bones_.clear();
  in.SkipKeyword("NumOfBones");
  int n = in.ReadInt();
  if (n <= 0) return true;
  auto refuse = [&](const char* why) {
    LogMessage(5, "%.*s: %s; the model has no skeleton", int(what.size()), what.data(), why);
    bones_.clear();
    return false;
  };
  if (n > kMaxBones) return refuse("more bones than the game supports");

  // Pre-order walk with an explicit stack of (bone, children still to read).
  std::vector<std::pair<int, int>> open;
  std::vector<Bone> bones;
  auto readBone = [&](int parent) -> bool {
    if (int(bones.size()) >= n) return false;
    Bone b;
    b.name = in.ReadQuoted();
    if (b.name.size() > std::size_t(kMaxNameLength)) b.name.resize(kMaxNameLength);
    b.parent = parent;
    b.dummy = in.IsKeyword("dummy", true);
    in.SkipKeyword("Sons");
    int sons = in.ReadInt();
    bones.push_back(std::move(b));
    open.emplace_back(int(bones.size()) - 1, std::max(sons, 0));
    return true;
  };
  if (!readBone(-1)) return refuse("the tree is empty");
  while (!open.empty()) {
    auto& [bone, left] = open.back();
    if (left == 0) {
      // All descendants have been read once no child is left. For a root with children 1 and 3,
      // where 2 hangs below 1, bone 1 gets end 3 and the root gets 4.
      bones[std::size_t(bone)].subtreeEnd = int(bones.size());
      open.pop_back();
      continue;
    }
    --left;
    if (in.AtEnd()) return refuse("the tree ends early");
    // readBone pushes onto `open`, which may move its storage, so `bone` and `left` must not be
    // used after this call.
    if (!readBone(bone)) return refuse("the tree holds more bones than NumOfBones says");
  }
  if (int(bones.size()) != n) return refuse("the tree holds fewer bones than NumOfBones says");
  bones_ = std::move(bones);
  return true;
}

bool ActorSkeleton::Build(std::vector<Bone> bones) {
  if (bones.empty()) {
    bones_.clear();
    return true;
  }
  if (int(bones.size()) > kMaxBones || bones[0].parent != -1) return false;
  // Pre-order: every parent is on the path from the root to the bone before.
  std::vector<int> path{0};
  for (int j = 1; j < int(bones.size()); ++j) {
    int p = bones[std::size_t(j)].parent;
    // Leaving a branch closes its bones. With parents -1, 0, 1, 0, bone 3 pops 2 and 1 with end 3
    // and leaves 0 as its parent; an emptied path means the parent was not an open ancestor.
    while (!path.empty() && path.back() != p) {
      bones[std::size_t(path.back())].subtreeEnd = j;
      path.pop_back();
    }
    if (path.empty()) return false;
    path.push_back(j);
  }
  for (int b : path) bones[std::size_t(b)].subtreeEnd = int(bones.size());
  bones_ = std::move(bones);
  return true;
}

int ActorSkeleton::FindBone(std::string_view name) const {
  for (std::size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i].name == name) return int(i);
  return -1;
}

// `marks` must have room for Count() entries; an invalid bone leaves them all zero.
void ActorSkeleton::MarkSubtree(int bone, std::uint8_t* marks) const {
  std::fill(marks, marks + bones_.size(), std::uint8_t(0));
  if (bone < 0 || bone >= Count()) return;
  std::fill(marks + bone, marks + SubtreeEnd(bone), std::uint8_t(1));
}

void ActorSkeleton::Compose(Matrix4* m) const {
  for (int i = 1; i < Count(); ++i) MatrixProduct(m[i], m[bones_[std::size_t(i)].parent], m[i]);
}

void ActorSkeleton::ApplyWhole(Animation& anim, float t, Matrix4* m) const {
  anim.Sample(t, nullptr, m);
  Compose(m);
}

void ActorSkeleton::ApplySubtree(Animation& anim, float t, int bone, const Matrix4* snap, Matrix4* m) const {
  if (bone < 0 || bone >= Count()) return;
  marks_.resize(bones_.size());
  MarkSubtree(bone, marks_.data());
  anim.Sample(t, marks_.data(), m);
  // The root has no parent to turn under and keeps its sampled key. For the top bone, m[p] comes
  // from the caller's pose, which must already be composed.
  for (int i = std::max(bone, 1); i < SubtreeEnd(bone); ++i) {
    int p = bones_[std::size_t(i)].parent;
    // Turn the key about where the joint is now.
    // Only the fourth row of snap x parent is wanted: the point.
    float r[4];
    MatrixRowTimes(r, snap[i].m[3], m[p]);
    Vec3 pivot(r[0], r[1], r[2]);
    Matrix4 turned;
    MatrixRotateAbout(turned, m[i], pivot);
    MatrixProduct(m[i], m[p], turned);
  }
}

// Mixes matrix elements linearly: weight 1 gives the animation, 0 keeps `m`, and 0.25 takes a
// quarter of the new value.
void ActorSkeleton::BlendWhole(Animation& anim, float t, float weight, Matrix4* m) const {
  scratch_.resize(bones_.size());
  anim.Sample(t, nullptr, scratch_.data());
  Compose(scratch_.data());
  for (int i = 0; i < Count(); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        m[i].m[r][c] = weight * scratch_[std::size_t(i)].m[r][c] + (1 - weight) * m[i].m[r][c];
}

void ActorSkeleton::BlendSubtree(Animation& anim, float t, int bone, float weight, Matrix4* m) const {
  if (bone < 0 || bone >= Count()) return;
  scratch_.resize(bones_.size());
  marks_.resize(bones_.size());
  MarkSubtree(bone, marks_.data());
  anim.Sample(t, marks_.data(), scratch_.data());
  // The top bone's sampled key is used as it is, and only the bones below it are composed. Their
  // parents lie inside the subtree, so old scratch values outside it are not read.
  for (int i = bone + 1; i < SubtreeEnd(bone); ++i) {
    int p = bones_[std::size_t(i)].parent;
    scratch_[std::size_t(i)] = scratch_[std::size_t(p)] * scratch_[std::size_t(i)];
  }
  for (int i = bone; i < SubtreeEnd(bone); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        m[i].m[r][c] = weight * scratch_[std::size_t(i)].m[r][c] + (1 - weight) * m[i].m[r][c];
}
