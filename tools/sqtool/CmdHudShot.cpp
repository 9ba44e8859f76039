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
#include "tactical/hud/MainHud.h"

namespace sqtool {
namespace {

constexpr float kHudStep = 1.0f / 60;
constexpr int kSettleFrames = 90;

bool ReadWhole(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  std::size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The configuration with the screen size replaced; false when a key is missing.
bool Sized(std::string config, int width, int height, std::string& out) {
  for (auto [key, value] : {std::pair{"ScreenSizeX", width}, std::pair{"ScreenSizeY", height}}) {
    const auto at = config.find(key);
    if (at == std::string::npos) return false;
    const auto end = config.find('\n', at);
    config.replace(at, end == std::string::npos ? std::string::npos : end - at,
                   std::string(key) + "  " + std::to_string(value) + " \r");
  }
  out = config;
  return true;
}

void Frames(GameApplication* app, int frames) {
  for (int pass = 0; frames > 0 && pass < 100 * frames + 1000 && app->m_Running; ++pass) {
    if (gTimeManager) gTimeManager->ForceNextStep(kHudStep);
    if (app->RunPass()) --frames;
  }
}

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
  const std::filesystem::path back = std::filesystem::current_path();
  if (int rc = PrepareScreenCommand(sized, 3, "hudshot", width, height, outPath, err)) return rc;

  std::string config, small;
  if (!ReadWhole("Config.sqc", config) || !Sized(config, width, height, small)) {
    err << "hudshot: the game folder has no Config.sqc with the screen size\n";
    std::filesystem::current_path(back);
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::msgbox::SetHeadless(true);
  plat::fs::InvalidateCache();
  PendingLevelEntry() = LevelEntryRequest{};
  std::vector<std::string> words{"sqtool"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  for (int i = 1; i < int(argv.size()); ++i) {
    std::string why;
    if (!TakeLevelOption(int(argv.size()), argv.data(), i, why) || !why.empty()) {
      err << "hudshot: " << (why.empty() ? "bad option " + words[std::size_t(i)] : why) << "\n";
      std::filesystem::current_path(back);
      return 2;
    }
  }
  if (!WriteWhole("Config.sqc", small)) {
    err << "hudshot: cannot write Config.sqc\n";
    std::filesystem::current_path(back);
    return 1;
  }
  GameApplication* app = StartUpGame("");
  WriteWhole("Config.sqc", config);
  if (!app) {
    err << "hudshot: the game did not start (see " << GetLogFileName() << ")\n";
    std::filesystem::current_path(back);
    return 1;
  }
  Frames(app, kSettleFrames);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  if (MainHud* h = MainHud::Instance()) {
    if (!app->m_Pauser.IsPaused()) h->ClickPauseControl(false);
  }
  Frames(app, 40);
  int rc = 0;
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  plat::d3d::Device* dev = app->GetDevice();
  if (!MainHud::Instance()) {
    err << "hudshot: the tactical screen did not open (no level entered?)\n";
    rc = 1;
  } else if (!dev || !plat::d3d::Succeeded(dev->ReadBackBuffer24(0, 0, width, height, true, rgb.data())) ||
             !WriteScreenPicture(rgb, width, height, outPath)) {
    err << "hudshot: cannot write " << outPath << "\n";
    rc = 1;
  } else {
    out << "hudshot: " << outPath << " (" << width << " x " << height << ")\n";
  }
  ShutDownGame(app);
  PendingLevelEntry() = LevelEntryRequest{};
  std::filesystem::current_path(back);
  return rc;
}

}  // namespace sqtool
