// What actors use of the subsystems around them that the actor library cannot
// reach directly: the application above it, and the subsystems not built yet
// (models' actor side, effects, the HUD, pockets, sound, quests, the strategic
// map, saves, statistics, the network, the tactical AI). Each is one named
// hook; the defaults do nothing and answer "none", "no" or 0, and those handed
// memory free it. The application installs its own subclass at start-up;
// tests install recording ones (every default reports through Called()).
#pragma once
#include <cstdint>
#include "core/HookTable.h"

#include "core/MathTypes.h"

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
  // A console cheat was used in this game.
  SQ_HOOK_R(Shell, bool, IsGameCheated, (), false)
  // -1 none, 0 tutorial, 1 campaign, 2 skirmish, 3 multiplayer.
  SQ_HOOK_R(Shell, int, GameType, (), -1)
  // The open screen (0 the tactical screen, 5 trade), -1 none.
  SQ_HOOK_R(Shell, int, HudState, (), -1)
  // Total game seconds.
  SQ_HOOK_R(Shell, float, GameTime, (), 0.0f)
  SQ_HOOK_R(Shell, bool, IsPaused, (), false)
  // Application command 2 with the actor's GUMID and the record (taken over).
  virtual void PostDeathCommand(int gumid, DeathRecord* record);
  // The application's dead actors (null without a level).
  SQ_HOOK_R(Shell, SafeList*, DeadActors, (), nullptr)
  SQ_HOOK(Shell, SetCameraJump, (bool))
  SQ_HOOK_R(Shell, float, ScreenScaleX, (), 1.0f)
  SQ_HOOK_R(Shell, float, ScreenScaleY, (), 1.0f)
  SQ_HOOK_R(Shell, int, ScreenWidth, (), 800)
  SQ_HOOK_R(Shell, int, ScreenHeight, (), 600)
  // The console variable ImmortalCheat.
  SQ_HOOK_R(Shell, int, ImmortalCheat, (), 0)

  // ---- Models: the actor side of a model ----
  // 1 for a female body.
  SQ_HOOK_R(Models, int, ModelSex, (const ModelRef*), 0)
  SQ_HOOK_R(Models, MotionData*, CreateMotionData, (ZMonster*, ModelRef*), nullptr)
  SQ_HOOK(Models, DestroyMotionData, (MotionData*))
  // Links the model's actor instance back to the actor (null: unlinks).
  SQ_HOOK(Models, LinkModelToActor, (ModelRef*, ZMonster*))
  // The stage playing the actor's current state: -1 none, 0 running, 1 at its end.
  SQ_HOOK_R(Models, int, MotionStageState, (const MotionData*), -1)
  // World position of a named point of the actor's model ("HEAD", "CENTER", ...).
  SQ_HOOK_R(Models, bool, ModelPointPosition, (const ModelRef*, const char* /*point*/, Vec3* /*out*/), false)
  // Adds to the three colour components of every material (the night highlight).
  SQ_HOOK(Models, AddModelColour, (ModelRef*, float /*delta*/))
  SQ_HOOK_R(Models, int, ModelBoneCount, (const ModelRef*), 0)
  SQ_HOOK_R(Models, bool, BoneWorldMatrix, (const ModelRef*, int /*bone*/, Matrix4* /*out*/), false)
  SQ_HOOK(Models, ReleaseHandModel, (ModelRef*))
  // The placed model and the actor model instance behind a handle.
  SQ_HOOK_R(Models, SceneModel*, SceneModelOf, (const ModelRef*), nullptr)
  SQ_HOOK_R(Models, ActorModelInstance*, ActorInstanceOf, (const ModelRef*), nullptr)
  // The named points of the weapon in hands, in the frame of the bone it hangs on.
  SQ_HOOK_R(Models, bool, HeldWeaponPoints, (const ZMonster*, HeldWeaponPoints* /*out*/), false)
  // A named point of a model ("CENTER", "LEFTHAND", ...) as a matrix in the
  // model's own frame; false when the model has no such point.
  SQ_HOOK_R(Models, bool, ModelPointMatrix, (const ModelRef*, const char* /*point*/, Matrix4* /*out*/), false)
  // A hand model's matrix in the frame of the actor model it hangs on, and
  // the actor model's scale.
  SQ_HOOK_R(Models, bool, HandModelMatrix, (const ModelRef* /*hand*/, Matrix4* /*out*/), false)
  SQ_HOOK_R(Models, float, ModelScale, (const ModelRef*), 1.0f)
  // The nearest hit of a ray (unit direction) with the model's triangles.
  SQ_HOOK_R(Models, bool, RayHitsModel,
            (const ModelRef*, const Vec3& /*from*/, const Vec3& /*direction*/, float* /*distance*/), false)
  // A skeleton bone's parent (-1 for the root) and name (null without one).
  SQ_HOOK_R(Models, int, BoneParent, (const ModelRef*, int /*bone*/), -1)
  SQ_HOOK_R(Models, const char*, BoneName, (const ModelRef*, int /*bone*/), nullptr)

  // ---- Rendering ----
  // Through the texture cache, black colour key, no size limit.
  SQ_HOOK_R(Rendering, Texture*, LoadTexture, (const char* /*path*/), nullptr)
  // Whether a resource is on disk or in its package set.
  SQ_HOOK_R(Rendering, bool, ResourceExists, (const char* /*path*/), false)
  // The text drawn into a blank texture; the sub-picture that holds it, and
  // its master through `master`. Null without a renderer.
  SQ_HOOK_R(Rendering, Texture*, MakeTextLabel, (const char* /*text*/, std::uint32_t /*argb*/, Texture** /*master*/),
            nullptr)
  SQ_HOOK(Rendering, ReleaseTextLabel, (Texture* /*sub*/, Texture* /*master*/))
  // Rows [top, bottom) of a picture drawn `width` wide at (x, y), row height scaled by yScale.
  SQ_HOOK(Rendering, DrawPictureRows,
          (Texture*, float /*top*/, float /*bottom*/, float /*x*/, float /*y*/, float /*width*/, float /*yScale*/))
  // The three health-bar pictures: 0 health, 1 bleeding, 2 stamina.
  SQ_HOOK_R(Rendering, Texture*, HealthBarPicture, (int /*which*/), nullptr)
  // Height of a picture in rows (the full-health height of the health picture).
  SQ_HOOK_R(Rendering, float, PictureHeight, (Texture*), 0.0f)

  // ---- Effects ----
  // A suspended sprite effect of size 0.01 showing the label texture, stepped
  // by NameLabelStep.
  SQ_HOOK_R(Effects, EffItem*, SpawnLabelEffect, (const Vec3& /*at*/, Texture*, ZMonster*), nullptr)
  SQ_HOOK_R(Effects, bool, IsEffectAlive, (EffItem*), false)
  SQ_HOOK(Effects, DestroyEffect, (EffItem*))
  SQ_HOOK(Effects, SetEffectRunning, (EffItem*, bool))
  SQ_HOOK(Effects, SetEffectPosition, (EffItem*, const Vec3&))
  SQ_HOOK(Effects, ShowDamageDigits, (const char* /*text*/, const Vec3& /*at*/, std::uint32_t /*argb*/))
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

  // ---- Controller and HUD ----
  // A line of the HUD message log; argb -1 is the default colour.
  SQ_HOOK(Controller, HudMessage, (const char* /*text*/, std::uint32_t /*argb*/))
  // The world point under the cursor.
  SQ_HOOK_R(Controller, bool, PickWorldPoint, (Vec3 * /*out*/), false)
  SQ_HOOK_R(Controller, bool, CameraPosition, (Vec3 * /*out*/), false)
  // Gives the item to a friendly actor under the cursor within 2 units, else
  // drops it in front of the actor.
  SQ_HOOK(Controller, DropItemFromCursor, (ZMonster*, Item*))
  SQ_HOOK_R(Controller, bool, HasMainHud, (), false)
  // Null clears the target information.
  SQ_HOOK(Controller, ShowTargetInfo, (ZMonster*))
  SQ_HOOK(Controller, UpdateFireTrigger, (ZMonster*))
  // Selection: the controller (absent until it exists), its input mode
  // (10: an item on the cursor) and mode stack, the HUD's panels and portrait
  // bar, the inventory and ground windows, the selection markers.
  SQ_HOOK_R(Controller, bool, HasController, (), false)
  SQ_HOOK_R(Controller, int, ControllerMode, (), -1)
  SQ_HOOK(Controller, PushControllerMode, ())
  SQ_HOOK(Controller, SetControllerMode, (int))
  SQ_HOOK(Controller, ClearSelectionFlags, ())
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
  // The main-selection marker (one) and an actor's own marker.
  SQ_HOOK(Controller, SetMainMarkerRunning, (bool))
  SQ_HOOK(Controller, SetOwnMarkerRunning, (ZMonster*, bool))
  // Planned orders of a main selected actor that loses the selection.
  SQ_HOOK(Controller, EndOrderPlanningOf, (ZMonster*))
  SQ_HOOK(Controller, RememberSelectionView, (ZMonster*))

  // ---- World scene ----
  SQ_HOOK_R(WorldScene, bool, IsNight, (), false)

  // ---- Sight and paths of actors (the actor senses) ----
  // A path from the actor's position to the mark exists.
  SQ_HOOK_R(Actors, bool, CanReachMark, (ZMonster*, const void* /*mark*/), false)
  SQ_HOOK_R(Actors, bool, CanSeeActor, (ZMonster* /*observer*/, ZMonster* /*target*/), false)
  SQ_HOOK_R(Actors, bool, CanSeePoint, (ZMonster* /*observer*/, const Vec3&), false)
  // The floor material under the actor (1..14), read again when asked; 0 for none.
  SQ_HOOK_R(Actors, int, FloorMaterial, (ZMonster*, bool /*readAgain*/), 0)
  // The sight table of the local side is built again.
  SQ_HOOK(Actors, RebuildSightTable, ())
  // The observer forgets the actor in its sight lists and spotter records.
  SQ_HOOK(Actors, ForgetInSight, (ZMonster* /*observer*/, ZMonster* /*actor*/))
  // The level's timed markers attached to the actor go.
  SQ_HOOK(Actors, DropActorMarkers, (ZMonster*))

  // ---- Items ----
  // One item entry of a data file, or null.
  SQ_HOOK_R(Items, Item*, ReadItemEntry, (TextReader&), nullptr)
  SQ_HOOK(Items, DestroyItem, (Item*))
  // -1 without an item.
  SQ_HOOK_R(Items, int, ItemFamily, (const Item*), -1)
  SQ_HOOK_R(Items, const ItemDef*, ItemDefinition, (const Item*), nullptr)
  SQ_HOOK_R(Items, float, ItemWeight, (const Item*), 0.0f)
  // Wear (NumOfUsages) and condition ratios.
  SQ_HOOK(Items, SetItemCondition, (Item*, float /*first*/, float /*second*/))
  // The armour zones: sum of coefficient times current value.
  SQ_HOOK_R(Items, float, ArmourValue, (const Item*), 0.0f)
  // A weapon class (1..9) of a definition's weapon record; 0 for none.
  SQ_HOOK_R(Items, int, WeaponClass, (const ItemDef*), 0)
  SQ_HOOK_R(Items, int, DefFamily, (const ItemDef*), -1)
  // The model name of an item in hands (alternative form when its flag is set), or null.
  SQ_HOOK_R(Items, const char*, HandsModelName, (const Item*), nullptr)
  // Detaches its add-on and magazine models, light off and on again.
  SQ_HOOK(Items, DetachItemModels, (Item*))
  SQ_HOOK(Items, HideItemGroundModel, (Item*))
  // The world object attached to an item (a stuck knife, a placed explosive), or null.
  SQ_HOOK_R(Items, WorldObject*, ItemGroundObject, (Item*), nullptr)
  SQ_HOOK(Items, ClearItemGroundObject, (Item*))
  // A new item of the named definition with fresh specific data, or null.
  SQ_HOOK_R(Items, Item*, CreateItemByName, (const char* /*definition*/), nullptr)
  // The item's explosive is armed (false while the main selected actor plans
  // orders, when checkPlanning is set).
  SQ_HOOK_R(Items, bool, IsItemArmed, (Item*, bool /*checkPlanning*/), false)
  // Its explosive state forgets the actor about to carry it.
  SQ_HOOK(Items, ForgetExplosiveCarrier, (Item*))
  // Its explosive's fuse is burning.
  SQ_HOOK_R(Items, bool, HasLiveFuse, (Item*), false)
  // The explosive of an item let go (if it has one) is armed, the actor its owner.
  SQ_HOOK(Items, ArmExplosive, (Item*, ZMonster* /*owner*/))
  // The add-on's place (7: a launcher under the barrel); -1 for other items.
  SQ_HOOK_R(Items, int, AddonPlace, (const Item*), -1)
  // The models hung on the item in the order its points are searched: its
  // add-ons, then (withClip) its magazine. How many were written.
  SQ_HOOK_R(Items, int, ItemPartModels, (const Item*, bool /*withClip*/, ModelRef** /*out*/, int /*max*/), 0)

  // ---- World objects: ground items ----
  // Makes or reuses the item's ground item at the point. Without ground items
  // the item has nowhere to go: it is destroyed and null comes back.
  virtual WorldObject* DropItemAt(ZMonster* owner, Item* item, const Vec3& at, bool shown);
  SQ_HOOK_R(Actors, Item*, GroundObjectItem, (WorldObject*), nullptr)
  // The ground item counts as taken from the ground (its owner threw it).
  SQ_HOOK(Actors, MarkTakenFromGround, (WorldObject*))
  // The ground item gives its item up (returned) and is destroyed.
  SQ_HOOK_R(Actors, Item*, DetachGroundItem, (WorldObject*), nullptr)

  // ---- Inventory ----
  // The body-doll pocket set of the actor (null: no pockets yet).
  SQ_HOOK_R(Inventory, PocketSet*, CreateDollPocketSet, (ZMonster*), nullptr)
  SQ_HOOK(Inventory, DestroyPocketSet, (PocketSet*))
  SQ_HOOK(Inventory, SetDollFemale, (PocketSet*, bool))
  // The item of a doll pocket (1 head armour, 2 light, 3 hands, 7 body armour).
  SQ_HOOK_R(Inventory, Item*, PocketItem, (PocketSet*, int /*pocket*/), nullptr)
  // The item at a place of the set (a received message's address), or null.
  SQ_HOOK_R(Inventory, Item*, FindPlaceItem, (PocketSet*, const ItemPlace&), nullptr)
  // Places into a doll pocket at a cell: the item when placed, the occupant of
  // a taken single-slot pocket, null when refused.
  SQ_HOOK_R(Inventory, Item*, PlaceInPocket, (PocketSet*, int /*pocket*/, Item*, int /*x*/, int /*y*/), nullptr)
  // The first pocket of a type (nested sets searched), or null.
  SQ_HOOK_R(Inventory, PocketData*, FindPocketByType, (PocketSet*, int /*type*/), nullptr)
  SQ_HOOK_R(Inventory, Item*, PocketDataItem, (PocketData*), nullptr)
  SQ_HOOK_R(Inventory, Item*, PlaceInPocketData, (PocketData*, Item*, int /*x*/, int /*y*/), nullptr)
  SQ_HOOK_R(Inventory, Item*, RemoveFromPocketData, (PocketData*, Item*), nullptr)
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
  SQ_HOOK(Inventory, DestroyDollWindow, (Control*))

  // ---- Sound ----
  SQ_HOOK(Audio, SayPhrase, (ZMonster*, const char* /*event*/))
  SQ_HOOK(Audio, PlaySoundAt,
          (const char* /*name*/, const Vec3& /*at*/, float /*a*/, float /*b*/, float /*c*/, ZMonster* /*owner*/))
  // Weighted picks from the sound tables; null or "" for none.
  SQ_HOOK_R(Audio, const char*, PickDeathCry, (bool /*female*/), nullptr)
  SQ_HOOK_R(Audio, const char*, PickBodyFall, (int /*material*/), nullptr)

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
  // The script variable CurrentGameLevel.
  SQ_HOOK_R(Quests, int, CurrentGameLevel, (), 0)

  // ---- Strategic map ----
  // The actor's entry of the global character list, or null.
  SQ_HOOK_R(Strategic, void*, CharacterEntry, (int /*gumid*/), nullptr)
  SQ_HOOK(Strategic, SetOutOfSector, (void* /*entry*/, bool))
  SQ_HOOK(Strategic, RemoveFromStratSquads, (ZMonster*, void* /*entry*/))
  SQ_HOOK(Strategic, AddFallenCharacter, (ZMonster*))
  SQ_HOOK(Strategic, RemoveCharacterEntry, (int /*gumid*/))
  SQ_HOOK(Strategic, LeaveSquadLinks, (ZMonster*, bool /*strategic*/))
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
  // 1 recording, 2 playing back, 3 paused playback.
  SQ_HOOK_R(Network, int, RecorderState, (), 0)
  SQ_HOOK(Network, SendHealth, (ZMonster*, float /*hp*/, float /*ph*/, bool /*legs*/))
  SQ_HOOK(Network, SendDeath, (ZMonster*, const DeathRecord&))
  // Action command sub-type 4: (GUMID, PH).
  SQ_HOOK(Network, SendStamina, (int /*gumid*/, float /*ph*/))
  SQ_HOOK(Network, OnActorDeath, (ZMonster*))
  SQ_HOOK(Network, ClearReplicatedActions, (ZMonster*))
  SQ_HOOK(Network, FreeRecordedAction, (ZMonster*))
  // The blocking and release messages, sent to the players of the two sides
  // (64: none) and recorded while recording.
  SQ_HOOK(Network, SendBlocking,
          (int /*sideA*/, int /*sideB*/, ZMonster* /*walker*/, ZMonster* /*blocker*/, float /*duration*/))
  SQ_HOOK(Network, SendRelease,
          (int /*sideA*/, int /*sideB*/, ZMonster* /*walker*/, ZMonster* /*blocker*/, bool /*removeActions*/,
           bool /*force*/))
  SQ_HOOK(Network, SendThrow, (ZMonster*, WorldObject*))
  // A client asks the server to drop what the actor holds; the item has left
  // the inventory and the hook takes it over (the default destroys it).
  virtual void SendDropFromHands(ZMonster* actor, Item* item);
  // The item-to-ground message (actor, the item's place, ground object id;
  // -1 for the server to give one), to player 0; the item is still carried.
  SQ_HOOK(Network, SendGiveItem, (ZMonster*, Item*, int /*objectId*/))
  SQ_HOOK(Network, SendKnifeHit, (ZMonster*, const void* /*record*/))

  // ---- Tactical AI ----
  // The actor's behaviour-graph executor (null without the AI).
  SQ_HOOK_R(TacticalAi, ActionExecutor*, CreateActionExecutor, (ZMonster*), nullptr)
  SQ_HOOK(TacticalAi, DestroyActionExecutor, (ActionExecutor*))
  SQ_HOOK(TacticalAi, DestroyEmergencyPlan, (EmergencyPlan*))
  // Behaviour info of kind 2 frees its checkpoint list too.
  SQ_HOOK(TacticalAi, DestroyBehInfo, (BehInfo*))
  // A new AI group of the side for the actor, taking over the behaviour info
  // (freed when no group can be made); the group index, -1 for none.
  virtual int AdoptBehInfo(int side, ZMonster* actor, BehInfo* info) {
    Called("AdoptBehInfo");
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
