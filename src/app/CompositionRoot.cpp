#include "app/CompositionRoot.h"

#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/RecordedActions.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorLabels.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "ai/TacticalAi.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "ai/tasks/AiTask.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppAiTasks.h"
#include "app/AppAudio.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppHudHooks.h"
#include "app/AppItemHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppMenus.h"
#include "app/AppModelHooks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/AppObjectServices.h"
#include "app/AppPocketHooks.h"
#include "app/AppPortraitHooks.h"
#include "app/AppQuestHooks.h"
#include "app/AppRecorder.h"
#include "app/AppScenario.h"
#include "app/AppSceneHooks.h"
#include "app/AppSenseHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppStrategic.h"
#include "app/AppTrade.h"
#include "app/AppUiHooks.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/ShotMessages.h"
#include "app/TimeManager.h"
#include "app/WorldServices.h"
#include "audio/AudioServices.h"
#include "audio/MusicManager.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "effects/Decals.h"
#include "effects/EffectsHooks.h"
#include "effects/Explosions.h"
#include "effects/TransientObjects.h"
#include "game/RecorderState.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/TradeScreen.h"
#include "inventory/windows/GroundWindow.h"
#include "items/ItemHooks.h"
#include "menus/MenuHooks.h"
#include "menus/Menus.h"
#include "menus/MultiplayerScreens.h"
#include "models/ModelHooks.h"
#include "objects/LevelGlass.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectServices.h"
#include "platform/d3d/Device.h"
#include "platform/font/Font.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/xfile/XFile.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestHooks.h"
#include "quest/QuestState.h"
#include "quest/script/Interpreter.h"
#include "render/RenderContext.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StrategicHooks.h"
#include "strategic/screens/PersInfoScreen.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/NameLabels.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/ItemGrid.h"
#include "ui/LinkButton.h"
#include "ui/UiHooks.h"
#include "world/SceneHooks.h"
#include "world/View.h"
#include "world/WorldEnv.h"

namespace {

// A shot that a pane withstood leaves its hole there.
class AppGlassHooks : public GlassHooks {
 public:
  int CreateHitMark(const CollideTri* triangle, const Vec3& point, const Vec3& direction, int material) override {
    DecalManager* decals = Decals();
    // The decal keeps the level's triangle; the glass only reads it.
    return decals ? decals->AddHitMark(const_cast<CollideTri*>(triangle), point, direction, material) : -1;
  }
};

// What the options ask when a setting changes: the automatic camera's
// reactions read again, the music switched, the device made again.
class AppConfigHooks : public ConfigHooks {
 public:
  void LoadAutoCamera() override { TheAutoCamera().Init(nullptr); }
  void SetMusicEnabled(bool on) override {
    if (gMusicManager) gMusicManager->SetEnabled(on);
  }
  void ResetDevice() override {
    if (gApp && gApp->GetDevice()) gApp->ResetDevice();
  }
};

// The platform layers' lines go to the game's log.
void LogBoxLine(const char* line) { LogMessage(5, "%s", line); }
void LogDeviceLine(int level, const char* text) {
  // What the device is belongs in every run's log, not only verbose ones.
  if (std::strncmp(text, "OpenGL device:", 14) == 0)
    LogInfo("%s", text);
  else
    LogMessage(level, "%s", text);
}
void LogLayerLine(int level, const char* text) { LogMessage(level, "%s", text); }

// The game's own tables of the other hooks.
AppGlassHooks& GameGlassHooks() {
  static AppGlassHooks glass;
  return glass;
}
AppConfigHooks& GameConfigHooks() {
  static AppConfigHooks config;
  return config;
}

}  // namespace

