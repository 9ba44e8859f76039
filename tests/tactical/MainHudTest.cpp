// The tactical screen's window without a level: where its controls stand,
// which one a click finds, what a multiplayer game leaves out, the key
// handler's panels, pause and time-scale keys, and the slide record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "game/GameModes.h"
#include "render/RenderContext.h"
#include "support/GameTypeScope.h"
#include "tactical/hud/MainHud.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

class RecordingHudHost : public HudHost {
 public:
  bool GamePaused() override { return paused; }
  void RequestHardPause(bool on) override { requests.push_back(on ? "hard on" : "hard off"); }
  void PauseKey() override { requests.push_back("pause key"); }
  float TimeScale() override { return scale; }
  void SetTimeScale(float v) override { scale = v; }
  void OpenMainMenu() override { requests.push_back("main menu"); }
  void ReturnToSavedView() override { requests.push_back("fly back"); }
  bool IsInventoryOpen(ZMonster*) override { return inventory; }
  void OpenTestTrade(ZMonster* a) override { requests.push_back(a ? "test trade" : "test trade, nobody"); }
  GameTypeScope gameType;
  bool paused = false, inventory = false;
  float scale = 1.0f;
  std::vector<std::string> requests;
};

class MainHudTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetHudHost(&host_);
    // Buttons of the right plate 26 x 26, the wide ones 80 x 28, the plate 140 x 170.
    for (const char* b : {"TakeBtn", "InvBtn", "CompBtn", "GroundBtn", "TakeAimBtn", "AimPointBtn"})
      render_.Define(std::string("bmp\\HUD\\Main\\") + b + ".sqb", 26, 26);
    for (const char* b : {"Pause", "EndTurnBtn", "WaitBtn", "ClearActionBtn"})
      render_.Define(std::string("bmp\\HUD\\Main\\") + b + ".sqb", 80, 28);
    render_.Define("bmp\\HUD\\Main\\ActionFrame.sqb", 140, 170);
    render_.Define("bmp\\HUD\\Main\\PauseMessage.sqb", 120, 28);
    KeyBindings::SetDefaults();
  }
  void TearDown() override {
    KeyBindings::Clear();
    SetHudHost(nullptr);
    UiTest::TearDown();
  }
  void Screen(int w, int h) {
    gRender.screenWidth = w;
    gRender.screenHeight = h;
  }
  // The key the default bindings give the action.
  static InputCode KeyOf(BoundAction a) { return KeyCode(KeyBindings::KeyForAction(a)); }
  RecordingHudHost host_;
};

TEST_F(MainHudTest, ControlsStandAtTheirRoundedDesignPositions) {
  struct Case {
    int id;
    int x800, y800, x1024, y1024;
  };
  // 1024 x 768 multiplies by 1.28; halves round up, the rest to the nearest.
  const Case cases[] = {
      {MainHud::hwTakeBtn, 712, 500, 911, 640},         {MainHud::hwPause, 711, 440, 910, 563},
      {MainHud::hwFOFBtn, 711, 578, 910, 740},          {MainHud::hwEventLink, 650, 71, 832, 91},
      {MainHud::hwFireTriggerBack, 203, 392, 260, 502}, {MainHud::hwPoseSlider, 674, 434, 863, 556},
      {MainHud::hwDamageFigure, 0, 538, 0, 689},        {MainHud::hwMoneyAndTime, 658, 0, 842, 0},
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) Screen(1024, 768);
    MainHud hud;
    for (const Case& c : cases) {
      Control* w = hud.Widget(c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_EQ(w->m_X, pass ? c.x1024 : c.x800) << "control " << c.id << " pass " << pass;
      EXPECT_EQ(w->m_Y, pass ? c.y1024 : c.y800) << "control " << c.id << " pass " << pass;
    }
    int listed = 0;
    for (ControlLink* n = hud.m_Controls; n; n = n->next) ++listed;
    EXPECT_EQ(listed, MainHud::kWidgetCount);
  }
}

