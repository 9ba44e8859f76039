// What the item rules and the item grid ask of the game: the open screen,
// interface sounds, modal messages, the actors, the explosives, the ground
// objects and the pockets, and the definitions' pictures and cells for the
// item lists. The game's one table of item hooks and its one table of item
// grid hooks, installed by ConnectGame.
#pragma once
#include "game/GameModes.h"
#include "items/ItemHooks.h"
#include "ui/ItemGrid.h"

class AppItemHooks : public ItemHooks {
 public:
  static AppItemHooks& Instance();
  ScreenId CurrentScreen() override;
  // Shift held (the trade screen's take-to-desk and no-combining).
  bool IsShiftDown() override;
  // The markets' prices and the difficulty's trade rule (AppTrade.cpp).
  bool MarketPrices(const void* market, int defIndex, float* sell, float* buy, float* sellFactor,
                    float* buyFactor) override;
  bool GlobalTradeMode() override;
  // The open trade screen's answers (AppTrade.cpp).
  bool TradeCanAfford(const Item* item) override;
  void TradeBlink(int counter) override;
  void TradeRecordSale(const Item* item, int count) override;
  void TradeInitItem(Item* item) override;
  void TradeRefreshValue(Item* item) override;
  bool EconomyPricesOff() override;
  Item* TradeDeskItemAt(int x, int y) override;
  int TradeRepairPrice(const Item* item) override;
  void TradeRepair(Item* item) override;
  // The magazine window (AppTrade.cpp).
  void OpenClipExchange(Item* magazine) override;
  // The information windows (AppTrade.cpp).
  bool InfoWindowShows(const Item* item) override;
  void ClearInfoWindow(const Item* item) override;
  void RefreshInfoWindow(const Item* item) override;
  void OpenInfoWindow(Item* item) override;
  const Item* InfoWindowItem() override;
  void CompareInInfoWindow(Item* item) override;
  void PlayInterfaceSound(const char* name) override;
  // Item sounds (magazines, add-ons) at the main selected or a given actor,
  // heard as its noise.
  void PlayAtSelectedActor(const char* name) override;
  void PlayAtActor(ZMonster* actor, const char* name) override;
  void ShowMessage(const char* text) override;
  // A grenade's event for the actor's behaviour graph (AppGraphHooks.cpp).
  bool SendGrenadeEvent(ZMonster* a, int type, const Vec3* destination) override;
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
  ZMonster* ActorByGUMID(int gumid) override;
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
  // A fresh explosive state: not (yet) placed, so no world object or string
  // model of its own, and the trap test forgets what it kept of the last
  // state at its place.
  void RegisterReleasedExplosive(Item* mine) override;
  // A saved list of placed explosives is read: the level's go first, and a
  // radius mine read back gets its arm ring again.

  // The ground objects (AppItemPockets.cpp): the one carrying an item, a
  // grenade's object released, saved and read back, a saved object's block.
  void RemoveGroundItemOf(Item* item) override;
  void ReleaseWorldObject(WorldObject* object) override;
  void SaveWorldObject(const WorldObject* object, TextWriter& w) override;
  int WorldObjectId(const WorldObject* object) override;
  WorldObject* LoadGrenadeObject(TextReader& r, Item* item) override;
  // The save reader's references to effects and grenade objects.
  void RegisterPendingEffect(int id, void** slot) override;
  void RegisterPendingObjectData(Item* item) override;

  // A container's own pockets and the actors' pockets (AppItemPockets.cpp).
  PocketSet* CreatePocketSet(int kind, Item* owner) override;
  PocketSet* ReplacePocketSet(PocketSet* old, int kind, Item* owner) override;
  void DestroyPocketSet(PocketSet* set) override;
  PocketSet* ClonePocketSet(const PocketSet* set, Item* owner) override;
  float PocketSetWeight(const PocketSet* set) override;
  void SetPocketSetOwner(PocketSet* set, ZMonster* actor) override;
  void ForEachPocketItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override;
  void SetPocketUsage(PocketSet* set, float numOfUsages) override;
  void ClearPocketUsageMarks(PocketSet* set) override;
  void SavePocketSet(const PocketSet* set, TextWriter& w) override;
  PocketSet* LoadPocketSet(TextReader& r, Item* owner) override;
  Item* FindActorItem(ZMonster* actor, bool (*fn)(const Item*)) override;
  Item* HandsItem(const ZMonster* actor) override;
};

class AppItemGridHooks : public ItemGridHooks {
 public:
  static AppItemGridHooks& Instance();
  Texture* Picture(const ItemDef* def, bool alternative) override;
  void CentringOffset(const ItemDef* def, bool alternative, float* x, float* y) override;
  void CellSize(float* w, float* h) override;
  void SetCellSize(float w, float h) override;
  // The inventory's background and state of an item at a cell corner.
  void DrawItemIcon(const ItemEntry* entry, float x, float y) override;
};
