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
// sanitizers above all), so each build tree keeps one: the game folder that
// scripts/build-game-folder.sh makes for ./run, kept up to date under the same
// lock, and each program takes a private copy. Each build makes it with its
// own builder: the sanitizer build's tests check a whole build of the demo data.
fs::path BuildTree() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path();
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

bool Build(const fs::path& out, bool force, std::string& error) {
  demo::BuildOptions opt;
  opt.dataDir = (SourceDir() / "data").string();
  opt.outDir = out.string();
  opt.force = force;
  demo::BuildReport report;
  const bool ok = demo::BuildDemoFolder(opt, report);
  error = report.error;
  return ok;
}

// The builder makes again what changed in data/, not what its own code
// would make differently: a folder last built before this program was linked
// is made whole again.
bool BuiltBeforeProgram(const fs::path& game) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path manifest = game / ".sqdemo" / "manifest.txt";
  if (ec || !fs::exists(manifest, ec)) return true;
  return fs::last_write_time(exe, ec) > fs::last_write_time(manifest, ec);
}

// Everything but the builder's own bookkeeping.
bool CopyGame(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    if (e.path().filename() == ".sqdemo") continue;
    // Only the save folders, never a save: a game run by hand on the built folder leaves its
    // autosaves there, and every suite would list them.
    const bool saves = e.path().filename() == "Saves";
    fs::copy(e.path(), to / e.path().filename(),
             saves ? fs::copy_options::recursive | fs::copy_options::directories_only : fs::copy_options::recursive,
             ec);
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
    const fs::path tree = BuildTree();
    if (!tree.empty()) {
      FolderLock lock(tree / "game.lock");
      if (lock.Held()) {
        folder.ok = Build(tree / "game", BuiltBeforeProgram(tree / "game"), folder.error) &&
                    CopyGame(tree / "game", folder.game, folder.error);
        return;
      }
    }
    folder.ok = Build(folder.game, false, folder.error);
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

bool NoSightingPauses(std::string& why) {
  std::string flags = ReadFile("AutoCamera.cfg");
  for (const char* event : {"EncounteredNewEnemy", "Grenade"}) {
    const auto at = flags.find(std::string("\n") + event + ' ');
    if (at == std::string::npos) {
      why = std::string("AutoCamera.cfg has no ") + event;
      return false;
    }
    const auto end = flags.find('\n', at + 1);
    const auto pause = flags.find(" Pause ", at);
    if (pause != std::string::npos && pause < end) flags.erase(pause, 6);
  }
  WriteFile("AutoCamera.cfg", flags);
  return true;
}

}  // namespace sqtest