TEST_F(MainHudTest, AClickFindsTheButtonOverThePlateAndPassesThePauseSign) {
  MainHud hud;
  hud.m_Hidden = 0;
  // The inventory button lies on the right plate: the button answers.
  EXPECT_EQ(hud.HitTest(739 + 5, 500 + 5, false, false), hud.Widget(MainHud::hwInvBtn));
  // A bare part of the plate answers itself (no order reaches the world).
  EXPECT_EQ(hud.HitTest(664, 590, false, false), hud.Widget(MainHud::hwActionFrame));
  // The end-turn button covers the pause button once shown.
  EXPECT_EQ(hud.HitTest(720, 450, false, false), hud.Widget(MainHud::hwPause));
  hud.Widget(MainHud::hwEndTurnBtn)->m_Hidden = 0;
  EXPECT_EQ(hud.HitTest(720, 450, false, false), hud.Widget(MainHud::hwEndTurnBtn));
  // The pause sign shows but is never hit: the level below gets the click.
  hud.Widget(MainHud::hwPauseMessage)->m_Hidden = 0;
  EXPECT_EQ(hud.HitTest(380, 450, false, false), nullptr);
  // While the controls slide nothing is hit.
  hud.m_Slide.settled = 0;
  EXPECT_EQ(hud.HitTest(739 + 5, 500 + 5, false, false), nullptr);
}

TEST_F(MainHudTest, AMultiplayerGameHasNoMoneyPlate) {
  SetGameType(GameKind::Multiplayer);
  MainHud hud;
  EXPECT_EQ(hud.Widget(MainHud::hwMoneyAndTime), nullptr);
  int listed = 0;
  for (ControlLink* n = hud.m_Controls; n; n = n->next) ++listed;
  EXPECT_EQ(listed, MainHud::kWidgetCount - 1);
}

// The plate shows the money and the time of day to the hundredth of a second,
// not the date; without a clock the time stays empty.
TEST(MoneyPlateTest, MoneyAndClockTexts) {
  struct ClockHost : HudHost {
    int Money() override { return money; }
    bool ClockTime(int& h, int& m, float& s) override {
      h = hours, m = minutes, s = seconds;
      return clock;
    }
    int money = 0, hours = 0, minutes = 0;
    float seconds = 0;
    bool clock = true;
  };
  const struct {
    int money, hours, minutes;
    float seconds;
    bool clock;
    const char *moneyText, *timeText;
  } cases[] = {{0, 14, 25, 0, true, "$ 0", "14:25:00.00"},
               {1500, 9, 5, 7.5f, true, "$ 1500", "09:05:07.50"},
               {-20, 23, 59, 59.25f, true, "$ -20", "23:59:59.25"},
               {7, 12, 0, 0, false, "$ 7", ""}};
  for (const auto& c : cases) {
    ClockHost host;
    host.money = c.money, host.hours = c.hours, host.minutes = c.minutes, host.seconds = c.seconds;
    host.clock = c.clock;
    char money[64] = "x", time[64] = "x";
    host.MoneyAndTime(money, sizeof money, time, sizeof time);
    EXPECT_STREQ(money, c.moneyText);
    EXPECT_STREQ(time, c.timeText);
  }
  // A short buffer is cut, never overrun.
  ClockHost host;
  char time[6] = "";
  host.MoneyAndTime(nullptr, 0, time, sizeof time);
  EXPECT_STREQ(time, "00:00");
}

TEST_F(MainHudTest, OneHudAtATimeIsNamed) {
  EXPECT_EQ(MainHud::Instance(), nullptr);
  {
    MainHud hud;
    EXPECT_EQ(MainHud::Instance(), &hud);
  }
  EXPECT_EQ(MainHud::Instance(), nullptr);
}

TEST_F(MainHudTest, EscapeClosesTheFirePanelFirstThenOpensTheMenu) {
  MainHud hud;
  Control* back = hud.Widget(MainHud::hwFireTriggerBack);
  back->m_Hidden = 0;
  EXPECT_TRUE(hud.HasOpenPanel());
  EXPECT_TRUE(hud.OnKey(KeyCode(27)));
  EXPECT_TRUE(back->IsHidden());
  EXPECT_TRUE(host_.requests.empty());
  EXPECT_FALSE(hud.HasOpenPanel());
  EXPECT_TRUE(hud.OnKey(KeyCode(27)));
  EXPECT_EQ(host_.requests, std::vector<std::string>{"main menu"});
}

