// Actor models: one pack archive per model (skeleton, attachment frame,
// movement speeds, animation list and data, animation state table, mesh
// parts), loaded once and cached by path. The archive stays open so that
// animation data is read on first use.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/MathTypes.h"
#include "models/ActorSkeleton.h"
#include "models/AnimInfo.h"
#include "platform/d3d/D3DTypes.h"

namespace plat::d3d {
class Device;
}
class ActMesh;
class Animation;
class PackArchive;
class TextReader;
class Texture;

inline constexpr int kActorSpeedCount = 22;
// Speed names in index order.
extern const char* const ActorSpeedNames[kActorSpeedCount];
enum ActorSpeed : int {
  kSpeedWalk = 0,
  kSpeedWalkWounded = 1,
  kSpeedWalkLadder = 2,
  kSpeedWalkBack = 3,
  kSpeedRun = 4,
  kSpeedFastRun = 5,
  kSpeedPanicRun = 6,
  kSpeedCrouchWalk = 7,
  kSpeedCrouchWalkWounded = 8,
  kSpeedCrouchWalkBack = 9,
  kSpeedCrouchRun = 10,
  kSpeedLieWalk = 11,
  kSpeedLieWalkBack = 12,
  kSpeedStandStrafe = 13,
  kSpeedCrouchStrafe = 14,
  kSpeedLieRoll = 15,
  kSpeedClimbLadder = 16,
  kSpeedClimbLadderFinalDistance = 17,
  kSpeedStandCreep = 18,
  kSpeedStandRunCreep = 19,
  kSpeedCrouchCreep = 20,
  kSpeedCrouchRunCreep = 21,
};

// The frame objects are attached in (absent member: pi, pi, 0, 1, true).
struct ActorAttach {
  float rotateX = 3.1415927f;
  float rotateY = 3.1415927f;
  float rotateZ = 0;
  float scale = 1;
  bool invert = true;
};

// Equipment kinds of mesh parts, by the keys of "actor.act.descr".
enum ActorEquipmentKind : int {
  kEquipNone = 0,
  kEquipBodyArmour = 1,
  kEquipHeadArmour = 2,
  kEquipVest = 3,
  kEquipBelt = 4,
  kEquipBackPack = 5,
  kEquipPNV = 6,
};

// One part record of "actor.act.descr" (the mesh itself is loaded apart).
struct ActorPartDesc {
  bool root = false;  // an empty slot
  std::string mesh;   // level-0 member name
  bool skinned = true;
  int link = -1;  // bone carrying a rigid part
  int lookAt = -1;
  Vec3 axis, src, dst;  // look-at: axis and src in the link bone's frame, dst in the look-at bone's
  int equipmentKind = kEquipNone;
  int equipmentValue = 0;
  std::vector<std::pair<std::string, std::string>> swaps;  // texture from -> to
};

// Animation name (upper case) -> animation; holds one reference to each.
class AnimationTable {
 public:
  AnimationTable() = default;
  ~AnimationTable();
  AnimationTable(const AnimationTable&) = delete;
  AnimationTable& operator=(const AnimationTable&) = delete;
  // Takes the caller's reference; an older entry of the name is released.
  void Insert(const std::string& upperName, Animation* anim);
  Animation* Find(std::string_view name) const;  // upper-cases the name
  const std::string* NameOf(const Animation* anim) const;
  bool Remove(const std::string& upperName);
  int Count() const { return int(map_.size()); }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [name, anim] : map_) f(name, anim);
  }

 private:
  std::unordered_map<std::string, Animation*> map_;
};

class ActorModel {
 public:
  // Limits of the files; more is cut or refused, logged.
  static constexpr int kMaxParts = 64;
  static constexpr int kMaxSwaps = 16;
  static constexpr int kMaxTextureName = 255;
  static constexpr int kMaxAnimationName = 79;
  static constexpr int kMaxMemberName = 125;
  static constexpr int kMaxCopyDepth = 8;

  // Loads the model archive at `path` (path.sqp / path.sqi). Check IsOpen.
  explicit ActorModel(std::string path);
  virtual ~ActorModel();
  ActorModel(const ActorModel&) = delete;
  ActorModel& operator=(const ActorModel&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return archive_ != nullptr; }
  const std::shared_ptr<PackArchive>& Archive() const { return archive_; }

  // ---- skeleton, attachment, speeds ----
  const ActorSkeleton& Skeleton() const { return *skeleton_; }
  int GetBoneCount() const { return skeleton_->Count(); }
  // The bone count as a field other objects point at (motion data).
  int* BoneCountPtr() { return &boneCount_; }
  const ActorAttach& Attach() const { return attach_; }
  float Speed(int index) const { return index >= 0 && index < kActorSpeedCount ? speeds_[std::size_t(index)] : 0; }
  const std::array<float, kActorSpeedCount>& Speeds() const { return speeds_; }
  // Other pieces' names for the ladder end height and the attach scale.
  float LadderOffset() const { return Speed(kSpeedClimbLadderFinalDistance); }
  float Scale() const { return attach_.scale; }
  bool IsWomen() const { return women_; }
  bool SharesAnimations() const { return sharedTable_; }

