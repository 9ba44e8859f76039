/*
 * Holds a drawable model that is either a skinned body with a posed skeleton or a static mesh with
 * named points, and most methods branch on which one it is. World placement flows from
 * boneMatrices and worldMatrix through UpdateBoneMatrices into combined, which skinning and the
 * attached children read. A body must therefore be updated before UpdateAttachment runs on what it
 * carries, and both before Render. Parent and child links are plain pointers that Attach and
 * Detach keep matched on both sides. Changes of placement or pose take a new stamp through
 * NotePoseChange.
 */
#include "models/SceneModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/MatrixProduct.h"
#include "core/TextReader.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/ModelActor.h"
#include "models/SceneBones.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Mesh.h"
#include "platform/text/Encoding.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

// Swaps rows and columns of the rotation part only; the translation in the last row stays in
// place.
void TransposeUpper3(Matrix4& m) {
  std::swap(m.m[0][1], m.m[1][0]);
  std::swap(m.m[0][2], m.m[2][0]);
  std::swap(m.m[1][2], m.m[2][1]);
}

// Flips the third axis of the frame, leaving the translation and the fourth column alone.
void NegateThirdRow(Matrix4& m) {
  for (int c = 0; c < 3; ++c) m.m[2][c] = -m.m[2][c];
}

// FindPoints stores the bone called `name` under `point`, and tries `fallback` only when that name
// is missing.
struct PointName {
  ScenePoint point;
  const char* name;
  const char* fallback;
};
// In the order they are looked up.
constexpr PointName kPointNames[] = {
    {kPointCentre, "CENTER", "Bip01 Spine1"},
    {kPointRightClavicle, "Bip01 R Clavicle", nullptr},
    {kPointLeftClavicle, "Bip01 L Clavicle", nullptr},
    {kPointHeadTip, "Bip01 HeadNub", nullptr},
    {kPointHead, "HEAD", "Bip01 Head"},
    {kPointRightHand, "RHAND", "Bip01 R Hand"},
    {kPointLeftHand, "LHAND", "Bip01 L Hand"},
    {kPointFlash, "FLASH", nullptr},
    {kPointLaser, "LASER", nullptr},
    {kPointMagazine, "MAG", nullptr},
    {kPointBackPointHigh, "BACKPOINT_H", nullptr},
    {kPointLeftSide, "LEFTSIDE", nullptr},
    {kPointLeftHandPoint, "LEFTHAND", nullptr},
    {kPointBackPoint, "BACKPOINT", nullptr},
    {kPointIronSight, "IRONSIGHT", nullptr},
};

// The index in the table below is the add-on place number. Place 1 takes "LASER" if the model has
// it, else the "LASER_TL" point it shares with place 2.
struct AddonPlace {
  const char* first;
  const char* second;
};
constexpr AddonPlace kAddonPlaces[8] = {{"OPTIC", nullptr}, {"LASER", "LASER_TL"}, {"TL", "LASER_TL"},
                                        {"BIPOD", nullptr}, {"FLASH", nullptr},    {"LAUNCHER", nullptr},
                                        {"BUCK", nullptr},  {"BAYONET", nullptr}};

}  // namespace

// ---- construction ----

