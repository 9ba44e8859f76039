// The program entry: the special command lines, start-up in its fixed order,
// the main loop, and shutdown.
#include "app/Entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppItemHooks.h"
#include "app/CompositionRoot.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/Installation.h"
#include "app/LevelEntry.h"
#include "app/SessionOptions.h"
#include "console/StdinConsole.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "menus/OptionsPages.h"
#include "objects/ObjectLists.h"
#include "packages/PackArchive.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "save/SaveSet.h"

namespace mb = plat::msgbox;

namespace {

void InstallQuitSignalsOnce() {
  // After the first signal the second one must still end the process.
  if (!plat::window::QuitSignal()) plat::window::InstallQuitSignalHandlers();
}

// A folder with none of the game's own files is no game folder at all: say so
// before the installation check lists what is missing.
bool LooksLikeGameFolder() {
  return plat::fs::IsFile("local.txt") || plat::fs::IsFolder("INI") || plat::fs::IsFile("Fonts.sqi");
}

void LogOpenedPacks() {
  std::string names;
  for (PackageSet set : {PackageSet::Media, PackageSet::Bitmap, PackageSet::Sound})
    for (int slot = 0; slot < kPackageSlots; ++slot)
      if (PackArchive* pack = PackageSlot(set, slot)) {
        if (!names.empty()) names += ", ";
        names += pack->Base() + " (" + std::to_string(pack->Count()) + " entries)";
      }
  LogInfo("Packs opened: %s", names.empty() ? "none" : names.c_str());
}

void LogConfigResult(const ConfigLoadReport& report) {
  switch (report.result) {
    case ConfigLoadReport::kRead:
      LogInfo("Options read from \"Config.sqc\"");
      break;
    case ConfigLoadReport::kMissing:
      LogInfo("Options: \"Config.sqc\" is missing; written with the defaults");
      break;
    case ConfigLoadReport::kDamaged:
      LogMessage(5, "Options: \"Config.sqc\" is damaged (%s); kept as \"Config.sqc.bad\"; defaulted: %s",
                 report.why.c_str(), report.defaulted.c_str());
      break;
  }
}

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal"; }

// The exit code of a start-up that ended the game before its main loop: 0 for
// the special command lines, 1 when the game could not or would not start.
int g_startExit = 0;

constexpr const char* kProgramUsage =
    "usage: sqproject [--data DIR] [--headless] [--level NAME [--time HH:MM] [--seed N]] [--exec FILE]\n"
    "                 [--host | --join HOST[:PORT]] [--name NAME] [--password WORD] [--stdin-console]\n"
    "                 [--net-loss PERCENT] [IU | O RECORDING]\n"
    "  --data DIR   the game folder (default: the current folder)\n"
    "  --headless   answer system message boxes with their safe answer instead of showing them\n"
    "  --level NAME enter a level package of the game folder with the tactical camera (DEMO, Media.pack\\DEMO or\n"
    "               DEMO.sqp)\n"
    "  --time HH:MM the level's time of day\n"
    "  --seed N     start the level from random seed N (a repeatable run)\n"
    "  --exec FILE  run a command file of the game folder (e.g. Demo\\Showcase), after the level and its\n"
    "               start file Demo\\Start\\NAME if any\n"
    "  --host       host a network game and open its lobby (--name NAME, --password WORD)\n"
    "  --join HOST[:PORT]  join the network game there (--name NAME, --password WORD)\n"
    "  --stdin-console  run console lines read from the standard input and write the console's lines to the\n"
    "               standard output (the game ends when the input does)\n"
    "  --net-loss PERCENT  drop that share of the network datagrams arriving (a lossy link, for tests)\n"
    "  IU           end at once\n"
    "  O RECORDING  thin the camera path of a recording, write it back and end\n"
    "The window size and full-screen switch are in the game folder's Config.sqc.\n"
    "Quit by closing the window (or with SIGINT / SIGTERM).\n";

// The names computer sides take (localised strings 646..669).
void LoadNameTable() {
  std::vector<std::string> names;
  for (int id = 646; id <= 669; ++id) names.emplace_back(GetLocalString(id, "Side"));
  LoadSideNameTable(names);
}

}  // namespace

