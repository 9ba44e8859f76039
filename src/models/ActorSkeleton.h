// An actor model's bone tree ("actor.act.hi") and the stage operations that
// pose it: whole-skeleton and subtree stages, applied or blended. Bone
// matrices are model-space deltas and keys are relative to the parent's
// delta (docs/models.md).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class Animation;

class ActorSkeleton {
 public:
  // More bones than this are refused.
  static constexpr int kMaxBones = 256;
  static constexpr int kMaxNameLength = 127;

  struct Bone {
    std::string name;
    int parent = -1;
    bool dummy = false;
    int subtreeEnd = 0;  // one past the last bone of its subtree (pre-order)
  };

  // Reads "NumOfBones n" and the tree. A tree that does not hold exactly n
  // bones, or more than kMaxBones, leaves the skeleton empty (logged with
  // `what`, the member's name).
  bool Load(TextReader& reader, std::string_view what = "actor.act.hi");
  void Clear() { bones_.clear(); }

  int Count() const { return int(bones_.size()); }
  const Bone& At(int i) const { return bones_[std::size_t(i)]; }
  int Parent(int i) const { return i >= 0 && i < Count() ? bones_[std::size_t(i)].parent : -1; }
  bool IsDummy(int i) const { return i >= 0 && i < Count() && bones_[std::size_t(i)].dummy; }
  // The first bone with exactly this name, or -1.
  int FindBone(std::string_view name) const;
  // Bones of the subtree of `bone` (itself included) are [bone, SubtreeEnd(bone)).
  int SubtreeEnd(int bone) const { return bone >= 0 && bone < Count() ? bones_[std::size_t(bone)].subtreeEnd : bone; }
  // Sets marks[i] for the subtree of `bone` and clears the others.
  void MarkSubtree(int bone, std::uint8_t* marks) const;

  // Builds a skeleton from (name, parent, dummy) in pre-order; false when a
  // parent does not come before its child or the order is not pre-order.
  bool Build(std::vector<Bone> bones);

  // Stage operations on the pose `m` (one matrix per bone). `snap` is the
  // reference frame (DEFAULT SNAP frame 0, one matrix per bone).
  // Whole skeleton: sample every bone, then compose in index order.
  void ApplyWhole(Animation& anim, float t, Matrix4* m) const;
  // Subtree of `bone`: its keys turned about where each joint now is.
  void ApplySubtree(Animation& anim, float t, int bone, const Matrix4* snap, Matrix4* m) const;
  void BlendWhole(Animation& anim, float t, float weight, Matrix4* m) const;
  void BlendSubtree(Animation& anim, float t, int bone, float weight, Matrix4* m) const;

  // M[i] = M[parent] x M[i] for i >= 1 in index order (keys to deltas).
  void Compose(Matrix4* m) const;

 private:
  std::vector<Bone> bones_;
  mutable std::vector<Matrix4> scratch_;
  mutable std::vector<std::uint8_t> marks_;
};
