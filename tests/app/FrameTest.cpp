#include "AppTestSupport.h"
#include "core/SafeList.h"

namespace {

using apptest::AsObject;
using apptest::FakeActor;

class Frames : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app->CreateLevelLists();
    GameType = gtCampaign;
  }
  void Tactical(int screen = 0) {
    GameState = gsTactical;
    HUDState = screen;
  }
};

TEST_F(Frames, EachFrameModeRunsItsOwnFrame) {
  struct Case {
    int mode, type;
    const char* ran;  // a hook only that frame calls
    const char* notRan;
  } cases[] = {
      {gsMenus, gtCampaign, "UpdateScreen", "CheckKeyPlaces"},
      {gsTactical, gtCampaign, "CheckKeyPlaces", "StrategicTick 0.000000"},
      {gsStrategic, gtCampaign, "StrategicTick 0.050000", "CheckKeyPlaces"},
      {gsStrategic, gtMultiplayer, "CheckKeyPlaces", "StrategicTick 0.050000"},
  };
  hooks.hasStrategicWorld = true;
  for (const Case& c : cases) {
    hooks.calls.clear();
    GameState = c.mode;
    HUDState = c.mode == gsStrategic ? 3 : c.mode == gsTactical ? 0 : 6;
    GameType = c.type;
    Frame(0.05);
    EXPECT_TRUE(hooks.Has(c.ran)) << c.mode << "/" << c.type;
    EXPECT_FALSE(hooks.Has(c.notRan)) << c.mode << "/" << c.type;
    EXPECT_EQ(GameState, c.mode);  // the multiplayer map frame puts the mode back
  }
}

TEST_F(Frames, PausedTacticalFrameStepsEverythingWithZero) {
  Tactical();
  FakeActor* a = NewActor(0);
  FakeActor* obj = NewActor(-1);
  app->m_Objects->PushBack(AsObject(obj));
  app->m_Pauser.m_Pause = true;
  hooks.hasStrategicWorld = true;
  Frame(0.05);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(a->lastUpdateDt, 0.0f);
  EXPECT_EQ(a->ticks, 1);  // the side pass ticks it
  EXPECT_EQ(obj->lastTick, 0.0f);
  EXPECT_FALSE(hooks.Has("StrategicTick 0.000000"));
  EXPECT_EQ(a->bodyUpdates, 0.0f);
  EXPECT_TRUE(hooks.Has("UpdateTrapChecks"));
  app->m_Objects->Remove(AsObject(obj));  // a fake, not a world object to delete
}

TEST_F(Frames, UnpausedTacticalFrameStepsWithTheGameStep) {
  Tactical();
  FakeActor* a = NewActor(0);
  FakeActor* dead = NewActor(0);
  dead->dead = true;
  hooks.hasStrategicWorld = true;
  Frame(0.05);
  EXPECT_FLOAT_EQ(a->lastUpdateDt, 0.05f);
  EXPECT_TRUE(hooks.Has("StrategicTick 0.050000"));
  EXPECT_FLOAT_EQ(a->bodyUpdates, 0.05f);
  EXPECT_EQ(dead->bodyUpdates, 0.0f);  // no upkeep for the dead
  EXPECT_TRUE(hooks.Has("TickTacticalAi"));
  EXPECT_TRUE(hooks.Has("AutoSaveTick"));

  // Order planning in hard pause runs the unpaused branch with a zero step.
  hooks.calls.clear();
  app->m_Pauser.m_HardPause = true;
  hooks.planning = true;
  Frame(0.05);
  EXPECT_TRUE(hooks.Has("StrategicTick 0.000000"));
}

TEST_F(Frames, ScreenTwentySimulatesWithoutTime) {
  Tactical(20);
  FakeActor* a = NewActor(0);
  Frame(0.05);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(a->lastUpdateDt, 0.0f);
  // Screens without a world do not simulate at all.
  Tactical(5);
  Frame(0.05);
  EXPECT_EQ(a->updates, 1);
}

TEST_F(Frames, ALevelChangeStartedByTheStrategicTickEndsTheFrame) {
  Tactical();
  hooks.hasStrategicWorld = true;
  hooks.levelChangeOnStrategicTick = true;
  FakeActor* a = NewActor(0);
  Frame(0.05);
  EXPECT_EQ(a->updates, 0);
  EXPECT_FALSE(hooks.Has("UpdateTrapChecks"));
  EXPECT_FALSE(hooks.Has("DrawSmoke"));
}

TEST_F(Frames, LongQuietBringsOneHintAndAHardPause) {
  Tactical();
  NewActor(0, 1);
  NewActor(1, 2);
  gMultiPlayer->SetAttitude(1, 0, atHostile);
  for (int i = 0; i < 460; ++i) Frame(0.1);  // 46 s of game time
  EXPECT_EQ(hooks.Count("AddNoTargetMarker"), 1);
  EXPECT_EQ(hooks.Count("AutoCameraPost 10 0.000000 6.000000"), 1);
  EXPECT_TRUE(app->m_Pauser.m_HardPause);
  EXPECT_FLOAT_EQ(app->m_NoEnemyTimer, 0.0f);

  // Seeing the enemy keeps the timer at zero.
  app->m_Pauser.m_HardPause = false;
  hooks.seen[2] = true;
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(app->m_NoEnemyTimer, 0.0f);
}

TEST_F(Frames, IdleMercenariesBringTheCameraAndThePause) {
  struct IdleHooks : apptest::RecordingHooks {
    int AutoCameraFlags(int) override { return 8; }  // OutOfActions asks for the pause
  } idle;
  SetShellHooks(&idle);
  Tactical();
  gMultiPlayer->m_MatchPhase = 2;
  FakeActor* merc = NewActor(0, 1);
  NewActor(1, 2);
  gMultiPlayer->SetAttitude(1, 0, atHostile);
  merc->busy = true;
  Frame(0.05);
  EXPECT_TRUE(merc->markedBusy);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  merc->busy = false;
  Frame(0.05);
  EXPECT_FALSE(merc->markedBusy);
  EXPECT_EQ(idle.Count("AutoCameraPost 1 1.000000 3.000000"), 1);
  EXPECT_TRUE(app->m_Pauser.m_Pause);
  merc->busy = true;
  Frame(0.05);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  SetShellHooks(&hooks);
}

TEST_F(Frames, FpsTextInEveryModeAndModalLoopsHoldTheCommands) {
  app->m_ShowFps = true;
  for (int mode : {gsMenus, gsTactical, gsStrategic}) {
    hooks.calls.clear();
    GameState = mode;
    HUDState = mode == gsStrategic ? 3 : mode == gsTactical ? 0 : 6;
    Frame(0.05);
    EXPECT_TRUE(hooks.Has("DrawOverlayText FPS:20.0")) << mode;
  }
  hooks.modal = true;
  app->PostCommand(acOpenScreen, 4);
  Frame(0.05);
  EXPECT_EQ(app->CommandCount(), 1u);
  hooks.modal = false;
  Frame(0.05);
  EXPECT_EQ(app->CommandCount(), 0u);
}

}  // namespace
