// What a run tells in its log: a healthy start names the folder, the options,
// the screen, the device, the packs and the installation check, and the end
// gives its reason; a TERM during start-up, even at the first instant of the
// process, still ends the game in order.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "app/Entry.h"
#include "platform/window/Window.h"
#include "support/DemoFolder.h"
#include "support/OffscreenChild.h"

namespace {

std::string ReadLog(const std::string& gameName) {
  std::string path = gameName;
  for (char& c : path)
    if (c == '\\') c = '/';
  return sqtest::ReadFile(path);
}

// Raises SIGTERM while the game is set up (the sector map's parameters are
// asked for after the window opens, before the first frame).
class TermDuringStartUp : public ShellHooks {
 public:
  void Called(const char* hook) override {
    if (std::string(hook) == "LoadSectorMapParams") std::raise(SIGTERM);
  }
};

class RunLog : public apptest::DemoGameRun {
 protected:
  RunLog() : DemoGameRun(320, 240, hooks_) {}
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  ShellHooks hooks_;
};

TEST_F(RunLog, AHealthyStartSaysWhatItFoundAndTheEndSaysWhy) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 1);
  plat::window::PostMessage(plat::window::WM_CLOSE, 0, 0);
  for (int pass = 0; pass < 100 && app->m_Running; ++pass) app->RunPass();
  std::string log = GetLogFileName();
  ShutDownGame(app);
  std::string text = ReadLog(log);
  std::vector<std::string> expected = {"Game folder: ",
                                       "Installation check: every file, folder and pack is there",
                                       "Options read from \"Config.sqc\"",
                                       "Screen 320 x 240, windowed",
                                       "OpenGL device: ",
                                       "Packs opened: media1 (",
                                       "Shutting down: the window was closed"};
  std::size_t at = 0;
  for (const std::string& line : expected) {
    std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(RunLog, ATermDuringStartUpEndsTheGameInOrderWithExitCodeZero) {
  static TermDuringStartUp term;
  std::string before = GetLogFileName();
  pid_t pid = fork();
  if (pid == 0) {
    SetShellHooks(&term);
    char program[] = "sqproject";
    char headless[] = "--headless";
    char* argv[] = {program, headless, nullptr};
    _exit(RunGame(2, argv));
  }
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ResetLogFile();
  std::string text = ReadLog(GetLogFileName());
  if (GetLogFileName() != before) text = ReadLog(before) + text;
  EXPECT_NE(text.find("Shutting down: SIGTERM asked the game to end"), std::string::npos) << text;
}

// The game's own program in a folder of its own that shows the demo game
// folder's files (its log stays apart from the other tests').
class EarlyTerm : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(sqtest::DemoFolder().game)) {
      const std::string name = e.path().filename().string();
      if (name == "Log")
        fs::create_directory(dir_ / name);
      else if (name == "Config.sqc")
        fs::copy_file(e.path(), dir_ / name);
      else
        fs::create_symlink(e.path(), dir_ / name);
    }
    game_ = (fs::read_symlink("/proc/self/exe").parent_path() / "sqproject").string();
  }

  // Starts the game with SIGTERM blocked, as a launcher may: a TERM sent at
  // once then waits through exec and the loading of the libraries, and
  // arrives the moment the game can take it. The exit status.
  int RunWithTermAtStart() {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &blocked);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    sqtest::OffscreenChild child({game_, "--data", dir_.string(), "--headless"});
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, child.Program(), nullptr, &attr, child.Argv(), child.Envp());
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return -1;
    kill(pid, SIGTERM);
    // A game that never takes the signal is ended after a minute, and fails.
    int status = -1;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited >= 60000) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    return status;
  }

  std::string game_;
};

TEST_F(EarlyTerm, ATermAtTheFirstInstantEndsTheGameInOrderEveryTime) {
  for (int run = 0; run < 20; ++run) {
    const int status = RunWithTermAtStart();
    ASSERT_TRUE(WIFEXITED(status)) << "run " << run << " ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run " << run;
  }
  std::string text;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "Log")) text += sqtest::ReadFile(e.path());
  std::size_t ends = 0;
  for (std::size_t at = 0; (at = text.find("Shutting down: SIGTERM asked the game to end", at)) != std::string::npos;
       ++at)
    ++ends;
  EXPECT_EQ(ends, 20u) << text;
}

}  // namespace
