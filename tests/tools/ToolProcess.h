// Runs the built sqtool program in a process of its own. The shots that
// start the game's window and GL need a fresh process: a fork of the test
// program would inherit what earlier tests left of the GL loader's state.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/OffscreenChild.h"

namespace tooltest {

// The tool's exit code (-1 when it could not start or did not end normally).
inline int RunSqtoolProcess(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path tool = fs::read_symlink("/proc/self/exe", ec).parent_path() / "sqtool";
  if (ec || !fs::exists(tool)) return -1;
  std::vector<std::string> all = {tool.string()};
  all.insert(all.end(), args.begin(), args.end());
  sqtest::OffscreenChild child(std::move(all));
  // What the tool prints on success is not wanted; its errors are.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, child.Program(), &files, nullptr, child.Argv(), child.Envp());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tooltest
