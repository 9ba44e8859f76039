// The frame driver: one frame of the current frame mode, the health upkeep of
// every live actor, then the deferred commands. The tactical frame reads as
// its phases: the clock's upkeep, the simulation of the level (object lists,
// actors, sides, tactical AI, camera events), then the drawing (picking, the
// scene, the overlays).
#include <cstdio>

#include "Monster/actors/ActorLists.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/ObjectList.h"
#include "Monster/objects/ObjectLists.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "app/ActorDevCommands.h"
#include "app/AppAudio.h"
#include "app/DevModel.h"
#include "app/DevPreview.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/InputRouting.h"
#include "app/LaterCommands.h"
#include "app/SenseDevCommands.h"
#include "app/TalkDevCommands.h"
#include "app/TimeManager.h"
#include "audio/SoundTables.h"
#include "console/Console.h"
#include "core/Colour.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "ui/ScreenManager.h"
#include "world/Fog.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/SceneObject.h"
#include "world/ShadowMap.h"
#include "world/SkyManager.h"
#include "world/World.h"

namespace {

// Automatic-camera events and their flags ("AutoCamera.cfg").
constexpr int kCamOutOfActions = 1;
constexpr int kCamNewSound = 10;  // also the contact hint after a long quiet
constexpr int kCamFlagDrawShortcut = 4;
constexpr int kCamFlagPause = 8;
constexpr float kNoEnemyHint = 45.0f;

template <class F>
void ForEachMember(GameSide* side, F&& f) {
  if (!side) return;
  for (SafeListIter it(side->m_Members); it.Next();) f(it.As<WorldObject>());
}

bool SelectedIsPlanning() { return ::IsMainSelectedPlanning(MainSelected()); }

void DrawFps() {
  DrawMusicDebug();
  if (!gApp->m_ShowFps || !gTimeManager) return;
  char text[32];
  std::snprintf(text, sizeof text, "FPS:%.1f", double(gTimeManager->m_Fps));
  QueueText2D(2, 0, text, kArgbWhite, 3);
}

// The frame's 2D overlay ends with the console over everything queued so far.
void DrawConsoleAndOverlay(float real) {
  if (HasConsole()) ConsoleDraw(real);
  FlushOverlay();
  DrawDevModel(real);
  DrawDevPreview(real);
}

void UpdateAllSides(float dt, float scaled) {
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    ObjectList::UpdateActors(gMultiPlayer->Side(s)->m_Members, dt, scaled);
}

void SidePass(float tickArg) {
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    ObjectList::UpdateSide(gMultiPlayer->Side(s)->m_Members, tickArg, s);
}

void StepList(SafeList* l, float arg) {
  if (l) ObjectList::StepAll(*l, arg);
}
void TickList(SafeList* l, float arg) {
  if (l) ObjectList::TickAll(*l, arg);
}
void PurgeList(SafeList* l) {
  if (l) PurgeRemovedObjects(*l);
}

// The scene objects of the level keep a list of their own: a pushed one
// moves until it comes to rest (and then takes its marks along).
void StepSceneObjects(float game) {
  const std::vector<SceneObject*> objects = SceneObjects();
  for (SceneObject* o : objects) {
    if (o->m_PhysicsActive) o->Step(game);
    o->Tick(game);
  }
}

// ---- upkeep of the clock's side ----

// Key places, the slow-motion ramp, the hard-pause countdown, voice phrases,
// animated textures, ambience and the day and night lightmaps.
void TacticalUpkeep(GameApplication& app, float real, float game) {
  ShellHooks& h = Hooks();
  if (!ScreenManager::IsModal()) h.CheckKeyPlaces();
  h.UpdateScriptSectorName(false);
  gTimeManager->StepSlowMotion(game);
  Pauser& pauser = app.m_Pauser;
  if (pauser.m_HardPauseCountdown > 0) {
    pauser.m_HardPauseCountdown -= game;
    if (pauser.m_HardPauseCountdown < 0) pauser.RequestHardPause(true);
  }
  h.TickPhrases();
  AnimateTextures(real);
  h.AmbienceFade(game);
  // Drawn from the sound code's generator: how often birds sing must not
  // move the game's draws.
  if (SoundRandomFloat() < real * 0.01f && HUDState == ScreenId::MainHud) h.PlayEnvironmentSound();
  UpdateAlternateLighting();
}

// ---- simulation ----

// Hostile sides that stay out of sight for long get the player a hint, and
// the game waits in hard pause for the player to look.
void NoEnemySeen(GameApplication& app, float game) {
  ShellHooks& h = Hooks();
  int local = gMultiPlayer->LocalSideIndex();
  bool anyMembers = false, seen = false;
  ZMonster* first = nullptr;
  for (int s = 0; s < gMultiPlayer->SideCount() && !seen; ++s) {
    if (s == local || gMultiPlayer->Attitude(s, local) != atHostile) continue;
    ForEachMember(gMultiPlayer->Side(s), [&](WorldObject* o) {
      ZMonster* a = AsActor(o);
      if (!a) return;
      anyMembers = true;
      if (!first) first = a;
      if (local >= 0 && local < ZMonster::kSides && a->m_Perception.SeenBySide[local]) seen = true;
    });
  }
  if (seen || !anyMembers) {
    app.m_NoEnemyTimer = 0;
    return;
  }
  app.m_NoEnemyTimer += game;
  if (app.m_NoEnemyTimer <= kNoEnemyHint) return;
  app.m_NoEnemyTimer = 0;
  h.AddNoTargetMarker(first);
  h.AutoCameraSetFlag(kCamNewSound, kCamFlagDrawShortcut);
  Vec3 pos = first->m_Position;
  pos.y += 1.0f;
  h.AutoCameraPost(kCamNewSound, 0.0f, first, 6.0f, &pos);
  LogInfo("No enemy seen for %.0f s: the game waits in hard pause (the Pause key or \"dev_pause off\" goes on)",
          double(kNoEnemyHint));
  app.m_Pauser.RequestHardPause(true);
}

// The paused level still takes its zero steps: objects settle their state and
// the side passes keep portraits and seen flags up to date.
void SimulatePaused(GameApplication& app, float scaled) {
  StepList(app.m_Objects, 0);
  StepList(app.m_GroundObjects, 0);
  TickList(app.m_GroundObjects, 0);
  TickList(app.m_Mines, 0);
  TickList(app.m_SmallCovers, 0);
  UpdateSpotting(0);
  UpdateAllSides(0, scaled);
  if (app.m_DeadActors) ObjectList::UpdateActors(*app.m_DeadActors, 0, scaled);
  SidePass(0);
}

// False when the strategic tick started a level change: the frame ends.
bool SimulateRunning(GameApplication& app, float game, float scaled) {
  ShellHooks& h = Hooks();
  if (!IsMultiplayerGame() && h.RecorderState() != 2 && HUDState != ScreenId::RecorderPanel && h.HasStrategicWorld()) {
    h.StrategicTick(game);
    if (app.IsLevelChanging()) return false;
  }
  StepList(app.m_Objects, game);
  StepList(app.m_GroundObjects, game);
  TickList(app.m_GroundObjects, game);
  TickList(app.m_Mines, game);
  StepList(app.m_SmallCovers, game);
  TickList(app.m_SmallCovers, game);
  StepSceneObjects(game);
  UpdateSpotting(game);
  UpdateAllSides(game, scaled);
  if (app.m_DeadActors) {
    ObjectList::UpdateActors(*app.m_DeadActors, game, scaled);
    for (SafeListIter it(*app.m_DeadActors); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) a->m_Vitals.TimeIAmDead += game;
  }
  SidePass(game);

  if (h.IsTacticalAiEnabled()) {
    if (h.AnySideNeedsAiEveryFrame()) {
      h.TickTacticalAi(game);
    } else {
      app.m_TacticalAiTimer -= game;
      if (app.m_TacticalAiTimer <= 0) {
        h.TickTacticalAi(game);
        app.m_TacticalAiTimer = 3.0f + 5.0f * RandomFloat();
      }
    }
  }
  int recorder = h.RecorderState();
  if (!IsMultiplayerGame() && recorder != 2 && recorder != 3) NoEnemySeen(app, game);
  return true;
}

// The level's object lists, every side's actors, the side passes and the
// tactical AI; skipped while incoming messages are applied and on screens
// without the level. False when a level change ended the frame.
bool SimulateLevel(GameApplication& app, float game, float scaled) {
  ShellHooks& h = Hooks();
  // The scene screens, the dialogue and the strategic map.
  bool screenSimulates = IsSceneScreen(HUDState) || HUDState == ScreenId::Talk || HUDState == ScreenId::StrategicMap;
  if (!screenSimulates || !gMultiPlayer || gMultiPlayer->m_Dispatching) return true;
  if (HUDState == ScreenId::MultiplayerWait) game = 0;
  const Pauser& pauser = app.m_Pauser;
  bool anyPause = pauser.m_Pause || pauser.m_HardPause || pauser.m_SystemPause;
  // Order planning in hard pause runs the level on, with the paused step.
  if (!pauser.m_Slomo && anyPause && !SelectedIsPlanning())
    SimulatePaused(app, scaled);
  else if (!SimulateRunning(app, game, scaled))
    return false;
  PurgeList(app.m_Objects);
  PurgeList(app.m_GroundObjects);
  PurgeList(app.m_Mines);
  TickList(app.m_Objects, game);
  h.CopySelectedPositionToController();
  return true;
}

// Mercenaries that run out of orders bring the camera and, when the player
// asked for it, the pause. Only that automatic pause is lifted here again:
// a pause of the player's own stands while everyone has orders.
void IdleMercenaries(GameApplication& app) {
  if (!gMultiPlayer || gMultiPlayer->m_MatchPhase != 2 || HUDState != ScreenId::MainHud) return;
  ShellHooks& h = Hooks();
  Pauser& pauser = app.m_Pauser;
  int local = gMultiPlayer->LocalSideIndex();
  bool paused = pauser.IsPaused();
  const int flags = h.AutoCameraFlags(kCamOutOfActions);
  const bool autoPause = (flags & kCamFlagPause) != 0;
  if (gMultiPlayer->CountHostileActors(local) == 0) {
    if (paused && autoPause) pauser.RequestPause(false);
    return;
  }
  bool anyFree = false;
  ForEachMember(gMultiPlayer->LocalSide(), [&](WorldObject* o) {
    ZMonster* a = AsActor(o);
    if (!a) return;
    if (a->m_Queue.Actions || a->IsDead() || a->IsIncapacitated() || h.IsHeldByActions(a)) {
      a->m_Queue.m_MarkedBusy = 1;
      return;
    }
    if (a->m_Queue.m_MarkedBusy) {
      h.AutoCameraPost(kCamOutOfActions, app.m_TimeBeforeSwitchToPaused, a, (flags & kCamFlagPause) ? 3.0f : 0.0f,
                       nullptr);
      a->m_Queue.m_MarkedBusy = 0;
    }
    anyFree = true;
  });
  if (anyFree && !paused && autoPause) pauser.RequestPause(true);
  if (paused && !anyFree && autoPause) pauser.RequestPause(false);
}

// The camera's side of the frame: the selected actor's marker, idle
// mercenaries and the automatic camera.
void CameraEvents(GameApplication& app, float real, float game) {
  ShellHooks& h = Hooks();
  if (ZMonster* selected = MainSelected())
    h.SetAttachedEffectRunning(selected, gMultiPlayer && gMultiPlayer->m_MatchPhase == 2);
  IdleMercenaries(app);
  if (HUDState == ScreenId::MainHud && !SelectedIsPlanning()) h.AutoCameraUpdate(game, real);
}

// ---- drawing ----

// The pause the player cannot miss (until the HUD shows its own signs): a
// panel names it, and a line says which key goes on.
void DrawPauseSign(GameApplication& app) {
  if (HUDState != ScreenId::MainHud || IsMultiplayerGame() || !CurrentWorld() ||
      (MainHud::Instance() && MainHud::Instance()->ShowsPauseSigns()))
    return;
  app.m_Pauser.DrawLocalPauseSign();
}

// The level scene with its sky, effects, fog and lights.
void DrawLevelScene(float real, float game) {
  ShellHooks& h = Hooks();
  if (gSkyManager) gSkyManager->Render(game, false);
  h.TickEffects(game, real);
  if (gFog && gFog->enabled) gFog->Render(game);
  QueueActorDevOverlay();
  QueueSenseDevOverlay(real);
  QueueKeyPlaceDevOverlay();
  World* w = CurrentWorld();
  // Coronas and beams are queued by the lights' update; after the scene they
  // would be freed with the frame's batches before anyone drew them.
  if (w && gLightManager) gLightManager->Update(real);
  if (w) {
    w->Render();
    hud::DrawViewArea();
  } else {
    DrawWorldQueues();
  }
  if (gRender.device) gRender.device->SetRenderState(plat::d3d::D3DRS_FOGENABLE, 0);
}

void DrawTactical(GameApplication& app, FrameMode modeAtStart, float real) {
  ShellHooks& h = Hooks();
  h.CursorPicking();
  app.BeginFrame();
  h.UpdateViewMatrix();
  if (gShadowMap && CurrentWorld()) gShadowMap->Update(app.m_InScene);
  // A switch to the map during this frame draws the map already.
  if (GameState == FrameMode::Strategic && modeAtStart != FrameMode::Strategic)
    app.RenderStrategic();
  else
    app.RenderTactical();
  if (HUDState == ScreenId::MainHud) h.DrawSelectionOverlays();
  DrawPauseSign(app);
  h.DrawSmoke();
  DrawConsoleAndOverlay(real);
  h.DrawHudOverlayWindow();
  app.EndFrame();
  h.AutoSaveTick();
}

}  // namespace

