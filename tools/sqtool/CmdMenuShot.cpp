// sqtool menushot: a front-end screen as the game draws it, taken off-screen
// (the game started headless in the game folder at the asked size, as
// "./run" starts it, the command file run, the screen opened, a few seconds
// of fixed frames, the back buffer written); and the readers of the front
// end's files as text: hof (the hall of fame), credits and outro.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/CommandFiles.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "menus/EndScreens.h"
#include "menus/HallOfFame.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "ui/ScreenManager.h"

namespace sqtool {
namespace {

constexpr float kMenuStep = 1.0f / 60;

bool ReadConfig(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  std::size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteConfig(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool SizedConfig(std::string config, int width, int height, std::string& out) {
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

void MenuFrames(GameApplication* app, int frames) {
  for (int pass = 0; frames > 0 && pass < 100 * frames + 1000 && app->m_Running; ++pass) {
    if (gTimeManager) gTimeManager->ForceNextStep(kMenuStep);
    if (app->RunPass()) --frames;
  }
}

// The game folder made current; false (said on err) when it is not one.
bool EnterFolder(const Args& args, const char* name, std::ostream& err, std::filesystem::path& back) {
  back = std::filesystem::current_path();
  const std::string folder = args.size() >= 2 ? args[1] : "build/game";
  std::error_code ec;
  std::filesystem::current_path(folder, ec);
  if (ec) {
    err << name << ": cannot enter the game folder " << folder << "\n";
    return false;
  }
  plat::fs::InvalidateCache();
  return true;
}

}  // namespace

int CmdMenuShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool menushot GAMEDIR SCREEN OUT.png [--size W H] [--exec FILE] [--seed N] [--time S]\n"
      "  a front-end screen (6 main menu ... 28) drawn off-screen after S seconds (0.5 unless given),\n"
      "  the game started as ./run starts it with seed N (1 unless given); FILE a command file run first\n";
  if (args.size() < 4) {
    err << usage;
    return 2;
  }
  const int screen = std::atoi(args[2].c_str());
  if (screen < 0 || screen >= kScreenCount || args[2].find_first_not_of("0123456789") != std::string::npos) {
    err << "menushot: no screen " << args[2] << "\n" << usage;
    return 2;
  }
  std::string width = "800", height = "600", exec, seed = "1";
  float seconds = 0.5f;
  for (std::size_t i = 4; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 2 < args.size()) {
      width = args[++i];
      height = args[++i];
    } else if (args[i] == "--exec" && i + 1 < args.size()) {
      exec = args[++i];
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      seed = args[++i];
    } else if (args[i] == "--time" && i + 1 < args.size()) {
      seconds = std::strtof(args[++i].c_str(), nullptr);
      if (!(seconds >= 0 && seconds <= 600)) seconds = 0.5f;
    } else {
      err << usage;
      return 2;
    }
  }
  const Args sized = {args[0], args[1], args[3], width, height};
  int w = 800, h = 600;
  std::string outPath;
  const std::filesystem::path back = std::filesystem::current_path();
  if (int rc = PrepareScreenCommand(sized, 3, "menushot", w, h, outPath, err)) return rc;
  std::string config, small;
  if (!ReadConfig("Config.sqc", config) || !SizedConfig(config, w, h, small)) {
    err << "menushot: the game folder has no Config.sqc with the screen size\n";
    std::filesystem::current_path(back);
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::msgbox::SetHeadless(true);
  plat::fs::InvalidateCache();
  PendingLevelEntry() = LevelEntryRequest{};
  std::vector<std::string> words{"sqtool", "--seed", seed};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  for (int i = 1; i < int(argv.size()); ++i) {
    std::string why;
    if (!TakeLevelOption(int(argv.size()), argv.data(), i, why) || !why.empty()) {
      err << "menushot: " << (why.empty() ? "bad option" : why) << "\n";
      std::filesystem::current_path(back);
      return 2;
    }
  }
  if (!WriteConfig("Config.sqc", small)) {
    err << "menushot: cannot write Config.sqc\n";
    std::filesystem::current_path(back);
    return 1;
  }
  GameApplication* app = StartUpGame("");
  WriteConfig("Config.sqc", config);
  if (!app) {
    err << "menushot: the game did not start (see " << GetLogFileName() << ")\n";
    std::filesystem::current_path(back);
    return 1;
  }
  // The looks (hole variants, the cursor's kick) repeat too.
  SeedLooksRandom(std::uint32_t(std::strtoul(seed.c_str(), nullptr, 10)));
  MenuFrames(app, 2);
  if (!exec.empty()) RunCommandFile(exec);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  ScreenManager::Open(ScreenId(screen));
  MenuFrames(app, std::max(2, int(seconds / kMenuStep + 0.5f)));
  int rc = 0;
  std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
  plat::d3d::Device* dev = app->GetDevice();
  if (ScreenManager::OpenScreen() != ScreenId(screen)) {
    err << "menushot: screen " << screen << " is not open (it opened "
        << ScreenManager::NameOf(ScreenManager::OpenScreen()) << ")\n";
    rc = 1;
  } else if (!dev || !plat::d3d::Succeeded(dev->ReadBackBuffer24(0, 0, w, h, true, rgb.data())) ||
             !WriteScreenPicture(rgb, w, h, outPath)) {
    err << "menushot: cannot write " << outPath << "\n";
    rc = 1;
  } else {
    out << "menushot: " << outPath << " (" << w << " x " << h << ", screen " << screen << " "
        << ScreenManager::NameOf(ScreenId(screen)) << ")\n";
  }
  ShutDownGame(app);
  PendingLevelEntry() = LevelEntryRequest{};
  std::filesystem::current_path(back);
  return rc;
}

int CmdHof(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "hof", err, back)) return 1;
  HallOfFame hof;
  const bool read = hof.Read(kHallOfFameFile, false);
  std::filesystem::current_path(back);
  if (!read) {
    err << "hof: no " << kHallOfFameFile << " in the game folder\n";
    return 1;
  }
  out << "Number " << hof.Number << ", LineID " << hof.LineID << "\n";
  for (const HallOfFameEntry& e : hof.entries)
    out << e.name << "\t" << e.score << "\t" << int(e.stats.RealTime / 3600) << " h\t" << e.stats.LoadsCount
        << " loads\t" << e.stats.FinishedOn << "\tShot" << e.shot << ".bmp\n";
  return 0;
}

int CmdCredits(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "credits", err, back)) return 1;
  TextReader r("INI\\Credits.ini", true);
  CreditsData c;
  const bool ok = !r.Failed();
  if (ok) ReadCredits(r, c);
  std::filesystem::current_path(back);
  if (!ok) {
    err << "credits: no INI\\Credits.ini in the game folder\n";
    return 1;
  }
  out << "ShotPause " << c.shotPause << ", Speed " << c.speed << ", " << c.shots.size() << " picture(s)\n";
  for (const std::string& s : c.shots) out << "  bmp\\" << s << "\n";
  for (const CreditsElement& e : c.elements) {
    if (e.image)
      out << "<image> " << e.text << "\n";
    else
      out << "font " << e.font << " colour " << std::hex << e.colour << std::dec << "  " << e.text << "\n";
  }
  return 0;
}

int CmdOutro(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "outro", err, back)) return 1;
  TextReader r("INI\\Outro", true);
  const bool ok = !r.Failed();
  std::vector<Outro> outros;
  if (ok) outros = ReadOutros(r);
  std::filesystem::current_path(back);
  if (!ok) {
    err << "outro: no INI\\Outro in the game folder\n";
    return 1;
  }
  for (std::size_t i = 0; i < outros.size(); ++i) {
    out << "outro " << i << ": " << outros[i].size() << " frame(s)\n";
    for (const OutroFrame& f : outros[i])
      out << "  " << f.delay << " s  " << f.picture << (f.wav.empty() ? "" : "  wav " + f.wav)
          << (f.mp3.empty() ? "" : "  mp3 " + f.mp3) << "\n    " << f.comments << "\n";
  }
  return 0;
}

}  // namespace sqtool
