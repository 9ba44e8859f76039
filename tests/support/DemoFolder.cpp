#include "support/DemoFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include "demo/Builder.h"
#include "support/TestSupport.h"

namespace sqtest {
namespace {

namespace fs = std::filesystem;

// Building the folder is the dearest step of many test programs (under the
// sanitizers above all), so one copy per build tree is kept up to date beside
// the test programs, under a lock, and each program takes a private copy.
fs::path SharedCache() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "test-demo-cache";
}

class FolderLock {
 public:
  explicit FolderLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool Build(const fs::path& out, std::string& error) {
  demo::BuildOptions opt;
  opt.dataDir = (SourceDir() / "data").string();
  opt.outDir = out.string();
  demo::BuildReport report;
  const bool ok = demo::BuildDemoFolder(opt, report);
  error = report.error;
  return ok;
}

// The builder rebuilds what changed in data/, not what its own code would make
// differently: a cache older than the test program is built anew.
void DropIfOlderThanProgram(const fs::path& cache) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path stamp = cache / ".program";
  if (ec || !fs::exists(stamp, ec) || fs::last_write_time(exe, ec) > fs::last_write_time(stamp, ec))
    fs::remove_all(cache / "game", ec);
}

void Stamp(const fs::path& cache) {
  std::error_code ec;
  WriteFile(cache / ".program", "");
  fs::last_write_time(cache / ".program", fs::file_time_type::clock::now(), ec);
}

// Everything but the builder's own bookkeeping.
bool CopyGame(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    if (e.path().filename() == ".sqdemo") continue;
    fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive, ec);
    if (ec) break;
  }
  if (ec) error = "copying the demo folder: " + ec.message();
  return !ec;
}

struct Holder {
  BuiltDemoFolder folder;
  Holder() {
    std::string tmpl = (fs::temp_directory_path() / "sqdemo_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      folder.error = "no temporary folder";
      return;
    }
    folder.root = tmpl;
    folder.game = folder.root / "game";
    const fs::path cache = SharedCache();
    std::error_code ec;
    if (!cache.empty()) fs::create_directories(cache, ec);
    if (!cache.empty() && !ec) {
      FolderLock lock(cache / ".lock");
      if (lock.Held()) {
        DropIfOlderThanProgram(cache);
        folder.ok = Build(cache / "game", folder.error);
        if (folder.ok) Stamp(cache);
        folder.ok = folder.ok && CopyGame(cache / "game", folder.game, folder.error);
        return;
      }
    }
    folder.ok = Build(folder.game, folder.error);
  }
  ~Holder() {
    std::error_code ec;
    if (!folder.root.empty()) fs::remove_all(folder.root, ec);
  }
};

}  // namespace

const BuiltDemoFolder& DemoFolder() {
  static Holder holder;
  return holder.folder;
}

}  // namespace sqtest