void FrameStep() {
  GameApplication& app = *gApp;
  if (VerboseLogFrames >= 0)
    --VerboseLogFrames;
  else
    VerboseLogging = false;
  ScreenManager::DeletePrevious();
  if (gTimeManager) gTimeManager->Update(!ScreenManager::IsModal());

  switch (GameState) {
    case FrameMode::Menus:
      MenuFrame();
      break;
    case FrameMode::Tactical:
      TacticalFrame();
      break;
    case FrameMode::Strategic:
      // A network game has no strategic simulation: the level keeps running
      // under the map.
      if (IsMultiplayerGame())
        TacticalFrame();
      else
        StrategicFrame();
      break;
    default:
      break;
  }
  if (ScreenManager::IsModal()) return;
  float game = gTimeManager ? gTimeManager->m_GameStep : 0.0f;
  if (game > 0 && gMultiPlayer) {
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      ForEachMember(gMultiPlayer->Side(s), [&](WorldObject* o) {
        if (ZMonster* a = AsActor(o); a && !a->IsDead()) a->BodyInfo.Update(game);
      });
  }
  if (ScreenManager::IsModal()) return;
  // Lines of a command file that wait on the game's clock ("dev_after").
  if (CurrentWorld()) TickLaterCommands(game);
  app.ProcessCommands();
}

