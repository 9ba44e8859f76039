#include "models/ActorModelInstance.h"

#include "models/AimingController.h"
#include "models/Animation.h"
#include "models/ModelActor.h"

ActorModelInstance::ActorModelInstance(ActorModel* model) : model_(model) {}

ActorModelInstance::~ActorModelInstance() = default;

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
      return temp;
    }
    copy->RestoreFromBase();
    copy->SetController(fresh);
    fresh->Apply(*copy, *base);
    return copy;
  }
  if (!owner_) return base;
  AimingController* c = CreateAimingController(*owner_, *model_, state);
  if (!c) return base;
  copy = Animation::CopyWithAiming(base, c);
  copies_.Insert(UpperName(name), copy);
  return copy;
}

const char* ActorModelInstance::FindAnimationName(const Animation* anim) const {
  if (!anim) return nullptr;
  const Animation* a = anim->Base() ? anim->Base() : anim;
  if (const char* n = model_->FindAnimationName(a)) return n;
  const std::string* n = copies_.NameOf(a);
  return n ? n->c_str() : nullptr;
}

void ActorModelInstance::ClearAnimations() {
  std::vector<std::string> names;
  copies_.ForEach([&](const std::string& n, Animation*) { names.push_back(n); });
  for (const std::string& n : names) copies_.Remove(n);
  owner_ = nullptr;
}

ActorModelInstance* CreateActorModelInstance(std::string_view path, std::vector<Matrix4>& boneMatrices) {
  ActorModel* model = GetActorModel(path);
  if (!model) return nullptr;
  boneMatrices.assign(std::size_t(model->GetBoneCount()), Matrix4::Identity());
  return new ActorModelInstance(model);
}
