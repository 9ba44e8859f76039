// What actors use of the subsystems around them that the actor library cannot
// reach directly: the application above it (its state, the clock, the pause,
// deferred deaths, the dead actors, the camera and the point under the
// cursor), and the subsystems not built yet (effects, the controller and HUD,
// pockets, sound, quests, the strategic map, saves, statistics, the network,
// the tactical AI). Models, the world scene, collision, items and the side
// table the actors call directly. Each entry is one named hook; the defaults
// do nothing and answer "none", "no" or 0, and those handed memory free it.
// The composition root installs the game's subclass; tests install recording
// ones (every default reports through Called()).
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/HookTable.h"

#include "core/MathTypes.h"
#include "game/GameModes.h"

struct HeldWeaponPoints;

class ActionExecutor;
class ActorModelInstance;
class SceneModel;
class Control;
class Item;
class ItemDef;
class ModelRef;
class MotionData;
class PocketData;
class PocketSet;
class SafeList;
class Texture;
class TextReader;
class WorldObject;
class ZMonster;
struct BehInfo;
struct EffItem;
struct EmergencyPlan;
struct ItemPlace;
struct DeathRecord;
struct SpeechState;
struct RoundRecord;
struct QueuedAction;

// Counters of the game statistics raised for local-side actors.
enum GameStat : int {
  gsMembersKilled,
  gsEnemiesKilled,
  gsSoldiersKilled,
  gsCiviliansKilled,
  gsSlightWounds,
  gsSeriousWounds,
  gsShots,
  gsHits,
};

class ActorHooks : public HookTable {
 public:
  ActorHooks() : HookTable("ActorHooks") {}

  // ---- Application ----
  SQ_HOOK_R(Shell, bool, IsAppRunning, (), true)
  SQ_HOOK_R(Shell, bool, IsLevelChanging, (), false)
  // The open screen (None for none).
  SQ_HOOK_R(Shell, ScreenId, HudState, (), ScreenId::None)
  // Total game seconds.
  SQ_HOOK_R(Shell, float, GameTime, (), 0.0f)
  SQ_HOOK_R(Shell, bool, IsPaused, (), false)
  // Application command 2 with the actor's GUMID and the record (taken over).
  virtual void PostDeathCommand(int gumid, const DeathRecord& record);
  // The application's dead actors (null without a level).
  SQ_HOOK_R(Shell, SafeList*, DeadActors, (), nullptr)

  // ---- Effects ----
  // A suspended sprite effect of size 0.01 showing the label texture, stepped
  // by NameLabelStep.
  SQ_HOOK_R(Effects, EffItem*, SpawnLabelEffect, (const Vec3& /*at*/, Texture*, ZMonster*), nullptr)
  SQ_HOOK_R(Effects, bool, IsEffectAlive, (EffItem*), false)
  SQ_HOOK(Effects, DestroyEffect, (EffItem*))
  SQ_HOOK(Effects, SetEffectRunning, (EffItem*, bool))
  SQ_HOOK(Effects, SetEffectPosition, (EffItem*, const Vec3&))
  SQ_HOOK(Effects, ShowDamageDigits, (const char* /*text*/, const Vec3& /*at*/, std::uint32_t /*argb*/))
  // A round fired: its bullets (one, or a load of pellets) fly as effects.
  SQ_HOOK(Effects, FireRound, (ZMonster* /*shooter*/, const RoundRecord& /*round*/, int /*bullets*/))
  // The muzzle flash of a shot at the weapon's flash point (the report is
  // played by the shot code); true when a flash was started.
  SQ_HOOK_R(Effects, bool, CreateShotEffect, (ZMonster* /*shooter*/, Item* /*weapon*/, const Vec3& /*start*/), false)
  SQ_HOOK(Effects, SplashBlood, (float /*amount*/, const Vec3& /*at*/, const Vec3& /*direction*/, ZMonster*))
  // The effect manager forgets what it holds for the actor.
  SQ_HOOK(Effects, DropActorEffects, (ZMonster*))
  // Effects that follow the actor are marked finished.
  SQ_HOOK(Effects, FinishFollowEffects, (ZMonster*))
  // A game-time timer that calls SpeechState::OnTimer(counter) when it runs out.
  SQ_HOOK_R(Effects, EffItem*, StartSpeechTimer, (float /*seconds*/, SpeechState*, int /*counter*/), nullptr)
  // Destroys a timer with the manager's deleting guard raised.
  SQ_HOOK(Effects, CancelTimer, (EffItem*))
  // The explosion record a weapon or ammunition names: its radius, damage
  // factor and damage kind; false when it names none.
  SQ_HOOK_R(Effects, bool, ExplosionRecord, (const ItemDef*, float* /*radius*/, float* /*factor*/, int* /*damageKind*/),
            false)
  // The level's timed markers attached to the actor go.
  SQ_HOOK(Effects, DropActorMarkers, (ZMonster*))

