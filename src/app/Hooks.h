// The shell's calls into the subsystems above it. Each subsystem that is not
// built yet is reached through one named hook here; the defaults do nothing
// (and answer "none", "no" or 0), so the shell runs on its own. When a
// subsystem lands, its hooks call into it. Tests install a recording subclass:
// every default reports its name through Called(), in call order.
#pragma once
#include <cstdint>

class WorldObject;
class SafeList;
struct Vec3;
struct Matrix4;
struct CameraPath;
struct GameMessage;

#define SQ_HOOK(name, params) \
  virtual void name params { Called(#name); }
#define SQ_HOOK_R(type, name, params, value) \
  virtual type name params {                 \
    Called(#name);                           \
    return value;                            \
  }

class ShellHooks {
 public:
  virtual ~ShellHooks() = default;
  // Every default hook reports here first.
  virtual void Called(const char* /*hook*/) {}

  // ---- Rendering core (2): built; these call it ----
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

  // ---- Models (3): built; these call it ----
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

  // ---- World scene, sky and lighting (4): built except shadows; these call it ----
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

  // ---- Items (6): built; these call it ----
  virtual void LoadItemTables();
  // Also fills the item grid's hooks with the definitions' pictures and cells.
  virtual void BuildItemDefs();
  virtual void FreeItemDefs();
  virtual void FreeWeaponInfos();
  virtual bool HasItemDef(const char* name);

  // ---- World objects and actors (7) ----
  virtual void BodyUpdate(WorldObject* actor, float game);
  virtual WorldObject* FindMonsterByGUMID(int gumid, bool includeDead);
  // Carries out a death (the record may be null).
  virtual void KillActor(WorldObject* actor, void* killRecord);
  virtual void FreeKillRecord(void* record);
  SQ_HOOK(ResetActorState, (WorldObject*))
  virtual void DeleteActor(WorldObject* actor);
  // Actors of no character entry are deleted with their sector.
  virtual void UnloadActorsOfSector();
  virtual void InitStatisticsTables();
  virtual void FreeStatisticsTables();
  virtual void InitStaticBoxes();
  // Deletes every actor still alive (game end).
  virtual void FreeGlobalActors();
  SQ_HOOK(ClearObjectIds, ())
  virtual void FreeSightTable();
  // Numbers the level's actors and makes their sight table anew.
  virtual void BuildSightTable();
  virtual bool IsMainSelectedPlanning();
  virtual WorldObject* MainSelectedActor();
  virtual void ClearMainSelected();
  SQ_HOOK(SetAttachedEffectRunning, (WorldObject*, bool))
  // Destroys the list's objects flagged removed (end of the tactical frame).
  virtual void PurgeRemoved(SafeList* list);
  // Runs every moving object of the list until it rests (after travel).
  virtual void SettleObjects(SafeList* list);
  virtual void GrowTimeSinceDeath(WorldObject* actor, float dt);
  SQ_HOOK(ResetDeadActorFrameValue, (WorldObject*))
  SQ_HOOK(CopySelectedPositionToController, ())
  SQ_HOOK(AddNoTargetMarker, (WorldObject*))
  // The side's seen flag of the actor.
  virtual bool SideSeesActor(int side, WorldObject* actor);
  SQ_HOOK_R(bool, IsActorBusy, (WorldObject*), false)
  SQ_HOOK_R(bool, IsMarkedBusy, (WorldObject*), false)
  SQ_HOOK(SetMarkedBusy, (WorldObject*, bool))
  virtual void SetActorSide(WorldObject* actor, int side);
  virtual int ActorSideIndex(WorldObject* actor);
  virtual int ActorSideId(WorldObject* actor);
  virtual bool ActorPosition(WorldObject* actor, Vec3* out);
  // After travel: queue clean-up, moves to the queued end, health catch-up.
  SQ_HOOK(CatchUpActorAfterTravel, (WorldObject*, bool /*localSide*/))
  // Kind of the actor's first queued action, -1 for an empty queue.
  SQ_HOOK_R(int, FirstActionKind, (WorldObject*), -1)
  // Order planning of the main selected actor follows the hard pause.
  virtual void SetHardPausePlanning(bool on);
  SQ_HOOK(RestoreAttitudes, ())
  SQ_HOOK(FinishTravel, ())
  SQ_HOOK(FinishSmallCovers, (SafeList*))
  SQ_HOOK_R(bool, IsInCharacterList, (WorldObject*), false)
  SQ_HOOK(RemoveFromLevelLists, (WorldObject*))

  // ---- Actions and combat (8) ----
  SQ_HOOK(LoadHandToHandTable, ())
  // Spotting countdowns and trip wires of the frame.
  virtual void UpdateTrapChecks(float game);

  // ---- Tactical AI (9) ----
  SQ_HOOK_R(bool, IsTacticalAiEnabled, (), true)
  SQ_HOOK_R(bool, AnySideNeedsAiEveryFrame, (), false)
  SQ_HOOK(TickTacticalAi, (float /*game*/))
  SQ_HOOK(FreeTacticalAi, ())
  SQ_HOOK(PauseActionExecutor, (bool /*paused*/))
  SQ_HOOK(OnSideRemovedFromAi, (int /*side*/))
  SQ_HOOK(RemoveFromAiGroup, (WorldObject*))

  // ---- User interface (10): built; these call it ----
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

  // ---- Controller, camera and HUD (11) ----
  SQ_HOOK(CreateController, ())
  SQ_HOOK(FreeController, ())
  SQ_HOOK(ControllerSetMode, (int))
  SQ_HOOK(ControllerShutdown, ())
  // Until the tactical controller exists, the user-interface routing stands
  // in: input codes go to the console first, then to the current screen.
  virtual void ControllerInput(int code);
  // A Windows-1251 character typed without a key of its own: to the open
  // console's line, else to the current screen's focused edit box.
  virtual void TypeCharacter(int c);
  SQ_HOOK(ControllerSetLastKey, (int))
  // Once a frame: the cursor follows the system cursor.
  virtual void ControllerMouse();
  virtual void ControllerLeftButton(bool down);
  virtual void ControllerRightButton(bool down);
  SQ_HOOK(ControllerMiddleButton, (bool))
  SQ_HOOK(ControllerCapture, (bool))
  SQ_HOOK(DrawSelectionFrame, ())
  SQ_HOOK(LoadControllerSprites, ())
  SQ_HOOK(FreeControllerSprites, ())
  // The key bindings ("keys.cfg"); built in the interface framework.
  virtual void LoadKeyBindings();
  virtual void ClearKeyBindings();
  // The action bound to the key, or the key itself.
  virtual int ActionForKey(int vk);
  SQ_HOOK(ClearHoldToShowFlags, ())
  SQ_HOOK(CreateTacticalCamera, ())
  SQ_HOOK(FreeTacticalCamera, ())
  SQ_HOOK_R(bool, HasTacticalCamera, (), false)
  SQ_HOOK(CameraTurnStart, ())
  SQ_HOOK(CameraZoom, (float /*amount*/))
  // The camera's horizontal and vertical view angles (radians); false without a camera.
  SQ_HOOK_R(bool, CameraFieldOfView, (float* /*horizontal*/, float* /*vertical*/), false)
  SQ_HOOK(UpdateViewMatrix, ())
  SQ_HOOK_R(bool, GetViewMatrix, (Matrix4 * /*out*/), false)
  SQ_HOOK(ResetCamera, ())
  // The camera's step; its answer becomes the release-pending flag.
  SQ_HOOK_R(bool, CameraUpdate, (float /*real*/), false)
  // Plays the scripted camera path; false when it ended.
  SQ_HOOK_R(bool, CameraPathStep, (CameraPath*, float /*real*/), false)
  SQ_HOOK(FreeCameraPath, (CameraPath*))
  SQ_HOOK_R(bool, HasOpenHudPanel, (), false)
  SQ_HOOK(ShowSlowMotionSign, (bool))
  SQ_HOOK(ShowPauseSigns, (bool /*main*/, bool /*hard*/, float /*a*/, float /*b*/))
  SQ_HOOK(ClickPauseControl, (bool /*hard*/))
  SQ_HOOK(ShowHudMessage, (const char* /*text*/, std::uint32_t /*argb*/))
  SQ_HOOK(ShowTimedText,
          (const char* /*text*/, std::uint32_t /*argb*/, int /*font*/, float /*seconds*/, int /*x*/, int /*y*/))
  SQ_HOOK(LoadHudPictures, ())
  SQ_HOOK(SetMessageLogLayout, ())
  SQ_HOOK(CreateHudOverlayState, ())
  SQ_HOOK(ResetHudOverlayState, ())
  SQ_HOOK(FreeHudOverlayState, ())
  SQ_HOOK(DrawHudOverlayWindow, ())
  SQ_HOOK(CursorPicking, ())
  SQ_HOOK(ResetCursorPicking, ())
  SQ_HOOK(DrawSelectionOverlays, ())
  SQ_HOOK(AutoCameraUpdate, (float /*game*/, float /*real*/))
  SQ_HOOK(AutoCameraClearQueue, ())
  SQ_HOOK(AutoCameraDropPauseEvents, ())
  SQ_HOOK_R(int, AutoCameraFlags, (int /*event*/), 0)
  SQ_HOOK(AutoCameraSetFlag, (int /*event*/, int /*flag*/))
  SQ_HOOK(AutoCameraPost, (int /*event*/, float /*delay*/, WorldObject*, float /*duration*/, const Vec3*))
  SQ_HOOK(ResetLoadingScreen, ())
  SQ_HOOK(DrawLoadingScreen, (float /*progress*/))
  SQ_HOOK_R(float, LoadingScreenProgress, (), 0.0f)

  // ---- Inventory and economy (12) ----
  SQ_HOOK(EconomyUpdate, (float /*game*/))
  SQ_HOOK(FreeEconomy, ())
  SQ_HOOK(GiveTimeOutPenalty, (WorldObject*))

  // ---- Effects (13) ----
  SQ_HOOK(CreateEffectManager, ())
  SQ_HOOK(FreeEffectManager, ())
  SQ_HOOK(ResetEffectManager, ())
  SQ_HOOK(ClearEffectFrameFlag, ())
  SQ_HOOK(TickEffects, (float /*game*/, float /*real*/))
  SQ_HOOK(LoadExplosionTextures, ())
  SQ_HOOK(LoadSmokeTextures, ())
  SQ_HOOK(CreateSmokeRenderer, ())
  SQ_HOOK(ReleaseSmokeRenderer, ())
  SQ_HOOK(DrawSmoke, ())
  SQ_HOOK(CreateWeaponFireFx, ())
  SQ_HOOK(FreeWeaponFireFx, ())
  SQ_HOOK(ReleaseWeaponFireFxObjects, ())
  SQ_HOOK(RestoreWeaponFireFxObjects, ())
  // Completes effects after travel; true when the pass changed the level.
  SQ_HOOK_R(bool, CompleteEffectsAfterTravel, (), false)
  SQ_HOOK(EmptyEffectSlots, ())

  // ---- Audio and video (14) ----
  SQ_HOOK(CreateMusicStreamPlayer, ())
  SQ_HOOK(FreeMusicStreamPlayer, ())
  SQ_HOOK(StepMusicStream, (float /*real*/))
  SQ_HOOK(MusicGraphEvent, (int))
  SQ_HOOK(CreateSoundManager, ())
  SQ_HOOK(FreeSoundManager, ())
  SQ_HOOK(PlayUiSound, (const char*))
  SQ_HOOK(PauseSoundGroups, (bool))
  SQ_HOOK(UpdateSoundGroups, (bool))
  SQ_HOOK(SoundGameStateChanged, (int /*screen*/, int /*mode*/))
  SQ_HOOK(CreateMusicManager, ())
  SQ_HOOK(FreeMusicManager, ())
  SQ_HOOK(MusicTick, (float /*real*/))
  SQ_HOOK(PostMusicEvent, (int))
  SQ_HOOK(LoadSoundTables, ())
  SQ_HOOK(FreeSoundTables, ())
  SQ_HOOK(LoadPhrases, ())
  SQ_HOOK(FreePhrases, ())
  SQ_HOOK(ResetPhrases, ())
  SQ_HOOK(TickPhrases, ())
  SQ_HOOK(AmbienceFade, (float /*game*/))
  SQ_HOOK(PlayEnvironmentSound, ())
  SQ_HOOK(ResetAmbience, ())
  SQ_HOOK(ShowDeathVideo, (const char*))

  // ---- Quests (15) ----
  SQ_HOOK(CheckKeyPlaces, ())
  SQ_HOOK(UpdateScriptSectorName, (bool))
  SQ_HOOK(FireQuestEvent, (int /*real*/, int /*game*/))
  SQ_HOOK(FireQuestEventSlot, (int /*slot*/, int /*value*/))
  SQ_HOOK(RaiseQuestEvent, (const char*))
  SQ_HOOK(RaiseTutorialEvent, (const char*))
  SQ_HOOK(FreeQuestScripts, ())
  SQ_HOOK(FreeQuestSides, ())

  // ---- Strategic map (16) ----
  SQ_HOOK(CreateStrategicWorld, ())
  SQ_HOOK(FreeStrategicWorld, ())
  SQ_HOOK(ResetStrategicWorld, ())
  SQ_HOOK_R(bool, HasStrategicWorld, (), false)
  SQ_HOOK(LoadSectorMapParams, ())
  SQ_HOOK(FreeSectorMapParams, ())
  SQ_HOOK(CreateStrategicNameTable, ())
  SQ_HOOK(FreeStrategicNameTable, ())
  SQ_HOOK(CreateAIManager, ())
  SQ_HOOK(FreeAIManager, ())
  SQ_HOOK(ClearStrategicState, ())
  SQ_HOOK(StrategicTick, (float /*game*/))
  SQ_HOOK(FreeSquadLinks, ())
  SQ_HOOK(LeaveCharacterFromSector, (WorldObject*))
  SQ_HOOK(FreeFacePortraits, ())
  SQ_HOOK(SetStrategicMapIdle, ())
  SQ_HOOK_R(int, CurrentSector, (), -1)

  // ---- Saves (17) ----
  SQ_HOOK(AutoSaveTick, ())
  SQ_HOOK_R(bool, CanSave, (), false)
  SQ_HOOK_R(bool, SaveGame, (const char* /*name*/, int /*slotKind*/), false)
  SQ_HOOK(LoadGame, (const char* /*path*/))
  SQ_HOOK(RunEnterSector, (int /*sector*/, bool /*flag*/))
  SQ_HOOK(RunNewGame, ())
  SQ_HOOK(UnloadSectorState, (int /*sector*/))

  // ---- Menus (18) ----
  SQ_HOOK(ApplyGammaRamp, ())
  SQ_HOOK_R(bool, GammaPreviewActive, (), false)
  SQ_HOOK(CreateGameStats, ())
  SQ_HOOK(FreeGameStats, ())
  SQ_HOOK(CountPause, ())
  SQ_HOOK(AddHallOfFameEntry, ())

  // ---- Multiplayer and recorder (19) ----
  SQ_HOOK_R(int, RecorderState, (), 0)  // 1 recording, 2 playing back, 3 paused playback
  SQ_HOOK_R(float, RecordedVelocity, (), 1.0f)
  SQ_HOOK(SetRecorderVelocity, (float))
  SQ_HOOK(StopRecorder, ())
  SQ_HOOK(ClearRecorderQueue, ())
  SQ_HOOK(RecordPauseChange, (int /*state*/))
  SQ_HOOK(OptimiseCameraPath, (const char*))
  SQ_HOOK(FreeScenario, ())
  SQ_HOOK(FreeMultiplayerNodes, ())
  SQ_HOOK(BroadcastPauseState, ())
  SQ_HOOK(SyncAllPositions, ())
  SQ_HOOK_R(bool, ScenarioTimeOutPenalty, (), false)
  SQ_HOOK_R(bool, IsSidePlayerPresent, (int /*side*/), true)
  SQ_HOOK(DispatchGameMessage, (GameMessage&))
  SQ_HOOK_R(int, FacePortraitCount, (), 0)

  // ---- Console (20): built; these call it ----
  virtual void CreateConsole();
  virtual void DestroyConsole();
  virtual bool HasConsole();
  virtual bool IsConsoleOpen();
  virtual void DrawConsole(float real);
};

#undef SQ_HOOK
#undef SQ_HOOK_R

// The hooks in use (never null; the do-nothing defaults unless replaced).
ShellHooks& Hooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetShellHooks(ShellHooks* hooks);
