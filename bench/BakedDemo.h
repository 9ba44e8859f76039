// The DEMO level baked without lighting into a headless collision world,
// once per program: the benchmarks that query the real demo level share it.
#pragma once
#include <memory>
#include <string>

#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"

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

}  // namespace bench
