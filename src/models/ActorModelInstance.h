// A placed actor body: shares its cached model's skeleton, animations,
// state table and materials, and owns its per-instance aiming copies of
// animations (and, with meshes, its deformable parts).
#pragma once
#include <string_view>
#include <vector>

#include "core/MathTypes.h"
#include "models/ActorModel.h"

class Animation;
class ModelActor;

class ActorModelInstance {
 public:
  explicit ActorModelInstance(ActorModel* model);
  ~ActorModelInstance();
  ActorModelInstance(const ActorModelInstance&) = delete;
  ActorModelInstance& operator=(const ActorModelInstance&) = delete;

  ActorModel& Model() const { return *model_; }
  int GetBoneCount() const { return model_->GetBoneCount(); }
  ModelActor* Owner() const { return owner_; }
  void SetOwner(ModelActor* owner) { owner_ = owner; }

  // Without aiming (or state -1): the instance's table, then the model's.
  // With aiming: the instance's aiming copy for the state, made or refreshed
  // as the controller asks; the base animation when no controller applies.
  // A refreshed copy that is still being played comes back as a temporary
  // copy (Animation::Linked() set) whose creator reference the caller takes.
  Animation* GetAnimation(std::string_view name, int state, bool withAiming);
  // The name an animation is saved under (an aiming copy: its base's).
  const char* FindAnimationName(const Animation* anim) const;
  // Drops the aiming copies and forgets the owner.
  void ClearAnimations();
  const AnimationTable& AimingCopies() const { return copies_; }

  // Re-skinning flags, one per mesh level.
  void MarkDirty() { dirty_[0] = dirty_[1] = dirty_[2] = true; }
  bool IsDirty(int level) const { return level >= 0 && level < 3 && dirty_[level]; }
  void ClearDirty(int level) {
    if (level >= 0 && level < 3) dirty_[level] = false;
  }

 private:
  ActorModel* model_;
  ModelActor* owner_ = nullptr;
  AnimationTable copies_;
  bool dirty_[3] = {true, true, true};
};

// A new instance of the cached model at `path`, with one identity matrix
// per bone in `boneMatrices` (the caller's pose buffer); null, with nothing
// allocated, when the model cannot be loaded.
ActorModelInstance* CreateActorModelInstance(std::string_view path, std::vector<Matrix4>& boneMatrices);