SceneModel::SceneModel(PackArchive* pack, std::string_view pathIn, World* sceneIn)
    : path_(plat::text::AsciiUpper(pathIn)) {
  // The path was upper-cased on entry, so this matches whatever case the caller used.
  if (path_.find("TURTLE") != std::string::npos) {
    effect.kind = kLightningEffect;
    effect.active = 1;
  }
  lightmapPage = -1;
  Vec3 lo, hi;
  // Only a model loaded without a pack is tried as an actor body; one from a pack is always
  // treated as a static mesh.
  if (!pack) {
    std::vector<Matrix4> pose;
    if (ActorModelInstance* body = CreateActorModelInstance(path_, pose)) {
      skinned.reset(body);
      boneMatrices = std::move(pose);
    }
  }
  if (skinned) {
    combined.assign(boneMatrices.size(), Matrix4::Identity());
    skinned->Model().ComputeBounds(lo, hi);
    m_ActorModel = true;
  } else {
    textureSetCount = 3;
    LoadX(0, pack, path_, nullptr, nullptr, false, false);
    // The ".att" file: the model's path with its extension replaced.
    const std::string att = (path_.size() >= 4 ? path_.substr(0, path_.size() - 4) : path_) + ".att";
    std::vector<std::uint8_t> bytes;
    TextReader reader;
    bool read = false;
    if (pack) {
      // An empty member counts as no file, so attTransform stays null.
      read = pack->Contains(att) && pack->ReadEntry(att, bytes) && !bytes.empty();
      if (read) reader.OpenMemory(bytes.data(), bytes.size(), false);
    } else {
      read = reader.Open(att, false);
    }
    if (read) {
      // The file holds the angles about x, y and z first, then the translation. Attach puts the
      // result in front of the right hand's frame when a skinned body takes this model.
      Vec3 r, t;
      reader.ReadVectorTo(&r);
      reader.ReadVectorTo(&t);
      attTransform = std::make_unique<Matrix4>();
      MatrixRotationX(*attTransform, r.x);
      MatrixRotateY(*attTransform, r.y);
      MatrixRotateZ(*attTransform, r.z);
      MatrixTranslate(*attTransform, t.x, t.y, t.z);
    }
    ComputeMeshBounds(lo, hi);
  }
  sceneBones = SceneBones::Load(pack, path_);
  if (sceneBones && !skinned) combined.assign(std::size_t(sceneBones->Count()), Matrix4::Identity());
  visible = 1;
  m_Collidable = true;
  // Starts with every bit set; ResetForCache later clears the bit of value 2.
  modelFlags = -1;
  m_BoxMin = lo;
  m_BoxMax = hi;
  UpdateBoxDerived();
  worldMatrix = std::make_unique<Matrix4>(gRender.identity);
  // The loaded box is kept apart from the local one because ExtendBoundsByAddons widens the local
  // box and needs the bare one to start from.
  loadedMin = localMin = lo;
  loadedMax = localMax = hi;
  scene = sceneIn;
  // Needs skinned and sceneBones settled, since FindBone searches whichever of them applies.
  FindPoints();
  reskinPending = 1;
  NotePoseChange();
}

SceneModel::~SceneModel() {
  // Children point back at this model, so each one is released before the memory goes; the
  // children themselves are not deleted.
  DetachChildren(nullptr);
  // A child going away leaves its parent's list too.
  Detach();
}

void SceneModel::FindPoints() {
  for (int& p : points) p = -1;
  for (const PointName& p : kPointNames) {
    int bone = FindBone(p.name);
    // A skeleton with no "HEAD" bone, for example, uses "Bip01 Head". A point with neither name
    // stays negative.
    if (bone < 0 && p.fallback) bone = FindBone(p.fallback);
    points[p.point] = bone;
  }
}

void SceneModel::ComputeMeshBounds(Vec3& min, Vec3& max) const {
  // Without a mesh, or when the box cannot be computed, both corners stay equal and the box has no
  // extent.
  min = max = Vec3();
  if (!mesh) return;
  d3d::D3DVECTOR lo, hi;
  if (d3d::Succeeded(d3d::ComputeBoundingBox(mesh->VertexData(), mesh->GetNumVertices(), mesh->GetNumBytesPerVertex(),
                                             &lo, &hi))) {
    min = {lo.x, lo.y, lo.z};
    max = {hi.x, hi.y, hi.z};
  }
}

// ---- placement ----

void SceneModel::SetWorldMatrix(const Matrix4* matrix) {
  if (!matrix) return;
  *worldMatrix = *matrix;
  NotePoseChange();
}

