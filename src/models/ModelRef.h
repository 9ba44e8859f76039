// Model handles and the model cache. Every model an actor, item, add-on or
// prop shows is held through a ModelRef: its name and the SceneModel behind
// it. Loading looks in the name-keyed cache first, then in the model packs
// "actors0" .. "actors19" (highest first), then in plain files. Releasing
// an unshared handle puts its model back into the cache (reset, invisible)
// for the next handle of that name; shared handles use one cached model.
// Main thread only.
#pragma once
#include <string>
#include <string_view>

class MeshObject;
class PackArchive;
class SceneModel;

class ModelRef {
 public:
  ModelRef() = default;
  // A handle still holding a model gives it back.
  ~ModelRef() { Release(); }
  ModelRef(const ModelRef&) = delete;
  ModelRef& operator=(const ModelRef&) = delete;

  // Visibility flags: non-zero makes the model visible unless `hidden`; bit 3
  // is the hit-test flag. A name no pack or file provides gives a model
  // without geometry (IsMissing).
  void Load(std::string_view name, int visibilityFlags, int modelFlags, bool hidden, bool shared);
  void Release();
  // Visible, silhouette off / invisible, silhouette on.
  void Show();
  void Hide();
  void Show(bool show) { show ? Show() : Hide(); }

  SceneModel* Model() const { return model_; }
  SceneModel* operator->() const { return model_; }
  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return model_ != nullptr; }
  // A model that neither a pack, an actor archive nor a .x file gave.
  bool IsMissing() const;

 private:
  std::string name_;
  SceneModel* model_ = nullptr;
  bool shared_ = false;
};

// The packs and the cache: opened once at game set-up, closed at shutdown.
void OpenModelPacks();
void CloseModelPacks();
bool ModelCacheExists();
PackArchive* ModelPack(int index);  // 0 .. 19, null when that pack did not open
inline constexpr int kModelPackCount = 20;
// Level unload: every cached model is reset and forgets its scene.
void UnlinkCachedModels();
// Back to a loaded level: every cached model joins the current scene again.
void RelinkCachedModels();
// Cached models of a name (tests and tools).
int CachedModelCount(std::string_view name);

// The model drawn where an actor's own is missing: "Actors\voprosik.act"
// from the highest pack holding it, else the plain file; light grey.
void LoadDefaultActorModel();
void FreeDefaultActorModel();
MeshObject* DefaultActorModel();
