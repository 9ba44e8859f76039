// The shell's calls into the subsystems that are not built yet: each one is
// a named hook tagged with the subsystem it waits for. The defaults answer
// "nothing", "no" or 0 and log that they did (see core/HookTable.h), so the
// shell runs on its own; when a subsystem lands, the composition root fills
// its hooks or the shell calls it directly. Built subsystems are called
// directly, never through here. Tests install a recording subclass: every
// default reports its name through Called(), in call order.
#pragma once
#include <cstdint>
#include "core/HookTable.h"

class WorldObject;
struct Vec3;
struct Matrix4;
struct CameraPath;
struct GameMessage;

class ShellHooks : public HookTable {
 public:
  ShellHooks() : HookTable("ShellHooks") {}

  // ---- Actions and combat ----
  SQ_HOOK(Actions, LoadHandToHandTable, ())
  // The actions' own busy conditions of an idle actor: its busy flag or its
  // hold counter.
  SQ_HOOK_R(Actions, bool, IsHeldByActions, (WorldObject*), false)
  // After travel: the action queue tidied (kind 32 to the end, done actions
  // freed), other sides moved to their queued end, health caught up.
  SQ_HOOK(Actions, CatchUpActorAfterTravel, (WorldObject*, bool /*localSide*/))

  // ---- Tactical AI ----
  SQ_HOOK_R(TacticalAi, bool, IsTacticalAiEnabled, (), true)
  SQ_HOOK_R(TacticalAi, bool, AnySideNeedsAiEveryFrame, (), false)
  SQ_HOOK(TacticalAi, TickTacticalAi, (float /*game*/))
  SQ_HOOK(TacticalAi, FreeTacticalAi, ())
  SQ_HOOK(TacticalAi, PauseActionExecutor, (bool /*paused*/))
  SQ_HOOK(TacticalAi, OnSideRemovedFromAi, (int /*side*/))
  SQ_HOOK(TacticalAi, RemoveFromAiGroup, (WorldObject*))

  // ---- Controller, camera and HUD ----
  SQ_HOOK(Controller, CreateController, ())
  SQ_HOOK(Controller, FreeController, ())
  SQ_HOOK(Controller, ControllerSetMode, (int))
  SQ_HOOK(Controller, ControllerShutdown, ())
  SQ_HOOK(Controller, ControllerSetLastKey, (int))
  SQ_HOOK(Controller, ControllerMiddleButton, (bool))
  SQ_HOOK(Controller, ControllerCapture, (bool))
  SQ_HOOK(Controller, DrawSelectionFrame, ())
  SQ_HOOK(Controller, LoadControllerSprites, ())
  SQ_HOOK(Controller, FreeControllerSprites, ())
  SQ_HOOK(Controller, ClearHoldToShowFlags, ())
  // The main selected actor's position, copied for the controller once a frame.
  SQ_HOOK(Controller, CopySelectedPositionToController, ())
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
  // A click on the HUD's pause (or hard-pause) control; false while the HUD
  // has none to click.
  SQ_HOOK_R(Controller, bool, ClickPauseControl, (bool /*hard*/), false)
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
  SQ_HOOK(Effects, FreeEffectItems, ())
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
  // Runs or suspends the effect item the actor carries (its marker).
  SQ_HOOK(Effects, SetAttachedEffectRunning, (WorldObject*, bool))
  // A marker over a hostile actor nobody has seen for long.
  SQ_HOOK(Effects, AddNoTargetMarker, (WorldObject*))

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
  // Level unload: the level's sounds stop and their groups are emptied.
  SQ_HOOK(Audio, FreeLevelSounds, ())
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
  // The HUD's leave button: the player's squads in the sector's exit zones
  // go to the strategic map.
  SQ_HOOK(Strategic, LeaveSectorSquads, ())
  SQ_HOOK(Strategic, FreeFacePortraits, ())
  SQ_HOOK(Strategic, SetStrategicMapIdle, ())
  SQ_HOOK_R(Strategic, int, CurrentSector, (), -1)
  // The actor has an entry in the global character list.
  SQ_HOOK_R(Strategic, bool, IsInCharacterList, (WorldObject*), false)
  // Every side's members finish their travel.
  SQ_HOOK(Strategic, FinishTravel, ())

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
};

// The hooks in use (never null; the do-nothing defaults unless replaced).
ShellHooks& Hooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetShellHooks(ShellHooks* hooks);