// The counter is shared by all models, so two changes never get the same stamp, even on different
// models or threads. Relaxed order is enough because only the uniqueness of the number counts, not
// the order of other memory. The first stamp handed out is 1.
void SceneModel::NotePoseChange() {
  static std::atomic<std::uint64_t> stamps{0};
  poseStamp_ = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The six numbers are the minimum x, y, z and then the maximum. They go into the local and the
// world box alike, without passing through worldMatrix.
void SceneModel::SetBounds(const float box[6]) {
  localMin = m_BoxMin = {box[0], box[1], box[2]};
  localMax = m_BoxMax = {box[3], box[4], box[5]};
  UpdateBoxDerived();
  ModelHooks& hooks = GetModelHooks();
  if (World* w = hooks.CurrentWorld()) hooks.PlaceObjectInGrid(w, this, grid);
}

void SceneModel::UpdateWorldBounds(bool regrid) {
  // All eight corners: two alone miss the box of a turned model.
  Vec3 lo, hi;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: i = 5 (binary 101) takes the maximum x, the minimum y and
    // the maximum z.
    const Vec3 c(i & 1 ? localMax.x : localMin.x, i & 2 ? localMax.y : localMin.y, i & 4 ? localMax.z : localMin.z);
    Vec3 w;
    Vec3TransformCoord(w, c, *worldMatrix);
    // The first corner seeds both ends, so the box does not get stretched towards the starting
    // values of lo and hi.
    lo = i ? Vec3Minimize(lo, w) : w;
    hi = i ? Vec3Maximize(hi, w) : w;
  }
  m_BoxMin = lo;
  m_BoxMax = hi;
  UpdateBoxDerived();
  ModelHooks& hooks = GetModelHooks();
  if (regrid)
    if (World* w = hooks.CurrentWorld()) hooks.PlaceObjectInGrid(w, this, grid);
}

float* SceneModel::GetBounds(float out[6]) const {
  out[0] = m_BoxMin.x, out[1] = m_BoxMin.y, out[2] = m_BoxMin.z;
  out[3] = m_BoxMax.x, out[4] = m_BoxMax.y, out[5] = m_BoxMax.z;
  // The return value points at the maximum half of the caller's array.
  return out + 3;
}

// Any non-zero value shows the model, but only the bit of value 8 makes it collidable: 1 gives
// visible alone, 8 gives both.
void SceneModel::SetVisibleFlags(int flags) {
  visible = flags != 0 ? 1 : 0;
  m_Collidable = (flags & 8) != 0;
}

void SceneModel::ExtendBoundsByAddons(const std::vector<WeaponAddonModel>& addons, SceneModel* magazine,
                                      bool includeBipod) {
  if (!sceneBones) return;
  // Starting from the loaded box keeps repeated calls from growing it further, and lets it shrink
  // when an add-on is gone.
  localMin = loadedMin;
  localMax = loadedMax;
  auto widen = [&](SceneModel* m, int bone) {
    if (!ValidBone(bone)) return;
    for (const Vec3& c : {m->localMin, m->localMax}) {
      Vec3 w;
      Vec3TransformCoord(w, c, sceneBones->matrices[std::size_t(bone)]);
      localMin = Vec3Minimize(localMin, w);
      localMax = Vec3Maximize(localMax, w);
    }
  };
  for (const WeaponAddonModel& a : addons) {
    // Place 3 is the bipod in kAddonPlaces.
    if (!a.model || (a.place == 3 && !includeBipod)) continue;
    // The add-on's parent bone caches the point it hangs on.
    if (!a.model->parent || a.model->parentBone == -1) {
      // A model without a parent is looked up again even if it has a bone number, because Detach
      // leaves the old parentBone behind.
      const char* name = GetAddonPointName(a.place);
      a.model->parentBone = name ? FindBone(name) : 0;
    }
    widen(a.model, a.model->parentBone);
  }
  if (magazine) widen(magazine, points[kPointMagazine]);
  boxSize = localMax - localMin;
}

// ---- bones ----

