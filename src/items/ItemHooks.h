// The item rules' calls into subsystems that are not built yet: pockets,
// trade, the cursor and the item information window (inventory), models,
// lights, sounds, actions and explosives, effects, ground items, and the
// tutorial. Every default does nothing and answers "none", "no" or 0, so the
// rules run on their own; a subsystem that lands installs its own subclass.
// Tests install a recording one: each default reports its name through
// Called() in call order.
#pragma once
#include <cstdint>

class Item;
class ItemDef;
class ModelRef;
class PocketSet;
class TextReader;
class TextWriter;
class WorldObject;
class ZMonster;
struct Vec3;

#define SQ_HOOK(name, params) \
  virtual void name params { Called(#name); }
#define SQ_HOOK_R(type, name, params, value) \
  virtual type name params {                 \
    Called(#name);                           \
    return value;                            \
  }

class ItemHooks {
 public:
  virtual ~ItemHooks() = default;
  virtual void Called(const char* /*hook*/) {}

  // ---- Inventory (12): pockets ----
  // A new pocket set of that layout kind owned by the item (null: none).
  SQ_HOOK_R(PocketSet*, CreatePocketSet, (int /*kind*/, Item* /*owner*/), nullptr)
  // A pin's set (kinds 15, 16) taking over the contents of `old`, which it deletes.
  SQ_HOOK_R(PocketSet*, ReplacePocketSet, (PocketSet* /*old*/, int /*kind*/, Item* /*owner*/), nullptr)
  SQ_HOOK(DestroyPocketSet, (PocketSet*))
  // A copy with every item cloned (pocket order kept), owned by `owner`.
  SQ_HOOK_R(PocketSet*, ClonePocketSet, (const PocketSet*, Item* /*owner*/), nullptr)
  SQ_HOOK_R(float, PocketSetWeight, (const PocketSet*), 0.0f)
  SQ_HOOK(SetPocketSetOwner, (PocketSet*, ZMonster*))
  // Calls fn(item, data) for every item of every pocket and pin.
  SQ_HOOK(ForEachPocketItem, (PocketSet*, void (* /*fn*/)(Item*, void*), void* /*data*/))
  SQ_HOOK(SetPocketUsage, (PocketSet*, float /*numOfUsages*/))
  SQ_HOOK(ClearPocketUsageMarks, (PocketSet*))
  // The "Stuff" block of saves: the set's own writer and reader.
  SQ_HOOK(SavePocketSet, (const PocketSet*, TextWriter&))
  SQ_HOOK_R(PocketSet*, LoadPocketSet, (TextReader&, Item* /*owner*/), nullptr)
  // The first item in the actor's pockets that fn accepts.
  SQ_HOOK_R(Item*, FindActorItem, (ZMonster*, bool (* /*fn*/)(const Item*)), nullptr)
  // The item in the actor's hands.
  SQ_HOOK_R(Item*, HandsItem, (const ZMonster*), nullptr)

  // ---- Inventory (12): trade screen, cursor, information window ----
  // The open screen (0 tactical, 5 trade).
  SQ_HOOK_R(int, CurrentScreen, (), -1)
  SQ_HOOK_R(bool, IsShiftDown, (), false)
  SQ_HOOK_R(bool, TradeCanAfford, (const Item*), false)
  // Blinks one of the trade screen's two counters (0, 1).
  SQ_HOOK(TradeBlink, (int /*counter*/))
  SQ_HOOK(TradeRecordSale, (const Item*, int /*count*/))
  // Gives a new item the trade screen's state for its actor.
  SQ_HOOK(TradeInitItem, (Item*))
  SQ_HOOK(TradeRefreshValue, (Item*))
  // Market prices of a definition; false without a market.
  SQ_HOOK_R(bool, MarketPrices,
            (const void* /*market*/, int /*defIndex*/, float* /*sell*/, float* /*buy*/, float* /*sellFactor*/,
             float* /*buyFactor*/),
            false)
  SQ_HOOK_R(bool, EconomyPricesOff, (), false)
  SQ_HOOK_R(bool, GlobalTradeMode, (), false)
  SQ_HOOK_R(bool, IsCursorItem, (const Item*), false)
  SQ_HOOK(ForgetCursorItem, ())
  SQ_HOOK_R(bool, InfoWindowShows, (const Item*), false)
  SQ_HOOK(ClearInfoWindow, ())
  SQ_HOOK(RefreshInfoWindow, (const Item*))
  // Refreshes the fire-trigger panel of the main HUD.
  SQ_HOOK(UpdateFireTrigger, ())

  // ---- Models (3) ----
  // A shared model handle for an item definition's model, kept out of the
  // world's dynamic objects (a template); null when the model does not exist.
  SQ_HOOK_R(ModelRef*, LoadItemModel, (const char* /*name*/), nullptr)
  SQ_HOOK(ReleaseModel, (ModelRef*))
  // Loads `name` and attaches it to `host` at the named point or bone.
  SQ_HOOK_R(ModelRef*, AttachModelAt, (ModelRef* /*host*/, const char* /*name*/, const char* /*point*/), nullptr)
  SQ_HOOK(DetachModel, (ModelRef*))
  SQ_HOOK_R(bool, HostHasPoint, (ModelRef* /*host*/, const char* /*point*/), false)
  SQ_HOOK(ExtendBoundsByAddons, (ModelRef * /*host*/))
  // Rebuilds the model in the actor's hands.
  SQ_HOOK(RebuildHandModel, (ZMonster*))

  // ---- Light (4) ----
  SQ_HOOK(RemoveDynamicLight, (void* /*light*/))

  // ---- Sounds (14) ----
  // A positional sound at the selected actor (radii 15 and 5).
  SQ_HOOK(PlayAtSelectedActor, (const char* /*name*/))
  SQ_HOOK(PlayAtActor, (ZMonster*, const char* /*name*/))
  SQ_HOOK(PlayInterfaceSound, (const char* /*name*/))

  // ---- Actions and explosives (8) ----
  SQ_HOOK(QueueAmmoTransfer, (ZMonster*, int /*rounds*/, Item* /*from*/, Item* /*to*/))
  SQ_HOOK(QueueReload, (ZMonster*, Item* /*weapon*/))
  // Timed item work (kind 18): cleaning 3 s, a trip wire 10 s.
  SQ_HOOK(QueueItemWork, (ZMonster*, float /*seconds*/))
  SQ_HOOK_R(bool, HasPlanningAction, (const ZMonster*), false)
  // Throws a copy of the item out of the actor's inventory into the world.
  SQ_HOOK(ThrowItemOut, (ZMonster*, Item*))
  // Throws the spent case out of a launcher.
  SQ_HOOK(EjectLauncherCase, (ZMonster*, Item* /*launcher*/))
  // A mine's explosive state joins the explosive rules as a released one.
  SQ_HOOK(RegisterReleasedExplosive, (Item * /*mine*/))
  // Places a loaded mine into the world; the object reads its own block next.
  SQ_HOOK_R(WorldObject*, PlaceExplosive, (Item*, const Vec3* /*position*/), nullptr)
  SQ_HOOK(SetUpRemoteActing, (WorldObject*))
  SQ_HOOK_R(bool, LoadWorldObjectBlock, (WorldObject*, TextReader&), false)

  // The Gaussian deviation draw of a missed shot: offsets from the two
  // spreads, the chance and a distance term.
  SQ_HOOK(DeviationDraw,
          (float /*spreadX*/, float /*spreadY*/, float /*chance*/, float /*distanceTerm*/, float* /*x*/, float* /*y*/))

  // ---- Effects (13) ----
  // Ends an effect held by a grenade (marks it finished).
  SQ_HOOK(EndEffect, (void* /*effect*/))
  SQ_HOOK_R(int, EffectId, (const void* /*effect*/), -1)

  // ---- Actors (7) ----
  // Calls fn(actor, data) for every member of the owner's side list.
  SQ_HOOK(ForEachSideActor, (ZMonster* /*owner*/, void (* /*fn*/)(ZMonster*, void*), void* /*data*/))
  // An action-graph event (1 grenade nearby, 3 grenade seen) with its
  // destination; true when the actor's graph took it.
  SQ_HOOK_R(bool, SendGrenadeEvent, (ZMonster*, int /*type*/, const Vec3* /*destination*/), false)
  SQ_HOOK_R(bool, ActorSeesObject, (ZMonster*, WorldObject*), false)
  SQ_HOOK_R(float, ActorDistanceTo, (ZMonster*, WorldObject*), 1000000.0f)
  SQ_HOOK_R(float, ActorSightValue, (ZMonster*), 0.0f)

  // ---- World objects (7) ----
  // Removes the ground item of the current level that carries the item.
  SQ_HOOK(RemoveGroundItemOf, (Item*))
  SQ_HOOK(ReleaseWorldObject, (WorldObject*))
  SQ_HOOK(SaveWorldObject, (const WorldObject*, TextWriter&))
  SQ_HOOK_R(int, ActorGUMID, (const ZMonster*), -1)
  SQ_HOOK_R(int, WorldObjectId, (const WorldObject*), -1)
  // A grenade's world object read from its save block (a ground item with the
  // item's model); null when it cannot be read.
  SQ_HOOK_R(WorldObject*, LoadGrenadeObject, (TextReader&, Item*), nullptr)
  // The level's list of placed explosives is emptied before it is loaded.
  SQ_HOOK(ClearPlacedExplosives, ())

  // ---- Saves (17): references filled after the last section is read ----
  SQ_HOOK(RegisterPendingActor, (int /*gumid*/, ZMonster** /*slot*/))
  SQ_HOOK(RegisterPendingEffect, (int /*id*/, void** /*slot*/))
  // "SetObjectData": the item's ground object, filled after loading.
  SQ_HOOK(RegisterPendingObjectData, (Item*))

  // ---- Quests (15) ----
  SQ_HOOK(RaiseTutorialEvent, (const char*))

  // ---- User interface (10) ----
  // A modal message (the add-on conflict).
  SQ_HOOK(ShowMessage, (const char*))
};

#undef SQ_HOOK
#undef SQ_HOOK_R

// The hooks in use (never null; the do-nothing defaults unless replaced).
ItemHooks& GetItemHooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetItemHooks(ItemHooks* hooks);