TEST_F(MainHudTest, TimeScaleKeysStepWithinTheirBounds) {
  MainHud hud;
  struct Case {
    BoundAction action;
    float from, to;
  };
  const Case cases[] = {{BoundAction::Faster, 4.9f, 7.35f},
                        {BoundAction::Faster, 7.35f, 7.35f},
                        {BoundAction::Slower, 0.25f, 0.25f * 2 / 3},
                        {BoundAction::Slower, 0.25f * 2 / 3, 0.25f * 2 / 3},
                        {BoundAction::Faster, 1.0f, 1.5f}};
  for (const Case& c : cases) {
    host_.scale = c.from;
    EXPECT_TRUE(hud.OnKey(KeyOf(c.action)));
    EXPECT_NEAR(host_.scale, c.to, 1e-4f) << int(c.action) << " from " << c.from;
  }
  SetGameType(GameKind::Multiplayer);
  host_.scale = 1.0f;
  EXPECT_FALSE(hud.OnKey(KeyOf(BoundAction::Faster)));
  EXPECT_EQ(host_.scale, 1.0f);
}

// Q (unbound) opens the trade test in a skirmish only, and goes on to the
// bindings either way.
TEST_F(MainHudTest, QOpensTheTradeTestOnlyInASkirmish) {
  struct Selection : ActorHooks {
    bool HasController() override { return true; }
  } selection;
  SetActorHooks(&selection);
  ZMonster a(1, {0, 0, 0}, "none.act", true);
  SetMainSelected(&a);
  MainHud hud;
  for (GameKind kind : {GameKind::Campaign, GameKind::Tutorial, GameKind::Skirmish}) {
    SetGameType(kind);
    host_.requests.clear();
    EXPECT_FALSE(hud.OnKey(KeyCode('Q')));
    EXPECT_EQ(host_.requests.size(), kind == GameKind::Skirmish ? 1u : 0u) << int(kind);
  }
  EXPECT_EQ(host_.requests, std::vector<std::string>{"test trade"});
  SetMainSelected(nullptr);
  SetActorHooks(nullptr);
}

TEST_F(MainHudTest, PauseControlsRequestTheHardPause) {
  MainHud hud;
  EXPECT_TRUE(hud.ClickPauseControl(false));
  EXPECT_FALSE(hud.Widget(MainHud::hwEndTurnBtn)->IsHidden());
  EXPECT_TRUE(hud.ClickPauseControl(true));
  EXPECT_TRUE(hud.Widget(MainHud::hwEndTurnBtn)->IsHidden());
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::Pause)));  // the pause key goes to the pause record
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::HardPauseOn)));
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::HardPauseOff)));
  EXPECT_EQ(host_.requests, (std::vector<std::string>{"hard on", "hard off", "pause key", "hard on", "hard off"}));
}

// The pause record hands its signs over every frame: the same blink values
// leave a running blink alone, new ones start it on both signs, zeros end it.
TEST_F(MainHudTest, PauseSignsBlinkFromTheirStartNotEveryFrame) {
  MainHud hud;
  Control* message = hud.Widget(MainHud::hwPauseMessage);
  Control* endTurn = hud.Widget(MainHud::hwEndTurnBtn);
  Control* enemy = hud.Widget(MainHud::hwEnemyPauseMessage);
  hud.ShowPauseSigns(false, true, 5.0f, 0.5f);
  for (Control* c : {message, endTurn}) {
    EXPECT_FALSE(c->IsHidden());
    EXPECT_EQ(c->m_BlinkTimeLeft, 5.0f);
    EXPECT_EQ(c->m_BlinkPeriod, 0.5f);
    c->m_BlinkTimeLeft = 2.0f;  // three seconds drawn
  }
  EXPECT_TRUE(enemy->IsHidden());
  hud.ShowPauseSigns(false, true, 5.0f, 0.5f);
  EXPECT_EQ(message->m_BlinkTimeLeft, 2.0f);
  EXPECT_EQ(endTurn->m_BlinkTimeLeft, 2.0f);
  // Another side's pause: the enemy sign, no blink.
  message->m_BlinkPhase = 0.3f;
  hud.ShowPauseSigns(true, false, 0.0f, 0.0f);
  EXPECT_FALSE(enemy->IsHidden());
  for (Control* c : {message, endTurn}) {
    EXPECT_TRUE(c->IsHidden());
    EXPECT_LE(c->m_BlinkTimeLeft, 0.0f);
    EXPECT_LE(c->m_BlinkPhase, 0.0f) << "the blink picture would stay";
  }
  hud.ShowPauseSigns(false, true, 5.0f, 0.5f);
  EXPECT_EQ(message->m_BlinkTimeLeft, 5.0f);
  EXPECT_TRUE(enemy->IsHidden());
}

