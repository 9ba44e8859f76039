// Sergeant Kade's conversation over the paused demo level at noon, as the
// game draws it: his question with the second answer highlighted, then the
// history after the reply, held against golden pictures (the lower half of
// the screen, where the dialogue stands over the level).
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppUiHooks.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "support/GlSupport.h"
#include "ui/ScreenManager.h"

namespace {

constexpr int kTalkWidth = 800, kTalkHeight = 600;
// The dialogue's panels start at 370; a strip of the level stays above them.
constexpr int kTop = 330;
constexpr int kEnter = 0x0d, kDown = 0x28;
// The demo program's stage of Kade's errand (data/quests/QAll_Demo.qsa).
constexpr int kKadeStage = 35;

// The game's own answers, with a look after every frame run inside the
// dialogue's modal wait.
class LookingUiHooks : public AppUiHooks {
 public:
  std::function<void()> onFrame;
  void FrameStep() override {
    AppUiHooks::FrameStep();
    if (onFrame) onFrame();
  }
};

class TalkRun : public apptest::DemoGameRun {
 protected:
  TalkRun() : DemoGameRun(kTalkWidth, kTalkHeight, shell_) {}
  void SetUp() override {
    testFolder_ = std::filesystem::current_path();
    DemoGameRun::SetUp();
  }
  void TearDown() override {
    SetUiHooks(&AppUiHooks::Instance());
    GameQuestScript().FreeQuestProgram();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  // The lower part of the back buffer against tests/app/golden/<name>.png.
  std::string CompareLowerPart(const char* name) {
    const sqtest::RgbImage whole = sqtest::GrabBackBuffer(gApp->GetDevice(), kTalkWidth, kTalkHeight);
    sqtest::RgbImage part;
    part.width = kTalkWidth;
    part.height = kTalkHeight - kTop;
    part.rgb.assign(whole.rgb.begin() + std::ptrdiff_t(kTop) * kTalkWidth * 3, whole.rgb.end());
    const std::filesystem::path game = std::filesystem::current_path();
    std::filesystem::current_path(testFolder_);
    std::string why = sqtest::CompareWithGolden("tests/app/golden", name, part, 8, 200);
    std::filesystem::current_path(game);
    return why;
  }
  ShellHooks shell_;
  std::filesystem::path testFolder_;
};

TEST_F(TalkRun, KadesQuestionAndHisReplyOverThePausedLevel) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  RunFrames(app, 2);
  SeedRandom(3);
  const std::vector<std::string> squad = sqtest::Say("dev_squad at 0 0 0");
  ASSERT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
  ZMonster* hale = FindMonsterByName("Hale");
  ZMonster* kade = FindMonsterByName("Kade");
  ASSERT_NE(hale, nullptr);
  ASSERT_NE(kade, nullptr);
  SelectOnly(hale);
  // Looking away from the gate: whether Kade is drawn depends on when the
  // squad first sees him.
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  ASSERT_FALSE(IsConsoleOpen());
  RunFrames(app, 2);

  LookingUiHooks looking;
  int frame = 0;
  std::string ask = "not drawn", reply = "not drawn";
  looking.onFrame = [&] {
    ++frame;
    if (!OpenTalkScreen()) return;
    if (frame == 2) {
      ScreenManager::OnKey(KeyCode(kDown));
      ScreenManager::OnKey(KeyCode(kDown));
    } else if (frame == 4) {
      ask = CompareLowerPart("talk_kade_ask");
      ScreenManager::OnKey(KeyCode(kEnter));
    } else if (frame == 7) {
      reply = CompareLowerPart("talk_kade_reply");
      ScreenManager::OnKey(KeyCode(kEnter));
    } else if (frame > 7) {
      ScreenManager::OnKey(KeyCode(kEnter));
    }
  };
  SetUiHooks(&looking);
  ASSERT_TRUE(StartTalk(hale, kade));
  SetUiHooks(&AppUiHooks::Instance());
  EXPECT_EQ(ask, "");
  EXPECT_EQ(reply, "");
  EXPECT_EQ(GameQuestScript().IntVariable(kKadeStage), 1);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  ShutDownGame(app);
}

}  // namespace
