#include "app/AppItemHooks.h"

#include "Monster/actors/ZMonster.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "items/ItemDefs.h"
#include "models/ModelRef.h"
#include "render/Texture.h"

AppItemHooks& AppItemHooks::Instance() {
  static AppItemHooks hooks;
  return hooks;
}

int AppItemHooks::CurrentScreen() { return HUDState; }

void AppItemHooks::PlayInterfaceSound(const char* name) { Hooks().PlayUiSound(name); }

void AppItemHooks::ShowMessage(const char* text) { Hooks().ShowMessage(text, ""); }

void AppItemHooks::RaiseTutorialEvent(const char* name) { Hooks().RaiseTutorialEvent(name); }

bool AppItemHooks::HasPlanningAction(const ZMonster* actor) { return actor && actor->HasPlanningAction(); }

ModelRef* AppItemHooks::LoadItemModel(const char* name) {
  if (!name || !*name || !ModelCacheExists()) return nullptr;
  auto* model = new ModelRef;
  model->Load(name, 0, 0, true, true);
  if (!model->IsLoaded()) {
    delete model;
    return nullptr;
  }
  return model;
}

void AppItemHooks::ReleaseModel(ModelRef* model) { delete model; }

AppItemGridHooks& AppItemGridHooks::Instance() {
  static AppItemGridHooks hooks;
  return hooks;
}

Texture* AppItemGridHooks::Picture(const ItemDef* def, bool alternative) {
  return def ? def->GetPicture(alternative) : nullptr;
}

void AppItemGridHooks::CentringOffset(const ItemDef* def, bool alternative, float* x, float* y) {
  *x = *y = 0;
  const Texture* pic = def ? def->GetPicture(alternative) : nullptr;
  if (!pic) return;
  const ItemDefTable& t = ItemDefs();
  const CellLayout c = ComputeCellLayout(pic->displayWidth, pic->displayHeight, t.cellWidth, t.cellHeight);
  *x = float(c.offsetX);
  *y = float(c.offsetY);
}

void AppItemGridHooks::CellSize(float* w, float* h) {
  *w = ItemDefs().cellWidth;
  *h = ItemDefs().cellHeight;
}

void AppItemGridHooks::SetCellSize(float w, float h) {
  ItemDefs().cellWidth = w;
  ItemDefs().cellHeight = h;
}

void AppItemHooks::ThrowItemOut(ZMonster* actor, Item* item) {
  if (!item) return;
  if (!actor || !actor->ThrowItemOut(item, nullptr, nullptr)) delete item;
}
