// The item rules' calls into the subsystems above them: pockets, trade, the
// cursor and the item information window (inventory), the level's lights,
// sounds, actions and explosives, effects, actors and ground items, saves and
// the tutorial. The composition root installs the game's table; until a
// subsystem is built its hooks answer "none", "no" or 0 (logged), so the
// rules run on their own. Tests install a recording one: each default reports
// its name through Called() in call order.
#pragma once
#include <cstdint>
#include "core/HookTable.h"
#include "game/GameModes.h"

class Item;
class ItemDef;
class ModelRef;
class PocketSet;
class TextReader;
class TextWriter;
class WorldObject;
class ZMonster;
struct Vec3;

class ItemHooks : public HookTable {
 public:
  ItemHooks() : HookTable("ItemHooks") {}

  // ---- Inventory: pockets ----
  // A new pocket set of that layout kind owned by the item (null: none).
  SQ_HOOK_R(Inventory, PocketSet*, CreatePocketSet, (int /*kind*/, Item* /*owner*/), nullptr)
  // A pin's set (kinds 15, 16) taking over the contents of `old`, which it deletes.
  SQ_HOOK_R(Inventory, PocketSet*, ReplacePocketSet, (PocketSet* /*old*/, int /*kind*/, Item* /*owner*/), nullptr)
  SQ_HOOK(Inventory, DestroyPocketSet, (PocketSet*))
  // A copy with every item cloned (pocket order kept), owned by `owner`.
  SQ_HOOK_R(Inventory, PocketSet*, ClonePocketSet, (const PocketSet*, Item* /*owner*/), nullptr)
  SQ_HOOK_R(Inventory, float, PocketSetWeight, (const PocketSet*), 0.0f)
  SQ_HOOK(Inventory, SetPocketSetOwner, (PocketSet*, ZMonster*))
  // Calls fn(item, data) for every item of every pocket and pin.
  SQ_HOOK(Inventory, ForEachPocketItem, (PocketSet*, void (* /*fn*/)(Item*, void*), void* /*data*/))
  SQ_HOOK(Inventory, SetPocketUsage, (PocketSet*, float /*numOfUsages*/))
  SQ_HOOK(Inventory, ClearPocketUsageMarks, (PocketSet*))
  // The "Stuff" block of saves: the set's own writer and reader.
  SQ_HOOK(Inventory, SavePocketSet, (const PocketSet*, TextWriter&))
  SQ_HOOK_R(Inventory, PocketSet*, LoadPocketSet, (TextReader&, Item* /*owner*/), nullptr)
  // The first item in the actor's pockets that fn accepts.
  SQ_HOOK_R(Inventory, Item*, FindActorItem, (ZMonster*, bool (* /*fn*/)(const Item*)), nullptr)
  // The item in the actor's hands.
  SQ_HOOK_R(Inventory, Item*, HandsItem, (const ZMonster*), nullptr)

  // ---- Inventory: trade screen, cursor, information window ----
  // The open screen (0 tactical, 5 trade).
  SQ_HOOK_R(Inventory, ScreenId, CurrentScreen, (), ScreenId::None)
  SQ_HOOK_R(Inventory, bool, IsShiftDown, (), false)
  SQ_HOOK_R(Trade, bool, TradeCanAfford, (const Item*), false)
  // Blinks one of the trade screen's two counters (0, 1).
  SQ_HOOK(Trade, TradeBlink, (int /*counter*/))
  SQ_HOOK(Trade, TradeRecordSale, (const Item*, int /*count*/))
  // Gives a new item the trade screen's state for its actor.
  SQ_HOOK(Trade, TradeInitItem, (Item*))
  SQ_HOOK(Trade, TradeRefreshValue, (Item*))
  // Market prices of a definition; false without a market.
  SQ_HOOK_R(Trade, bool, MarketPrices,
            (const void* /*market*/, int /*defIndex*/, float* /*sell*/, float* /*buy*/, float* /*sellFactor*/,
             float* /*buyFactor*/),
            false)
  SQ_HOOK_R(Trade, bool, EconomyPricesOff, (), false)
  SQ_HOOK_R(Trade, bool, GlobalTradeMode, (), false)
  SQ_HOOK_R(Inventory, bool, IsCursorItem, (const Item*), false)
  // An item freed while on the cursor (or saved with a mode under it).
  SQ_HOOK(Inventory, ForgetCursorItem, (const Item*))
  // Whether an information window shows the item or keeps a pointer to it.
  SQ_HOOK_R(Trade, bool, InfoWindowShows, (const Item*), false)
  // The item is freed: the windows forget it (closed when it was shown).
  SQ_HOOK(Trade, ClearInfoWindow, (const Item*))
  SQ_HOOK(Trade, RefreshInfoWindow, (const Item*))
  // The item the current screen's shown information window lays out (null: none).
  SQ_HOOK_R(Trade, const Item*, InfoWindowItem, (), nullptr)
  // The item's figures go under the shown item's (the compare entry).
  SQ_HOOK(Trade, CompareInInfoWindow, (Item*))
  // The item information window opens for the item (a context menu entry).
  SQ_HOOK(Trade, OpenInfoWindow, (Item*))
  // The window that fills a magazine round by round opens for it.
  SQ_HOOK(Trade, OpenClipExchange, (Item*))
  // The trade desk's stack under the pixel while a trade screen exists.
  SQ_HOOK_R(Trade, Item*, TradeDeskItemAt, (int /*x*/, int /*y*/), nullptr)
  // What the trader asks for repairing the item (0: no repair offered).
  SQ_HOOK_R(Trade, int, TradeRepairPrice, (const Item*), 0)
  // The repair at the trader: asked, paid and done (or refused with a message).
  SQ_HOOK(Trade, TradeRepair, (Item*))
  // Refreshes the fire-trigger panel of the main HUD.
  SQ_HOOK(Inventory, UpdateFireTrigger, ())

