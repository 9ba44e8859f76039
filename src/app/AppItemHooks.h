// What the item rules and the item grid ask of the game, answered by the
// shell until the inventory, HUD and sound subsystems exist: the open screen,
// interface sounds, modal messages, and the definitions' pictures and cells
// for the item lists.
#pragma once
#include "Monster/objects/ItemGroundHooks.h"
#include "ui/ItemGrid.h"

class AppItemHooks : public ItemGroundHooks {
 public:
  static AppItemHooks& Instance();
  int CurrentScreen() override;
  void PlayInterfaceSound(const char* name) override;
  void ShowMessage(const char* text) override;
  void RaiseTutorialEvent(const char* name) override;
  // Definitions' template models: shared, hidden, out of the world.
  ModelRef* LoadItemModel(const char* name) override;
  void ReleaseModel(ModelRef* model) override;
  // The actor tosses the item it was handed; where nothing is thrown (a
  // network client, a playback) the item goes.
  void ThrowItemOut(ZMonster* actor, Item* item) override;
  // The actor rehearses an order in hard pause that uses an item.
  bool HasPlanningAction(const ZMonster* actor) override;
};

// Ground items drawn once the local side discovered them.
void InstallGroundItemHooks();

class AppItemGridHooks : public ItemGridHooks {
 public:
  static AppItemGridHooks& Instance();
  Texture* Picture(const ItemDef* def, bool alternative) override;
  void CentringOffset(const ItemDef* def, bool alternative, float* x, float* y) override;
  void CellSize(float* w, float* h) override;
  void SetCellSize(float w, float h) override;
};