// Every seam is filled here, in the order of the one-time set-up; the
// subsystems' Connect functions do their other set-up (message routes,
// screens, game functions) and never install one.
void ConnectGame() {
  // The shell (1): the platform layers log to the game's log, the core reads
  // the keyboard through the window, the side table puts actors on sides and keeps the pause record's
  // slots, the options reach the camera, the music and the device, the
  // rendering core reads the clock and the camera.
  plat::msgbox::SetLogHook(&LogBoxLine);
  plat::d3d::SetLogHook(&LogDeviceLine);
  plat::font::SetLogHook(&LogLayerLine);
  plat::xfile::SetLogHook(&LogLayerLine);
  SetKeyStateReader(&plat::window::IsKeyDown);
  SetMultiPlayerHooks(&AppMultiPlayerHooks::Instance());
  // The gameplay recorder saves and loads through the shell, plays its
  // records onto the actors and the quests; the actors and effects read its
  // state.
  SetRecorderHooks(&GameRecorderHooks());
  SetRecorderStateSource(&GameRecorderState());
  // The shell's upward calls: the tactical AI, the strategic map and the
  // network game (a shell table a test or tool put in before stays theirs).
  if (HookSlot<ShellHooks>::IsDefault()) SetShellHooks(&AppShellHooks::Instance());
  // The tactical AI's tasks ask the plans above them.
  SetAiTaskUpcalls(GameAiTaskUpcalls());
  SetConfigHooks(&GameConfigHooks());
  SetRenderHooks(&GameRenderHooks());
  // Items (6) reach actors, models and the item grid's pictures.
  SetItemHooks(&AppItemHooks::Instance());
  SetItemGridHooks(&AppItemGridHooks::Instance());
  // Models (3) read the level scene and its lights, let the effects go of a
  // triangle that leaves the level, and highlight ground items as the
  // controller's mode and take key say.
  SetModelHooks(&AppModelHooks::Instance());
  // Effects (13): what they ask of the shell, controller and sound; their
  // message routes and the explosives' timers.
  SetEffectsHooks(&AppEffectsHooks::Instance());
  ConnectEffects();
  // Sound and video (14).
  SetAudioServices(&GameAudioServices());
  ConnectAudio();
  // The HUD (11), its portraits and the automatic camera; the tactical
  // screen shows the HUD.
  SetHudHost(&GameHudHost());
  SetPortraitHooks(&AppPortraitHooks::Instance());
  // The actors' name labels are the HUD's.
  SetActorLabels(&TheNameLabels());
  TheAutoCamera().SetHost(&GameAutoCameraHost());
  ShowHudOnTacticalScreen(true);
  // The world's view test counts a point under a HUD control as hidden.
  SetHudHitTest(&hud_shell::PointUnderHud);
  // Glass (4, 13): a shot a pane withstood leaves its hole.
  HookSlot<GlassHooks>::Set(&GameGlassHooks());
  // Actions and combat (8): the action queues, the item-using actions,
  // received actor messages.
  SetActionHooks(&AppActionHooks::Instance());
  SetItemUseHooks(&AppItemUseHooks::Instance());
  InstallActionMessageRoutes();
  InstallHealthAndDeathRoutes(true);
  ConnectCombatMessages();
  ConnectPauseRequestRoute(true);
  ConnectSessionRoutes(true);
  ConnectFindGameRoutes(true);
  ConnectLobbyRoutes(true);
  ConnectItemNetRoutes(true);
  ConnectMatchRoutes(true);
  // World objects and actors (7), their senses.
  SetObjectServices(&AppObjectServices::Instance());
  SetActorHooks(&AppActorHooks::Instance());
  SetSenseHooks(&AppSenseHooks::Instance());
  // The world scene (4): the clock, pause, screen, sound and actors it
  // reads; the scene's cut-away, silhouettes and zones; doors make the sight
  // lines stale; the physics step of world objects works on the current
  // level, and a pane it breaks bursts into splinters.
  SetWorldEnv(&GameWorldEnv());
  HookSlot<SceneHooks>::Set(&GameSceneHooks());
  SetSwitchChangedListener(&InvalidateSightTable);
  GamePhysics().SetPaneBrokenHook(&BreakLevelPane, nullptr);
  GamePhysics().Install();
  // Screens and message boxes (10) reach the shell.
  SetUiHooks(&AppUiHooks::Instance());
  // The console (20) asks the game through its host, with the shell's
  // developer commands.
  SetConsoleHost(&AppConsoleHost::Instance());
  SetConsoleExtraCommands(&RegisterShellCommands);
  // The console shows the log's lines; a test or tool that catches them
  // itself set its own hook first and keeps it.
  if (!LogConsoleHookInUse()) SetLogConsoleHook(&ShowLogLineInConsole);
  // Quests (15): their view of the game, the script host, sides, game
  // functions and the talk screen; their key of the options file.
  SetQuestHooks(&GameQuestHooks());
  SetGameScriptHost(&GameScriptHost::Instance());
  ConnectQuests();
  LendQuestConfigKeys();
  // The strategic map (16): its calls into the shell and the saves' actor
  // store, screens 3 and 4, and its loading view behind the loading bar.
  SetStrategicHooks(&GameStrategicHooks());
  SetGroundCarHooks(&GameGroundCarHooks());
  ConnectStrategicMap();
  ConnectPersInfoScreen();
  TheLoadingProgress().SetBackground(&DrawStrategicLoadingBackground);
  // Pockets (12): the containment rules afresh, other machines' moves; what
  // they ask of trade (the doll's money).
  ConnectPockets();
  SetActionNetItemForm(PocketsActionNetItemForm());
  SetTradeHooks(&GameTradeHooks());
  RegisterTradeScreen();
  // The action modeler (9): screen 15.
  modeler::RegisterActionModelerScreen();
  // The recorder's playback panel (19): screen 26.
  RegisterRecorderPanel();
  // The front end (18): its view of the shell, its screens.
  SetMenuHooks(&GameMenuHooks());
  RegisterMenuScreens();
}

