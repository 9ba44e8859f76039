// The shell's calls into the subsystems above it. Each subsystem that is not
// built yet is reached through one named hook here; the defaults do nothing
// (and answer "none", "no" or 0), so the shell runs on its own. When a
// subsystem lands, its hooks call into it. Tests install a recording subclass:
// every default reports its name through Called(), in call order.
#pragma once
#include <cstdint>
#include "core/HookTable.h"

class WorldObject;
class SafeList;
struct Vec3;
struct Matrix4;
struct CameraPath;
struct GameMessage;

class ShellHooks : public HookTable {
 public:
  ShellHooks() : HookTable("ShellHooks") {}

  // ---- Rendering core: built; these call it ----
  virtual void InitTextureCache();
  virtual void FreeTextureCache();
  // False when the font set for the screen width cannot be loaded.
  virtual bool LoadFonts();
  virtual void FreeFonts();
  // The glyph textures of the eleven fonts (program end).
  virtual void InvalidateFontTextures();
  // The fonts' shared vertex buffer and state blocks.
  virtual bool RestoreFontBuffer();
  virtual void ReleaseFontBuffer();
  virtual void CreateSpriteStateBlock();
  virtual void ReleaseSpriteStateBlock();
  virtual void CreateWorldQuadQueue();
  virtual void ReleaseWorldQuadQueue();
  virtual void CreateRenderBatches();
  virtual void ReleaseRenderBatches();
  virtual void CreateShaderMaterials();
  virtual void ReleaseShaderMaterials();
  virtual void AnimateTextures(float real);
  virtual void FlushOverlay();
  virtual void FreeRenderBatches();
  // Frees the world quads queued this frame.
  virtual void FlushWorldQuads();
  virtual void DrawOverlayText(const char* text, int x, int y, std::uint32_t argb, int font);

  // ---- Models: built; these call it ----
  // The model packs "actors0".."actors19" and the model cache.
  virtual void LoadModelPacks();
  virtual void CreateActorModelCache();
  // The model packs, the model cache and the actor model cache.
  virtual void FreeModelPacks();
  // The full-state snapshot block of mesh drawing.
  virtual void CreateMeshStateBlock();
  virtual void ReleaseMeshStateBlock();
  virtual void LoadDefaultActorModel();
  virtual void FreeDefaultActorModel();
  virtual void RelinkCachedModels();
  virtual void UnlinkCachedModels();
  // The developer console's model view, over the drawn screen.
  virtual void DrawDeveloperModel(float real);

  // ---- World scene, sky and lighting: built except shadows; these call it ----
  virtual bool IsLevelLoaded();
  virtual void SetLevelSunIndex(int sunIndex);
  // Makes the sector's level current (from the level cache or its package).
  virtual void FindLoadedLevel(int sector);
  virtual void ForgetCurrentLevel();
  virtual void FreeLevelCache();
  virtual void ReleaseLightmapPages();
  virtual void LoadBrokenWindowTextures();
  virtual void CreateLightManager();
  virtual void ReplaceLightManager();
  virtual void FreeLightManager();
  virtual void UpdateLights(float real);
  virtual void CreateSkyManager();
  virtual void FreeSkyManager();
  virtual bool HasSky();
  virtual bool IsNight();
  virtual std::uint32_t SkyClearColour();
  virtual void SkyTimeOfDayChanged();
  virtual void RenderSky(float game);
  virtual bool IsFogOn();
  virtual void RenderFog(float game);
  virtual void FogOff();
  // The current level's scene; without one, the world batches and quads
  // queued this frame are drawn on their own.
  virtual void RenderScene();
  virtual void CreateWorldStateBlocks();
  virtual void ReleaseWorldStateBlocks();
  // The sun shadow map: its state blocks, its renderer (made while the
  // option asks for shadows and the device can), and its frame's map.
  virtual void CreateShadowMapObjects();
  virtual void ReleaseShadowMapObjects();
  virtual void CreateShadowRenderTargets();
  virtual bool HasShadowRenderer();
  virtual void ReleaseShadowRenderer();
  virtual void RestoreShadowRenderer();
  virtual void RenderShadowMap();
  virtual void CreateSkyStateBlocks();
  virtual void ReleaseSkyStateBlocks();
  virtual void UpdateAlternateLighting();

  // ---- Items: built; these call it ----
  virtual void LoadItemTables();
  // Also fills the item grid's hooks with the definitions' pictures and cells.
  virtual void BuildItemDefs();
  virtual void FreeItemDefs();
  virtual void FreeWeaponInfos();
  virtual bool HasItemDef(const char* name);

