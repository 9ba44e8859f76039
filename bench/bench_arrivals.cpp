// Bullets arriving on the DEMO level: each bullet traced from a point of the
// yard to a random point, made as the shot code makes it and arrived on the
// surface it met (sparks, a hole, the ricochet and pass-through rules),
// beside a bare segment test per bullet (the yardstick). Arrivals per ms.
// Headless: no device, no sound. The counters are per millisecond of CPU
// time (Google Benchmark labels every rate "/s").
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "effects/EffectManager.h"
#include "effects/ShootData.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"

namespace {

struct Level {
  LevelMembers members;
  std::unique_ptr<HeadlessWorld> world;
};

Level& Demo() {
  static std::unique_ptr<Level> level;
  if (level) return *level;
  level = std::make_unique<Level>();
  level::LevelDesc desc;
  std::string error;
  level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
  level::BakeOptions options;
  options.lighting = false;
  level::BakeLevel(desc, options, level->members, error);
  level->world = std::make_unique<HeadlessWorld>();
  level->world->Load(level->members);
  return *level;
}

constexpr std::uint32_t kShotTrace = 5951, kObjects = 2;

// A shot from the yard towards a random point of the level.
struct Shots {
  std::mt19937 rng{7};
  void Next(Vec3& from, Vec3& to) {
    std::uniform_real_distribution<float> xz(-30, 30), y(0, 6);
    from = Vec3(xz(rng) * 0.2f, 1.4f, xz(rng) * 0.2f);
    to = Vec3(xz(rng), y(rng), xz(rng));
  }
};

// The ball round of the items' test tables.
const ItemDef* Ball() {
  static const ItemDef* ball = itemtest::LoadGameItems().Total() == 0 ? FindItemDef("Ball") : nullptr;
  return ball;
}

void BM_Arrivals(benchmark::State& state) {
  Level& l = Demo();
  if (!Ball()) {
    state.SkipWithError("no ball round");
    return;
  }
  SetCurrentCollisionWorld(l.world.get());
  CreateEffectManager();
  Shots shots;
  long arrived = 0;
  for (auto _ : state) {
    Vec3 from, to;
    shots.Next(from, to);
    Vec3 a = from, b = to;
    SegmentHit hit;
    BulletTemplate t;
    t.ammo = Ball();
    t.start = from;
    t.end = to;
    t.distance = Vec3Distance(from, to);
    if (l.world->TestSegment(a, b, kShotTrace, kObjects, hit)) {
      t.end = hit.m_Point;
      t.distance = Vec3Distance(from, hit.m_Point);
      t.objectHit = !hit.m_Model;
      t.targetObject = hit.m_Model ? nullptr : hit.m_Tri;
      t.hitNormal = hit.m_Normal;
    }
    EffItem* item = CreateBullet(t, nullptr, nullptr);
    if (!item) continue;
    BulletArrival(static_cast<ShootData*>(item->data), nullptr);
    ++arrived;
    // Ended bullets, sparks and their like go as the frames would end them.
    if (arrived % 256 == 0) gEffectManager->Reset();
  }
  state.counters["arrivals_per_ms"] = benchmark::Counter(double(arrived) / 1000.0, benchmark::Counter::kIsRate);
  FreeEffectManager();
  SetCurrentCollisionWorld(nullptr);
}
BENCHMARK(BM_Arrivals)->Unit(benchmark::kMicrosecond);

void BM_BareSegmentYardstick(benchmark::State& state) {
  Level& l = Demo();
  Shots shots;
  long traced = 0;
  for (auto _ : state) {
    Vec3 from, to;
    shots.Next(from, to);
    SegmentHit hit;
    benchmark::DoNotOptimize(l.world->TestSegment(from, to, kShotTrace, kObjects, hit));
    ++traced;
  }
  state.counters["arrivals_per_ms"] = benchmark::Counter(double(traced) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSegmentYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