void DisconnectGame() {
  SetAiTaskUpcalls(AiTaskUpcalls{});
  SetMenuHooks(nullptr);
  SetTradeHooks(nullptr);
  SetActionNetItemForm({});
  DisconnectPockets();
  SetGroundCarHooks(nullptr);
  SetStrategicHooks(nullptr);
  TheLoadingProgress().SetBackground(nullptr);
  FreeStrategicLoadingBackground();
  DisconnectQuests();
  SetGameScriptHost(nullptr);
  SetQuestHooks(nullptr);
  if (LogConsoleHookInUse() == &ShowLogLineInConsole) SetLogConsoleHook(nullptr);
  SetConsoleExtraCommands(nullptr);
  SetConsoleHost(nullptr);
  SetUiHooks(nullptr);
  if (CurrentPhysicsLevel() == &GamePhysics()) SetPhysicsLevel(nullptr);
  GamePhysics().SetPaneBrokenHook(nullptr, nullptr);
  SetSwitchChangedListener(nullptr);
  HookSlot<SceneHooks>::Set(nullptr);
  SetWorldEnv(nullptr);
  SetSenseHooks(nullptr);
  SetActorHooks(nullptr);
  SetObjectServices(nullptr);
  DisconnectCombatMessages();
  ConnectPauseRequestRoute(false);
  ConnectSessionRoutes(false);
  ConnectFindGameRoutes(false);
  ConnectLobbyRoutes(false);
  ConnectItemNetRoutes(false);
  ConnectMatchRoutes(false);
  RemoveActionMessageRoutes();
  InstallHealthAndDeathRoutes(false);
  SetItemUseHooks(nullptr);
  SetActionHooks(nullptr);
  HookSlot<GlassHooks>::Set(nullptr);
  SetHudHitTest(nullptr);
  ShowHudOnTacticalScreen(false);
  TheAutoCamera().ClearQueue();
  TheAutoCamera().SetHost(nullptr);
  if (ActorLabelsInUse() == &TheNameLabels()) {
    TheNameLabels().Forget();
    SetActorLabels(nullptr);
  }
  SetPortraitHooks(nullptr);
  SetHudHost(nullptr);
  DisconnectAudio();
  SetAudioServices(nullptr);
  DisconnectEffects();
  SetEffectsHooks(nullptr);
  SetModelHooks(nullptr);
  SetItemGridHooks(nullptr);
  SetItemHooks(nullptr);
  SetRenderHooks(nullptr);
  SetConfigHooks(nullptr);
  SetMultiPlayerHooks(nullptr);
  if (RecorderStateSourceInUse() == &GameRecorderState()) SetRecorderStateSource(nullptr);
  SetRecorderHooks(nullptr);
  if (&Hooks() == &AppShellHooks::Instance()) SetShellHooks(nullptr);
  SetKeyStateReader(nullptr);
  plat::xfile::SetLogHook(nullptr);
  plat::font::SetLogHook(nullptr);
  plat::d3d::SetLogHook(nullptr);
  plat::msgbox::SetLogHook(nullptr);
}

bool IsBuiltSubsystem(Subsystem s) {
  switch (s) {
    case Subsystem::TacticalAi:
      return false;
    default:
      return true;
  }
}

