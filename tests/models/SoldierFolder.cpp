#include "models/SoldierFolder.h"

#include <stdlib.h>

#include "demo/BuildSupport.h"
#include "demo/Generators.h"
#include "demo/Soldier.h"
#include "demo/StaticModels.h"
#include "support/TestSupport.h"

namespace modeltest {
namespace {

// Built once for every test program of a run: the folder is named after the
// hash of its sources and shared (built aside and renamed into place).
SoldierFolder Build() {
  SoldierFolder folder;
  demo::GeneratorContext ctx;
  ctx.dataDir = sqtest::SourceDir() / "data";
  // Without the sources the generators make nothing, and an empty folder
  // must not pass for the soldier's.
  std::error_code dirError;
  if (!std::filesystem::is_directory(ctx.dataDir / "models" / "soldier", dirError)) {
    folder.error = "no soldier sources under " + ctx.dataDir.string() + "; set SQ_SOURCE_DIR to the source tree";
    return folder;
  }
  if (!demo::AddSoldierTargets(ctx, folder.error) || !demo::AddStaticModelTargets(ctx, folder.error)) return folder;
  if (ctx.targets.empty()) {
    folder.error = "the generators made nothing from " + ctx.dataDir.string();
    return folder;
  }
  demo::Hasher h;
  for (const demo::BuildTarget& t : ctx.targets) h.Add(t.hash);
  const std::filesystem::path shared = std::filesystem::temp_directory_path() / ("sqsoldier-" + h.Hex());
  folder.game = shared / "game";
  if (std::filesystem::exists(shared / "done")) {
    folder.ok = true;
    return folder;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "sqsoldier_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    folder.error = "no temporary folder";
    return folder;
  }
  const std::filesystem::path mine = tmpl;
  // Pack members land as plain files: the game finds both.
  for (demo::BuildTarget& t : ctx.targets) {
    std::vector<demo::BuiltFile> files;
    if (!t.make(files, folder.error)) return folder;
    for (const demo::BuiltFile& f : files) {
      std::string rel = demo::Backslashed(f.gamePath);
      for (char& c : rel)
        if (c == '\\') c = '/';
      if (!rel.empty() && rel.back() == '.') rel.pop_back();
      std::filesystem::create_directories((mine / "game" / rel).parent_path());
      if (!demo::WriteHost(mine / "game" / rel, f.bytes)) {
        folder.error = "cannot write " + rel;
        return folder;
      }
    }
  }
  demo::WriteHost(mine / "done", {});
  std::error_code ec;
  std::filesystem::rename(mine, shared, ec);
  if (ec) std::filesystem::remove_all(mine, ec);  // another program got there first
  folder.ok = std::filesystem::exists(shared / "done");
  if (!folder.ok) folder.error = "cannot place " + shared.string();
  return folder;
}

}  // namespace

const SoldierFolder& Soldier() {
  static const SoldierFolder folder = Build();
  return folder;
}

}  // namespace modeltest
