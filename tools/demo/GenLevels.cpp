/*
 * Turns every folder under the levels directory that holds a level.txt into one build target. The
 * scan reads and hashes the source at once, while parsing and baking wait in the target's make
 * function. That function captures copies of the name, path and text, so it bakes exactly the
 * bytes that were hashed, even if the file changes in between.
 */
#include "demo/GenLevels.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "demo/BuildSupport.h"
#include "level/LevelBaker.h"
#include "platform/text/Encoding.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

}  // namespace

bool GenerateLevels(GeneratorContext& ctx, std::string& error) {
  const fs::path root = ctx.dataDir / "levels";
  std::error_code ec;
  // No levels folder means nothing to build, which is not an error.
  if (!fs::is_directory(root, ec)) return true;
  std::vector<fs::path> dirs;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_directory() && fs::is_regular_file(e.path() / "level.txt")) dirs.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps the target order the same on each run.
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& dir : dirs) {
    const std::string name = plat::text::AsciiUpper(dir.filename().string());
    const fs::path source = dir / "level.txt";
    std::vector<std::uint8_t> text;
    if (!ReadHost(source, text)) {
      error = "cannot read " + source.string();
      return false;
    }
    Hasher h;
    // Hashing both versions makes unchanged levels bake again when the builder or the baker
    // changes.
    h.Add(kBuilderVersion);
    h.Add(level::kBakerVersion);
    h.Add(text);
    ctx.targets.push_back(BuildTarget{
        "level:" + name, h.Hex(), [name, source, text](std::vector<BuiltFile>& out, std::string& err) {
          level::LevelDesc desc;
          LevelMembers members;
          if (!level::ParseLevelDesc(text, source.string(), desc, err) || !level::BakeLevel(desc, {}, members, err))
            return false;
          // The pack writer makes files: bake into a private folder and take the bytes.
          static std::atomic<int> serial{0};
          // The process id separates builders running at once, the atomic counter separates bakes
          // within one process.
          const fs::path tmp =
              fs::temp_directory_path() / ("sq-level-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
          std::error_code e2;
          fs::create_directories(tmp, e2);
          const fs::path base = tmp / name;
          bool ok = level::WriteLevelPackage(members, base.string(), err);
          // After a failure the loop only skips its work, so the folder is still removed below.
          for (const char* ext : {".sqp", ".sqi"}) {
            std::vector<std::uint8_t> bytes;
            if (ok && !ReadHost(fs::path(base.string() + ext), bytes)) {
              err = "cannot read the baked package " + base.string() + ext;
              ok = false;
            }
            if (ok) out.push_back(BuiltFile{"Media.pack\\" + name + ext, std::move(bytes), {}});
          }
          fs::remove_all(tmp, e2);
          return ok;
        }});
  }
  return true;
}

}  // namespace demo
