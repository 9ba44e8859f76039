// The running game on the demo folder, headless: the main menu at start,
// a screen switch from the console, and modal message boxes answered with
// mouse clicks as the window system sends them.
#include <SDL.h>
#include <stdlib.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DemoGameRun.h"
#include "SdlEvents.h"
#include "app/AppUiHooks.h"
#include "app/Entry.h"
#include "app/Questions.h"
#include "console/Console.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "menus/EndScreens.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "support/DemoFolder.h"
#include "ui/Control.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUiWidth = 800, kUiHeight = 600;

void PushButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushClick(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = x;
  m.motion.y = y;
  SDL_PushEvent(&m);
  PushButton(x, y, true);
  PushButton(x, y, false);
}

void TapKey(SDL_Scancode sc) {
  apptest::PushKey(sc, true);
  apptest::PushKey(sc, false);
}

// The game's answers to the windows, with the picture of each frame a modal
// loop runs; once a message box has been drawn, its `answer` button is
// clicked.
class ClickHooks : public AppUiHooks {
 public:
  void FrameStep() override {
    AppUiHooks::FrameStep();
    MessageBoxWindow* box = MessageBoxWindow::Running();
    if (!box) return;
    // A box the input never reached must not hang the test.
    if (++boxFrames > 500) {
      MessageBoxWindow::AnswerRunning(mbCancel);
      return;
    }
    if (clicked) return;
    boxFrame.assign(std::size_t(kUiWidth) * kUiHeight * 3, 0);
    if (gApp && gApp->GetDevice())
      gApp->GetDevice()->ReadBackBuffer24(0, 0, kUiWidth, kUiHeight, true, boxFrame.data());
    if (key) {
      TapKey(key);
    } else {
      Control* b = box->Button(answer);
      if (!b) return;
      PushClick(b->m_X + b->m_Width / 2, b->m_Y + b->m_Height / 2);
    }
    clicked = true;
  }
  void Expect(int button, SDL_Scancode k = SDL_SCANCODE_UNKNOWN) {
    answer = button;
    key = k;
    clicked = false;
    boxFrames = 0;
  }
  std::vector<std::uint8_t> boxFrame;  // the frame that showed the box
  bool clicked = false;
  int answer = 0;
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  int boxFrames = 0;
};

class UiRun : public apptest::DemoGameRun {
 protected:
  UiRun() : DemoGameRun(kUiWidth, kUiHeight, shell_) {}

  static std::string LastConsoleLine() {
    std::vector<ConsoleLine> lines = gConsole->Lines();
    return lines.empty() ? std::string() : lines.back().text;
  }

  // The credits scroll and fade with real time, which a slow build stretches:
  // held still, two of their frames can be compared.
  static void HoldCredits() {
    auto* credits = dynamic_cast<CreditsScreen*>(ScreenManager::Current());
    ASSERT_NE(credits, nullptr);
    credits->m_Data.speed = 0;
    credits->m_Data.shotPause = 1e9f;
  }

  ShellHooks shell_;
  ClickHooks hooks_;
};

TEST_F(UiRun, ScreenSwitchAndMessageBoxesAnsweredWithTheMouse) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  ASSERT_NE(app->GetDevice(), nullptr);
  SetUiHooks(&hooks_);
  // The game starts in the main menu.
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  EXPECT_EQ(HUDState, ScreenId::MainMenu);
  RunFrames(app, 2);
  ASSERT_TRUE(read_);
  const std::vector<std::uint8_t> menu = frame_;

  // A screen switch from the console: the old screen goes at the next frame.
  ASSERT_NE(gConsole, nullptr);
  gConsole->Execute("dev_screen 18");
  HoldCredits();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
  EXPECT_EQ(HUDState, ScreenId::Credits);
  EXPECT_NE(ScreenManager::Previous(), nullptr);
  RunFrames(app, 1);
  EXPECT_EQ(ScreenManager::Previous(), nullptr);
  const std::vector<std::uint8_t> credits = frame_;
  // Its title stands at the top in place of the menu's.
  EXPECT_GT(Changed(menu, credits, 0, 0, kUiWidth, kUiHeight / 6), 50);

  // Every screen number can be switched to and drawn, whatever frame it runs in.
  for (int screen = 0; screen < kScreenCount; ++screen) {
    gConsole->Execute(("dev_screen " + std::to_string(screen)).c_str());
    EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId(screen));
    RunFrames(app, 1);
  }
  gConsole->Execute("dev_screen 18");
  HoldCredits();
  RunFrames(app, 1);

  // A question answered No with a click on its button; the frames of the
  // loop show the box over the screen, which stays open behind it.
  hooks_.Expect(mbNo);
  gConsole->Execute("dev_msgbox Leave the sector?");
  EXPECT_TRUE(hooks_.clicked);
  EXPECT_EQ(LastConsoleLine(), "dev_msgbox: answered No.");
  EXPECT_GT(Changed(credits, hooks_.boxFrame, kUiWidth / 3, kUiHeight / 3, 2 * kUiWidth / 3, 2 * kUiHeight / 3),
            kUiWidth * kUiHeight / 9 / 2);
  EXPECT_EQ(Changed(credits, hooks_.boxFrame, 0, 0, kUiWidth, 30), 0);
  EXPECT_FALSE(ScreenManager::IsModal());
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
  EXPECT_EQ(MessageBoxWindow::Running(), nullptr);
  RunFrames(app, 1);
  EXPECT_EQ(Changed(credits, frame_, 0, 0, kUiWidth, kUiHeight), 0);
  EXPECT_FALSE(app->m_Pauser.m_SystemPause);

  // A box asked between the frame's BeginScene and EndScene gets frames of
  // its own without nesting scenes; the outer frame ends its scene after.
  hooks_.Expect(mbNo);
  app->BeginFrame();
  EXPECT_FALSE(AskYesNo("Asked inside a frame"));
  EXPECT_TRUE(hooks_.clicked);
  EXPECT_TRUE(app->m_InScene);
  app->EndFrame();
  EXPECT_FALSE(app->m_InScene);
  for (const ConsoleLine& line : gConsole->Lines()) EXPECT_EQ(line.text.find("Scene"), std::string::npos) << line.text;

  // Keys reach the box too: Escape answers a question No, Enter closes a message.
  hooks_.Expect(0, SDL_SCANCODE_ESCAPE);
  gConsole->Execute("dev_msgbox Escape says No");
  EXPECT_EQ(LastConsoleLine(), "dev_msgbox: answered No.");
  hooks_.Expect(0, SDL_SCANCODE_RETURN);
  ShowMessage("Could not find save file", "Saves\\<bmp\\x.sqb>.sav");
  EXPECT_TRUE(hooks_.clicked);
  EXPECT_LT(hooks_.boxFrames, 500);

  // The shell's own question: Yes to quitting ends the main loop.
  hooks_.Expect(mbYes);
  app->ConfirmQuit();
  EXPECT_TRUE(hooks_.clicked);
  EXPECT_FALSE(app->m_Running);

  ShutDownGame(app);
  EXPECT_EQ(gApp, nullptr);
  EXPECT_EQ(ScreenManager::Current(), nullptr);
}

}  // namespace
