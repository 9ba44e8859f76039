// The game started once per benchmark program, headless on the recording
// device, in a copy of the build tree's demo folder under the temporary
// folder (its options, logs and saves go there), with the ./run words given
// (--level, --time, --seed, --exec ...). Frames step the clock by a fixed
// step. For benchmarks built with SQ_SOURCE_DIR.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DemoFolderCopy.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "core/Log.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"

namespace bench {

class BenchGame {
 public:
  // `name` names the copied folder; `beforeStart` runs in the copy before
  // the game starts (false with `error` set stops there).
  BenchGame(const std::string& name, std::vector<std::string> words, float step,
            const std::function<bool(std::string&)>& beforeStart = {})
      : step_(step) {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("sq_bench_" + name + "_" + std::to_string(::getpid()));
    if (!CopyOfDemoFolder(root_ / "game", error)) return;
    fs::current_path(root_ / "game");
    plat::fs::InvalidateCache();
    if (beforeStart && !beforeStart(error)) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::msgbox::SetHeadless(true);
    SetLogConsoleHook(&QuietBenchLog);
    // SQ_BENCH_DEVICE=gl keeps the game's own OpenGL device (Mesa on the
    // offscreen driver), for drawing costs the recorder cannot show.
    if (!UsesGlDevice()) GameApplication::s_CreateDirect3D = &MakeBenchDirect3D;
    PendingLevelEntry() = LevelEntryRequest{};
    words.insert(words.begin(), "bench");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    for (int i = 1; i < int(argv.size()); ++i) {
      std::string why;
      TakeLevelOption(int(argv.size()), argv.data(), i, why);
    }
    app = StartUpGame("");
    if (!app) error = "the game did not start";
  }
  ~BenchGame() {
    if (app) ShutDownGame(app);
    GameApplication::s_CreateDirect3D = &plat::d3d::Direct3DCreate8;
    PendingLevelEntry() = LevelEntryRequest{};
    SetLogConsoleHook(nullptr);
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(root_, ec);
  }
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;

  // n drawn frames of the fixed step (a bounded number of passes).
  void Frames(int n) {
    for (int pass = 0; app && n > 0 && pass < 100 * n + 1000 && app->m_Running; ++pass) {
      if (gTimeManager) gTimeManager->ForceNextStep(step_);
      if (app->RunPass()) --n;
    }
  }

  // The copied game folder (the game's working folder).
  std::filesystem::path Folder() const { return root_ / "game"; }

  GameApplication* app = nullptr;
  std::string error;  // empty while the game is up

  static bool UsesGlDevice() {
    const char* d = std::getenv("SQ_BENCH_DEVICE");
    return d && std::strcmp(d, "gl") == 0;
  }

 private:
  static plat::d3d::Direct3D* MakeBenchDirect3D(std::uint32_t) { return plat::d3d::CreateRecordingDirect3D(); }
  static void QuietBenchLog(const char*, std::uint32_t) {}

  std::filesystem::path old_, root_;
  float step_;
};

}  // namespace bench