  // ---- World objects and actors ----
  virtual void BodyUpdate(WorldObject* actor, float game);
  virtual WorldObject* FindMonsterByGUMID(int gumid, bool includeDead);
  // Carries out a death (the record may be null).
  virtual void KillActor(WorldObject* actor, void* killRecord);
  virtual void FreeKillRecord(void* record);
  SQ_HOOK(Actors, ResetActorState, (WorldObject*))
  virtual void DeleteActor(WorldObject* actor);
  // Actors of no character entry are deleted with their sector.
  virtual void UnloadActorsOfSector();
  virtual void InitStatisticsTables();
  virtual void FreeStatisticsTables();
  virtual void InitStaticBoxes();
  // Deletes every actor still alive (game end).
  virtual void FreeGlobalActors();
  SQ_HOOK(Actors, ClearObjectIds, ())
  virtual void FreeSightTable();
  // Numbers the level's actors and makes their sight table anew.
  virtual void BuildSightTable();
  virtual bool IsMainSelectedPlanning();
  virtual WorldObject* MainSelectedActor();
  virtual void ClearMainSelected();
  SQ_HOOK(Actors, SetAttachedEffectRunning, (WorldObject*, bool))
  // Destroys the list's objects flagged removed (end of the tactical frame).
  virtual void PurgeRemoved(SafeList* list);
  // Runs every moving object of the list until it rests (after travel).
  virtual void SettleObjects(SafeList* list);
  virtual void GrowTimeSinceDeath(WorldObject* actor, float dt);
  SQ_HOOK(Actors, ResetDeadActorFrameValue, (WorldObject*))
  SQ_HOOK(Actors, CopySelectedPositionToController, ())
  SQ_HOOK(Actors, AddNoTargetMarker, (WorldObject*))
  // The side's seen flag of the actor.
  virtual bool SideSeesActor(int side, WorldObject* actor);
  SQ_HOOK_R(Actors, bool, IsActorBusy, (WorldObject*), false)
  SQ_HOOK_R(Actors, bool, IsMarkedBusy, (WorldObject*), false)
  SQ_HOOK(Actors, SetMarkedBusy, (WorldObject*, bool))
  virtual void SetActorSide(WorldObject* actor, int side);
  virtual int ActorSideIndex(WorldObject* actor);
  virtual int ActorSideId(WorldObject* actor);
  virtual bool ActorPosition(WorldObject* actor, Vec3* out);
  // After travel: queue clean-up, moves to the queued end, health catch-up.
  SQ_HOOK(Actors, CatchUpActorAfterTravel, (WorldObject*, bool /*localSide*/))
  // Kind of the actor's first queued action, -1 for an empty queue.
  SQ_HOOK_R(Actors, int, FirstActionKind, (WorldObject*), -1)
  // Order planning of the main selected actor follows the hard pause.
  virtual void SetHardPausePlanning(bool on);
  SQ_HOOK(Actors, RestoreAttitudes, ())
  SQ_HOOK(Actors, FinishTravel, ())
  SQ_HOOK(Actors, FinishSmallCovers, (SafeList*))
  SQ_HOOK_R(Actors, bool, IsInCharacterList, (WorldObject*), false)
  SQ_HOOK(Actors, RemoveFromLevelLists, (WorldObject*))

  // ---- Actions and combat ----
  SQ_HOOK(Actions, LoadHandToHandTable, ())
  // Spotting countdowns and trip wires of the frame.
  virtual void UpdateTrapChecks(float game);

  // ---- Tactical AI ----
  SQ_HOOK_R(TacticalAi, bool, IsTacticalAiEnabled, (), true)
  SQ_HOOK_R(TacticalAi, bool, AnySideNeedsAiEveryFrame, (), false)
  SQ_HOOK(TacticalAi, TickTacticalAi, (float /*game*/))
  SQ_HOOK(TacticalAi, FreeTacticalAi, ())
  SQ_HOOK(TacticalAi, PauseActionExecutor, (bool /*paused*/))
  SQ_HOOK(TacticalAi, OnSideRemovedFromAi, (int /*side*/))
  SQ_HOOK(TacticalAi, RemoveFromAiGroup, (WorldObject*))

