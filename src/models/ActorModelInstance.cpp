/*
 * Gives one actor its own state on top of a shared ActorModel: clones of the skinned meshes and
 * copies of animations bent by aiming. SkinLevel writes posed vertices into the clones, and
 * PartMesh then hands out the clone, or the model's mesh where there is none. GetAnimation
 * likewise prefers the actor's copy over the model's animation. Without an owner, parts are not
 * hidden by equipment and no aiming copies are made.
 */
#include "models/ActorModelInstance.h"

#include <cstring>

#include "models/ActMesh.h"
#include "models/AimingController.h"
#include "models/Animation.h"
#include "models/ModelActor.h"
#include "platform/d3d/Mesh.h"
#include "platform/text/Encoding.h"

namespace d3d = plat::d3d;

// Empty slots are kept, so part numbers match the model's.
ActorModelInstance::ActorModelInstance(ActorModel* model) : model_(model) {
  for (int i = 0; i < model_->PartCount(); ++i) {
    Part p;
    p.source = model_->Part(i);
    if (p.source && p.source->skinned)
      for (int l = 0; l < 3; ++l) {
        d3d::Mesh* m = p.source->levels[l].mesh;
        if (m && p.source->levels[l].skin) m->CloneMeshFVF(m->GetOptions(), m->GetFVF(), m->GetDevice(), &p.skinned[l]);
      }
    parts_.push_back(p);
  }
}

ActorModelInstance::~ActorModelInstance() {
  for (Part& p : parts_)
    for (d3d::Mesh*& m : p.skinned)
      if (m) m->Release();
}

// Level 0 must exist because missing levels fall back to it.
bool ActorModelInstance::IsPartVisible(int i) const {
  if (i < 0 || i >= int(parts_.size())) return false;
  const ActMesh* p = parts_[std::size_t(i)].source;
  if (!p || p->levels[0].Empty()) return false;
  return !owner_ || owner_->TestAnimCondition(p->equipmentKind, p->equipmentValue);
}

d3d::Mesh* ActorModelInstance::PartMesh(int i, int level) const {
  if (i < 0 || i >= int(parts_.size()) || !parts_[std::size_t(i)].source) return nullptr;
  const Part& p = parts_[std::size_t(i)];
  if (level < 0 || level > 2 || p.source->levels[level].Empty()) level = 0;
  return p.skinned[level] ? p.skinned[level] : p.source->levels[level].mesh;
}

// `combined` must hold at least GetBoneCount matrices. Hidden parts are passed over, so one that
// appears later keeps its old vertices until the next skinning.
void ActorModelInstance::SkinLevel(const Matrix4* combined, int level) {
  const int bones = model_->GetBoneCount();
  if (bones <= 0 || !combined) return;
  static_assert(sizeof(Matrix4) == sizeof(d3d::D3DMATRIX));
  matrices_.resize(static_cast<std::size_t>(bones));
  std::memcpy(matrices_.data(), combined, matrices_.size() * sizeof(d3d::D3DMATRIX));
  const auto& m = matrices_;
  for (int i = 0; i < int(parts_.size()); ++i) {
    if (!IsPartVisible(i)) continue;
    Part& p = parts_[std::size_t(i)];
    if (!p.source->skinned) continue;
    int l = p.source->levels[level].Empty() ? 0 : level;
    if (!p.skinned[l] || !p.source->levels[l].skin) continue;
    p.source->levels[l].skin->UpdateSkinnedMesh(m.data(), m.size(), p.skinned[l]);
  }
}

void ActorModelInstance::SkinIfDirty(const Matrix4* combined, int level) {
  if (!IsDirty(level)) return;
  SkinLevel(combined, level);
  ClearDirty(level);
}

Animation* ActorModelInstance::GetAnimation(std::string_view name, int state, bool withAiming) {
  Animation* copy = copies_.Find(name);
  if (!withAiming || state == -1) return copy ? copy : model_->FindAnimation(name);
  Animation* base = model_->FindAnimation(name);
  if (!base) return copy;
  if (copy) {
    AimingController* c = copy->Controller();
    if (!c || !owner_ || !c->NeedsRefresh(false)) return copy;
    AimingController* fresh = CreateAimingController(*owner_, *model_, state);
    if (!fresh) return base;
    if (owner_->FindStageUsing(copy)) {
      // Still on screen: the new bending arrives in a temporary copy.
      Animation* temp = Animation::CopyWithAiming(base, fresh);
      copy->AddRef();
      temp->SetLinked(copy);
      // Not entered in copies_, so later calls still find the old copy.
      return temp;
    }
    // Undone first, so that the new bending starts from the base and does not add to the old.
    copy->RestoreFromBase();
    copy->SetController(fresh);
    fresh->Apply(*copy, *base);
    return copy;
  }
  if (!owner_) return base;
  AimingController* c = CreateAimingController(*owner_, *model_, state);
  if (!c) return base;
  copy = Animation::CopyWithAiming(base, c);
  // The table takes over the new copy's reference; the caller just borrows the pointer.
  copies_.Insert(plat::text::AsciiUpper(name), copy);
  return copy;
}

const char* ActorModelInstance::FindAnimationName(const Animation* anim) const {
  if (!anim) return nullptr;
  // An aiming copy goes by the name of its base.
  const Animation* a = anim->Base() ? anim->Base() : anim;
  if (const char* n = model_->FindAnimationName(a)) return n;
  const std::string* n = copies_.NameOf(a);
  return n ? n->c_str() : nullptr;
}

void ActorModelInstance::ClearAnimations() {
  std::vector<std::string> names;
  // Names are collected first because removing entries would upset the walk over the map.
  copies_.ForEach([&](const std::string& n, Animation*) { names.push_back(n); });
  for (const std::string& n : names) copies_.Remove(n);
  owner_ = nullptr;
}

// The caller owns the instance, not the cached model. `boneMatrices` gets one identity per bone,
// the length SkinLevel needs, and is left alone on failure.
ActorModelInstance* CreateActorModelInstance(std::string_view path, std::vector<Matrix4>& boneMatrices) {
  ActorModel* model = GetActorModel(path);
  if (!model) return nullptr;
  boneMatrices.assign(std::size_t(model->GetBoneCount()), Matrix4::Identity());
  return new ActorModelInstance(model);
}
