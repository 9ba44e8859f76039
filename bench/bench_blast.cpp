// Explosions on the baked DEMO level, each beside its yardstick in the same
// run:
// - a blast of 143 fragments (the item tests' grenade at a seed that throws
//   that many): every fragment traced through the level and made a bullet,
//   the debris and the wave started; beside 143 bare segment tests along the
//   same fragments' full reach (the floor any form of the blast pays);
// - an explosion's debris (20 pieces, released and flying out over a second)
//   stepped frame by frame through the effect manager; beside a naive loop
//   of the same pieces in a std::vector with the same arithmetic and no
//   manager (no items, no lists, no pool).
// Headless: no device, nothing drawn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "effects/Particles.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"

namespace {

constexpr int kFragments = 143;
constexpr float kFrame = 1.0f / 30;
const Vec3 kYard(6, 0.3f, -4);

// The item tests' tables and the fragments' own round.
const ItemDef* Grenade() {
  static const ItemDef* grenade = []() -> const ItemDef* {
    itemtest::Files files;
    std::string ammo = itemtest::BaseFiles().at("AmmoInfo");
    ammo.insert(ammo.rfind("\"END\""),
                "\"Expl\" \"None\" 1 900 1  1 1 1 0 1 1  1 1 1 \"\" \"None\" \"None\" 5 ACTOR \"\" IMAGE \"\" "
                "WEIGHT 0\n");
    files["AmmoInfo"] = ammo;
    if (itemtest::LoadGameItems(files).Total() != 0) return nullptr;
    return FragmentAmmunition() ? FindItemDef("Grenade") : nullptr;
  }();
  return grenade;
}

// The first seed whose blast throws kFragments fragments, with their flights.
struct Blast {
  std::uint32_t seed = 0;
  std::vector<FragmentFlight> flights;
  float reach = 10;
};

const Blast& TheBlast() {
  static const Blast blast = [] {
    Blast b;
    ExplosiveFigures f;
    if (!FiguresOf(Grenade(), f)) return b;
    if (f.fragmentReach > 0) b.reach = f.fragmentReach;
    // The game's seeds are 15-bit draws; a small seed's first draw is small
    // too (every seed up to 50 throws the fewest fragments).
    for (std::uint32_t s = 1; s < 5000; ++s) {
      const std::uint32_t seed = (s * 7919u) & 0x7FFFu;
      SeedRandom(seed);
      ExplosionRecord r;
      r.position = kYard;
      std::vector<FragmentFlight> flights;
      ExplosionBlast(r, nullptr, Grenade(), nullptr, &flights);
      gEffectManager->Reset();
      if (int(flights.size()) == kFragments) {
        b.seed = seed;
        b.flights = std::move(flights);
        break;
      }
    }
    return b;
  }();
  return blast;
}

struct OnDemo {
  OnDemo() {
    SetCurrentCollisionWorld(bench::BakedDemo().world.get());
    CreateEffectManager();
  }
  ~OnDemo() {
    FreeEffectManager();
    SetCurrentCollisionWorld(nullptr);
  }
};

void BM_Blast143Fragments(benchmark::State& state) {
  if (!Grenade()) return state.SkipWithError("the item tables did not load");
  OnDemo demo;
  const Blast& b = TheBlast();
  if (b.flights.empty()) return state.SkipWithError("no seed throws 143 fragments");
  int hits = 0;
  for (auto _ : state) {
    SeedRandom(b.seed);
    ExplosionRecord r;
    r.position = kYard;
    benchmark::DoNotOptimize(ExplosionBlast(r, nullptr, Grenade(), nullptr));
    state.PauseTiming();
    gEffectManager->Reset();
    state.ResumeTiming();
  }
  for (const FragmentFlight& f : b.flights) hits += f.hit;
  state.counters["fragments"] = double(b.flights.size());
  state.counters["hit"] = hits;
}
BENCHMARK(BM_Blast143Fragments)->Unit(benchmark::kMicrosecond);

// The yardstick: the same 143 segments, bare.
void BM_Bare143Segments(benchmark::State& state) {
  if (!Grenade()) return state.SkipWithError("the item tables did not load");
  OnDemo demo;
  const Blast& b = TheBlast();
  if (b.flights.empty()) return state.SkipWithError("no seed throws 143 fragments");
  CollisionWorld* w = bench::BakedDemo().world.get();
  for (auto _ : state) {
    int hits = 0;
    for (const FragmentFlight& f : b.flights) {
      Vec3 from = f.start, to = f.start + f.direction * b.reach;
      SegmentHit hit;
      hits += w->TestSegment(from, to, 0x1FBF, 3, hit) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_Bare143Segments)->Unit(benchmark::kMicrosecond);

// One explosion's debris from its start until every piece ran out.
void BM_DebrisThroughTheManager(benchmark::State& state) {
  CreateEffectManager();
  SeedLooksRandom(1);
  int frames = 0;
  for (auto _ : state) {
    SpawnExplosionDebris(kYard);
    frames = 0;
    do {
      gEffectManager->ClearFrameFlag();
      gEffectManager->Tick(kFrame, kFrame);
      ++frames;
    } while ((gEffectManager->Count(etParticle) > 0 || gEffectManager->Count(etParticleSystem) > 0) && frames < 1000);
  }
  state.counters["frames"] = frames;
  FreeEffectManager();
}
BENCHMARK(BM_DebrisThroughTheManager)->Unit(benchmark::kMicrosecond);

// The yardstick: the same pieces, released at the same rate, with the same
// flight, fading, shrinking and twisting, in a plain vector.
struct NaivePiece {
  Vec3 position, direction;
  float speed = 1, age = 0, alpha = 1, size = 0.01f, twist = 0, clock = 0;
  int id = 0, frame = 0;
};

void BM_DebrisNaiveLoop(benchmark::State& state) {
  SeedLooksRandom(1);
  constexpr float kLife = 20 * 0.05f, kRate = 0.015f;
  int frames = 0;
  std::vector<NaivePiece> pieces;
  for (auto _ : state) {
    pieces.clear();
    int left = 20, made = 0;
    float toNext = 0;
    frames = 0;
    do {
      toNext -= kFrame;
      while (toNext <= 0 && left > 0) {
        toNext += kRate;
        --left;
        NaivePiece p;
        p.id = ++made;
        p.position = kYard;
        const float yaw = LooksRandomFloat() * 6.2831853f, roll = LooksRandomFloat() * 6.2831853f;
        p.direction = Vec3(std::cos(roll) * std::cos(yaw), std::sin(roll), -std::cos(roll) * std::sin(yaw));
        pieces.push_back(p);
      }
      for (std::size_t i = 0; i < pieces.size();) {
        NaivePiece& p = pieces[i];
        p.age += kFrame;
        p.position = p.position + p.direction * (kFrame * p.speed);
        p.clock += kFrame;
        while (p.clock >= 0.05f) p.clock -= 0.05f, ++p.frame;
        if (p.frame >= 20) {
          pieces.erase(pieces.begin() + std::ptrdiff_t(i));
          continue;
        }
        const float a = p.age / kLife;
        p.alpha = std::max(0.0f, p.alpha - 2 * a * kFrame);
        p.size -= kFrame * a * p.size * 0.01f;
        const float span = kLife - 0.5f;
        p.twist += kFrame * (1 - (p.age - 0.5f) * 2 / span) * (p.id % 2 ? -1.0f : 1.0f) * float(p.id % 3) * 0.0523599f;
        p.speed = 7 * std::exp(-p.age);
        ++i;
      }
      ++frames;
    } while ((!pieces.empty() || left > 0) && frames < 1000);
    benchmark::DoNotOptimize(pieces.data());
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_DebrisNaiveLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