  // ---- User interface: built; these call it ----
  virtual void OpenScreen(int screen);
  // Frees the screen that the last switch replaced (start of every frame).
  virtual void DeletePendingScreen();
  virtual bool IsModalLoopRunning();
  // Queues the drawing of the current screen (or running message box).
  virtual void UpdateScreen(float real);
  // Scrolls the current screen's focused list or text list; false when none can scroll.
  virtual bool ScrollFocusedList(float steps);
  virtual void ScreenWheel(float steps);
  virtual void CloseAllScreens();
  // Modal question: true for Yes. Without a window to ask in, the safe answer No.
  virtual bool AskYesNo(const char* text);
  // Modal message with an OK button; the two lines are shown one under the other.
  virtual void ShowMessage(const char* line1, const char* line2);

  // ---- Controller, camera and HUD ----
  SQ_HOOK(Controller, CreateController, ())
  SQ_HOOK(Controller, FreeController, ())
  SQ_HOOK(Controller, ControllerSetMode, (int))
  SQ_HOOK(Controller, ControllerShutdown, ())
  // Until the tactical controller exists, the user-interface routing stands
  // in: input codes go to the console first, then to the current screen.
  virtual void ControllerInput(int code);
  // A Windows-1251 character typed without a key of its own: to the open
  // console's line, else to the current screen's focused edit box.
  virtual void TypeCharacter(int c);
  SQ_HOOK(Controller, ControllerSetLastKey, (int))
  // Once a frame: the cursor follows the system cursor.
  virtual void ControllerMouse();
  virtual void ControllerLeftButton(bool down);
  virtual void ControllerRightButton(bool down);
  SQ_HOOK(Controller, ControllerMiddleButton, (bool))
  SQ_HOOK(Controller, ControllerCapture, (bool))
  SQ_HOOK(Controller, DrawSelectionFrame, ())
  SQ_HOOK(Controller, LoadControllerSprites, ())
  SQ_HOOK(Controller, FreeControllerSprites, ())
  // The key bindings ("keys.cfg"); built in the interface framework.
  virtual void LoadKeyBindings();
  virtual void ClearKeyBindings();
  // The action bound to the key, or the key itself.
  virtual int ActionForKey(int vk);
  SQ_HOOK(Controller, ClearHoldToShowFlags, ())
  SQ_HOOK(Controller, CreateTacticalCamera, ())
  SQ_HOOK(Controller, FreeTacticalCamera, ())
  SQ_HOOK_R(Controller, bool, HasTacticalCamera, (), false)
  SQ_HOOK(Controller, CameraTurnStart, ())
  SQ_HOOK(Controller, CameraZoom, (float /*amount*/))
  // The camera's horizontal and vertical view angles (radians); false without a camera.
  SQ_HOOK_R(Controller, bool, CameraFieldOfView, (float* /*horizontal*/, float* /*vertical*/), false)
  SQ_HOOK(Controller, UpdateViewMatrix, ())
  SQ_HOOK_R(Controller, bool, GetViewMatrix, (Matrix4 * /*out*/), false)
  SQ_HOOK(Controller, ResetCamera, ())
  // The camera's step; its answer becomes the release-pending flag.
  SQ_HOOK_R(Controller, bool, CameraUpdate, (float /*real*/), false)
  // Plays the scripted camera path; false when it ended.
  SQ_HOOK_R(Controller, bool, CameraPathStep, (CameraPath*, float /*real*/), false)
  SQ_HOOK(Controller, FreeCameraPath, (CameraPath*))
  SQ_HOOK_R(Controller, bool, HasOpenHudPanel, (), false)
  SQ_HOOK(Controller, ShowSlowMotionSign, (bool))
  SQ_HOOK(Controller, ShowPauseSigns, (bool /*main*/, bool /*hard*/, float /*a*/, float /*b*/))
  SQ_HOOK(Controller, ClickPauseControl, (bool /*hard*/))
  SQ_HOOK(Controller, ShowHudMessage, (const char* /*text*/, std::uint32_t /*argb*/))
  SQ_HOOK(Controller, ShowTimedText,
          (const char* /*text*/, std::uint32_t /*argb*/, int /*font*/, float /*seconds*/, int /*x*/, int /*y*/))
  SQ_HOOK(Controller, LoadHudPictures, ())
  SQ_HOOK(Controller, SetMessageLogLayout, ())
  SQ_HOOK(Controller, CreateHudOverlayState, ())
  SQ_HOOK(Controller, ResetHudOverlayState, ())
  SQ_HOOK(Controller, FreeHudOverlayState, ())
  SQ_HOOK(Controller, DrawHudOverlayWindow, ())
  SQ_HOOK(Controller, CursorPicking, ())
  SQ_HOOK(Controller, ResetCursorPicking, ())
  SQ_HOOK(Controller, DrawSelectionOverlays, ())
  SQ_HOOK(Controller, AutoCameraUpdate, (float /*game*/, float /*real*/))
  SQ_HOOK(Controller, AutoCameraClearQueue, ())
  SQ_HOOK(Controller, AutoCameraDropPauseEvents, ())
  SQ_HOOK_R(Controller, int, AutoCameraFlags, (int /*event*/), 0)
  SQ_HOOK(Controller, AutoCameraSetFlag, (int /*event*/, int /*flag*/))
  SQ_HOOK(Controller, AutoCameraPost, (int /*event*/, float /*delay*/, WorldObject*, float /*duration*/, const Vec3*))
  SQ_HOOK(Controller, ResetLoadingScreen, ())
  SQ_HOOK(Controller, DrawLoadingScreen, (float /*progress*/))
  SQ_HOOK_R(Controller, float, LoadingScreenProgress, (), 0.0f)