GameApplication* StartUpGame(const std::string& commandLine) {
  // On this system the window always opens normally, so both special command
  // lines are always looked at.
  if (commandLine == "IU") {
    VerboseLogging = true;
    return nullptr;
  }
  if (!commandLine.empty() && commandLine[0] == 'O') {
    std::string name = commandLine.size() > 2 ? commandLine.substr(2) : std::string();
    if (name.empty())
      LogMessage(5, "The camera-path command line names no recording");
    else
      // Before anything is connected: the recorder is called directly.
      OptimiseCameraPath(name);
    return nullptr;
  }

  // The item tables and the actor list are the whole program's: a second
  // start would rebuild them under the running game's items.
  if (gApp) {
    LogMessage(5, "The game is already running; a second start is refused until it has ended");
    g_startExit = 1;
    return nullptr;
  }
  InstallQuitSignalsOnce();
  InstallCrashHandler();
  ConnectGame();

  SetThreadName("Main thread");
  if (!LooksLikeGameFolder()) {
    // Nothing of the game is here (not even a Log folder): say so once and end,
    // rather than let the installation check list everything as missing.
    g_startExit = 1;
    std::fprintf(stderr,
                 "sqproject: '%s' is not a game folder (no local.txt, INI or packs).\n"
                 "Start the game inside its folder or name it: sqproject --data DIR\n",
                 plat::fs::CurrentFolder().c_str());
    return nullptr;
  }
  LogInfo("Game folder: %s", plat::fs::CurrentFolder().c_str());
  // Asked to end before anything was opened: nothing more is started.
  if (int sig = plat::window::QuitSignal()) {
    LogInfo("Shutting down: %s asked the game to end before its window opened", SignalName(sig));
    DisconnectGame();
    return nullptr;
  }
  SeedRandom(static_cast<std::uint32_t>(plat::time::CalendarSeconds()));
  SmallBlockPool::Reset();
  LoadLocalStrings();
  LoadNameTable();

  std::string missing;
  if (!CheckInstallation(missing, false)) {
    int answer = mb::MessageBox(GetLocalString(677, "Some files of the game are missing. Start anyway?"), "SQ Project",
                                mb::MB_SYSTEMMODAL | mb::MB_ICONQUESTION | mb::MB_YESNO);
    if (answer != mb::IDYES) {
      g_startExit = 1;
      return nullptr;
    }
  }
  ConfigLoadReport config;
  if (!gConfig.Load("Config.sqc", &config)) gConfig.Save("Config.sqc");
  if (config.result == ConfigLoadReport::kDamaged) {
    // The damaged file is kept for whoever wants to look; the game goes on
    // with a clean one.
    plat::fs::Remove("Config.sqc.bad");
    plat::fs::Rename("Config.sqc", "Config.sqc.bad");
    gConfig.Save("Config.sqc");
  }
  LogConfigResult(config);
  LogInfo("Screen %d x %d, %s", gConfig.ScreenSizeX, gConfig.ScreenSizeY,
          gConfig.FullScreen ? "full screen" : "windowed");

  for (const char* stale :
       {"Saves\\Temp.sav", "Saves\\Actors.sav", "Log\\Action_Log.txt", "Log\\ServerTrace.", "Log\\ClientTrace.",
        "Log\\ServerStats.txt", "Log\\ClientStats.txt", "Log.txt", "Log\\Trace."})
    plat::fs::Remove(stale);
  // A save a kill interrupted is finished, or the old one kept.
  RecoverSaveFolder("Saves");

  auto* app = new GameApplication;
  if (app->Create() != 0) {
    g_startExit = 1;
    delete app;
    plat::window::DestroyMainWindow();
    FreeLocalStrings();
    return nullptr;
  }
  ApplyGammaRamp();
  app->InitGame();
  LogOpenedPacks();
  EnterRequestedLevel(*app);
  StartRequestedSession();
  return app;
}

void ShutDownGame(GameApplication* app) {
  if (!app) return;
  if (int sig = plat::window::QuitSignal())
    LogInfo("Shutting down: %s asked the game to end", SignalName(sig));
  else
    LogInfo("Shutting down: %s", app->m_QuitReason);
  app->Cleanup();
  delete app;
  DisconnectGame();
  plat::window::DestroyMainWindow();
  FreeLocalStrings();
}

int StartGame(const std::string& commandLine) {
  g_startExit = 0;
  GameApplication* app = StartUpGame(commandLine);
  if (!app) return g_startExit;
  // Levels draw their loading progress from the main thread; no loading thread runs.
  app->Run();
  ShutDownGame(app);
  return 0;
}

int RunGame(int argc, char** argv) {
  // First of all: a TERM during start-up must end the game in order, too.
  InstallQuitSignalsOnce();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kProgramUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--headless") == 0) {
      // Nobody is there to answer: system boxes are logged and take their safe answer.
      mb::SetHeadless(true);
      continue;
    }
    if (std::strcmp(argv[i], "--stdin-console") == 0) {
      StartStdinConsole();
      continue;
    }
    if (std::strcmp(argv[i], "--net-loss") == 0) {
      char* end = nullptr;
      const long percent = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
      if (i + 1 >= argc || !*argv[i + 1] || *end || percent < 0 || percent > 100) {
        std::fprintf(stderr, "sqproject: --net-loss needs a percentage 0..100\n");
        return 1;
      }
      ++i;
      SetNetLossPercent(int(percent));
      continue;
    }
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      if (!plat::fs::ChangeFolder(argv[++i])) {
        std::fprintf(stderr, "sqproject: cannot enter the game folder '%s'\n", argv[i]);
        return 1;
      }
      continue;
    }
    std::string error;
    if (TakeLevelOption(argc, argv, i, error) || TakeSessionOption(argc, argv, i, error)) {
      if (!error.empty()) {
        std::fprintf(stderr, "sqproject: %s\n", error.c_str());
        return 1;
      }
      continue;
    }
    if (argv[i][0] == '-') {
      // The game's own command line has no options: a word like this is a typo.
      std::fprintf(stderr, "sqproject: unknown option '%s'\n%s", argv[i], kProgramUsage);
      return 2;
    }
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argv[i];
  }
  return StartGame(commandLine);
}
