// A model placed in the 3D scene: an actor body (a skinned
// ActorModelInstance) or a static mesh (weapon, item, magazine, prop). Adds
// to MeshObject a world matrix, a local and a world box, an optional parent
// model and bone it hangs on (with the list of its own children), the bone
// and combined matrices of a body, named points, add-on places, the ".att"
// transform of a static model and its scene bones.
//
// Bone matrices are model-space deltas (docs/models.md); the combined
// matrix of bone i is bone matrix i x world matrix.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"
#include "models/MeshObject.h"
#include "models/ModelHooks.h"

class ActorModelInstance;
class Animation;
class GroundItem;
class Item;
class ModelActor;
class PackArchive;
class SceneBones;
class World;
class WorldObject;

// A model attached at a weapon's add-on point, as ExtendBoundsByAddons reads it.
struct WeaponAddonModel {
  SceneModel* model = nullptr;
  int place = 0;  // 0 optic .. 7 bayonet
};

// Named points found by bone name when a model is built.
enum ScenePoint : int {
  kPointCentre = 0,
  kPointRightClavicle,
  kPointLeftClavicle,
  kPointHead,
  kPointRightHand,
  kPointLeftHand,
  kPointFlash,
  kPointLaser,
  kPointMagazine,
  kPointHeadTip,
  kPointBackPointHigh,
  kPointLeftSide,
  kPointBackPoint,
  kPointLeftHandPoint,
  kPointIronSight,
  kScenePointCount
};

class SceneModel : public MeshObject {
 public:
  // With a pack the model is a static mesh (the member `path`); without one
  // an actor model archive at `path` is tried first, then a plain .x file.
  // A model that neither gives is a model without geometry (it draws
  // nothing). The path is kept upper-cased.
  SceneModel(PackArchive* pack, std::string_view path, World* scene);
  ~SceneModel() override;

  // ---- virtual operations ----
  bool Intersect(const Vec3& rayPos, const Vec3& rayDir, bool* hit, std::uint32_t* face, float* u, float* v,
                 float* distance) override;
  void Render(bool unused) override;
  void RenderShadowCaster() override;
  int GetTextureSetIndex() const override;
  virtual plat::d3d::Mesh* GetPartMesh(int reserved, int part);
  // The collision code's exact test of a world segment from + t d.
  bool IntersectExact(const Vec3& from, const Vec3& d, float& t) override;
  // A scene object's model answers the swept-box queries with the object's
  // own box and triangle (its stand-in); other models with none.
  const SweepBox* ObjectBox() const override { return standIn ? standIn->ObjectBox() : nullptr; }
  CollideTri* ProxyTriangle(const Vec3& at) override { return standIn ? standIn->ProxyTriangle(at) : nullptr; }

  // ---- placement and bounds ----
  void SetWorldMatrix(const Matrix4* matrix);
  const Matrix4& WorldMatrix() const { return *worldMatrix; }
  // Local and world box = (min, max); re-placed in the grid when a level exists.
  void SetBounds(const float box[6]);
  // World box = the eight corners of the local box through the world matrix.
  void UpdateWorldBounds(bool regrid);
  // Copies the world box; returns out + 3.
  float* GetBounds(float out[6]) const;
  // The local box from the loaded one widened by the models attached at the
  // add-on points and the magazine point (a bipod only with includeBipod);
  // the world box is left to UpdateWorldBounds.
  void ExtendBoundsByAddons(const std::vector<WeaponAddonModel>& addons, SceneModel* magazine, bool includeBipod);
  // visible = flags != 0; hit-test flag = bit 3.
  void SetVisibleFlags(int flags);
  void ComputeMeshBounds(Vec3& min, Vec3& max) const;

