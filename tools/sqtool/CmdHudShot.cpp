// sqtool hudshot: the tactical HUD over a level as the game draws it, taken
// off-screen. The game starts headless in the game folder at the asked size
// with "--level" (and "--exec FILE" for a scripted scene, read as the game
// reads it) and a fixed seed, so that the same scene draws the same picture,
// runs fixed steps, pauses, and writes the back buffer. The
// folder's Config.sqc is put back as it was once the game has read it.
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
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "tactical/hud/MainHud.h"

namespace sqtool {
namespace {

constexpr float kHudStep = 1.0f / 60;
constexpr int kSettleFrames = 90;

}  // namespace

int CmdHudShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool hudshot GAMEDIR OUT.png [W H] [--level NAME] [--time HH:MM] [--seed N] [--exec FILE]\n"
      "  the tactical HUD over the level (DEMO at 12:00, seed 1 unless given), paused, drawn off-screen;\n"
      "  FILE a command file of the game folder run after the level is entered\n";
  if (args.size() < 3) {
    err << usage;
    return 2;
  }
  std::vector<std::string> options{"--level", "DEMO", "--time", "12:00", "--seed", "1"};
  Args sized = {args[0], args[1], args[2]};
  for (std::size_t i = 3; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if ((args[i] == "--exec" || args[i] == "--level" || args[i] == "--time" || args[i] == "--seed") && more) {
      const std::string key = args[i], value = args[++i];
      bool replaced = false;
      for (std::size_t k = 0; k + 1 < options.size(); k += 2)
        if (options[k] == key) options[k + 1] = value, replaced = true;
      if (!replaced) options.insert(options.end(), {key, value});
    } else if (args[i].rfind("--", 0) != 0 && sized.size() < 5) {
      sized.push_back(args[i]);
    } else {
      err << usage;
      return 2;
    }
  }
  if (sized.size() == 4) {
    err << usage;
    return 2;
  }
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "hudshot", width, height, outPath, err)) return rc;

  int rc = 0;
  GameApplication* app = session.Start("hudshot", width, height, options, rc, err);
  if (!app) return rc;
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
