#include "AppTestSupport.h"
#include "app/AppConsoleHost.h"
#include "app/InputRouting.h"
#include "audio/Noise.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "strategic/StrategicWorld.h"
#include "tactical/camera/AutoCamera.h"
#include "ui/KeyBindings.h"

namespace {

using apptest::TestActor;
using apptest::TestObject;

std::vector<std::string> g_frameLogLines;
void KeepFrameLogLine(const char* line) { g_frameLogLines.push_back(line); }

bool AllZero(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return x == 0; });
}

class Frames : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app->CreateLevelLists();
    SetGameType(GameKind::Campaign);
  }
  void TearDown() override {
    Cheats().immortal = 0;
    AppFixture::TearDown();
  }
  void Tactical(ScreenId screen = ScreenId::MainHud) {
    GameState = FrameMode::Tactical;
    HUDState = screen;
  }
  // The body upkeep of a frame shows on an actor of the player's side while
  // the immortality cheat is on: its health is made whole again.
  static void Wound(TestActor* a) { a->BodyInfo.HP = 50; }
  static bool UpkeepRan(TestActor* a) { return a->BodyInfo.HP == a->BodyInfo.InitHP; }
  // A game in progress whose autosave is due: the next tactical frame's
  // autosave check writes it (kAutoSaved in the log).
  void DueAutoSave() {
    app->SetGameInProgress();
    gConfig.ASEnable = 1;
    gConfig.ASInterval = 1;
    ASSERT_TRUE(app->MarkAutoSaveDue());
  }
  static constexpr const char* kAutoSaved = "Save Saves\\AutoSave";
};

TEST_F(Frames, EachFrameModeRunsItsOwnFrame) {
  struct Case {
    FrameMode mode;
    GameKind type;
    ScreenId screen;
    const char* ran;  // a call or log line only that frame makes (the menu frame makes none)
    std::vector<const char*> notRan;
  } cases[] = {
      {FrameMode::Menus, GameKind::Campaign, ScreenId::OptionsSystem, nullptr, {kAutoSaved}},
      {FrameMode::Tactical, GameKind::Campaign, ScreenId::MainHud, kAutoSaved, {"StrategicTick 0.000000"}},
      {FrameMode::Strategic, GameKind::Campaign, ScreenId::StrategicMap, "StrategicTick 0.050000", {kAutoSaved}},
      // A network game's map frame runs the level, and a match is never saved.
      {FrameMode::Strategic,
       GameKind::Multiplayer,
       ScreenId::StrategicMap,
       "IsTacticalAiEnabled",
       {"StrategicTick 0.050000", kAutoSaved}},
  };
  CreateStrategicWorld();  // the strategic tick runs with a world
  apptest::LogLines log(hooks.calls);
  for (const Case& c : cases) {
    hooks.calls.clear();
    GameState = c.mode;
    HUDState = c.screen;
    SetGameType(c.type);
    DueAutoSave();
    Frame(0.05);
    if (c.ran) EXPECT_GE(hooks.IndexWith(c.ran), 0) << int(c.mode) << "/" << int(c.type);
    if (!c.ran) EXPECT_FALSE(hooks.Has("StrategicTick 0.050000"));
    for (const char* no : c.notRan)
      EXPECT_EQ(hooks.IndexWith(no), -1) << no << " " << int(c.mode) << "/" << int(c.type);
    EXPECT_EQ(GameState, c.mode);
  }
}

// The frame mode changes only through a screen switch: a network game's map
// frame runs the level without writing the mode, so a switch inside it stays.
TEST_F(Frames, AScreenSwitchInsideTheMultiplayerMapFrameIsKept) {
  struct Switching : apptest::RecordingHooks {
    bool IsTacticalAiEnabled() override {
      Called("IsTacticalAiEnabled");
      ::SetGameState(ScreenId::MainHud, FrameMode::Tactical);
      return true;
    }
  } switching;
  SetShellHooks(&switching);
  SetGameType(GameKind::Multiplayer);
  GameState = FrameMode::Strategic;
  HUDState = ScreenId::StrategicMap;
  Frame(0.05);
  EXPECT_TRUE(switching.Has("IsTacticalAiEnabled"));
  EXPECT_EQ(GameState, FrameMode::Tactical);
  EXPECT_EQ(HUDState, ScreenId::MainHud);
  SetShellHooks(&hooks);
}