TEST_F(MainHudTest, TheMultiplyKeyHidesTheWholeHud) {
  MainHud hud;
  hud.m_Hidden = 0;
  EXPECT_TRUE(hud.OnKey(KeyCode(106)));
  EXPECT_TRUE(hud.m_Hidden);
  render_.draws.clear();
  hud.Draw(0.1f);
  EXPECT_TRUE(render_.draws.empty());
  EXPECT_EQ(hud.HitTest(744, 505, false, false), nullptr);
  EXPECT_TRUE(hud.OnKey(KeyCode(106)));
  EXPECT_FALSE(hud.m_Hidden);
}

TEST_F(MainHudTest, SightAndFireOverlaysExcludeEachOther) {
  MainHud hud;
  Control* fov = hud.Widget(MainHud::hwFOVBtn);
  Control* fof = hud.Widget(MainHud::hwFOFBtn);
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::ViewArea)));  // nothing on: sight
  EXPECT_TRUE(fov->m_On);
  EXPECT_FALSE(fof->m_On);
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::ViewArea)));  // sight on: fire
  EXPECT_FALSE(fov->m_On);
  EXPECT_TRUE(fof->m_On);
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::ViewArea)));  // fire on: off
  EXPECT_FALSE(fov->m_On);
  EXPECT_FALSE(fof->m_On);
}

// The saved-view action (Num 0) asks for the flight back to the stored view; the
// squad keys need a main selected actor and leave the other keys alone.
TEST_F(MainHudTest, TheSavedViewKeyFliesBackAndSquadKeysWantAnActor) {
  MainHud hud;
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::CameraToSavedView)));
  EXPECT_EQ(host_.requests, std::vector<std::string>{"fly back"});
  host_.requests.clear();
  EXPECT_TRUE(hud.OnKey(KeyOf(BoundAction::RaiseWeapons)));   // raise weapons: nobody to raise
  EXPECT_FALSE(hud.OnKey(KeyOf(BoundAction::DropItem)));      // drop: goes on to the bindings
  EXPECT_FALSE(hud.OnKey(KeyOf(BoundAction::StopCrawling)));  // stop creeping or raise
  EXPECT_FALSE(hud.OnKey(KeyCode('Z')));                      // planning wants a main selected actor
  EXPECT_TRUE(host_.requests.empty());
}

// Without a man holding a weapon the aim-point button does not stay on.
TEST_F(MainHudTest, TheAimPointButtonWithoutAWeaponStaysOff) {
  MainHud hud;
  Control* aim = hud.Widget(MainHud::hwAimPointBtn);
  aim->m_OnPress(aim);
  aim->m_OnRelease(aim);
  EXPECT_FALSE(aim->m_On);
  EXPECT_FALSE(aim->m_PressedLook);
}

TEST(HudPose, SliderPositionsAndPosesGoBothWays) {
  struct Case {
    int pose, walk, position;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {2, 2, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(MainHud::PosePosition(c.pose, c.walk), c.position);
    int pose = -1, walk = -1;
    MainHud::PoseOfPosition(c.position, &pose, &walk);
    EXPECT_EQ(pose, c.pose);
    EXPECT_EQ(walk, c.walk);
  }
  int pose = -1, walk = -1;
  MainHud::PoseOfPosition(99, &pose, &walk);  // clamped
  EXPECT_EQ(pose, 2);
  EXPECT_EQ(walk, 2);
}

// A control that slides 10 pixels towards its home.
class Sliding : public Control {
 public:
  Sliding() {
    m_Width = m_Height = 10;
    m_HomeX = 0;
    m_X = 10;
    m_SlideMode = smLeft;
    m_SlideLimit = 10;
  }
};

TEST(HudSlide, SettledTimeIsNotSavedForTheNextSlide) {
  SlidePump pump;
  pump.rate = 100;
  ControlLink* list = nullptr;
  Sliding s;
  AppendControl(list, &s, false);
  pump.Step(list, 5.0f);  // settled: five seconds pass unused
  EXPECT_EQ(pump.accumulated, 0.0f);
  pump.settled = 0;
  pump.Step(list, 0.005f);  // half a pixel: nothing moves yet
  EXPECT_EQ(pump.settled, 0);
  FreeControlList(list);
}

}  // namespace