int SceneModel::BoneCount() const {
  if (skinned) return skinned->GetBoneCount();
  return sceneBones ? sceneBones->Count() : 0;
}

int SceneModel::FindBone(std::string_view name) const {
  if (skinned) return skinned->Model().Skeleton().FindBone(name);
  return sceneBones ? sceneBones->FindBone(name) : -1;
}

int SceneModel::GetBoneParent(int bone) const {
  // Points of a static model form a flat list, so they have no parent.
  if (!skinned || bone < 0 || bone >= BoneCount()) return -1;
  return skinned->Model().Skeleton().Parent(bone);
}

bool SceneModel::IsNonDummyBone(int bone) const {
  if (!skinned) return true;
  return !skinned->Model().Skeleton().IsDummy(bone);
}

bool SceneModel::Inverts() const { return skinned && skinned->Model().Attach().invert; }

// Callers must have checked that the model is skinned and the bone valid; nothing is tested here.
Matrix4 SceneModel::AttachFrame(int bone, bool transposeFirst) const {
  return skinned->Model().AttachFrames(transposeFirst)[bone];
}

bool SceneModel::GetBoneWorldMatrix(int bone, Matrix4* out) const {
  if (!out || !ValidBone(bone)) return false;
  if (skinned) {
    // Vectors are rows, so the product reads left to right: attach frame, pose, then world. It is
    // built in a local and copied out whole, and `out` is left alone on failure.
    Matrix4 m = AttachFrame(bone, false) * boneMatrices[std::size_t(bone)] * *worldMatrix;
    if (Inverts()) NegateThirdRow(m);
    *out = m;
    return true;
  }
  Matrix4 m = sceneBones->matrices[std::size_t(bone)] * *worldMatrix;
  // Static points always get the flipped third axis, whereas a skinned body gets it only when its
  // attach data asks for inversion.
  NegateThirdRow(m);
  *out = m;
  return true;
}

// Unlike GetBoneWorldMatrix, this uses the transposed attach frames and returns the rotation part
// transposed, so the two results are not interchangeable.
bool SceneModel::GetPointWorldMatrix(int bone, Matrix4* out, bool world) const {
  if (!out || !ValidBone(bone)) return false;
  if (skinned) {
    Matrix4 m = AttachFrame(bone, true) * boneMatrices[std::size_t(bone)];
    if (world) m = m * *worldMatrix;
    if (Inverts()) NegateThirdRow(m);
    TransposeUpper3(m);
    *out = m;
    return true;
  }
  Matrix4 m = sceneBones->matrices[std::size_t(bone)];
  TransposeUpper3(m);
  m = m * *worldMatrix;
  // For an attached model the world placement of the topmost ancestor is divided out, which leaves
  // the point relative to that ancestor. If that matrix cannot be inverted, the result stays in
  // world space.
  if (!world && parent) {
    const SceneModel* top = this;
    while (top->parent) top = top->parent;
    Matrix4 inv;
    if (MatrixInverse(inv, nullptr, *top->worldMatrix)) m = m * inv;
  }
  TransposeUpper3(m);
  *out = m;
  return true;
}

namespace {

// The last row of a * b, each element summed as MatrixMultiply sums it.
void LastRowTimes(const float (&row)[4], const Matrix4& b, float (&out)[4]) {
  // The sums go through a temporary because GetPointWorldPosition passes one array as both row and
  // out; writing out[0] directly would spoil row[0] for the next column.
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = row[0] * b.m[0][j] + row[1] * b.m[1][j] + row[2] * b.m[2][j] + row[3] * b.m[3][j];
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}

}  // namespace