  // ---- Controller, camera and HUD ----
  // A line of the HUD message log; argb -1 is the default colour.
  SQ_HOOK(Controller, HudMessage, (const char* /*text*/, std::uint32_t /*argb*/))
  // The world point under the cursor, and the camera's position: the shell's
  // level view answers them until the controller's camera exists.
  SQ_HOOK_R(Shell, bool, PickWorldPoint, (Vec3 * /*out*/), false)
  SQ_HOOK_R(Shell, bool, CameraPosition, (Vec3 * /*out*/), false)
  // The automatic camera forgets the events of an actor leaving the level.
  SQ_HOOK(Controller, DropCameraEvents, (ZMonster*))
  // Gives the item to a friendly actor under the cursor within 2 units, else
  // drops it in front of the actor.
  SQ_HOOK(Controller, DropItemFromCursor, (ZMonster*, Item*))
  SQ_HOOK_R(Controller, bool, HasMainHud, (), false)
  // Null clears the target information.
  SQ_HOOK(Controller, ShowTargetInfo, (ZMonster*))
  SQ_HOOK(Controller, UpdateFireTrigger, (ZMonster*))
  // Selection: the controller (absent until it exists), its input mode
  // (10: an item on the cursor) and mode stack, the HUD's panels and portrait
  // bar, the inventory and ground windows.
  SQ_HOOK_R(Controller, bool, HasController, (), false)
  SQ_HOOK_R(Controller, int, ControllerMode, (), -1)
  SQ_HOOK(Controller, PushControllerMode, ())
  SQ_HOOK(Controller, SetControllerMode, (int))
  SQ_HOOK(Controller, ClickHudPanel, ())
  SQ_HOOK(Controller, ClearHoverTarget, ())
  SQ_HOOK(Controller, RebuildLinks, ())
  SQ_HOOK_R(Controller, bool, IsFirePanelShown, (), false)
  SQ_HOOK(Controller, ToggleFirePanel, ())
  SQ_HOOK_R(Controller, bool, HasInventoryWindow, (), false)
  SQ_HOOK_R(Controller, bool, IsDollOpen, (PocketSet*), false)
  SQ_HOOK(Controller, SetDollOpen, (PocketSet*, bool))
  SQ_HOOK(Controller, DetachInventoryWindow, (PocketSet*))
  SQ_HOOK(Controller, RefreshPocketSet, (PocketSet*))
  SQ_HOOK_R(Controller, bool, IsGroundWindowOpen, (), false)
  SQ_HOOK(Controller, OpenGroundWindow, (ZMonster*))
  SQ_HOOK(Controller, CloseGroundWindow, ())
  // The open ground window came with the doll (the doll's Close shuts it then).
  SQ_HOOK_R(Controller, bool, IsGroundWindowOpenedWithDoll, (), false)
  SQ_HOOK(Controller, RememberSelectionView, (ZMonster*))
  // The portraits of the side pass: a dead actor's is hidden, the local
  // side's own buttons drawn, a seen enemy's shown at a place of the column
  // (made when missing), the rest hidden.
  SQ_HOOK(Controller, HidePortrait, (ZMonster*))
  SQ_HOOK(Controller, DrawPortrait, (ZMonster*))
  SQ_HOOK(Controller, ShowPortraitAt, (ZMonster*, float /*x*/, float /*y*/))
  // The actor goes: the HUD drops the widgets it keeps for it.
  SQ_HOOK(Controller, DropActorWidgets, (ZMonster*))

