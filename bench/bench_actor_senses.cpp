// Actor senses: the sight table (full rebuild, and a 60 Hz frame where a
// quarter of the actors walk and every ordered pair is asked) beside a brute
// force that casts every pair's ray each frame; single sight questions beside
// a raw segment query; path building; the spot time formula.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Monster/ActionHooks.h"
#include "Monster/PathBuilder.h"
#include "Monster/SightTable.h"
#include "Monster/Spotting.h"
#include "Monster/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "level/LevelGen.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Level {
  LevelMembers members;
  std::unique_ptr<HeadlessWorld> world;
};

// 0: DEMO, 1: the generated 100k-triangle level.
Level& LevelOf(int which) {
  static std::map<int, std::unique_ptr<Level>> cache;
  auto& slot = cache[which];
  if (slot) return *slot;
  slot = std::make_unique<Level>();
  level::LevelDesc desc;
  std::string error;
  if (which == 0) {
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
  } else {
    const std::string text = level::GenerateLevelDesc(100000, 17);
    level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
  }
  level::BakeOptions options;
  options.lighting = false;
  level::BakeLevel(desc, options, slot->members, error);
  slot->world = std::make_unique<HeadlessWorld>();
  slot->world->Load(slot->members);
  return *slot;
}

// Two hostile sides of actors standing on the level's ground, seeded. The
// bodies are stand-ins: no model is drawn or posed, the body points come
// from the pose boxes.
class Squads {
 public:
  Squads(int which, int count) {
    Level& l = LevelOf(which);
    SetCurrentCollisionWorld(l.world.get());
    gMultiPlayer = &sides_;
    InitActorStatics();
    const int enemy = sides_.AddSide(true);
    sides_.SetAttitude(0, enemy, atHostile);
    sides_.SetAttitude(enemy, 0, atHostile);
    std::mt19937 rng(7);
    const float e = std::min(l.world->m_Extent * 0.6f, 60.0f);
    std::uniform_real_distribution<float> xz(-e, e), yaw(0, 6.2831853f);
    for (int i = 0; i < count; ++i) {
      Vec3 p{xz(rng), 50, xz(rng)}, ground = p;
      DropPointToGround(p, ground, l.world.get());
      auto* a = new ZMonster(0, ground, "soldier.act", true);
      a->m_Position = ground;
      a->m_Angles.y = yaw(rng);
      a->m_Model = reinterpret_cast<ModelRef*>(&stand_);  // alive: a body stands for it
      a->MotionData = reinterpret_cast<::MotionData*>(&stand_);
      a->BodyInfo.SetHP(100);
      sides_.AddMember(i % 2 ? enemy : 0, a);
      actors_.push_back(a);
    }
    BuildSightTable();
  }
  ~Squads() {
    FreeSightTable();
    for (ZMonster* a : actors_) {
      sides_.RemoveMember(a->SideIndex, a);
      a->m_Model = nullptr;
      a->MotionData = nullptr;
      delete a;
    }
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  std::vector<ZMonster*>& Actors() { return actors_; }

 private:
  int stand_ = 0;
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
};

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void AskAll(std::vector<ZMonster*>& all) {
  for (ZMonster* a : all)
    for (ZMonster* b : all)
      if (a != b) benchmark::DoNotOptimize(a->CanSeeActor(b, true, nullptr, false, false));
}

// BuildSightTable and every ordered pair once.
void BM_SightFullRebuild(benchmark::State& state) {
  Squads s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    BuildSightTable();
    AskAll(s.Actors());
  }
  state.counters["rays_per_rebuild"] = double(TheSightTable().rays) / double(state.iterations());
}
BENCHMARK(BM_SightFullRebuild)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMicrosecond);