std::optional<bool> IsSeamFilledByGame(std::string_view name) {
  struct Check {
    std::string_view name;
    bool (*filled)();
  };
  static const Check kChecks[] = {
      {"ShellHooks", [] { return !HookSlot<ShellHooks>::IsDefault(); }},
      {"UiHooks", [] { return !HookSlot<UiHooks>::IsDefault(); }},
      {"PortraitHooks", [] { return !HookSlot<PortraitHooks>::IsDefault(); }},
      {"MultiPlayerHooks", [] { return !HookSlot<MultiPlayerHooks>::IsDefault(); }},
      {"RecorderHooks", [] { return !HookSlot<RecorderHooks>::IsDefault(); }},
      {"RecorderState", [] { return RecorderStateSourceInUse() == &GameRecorderState(); }},
      {"QuestHooks", [] { return !HookSlot<QuestHooks>::IsDefault(); }},
      {"ScriptHost", [] { return GameQuestScript().Host() == &GameScriptHost::Instance(); }},
      {"SceneHooks", [] { return !HookSlot<SceneHooks>::IsDefault(); }},
      {"EffectsHooks", [] { return !HookSlot<EffectsHooks>::IsDefault(); }},
      {"WorldEnv", [] { return !HookSlot<WorldEnv>::IsDefault(); }},
      {"RenderHooks", [] { return !HookSlot<RenderHooks>::IsDefault(); }},
      {"ConfigHooks", [] { return !HookSlot<ConfigHooks>::IsDefault(); }},
      {"ActorHooks", [] { return !HookSlot<ActorHooks>::IsDefault(); }},
      {"ActionHooks", [] { return !HookSlot<ActionHooks>::IsDefault(); }},
      {"ItemUseHooks", [] { return !HookSlot<ItemUseHooks>::IsDefault(); }},
      {"SenseHooks", [] { return !HookSlot<SenseHooks>::IsDefault(); }},
      {"ObjectServices", [] { return !HookSlot<ObjectServices>::IsDefault(); }},
      {"GlassHooks", [] { return !HookSlot<GlassHooks>::IsDefault(); }},
      {"ItemHooks", [] { return !HookSlot<ItemHooks>::IsDefault(); }},
      {"ItemGridHooks", [] { return !HookSlot<ItemGridHooks>::IsDefault(); }},
      {"ModelHooks", [] { return !HookSlot<ModelHooks>::IsDefault(); }},
      {"TradeHooks", [] { return !HookSlot<TradeHooks>::IsDefault(); }},
      {"GroundCarHooks", [] { return !HookSlot<GroundCarHooks>::IsDefault(); }},
      {"StrategicHooks", [] { return !HookSlot<StrategicHooks>::IsDefault(); }},
      {"MenuHooks", [] { return !HookSlot<MenuHooks>::IsDefault(); }},
      {"ConsoleHost", [] { return &GetConsoleHost() == &AppConsoleHost::Instance(); }},
      {"HudHost", [] { return &TheHudHost() == &GameHudHost(); }},
      {"ActorLabels", [] { return ActorLabelsInUse() == &TheNameLabels(); }},
      {"AutoCameraHost", [] { return &TheAutoCamera().Host() == &GameAutoCameraHost(); }},
      {"AudioServices", [] { return &GetAudioServices() == &GameAudioServices(); }},
      {"MsgBoxLogHook", [] { return plat::msgbox::LogHookInUse() == &LogBoxLine; }},
      {"D3dLogHook", [] { return plat::d3d::LogHookInUse() == &LogDeviceLine; }},
      {"FontLogHook", [] { return plat::font::LogHookInUse() == &LogLayerLine; }},
      {"XFileLogHook", [] { return plat::xfile::LogHookInUse() == &LogLayerLine; }},
      {"KeyStateReader", [] { return KeyStateReaderInUse() == &plat::window::IsKeyDown; }},
      {"ConsoleCommands", [] { return ConsoleExtraCommandsInUse() == &RegisterShellCommands; }},
      {"LogConsoleHook", [] { return LogConsoleHookInUse() == &ShowLogLineInConsole; }},
      {"SwitchListener", [] { return SwitchChangedListenerInUse() == &InvalidateSightTable; }},
      {"GamePhysics", [] { return CurrentPhysicsLevel() == &GamePhysics(); }},
      {"HudHitTest", [] { return HudHitTestInUse() == &hud_shell::PointUnderHud; }},
      {"AiTaskUpcalls",
       [] {
         const AiTaskUpcalls& u = AiTaskUpcallsInUse();
         return u.rethink && u.getEnemyValue && u.setEnemyValue && u.findCover && u.removeFromLevel &&
                u.findActorMark && u.matchExitZone;
       }},
      {"ActionNetItemForm",
       [] {
         const ActionNetItemForm& f = ActionNetItemFormInUse();
         return f.write && f.write == PocketsActionNetItemForm().write && f.read == PocketsActionNetItemForm().read;
       }},
      {"LoadingBackground", [] { return TheLoadingProgress().Background() == &DrawStrategicLoadingBackground; }},
  };
  for (const Check& c : kChecks)
    if (c.name == name) return c.filled();
  return std::nullopt;
}