  // ---- Inventory ----
  // The body-doll pocket set of the actor (null: no pockets yet).
  SQ_HOOK_R(Inventory, PocketSet*, CreateDollPocketSet, (ZMonster*), nullptr)
  SQ_HOOK(Inventory, DestroyPocketSet, (PocketSet*))
  SQ_HOOK(Inventory, SetDollFemale, (PocketSet*, bool))
  // The item of a doll pocket (1 head armour, 2 light, 3 hands, 7 body armour).
  SQ_HOOK_R(Inventory, Item*, PocketItem, (PocketSet*, int /*pocket*/), nullptr)
  // The item at a place of the set (a received message's address), or null.
  SQ_HOOK_R(Inventory, Item*, FindPlaceItem, (PocketSet*, const ItemPlace&), nullptr)
  // A new item from its network form at the bytes (a message's), or null when
  // the form is refused; `used` gets the bytes the form took.
  SQ_HOOK_R(Inventory, Item*, ReadItemForm, (const std::uint8_t*, std::size_t, std::size_t* /*used*/), nullptr)
  // The item stays on a fallen soldier's body: his worn armour and the
  // containers on his first two pins.
  SQ_HOOK_R(Inventory, bool, StaysOnFallenBody, (PocketSet*, const Item*), false)
  // Places into a doll pocket at a cell: the item when placed, the occupant of
  // a taken single-slot pocket, null when refused.
  SQ_HOOK_R(Inventory, Item*, PlaceInPocket, (PocketSet*, int /*pocket*/, Item*, int /*x*/, int /*y*/), nullptr)
  // The first pocket of a type (nested sets searched), or null.
  SQ_HOOK_R(Inventory, PocketData*, FindPocketByType, (PocketSet*, int /*type*/), nullptr)
  SQ_HOOK_R(Inventory, Item*, PocketDataItem, (PocketData*), nullptr)
  SQ_HOOK_R(Inventory, Item*, PlaceInPocketData, (PocketData*, Item*, int /*x*/, int /*y*/), nullptr)
  SQ_HOOK_R(Inventory, Item*, RemoveFromPocketData, (PocketData*, Item*), nullptr)
  // The actor's pending item (a planned take's) dropped into the pocket at
  // the cell, by the drop's own rules (it may combine or swap); true when
  // done.
  SQ_HOOK_R(Inventory, bool, DropPendingIntoPocket, (PocketData*, int /*x*/, int /*y*/, ZMonster*), false)
  // The pocket's put run again with its own item (the hands model, the
  // peers told); false without such a pocket.
  SQ_HOOK_R(Inventory, bool, RefreshPocket, (PocketSet*, int /*type*/), false)
  SQ_HOOK_R(Inventory, bool, FitsAnywhere, (PocketData*, Item*), false)
  SQ_HOOK_R(Inventory, float, PocketDataWeight, (PocketData*), 0.0f)
  // The set's automatic placement.
  SQ_HOOK_R(Inventory, bool, AutoPlace, (PocketSet*, Item*), false)
  SQ_HOOK_R(Inventory, bool, RemoveFromSet, (PocketSet*, Item*), false)
  SQ_HOOK_R(Inventory, float, PocketSetWeight, (PocketSet*), 0.0f)
  // Calls fn for every item of the set, containers searched.
  SQ_HOOK(Inventory, ForEachSetItem, (PocketSet*, void (* /*fn*/)(Item*, void*), void* /*data*/))
  // The doll picture for pockets of layout kind 2 that have none.
  SQ_HOOK(Inventory, SetDollPicture, (PocketSet*, const char* /*path*/))
  SQ_HOOK(Inventory, CentrePanel, (PocketSet*))
  // The actor's portrait button on the HUD.
  SQ_HOOK(Inventory, AddLinkButton, (ZMonster*))
  SQ_HOOK(Inventory, WearItems, (PocketSet*, float /*amount*/))

  // ---- Sound ----
  // A music event of the situation (10: an enemy came into view).
  SQ_HOOK(Audio, PostMusicEvent, (int /*event*/))
  SQ_HOOK(Audio, SayPhrase, (ZMonster*, const char* /*event*/))
  SQ_HOOK(Audio, PlaySoundAt,
          (const char* /*name*/, const Vec3& /*at*/, float /*a*/, float /*b*/, float /*c*/, ZMonster* /*owner*/))
  // Weighted picks from the sound tables; null or "" for none.
  SQ_HOOK_R(Audio, const char*, PickDeathCry, (bool /*female*/), nullptr)
  SQ_HOOK_R(Audio, const char*, PickBodyFall, (int /*material*/), nullptr)
  // After the animation step of every frame: a footstep when the walk passes a step point.
  SQ_HOOK(Audio, PlayFootstep, (ZMonster*))
  // A shot's path passed the actor at that squared distance (kind 1 a
  // bullet), its sound reaching it after `delay` seconds.
  SQ_HOOK(Audio, OnNearMiss, (ZMonster*, float /*delay*/, float /*distanceSq*/, int /*kind*/, bool /*sayPhrase*/))
  // A shot was fired (the level's dogs bark more readily).
  SQ_HOOK(Audio, OnShot, ())
  // The actor made a noise heard within that radius (a shot without a sound of its own).
  SQ_HOOK(Audio, MakeNoise, (ZMonster*, const Vec3& /*at*/, float /*noiseRadius*/))

