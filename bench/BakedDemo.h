// The DEMO level baked without lighting into a headless collision world,
// once per program: the benchmarks that query the real demo level share it.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "Percentiles.h"
#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"

namespace bench {

struct BakedLevel {
  LevelMembers members;
  std::unique_ptr<HeadlessWorld> world;
};

inline BakedLevel& BakedDemo() {
  static BakedLevel demo = [] {
    BakedLevel d;
    level::LevelDesc desc;
    std::string error;
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
    level::BakeOptions options;
    options.lighting = false;
    level::BakeLevel(desc, options, d.members, error);
    d.world = std::make_unique<HeadlessWorld>();
    d.world->Load(d.members);
    return d;
  }();
  return demo;
}

// A generated level of about that many triangles, baked once per count.
inline BakedLevel& BakedGenerated(int triangles) {
  static std::map<int, std::unique_ptr<BakedLevel>> cache;
  auto& slot = cache[triangles];
  if (slot) return *slot;
  slot = std::make_unique<BakedLevel>();
  const std::string text = level::GenerateLevelDesc(triangles, 17);
  level::LevelDesc desc;
  std::string error;
  level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
  level::BakeOptions options;
  options.lighting = false;
  level::BakeLevel(desc, options, slot->members, error);
  slot->world = std::make_unique<HeadlessWorld>();
  slot->world->Load(slot->members);
  return *slot;
}

// 0: DEMO, 1: the generated 100k-triangle level (5k in a smoke run).
inline BakedLevel& BakedLevelOf(int which) {
  return which == 0 ? BakedDemo() : BakedGenerated(Smoke() ? 5000 : 100000);
}

}  // namespace bench