// Gives the translation GetPointWorldMatrix would give in world space, but works out one row in
// place of whole matrices.
bool SceneModel::GetPointWorldPosition(int bone, Vec3* out) const {
  if (!out || !ValidBone(bone)) return false;
  // The third-row negation and the upper transposes leave the last row be.
  float row[4];
  if (skinned) {
    const Matrix4 attach = AttachFrame(bone, true);
    LastRowTimes(attach.m[3], boneMatrices[std::size_t(bone)], row);
  } else {
    const Matrix4& m = sceneBones->matrices[std::size_t(bone)];
    for (int j = 0; j < 4; ++j) row[j] = m.m[3][j];
  }
  // The fourth element, normally 1, brings in the world translation: (1, 2, 3, 1) under a pure
  // shift of (10, 0, 0) gives (11, 2, 3).
  LastRowTimes(row, *worldMatrix, row);
  *out = {row[0], row[1], row[2]};
  return true;
}

bool SceneModel::PoseHeadPoint(Vec3* out) const {
  if (!skinned) return GetPointWorldPosition(points[kPointHead], out);
  if (!out) return false;
  // The attach frames under the pose are made once per loaded model, before
  // any body shows it: the pose stamp alone says whether the point moved.
  headFound_ = GetPointWorldPosition(points[kPointHead], &head_);
  headStamp_ = poseStamp_;
  if (headFound_) *out = head_;
  return headFound_;
}

int SceneModel::FindAddonPoint(int place) const {
  if (place < 0 || place > 7) return -1;
  int bone = FindBone(kAddonPlaces[place].first);
  if (bone < 0 && kAddonPlaces[place].second) bone = FindBone(kAddonPlaces[place].second);
  return bone;
}

// Makes the same choice as FindAddonPoint but returns the name that was found. The text is a
// constant of the table, so the caller must not free it.
const char* SceneModel::GetAddonPointName(int place) const {
  if (place < 0 || place > 7) return nullptr;
  if (FindBone(kAddonPlaces[place].first) >= 0) return kAddonPlaces[place].first;
  if (kAddonPlaces[place].second && FindBone(kAddonPlaces[place].second) >= 0) return kAddonPlaces[place].second;
  return nullptr;
}

// Must follow each change of boneMatrices or worldMatrix, otherwise skinning and attached children
// keep using the old combined matrices.
void SceneModel::UpdateBoneMatrices() {
  if (!skinned) return;
  NotePoseChange();
  combined.resize(boneMatrices.size());
  for (std::size_t i = 0; i < boneMatrices.size(); ++i) MatrixProduct(combined[i], boneMatrices[i], *worldMatrix);
}

// ---- animation ----

Animation* SceneModel::GetAnimation(std::string_view name, int aimingType, bool withAiming) {
  if (!skinned) return nullptr;
  // Upper-casing here makes the lookup independent of the case the caller wrote.
  return skinned->GetAnimation(plat::text::AsciiUpper(name), aimingType, withAiming);
}

const char* SceneModel::FindAnimationName(const Animation* anim) const {
  return skinned ? skinned->FindAnimationName(anim) : nullptr;
}

// With `now` the instance is marked at once and a waiting request is dropped, as it is covered.
// Otherwise the mark waits for the next Render that gets past its visibility checks.
void SceneModel::MarkBonesChanged(bool now) {
  if (now) {
    if (skinned) skinned->MarkDirty();
    reskinPending = 0;
  } else {
    reskinPending = 1;
  }
}

// ---- attachment ----

bool SceneModel::Attach(SceneModel* child, int bone) {
  if (!child || child == this) return false;
  if (!ValidBone(bone)) {
    LogMessage(4, "Model %s: no bone %d to attach %s to", path_.c_str(), bone, child->path_.c_str());
    return false;
  }
  // If A carries B, then B attaching A walks from B up to A and refuses. Such a loop would make
  // the walks to the topmost parent run forever.
  for (const SceneModel* m = this; m; m = m->parent)
    if (m == child) return false;  // it would hang below itself
  // A model hangs in one place only, so it leaves its old parent's list before joining this one.
  if (child->parent) child->Detach();
  child->parent = this;
  child->parentBone = bone;
  children_.push_back(child);
  if (skinned) {
    Matrix4 offset = AttachFrame(bone, false);
    // The child's own adjustment applies to the right hand only, and comes before the bone's
    // frame.
    if (bone == points[kPointRightHand] && child->attTransform) offset = *child->attTransform * offset;
    child->attachmentOffset = std::make_unique<Matrix4>(offset);
  } else {
    child->attachmentOffset = std::make_unique<Matrix4>(sceneBones->matrices[std::size_t(bone)]);
    // Below a static parent the child is placed at once. Below a skinned one its world matrix
    // waits for the next UpdateAttachment.
    child->UpdateAttachment(false);
  }
  ModelHooks& hooks = GetModelHooks();
  if (World* w = hooks.CurrentWorld()) hooks.OrderAfter(w, child, this);
  return true;
}

