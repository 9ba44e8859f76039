// The frame driver: one frame of the current frame mode, the health upkeep of
// every live actor, then the deferred commands.
#include <cstdio>

#include "Monster/objects/ActorInterface.h"
#include "Monster/objects/ObjectList.h"
#include "MultiPlayer/Manager.h"
#include "app/ActorDevCommands.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/SenseDevCommands.h"
#include "app/TimeManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "platform/d3d/Device.h"
#include "world/SceneObject.h"

namespace {

// Automatic-camera events and their flags ("AutoCamera.cfg").
constexpr int kCamOutOfActions = 1;
constexpr int kCamNewSound = 10;  // also the contact hint after a long quiet
constexpr int kCamFlagDrawShortcut = 4;
constexpr int kCamFlagPause = 8;
constexpr float kNoEnemyHint = 45.0f;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

template <class F>
void ForEachMember(GameSide* side, F&& f) {
  if (!side) return;
  for (SafeListIter it(side->m_Members); it.Next();) f(it.As<WorldObject>());
}

bool IsDead(WorldObject* a) { return WorldObjectHooks::Get().isDead(a); }

void DrawFps() {
  if (!gApp->m_ShowFps || !gTimeManager) return;
  char text[32];
  std::snprintf(text, sizeof text, "FPS:%.1f", double(gTimeManager->m_Fps));
  Hooks().DrawOverlayText(text, 2, 0, kWhite, 3);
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

// The scene objects of the level keep a list of their own: a pushed one
// moves until it comes to rest (and then takes its marks along).
void StepSceneObjects(float game) {
  const std::vector<SceneObject*> objects = SceneObjects();
  for (SceneObject* o : objects) {
    if (o->m_PhysicsActive) o->Step(game);
    o->Tick(game);
  }
}

// Hostile sides that stay out of sight for long get the player a hint.
void NoEnemySeen(GameApplication& app, float game) {
  ShellHooks& h = Hooks();
  int local = gMultiPlayer->LocalSideIndex();
  bool anyMembers = false, seen = false;
  WorldObject* first = nullptr;
  for (int s = 0; s < gMultiPlayer->SideCount() && !seen; ++s) {
    if (s == local || gMultiPlayer->Attitude(s, local) != atHostile) continue;
    ForEachMember(gMultiPlayer->Side(s), [&](WorldObject* a) {
      anyMembers = true;
      if (!first) first = a;
      if (h.SideSeesActor(local, a)) seen = true;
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
  Vec3 pos;
  h.ActorPosition(first, &pos);
  pos.y += 1.0f;
  h.AutoCameraPost(kCamNewSound, 0.0f, first, 6.0f, &pos);
  app.m_Pauser.RequestHardPause(true);
}

}  // namespace

void FrameStep() {
  GameApplication& app = *gApp;
  ShellHooks& h = Hooks();
  if (VerboseLogFrames >= 0)
    --VerboseLogFrames;
  else
    VerboseLogging = false;
  h.DeletePendingScreen();
  if (gTimeManager) gTimeManager->Update(!h.IsModalLoopRunning());

  switch (GameState) {
    case gsMenus:
      MenuFrame();
      break;
    case gsTactical:
      TacticalFrame();
      break;
    case gsStrategic:
      if (GameType == gtMultiplayer) {
        // A network game has no strategic simulation: the level keeps running.
        GameState = gsTactical;
        TacticalFrame();
        GameState = gsStrategic;
      } else {
        StrategicFrame();
      }
      break;
    default:
      break;
  }
  if (h.IsModalLoopRunning()) return;
  float game = gTimeManager ? gTimeManager->m_GameStep : 0.0f;
  if (game > 0 && gMultiPlayer) {
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      ForEachMember(gMultiPlayer->Side(s), [&](WorldObject* a) {
        if (!IsDead(a)) h.BodyUpdate(a, game);
      });
  }
  if (h.IsModalLoopRunning()) return;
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
  ShellHooks& h = Hooks();
  TimeManager& clock = *gTimeManager;
  float real = clock.m_RealStep;
  float game = clock.m_GameStep;
  float scaled = clock.Velocity() * real;

  if (!h.IsModalLoopRunning()) h.CheckKeyPlaces();
  h.UpdateScriptSectorName(false);
  clock.StepSlowMotion(game);
  Pauser& pauser = app.m_Pauser;
  if (pauser.m_HardPauseCountdown > 0) {
    pauser.m_HardPauseCountdown -= game;
    if (pauser.m_HardPauseCountdown < 0) pauser.RequestHardPause(true);
  }
  h.TickPhrases();
  h.AnimateTextures(real);
  h.AmbienceFade(game);
  if (RandomFloat() < real * 0.01f && HUDState == 0) h.PlayEnvironmentSound();
  h.UpdateAlternateLighting();

  bool screenSimulates =
      HUDState == 0 || HUDState == 1 || HUDState == 3 || HUDState == 20 || HUDState == 24 || HUDState == 26;
  bool simulate = screenSimulates && gMultiPlayer && !gMultiPlayer->m_Dispatching;
  if (simulate) {
    if (HUDState == 20) game = 0;
    bool anyPause = pauser.m_Pause || pauser.m_HardPause || pauser.m_SystemPause;
    bool paused = !pauser.m_Slomo && anyPause && !h.IsMainSelectedPlanning();
    if (paused) {
      StepList(app.m_Objects, 0);
      StepList(app.m_GroundObjects, 0);
      TickList(app.m_GroundObjects, 0);
      TickList(app.m_Mines, 0);
      TickList(app.m_SmallCovers, 0);
      h.UpdateTrapChecks(0);
      UpdateAllSides(0, scaled);
      if (app.m_DeadActors) ObjectList::UpdateActors(*app.m_DeadActors, 0, scaled);
      SidePass(0);
    } else {
      if (GameType != gtMultiplayer && h.RecorderState() != 2 && HUDState != 26 && h.HasStrategicWorld()) {
        h.StrategicTick(game);
        if (app.IsLevelChanging()) return;
      }
      StepList(app.m_Objects, game);
      StepList(app.m_GroundObjects, game);
      TickList(app.m_GroundObjects, game);
      TickList(app.m_Mines, game);
      StepList(app.m_SmallCovers, game);
      TickList(app.m_SmallCovers, game);
      StepSceneObjects(game);
      h.UpdateTrapChecks(game);
      UpdateAllSides(game, scaled);
      if (app.m_DeadActors) {
        ObjectList::UpdateActors(*app.m_DeadActors, game, scaled);
        for (SafeListIter it(*app.m_DeadActors); it.Next();) h.GrowTimeSinceDeath(it.As<WorldObject>(), game);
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
      if (GameType != gtMultiplayer && recorder != 2 && recorder != 3) NoEnemySeen(app, game);
    }
    h.PurgeRemoved(app.m_Objects);
    h.PurgeRemoved(app.m_GroundObjects);
    h.PurgeRemoved(app.m_Mines);
    TickList(app.m_Objects, game);
    h.CopySelectedPositionToController();
  }

  if (WorldObject* selected = h.MainSelectedActor())
    h.SetAttachedEffectRunning(selected, gMultiPlayer && gMultiPlayer->m_MatchPhase == 2);

  // Drawing.
  h.CursorPicking();
  app.BeginFrame();
  h.UpdateViewMatrix();
  if (h.HasShadowRenderer()) h.RenderShadowMap();
  if (GameState == gsStrategic)
    app.RenderStrategic();
  else
    app.RenderTactical();
  if (HUDState == 0) h.DrawSelectionOverlays();
  h.DrawSmoke();
  if (h.HasConsole()) h.DrawConsole(real);
  h.FlushOverlay();
  h.DrawDeveloperModel(real);
  h.DrawHudOverlayWindow();
  app.EndFrame();
  h.AutoSaveTick();

  if (app.m_DeadActors)
    for (SafeListIter it(*app.m_DeadActors); it.Next();) h.ResetDeadActorFrameValue(it.As<WorldObject>());
}

void GameApplication::RenderTactical() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  h.ControllerMouse();
  if (m_ReleasePending) h.ControllerInput(-1);
  h.UpdateScreen(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  DrawFps();

  // Mercenaries that run out of orders bring the camera and, when the player
  // asked for it, the pause.
  if (gMultiPlayer && gMultiPlayer->m_MatchPhase == 2 && HUDState == 0) {
    int local = gMultiPlayer->LocalSideIndex();
    bool paused = m_Pauser.IsPaused();
    if (gMultiPlayer->CountHostileActors(local) > 0) {
      int flags = h.AutoCameraFlags(kCamOutOfActions);
      bool anyFree = false;
      ForEachMember(gMultiPlayer->LocalSide(), [&](WorldObject* a) {
        if (h.IsActorBusy(a)) {
          h.SetMarkedBusy(a, true);
          return;
        }
        if (h.IsMarkedBusy(a)) {
          h.AutoCameraPost(kCamOutOfActions, m_TimeBeforeSwitchToPaused, a, (flags & kCamFlagPause) ? 3.0f : 0.0f,
                           nullptr);
          h.SetMarkedBusy(a, false);
        }
        anyFree = true;
      });
      if (anyFree && !paused && (flags & kCamFlagPause)) m_Pauser.RequestPause(true);
      if (paused && !anyFree) m_Pauser.RequestPause(false);
    } else if (paused) {
      m_Pauser.RequestPause(false);
    }
  }

  if (HUDState == 0 && !h.IsMainSelectedPlanning()) h.AutoCameraUpdate(game, real);

  if (HUDState == 5) {
    // Nothing of the world.
  } else if (HUDState == 3) {
    h.TickEffects(game, real);
  } else {
    h.RenderSky(game);
    h.TickEffects(game, real);
    if (h.IsFogOn()) h.RenderFog(game);
    QueueActorDevOverlay();
    QueueSenseDevOverlay(real);
    h.RenderScene();
    h.FogOff();
    h.UpdateLights(real);
  }
  h.FreeRenderBatches();
  h.FlushWorldQuads();
  h.UpdateViewMatrix();
}

void StrategicFrame() {
  GameApplication& app = *gApp;
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  float scaled = gTimeManager->Velocity() * real;
  h.AnimateTextures(real);
  if (app.m_ReleasePending) h.ControllerInput(-1);
  h.TickPhrases();
  if (!app.m_Pauser.m_SystemPause) {
    h.StrategicTick(game);
    if (app.IsLevelChanging()) return;
    if (GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr)
      ObjectList::UpdateActors(local->m_Members, game, scaled);
  }
  if (app.m_Objects) h.PurgeRemoved(app.m_Objects);
  if (app.m_GroundObjects) h.PurgeRemoved(app.m_GroundObjects);
  if (app.m_Mines) h.PurgeRemoved(app.m_Mines);
  app.RenderStrategic();
  h.UpdateScriptSectorName(false);
}

void GameApplication::RenderStrategic() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  h.UpdateViewMatrix();
  h.ControllerMouse();
  if (m_ReleasePending) h.ControllerInput(-1);
  h.TickEffects(game, real);
  if (m_DoFlash)
    m_DoFlash = false;
  else
    h.UpdateScreen(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  BeginFrame();
  h.FlushWorldQuads();
  DrawFps();
  if (h.HasConsole()) h.DrawConsole(real);
  h.FlushOverlay();
  h.DrawDeveloperModel(real);
  h.FreeRenderBatches();
  h.FlushWorldQuads();
  h.DrawHudOverlayWindow();
  EndFrame();
}

void MenuFrame() {
  ShellHooks& h = Hooks();
  if (HUDState == 10 && h.GammaPreviewActive()) h.ApplyGammaRamp();
  h.AnimateTextures(gTimeManager->m_RealStep);
  gApp->RenderMenu();
}

void GameApplication::RenderMenu() {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  h.UpdateViewMatrix();
  h.ControllerMouse();
  h.UpdateScreen(real);
  h.MusicTick(real);
  h.DrawSelectionFrame();
  BeginFrame();
  h.TickEffects(game, real);
  DrawFps();
  if (h.HasConsole()) h.DrawConsole(real);
  h.FlushOverlay();
  h.DrawDeveloperModel(real);
  h.FreeRenderBatches();
  h.FlushWorldQuads();
  h.FlushWorldQuads();
  EndFrame();
}
