// The program entry: the special command lines, start-up in its fixed order,
// the main loop, and shutdown.
#include "app/Entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Monster/ObjectLists.h"
#include "Monster/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/Installation.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"

namespace mb = plat::msgbox;

namespace {

void LogBoxLine(const char* line) { LogMessage(5, "%s", line); }
void LogDeviceLine(int level, const char* text) { LogMessage(level, "%s", text); }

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
      Hooks().OptimiseCameraPath(name.c_str());
    return nullptr;
  }

  InstallCrashHandler();
  InstallWorldObjectHooks();
  InstallActorObjectHooks();
  plat::window::InstallQuitSignalHandlers();
  mb::SetLogHook(&LogBoxLine);
  plat::d3d::SetLogHook(&LogDeviceLine);

  SetThreadName("Main thread");
  SeedRandom(static_cast<std::uint32_t>(plat::time::CalendarSeconds()));
  SmallBlockPool::Reset();
  LoadLocalStrings();
  LoadNameTable();

  std::string missing;
  if (!CheckInstallation(missing, false)) {
    int answer = mb::MessageBox(GetLocalString(677, "Some files of the game are missing. Start anyway?"), "SQ Project",
                                mb::MB_SYSTEMMODAL | mb::MB_ICONQUESTION | mb::MB_YESNO);
    if (answer != mb::IDYES) return nullptr;
  }
  if (!gConfig.Load("Config.sqc")) gConfig.Save("Config.sqc");

  for (const char* stale :
       {"Saves\\Temp.sav", "Saves\\Actors.sav", "Log\\Action_Log.txt", "Log\\ServerTrace.", "Log\\ClientTrace.",
        "Log\\ServerStats.txt", "Log\\ClientStats.txt", "Log.txt", "Log\\Trace."})
    plat::fs::Remove(stale);

  auto* app = new GameApplication;
  if (app->Create() != 0) {
    delete app;
    plat::window::DestroyMainWindow();
    FreeLocalStrings();
    return nullptr;
  }
  Hooks().ApplyGammaRamp();
  app->InitGame();
  return app;
}

void ShutDownGame(GameApplication* app) {
  if (!app) return;
  app->Cleanup();
  delete app;
  plat::window::DestroyMainWindow();
  FreeLocalStrings();
}

int StartGame(const std::string& commandLine) {
  GameApplication* app = StartUpGame(commandLine);
  if (!app) return 0;
  // Levels draw their loading progress from the main thread; no loading thread runs.
  app->Run();
  ShutDownGame(app);
  return 0;
}

int RunGame(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      // Nobody is there to answer: system boxes are logged and take their safe answer.
      mb::SetHeadless(true);
      continue;
    }
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      if (!plat::fs::ChangeFolder(argv[++i])) {
        std::fprintf(stderr, "sqproject: cannot enter the game folder '%s'\n", argv[i]);
        return 1;
      }
      continue;
    }
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argv[i];
  }
  return StartGame(commandLine);
}