  // ---- Inventory and economy ----
  SQ_HOOK(Inventory, EconomyUpdate, (float /*game*/))
  SQ_HOOK(Inventory, FreeEconomy, ())
  SQ_HOOK(Inventory, GiveTimeOutPenalty, (WorldObject*))

  // ---- Effects ----
  SQ_HOOK(Effects, CreateEffectManager, ())
  SQ_HOOK(Effects, FreeEffectManager, ())
  SQ_HOOK(Effects, ResetEffectManager, ())
  SQ_HOOK(Effects, ClearEffectFrameFlag, ())
  SQ_HOOK(Effects, TickEffects, (float /*game*/, float /*real*/))
  SQ_HOOK(Effects, LoadExplosionTextures, ())
  SQ_HOOK(Effects, LoadSmokeTextures, ())
  SQ_HOOK(Effects, CreateSmokeRenderer, ())
  SQ_HOOK(Effects, ReleaseSmokeRenderer, ())
  SQ_HOOK(Effects, DrawSmoke, ())
  SQ_HOOK(Effects, CreateWeaponFireFx, ())
  SQ_HOOK(Effects, FreeWeaponFireFx, ())
  SQ_HOOK(Effects, ReleaseWeaponFireFxObjects, ())
  SQ_HOOK(Effects, RestoreWeaponFireFxObjects, ())
  // Completes effects after travel; true when the pass changed the level.
  SQ_HOOK_R(Effects, bool, CompleteEffectsAfterTravel, (), false)
  SQ_HOOK(Effects, EmptyEffectSlots, ())

  // ---- Audio and video ----
  SQ_HOOK(Audio, CreateMusicStreamPlayer, ())
  SQ_HOOK(Audio, FreeMusicStreamPlayer, ())
  SQ_HOOK(Audio, StepMusicStream, (float /*real*/))
  SQ_HOOK(Audio, MusicGraphEvent, (int))
  SQ_HOOK(Audio, CreateSoundManager, ())
  SQ_HOOK(Audio, FreeSoundManager, ())
  SQ_HOOK(Audio, PlayUiSound, (const char*))
  SQ_HOOK(Audio, PauseSoundGroups, (bool))
  SQ_HOOK(Audio, UpdateSoundGroups, (bool))
  SQ_HOOK(Audio, SoundGameStateChanged, (int /*screen*/, int /*mode*/))
  SQ_HOOK(Audio, CreateMusicManager, ())
  SQ_HOOK(Audio, FreeMusicManager, ())
  SQ_HOOK(Audio, MusicTick, (float /*real*/))
  SQ_HOOK(Audio, PostMusicEvent, (int))
  SQ_HOOK(Audio, LoadSoundTables, ())
  SQ_HOOK(Audio, FreeSoundTables, ())
  SQ_HOOK(Audio, LoadPhrases, ())
  SQ_HOOK(Audio, FreePhrases, ())
  SQ_HOOK(Audio, ResetPhrases, ())
  SQ_HOOK(Audio, TickPhrases, ())
  SQ_HOOK(Audio, AmbienceFade, (float /*game*/))
  SQ_HOOK(Audio, PlayEnvironmentSound, ())
  SQ_HOOK(Audio, ResetAmbience, ())
  SQ_HOOK(Audio, ShowDeathVideo, (const char*))

