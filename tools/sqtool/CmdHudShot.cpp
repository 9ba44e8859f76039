// sqtool hudshot: the tactical HUD over a level as the game draws it, taken
// off-screen. The game starts headless in the game folder at the asked size
// with "--level" (and "--exec FILE" for a scripted scene, read as the game
// reads it) and a fixed seed, so that the same scene draws the same picture,
// runs fixed steps (for "--seconds S", S seconds of game time in steps of a
// thirtieth, as the game's own frames), pauses, and writes the back buffer. The
// folder's Config.sqc is put back as it was once the game has read it.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "tactical/hud/MainHud.h"

namespace sqtool {
namespace {

constexpr float kHudStep = 1.0f / 60;
constexpr int kSettleFrames = 90;
constexpr float kSceneStep = 1.0f / 30;
constexpr float kMaxSceneSeconds = 600;

}  // namespace

int CmdHudShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool hudshot GAMEDIR OUT.png [W H] [--level NAME] [--time HH:MM] [--seed N] [--exec FILE]\n"
      "       [--seconds S]\n"
      "  the tactical HUD over the level (DEMO at 12:00, seed 1 unless given), paused, drawn off-screen;\n"
      "  FILE a command file of the game folder run after the level is entered; S seconds of game time\n"
      "  run before the pause (up to 600; else a settling second and a half)\n";
  if (args.size() < 3) {
    err << usage;
    return 2;
  }
  ShotFlags given;
  if (!given.Parse(args, 3, {{"--exec", 1}, {"--level", 1}, {"--time", 1}, {"--seed", 1}, {"--seconds", 1}}, 2) ||
      given.Bare().size() == 1) {
    err << usage;
    return 2;
  }
  float seconds = 0;
  if (given.Has("--seconds") &&
      (!Float(given.Value("--seconds"), seconds) || seconds <= 0 || seconds > kMaxSceneSeconds)) {
    err << "hudshot: --seconds wants a number of seconds above 0 and up to 600\n" << usage;
    return 2;
  }
  std::vector<std::string> options{"--level", given.Value("--level", "DEMO"), "--time", given.Value("--time", "12:00"),
                                   "--seed",  given.Value("--seed", "1")};
  if (given.Has("--exec")) options.insert(options.end(), {"--exec", given.Value("--exec")});
  Args sized = {args[0], args[1], args[2]};
  sized.insert(sized.end(), given.Bare().begin(), given.Bare().end());
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "hudshot", width, height, outPath, err)) return rc;

  int rc = 0;
  GameApplication* app = session.Start("hudshot", width, height, options, rc, err);
  if (!app) return rc;
  if (seconds > 0)
    RunOffscreenFrames(app, int(std::lround(seconds / kSceneStep)), kSceneStep);
  else
    RunOffscreenFrames(app, kSettleFrames, kHudStep);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  if (MainHud* h = MainHud::Instance()) {
    if (!app->m_Pauser.IsPaused()) h->ClickPauseControl(false);
  }
  RunOffscreenFrames(app, 40, kHudStep);
  if (!MainHud::Instance()) {
    err << "hudshot: the tactical screen did not open (no level entered?)\n";
    return 1;
  }
  return session.Capture("hudshot", width, height, outPath, out, err);
}

}  // namespace sqtool