int SceneModel::UpdateAttachment(bool refreshBounds) {
  if (parent) {
    if (parent->skinned) {
      // A parentBone of -1 turns into a huge unsigned number and fails this test, so the matrix
      // keeps its last value.
      if (std::size_t(parentBone) < parent->combined.size() && attachmentOffset) {
        *worldMatrix = *attachmentOffset * parent->combined[std::size_t(parentBone)];
        if (parent->Inverts()) NegateThirdRow(*worldMatrix);
      }
    } else {
      parent->GetBoneWorldMatrix(parentBone, worldMatrix.get());
    }
    NotePoseChange();
  }
  // Returns 1 for a skinned model, whose box is not refreshed here even when asked for, and 0 for
  // a static one.
  if (skinned) return 1;
  if (refreshBounds) UpdateWorldBounds(true);
  return 0;
}

void SceneModel::Detach() {
  // Without a parent nothing is touched, so a freely placed model keeps its world matrix.
  if (!parent) return;
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent = nullptr;
  *worldMatrix = gRender.identity;
  NotePoseChange();
  attachmentOffset.reset();
}

void SceneModel::DetachChildren(const char* boneName) {
  const int bone = boneName ? FindBone(boneName) : -2;
  // Walks a copy because each Detach removes its entry from children_, which would upset a loop
  // over the list itself.
  const std::vector<SceneModel*> list = children_;
  for (SceneModel* c : list)
    if (!boneName || c->parentBone == bone) c->Detach();
}

// Cuts the links to owner, item and world grid but keeps the loaded mesh, skeleton and points, so
// the model can be used again without loading.
void SceneModel::ResetForCache() {
  Detach();
  // Detach returns early for a model with no parent, so the offset is dropped here as well.
  attachmentOffset.reset();
  parentBone = -1;
  *worldMatrix = gRender.identity;
  NotePoseChange();
  if (skinned) skinned->SetOwner(nullptr);
  owner = nullptr;
  reservedPointer = nullptr;
  groundItem = nullptr;
  body = nullptr;
  standIn = nullptr;
  m_ClassMask = 0xFFFFFFFFu;
  modelFlags &= ~2;
  visible = 0;
  m_Collidable = false;
  if (scene) {
    // The hook gets the old grid record with the model already hidden and not collidable; the
    // record is blanked only afterwards.
    GetModelHooks().PlaceObjectInGrid(scene, this, grid);
    grid = GridRecord{};
  }
}

// ---- drawing and picking ----

int SceneModel::GetTextureSetIndex() const {
  if (!parent) return 0;
  const SceneModel* top = this;
  while (top->parent) top = top->parent;
  if (!top->skinned) return 0;
  int set = 0;
  // An attached model follows the detail level picked for the body at the top of its chain, so a
  // weapon and its add-ons change together with the body.
  top->skinned->PickDetail(*top, &set);
  return set;
}

d3d::Mesh* SceneModel::GetPartMesh(int, int part) {
  if (!skinned) return mesh;
  return skinned->GetPartMesh(part);
}

bool SceneModel::Intersect(const Vec3& rayPos, const Vec3& rayDir, bool* hit, std::uint32_t* face, float* u, float* v,
                           float* distance) {
  // A static mesh expects the ray in its own space, while a skinned body takes it in world space.
  if (!skinned) return MeshObject::Intersect(rayPos, rayDir, hit, face, u, v, distance);
  if (hit) *hit = false;
  return skinned->Intersect(*this, rayPos, rayDir, hit, face, u, v, distance);
}

