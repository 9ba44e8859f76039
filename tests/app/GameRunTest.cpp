// The whole game on the demo folder, headless: start-up, frames drawn on the
// software renderer, the console opened and used with key events as the
// window system sends them, and the frame rate shown.
#include <SDL.h>
#include <stdlib.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DemoGameRun.h"
#include "SdlEvents.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "support/DemoFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGameWidth = 800, kGameHeight = 600;

// Pixels of the rectangle that are near white (the frame-rate text) in `f`
// but were not in `before`.
int NewlyBright(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& f, int x0, int y0, int x1,
                int y1) {
  auto bright = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::size_t i = (std::size_t(y) * kGameWidth + std::size_t(x)) * 3;
      if (bright(&f[i]) && !bright(&before[i])) ++n;
    }
  return n;
}

using apptest::PushKey;

// A key press that types `c`, as SDL reports it: key down, its text, key up.
void PushTyped(SDL_Scancode sc, char c) {
  PushKey(sc, true);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.text[0] = c;
  SDL_PushEvent(&t);
  PushKey(sc, false);
}

SDL_Scancode ScancodeFor(char c) {
  if (std::isalpha(static_cast<unsigned char>(c)))
    return SDL_Scancode(SDL_SCANCODE_A + (std::tolower(static_cast<unsigned char>(c)) - 'a'));
  if (c == '0') return SDL_SCANCODE_0;
  if (c >= '1' && c <= '9') return SDL_Scancode(SDL_SCANCODE_1 + (c - '1'));
  if (c == '_') return SDL_SCANCODE_MINUS;
  return SDL_SCANCODE_SPACE;
}

class GameRun : public apptest::DemoGameRun {
 protected:
  GameRun() : DemoGameRun(kGameWidth, kGameHeight, hooks_) {}
  void TearDown() override {
    // The game took SIGINT and SIGTERM for itself; the test program wants them back.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }

  ShellHooks hooks_;
};

TEST_F(GameRun, ConsoleOpensRunsACommandAndTheFrameRateShows) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  ASSERT_NE(app->GetDevice(), nullptr);
  EXPECT_EQ(app->m_BackBufferWidth, kGameWidth);
  RunFrames(app, 3);
  ASSERT_TRUE(read_);
  const std::vector<std::uint8_t> idle = frame_;
  ASSERT_NE(gConsole, nullptr);
  EXPECT_FALSE(IsConsoleOpen());

  // The console key slides the console down over the top of the screen.
  PushTyped(SDL_SCANCODE_GRAVE, '`');
  RunFrames(app, 1);
  ASSERT_TRUE(IsConsoleOpen());
  for (int i = 0; i < 500 && gConsole->SlideDirection() != 0; ++i) RunFrames(app, 1);
  EXPECT_EQ(gConsole->SlideDirection(), 0);
  const int bottom = int(gConsole->Top()) + gConsole->BodyHeight();
  ASSERT_GT(bottom, 40);
  ASSERT_LT(bottom, kGameHeight);
  EXPECT_GT(Changed(idle, frame_, 0, 0, kGameWidth, bottom), kGameWidth * bottom / 2);

  // A typed line shows in the edit strip and runs on Enter.
  for (char c : std::string("DO_DRAW_FPS 1")) PushTyped(ScancodeFor(c), c);
  RunFrames(app, 2);
  EXPECT_EQ(gConsole->EditLine().Text(), "DO_DRAW_FPS 1");
  PushTyped(SDL_SCANCODE_RETURN, '\r');
  RunFrames(app, 2);
  EXPECT_TRUE(app->m_ShowFps);
  EXPECT_EQ(gConsole->EditLine().Text(), "");

  // Closed again, the frame rate stands in white in the top left corner.
  PushTyped(SDL_SCANCODE_GRAVE, '`');
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  EXPECT_FALSE(IsConsoleOpen());
  RunFrames(app, 1);
  EXPECT_GT(NewlyBright(idle, frame_, 0, 0, 100, 20), 20);

  ShutDownGame(app);
  EXPECT_EQ(gApp, nullptr);
}

}  // namespace
