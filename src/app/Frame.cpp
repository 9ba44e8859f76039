// The frame driver. A frame simulates, then draws: the clock's step, the
// current frame mode's simulation (for the tactical screens: the clock's
// upkeep, the level's object lists, actors, sides and tactical AI, the camera
// events, the cursor's pick and input, the music, the sky, the effects and
// the lights), the body upkeep; then the drawing of what that left; then the
// autosave check and the deferred commands. StepFrame runs the same frame
// without the drawing (no device call), DrawFrame draws without stepping.
#include <cstdio>

#include "Monster/actors/ActorLists.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/ActorDevCommands.h"
#include "app/AiDevCommands.h"
#include "app/AppAudio.h"
#include "app/AppHudHooks.h"
#include "app/AppScenario.h"
#include "app/DevModel.h"
#include "app/DevPreview.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/GraphDevCommands.h"
#include "app/Hooks.h"
#include "app/InputRouting.h"
#include "app/LaterCommands.h"
#include "app/SenseDevCommands.h"
#include "app/TalkDevCommands.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "audio/Noise.h"
#include "audio/Phrases.h"
#include "audio/SoundTables.h"
#include "console/Console.h"
#include "console/StdinConsole.h"
#include "core/Colour.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/Smoke.h"
#include "game/GameModes.h"
#include "inventory/windows/ClipBox.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "menus/OptionsPages.h"
#include "objects/ObjectList.h"
#include "objects/ObjectLists.h"
#include "platform/d3d/Device.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestState.h"
#include "render/MaterialShaders.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "strategic/StrategicWorld.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/NameLabels.h"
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
  DrawItemInfoModel(real);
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

// The effect list's step: a zero game step holds what pauses.
void StepEffectList(float game, float real) {
  if (gEffectManager) gEffectManager->Tick(game, real);
}

// The main selected actor's name label runs only in a match's playing phase.
void RunNameLabel(ZMonster* actor, bool running) {
  EffItem* label = TheNameLabels().LabelEffect(*actor);
  if (label && gEffectManager && gEffectManager->Contains(label) && (label->List() == 0) != running)
    label->SetRunning(running);
}

// ---- upkeep of the clock's side ----

// Key places, the slow-motion ramp, the hard-pause countdown, voice phrases,
// animated textures, ambience and the day and night lightmaps.
void TacticalUpkeep(GameApplication& app, float real, float game) {
  if (!ScreenManager::IsModal()) ::CheckKeyPlaces();
  ::UpdateScriptSectorName(false);
  gTimeManager->StepSlowMotion(game);
  Pauser& pauser = app.m_Pauser;
  if (pauser.m_HardPauseCountdown > 0) {
    pauser.m_HardPauseCountdown -= game;
    if (pauser.m_HardPauseCountdown < 0) pauser.RequestHardPause(true);
  }
  if (gPhraseManager) gPhraseManager->Tick();
  AnimateTextures(real);
  gEnvironmentSounds.Decay(game);
  // Drawn from the sound code's generator: how often birds sing must not
  // move the game's draws.
  if (SoundRandomFloat() < real * 0.01f && HUDState == ScreenId::MainHud) gEnvironmentSounds.Play();
  UpdateAlternateLighting();
}

// ---- simulation ----

// Hostile sides that stay out of sight for long get the player a hint, and
// the game waits in hard pause for the player to look.
void NoEnemySeen(GameApplication& app, float game) {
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
      if (senses::IsSeenBy(*a, local)) seen = true;
    });
  }
  if (seen || !anyMembers) {
    app.m_NoEnemyTimer = 0;
    return;
  }
  app.m_NoEnemyTimer += game;
  if (app.m_NoEnemyTimer <= kNoEnemyHint) return;
  app.m_NoEnemyTimer = 0;
  AddHeardMarker(*first);
  autocam_shell::SetFlag(kCamNewSound, kCamFlagDrawShortcut);
  Vec3 pos = first->m_Position;
  pos.y += 1.0f;
  autocam_shell::QueueEvent(0.0f, 0.0f, kCamNewSound, first, nullptr, 6.0f, &pos);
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
  if (!IsMultiplayerGame() && TheRecorder().GetState() != GamePlayRecorder::kPlaying &&
      HUDState != ScreenId::RecorderPanel && ::HasStrategicWorld()) {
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
  if (!IsMultiplayerGame() && !TheRecorder().IsPlayingBack()) NoEnemySeen(app, game);
  return true;
}