  // ---- The actor's model in hands ----
  // Rebuilds the model in the actor's hands.
  SQ_HOOK(Actions, RebuildHandModel, (ZMonster*))

  // ---- Light ----
  SQ_HOOK(WorldScene, RemoveDynamicLight, (void* /*light*/))

  // ---- Sounds ----
  // A positional sound at the selected actor (radii 15 and 5).
  SQ_HOOK(Audio, PlayAtSelectedActor, (const char* /*name*/))
  SQ_HOOK(Audio, PlayAtActor, (ZMonster*, const char* /*name*/))
  SQ_HOOK(Audio, PlayInterfaceSound, (const char* /*name*/))

  // ---- Actions and explosives ----
  SQ_HOOK(Actions, QueueAmmoTransfer, (ZMonster*, int /*rounds*/, Item* /*from*/, Item* /*to*/))
  SQ_HOOK(Actions, QueueReload, (ZMonster*, Item* /*weapon*/))
  // Timed item work (kind 18): cleaning 3 s, a trip wire 10 s.
  SQ_HOOK(Actions, QueueItemWork, (ZMonster*, float /*seconds*/))
  SQ_HOOK_R(Actions, bool, HasPlanningAction, (const ZMonster*), false)
  // Throws a copy of the item out of the actor's inventory into the world.
  SQ_HOOK(Actions, ThrowItemOut, (ZMonster*, Item*))
  // Throws the spent case out of a launcher.
  SQ_HOOK(Actions, EjectLauncherCase, (ZMonster*, Item* /*launcher*/))
  // A mine's explosive state joins the explosive rules as a released one.
  SQ_HOOK(Actions, RegisterReleasedExplosive, (Item * /*mine*/))
  // Places a loaded mine into the world; the object reads its own block next.

  // The Gaussian deviation draw of a missed shot: offsets from the two
  // spreads, the chance and a distance term.
  SQ_HOOK(Actions, DeviationDraw,
          (float /*spreadX*/, float /*spreadY*/, float /*chance*/, float /*distanceTerm*/, float* /*x*/, float* /*y*/))

  // ---- Effects ----
  // Ends an effect held by a grenade (marks it finished).
  SQ_HOOK(Effects, EndEffect, (void* /*effect*/))
  SQ_HOOK_R(Effects, int, EffectId, (const void* /*effect*/), -1)

  // ---- Actors ----
  // Calls fn(actor, data) for every member of the owner's side list.
  SQ_HOOK(Actors, ForEachSideActor, (ZMonster* /*owner*/, void (* /*fn*/)(ZMonster*, void*), void* /*data*/))
  // An action-graph event (1 grenade nearby, 3 grenade seen) with its
  // destination; true when the actor's graph took it.
  SQ_HOOK_R(TacticalAi, bool, SendGrenadeEvent, (ZMonster*, int /*type*/, const Vec3* /*destination*/), false)
  SQ_HOOK_R(Actors, bool, ActorSeesObject, (ZMonster*, WorldObject*), false)
  SQ_HOOK_R(Actors, float, ActorDistanceTo, (ZMonster*, WorldObject*), 1000000.0f)
  SQ_HOOK_R(Actors, float, ActorSightValue, (ZMonster*), 0.0f)

  // ---- World objects ----
  // Removes the ground item of the current level that carries the item.
  SQ_HOOK(Actors, RemoveGroundItemOf, (Item*))
  SQ_HOOK(Actors, ReleaseWorldObject, (WorldObject*))
  SQ_HOOK(Actors, SaveWorldObject, (const WorldObject*, TextWriter&))
  // The actor of that GUMID, living or dead; null when none has it (any more).
  SQ_HOOK_R(Actors, ZMonster*, ActorByGUMID, (int /*gumid*/), nullptr)
  SQ_HOOK_R(Actors, int, WorldObjectId, (const WorldObject*), -1)
  // A grenade's world object read from its save block (a ground item with the
  // item's model); null when it cannot be read.
  SQ_HOOK_R(Actors, WorldObject*, LoadGrenadeObject, (TextReader&, Item*), nullptr)
  // The explosive rules' list of placed explosives is emptied before it is loaded.

  // ---- Saves: references filled after the last section is read ----
  SQ_HOOK(Saves, RegisterPendingEffect, (int /*id*/, void** /*slot*/))
  // "SetObjectData": the item's ground object, filled after loading.
  SQ_HOOK(Saves, RegisterPendingObjectData, (Item*))

  // ---- Quests ----
  SQ_HOOK(Quests, RaiseTutorialEvent, (const char*))

  // ---- User interface ----
  // A modal message (the add-on conflict).
  SQ_HOOK(Interface, ShowMessage, (const char*))
};

// The hooks in use (never null; the do-nothing defaults unless replaced).
ItemHooks& GetItemHooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetItemHooks(ItemHooks* hooks);

// The trade screen is open.
inline bool OnTradeScreen() { return GetItemHooks().CurrentScreen() == ScreenId::Trade; }