void GameApplication::ModalFrame() {
  const bool outer = m_InScene && m_Device;
  if (outer) {
    m_Device->EndScene();
    m_InScene = false;
  }
  ::FrameStep();
  if (outer && m_Device) m_InScene = plat::d3d::Succeeded(m_Device->BeginScene());
}

void TacticalFrame() {
  GameApplication& app = *gApp;
  TimeManager& clock = *gTimeManager;
  const float real = clock.m_RealStep;
  const float game = clock.m_GameStep;
  const float scaled = clock.Velocity() * real;
  // The frame mode this frame began in: a screen switch inside it changes
  // GameState through SetGameState alone.
  const FrameMode mode = GameState;

  TacticalUpkeep(app, real, game);
  if (!SimulateLevel(app, game, scaled)) return;
  CameraEvents(app, real, game);
  DrawTactical(app, mode, real);
}

void GameApplication::RenderTactical() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  FollowSystemCursor();
  if (m_ReleasePending) RouteInputCode(-1);
  ScreenManager::Draw(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  DrawFps();
  if (HUDState == ScreenId::StrategicMap)
    h.TickEffects(game, real);
  else if (HUDState != ScreenId::Trade)
    DrawLevelScene(real, game);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  h.UpdateViewMatrix();
}

void StrategicFrame() {
  GameApplication& app = *gApp;
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  float scaled = gTimeManager->Velocity() * real;
  AnimateTextures(real);
  if (app.m_ReleasePending) RouteInputCode(-1);
  h.TickPhrases();
  if (!app.m_Pauser.m_SystemPause) {
    h.StrategicTick(game);
    if (app.IsLevelChanging()) return;
    if (GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr)
      ObjectList::UpdateActors(local->m_Members, game, scaled);
  }
  PurgeList(app.m_Objects);
  PurgeList(app.m_GroundObjects);
  PurgeList(app.m_Mines);
  app.RenderStrategic();
  h.UpdateScriptSectorName(false);
}

void GameApplication::RenderStrategic() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  h.UpdateViewMatrix();
  FollowSystemCursor();
  if (m_ReleasePending) RouteInputCode(-1);
  h.TickEffects(game, real);
  if (m_DoFlash)
    m_DoFlash = false;
  else
    ScreenManager::Draw(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  BeginFrame();
  WorldQuadQueue::FreeAll();
  DrawFps();
  DrawConsoleAndOverlay(real);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  h.DrawHudOverlayWindow();
  EndFrame();
}

void MenuFrame() {
  ShellHooks& h = Hooks();
  if (HUDState == ScreenId::OptionsSystem && h.GammaPreviewActive()) h.ApplyGammaRamp();
  AnimateTextures(gTimeManager->m_RealStep);
  gApp->RenderMenu();
}

void GameApplication::RenderMenu() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  h.UpdateViewMatrix();
  FollowSystemCursor();
  ScreenManager::Draw(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  BeginFrame();
  h.TickEffects(game, real);
  DrawFps();
  DrawConsoleAndOverlay(real);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  WorldQuadQueue::FreeAll();
  EndFrame();
}
