// A fixture that runs the real game, headless, in the demo game folder built
// from data/, at a small back buffer that keeps the software renderer quick.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "MultiPlayer/Manager.h"
#include "app/AppHudHooks.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "core/Log.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "strategic/ai/AIManager.h"
#include "support/DemoFolder.h"
#include "support/GameRun.h"
#include "support/TestSupport.h"

namespace apptest {

class DemoGameRun : public ::testing::Test {
 protected:
  DemoGameRun(int width, int height, ShellHooks& hooks) : width_(width), height_(height), hooks_(hooks) {}

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(scope_.Enter(width_, height_, why)) << why;
    SetShellHooks(&hooks_);
  }

  void TearDown() override {
    SetShellHooks(nullptr);
    ForgetStartUp();
    scope_.Leave();
  }

  // The game started as the program starts it, with a bare tactical screen:
  // the HUD only where a test asks for it.
  GameApplication* StartBareGame() {
    GameApplication* app = StartUpGame("");
    ShowHudOnTacticalScreen(false);
    // The stand-in shell hooks make no strategic AI; the demo's quests need
    // one to post the camp's guard.
    if (app && !TheAIManager()) CreateAIManager();
    return app;
  }

  // Runs passes of the main loop until `frames` frames were drawn; `frame_`
  // holds the back buffer as the last of them left it.
  void RunFrames(GameApplication* app, int frames) {
    for (int pass = 0; frames > 0 && pass < 10000 && app->m_Running; ++pass)
      if (app->RunPass()) {
        --frames;
        GrabFrame();
      }
  }

  // One frame stepped as the main loop steps it, without drawing it (the
  // headless step): the pictures drawn later are the same.
  static void StepUndrawn(GameApplication* app) {
    if (!app->m_Running) return;
    GameLockGuard lock(gMultiPlayer);
    StepFrame();
  }

  // The back buffer as the last presented frame left it (rows top down, R G B).
  void GrabFrame() {
    frame_.assign(std::size_t(width_) * height_ * 3, 0);
    plat::d3d::Device* dev = gApp ? gApp->GetDevice() : nullptr;
    read_ = dev && plat::d3d::Succeeded(dev->ReadBackBuffer24(0, 0, width_, height_, true, frame_.data()));
  }

  // Pixels of the rectangle that differ between two frames of this size.
  int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1,
              int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        std::size_t i = (std::size_t(y) * width_ + std::size_t(x)) * 3;
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
      }
    return n;
  }

  std::vector<std::uint8_t> frame_;
  bool read_ = false;

 private:
  int width_, height_;
  ShellHooks& hooks_;
  sqtest::GameRunScope scope_;
};

}  // namespace apptest
