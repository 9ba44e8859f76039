/*
 * Resolves a model name to a live SceneModel and settles who owns it. Load takes the newest cached
 * model of the name or builds one from a pack or plain file; Release hands an unshared model back
 * or, once the cache is gone, deletes it. The cache and the pack array are file-wide state, so
 * OpenModelPacks has to run before Load can use either. Between levels, UnlinkCachedModels cuts
 * the cached models loose from their scene and RelinkCachedModels joins them to the current one.
 */
#include "models/ModelRef.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "models/ActorModelInstance.h"
#include "models/ModelHooks.h"
#include "models/SceneModel.h"
#include "packages/PackArchive.h"

namespace {

std::unique_ptr<PackArchive> gPacks[kModelPackCount];
// Name -> models, newest last; exists between OpenModelPacks and CloseModelPacks.
std::unique_ptr<std::unordered_map<std::string, std::vector<SceneModel*>>> gCache;
std::unique_ptr<MeshObject> gDefaultModel;

// Gives the model to the cache, which must exist because it is dereferenced without a test. From
// then on CloseModelPacks deletes it, unless an unshared Load takes it out first.
void PutInCache(const std::string& name, SceneModel* model) {
  model->ResetForCache();
  (*gCache)[name].push_back(model);
}

}  // namespace

bool ModelCacheExists() { return gCache != nullptr; }

PackArchive* ModelPack(int index) { return index >= 0 && index < kModelPackCount ? gPacks[index].get() : nullptr; }

void OpenModelPacks() {
  if (!gCache) gCache = std::make_unique<std::unordered_map<std::string, std::vector<SceneModel*>>>();
  for (int i = 0; i < kModelPackCount; ++i) {
    // A second call tries just the slots still empty, so pointers from ModelPack to open packs
    // stay valid.
    if (gPacks[i]) continue;
    char base[16];
    std::snprintf(base, sizeof base, "actors%d", i);
    auto pack = std::make_unique<PackArchive>();
    if (pack->Open(base)) gPacks[i] = std::move(pack);
  }
}

void CloseModelPacks() {
  if (gCache) {
    ModelHooks& hooks = GetModelHooks();
    for (auto& [name, list] : *gCache)
      for (SceneModel* m : list) {
        // The model leaves its scene's list before it is deleted, or the scene would keep a
        // dangling pointer.
        if (m->scene) hooks.RemoveDynamicObject(m->scene, m);
        delete m;
      }
    gCache.reset();
  }
  for (auto& p : gPacks) p.reset();
}

void UnlinkCachedModels() {
  if (!gCache) return;
  ModelHooks& hooks = GetModelHooks();
  for (auto& [name, list] : *gCache)
    for (SceneModel* m : list) {
      m->ResetForCache();
      // Out of the level's list too: the level may outlive the cache.
      if (m->scene) hooks.RemoveDynamicObject(m->scene, m);
      m->scene = nullptr;
    }
}

void RelinkCachedModels() {
  if (!gCache) return;
  ModelHooks& hooks = GetModelHooks();
  // With no current world the models end up with a null scene, as UnlinkCachedModels leaves them.
  World* world = hooks.CurrentWorld();
  for (auto& [name, list] : *gCache)
    for (SceneModel* m : list) {
      if (world) hooks.AddDynamicObject(world, m);
      m->scene = world;
    }
}

int CachedModelCount(std::string_view name) {
  if (!gCache) return 0;
  auto it = gCache->find(std::string(name));
  return it == gCache->end() ? 0 : int(it->second.size());
}

void ModelRef::Load(std::string_view name, int visibilityFlags, int modelFlags, bool hidden, bool shared) {
  if (model_) Release();
  name_ = std::string(name);
  shared_ = shared;
  ModelHooks& hooks = GetModelHooks();
  World* world = hooks.CurrentWorld();
  if (gCache) {
    auto it = gCache->find(name_);
    if (it != gCache->end() && !it->second.empty()) {
      model_ = it->second.back();
      if (!model_->scene) model_->scene = world;
      // An unshared handle takes the model out of the cache so that a later Load can't hand out
      // the same one. A name whose list runs empty is erased with it.
      if (!shared) {
        it->second.pop_back();
        if (it->second.empty()) gCache->erase(it);
      }
      model_->SetVisibleFlags(visibilityFlags);
      model_->modelFlags = modelFlags;
      model_->visible = hidden ? 0 : 1;
      return;
    }
  }
  const std::string path = "Actors\\" + name_;
  PackArchive* pack = nullptr;
  // Stops at the first hit on the way down: a path held by packs 3 and 12 comes from 12, and one
  // held by none leaves the pack null.
  for (int i = kModelPackCount - 1; i >= 0 && !pack; --i)
    if (gPacks[i] && gPacks[i]->Contains(path)) pack = gPacks[i].get();
  model_ = new SceneModel(pack, path, world);
  if (IsMissing()) LogMessage(4, "Model %s: no pack, actor archive or file holds it", path.c_str());
  model_->SetVisibleFlags(visibilityFlags);
  model_->modelFlags = modelFlags;
  model_->visible = hidden ? 0 : 1;
  if (!world) return;
  if (shared && gCache) {
    PutInCache(name_, model_);
  } else if (!shared) {
    hooks.AddDynamicObject(world, model_);
  }
}

void ModelRef::Release() {
  // A shared handle just drops its pointer, since other handles may still show the model.
  if (model_ && !shared_) {
    if (model_->skinned) model_->skinned->ClearAnimations();
    model_->owner = nullptr;
    if (gCache) {
      PutInCache(name_, model_);
    } else {
      if (model_->scene) GetModelHooks().RemoveDynamicObject(model_->scene, model_);
      delete model_;
    }
  }
  // Cleared after PutInCache, which needs the name as its key.
  name_.clear();
  model_ = nullptr;
}

void ModelRef::Show() {
  if (!model_) return;
  model_->visible = 1;
  model_->silhouette = 0;
}

void ModelRef::Hide() {
  if (!model_) return;
  model_->visible = 0;
  model_->silhouette = 1;
}

bool ModelRef::IsMissing() const { return model_ && !model_->skinned && !model_->HasGeometry(); }

void LoadDefaultActorModel() {
  const char* path = "Actors\\voprosik.act";
  PackArchive* pack = nullptr;
  for (int i = kModelPackCount - 1; i >= 0 && !pack; --i)
    if (gPacks[i] && gPacks[i]->Contains(path)) pack = gPacks[i].get();
  gDefaultModel = std::make_unique<MeshObject>(0, pack, path, nullptr, nullptr, false, false);
  for (auto& m : gDefaultModel->materials) m.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
}

void FreeDefaultActorModel() { gDefaultModel.reset(); }

MeshObject* DefaultActorModel() { return gDefaultModel.get(); }
