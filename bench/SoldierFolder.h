// The demo soldier's archives, made in-process by the demo builder's
// generator into a temporary game folder that becomes the current folder,
// for benchmarks that pose a real body.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Generators.h"
#include "demo/Soldier.h"
#include "models/ActorModel.h"
#include "platform/fs/FileSystem.h"

namespace benchsupport {

inline void Quiet(const char*, std::uint32_t) {}

// The soldier's archives in a temporary game folder, made current.
struct Folder {
  std::filesystem::path old, dir;
  bool ok = false;
  Folder() {
    SetLogConsoleHook(Quiet);
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("sq_bench_models_" + std::to_string(::getpid()));
    demo::GeneratorContext ctx;
    ctx.dataDir = std::filesystem::path(demo::DefaultDataDir());
    std::string error;
    if (!demo::AddSoldierTargets(ctx, error)) return;
    for (demo::BuildTarget& t : ctx.targets) {
      if (t.id != "model:soldier") continue;
      std::vector<demo::BuiltFile> files;
      if (!t.make(files, error)) return;
      for (const demo::BuiltFile& f : files) {
        std::string rel = demo::Backslashed(f.gamePath);
        for (char& c : rel)
          if (c == '\\') c = '/';
        if (!rel.empty() && rel.back() == '.') rel.pop_back();
        std::filesystem::create_directories((dir / rel).parent_path());
        demo::WriteHost(dir / rel, f.bytes);
      }
    }
    std::filesystem::current_path(dir);
    plat::fs::InvalidateCache();
    ok = true;
  }
  ~Folder() {
    FreeActorModelCache();
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

inline Folder& TheFolder() {
  static Folder f;
  return f;
}

}  // namespace benchsupport