  // ---- bones and points ----
  int FindBone(std::string_view name) const;
  int GetBoneParent(int bone) const;
  bool IsNonDummyBone(int bone) const;
  bool IsBoneFree(int bone) const { return IsNonDummyBone(bone); }
  int BoneCount() const;  // skeleton bones, or scene bones of a static model
  bool GetBoneWorldMatrix(int bone, Matrix4* out) const;
  bool GetPointWorldMatrix(int bone, Matrix4* out, bool world) const;
  // The translation of GetPointWorldMatrix(bone, world = true): only its
  // last row is worked out, with the same products in the same order.
  bool GetPointWorldPosition(int bone, Vec3* out) const;
  // GetPointWorldPosition of the head point, kept until the pose stamp moves:
  // the senses ask for every actor's head many times a frame.
  bool GetHeadWorldPosition(Vec3* out) const {
    if (headStamp_ != poseStamp_ || !out) return PoseHeadPoint(out);
    if (headFound_) *out = head_;
    return headFound_;
  }
  // A new pose stamp: UpdateBoneMatrices (which every writer of boneMatrices
  // calls after it) and every change of the world matrix take one. Drawn
  // from one count shared by every model, so a model made again at the same
  // address never meets an old stamp.
  void NotePoseChange();
  int FindAddonPoint(int place) const;
  const char* GetAddonPointName(int place) const;
  void UpdateBoneMatrices();
  int Point(ScenePoint p) const { return points[p]; }

  // ---- animation (skinned models) ----
  Animation* GetAnimation(std::string_view name, int aimingType, bool withAiming);
  const char* FindAnimationName(const Animation* anim) const;
  void MarkBonesChanged(bool now);

  // ---- attachment ----
  // False (nothing changes) for a null child, the model itself, a bone
  // outside this model's bones, or a child that would hang below itself.
  bool Attach(SceneModel* child, int bone);
  // Follows the parent; nonzero for skinned models.
  int UpdateAttachment(bool refreshBounds);
  void Detach();
  // Every child, or those hung on the named bone.
  void DetachChildren(const char* boneName);
  void ResetForCache();
  const std::vector<SceneModel*>& Children() const { return children_; }

  bool IsSkinned() const { return skinned != nullptr; }
  bool IsVisible() const { return visible != 0; }
  bool HitTestFlag() const { return m_Collidable; }
  const std::string& Path() const { return path_; }

  // ---- fields ----
  SceneModel* parent = nullptr;
  int parentBone = 0;
  std::unique_ptr<Matrix4> attachmentOffset;
  std::vector<Matrix4> boneMatrices;  // the body's pose (motion data writes it)
  std::vector<Matrix4> combined;
  std::unique_ptr<ActorModelInstance> skinned;
  ModelActor* owner = nullptr;
  void* reservedPointer = nullptr;
  GroundItem* groundItem = nullptr;
  // The world object whose model this is (the physics step meets it as a
  // body); null for models no world object owns.
  WorldObject* body = nullptr;
  // What answers the swept-box queries for the model (a scene object).
  CollisionObject* standIn = nullptr;
  std::unique_ptr<SceneBones> sceneBones;
  int renderGroup = 0;
  World* scene = nullptr;
  GridRecord grid;
  std::unique_ptr<Matrix4> attTransform;
  int points[kScenePointCount];
  int modelFlags = -1;
  std::uint8_t visible = 1;
  std::uint8_t reskinPending = 1;
  Vec3 loadedMin, loadedMax;  // the box as loaded
  Vec3 localMin, localMax;    // widened by add-ons

 private:
  void FindPoints();
  bool ValidBone(int bone) const { return bone >= 0 && bone < BoneCount(); }
  // DEFAULT SNAP frame 0 of a bone with the model's Attach rotations and scale.
  Matrix4 AttachFrame(int bone, bool transposeFirst) const;
  bool Inverts() const;
  // GetHeadWorldPosition when the kept point is stale (or no model keeps one:
  // static models answer from their scene bones every time).
  bool PoseHeadPoint(Vec3* out) const;

  std::string path_;
  std::vector<SceneModel*> children_;
  std::uint64_t poseStamp_ = 0;
  // The cached head point and what it was worked out from.
  mutable std::uint64_t headStamp_ = 0;
  mutable bool headFound_ = false;
  mutable Vec3 head_;
};
