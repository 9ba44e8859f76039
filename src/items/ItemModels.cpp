/*
 * Hangs the models of a weapon's parts on the model that shows the weapon and takes them off
 * again. AttachItemModel allocates a ModelRef that the caller then owns, and ReleaseItemModel is
 * its counterpart, detaching before it deletes. After parts are hung or removed, ExtendHostBounds
 * works out the host's box again from the add-on and magazine models that the weapon's data still
 * holds.
 */
#include "items/ItemModels.h"

#include <vector>

#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"

ModelRef* AttachItemModel(ModelRef* host, const std::string& name, const char* point) {
  SceneModel* parent = host ? host->Model() : nullptr;
  if (!parent || name.empty() || !point) return nullptr;
  const int bone = parent->FindBone(point);
  if (bone < 0) return nullptr;
  auto* model = new ModelRef;
  model->Load(name, 1, 0, false, false);
  // The ModelRef is allocated before the load can be judged, so a failed load has to delete it
  // here.
  if (!model->IsLoaded() || model->IsMissing()) {
    delete model;
    return nullptr;
  }
  // An attached model is of no collision class: the queries meet its host.
  model->Model()->m_ClassMask = 0;
  parent->Attach(model->Model(), bone);
  model->Model()->UpdateAttachment(true);
  return model;
}

void DetachItemModel(ModelRef* model) {
  if (model && model->Model()) model->Model()->Detach();
}

void ReleaseItemModel(ModelRef*& model) {
  DetachItemModel(model);
  delete model;
  model = nullptr;
}

bool HostHasPoint(const ModelRef* host, const char* point) {
  return host && host->Model() && point && host->Model()->FindBone(point) >= 0;
}

void ExtendHostBounds(ModelRef* host, const Item* weapon) {
  SceneModel* model = host ? host->Model() : nullptr;
  const WeaponData* w = weapon ? weapon->Weapon() : nullptr;
  // A null weapon is allowed: the lists stay empty and the host's bounds are still updated.
  if (!model) return;
  std::vector<WeaponAddonModel> addons;
  SceneModel* magazine = nullptr;
  if (w) {
    for (Item* a = w->Addons; a; a = a->next) {
      const AddonData* d = a->Addon();
      const AddonInfo* info = a->AddonInfoOf();
      if (d && info && d->Model && d->Model->Model()) addons.push_back({d->Model->Model(), info->Place});
    }
    if (const ClipData* c = w->Clip ? w->Clip->Clip() : nullptr; c && c->Model) magazine = c->Model->Model();
  }
  // Every attached model counts, the bipod too.
  model->ExtendBoundsByAddons(addons, magazine, true);
  model->UpdateWorldBounds(true);
}
