/*
 * Puts the whole program into the state a real game run needs and takes it back afterwards. Enter
 * saves the configuration and the current folder once, moves into the demo folder and rewrites
 * settings there; Leave restores from the saved values, and does nothing when Enter got no further
 * than its check of the demo folder.
 */
#include "support/GameRun.h"

#include <csignal>
#include <cstdlib>
#include <utility>

#include "app/GameState.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace sqtest {
namespace {

// The folder's Config.sqc at that back buffer; everything else as shipped.
bool WriteScreenSize(int width, int height, std::string& why) {
  std::string config = ReadFile("Config.sqc");
  for (auto [key, value] : {std::pair{"ScreenSizeX", width}, std::pair{"ScreenSizeY", height}}) {
    const auto at = config.find(key);
    if (at == std::string::npos) {
      why = std::string("Config.sqc has no ") + key;
      return false;
    }
    const auto end = config.find('\n', at);
    // The replaced part ends just before the newline, so the carriage return is written anew:
    // width 320 gives "ScreenSizeX  320 \r" and then the newline that was kept.
    config.replace(at, end - at, std::string(key) + "  " + std::to_string(value) + " \r");
  }
  WriteFile("Config.sqc", config);
  return true;
}

}  // namespace

bool GameRunScope::Enter(int width, int height, std::string& why) {
  const BuiltDemoFolder& demo = DemoFolder();
  if (!demo.ok) {
    why = "the demo folder was not built: " + demo.error;
    return false;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Nobody answers a system box in a test: "--headless".
  plat::msgbox::SetHeadless(true);
  KeepGlDriverLoaded();
  // Marked as entered before the folder changes, so that Leave also restores after a failure
  // further down. A second Enter keeps the values saved first.
  if (!entered_) {
    savedConfig_ = gConfig;
    oldCwd_ = std::filesystem::current_path();
    entered_ = true;
  }
  // "--data DIR".
  if (!plat::fs::ChangeFolder(demo.game.string().c_str())) {
    why = "cannot enter the demo folder " + demo.game.string();
    return false;
  }
  ResetLogFile();
  return WriteScreenSize(width, height, why) && NoSightingPauses(why);
}

void GameRunScope::Leave() {
  if (!entered_) return;
  entered_ = false;
  // The start-up's handlers would end the test program at a later SIGTERM.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::filesystem::current_path(oldCwd_);
  plat::fs::InvalidateCache();
  ResetLogFile();
  gConfig = savedConfig_;
  GameState = FrameMode::Menus;
  HUDState = ScreenId::MainMenu;
  SetGameType(GameKind::None);
}

}  // namespace sqtest