// One 60 Hz frame: a quarter walk 3 m/s, every pair asked, spotting ticked.
void BM_SightFrame(benchmark::State& state) {
  Squads s(int(state.range(0)), int(state.range(1)));
  std::vector<ZMonster*>& all = s.Actors();
  AskAll(all);
  SightTable& t = TheSightTable();
  t.rays = t.cacheHits = 0;
  std::vector<double> us;
  const float step = 3.0f / 60.0f;
  int frame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < all.size(); i += 4) {
      ZMonster* a = all[i];
      const float dir = (frame / 120) % 2 ? -1.0f : 1.0f;  // back and forth
      a->m_Position.x += dir * step * std::sin(a->m_Angles.y);
      a->m_Position.z += dir * step * std::cos(a->m_Angles.y);
    }
    AskAll(all);
    UpdateSpotting(1.0f / 60.0f);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++frame;
  }
  Percentiles(state, us);
  state.counters["rays_per_frame"] = double(t.rays) / double(state.iterations());
  state.counters["hits_per_frame"] = double(t.cacheHits) / double(state.iterations());
}
BENCHMARK(BM_SightFrame)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMicrosecond);

// The yardstick: every pair's eye -> head ray cast each frame, no cache.
void BM_SightBruteForce(benchmark::State& state) {
  Squads s(int(state.range(0)), int(state.range(1)));
  std::vector<ZMonster*>& all = s.Actors();
  CollisionWorld* w = CurrentCollisionWorld();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (ZMonster* a : all)
      for (ZMonster* b : all) {
        if (a == b) continue;
        Vec3 eye, head;
        a->GetHeadPosition(eye);
        b->GetHeadPosition(head);
        SegmentHit hit;
        benchmark::DoNotOptimize(w->TestSegment(eye, head, 0x1049F, 2, hit));
      }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  Percentiles(state, us);
}
BENCHMARK(BM_SightBruteForce)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMicrosecond);

// Single questions: cached, cold (table invalidated), beside a raw segment query.
void BM_CanSee(benchmark::State& state) {
  Squads s(0, 32);
  ZMonster* a = s.Actors()[0];
  ZMonster* b = s.Actors()[1];
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (cold) InvalidateSightTable();
    benchmark::DoNotOptimize(a->CanSee(b, false));
  }
}
BENCHMARK(BM_CanSee)->Arg(0)->Arg(1);

void BM_RawSegment(benchmark::State& state) {
  Squads s(0, 32);
  ZMonster* a = s.Actors()[0];
  ZMonster* b = s.Actors()[1];
  Vec3 eye, head;
  a->GetHeadPosition(eye);
  b->GetHeadPosition(head);
  for (auto _ : state) {
    Vec3 p = eye, q = head;
    SegmentHit hit;
    benchmark::DoNotOptimize(CurrentCollisionWorld()->TestSegment(p, q, 0x1049F, 2, hit));
  }
}
BENCHMARK(BM_RawSegment);

// Paths 10..40 m from a standing actor on the DEMO level (direct or graph, as the builder decides).
void BM_BuildPath(benchmark::State& state) {
  Squads s(0, 8);
  ZMonster* a = s.Actors()[0];
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> len(10, 40), ang(0, 6.2831853f);
  std::vector<Vec3> targets;
  for (int i = 0; i < 64; ++i) {
    const float l = len(rng), t = ang(rng);
    Vec3 p = a->m_Position + Vec3(l * std::sin(t), 30, l * std::cos(t)), g = p;
    DropPointToGround(p, g);
    targets.push_back(g);
  }
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    QueuedAction* list = a->BuildPath(targets[i++ % targets.size()], 0, false, 0, nullptr);
    found += list != nullptr;
    FreeActionList(&list);
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_BuildPath)->Unit(benchmark::kMicrosecond);

void BM_SpotTimeFormula(benchmark::State& state) {
  SpotInputs in;
  in.distance = 30;
  in.light = 0.28f;
  float sum = 0;
  for (auto _ : state) {
    in.yawDifference = std::fmod(in.yawDifference + 0.01f, 1.5f);
    sum += ComputeSpotTime(in).time;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SpotTimeFormula);

}  // namespace