TEST_F(Frames, PausedTacticalFrameStepsEverythingWithZero) {
  Tactical();
  TestActor* a = NewActor(0);
  Cheats().immortal = 1;
  Wound(a);
  TestObject obj;
  app->m_Objects->PushBack(&obj);
  app->m_Pauser.m_Pause = true;
  CreateStrategicWorld();  // the strategic tick runs with a world
  Frame(0.05);
  // The actor's update and its side's pass both reached it, with 0.
  EXPECT_EQ(a->ticks.size(), 2u);
  EXPECT_TRUE(AllZero(a->ticks));
  ASSERT_EQ(obj.steps.size(), 1u);
  EXPECT_EQ(obj.steps[0], 0.0f);
  EXPECT_TRUE(AllZero(obj.ticks));
  EXPECT_FALSE(hooks.Has("StrategicTick 0.000000"));
  EXPECT_FALSE(UpkeepRan(a));  // no game time, no body upkeep
  app->m_Objects->Remove(&obj);
}

TEST_F(Frames, UnpausedTacticalFrameStepsWithTheGameStep) {
  Tactical();
  TestActor* a = NewActor(0);
  TestActor* dead = NewActor(0);
  Cheats().immortal = 1;
  Wound(a);
  dead->BodyInfo.HP = 0;
  CreateStrategicWorld();  // the strategic tick runs with a world
  DueAutoSave();
  {
    apptest::LogLines log(hooks.calls);
    Frame(0.05);
  }
  ASSERT_FALSE(a->ticks.empty());
  EXPECT_FLOAT_EQ(a->ticks[0], 0.05f);
  EXPECT_TRUE(hooks.Has("StrategicTick 0.050000"));
  EXPECT_TRUE(UpkeepRan(a));
  EXPECT_EQ(dead->BodyInfo.HP, 0.0f);  // no upkeep for the dead
  EXPECT_TRUE(hooks.Has("TickTacticalAi"));
  EXPECT_GE(hooks.IndexWith(kAutoSaved), 0);
  // The simulation comes before the drawing, the autosave at the very end.
  EXPECT_LT(hooks.IndexOf("TickTacticalAi"), hooks.IndexWith(kAutoSaved));

  // Order planning in hard pause runs the unpaused branch with a zero step.
  hooks.calls.clear();
  app->m_Pauser.m_HardPause = true;
  a->m_Queue.m_PlanningState = 1;
  SetMainSelected(a);
  ASSERT_EQ(MainSelected(), a);
  Frame(0.05);
  EXPECT_TRUE(hooks.Has("StrategicTick 0.000000"));
  SetMainSelected(nullptr);
  a->m_Queue.m_PlanningState = 0;
}

TEST_F(Frames, ScreenTwentySimulatesWithoutTime) {
  Tactical(ScreenId::MultiplayerWait);
  TestActor* a = NewActor(0);
  Frame(0.05);
  EXPECT_EQ(a->ticks.size(), 2u);
  EXPECT_TRUE(AllZero(a->ticks));
  // Screens without a world do not simulate at all.
  Tactical(ScreenId::Trade);
  Frame(0.05);
  EXPECT_EQ(a->ticks.size(), 2u);
}