  // ---- Quests ----
  SQ_HOOK(Quests, CheckKeyPlaces, ())
  SQ_HOOK(Quests, UpdateScriptSectorName, (bool))
  SQ_HOOK(Quests, FireQuestEvent, (int /*real*/, int /*game*/))
  SQ_HOOK(Quests, FireQuestEventSlot, (int /*slot*/, int /*value*/))
  SQ_HOOK(Quests, RaiseQuestEvent, (const char*))
  SQ_HOOK(Quests, RaiseTutorialEvent, (const char*))
  SQ_HOOK(Quests, FreeQuestScripts, ())
  SQ_HOOK(Quests, FreeQuestSides, ())

  // ---- Strategic map ----
  SQ_HOOK(Strategic, CreateStrategicWorld, ())
  SQ_HOOK(Strategic, FreeStrategicWorld, ())
  SQ_HOOK(Strategic, ResetStrategicWorld, ())
  SQ_HOOK_R(Strategic, bool, HasStrategicWorld, (), false)
  SQ_HOOK(Strategic, LoadSectorMapParams, ())
  SQ_HOOK(Strategic, FreeSectorMapParams, ())
  SQ_HOOK(Strategic, CreateStrategicNameTable, ())
  SQ_HOOK(Strategic, FreeStrategicNameTable, ())
  SQ_HOOK(Strategic, CreateAIManager, ())
  SQ_HOOK(Strategic, FreeAIManager, ())
  SQ_HOOK(Strategic, ClearStrategicState, ())
  SQ_HOOK(Strategic, StrategicTick, (float /*game*/))
  SQ_HOOK(Strategic, FreeSquadLinks, ())
  SQ_HOOK(Strategic, LeaveCharacterFromSector, (WorldObject*))
  SQ_HOOK(Strategic, FreeFacePortraits, ())
  SQ_HOOK(Strategic, SetStrategicMapIdle, ())
  SQ_HOOK_R(Strategic, int, CurrentSector, (), -1)

  // ---- Saves ----
  SQ_HOOK(Saves, AutoSaveTick, ())
  SQ_HOOK_R(Saves, bool, CanSave, (), false)
  SQ_HOOK_R(Saves, bool, SaveGame, (const char* /*name*/, int /*slotKind*/), false)
  SQ_HOOK(Saves, LoadGame, (const char* /*path*/))
  SQ_HOOK(Saves, RunEnterSector, (int /*sector*/, bool /*flag*/))
  SQ_HOOK(Saves, RunNewGame, ())
  SQ_HOOK(Saves, UnloadSectorState, (int /*sector*/))

  // ---- Menus ----
  SQ_HOOK(Menus, ApplyGammaRamp, ())
  SQ_HOOK_R(Menus, bool, GammaPreviewActive, (), false)
  SQ_HOOK(Menus, CreateGameStats, ())
  SQ_HOOK(Menus, FreeGameStats, ())
  SQ_HOOK(Menus, CountPause, ())
  SQ_HOOK(Menus, AddHallOfFameEntry, ())

  // ---- Multiplayer and recorder ----
  SQ_HOOK_R(Network, int, RecorderState, (), 0)  // 1 recording, 2 playing back, 3 paused playback
  SQ_HOOK_R(Network, float, RecordedVelocity, (), 1.0f)
  SQ_HOOK(Network, SetRecorderVelocity, (float))
  SQ_HOOK(Network, StopRecorder, ())
  SQ_HOOK(Network, ClearRecorderQueue, ())
  SQ_HOOK(Network, RecordPauseChange, (int /*state*/))
  SQ_HOOK(Network, OptimiseCameraPath, (const char*))
  SQ_HOOK(Network, FreeScenario, ())
  SQ_HOOK(Network, FreeMultiplayerNodes, ())
  SQ_HOOK(Network, BroadcastPauseState, ())
  SQ_HOOK(Network, SyncAllPositions, ())
  SQ_HOOK_R(Network, bool, ScenarioTimeOutPenalty, (), false)
  SQ_HOOK_R(Network, bool, IsSidePlayerPresent, (int /*side*/), true)
  SQ_HOOK(Network, DispatchGameMessage, (GameMessage&))
  SQ_HOOK_R(Network, int, FacePortraitCount, (), 0)

  // ---- Console: built; these call it ----
  virtual void CreateConsole();
  virtual void DestroyConsole();
  virtual bool HasConsole();
  virtual bool IsConsoleOpen();
  virtual void DrawConsole(float real);
};

// The hooks in use (never null; the do-nothing defaults unless replaced).
ShellHooks& Hooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetShellHooks(ShellHooks* hooks);