  // ---- Quests ----
  SQ_HOOK(Quests, RaiseQuestEvent, (const char*))
  SQ_HOOK(Quests, RaiseTutorialEvent, (const char*))
  // Quest events raised from now on wait; Flush runs them in order.
  SQ_HOOK(Quests, HoldQuestEvents, ())
  SQ_HOOK(Quests, FlushQuestEvents, ())
  SQ_HOOK(Quests, RecomputeRelations, ())
  SQ_HOOK(Quests, SetSideRelation, (ZMonster*, int /*questSide*/, std::uint8_t /*relation*/))
  SQ_HOOK(Quests, QuestGroupAdd, (void* /*group*/, ZMonster*))
  SQ_HOOK(Quests, LeaveQuestGroups, (ZMonster*))
  SQ_HOOK(Quests, QuestDeathByName, (const char*))
  SQ_HOOK(Quests, RemoveRelationPairs, (ZMonster*))
  // An attack on the victim: the quest events and the hostility it brings.
  SQ_HOOK(Quests, OnAttackQuestHook, (ZMonster* /*victim*/, ZMonster* /*attacker*/))
  // The script variable CurrentGameLevel.
  SQ_HOOK_R(Quests, int, CurrentGameLevel, (), 0)

  // ---- Strategic map ----
  // The actor's entry of the global character list, or null.
  SQ_HOOK_R(Strategic, void*, CharacterEntry, (int /*gumid*/), nullptr)
  SQ_HOOK(Strategic, SetOutOfSector, (void* /*entry*/, bool))
  SQ_HOOK(Strategic, RemoveFromStratSquads, (ZMonster*, void* /*entry*/))
  SQ_HOOK(Strategic, AddFallenCharacter, (ZMonster*))
  // The actor's squad link hears that its group started a fight with the player.
  SQ_HOOK(Strategic, OnCombatStarted, (ZMonster*))
  SQ_HOOK(Strategic, RemoveCharacterEntry, (int /*gumid*/))
  SQ_HOOK(Strategic, LeaveSquadLinks, (ZMonster*, bool /*strategic*/))
  // The player's strategic squad that holds the sleeping actor wakes its
  // members (naming one that cannot wake yet); false: no squad holds it.
  SQ_HOOK_R(Strategic, bool, WakeMembers, (ZMonster*), false)
  // A random entry point {position, radius} of the current sector.
  SQ_HOOK_R(Strategic, bool, SectorEntryPoint, (bool /*secondKind*/, Vec3* /*position*/, float* /*radius*/), false)

  // ---- Saves ----
  SQ_HOOK_R(Saves, bool, StoreToActorsSav, (ZMonster*), false)
  SQ_HOOK(Saves, RemoveMonsterRecord, (ZMonster*))
  // Reads the actor's "Inventory" back from the actor store; false without a record.
  SQ_HOOK_R(Saves, bool, LoadInventoryFromStore, (ZMonster*), false)

  // ---- Menus ----
  SQ_HOOK(Menus, CountGameStat, (GameStat))

