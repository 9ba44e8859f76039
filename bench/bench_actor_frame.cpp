// One 60 Hz frame of actors on the DEMO level: 32 and 128 demo soldiers on
// two hostile sides, each walking a seeded random route (a new one when it
// arrives). Per phase: the queues stepped (walking, blocking, animation),
// the perception tick, and the whole frame, as microseconds p50/p99; beside
// a naive loop that lerps every walker, probes the floor under it, tests
// every pair for blocking and casts every pair's eye ray.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "Percentiles.h"
#include "SoldierFolder.h"
#include "TacticalActorHooks.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60;

bench::BakedLevel& Demo() { return bench::BakedDemo(); }

// Two hostile sides of demo soldiers on the ground, each sent to a random
// point; the real action code runs their queues.
class Squads {
 public:
  explicit Squads(int count) : rng_(11) {
    bench::InstallTacticalActorHooks();
    benchsupport::TheFolder();
    bench::BakedLevel& l = Demo();
    SetCurrentCollisionWorld(l.world.get());
    gMultiPlayer = &sides_;
    InitActorStatics();
    const int enemy = benchsupport::AddHostileSide(sides_);
    for (int i = 0; i < count; ++i)
      actors_.push_back(benchsupport::AddDemoSoldier(sides_, i % 2 ? enemy : 0, RandomPoint()));
    BuildSightTable();
    for (ZMonster* a : actors_) SendSomewhere(a);
  }
  ~Squads() {
    FreeSightTable();
    benchsupport::RemoveDemoSoldiers(sides_, actors_);
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  Vec3 RandomPoint() {
    std::uniform_real_distribution<float> xz(-25, 25);
    Vec3 p{xz(rng_), 50, xz(rng_)}, ground = p;
    DropPointToGround(p, ground, Demo().world.get());
    return ground;
  }
  void SendSomewhere(ZMonster* a) {
    for (int tries = 0; tries < 4 && !a->m_Queue.Actions; ++tries) a->m_Queue.MoveTo(RandomPoint(), 0, 1);
  }
  std::vector<ZMonster*>& Actors() { return actors_; }

 private:
  std::mt19937 rng_;
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
};

void BM_ActorFrame(benchmark::State& state) {
  Squads s(int(state.range(0)));
  std::vector<ZMonster*>& all = s.Actors();
  std::vector<double> queues, perception, frame;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (ZMonster* a : all) a->Update(kFrame, kFrame);
    const auto t1 = Clock::now();
    UpdateSpotting(kFrame);
    for (ZMonster* a : all) a->m_Perception.UpdatePerception(kFrame);
    const auto t2 = Clock::now();
    queues.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    perception.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    frame.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    state.PauseTiming();
    for (ZMonster* a : all)
      if (!a->m_Queue.Actions) s.SendSomewhere(a);
    state.ResumeTiming();
  }
  bench::Percentiles(state, queues, "queues_");
  bench::Percentiles(state, perception, "perception_");
  bench::Percentiles(state, frame, "frame_");
}
// A smoke run sends a few soldiers: their routes are most of its time.
BENCHMARK(BM_ActorFrame)->Arg(bench::Sized(32, 4))->Arg(bench::Sized(128, 8))->Unit(benchmark::kMicrosecond);

// The yardstick: every walker lerped along a straight line, the floor
// probed under it, every pair tested for blocking, every pair's eye ray cast.
void BM_NaiveFrame(benchmark::State& state) {
  Squads s(int(state.range(0)));
  std::vector<ZMonster*>& all = s.Actors();
  CollisionWorld* w = CurrentCollisionWorld();
  std::vector<Vec3> from(all.size()), to(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    from[i] = all[i]->m_Position;
    to[i] = s.RandomPoint();
  }
  std::vector<double> frame;
  float t = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    t = std::fmod(t + kFrame * 0.1f, 1.0f);
    for (std::size_t i = 0; i < all.size(); ++i) {
      Vec3 p = from[i] + (to[i] - from[i]) * t, ground = p;
      p.y += 1;
      DropPointToGround(p, ground, w);
      all[i]->m_Position = ground;
    }
    int blocked = 0;
    for (ZMonster* a : all)
      for (ZMonster* b : all)
        if (a != b && LengthSq(a->m_Position - b->m_Position) < 0.6f) ++blocked;
    benchmark::DoNotOptimize(blocked);
    for (ZMonster* a : all)
      for (ZMonster* b : all) {
        if (a == b) continue;
        Vec3 eye, head;
        a->GetHeadPosition(eye);
        b->GetHeadPosition(head);
        SegmentHit hit;
        benchmark::DoNotOptimize(w->TestSegment(eye, head, 0x1049F, 2, hit));
      }
    frame.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  bench::Percentiles(state, frame, "frame_");
}
BENCHMARK(BM_NaiveFrame)->Arg(bench::Sized(32, 4))->Arg(bench::Sized(128, 8))->Unit(benchmark::kMicrosecond);

}  // namespace
