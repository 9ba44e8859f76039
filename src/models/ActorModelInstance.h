// A placed actor body: shares its cached model's skeleton, animations,
// state table and materials, and owns its per-instance aiming copies of
// animations (and, with meshes, its deformable parts).
#pragma once
#include <string_view>
#include <vector>

#include "core/MathTypes.h"
#include "models/ActorModel.h"
#include "platform/d3d/D3DTypes.h"

class ActMesh;
class Animation;
class ModelActor;
class SceneModel;
class Texture;
namespace plat::d3d {
class Mesh;
}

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

  // Added to the three diffuse colour components of every material this
  // instance draws with (the night highlight of a selected actor).
  float colourBoost = 0;

  // Re-skinning flags, one per mesh level.
  void MarkDirty() { dirty_[0] = dirty_[1] = dirty_[2] = true; }
  bool IsDirty(int level) const { return level >= 0 && level < 3 && dirty_[level]; }
  void ClearDirty(int level) {
    if (level >= 0 && level < 3) dirty_[level] = false;
  }

  // ---- parts ----
  // Whether a part shows: it has a mesh and the owner (if any) wears it.
  bool IsPartVisible(int part) const;
  // The mesh drawn for a part at a level: the instance's skinned copy, the
  // model's rigid mesh, or level 0's when the level has none.
  plat::d3d::Mesh* PartMesh(int part, int level) const;
  // Skins the visible skinned parts of one level with the combined bone
  // matrices (one per skeleton bone, already carrying the world matrix).
  void SkinLevel(const Matrix4* combined, int level);
  // SkinLevel when the level's flag is set, then clears the flag.
  void SkinIfDirty(const Matrix4* combined, int level);
  // SkinLevel at most once in a frame (the shadow pass).
  void SkinLevelOncePerFrame(const Matrix4* combined, int level);

  // ---- drawing (with the scene model that carries the body) ----
  // Mesh level for the camera's distance to the model's box; the texture set too.
  int PickDetail(const SceneModel& model, int* textureSet) const;
  // Skins the level in use when the bones changed and the model is visible.
  void SkinParts(const Matrix4* combined, SceneModel& model);
  void Render(SceneModel& model);
  void RenderShadow(SceneModel& model);
  // Every part at level 0 with full-size textures (front-end previews).
  void RenderPreview(SceneModel& model);
  // The ray (in world space) against the visible parts at the picking level.
  bool Intersect(SceneModel& model, const Vec3& pos, const Vec3& dir, bool* hit, std::uint32_t* face, float* u,
                 float* v, float* distance);
  // A part's coarsest mesh.
  plat::d3d::Mesh* GetPartMesh(int part) const;

 private:
  struct Part {
    const ActMesh* source = nullptr;
    plat::d3d::Mesh* skinned[3] = {};  // own copies of the skinned levels
  };
  // Where a part is drawn: the identity (skinned), its link bone, turned to
  // its look-at bone, or the model's world matrix.
  Matrix4 PartTransform(int part, const SceneModel& model) const;
  // Draws the part's subsets of one material slot (-1: all) at a level.
  void DrawSubsets(int part, int level, int material, const SceneModel& model, bool equipmentBias, int bias);
  // A material's texture after the parts' swaps and the owner's skin variant.
  Texture* MaterialTextureFor(int material, int set);

  ActorModel* model_;
  ModelActor* owner_ = nullptr;
  AnimationTable copies_;
  bool dirty_[3] = {true, true, true};
  int skinnedFrame_[3] = {-2, -2, -2};
  std::vector<Part> parts_;
  std::vector<plat::d3d::D3DMATRIX> matrices_;  // bone matrices as the skinning takes them
};

// A new instance of the cached model at `path`, with one identity matrix
// per bone in `boneMatrices` (the caller's pose buffer); null, with nothing
// allocated, when the model cannot be loaded.
ActorModelInstance* CreateActorModelInstance(std::string_view path, std::vector<Matrix4>& boneMatrices);
