/*
 * Runs console command files from the game folder, for dev_exec and for callers with a path of
 * their own. Both ways go through RunCommandFile, which checks the path, then the nesting depth,
 * then hands the file to the console. The depth count is shared, so a file whose lines call
 * dev_exec comes back in one level deeper.
 */
#include "app/CommandFiles.h"

#include "app/AppConsoleHost.h"
#include "app/LaterCommands.h"
#include "console/Console.h"
#include "core/Log.h"
#include "platform/fs/FileSystem.h"

namespace {

int depth = 0;  // command files running one inside another

void DevExec(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_exec FILE   (a command file of the game folder, e.g. Demo\\Showcase)");
  RunCommandFile(argv[1]);
}

}  // namespace

bool IsGameFolderPath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.size() > 1 && path[1] == ':') return false;  // a drive
  std::size_t start = 0;
  for (;;) {
    // Either slash ends a part, and only a whole part ".." is refused: "Demo\..\x" fails at its
    // second part, while "a..b" passes.
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool RunCommandFile(const std::string& path) {
  if (!IsGameFolderPath(path)) {
    ConsolePrintf("The command file \"%s\" is not a path inside the game folder.", path.c_str());
    return false;
  }
  // The outermost file finds 0 here and the eighth finds 7; a ninth finds 8 and is refused.
  if (depth >= kMaxCommandFileDepth) {
    ConsolePrintf("The command file \"%s\" is not run: command files run one another %d deep.", path.c_str(), depth);
    LogMessage(4, "The command file \"%s\" is not run: command files run one another %d deep", path.c_str(), depth);
    return false;
  }
  // The destructor takes the level back on every return below, also when the file cannot be read.
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nested;
  EnsureConsole();
  // A file run from the command line leaves the view to what it showed; its
  // lines stay in the console's output.
  const bool wasOpen = gConsole && gConsole->IsOpen();
  if (!gConsole || !gConsole->RunFile(path.c_str())) {
    ConsolePrintf("The command file \"%s\" cannot be read.", path.c_str());
    LogMessage(4, "The command file \"%s\" cannot be read", path.c_str());
    return false;
  }
  if (!wasOpen) gConsole->Close();
  return true;
}

std::string LevelStartFile(const std::string& level) { return "Demo\\Start\\" + level; }

// The path check comes first, so a path outside the folder gives a quiet false and is never looked
// up on disk.
bool RunCommandFileIfPresent(const std::string& path) {
  return IsGameFolderPath(path) && plat::fs::IsFile(path.c_str()) && RunCommandFile(path);
}

void RegisterCommandFileCommands(Console& console) {
  // Command files may hold cheats of every kind.
  console.RegisterCommand(DevExec, "dev_exec", true);
  RegisterLaterCommands(console);
}