  // ---- Multiplayer and recorder ----
  // (The recorder's state: game/RecorderState.h.)
  SQ_HOOK(Network, SendHealth, (ZMonster*, float /*hp*/, float /*ph*/, bool /*legs*/))
  SQ_HOOK(Network, SendDeath, (ZMonster*, const DeathRecord&))
  // Action command sub-type 4: (GUMID, PH).
  SQ_HOOK(Network, SendStamina, (int /*gumid*/, float /*ph*/))
  SQ_HOOK(Network, OnActorDeath, (ZMonster*))
  SQ_HOOK(Network, ClearReplicatedActions, (ZMonster*))
  SQ_HOOK(Recorder, FreeRecordedAction, (ZMonster*))
  // The throw of an item out of the actor, with where it was carried (null:
  // the item the actor holds); a new item (one the actor never carried)
  // goes whole, so the other machines make it too.
  SQ_HOOK(Network, SendThrow, (ZMonster*, WorldObject*, const ItemPlace*, bool /*newItem*/))
  // A client asks the server to drop what the actor holds; the item has left
  // the inventory and the hook takes it over (the default destroys it).
  virtual void SendDropFromHands(ZMonster* actor, Item* item);
  // The item-to-ground message (actor, the item's place, ground object id;
  // -1 for the server to give one), to player 0; the item is still carried.
  SQ_HOOK(Network, SendGiveItem, (ZMonster*, Item*, int /*objectId*/))
  // The item-use message (actor, the item's place): to player 0, or as the
  // server's answer to everybody; the item is still carried.
  SQ_HOOK(Network, SendItemUse, (ZMonster*, Item*, bool /*toAll*/))
  SQ_HOOK(Network, SendKnifeHit, (ZMonster*, const void* /*record*/))
  // A finished head in a network game: true pops it here (the server tells
  // the peers; a client leaves a replicated head for the server to end).
  SQ_HOOK_R(Network, bool, SyncActionQueue, (ZMonster*, QueuedAction* /*head*/), true)
  // Sends a position sync when the actor drifted too far; false holds it.
  SQ_HOOK_R(Network, bool, SyncPosition, (ZMonster*), true)
  // While recording: the actor's queue as the dispatcher is about to run it,
  // and each action that finished.
  SQ_HOOK(Network, RecordQueuedActions, (ZMonster*))
  SQ_HOOK(Network, RecordFinishedAction, (ZMonster*, const QueuedAction* /*head*/))
  // The recorder panel's switch that shows every actor during a playback.
  SQ_HOOK_R(Recorder, bool, RecorderShowsAll, (), false)

  // ---- Tactical AI ----
  // The actor's behaviour-graph executor (null without the AI).
  SQ_HOOK_R(TacticalAi, ActionExecutor*, CreateActionExecutor, (ZMonster*), nullptr)
  SQ_HOOK(TacticalAi, DestroyActionExecutor, (ActionExecutor*))
  // The actor's frame for its behaviour graph (dt > 0).
  SQ_HOOK(TacticalAi, TickActionExecutor, (ZMonster*, float /*dt*/))
  // An emergency plan against the attacker (the actor's queue is already clear).
  SQ_HOOK(TacticalAi, StartEmergencyPlan, (ZMonster*, ZMonster* /*attacker*/))
  // ---- item actions ----
  // A pocket's type number and its access time.
  SQ_HOOK_R(Inventory, int, PocketDataType, (PocketData*), 0)
  SQ_HOOK_R(Inventory, float, PocketDataAccessTime, (PocketData*), 0.0f)
  // The throw cursor's wanted apex (1,000,000: none), and whether the
  // controller's events are held back (an order preview runs).
  SQ_HOOK_R(Controller, float, ControllerThrowApex, (), 1000000.0f)
  SQ_HOOK_R(Controller, bool, ControllerEventsSuppressed, (), false)
  // Behaviour info of kind 2 frees its checkpoint list too.
  SQ_HOOK(TacticalAi, DestroyBehInfo, (BehInfo*))
  // A new AI group of the side for the actor, taking over the behaviour info
  // (freed when no group can be made); the group index, -1 for none.
  virtual int AdoptBehInfo(int side, ZMonster* actor, BehInfo* info) {
    Unconnected("AdoptBehInfo", Subsystem::TacticalAi, "-1");
    DestroyBehInfo(info);
    (void)side;
    (void)actor;
    return -1;
  }
  // A copy of the behaviour info of the side's AI group, or null.
  SQ_HOOK_R(TacticalAi, BehInfo*, CopyGroupBehInfo, (int /*side*/, int /*group*/), nullptr)
  SQ_HOOK(TacticalAi, NotifyAiEvent, (int /*side*/, int /*group*/, int /*kind*/, ZMonster*, ZMonster* /*other*/))
  // A new AI group of the side from the actors (rated first), with its
  // behaviour and level; patrol checkpoints in list order. The group index, -1 for none.
  SQ_HOOK_R(TacticalAi, int, CreateAiGroup,
            (int /*side*/, ZMonster* const* /*actors*/, int /*count*/, int /*behaviour*/, int /*aiLevel*/,
             const Vec3* /*checkpoints*/, int /*pointCount*/),
            -1)
};

// The hooks in use (never null: the defaults unless replaced).
ActorHooks& ActorNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetActorHooks(ActorHooks* hooks);

// ControllerMode's mode with an item on the cursor.
inline constexpr int kItemOnCursorMode = 10;
// The message log's own colour, for HudMessage.
inline constexpr std::uint32_t kLogDefaultColour = 0xFFFFFFFFu;
