// What a run tells in its log: a healthy start names the folder, the options,
// the screen, the device, the packs and the installation check, and the end
// gives its reason; a TERM during start-up still ends the game in order.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "app/Entry.h"
#include "platform/window/Window.h"

namespace {

std::string ReadLog(const std::string& gameName) {
  std::string path = gameName;
  for (char& c : path)
    if (c == '\\') c = '/';
  return sqtest::ReadFile(path);
}

// Raises SIGTERM while the application object is made, before its window.
class TermDuringStartUp : public ShellHooks {
 public:
  void Called(const char* hook) override {
    if (std::string(hook) == "CreateGameStats") std::raise(SIGTERM);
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
  GameApplication* app = StartUpGame("");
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

}  // namespace