TEST_F(Frames, ALevelChangeStartedByTheStrategicTickEndsTheFrame) {
  Tactical();
  CreateStrategicWorld();  // the strategic tick runs with a world
  hooks.levelChangeOnStrategicTick = true;
  TestActor* a = NewActor(0);
  DueAutoSave();
  apptest::LogLines log(hooks.calls);
  Frame(0.05);
  EXPECT_TRUE(a->ticks.empty());
  EXPECT_FALSE(log.Has(kAutoSaved));  // nothing drawn, nothing saved
}

TEST_F(Frames, LongQuietBringsOneHintAndAHardPause) {
  Tactical();
  NewActor(0, 1);
  TestActor* enemy = NewActor(1, 2);
  gMultiPlayer->SetAttitude(1, 0, atHostile);
  int frames = 0;
  for (; frames < 460 && !app->m_Pauser.m_HardPause; ++frames) Frame(0.1);
  // The hint: a marker over the enemy and the camera's "Sound" event there.
  EXPECT_TRUE(app->m_Pauser.m_HardPause);
  ASSERT_EQ(HeardMarkers().size(), 1u);
  EXPECT_EQ(HeardMarkers()[0].actor, enemy->GUMID);
  ASSERT_EQ(TheAutoCamera().Queue().size(), 1u);
  const CameraEvent& hint = TheAutoCamera().Queue().front();
  EXPECT_EQ(hint.m_Event, ceNewSound);
  EXPECT_EQ(hint.m_Actor, enemy);
  // At once, for 6 s, aged by the frame that posted it.
  EXPECT_NEAR(hint.m_Wait, 0.0f - 0.1f, 1e-4f);
  EXPECT_NEAR(hint.m_Life, 6.0f - 0.1f, 1e-4f);
  // Once: the rest of the 46 s of game time brings no second one.
  for (; frames < 460; ++frames) Frame(0.1);
  EXPECT_EQ(HeardMarkers().size(), 1u);
  EXPECT_FLOAT_EQ(app->m_NoEnemyTimer, 0.0f);

  // Seeing the enemy keeps the timer at zero.
  app->m_Pauser.m_HardPause = false;
  enemy->m_Perception.SeenBySide[0] = 1;
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(app->m_NoEnemyTimer, 0.0f);
  ClearHeardMarkers();
  TheAutoCamera().ClearQueue();
}

// The long quiet's hard pause is no silent freeze: the log says why, the
// level's screen shows it with the key that goes on, and that key or the
// console ends it at once.
TEST_F(Frames, TheLongQuietPauseShowsWhyAndEndsByKeyOrConsole) {
  Tactical();
  EnterEmptyLevel();
  NewActor(0, 1);
  NewActor(1, 2);
  gMultiPlayer->SetAttitude(1, 0, atHostile);
  g_frameLogLines.clear();
  SetLogSink(&KeepFrameLogLine);
  for (int i = 0; i < 460 && !app->m_Pauser.m_HardPause; ++i) Frame(0.1);
  SetLogSink(nullptr);
  ASSERT_TRUE(app->m_Pauser.m_HardPause);
  bool why = false;
  for (const std::string& line : g_frameLogLines) why |= line.find("No enemy seen for 45 s") != std::string::npos;
  EXPECT_TRUE(why);

  // With no key bound to "Pause" the keyboard's Pause key is the pause button.
  KeyBindings::Clear();
  ASSERT_EQ(PauseButtonKey(), 19);
  apptest::OverlayTexts drawn;
  drawn.Arm();
  Frame(0.1);
  EXPECT_TRUE(drawn.Has("Hard pause"));
  EXPECT_TRUE(drawn.Has("Pause/Break: go on"));
  Frame(0.1);
  EXPECT_EQ(gTimeManager->m_GameStep, 0.0f);  // the game waits

  g_frameLogLines.clear();
  SetLogSink(&KeepFrameLogLine);
  RouteInputCode(KeyCode(19));
  SetLogSink(nullptr);
  EXPECT_FALSE(app->m_Pauser.IsPaused());
  bool ended = false;
  for (const std::string& line : g_frameLogLines) ended |= line.find("Hard pause ends") != std::string::npos;
  EXPECT_TRUE(ended);
  drawn.Arm();
  Frame(0.1);
  EXPECT_FALSE(drawn.Has("Hard pause"));
  EXPECT_GT(gTimeManager->m_GameStep, 0.0f);

  // A key bound to "Pause" takes the place of the keyboard's own.
  KeyBindings::Add(' ', BoundAction::Pause);
  EXPECT_EQ(PauseButtonKey(), ' ');
  RouteInputCode(KeyCode(' '));
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  RouteInputCode(KeyCode(' '));
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  KeyBindings::Clear();

  // The console ends it too.
  app->m_Pauser.RequestHardPause(true);
  EnsureConsole();
  gConsole->Execute("dev_pause off");
  EXPECT_FALSE(app->m_Pauser.IsPaused());
  EXPECT_NE(gConsole->Lines().back().text.find("hard pause off"), std::string::npos);
}

