// What actors use of the subsystems around them that the actor library cannot
// reach directly: the application above it, and the subsystems not built yet
// (models' actor side, effects, the HUD, pockets, sound, quests, the strategic
// map, saves, statistics, the network, the tactical AI). Each is one named
// hook; the defaults do nothing and answer "none", "no" or 0, and those handed
// memory free it. The application installs its own subclass at start-up;
// tests install recording ones (every default reports through Called()).
#pragma once
#include <cstdint>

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

#define SQ_HOOK(name, params) \
  virtual void name params { Called(#name); }
#define SQ_HOOK_R(type, name, params, value) \
  virtual type name params {                 \
    Called(#name);                           \
    return value;                            \
  }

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

class ActorHooks {
 public:
  virtual ~ActorHooks() = default;
  virtual void Called(const char* /*hook*/) {}

  // ---- Application (1) ----
  SQ_HOOK_R(bool, IsAppRunning, (), true)
  SQ_HOOK_R(bool, IsLevelChanging, (), false)
  // A console cheat was used in this game.
  SQ_HOOK_R(bool, IsGameCheated, (), false)
  // -1 none, 0 tutorial, 1 campaign, 2 skirmish, 3 multiplayer.
  SQ_HOOK_R(int, GameType, (), -1)
  // The open screen (0 the tactical screen, 5 trade), -1 none.
  SQ_HOOK_R(int, HudState, (), -1)
  // Total game seconds.
  SQ_HOOK_R(float, GameTime, (), 0.0f)
  SQ_HOOK_R(bool, IsPaused, (), false)
  // Application command 2 with the actor's GUMID and the record (taken over).
  virtual void PostDeathCommand(int gumid, DeathRecord* record);
  // The application's dead actors (null without a level).
  SQ_HOOK_R(SafeList*, DeadActors, (), nullptr)
  SQ_HOOK(SetCameraJump, (bool))
  SQ_HOOK_R(float, ScreenScaleX, (), 1.0f)
  SQ_HOOK_R(float, ScreenScaleY, (), 1.0f)
  SQ_HOOK_R(int, ScreenWidth, (), 800)
  SQ_HOOK_R(int, ScreenHeight, (), 600)
  // The console variable ImmortalCheat.
  SQ_HOOK_R(int, ImmortalCheat, (), 0)

  // ---- Models (3): the actor side of a model ----
  // 1 for a female body.
  SQ_HOOK_R(int, ModelSex, (const ModelRef*), 0)
  SQ_HOOK_R(MotionData*, CreateMotionData, (ZMonster*, ModelRef*), nullptr)
  SQ_HOOK(DestroyMotionData, (MotionData*))
  // Links the model's actor instance back to the actor (null: unlinks).
  SQ_HOOK(LinkModelToActor, (ModelRef*, ZMonster*))
  // The stage playing the actor's current state: -1 none, 0 running, 1 at its end.
  SQ_HOOK_R(int, MotionStageState, (const MotionData*), -1)
  // World position of a named point of the actor's model ("HEAD", "CENTER", ...).
  SQ_HOOK_R(bool, ModelPointPosition, (const ModelRef*, const char* /*point*/, Vec3* /*out*/), false)
  // Adds to the three colour components of every material (the night highlight).
  SQ_HOOK(AddModelColour, (ModelRef*, float /*delta*/))
  SQ_HOOK_R(int, ModelBoneCount, (const ModelRef*), 0)
  SQ_HOOK_R(bool, BoneWorldMatrix, (const ModelRef*, int /*bone*/, Matrix4* /*out*/), false)
  SQ_HOOK(ReleaseHandModel, (ModelRef*))
  // The placed model and the actor model instance behind a handle.
  SQ_HOOK_R(SceneModel*, SceneModelOf, (const ModelRef*), nullptr)
  SQ_HOOK_R(ActorModelInstance*, ActorInstanceOf, (const ModelRef*), nullptr)
  // The named points of the weapon in hands, in the frame of the bone it hangs on.
  SQ_HOOK_R(bool, HeldWeaponPoints, (const ZMonster*, HeldWeaponPoints* /*out*/), false)
  // A named point of a model ("CENTER", "LEFTHAND", ...) as a matrix in the
  // model's own frame; false when the model has no such point.
  SQ_HOOK_R(bool, ModelPointMatrix, (const ModelRef*, const char* /*point*/, Matrix4* /*out*/), false)
  // A hand model's matrix in the frame of the actor model it hangs on, and
  // the actor model's scale.
  SQ_HOOK_R(bool, HandModelMatrix, (const ModelRef* /*hand*/, Matrix4* /*out*/), false)
  SQ_HOOK_R(float, ModelScale, (const ModelRef*), 1.0f)
  // The nearest hit of a ray (unit direction) with the model's triangles.
  SQ_HOOK_R(bool, RayHitsModel, (const ModelRef*, const Vec3& /*from*/, const Vec3& /*direction*/, float* /*distance*/),
            false)
  // A skeleton bone's parent (-1 for the root) and name (null without one).
  SQ_HOOK_R(int, BoneParent, (const ModelRef*, int /*bone*/), -1)
  SQ_HOOK_R(const char*, BoneName, (const ModelRef*, int /*bone*/), nullptr)

  // ---- Rendering (2) ----
  // Through the texture cache, black colour key, no size limit.
  SQ_HOOK_R(Texture*, LoadTexture, (const char* /*path*/), nullptr)
  // Whether a resource is on disk or in its package set.
  SQ_HOOK_R(bool, ResourceExists, (const char* /*path*/), false)
  // The text drawn into a blank texture; the sub-picture that holds it, and
  // its master through `master`. Null without a renderer.
  SQ_HOOK_R(Texture*, MakeTextLabel, (const char* /*text*/, std::uint32_t /*argb*/, Texture** /*master*/), nullptr)
  SQ_HOOK(ReleaseTextLabel, (Texture* /*sub*/, Texture* /*master*/))
  // Rows [top, bottom) of a picture drawn `width` wide at (x, y), row height scaled by yScale.
  SQ_HOOK(DrawPictureRows,
          (Texture*, float /*top*/, float /*bottom*/, float /*x*/, float /*y*/, float /*width*/, float /*yScale*/))
  // The three health-bar pictures: 0 health, 1 bleeding, 2 stamina.
  SQ_HOOK_R(Texture*, HealthBarPicture, (int /*which*/), nullptr)
  // Height of a picture in rows (the full-health height of the health picture).
  SQ_HOOK_R(float, PictureHeight, (Texture*), 0.0f)

  // ---- Effects (13) ----
  // A suspended sprite effect of size 0.01 showing the label texture, stepped
  // by NameLabelStep.
  SQ_HOOK_R(EffItem*, SpawnLabelEffect, (const Vec3& /*at*/, Texture*, ZMonster*), nullptr)
  SQ_HOOK_R(bool, IsEffectAlive, (EffItem*), false)
  SQ_HOOK(DestroyEffect, (EffItem*))
  SQ_HOOK(SetEffectRunning, (EffItem*, bool))
  SQ_HOOK(SetEffectPosition, (EffItem*, const Vec3&))
  SQ_HOOK(ShowDamageDigits, (const char* /*text*/, const Vec3& /*at*/, std::uint32_t /*argb*/))
  SQ_HOOK(SplashBlood, (float /*amount*/, const Vec3& /*at*/, const Vec3& /*direction*/, ZMonster*))
  // The effect manager forgets what it holds for the actor.
  SQ_HOOK(DropActorEffects, (ZMonster*))
  // Effects that follow the actor are marked finished.
  SQ_HOOK(FinishFollowEffects, (ZMonster*))
  // A game-time timer that calls SpeechState::OnTimer(counter) when it runs out.
  SQ_HOOK_R(EffItem*, StartSpeechTimer, (float /*seconds*/, SpeechState*, int /*counter*/), nullptr)
  // Destroys a timer with the manager's deleting guard raised.
  SQ_HOOK(CancelTimer, (EffItem*))
  // The explosion record a weapon or ammunition names: its radius, damage
  // factor and damage kind; false when it names none.
  SQ_HOOK_R(bool, ExplosionRecord, (const ItemDef*, float* /*radius*/, float* /*factor*/, int* /*damageKind*/), false)

  // ---- Controller and HUD (11) ----
  // A line of the HUD message log; argb -1 is the default colour.
  SQ_HOOK(HudMessage, (const char* /*text*/, std::uint32_t /*argb*/))
  // The world point under the cursor.
  SQ_HOOK_R(bool, PickWorldPoint, (Vec3 * /*out*/), false)
  SQ_HOOK_R(bool, CameraPosition, (Vec3 * /*out*/), false)
  // Gives the item to a friendly actor under the cursor within 2 units, else
  // drops it in front of the actor.
  SQ_HOOK(DropItemFromCursor, (ZMonster*, Item*))
  SQ_HOOK_R(bool, HasMainHud, (), false)
  // Null clears the target information.
  SQ_HOOK(ShowTargetInfo, (ZMonster*))
  SQ_HOOK(UpdateFireTrigger, (ZMonster*))
  // Selection: the controller (absent until it exists), its input mode
  // (10: an item on the cursor) and mode stack, the HUD's panels and portrait
  // bar, the inventory and ground windows, the selection markers.
  SQ_HOOK_R(bool, HasController, (), false)
  SQ_HOOK_R(int, ControllerMode, (), -1)
  SQ_HOOK(PushControllerMode, ())
  SQ_HOOK(SetControllerMode, (int))
  SQ_HOOK(ClearSelectionFlags, ())
  SQ_HOOK(ClickHudPanel, ())
  SQ_HOOK(ClearHoverTarget, ())
  SQ_HOOK(RebuildLinks, ())
  SQ_HOOK_R(bool, IsFirePanelShown, (), false)
  SQ_HOOK(ToggleFirePanel, ())
  SQ_HOOK_R(bool, HasInventoryWindow, (), false)
  SQ_HOOK_R(bool, IsDollOpen, (PocketSet*), false)
  SQ_HOOK(SetDollOpen, (PocketSet*, bool))
  SQ_HOOK(DetachInventoryWindow, (PocketSet*))
  SQ_HOOK(RefreshPocketSet, (PocketSet*))
  SQ_HOOK_R(bool, IsGroundWindowOpen, (), false)
  SQ_HOOK(OpenGroundWindow, (ZMonster*))
  SQ_HOOK(CloseGroundWindow, ())
  // The main-selection marker (one) and an actor's own marker.
  SQ_HOOK(SetMainMarkerRunning, (bool))
  SQ_HOOK(SetOwnMarkerRunning, (ZMonster*, bool))
  // Planned orders of a main selected actor that loses the selection.
  SQ_HOOK(EndOrderPlanningOf, (ZMonster*))
  SQ_HOOK(RememberSelectionView, (ZMonster*))

  // ---- World scene (4) ----
  SQ_HOOK_R(bool, IsNight, (), false)

  // ---- Sight and paths of actors (the actor senses) ----
  // A path from the actor's position to the mark exists.
  SQ_HOOK_R(bool, CanReachMark, (ZMonster*, const void* /*mark*/), false)
  SQ_HOOK_R(bool, CanSeeActor, (ZMonster* /*observer*/, ZMonster* /*target*/), false)
  SQ_HOOK_R(bool, CanSeePoint, (ZMonster* /*observer*/, const Vec3&), false)
  // The floor material under the actor (1..14), read again when asked; 0 for none.
  SQ_HOOK_R(int, FloorMaterial, (ZMonster*, bool /*readAgain*/), 0)
  // The sight table of the local side is built again.
  SQ_HOOK(RebuildSightTable, ())
  // The observer forgets the actor in its sight lists and spotter records.
  SQ_HOOK(ForgetInSight, (ZMonster* /*observer*/, ZMonster* /*actor*/))
  // The level's timed markers attached to the actor go.
  SQ_HOOK(DropActorMarkers, (ZMonster*))

  // ---- Items (6) ----
  // One item entry of a data file, or null.
  SQ_HOOK_R(Item*, ReadItemEntry, (TextReader&), nullptr)
  SQ_HOOK(DestroyItem, (Item*))
  // -1 without an item.
  SQ_HOOK_R(int, ItemFamily, (const Item*), -1)
  SQ_HOOK_R(const ItemDef*, ItemDefinition, (const Item*), nullptr)
  SQ_HOOK_R(float, ItemWeight, (const Item*), 0.0f)
  // Wear (NumOfUsages) and condition ratios.
  SQ_HOOK(SetItemCondition, (Item*, float /*first*/, float /*second*/))
  // The armour zones: sum of coefficient times current value.
  SQ_HOOK_R(float, ArmourValue, (const Item*), 0.0f)
  // A weapon class (1..9) of a definition's weapon record; 0 for none.
  SQ_HOOK_R(int, WeaponClass, (const ItemDef*), 0)
  SQ_HOOK_R(int, DefFamily, (const ItemDef*), -1)
  // The model name of an item in hands (alternative form when its flag is set), or null.
  SQ_HOOK_R(const char*, HandsModelName, (const Item*), nullptr)
  // Detaches its add-on and magazine models, light off and on again.
  SQ_HOOK(DetachItemModels, (Item*))
  SQ_HOOK(HideItemGroundModel, (Item*))
  // The world object attached to an item (a stuck knife, a placed explosive), or null.
  SQ_HOOK_R(WorldObject*, ItemGroundObject, (Item*), nullptr)
  SQ_HOOK(ClearItemGroundObject, (Item*))
  // A new item of the named definition with fresh specific data, or null.
  SQ_HOOK_R(Item*, CreateItemByName, (const char* /*definition*/), nullptr)
  // The item's explosive is armed (false while the main selected actor plans
  // orders, when checkPlanning is set).
  SQ_HOOK_R(bool, IsItemArmed, (Item*, bool /*checkPlanning*/), false)
  // Its explosive state forgets the actor about to carry it.
  SQ_HOOK(ForgetExplosiveCarrier, (Item*))
  // Its explosive's fuse is burning.
  SQ_HOOK_R(bool, HasLiveFuse, (Item*), false)
  // The explosive of an item let go (if it has one) is armed, the actor its owner.
  SQ_HOOK(ArmExplosive, (Item*, ZMonster* /*owner*/))
  // The add-on's place (7: a launcher under the barrel); -1 for other items.
  SQ_HOOK_R(int, AddonPlace, (const Item*), -1)
  // The models hung on the item in the order its points are searched: its
  // add-ons, then (withClip) its magazine. How many were written.
  SQ_HOOK_R(int, ItemPartModels, (const Item*, bool /*withClip*/, ModelRef** /*out*/, int /*max*/), 0)

  // ---- World objects (7): ground items ----
  // Makes or reuses the item's ground item at the point. Without ground items
  // the item has nowhere to go: it is destroyed and null comes back.
  virtual WorldObject* DropItemAt(ZMonster* owner, Item* item, const Vec3& at, bool shown);
  SQ_HOOK_R(Item*, GroundObjectItem, (WorldObject*), nullptr)
  // The ground item counts as taken from the ground (its owner threw it).
  SQ_HOOK(MarkTakenFromGround, (WorldObject*))
  // The ground item gives its item up (returned) and is destroyed.
  SQ_HOOK_R(Item*, DetachGroundItem, (WorldObject*), nullptr)

  // ---- Inventory (12) ----
  // The body-doll pocket set of the actor (null: no pockets yet).
  SQ_HOOK_R(PocketSet*, CreateDollPocketSet, (ZMonster*), nullptr)
  SQ_HOOK(DestroyPocketSet, (PocketSet*))
  SQ_HOOK(SetDollFemale, (PocketSet*, bool))
  // The item of a doll pocket (1 head armour, 2 light, 3 hands, 7 body armour).
  SQ_HOOK_R(Item*, PocketItem, (PocketSet*, int /*pocket*/), nullptr)
  // The item at a place of the set (a received message's address), or null.
  SQ_HOOK_R(Item*, FindPlaceItem, (PocketSet*, const ItemPlace&), nullptr)
  // Places into a doll pocket at a cell: the item when placed, the occupant of
  // a taken single-slot pocket, null when refused.
  SQ_HOOK_R(Item*, PlaceInPocket, (PocketSet*, int /*pocket*/, Item*, int /*x*/, int /*y*/), nullptr)
  // The first pocket of a type (nested sets searched), or null.
  SQ_HOOK_R(PocketData*, FindPocketByType, (PocketSet*, int /*type*/), nullptr)
  SQ_HOOK_R(Item*, PocketDataItem, (PocketData*), nullptr)
  SQ_HOOK_R(Item*, PlaceInPocketData, (PocketData*, Item*, int /*x*/, int /*y*/), nullptr)
  SQ_HOOK_R(Item*, RemoveFromPocketData, (PocketData*, Item*), nullptr)
  SQ_HOOK_R(bool, FitsAnywhere, (PocketData*, Item*), false)
  SQ_HOOK_R(float, PocketDataWeight, (PocketData*), 0.0f)
  // The set's automatic placement.
  SQ_HOOK_R(bool, AutoPlace, (PocketSet*, Item*), false)
  SQ_HOOK_R(bool, RemoveFromSet, (PocketSet*, Item*), false)
  SQ_HOOK_R(float, PocketSetWeight, (PocketSet*), 0.0f)
  // Calls fn for every item of the set, containers searched.
  SQ_HOOK(ForEachSetItem, (PocketSet*, void (* /*fn*/)(Item*, void*), void* /*data*/))
  // The doll picture for pockets of layout kind 2 that have none.
  SQ_HOOK(SetDollPicture, (PocketSet*, const char* /*path*/))
  SQ_HOOK(CentrePanel, (PocketSet*))
  // The actor's portrait button on the HUD.
  SQ_HOOK(AddLinkButton, (ZMonster*))
  SQ_HOOK(WearItems, (PocketSet*, float /*amount*/))
  SQ_HOOK(DestroyDollWindow, (Control*))

  // ---- Sound (14) ----
  SQ_HOOK(SayPhrase, (ZMonster*, const char* /*event*/))
  SQ_HOOK(PlaySoundAt,
          (const char* /*name*/, const Vec3& /*at*/, float /*a*/, float /*b*/, float /*c*/, ZMonster* /*owner*/))
  // Weighted picks from the sound tables; null or "" for none.
  SQ_HOOK_R(const char*, PickDeathCry, (bool /*female*/), nullptr)
  SQ_HOOK_R(const char*, PickBodyFall, (int /*material*/), nullptr)

  // ---- Quests (15) ----
  SQ_HOOK(RaiseQuestEvent, (const char*))
  SQ_HOOK(RaiseTutorialEvent, (const char*))
  // Quest events raised from now on wait; Flush runs them in order.
  SQ_HOOK(HoldQuestEvents, ())
  SQ_HOOK(FlushQuestEvents, ())
  SQ_HOOK(RecomputeRelations, ())
  SQ_HOOK(SetSideRelation, (ZMonster*, int /*questSide*/, std::uint8_t /*relation*/))
  SQ_HOOK(QuestGroupAdd, (void* /*group*/, ZMonster*))
  SQ_HOOK(LeaveQuestGroups, (ZMonster*))
  SQ_HOOK(QuestDeathByName, (const char*))
  SQ_HOOK(RemoveRelationPairs, (ZMonster*))
  // The script variable CurrentGameLevel.
  SQ_HOOK_R(int, CurrentGameLevel, (), 0)

  // ---- Strategic map (16) ----
  // The actor's entry of the global character list, or null.
  SQ_HOOK_R(void*, CharacterEntry, (int /*gumid*/), nullptr)
  SQ_HOOK(SetOutOfSector, (void* /*entry*/, bool))
  SQ_HOOK(RemoveFromStratSquads, (ZMonster*, void* /*entry*/))
  SQ_HOOK(AddFallenCharacter, (ZMonster*))
  SQ_HOOK(RemoveCharacterEntry, (int /*gumid*/))
  SQ_HOOK(LeaveSquadLinks, (ZMonster*, bool /*strategic*/))
  // A random entry point {position, radius} of the current sector.
  SQ_HOOK_R(bool, SectorEntryPoint, (bool /*secondKind*/, Vec3* /*position*/, float* /*radius*/), false)

  // ---- Saves (17) ----
  SQ_HOOK_R(bool, StoreToActorsSav, (ZMonster*), false)
  SQ_HOOK(RemoveMonsterRecord, (ZMonster*))
  // Reads the actor's "Inventory" back from the actor store; false without a record.
  SQ_HOOK_R(bool, LoadInventoryFromStore, (ZMonster*), false)

  // ---- Menus (18) ----
  SQ_HOOK(CountGameStat, (GameStat))

  // ---- Multiplayer and recorder (19) ----
  // 1 recording, 2 playing back, 3 paused playback.
  SQ_HOOK_R(int, RecorderState, (), 0)
  SQ_HOOK(SendHealth, (ZMonster*, float /*hp*/, float /*ph*/, bool /*legs*/))
  SQ_HOOK(SendDeath, (ZMonster*, const DeathRecord&))
  // Action command sub-type 4: (GUMID, PH).
  SQ_HOOK(SendStamina, (int /*gumid*/, float /*ph*/))
  SQ_HOOK(OnActorDeath, (ZMonster*))
  SQ_HOOK(ClearReplicatedActions, (ZMonster*))
  SQ_HOOK(FreeRecordedAction, (ZMonster*))
  // The blocking and release messages, sent to the players of the two sides
  // (64: none) and recorded while recording.
  SQ_HOOK(SendBlocking, (int /*sideA*/, int /*sideB*/, ZMonster* /*walker*/, ZMonster* /*blocker*/, float /*duration*/))
  SQ_HOOK(SendRelease, (int /*sideA*/, int /*sideB*/, ZMonster* /*walker*/, ZMonster* /*blocker*/,
                        bool /*removeActions*/, bool /*force*/))
  SQ_HOOK(SendThrow, (ZMonster*, WorldObject*))
  // A client asks the server to drop what the actor holds; the item has left
  // the inventory and the hook takes it over (the default destroys it).
  virtual void SendDropFromHands(ZMonster* actor, Item* item);
  // The item-to-ground message (actor, the item's place, ground object id;
  // -1 for the server to give one), to player 0; the item is still carried.
  SQ_HOOK(SendGiveItem, (ZMonster*, Item*, int /*objectId*/))
  SQ_HOOK(SendKnifeHit, (ZMonster*, const void* /*record*/))

  // ---- Tactical AI (9) ----
  // The actor's behaviour-graph executor (null without the AI).
  SQ_HOOK_R(ActionExecutor*, CreateActionExecutor, (ZMonster*), nullptr)
  SQ_HOOK(DestroyActionExecutor, (ActionExecutor*))
  SQ_HOOK(DestroyEmergencyPlan, (EmergencyPlan*))
  // Behaviour info of kind 2 frees its checkpoint list too.
  SQ_HOOK(DestroyBehInfo, (BehInfo*))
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
  SQ_HOOK_R(BehInfo*, CopyGroupBehInfo, (int /*side*/, int /*group*/), nullptr)
  SQ_HOOK(NotifyAiEvent, (int /*side*/, int /*group*/, int /*kind*/, ZMonster*, ZMonster* /*other*/))
  // A new AI group of the side from the actors (rated first), with its
  // behaviour and level; patrol checkpoints in list order. The group index, -1 for none.
  SQ_HOOK_R(int, CreateAiGroup,
            (int /*side*/, ZMonster* const* /*actors*/, int /*count*/, int /*behaviour*/, int /*aiLevel*/,
             const Vec3* /*checkpoints*/, int /*pointCount*/),
            -1)
};

#undef SQ_HOOK
#undef SQ_HOOK_R

// The hooks in use (never null: the defaults unless replaced).
ActorHooks& ActorNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetActorHooks(ActorHooks* hooks);
