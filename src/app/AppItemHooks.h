// What the item rules and the item grid ask of the game: the open screen,
// interface sounds, modal messages, the actors, the explosives, and the
// definitions' pictures and cells for the item lists. The game's one table of
// item hooks, installed by ConnectGame.
#pragma once
#include "Monster/objects/ItemGroundHooks.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketHookTables.h"
#include "ui/ItemGrid.h"

class AppItemHooks : public PocketItemHooks {
 public:
  static AppItemHooks& Instance();
  ScreenId CurrentScreen() override;
  void PlayInterfaceSound(const char* name) override;
  // Item sounds (magazines, add-ons) at the main selected or a given actor,
  // heard as its noise.
  void PlayAtSelectedActor(const char* name) override;
  void PlayAtActor(ZMonster* actor, const char* name) override;
  void ShowMessage(const char* text) override;
  void RaiseTutorialEvent(const char* name) override;
  // An item freed while on the cursor leaves it (and the modes saved under it).
  bool IsCursorItem(const Item* item) override;
  void ForgetCursorItem(const Item* item) override;
  // A weapon's light switched off leaves the level's light manager.
  void RemoveDynamicLight(void* light) override;
  // The actors of a grenade owner's side, what they see of it and how far it is.
  void ForEachSideActor(ZMonster* owner, void (*fn)(ZMonster*, void*), void* data) override;
  bool ActorSeesObject(ZMonster* actor, WorldObject* object) override;
  float ActorDistanceTo(ZMonster* actor, WorldObject* object) override;
  float ActorSightValue(ZMonster* actor) override;
  int ActorGUMID(const ZMonster* actor) override;
  // The actor tosses the item it was handed; where nothing is thrown (a
  // network client, a playback) the item goes.
  void ThrowItemOut(ZMonster* actor, Item* item) override;
  void QueueAmmoTransfer(ZMonster* actor, int rounds, Item* from, Item* to) override;
  void QueueReload(ZMonster* actor, Item* weapon) override;
  void QueueItemWork(ZMonster* actor, float seconds) override;
  // The actor rehearses an order in hard pause that uses an item.
  bool HasPlanningAction(const ZMonster* actor) override;
  // The fire code's: a missed shot's spread, the hand model after a change of form (AppCombatHooks.cpp).
  void DeviationDraw(float spreadX, float spreadY, float chance, float distanceTerm, float* x, float* y) override;
  void RebuildHandModel(ZMonster* actor) override;
  // The first spent case loaded in the launcher flies out of it.
  void EjectLauncherCase(ZMonster* actor, Item* launcher) override;
  // The HUD's fire-trigger panel for the main selected actor (AppHudHooks.cpp).
  void UpdateFireTrigger() override;

  // The explosives (AppExplosiveHooks.cpp). A fuse effect is marked done: the
  // manager ends it after its walk; its GEIID, -1 for none.
  void EndEffect(void* effect) override;
  int EffectId(const void* effect) override;
  // A loaded mine goes back into the world keeping its loaded fuse.
  WorldObject* PlaceExplosive(Item* item, const Vec3* position) override;
  // A fresh explosive state: not (yet) placed, so no world object or string
  // model of its own, and the trap test forgets what it kept of the last
  // state at its place.
  void RegisterReleasedExplosive(Item* mine) override;
  // A saved list of placed explosives is read: the level's go first, and a
  // radius mine read back gets its arm ring again.
  void ClearPlacedExplosives() override;
  void SetUpRemoteActing(WorldObject* mine) override;
};

class AppItemGridHooks : public PocketItemGridHooks {
 public:
  static AppItemGridHooks& Instance();
  Texture* Picture(const ItemDef* def, bool alternative) override;
  void CentringOffset(const ItemDef* def, bool alternative, float* x, float* y) override;
  void CellSize(float* w, float* h) override;
  void SetCellSize(float w, float h) override;
};