// The level's object lists, every side's actors, the side passes and the
// tactical AI; skipped while incoming messages are applied and on screens
// without the level. False when a level change ended the frame.
bool SimulateLevel(GameApplication& app, float game, float scaled) {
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
  controller_shell::CopySelectedPosition();
  return true;
}

// Mercenaries that run out of orders bring the camera and, when the player
// asked for it, the pause. Only that automatic pause is lifted here again:
// a pause of the player's own stands while everyone has orders.
void IdleMercenaries(GameApplication& app) {
  if (!gMultiPlayer || gMultiPlayer->m_MatchPhase != 2 || HUDState != ScreenId::MainHud) return;
  Pauser& pauser = app.m_Pauser;
  int local = gMultiPlayer->LocalSideIndex();
  bool paused = pauser.IsPaused();
  const int flags = autocam_shell::Flags(kCamOutOfActions);
  const bool autoPause = (flags & kCamFlagPause) != 0;
  if (gMultiPlayer->CountHostileActors(local) == 0) {
    if (paused && autoPause) pauser.RequestPause(false);
    return;
  }
  bool anyFree = false;
  ForEachMember(gMultiPlayer->LocalSide(), [&](WorldObject* o) {
    ZMonster* a = AsActor(o);
    if (!a) return;
    if (a->m_Queue.Actions || a->IsDead() || a->IsIncapacitated() || a->m_Aim.BulletsInFlight > 0) {
      a->m_Queue.m_MarkedBusy = 1;
      return;
    }
    if (a->m_Queue.m_MarkedBusy) {
      autocam_shell::QueueEvent(0.0f, app.m_TimeBeforeSwitchToPaused, kCamOutOfActions, a, nullptr,
                                (flags & kCamFlagPause) ? 3.0f : 0.0f, nullptr);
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
  if (ZMonster* selected = MainSelected()) RunNameLabel(selected, gMultiPlayer && gMultiPlayer->m_MatchPhase == 2);
  IdleMercenaries(app);
  if (HUDState == ScreenId::MainHud && !SelectedIsPlanning()) autocam_shell::Update(game, real);
}

// The frame's input: the point under the cursor with this frame's camera,
// the cursor followed, a pending button release routed. It comes after the
// camera events (which move the camera) and before the effects' step.
void FrameInput(GameApplication& app, bool pick) {
  if (pick) controller_shell::CursorPicking();
  FollowSystemCursor();
  if (app.m_ReleasePending) RouteInputCode(InputCode::ButtonRelease);
}

void StepMusic(float real) {
  if (gMusicManager) gMusicManager->Tick(real);
}

// What moves with real time on the level's screen: the lights and their
// coronas (by the camera of this frame), the zones' dots, the lightning
// projection, the check place's ring and the throw's arc. The drawing shows
// them as they stand, so a state drawn twice looks the same.
void StepLevelLooks(float real) {
  World* w = CurrentWorld();
  if (w && gLightManager) {
    gLightManager->Step();
    gLightManager->StepCoronas(real);
  }
  if (w) w->StepScene(real);
  MaterialShaders::StepLightning(real);
  StepCheckPlaceRing(real);
  controller_shell::StepThrowArc(real);
  StepSenseDevOverlay(real);
}

// What the frame's simulation leaves to its drawing and to the upkeep after it.
struct FramePhase {
  FrameMode modeAtStart = FrameMode::Menus;
  bool draw = true;          // false: a level change ended the frame
  bool autoSave = false;     // a tactical frame ends with the autosave check
  float gameSinceDrawn = 0;  // game time the sky and fog have not seen drawn yet
  float gameInFrame = 0;     // game time of the frame's passes
};
// The passes of one playback frame: the frame ends on each record's time.
constexpr int kMostPlaybackPasses = 16;
FramePhase gFramePhase;

// The tactical frame's simulation: the clock's upkeep, the level, the camera
// events, the input, the music, the effects and the lights. False when a
// level change ended the frame.
bool SimulateTacticalFrame(GameApplication& app) {
  TimeManager& clock = *gTimeManager;
  const float real = clock.m_RealStep;
  const float game = clock.m_GameStep;
  const float scaled = clock.Velocity() * real;
  TacticalUpkeep(app, real, game);
  // What the actors do this frame is recorded at its start.
  TheRecorder().SetActorUpdate(true);
  const bool levelGoesOn = SimulateLevel(app, game, scaled);
  TheRecorder().SetActorUpdate(false);
  if (!levelGoesOn) return false;
  CameraEvents(app, real, game);
  FrameInput(app, true);
  // The HUD's pause signs follow the pause record, after this frame's keys.
  app.m_Pauser.UpdatePauseWidgets();
  // The magazine window follows the mercenary's pockets.
  ClipBoxFrame();
  StepMusic(real);
  // The effects step with the camera the frame will be drawn from (bullet
  // streaks and labels keep their size on screen).
  app.SyncRenderContext();
  // The sky moves where the level is shown; the trade screen holds the
  // level's effects too.
  const bool levelShown = HUDState != ScreenId::StrategicMap && HUDState != ScreenId::Trade;
  if (levelShown && gSkyManager) gSkyManager->Step(game);
  if (HUDState != ScreenId::Trade) StepEffectList(game, real);
  StepLevelLooks(real);
  return true;
}

// The strategic map's simulation: its tick and the squad's actors. False
// when a level change ended the frame.
bool SimulateStrategicFrame(GameApplication& app) {
  ShellHooks& h = Hooks();
  float real = gTimeManager->m_RealStep;
  float game = gTimeManager->m_GameStep;
  float scaled = gTimeManager->Velocity() * real;
  AnimateTextures(real);
  if (app.m_ReleasePending) RouteInputCode(InputCode::ButtonRelease);
  if (gPhraseManager) gPhraseManager->Tick();
  if (!app.m_Pauser.m_SystemPause) {
    h.StrategicTick(game);
    if (app.IsLevelChanging()) return false;
    if (GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr)
      ObjectList::UpdateActors(local->m_Members, game, scaled);
  }
  PurgeList(app.m_Objects);
  PurgeList(app.m_GroundObjects);
  PurgeList(app.m_Mines);
  FrameInput(app, false);
  StepEffectList(game, real);
  StepMusic(real);
  ::UpdateScriptSectorName(false);
  return true;
}

void SimulateMenuFrame() {
  const float real = gTimeManager->m_RealStep;
  if (HUDState == ScreenId::OptionsSystem && GammaChanged()) ApplyGammaRamp();
  AnimateTextures(real);
  FollowSystemCursor();
  StepMusic(real);
  StepEffectList(gTimeManager->m_GameStep, real);
}

// Every living actor's body upkeep, when game time went by.
void BodyUpkeep(float game) {
  if (!(game > 0) || !gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    ForEachMember(gMultiPlayer->Side(s), [&](WorldObject* o) {
      if (ZMonster* a = AsActor(o); a && !a->IsDead()) a->BodyInfo.Update(game);
    });
}

// The clock's step, the current frame mode's simulation and the body upkeep.
void SimulateFrame() {
  if (VerboseLogFrames >= 0)
    --VerboseLogFrames;
  else
    VerboseLogging = false;
  ScreenManager::DeletePrevious();
  if (gTimeManager) gTimeManager->Update(!ScreenManager::IsModal());
  GameApplication& app = *gApp;
  const float game = gTimeManager ? gTimeManager->m_GameStep : 0.0f;
  gFramePhase.modeAtStart = GameState;
  gFramePhase.draw = true;
  gFramePhase.autoSave = false;
  gFramePhase.gameSinceDrawn += game;
  switch (GameState) {
    case FrameMode::Menus:
      SimulateMenuFrame();
      break;
    case FrameMode::Tactical:
      gFramePhase.draw = gFramePhase.autoSave = SimulateTacticalFrame(app);
      break;
    case FrameMode::Strategic:
      // A network game has no strategic simulation: the level keeps running
      // under the map.
      if (IsMultiplayerGame())
        gFramePhase.draw = gFramePhase.autoSave = SimulateTacticalFrame(app);
      else
        gFramePhase.draw = SimulateStrategicFrame(app);
      break;
    default:
      gFramePhase.draw = false;
      break;
  }
  if (ScreenManager::IsModal()) return;
  BodyUpkeep(game);
}

// The frame's simulation. A playback frame that ended on a record's time
// runs the rest of its time after the record is played, in passes that are
// not drawn: records are played where the recording made them at any frame
// rate.
void SimulateWholeFrame() {
  SimulateFrame();
  gFramePhase.gameInFrame = gTimeManager ? gTimeManager->m_GameStep : 0.0f;
  for (int pass = 1; pass < kMostPlaybackPasses; ++pass) {
    const GamePlayRecorder& rec = TheRecorder();
    const float left = rec.GetState() == GamePlayRecorder::kPlaying ? rec.FrameLeft() : 0.0f;
    if (!(left > 0) || !gTimeManager || !gFramePhase.draw || ScreenManager::IsModal()) break;
    const FrameMode mode = gFramePhase.modeAtStart;
    gTimeManager->ForceNextStep(left);
    SimulateFrame();
    gFramePhase.modeAtStart = mode;
    gFramePhase.gameInFrame += gTimeManager->m_GameStep;
  }
}

// After the frame: the autosave check, the lines of a command file that wait
// on the game's clock ("dev_after") and the deferred commands.
void FinishFrame() {
  TheRecorder().FinishFrame();
  if (gFramePhase.autoSave) gApp->AutoSaveTick();
  if (ScreenManager::IsModal()) return;
  ShowGraphMessages();
  if (CurrentWorld()) TickLaterCommands(gFramePhase.gameInFrame);
  gApp->ProcessCommands();
}

// ---- drawing ----

// What the effects show: 2D texts reach the overlay; the world's quads are
// dropped with the frame's queues where no level is drawn.
void DrawEffects() {
  if (gEffectManager) gEffectManager->Draw();
}

// The pause the player cannot miss (until the HUD shows its own signs): a
// panel names it, and a line says which key goes on.
void DrawPauseSign(GameApplication& app) {
  if (HUDState != ScreenId::MainHud || IsMultiplayerGame() || !CurrentWorld() ||
      (MainHud::Instance() && MainHud::Instance()->ShowsPauseSigns()))
    return;
  app.m_Pauser.DrawLocalPauseSign();
}

// The level scene with its sky, effects, fog and lights. The fog takes the
// game time gone by since the last drawn frame (it sets the device's fog
// colour from the clock now and then).
void DrawLevelScene(float game) {
  if (gSkyManager) gSkyManager->Draw();
  DrawEffects();
  if (gFog && gFog->enabled) gFog->Render(game);
  QueueActorDevOverlay();
  QueueSenseDevOverlay();
  QueueKeyPlaceDevOverlay();
  QueueAiDevOverlay();
  controller_shell::QueueThrowArc();
  World* w = CurrentWorld();
  // Coronas and beams are queued before the scene: after it they would be
  // freed with the frame's batches before anyone drew them.
  if (w && gLightManager) gLightManager->DrawCoronasAndBeams();
  if (w) {
    w->Render();
    hud::DrawViewArea();
  } else {
    DrawWorldQueues();
  }
  if (gRender.device) gRender.device->SetRenderState(plat::d3d::D3DRS_FOGENABLE, 0);
}

// The map's screens and overlays, inside a scene already open.
void DrawStrategicContents(GameApplication& app, float real) {
  DrawEffects();
  if (app.m_DoFlash)
    app.m_DoFlash = false;
  else
    ScreenManager::Draw(real);
  controller_shell::DrawSelectionFrame();
  WorldQuadQueue::FreeAll();
  DrawFps();
}

void DrawTactical(GameApplication& app, FrameMode modeAtStart, float real, float game) {
  app.BeginFrame();
  controller_shell::UpdateViewMatrix();
  if (gShadowMap && CurrentWorld()) gShadowMap->Update(app.m_InScene);
  // A switch to the map during this frame draws the map already, in this
  // frame's scene.
  if (GameState == FrameMode::Strategic && modeAtStart != FrameMode::Strategic) {
    DrawStrategicContents(app, real);
    FreeRenderBatches();
    WorldQuadQueue::FreeAll();
  } else {
    app.RenderTactical(game);
  }
  if (HUDState == ScreenId::MainHud) controller_shell::DrawSelectionOverlays();
  DrawPauseSign(app);
  DrawMatchTimers();
  DrawAllSmoke(app.m_Pauser.IsPaused());
  DrawConsoleAndOverlay(real);
  hud_shell::DrawHudOverlayWindow();
  app.EndFrame();
}

}  // namespace

void FrameStep() {
  RunStdinConsoleLines();
  if (StdinConsoleEnded() && gApp->m_Running) {
    gApp->m_QuitReason = "the standard input ended";
    gApp->m_Running = false;
  }
  SimulateWholeFrame();
  if (gFramePhase.draw) DrawFrame();
  FinishFrame();
}

void StepFrame() {
  SimulateWholeFrame();
  FinishFrame();
}

void DrawFrame() {
  GameApplication& app = *gApp;
  const float real = gTimeManager ? gTimeManager->m_RealStep : 0.0f;
  const float game = gFramePhase.gameSinceDrawn;
  gFramePhase.gameSinceDrawn = 0;
  const FrameMode mode = GameState;
  const FrameMode modeAtStart = gFramePhase.modeAtStart;
  gFramePhase.modeAtStart = mode;
  switch (modeAtStart) {
    case FrameMode::Menus:
      app.RenderMenu();
      break;
    case FrameMode::Tactical:
      DrawTactical(app, modeAtStart, real, game);
      break;
    case FrameMode::Strategic:
      if (IsMultiplayerGame())
        DrawTactical(app, modeAtStart, real, game);
      else
        app.RenderStrategic();
      break;
    default:
      break;
  }
}

void GameApplication::ModalFrame() {
  const bool outer = m_InScene && m_Device;
  if (outer) {
    m_Device->EndScene();
    m_InScene = false;
  }
  // The frame around the modal loop goes on as it began once the loop ends;
  // the loop's own frames drew the game time it had.
  const FramePhase around = gFramePhase;
  ::FrameStep();
  gFramePhase = around;
  gFramePhase.gameSinceDrawn = 0;
  if (outer && m_Device) m_InScene = plat::d3d::Succeeded(m_Device->BeginScene());
}

void GameApplication::RenderTactical(float gameSinceDrawn) {
  float real = gTimeManager->m_RealStep;
  ScreenManager::Draw(real);
  controller_shell::DrawSelectionFrame();
  DrawFps();
  if (HUDState == ScreenId::StrategicMap)
    DrawEffects();
  else if (HUDState != ScreenId::Trade)
    DrawLevelScene(gameSinceDrawn);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  controller_shell::UpdateViewMatrix();
}

void GameApplication::RenderStrategic() {
  float real = gTimeManager->m_RealStep;
  controller_shell::UpdateViewMatrix();
  BeginFrame();
  DrawStrategicContents(*this, real);
  DrawConsoleAndOverlay(real);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  hud_shell::DrawHudOverlayWindow();
  EndFrame();
}

void GameApplication::RenderMenu() {
  float real = gTimeManager->m_RealStep;
  controller_shell::UpdateViewMatrix();
  ScreenManager::Draw(real);
  controller_shell::DrawSelectionFrame();
  BeginFrame();
  DrawEffects();
  DrawFps();
  DrawConsoleAndOverlay(real);
  FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  EndFrame();
}
