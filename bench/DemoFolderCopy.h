// The build tree's demo folder (made up to date under the lock the tests and
// ./run use), copied: a benchmark's game writes its options, logs and saves
// into it. For benchmarks built with SQ_SOURCE_DIR.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "demo/Builder.h"

namespace bench {

inline bool CopyOfDemoFolder(const std::filesystem::path& to, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path tree = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
  const int fd = ::open((tree / "game.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  demo::BuildOptions opt;
  opt.dataDir = SQ_SOURCE_DIR "/data";
  opt.outDir = (tree / "game").string();
  demo::BuildReport report;
  bool ok = demo::BuildDemoFolder(opt, report);
  error = report.error;
  if (ok) {
    fs::create_directories(to, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(tree / "game", ec))
      if (e.path().filename() != ".sqdemo")
        fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive, ec);
    if (ec) error = "copying the demo folder: " + ec.message(), ok = false;
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace bench
