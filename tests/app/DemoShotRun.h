// The demo level drawn by the real game from a fixed camera and held
// against golden pictures: the game started headless (320 x 240 unless
// asked), the level entered at a fixed hour with the squad placed by a fixed
// seed, the console closed before the picture is taken. The tactical screen
// is bare unless a test shows the HUD (in Started()).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "support/GlSupport.h"

namespace apptest {

template <class HooksT = ShellHooks, int W = 320, int H = 240>
class DemoShotRunOf : public DemoGameRun {
 protected:
  static constexpr int kWidth = W, kHeight = H;
  DemoShotRunOf() : DemoGameRun(kWidth, kHeight, hooks_) {}
  void SetUp() override {
    testFolder_ = std::filesystem::current_path();
    DemoGameRun::SetUp();
  }

  // The game started, DEMO entered at `hour` (as a game of `gameType`
  // unless None); the squad stands by the gate (placement draws on the game's
  // random numbers: seeded).
  GameApplication* StartInDemo(int hour, GameKind gameType = GameKind::None) {
    GameApplication* app = StartBareGame();
    if (!app) return nullptr;
    sqtest::KeepGlDriverLoaded();
    Started();
    StartFrames(app, 2);
    if (!gConsole) return nullptr;
    if (gameType != GameKind::None) SetGameType(gameType);
    sqtest::Say("dev_level DEMO");
    sqtest::Say(("dev_time " + std::to_string(hour) + " 0").c_str());
    StartFrames(app, 2);
    SeedRandom(3);
    const std::vector<std::string> squad = sqtest::Say("dev_squad at 0 0 0");
    EXPECT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
    return app;
  }

  // The start's frames, in fixed steps when asked (startStep_ > 0): the
  // game clock then stands at the same second in every run.
  void StartFrames(GameApplication* app, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (startStep_ > 0) gTimeManager->ForceNextStep(startStep_);
      RunFrames(app, 1);
    }
  }

  // Closes the console and lets its slide finish; false if it stays open.
  bool CloseConsole(GameApplication* app) {
    gConsole->Close();
    for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
    return !IsConsoleOpen();
  }

  // The back buffer against tests/app/golden/<name>.png (the goldens lie
  // below the source tree, found from the test's own folder).
  std::string CompareShot(const char* name, int allowedPixels = 200) {
    const sqtest::RgbImage image = sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight);
    const std::filesystem::path game = std::filesystem::current_path();
    std::filesystem::current_path(testFolder_);
    std::string why = sqtest::CompareWithGolden("tests/app/golden", name, image, 8, allowedPixels);
    std::filesystem::current_path(game);
    return why;
  }

  // Right after the start-up, before the first frame.
  virtual void Started() {}

  // The subsystems not built yet, as a test sees them.
  HooksT hooks_;
  std::filesystem::path testFolder_;
  float startStep_ = 0;
};

class DemoShotRun : public DemoShotRunOf<> {};

}  // namespace apptest