  // ---- animations ----
  Animation* FindAnimation(std::string_view name) const;
  const char* FindAnimationName(const Animation* anim) const;
  const AnimationTable& Animations() const { return *animations_; }
  Animation* DefaultAnimation() const { return default_; }
  Animation* SnapAnimation() const { return snap_; }
  // DEFAULT SNAP frame 0 (bind frames), loaded on first use; the identity
  // for every bone when the model has none (logged once).
  const Matrix4* ReferenceKeys() const;
  // The reference key of every bone (its upper 3 x 3 transposed first with
  // `transposeFirst`) turned and scaled by the attach, as the points and
  // hung models take them; worked out once for the keys and attach in use.
  const Matrix4* AttachFrames(bool transposeFirst) const;
  const AnimInfoTable& AnimInfo() const { return animInfo_; }

  // ---- parts and materials ----
  const std::vector<ActorPartDesc>& PartDescs() const { return parts_; }
  int PartCount() const { return int(meshes_.size()); }
  // Null for an empty ("root") slot.
  const ActMesh* Part(int i) const { return i >= 0 && i < PartCount() ? meshes_[std::size_t(i)] : nullptr; }
  int MaterialCount() const { return int(materials_.size()); }
  const plat::d3d::D3DMATERIAL8& Material(int i, bool alternate) const {
    return (alternate ? altMaterials_ : materials_)[std::size_t(i)];
  }
  // "MEDIA\Actors\" and the file name, or empty.
  const std::string& TextureName(int i) const { return textureNames_[std::size_t(i)]; }
  // The material's texture at a size set (0 full, 1 at most 128, 2 at most
  // 32), loaded on first use; null without one or when it cannot be loaded.
  Texture* MaterialTexture(int i, int set) const;
  // Slot of the first material whose texture ends in "_BODY.TGA", or -1.
  int BodyMaterial() const { return bodyMaterial_; }
  // A body skin variant (0 "_armour", 1 "_razgr", 2 "_razgr2") at a size set,
  // loaded on first use when its file exists; null otherwise.
  Texture* SkinVariantTexture(int variant, int set) const;
  // Texture set and mesh level for a squared camera distance.
  static int PickDetail(float distanceSq, int* textureSet);
  // The box of the level-0 vertices of every part.
  void ComputeBounds(Vec3& min, Vec3& max) const;

  // Member readers (each also usable on its own, for tests and tools).
  void LoadHierarchy();
  void LoadAnimationList();
  void LoadAnimInfo();
  void LoadPartDescs();
  // "actor.act.descr" and every part's meshes; `device` may be null.
  void LoadMeshParts(plat::d3d::Device* device);

  // Text members of the archive; false when absent.
  bool ReadMember(std::string_view name, std::vector<std::uint8_t>& out) const;

 protected:
  void ReadAttach(TextReader& in);
  void ReadSpeeds(TextReader& in);
  void ReadInfo(TextReader& in);
  void ReadPartDescs(TextReader& in);
  // Takes the shared state of the model at `path` (AnimInfo COPY).
  void CopyFrom(const std::string& path);
  ActMesh* LoadActMesh(const ActorPartDesc& desc, plat::d3d::Device* device);
  void ReleaseParts();

  std::string path_;
  std::shared_ptr<PackArchive> archive_;
  std::shared_ptr<ActorSkeleton> skeleton_;
  int boneCount_ = 0;
  ActorAttach attach_;
  std::array<float, kActorSpeedCount> speeds_;
  std::shared_ptr<AnimationTable> animations_;
  Animation* default_ = nullptr;  // in the table
  Animation* snap_ = nullptr;
  bool women_ = false;
  bool sharedTable_ = false;
  AnimInfoTable animInfo_;
  std::vector<ActorPartDesc> parts_;
  std::vector<ActMesh*> meshes_;
  std::vector<plat::d3d::D3DMATERIAL8> materials_, altMaterials_;
  std::vector<std::string> textureNames_;
  mutable std::vector<Texture*> textures_[3];
  mutable std::vector<std::uint8_t> textureTried_[3];
  int bodyMaterial_ = -1;
  std::string variantNames_[3];
  mutable Texture* variants_[3][3] = {};
  mutable bool variantAvailable_[3] = {};
  mutable std::vector<Matrix4> reference_;
  mutable bool referenceReady_ = false;
  mutable unsigned referenceBuilds_ = 0;
  struct AttachFrameCache {
    std::vector<Matrix4> frames;
    unsigned builds = 0;
    ActorAttach attach;
    bool ready = false;
  };
  mutable AttachFrameCache attachFrames_[2];
};

// The model cache (path -> model, paths compared exactly as given).
void InitActorModelCache();
void FreeActorModelCache();
// The cached model, or a newly loaded one; null when no archive opens at the path.
ActorModel* GetActorModel(std::string_view path);