// Tests the segment from `from` to `from` + `d`, and t is the fraction along it. With d = (0, 0,
// 10) from the origin, a surface at z = 4 gives 0.4, and one at z = 12 gives 1.2 and is refused.
bool SceneModel::IntersectExact(const Vec3& from, const Vec3& d, float& t) {
  bool hit = false;
  float dist = 0;
  if (skinned) {
    // Skinned parts are posed in world space already.
    if (!Intersect(from, d, &hit, nullptr, nullptr, nullptr, &dist) || !hit) return false;
  } else {
    Matrix4 inv;
    if (!mesh || !MatrixInverse(inv, nullptr, *worldMatrix)) return false;
    Vec3 p, dir;
    Vec3TransformCoord(p, from, inv);
    // The direction is not normalised after the transform, so the distance remains a fraction of d
    // even when the world matrix scales.
    Vec3TransformNormal(dir, d, inv);
    if (!MeshObject::Intersect(p, dir, &hit, nullptr, nullptr, nullptr, &dist) || !hit) return false;
  }
  if (dist > 1.0f) return false;
  t = dist;
  return true;
}

void SceneModel::Render(bool) {
  // An owner's body decides first, then the parent, and the model's own flag only when it has
  // neither. The next line stores the answer, overwriting the flag of an owned or attached model.
  const bool shown = owner ? (owner->BodyModel() && owner->BodyModel()->visible) : parent ? parent->visible : visible;
  if (owner || parent) visible = shown ? 1 : 0;
  if (!visible) return;
  ModelHooks& hooks = GetModelHooks();
  GroundItem* item = nullptr;
  // The nearest item up the chain counts, so parts attached to an item on the ground are hidden
  // and highlighted with it.
  for (const SceneModel* m = this; m && !item; m = m->parent) item = m->groundItem;
  if (item && !hooks.GroundItemCheckPickUp(item)) return;
  if (reskinPending) {
    if (skinned) skinned->MarkDirty();
    reskinPending = 0;
  }
  if (skinned) {
    skinned->SkinParts(combined.data(), *this);
    skinned->Render(*this);
    return;
  }
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->SetTransform(d3d::D3DTS_WORLD, worldMatrix.get());
  if (parent && parent->owner && silhouette) {
    ModelActor* actor = parent->owner;
    // Hostile or highlighted wins over selected: 0 for either of those, 1 for selected, 2 for the
    // rest.
    const int which = (actor->IsHostileToLocalSide() || actor->IsHighlighted()) ? 0 : actor->IsSelected() ? 1 : 2;
    RenderWithTexture(HighlightTexture(which), 1, true);
  } else if (item && hooks.HighlightGroundItems()) {
    RenderWithTexture(HighlightTexture(hooks.GroundItemMovingFast(item) ? 0 : 1), 1, false);
  } else {
    SetLightningFlash(effect);
    MeshObject::Render(true);
    ClearLightningFlash();
  }
  // Puts the identity back so that later drawing does not inherit this model's placement.
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
}

void SceneModel::RenderShadowCaster() {
  // Uses the flag as it was last stored; the owner and parent are not asked again as they are in
  // Render.
  if (!visible) return;
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  ModelHooks& hooks = GetModelHooks();
  const std::uint32_t saved = hooks.ShadowCasterSaveBlock();
  // Captures the device state before the stage changes below so it can be applied again at the
  // end. With a block of 0 nothing is saved and those changes stay in force.
  if (saved) dev->CaptureStateBlock(saved);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  if (skinned) {
    skinned->RenderShadow(*this);
  } else {
    hooks.SetShadowCasterTransform(this);
    MeshObject::RenderShadowCaster();
  }
  if (saved) dev->ApplyStateBlock(saved);
}