TEST_F(Frames, IdleMercenariesBringTheCameraAndThePause) {
  int& flags = TheAutoCameraFlags()[ceOutOfActions];
  const int savedFlags = flags;
  flags = cfPause;  // OutOfActions asks for the pause
  Tactical();
  gMultiPlayer->m_MatchPhase = 2;
  TestActor* merc = NewActor(0, 1);
  NewActor(1, 2);
  gMultiPlayer->SetAttitude(1, 0, atHostile);
  merc->m_Aim.BulletsInFlight = 1;  // its rounds still fly: not idle yet
  Frame(0.05);
  EXPECT_TRUE(merc->m_Queue.m_MarkedBusy);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  merc->m_Aim.BulletsInFlight = 0;
  Frame(0.05);
  EXPECT_FALSE(merc->m_Queue.m_MarkedBusy);
  // The camera's "out of actions" for it, acting after the wait before the pause.
  ASSERT_EQ(TheAutoCamera().Queue().size(), 1u);
  const CameraEvent& out = TheAutoCamera().Queue().front();
  EXPECT_EQ(out.m_Event, ceOutOfActions);
  EXPECT_EQ(out.m_Actor, merc);
  // For 3 s, aged by the frame that posted it.
  EXPECT_NEAR(out.m_Wait, app->m_TimeBeforeSwitchToPaused - 0.05f, 1e-4f);
  EXPECT_NEAR(out.m_Life, 3.0f - 0.05f, 1e-4f);
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  merc->m_Aim.BulletsInFlight = 1;
  Frame(0.05);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  // Without the automatic pause the player's own pause stands, whether
  // everyone is busy or no enemy is left.
  flags = cfMoveCamera;
  app->m_Pauser.RequestPause(true);
  Frame(0.05);
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  gMultiPlayer->SetAttitude(1, 0, atNeutral);
  Frame(0.05);
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  merc->m_Aim.BulletsInFlight = 0;
  TheAutoCamera().ClearQueue();
  flags = savedFlags;
}

TEST_F(Frames, FpsTextInEveryModeAndModalLoopsHoldTheCommands) {
  app->m_ShowFps = true;
  apptest::OverlayTexts drawn;
  for (FrameMode mode : {FrameMode::Menus, FrameMode::Tactical, FrameMode::Strategic}) {
    GameState = mode;
    HUDState = mode == FrameMode::Strategic  ? ScreenId::StrategicMap
               : mode == FrameMode::Tactical ? ScreenId::MainHud
                                             : ScreenId::MainMenu;
    drawn.Arm();
    Frame(0.05);
    EXPECT_TRUE(drawn.Has("FPS:20.0")) << int(mode);
  }
  ScreenManager::SetModal(true);
  app->PostCommand(acOpenScreen, 4);
  Frame(0.05);
  EXPECT_EQ(app->CommandCount(), 1u);
  ScreenManager::SetModal(false);
  Frame(0.05);
  EXPECT_EQ(app->CommandCount(), 0u);
}

}  // namespace
