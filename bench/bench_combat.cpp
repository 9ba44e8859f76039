// Combat: the spread search (sigma of a zone and chance) and spread samples
// beside the search run on the power series of the normal law (only where
// it still converges, |z| <= 37) and beside Boost.Math's closed form
// w / (sqrt 2 erf^-1(p)); shots resolved on the DEMO level (scatter, aim,
// the line of fire through the level; one bullet or nine pellets at 10, 30
// and 80 m) beside a bare segment query per projectile; rounds planned on
// the DEMO level (the aim's plan of a whole 10-round burst at a raider: drift,
// scatter, hit chance, hit or miss per round) at the same distances; a 10-round burst
// (recoil drift, scatter, aim) at the demo soldier walking, each round
// tested against its posed body, beside a brute-force ray over every posed
// triangle. Goal: the burst at most 1 ms p50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "BakedDemo.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimExecutor.h"
#include "Monster/actions/HitSpread.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "Percentiles.h"
#include "SoldierFolder.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"
#include "items/WeaponRules.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "platform/d3d/Mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- the spread search ----

struct ZoneCase {
  double w, p;
};

const std::vector<ZoneCase>& ZoneCases() {
  static const std::vector<ZoneCase> cases = [] {
    std::vector<ZoneCase> c;
    for (double w : {0.3, 0.5, 1.0, 2.0})
      for (double p : {0.002, 0.05, 0.2, 0.5, 0.8, 0.95, 0.999}) c.push_back({w, p});
    return c;
  }();
  return cases;
}

// The normal law's central probability by its power series
// phi(z) * sum z^(2n+1) / (2n+1)!!, summed until the terms vanish.
double SeriesCentral(double z) {
  const double a = std::fabs(z);
  double term = a, sum = a;
  for (int n = 1; n < 100000 && term > sum * 1e-17; ++n) {
    term *= a * a / double(2 * n + 1);
    sum += term;
  }
  const double p = sum * std::exp(-a * a / 2) / std::sqrt(2 * M_PI);
  return z < 0 ? -p : p;
}

// The same search as the game's, on the series; it starts where the series
// still holds (z <= 37).
double SeriesSigma(double w, double p, double tolerance) {
  if (p < 0.001) return 1000000.0;
  const double start = std::max(0.01, w / 37);
  double hi = start;
  while (2 * SeriesCentral(w / hi) > p) {
    hi += 10.0;
    if (hi > 1000000.0) return 1000000.0;
  }
  double lo = start;
  while (hi - lo > tolerance) {
    const double mid = (hi + lo) * 0.5;
    (2 * SeriesCentral(w / mid) <= p ? hi : lo) = mid;
  }
  return hi;
}

double ClosedSigma(double w, double p) { return w / (std::sqrt(2.0) * boost::math::erf_inv(p)); }

// range(0): 0 the game's search, 1 the series search, 2 the closed form.
void BM_Sigma(benchmark::State& state) {
  const int way = int(state.range(0));
  double worst = 0;
  for (auto _ : state)
    for (const ZoneCase& c : ZoneCases()) {
      const double s = way == 0   ? FindGaussSigma(c.w, c.p, 0.0001)
                       : way == 1 ? SeriesSigma(c.w, c.p, 0.0001)
                                  : ClosedSigma(c.w, c.p);
      benchmark::DoNotOptimize(s);
      if (c.p >= 0.001 && c.p < 1 && s < 1000000.0) worst = std::max(worst, std::fabs(s - ClosedSigma(c.w, c.p)));
    }
  state.SetItemsProcessed(state.iterations() * std::int64_t(ZoneCases().size()));
  state.counters["worst_sigma_error"] = worst;
}
BENCHMARK(BM_Sigma)->DenseRange(0, 2)->ArgName("game0_series1_closed2");

// Spread samples (each with its search) for a chance; range(0) in percent.
void BM_SampleSpread(benchmark::State& state) {
  const float p = float(state.range(0)) / 100.0f;
  SeedRandom(11);
  std::int64_t draws = 0;
  for (auto _ : state) {
    const GaussDraw d = SampleGaussianHit(0.5f, 0.8f, p, 7.0f);
    draws += d.draws;
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["draws_per_sample"] = double(draws) / double(state.iterations());
}
BENCHMARK(BM_SampleSpread)->Arg(5)->Arg(50)->Arg(95);

// ---- shots on the DEMO level ----

struct Shot {
  Vec3 muzzle, target;
};

// Seeded shooter and target pairs on the DEMO ground, the target `d` away.
const std::vector<Shot>& DemoShots(int d) {
  static std::map<int, std::vector<Shot>> cache;
  std::vector<Shot>& shots = cache[d];
  if (!shots.empty()) return shots;
  HeadlessWorld& w = *bench::BakedDemo().world;
  std::mt19937 rng(20261215u + unsigned(d));
  const float e = std::min(w.m_Extent * 0.6f, 40.0f);
  std::uniform_real_distribution<float> xz(-e, e), turn(0, 6.2831855f);
  for (int i = 0; i < 500; ++i) {
    Vec3 from{xz(rng), 50, xz(rng)}, ground = from;
    DropPointToGround(from, ground, &w);
    const float a = turn(rng);
    Vec3 to{ground.x + float(d) * std::sin(a), 50, ground.z + float(d) * std::cos(a)}, landing = to;
    DropPointToGround(to, landing, &w);
    shots.push_back({ground + Vec3{0, 1.5f, 0}, landing + Vec3{0, 1.0f, 0}});
  }
  return shots;
}

// range(0): distance; range(1): projectiles (1 bullet, 9 pellets).
void BM_ResolveShots(benchmark::State& state) {
  const int d = int(state.range(0)), pellets = int(state.range(1));
  const auto& shots = DemoShots(d);
  SetCurrentCollisionWorld(bench::BakedDemo().world.get());
  InitActorStatics();
  ZMonster shooter(0, Vec3(0, 0, 0), "soldier.act", true);
  SeedRandom(5);
  std::int64_t blocked = 0;
  for (auto _ : state)
    for (const Shot& s : shots)
      for (int k = 0; k < pellets; ++k) {
        Point2 offset;
        ScatterShotDirection(offset, 0.5f, float(d), false);
        Vec3 dir, target = s.target;
        ComputeShotDirection(dir, s.muzzle, target, offset);
        LineHit hit;
        blocked += LineOfFireTrace(shooter, s.muzzle, s.muzzle + dir * 300.0f, hit);
      }
  SetCurrentCollisionWorld(nullptr);
  const double n = double(state.iterations()) * double(shots.size());
  state.SetItemsProcessed(std::int64_t(n));
  state.counters["projectiles_per_s"] = benchmark::Counter(n * pellets, benchmark::Counter::kIsRate);
  state.counters["met_something"] = double(blocked) / (n * pellets);
}
BENCHMARK(BM_ResolveShots)->ArgsProduct({{10, 30, 80}, {1, 9}})->ArgNames({"m", "projectiles"});

// Yardstick: one bare segment query per projectile along the unscattered line.
void BM_BareSegment(benchmark::State& state) {
  const int d = int(state.range(0)), pellets = int(state.range(1));
  const auto& shots = DemoShots(d);
  HeadlessWorld& w = *bench::BakedDemo().world;
  for (auto _ : state)
    for (const Shot& s : shots)
      for (int k = 0; k < pellets; ++k) {
        Vec3 from = s.muzzle, dir = s.target - s.muzzle;
        dir = dir / std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        Vec3 to = s.muzzle + dir * 300.0f;
        SegmentHit hit;
        benchmark::DoNotOptimize(w.TestSegment(from, to, 0x1049F, 0xFFFFFFFFu, hit));
      }
  const double n = double(state.iterations()) * double(shots.size());
  state.SetItemsProcessed(std::int64_t(n));
  state.counters["projectiles_per_s"] = benchmark::Counter(n * pellets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSegment)->ArgsProduct({{10, 30, 80}, {1, 9}})->ArgNames({"m", "projectiles"});

// ---- bursts planned on the DEMO level ----

// A rifleman and a raider on the DEMO ground: the rifle of the items' test
// tables in his hands, the real action code queueing and planning the burst.
class Firefight {
 public:
  Firefight() {
    if (!benchsupport::TheFolder().ok || itemtest::LoadGameItems().Total() != 0) return;
    ItemDef* def = FindItemDef("Rifle");
    if (!def || !def->Weapon()) return;
    rifle_ = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
    SetCurrentCollisionWorld(bench::BakedDemo().world.get());
    gMultiPlayer = &sides_;
    SetActorHooks(&hooks_);
    InitActorStatics();
    const int enemy = sides_.AddSide(true);
    sides_.SetAttitude(0, enemy, atHostile);
    sides_.SetAttitude(enemy, 0, atHostile);
    for (int side : {0, enemy}) {
      auto* a = new ZMonster(0, Vec3(0, 0, 0), "soldier.act", false);
      a->BodyInfo.SetHP(100);
      a->BodyInfo.SetPHAll(100);
      a->BodyInfo.MaxPH = 100;
      a->WorldObject::SetVisible(true);
      a->StandIdle();
      sides_.AddMember(side, a);
      a->SideIndex = decltype(a->SideIndex)(side);
      (side == 0 ? shooter_ : raider_) = a;
    }
    // Only the rifleman's hands hold anything.
    hooks_.hands = shooter_->Inventory = reinterpret_cast<PocketSet*>(&hooks_);
    hooks_.rifle = rifle_;
    shooter_->m_Aim.CursorAimingType = WeaponAim::Aimed;
    shooter_->m_Aim.CursorBurstType = 3;
  }
  ~Firefight() {
    for (ZMonster* a : {shooter_, raider_}) {
      if (!a) continue;
      FreeActionList(&a->m_Queue.Actions);
      a->Inventory = nullptr;
      sides_.RemoveMember(a->SideIndex, a);
      delete a;
    }
    delete rifle_;
    SetActorHooks(nullptr);
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  bool ok() const { return shooter_ && raider_; }

  // The pair stands on the shot's ends, the rifleman facing the raider, ten
  // rounds loaded, his skills at 50, the fire order queued up to its aim; the aim node.
  QueuedAction* Ready(const Shot& s) {
    Stand(shooter_, s.muzzle - Vec3(0, 1.5f, 0));
    Stand(raider_, s.target - Vec3(0, 1.0f, 0));
    shooter_->SetAngles(0, Vec3YawTo(shooter_->m_Position, raider_->m_Position), 0);
    shooter_->UpdateTransform(true);
    FreeActionList(&shooter_->m_Queue.Actions);
    // A burst at an enemy is practice: every burst starts from the same skills.
    for (int skill : {skExperience, skShooting, skSniping, skGunfighting}) shooter_->SkillInfo.Set(skill, 50);
    rifle_->SetRounds(10);
    Vec3 centre;
    raider_->GetCentrePosition(centre);
    shooter_->m_Queue.FireAt(raider_, centre, true, false, false);
    while (shooter_->m_Queue.Actions && shooter_->m_Queue.Actions->WType != ActionKind::akAim)
      shooter_->m_Queue.PopAction();
    if (QueuedAction* aim = shooter_->m_Queue.Actions) aim->Time = 0;
    return shooter_->m_Queue.Actions;
  }
  ZMonster& Shooter() { return *shooter_; }

 private:
  struct Hooks : ActorHooks {
    PocketSet* hands = nullptr;
    Item* rifle = nullptr;
    Item* PocketItem(PocketSet* s, int pocket) override {
      return s && s == hands && pocket == kHandsPocket ? rifle : nullptr;
    }
  };
  static void Stand(ZMonster* a, const Vec3& p) {
    a->m_Position = a->m_Perception.m_FloorSearchPos = p;
    a->UpdateTransform(true);
    a->UpdateBounds();
  }
  Hooks hooks_;
  MultiPlayerManager sides_;
  Item* rifle_ = nullptr;
  ZMonster* shooter_ = nullptr;
  ZMonster* raider_ = nullptr;
};

// range(0): distance. The burst's plan alone is timed (the order queued
// before it is not).
void BM_PlanBurst(benchmark::State& state) {
  Firefight f;
  if (!f.ok()) return state.SkipWithError("no rifleman");
  const int d = int(state.range(0));
  const auto& shots = DemoShots(d);
  SeedRandom(5);
  std::vector<PlannedRound> record;
  RecordPlannedRounds(&record);
  std::int64_t rounds = 0, hits = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    QueuedAction* aim = f.Ready(shots[next++ % shots.size()]);
    if (!aim) return state.SkipWithError("no aim queued");
    record.clear();
    const auto t0 = Clock::now();
    ExecuteAim(f.Shooter(), *aim, true, false);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    rounds += std::int64_t(record.size());
    for (const PlannedRound& r : record) hits += r.hit;
  }
  RecordPlannedRounds(nullptr);
  state.SetItemsProcessed(rounds);
  state.counters["rounds_per_s"] = benchmark::Counter(double(rounds), benchmark::Counter::kIsRate);
  state.counters["rounds_per_burst"] = double(rounds) / double(state.iterations());
  state.counters["planned_hits"] = rounds ? double(hits) / double(rounds) : 0.0;
}
BENCHMARK(BM_PlanBurst)->Arg(10)->Arg(30)->Arg(80)->ArgName("m")->UseManualTime();

// ---- a burst at a walking soldier ----

// The demo soldier walking with a rifle at the origin.
struct WalkingSoldier {
  std::unique_ptr<PreviewActor> body;
  WalkingSoldier() {
    if (!benchsupport::TheFolder().ok) return;
    body = std::make_unique<PreviewActor>();
    body->Load("Actors\\Monsters\\soldier.act");
    body->handsType = 4;
    body->Play(135);
  }
};

// The rounds' directions of one burst: drift, scatter and aim as the burst
// plan draws them, at the soldier's centre from `d` away.
void BurstDirections(int d, Vec3& muzzle, std::vector<Vec3>& dirs) {
  muzzle = Vec3(float(d) * 0.6f, 1.5f, -float(d) * 0.8f);
  BurstDrift drift;
  drift.k = 0.7f;
  drift.expFactor = 0.55f;
  drift.start = 2;
  dirs.clear();
  for (int r = 0; r < 10; ++r) {
    Point2 offset;
    ScatterShotDirection(offset, 0.6f, float(d), false);
    const Point2 deviation{std::sin(drift.side) * float(d) + offset.x, std::sin(drift.up) * float(d) + offset.y};
    Vec3 dir, target(0, 1.0f, 0);
    ComputeShotDirection(dir, muzzle, target, deviation);
    dirs.push_back(dir * (float(d) * 2));
    drift.Advance();
  }
}

// range(0): distance. Each burst the soldier walks on a frame; its rounds
// test the posed body.
void BM_BurstAtWalkingSoldier(benchmark::State& state) {
  WalkingSoldier s;
  if (!s.body) return state.SkipWithError("no soldier");
  const int d = int(state.range(0));
  SeedRandom(9);
  std::vector<double> us;
  std::vector<Vec3> dirs;
  std::int64_t hits = 0;
  for (auto _ : state) {
    s.body->Step(1.0f / 60);
    const auto t0 = Clock::now();
    Vec3 muzzle;
    BurstDirections(d, muzzle, dirs);
    for (const Vec3& dir : dirs) {
      float t = 0;
      hits += s.body->BodyModel()->IntersectExact(muzzle, dir, t);
    }
    us.push_back(bench::Since(t0));
  }
  state.counters["hits_per_burst"] = double(hits) / double(state.iterations());
  bench::Percentiles(state, us);
}
BENCHMARK(BM_BurstAtWalkingSoldier)->Arg(10)->Arg(30)->Arg(80)->Unit(benchmark::kMicrosecond);

// Yardstick: the same rounds, each a ray against every posed triangle.
void BM_BurstBruteForce(benchmark::State& state) {
  WalkingSoldier s;
  if (!s.body) return state.SkipWithError("no soldier");
  const int d = int(state.range(0));
  ActorModelInstance& inst = *s.body->BodyInstance();
  SeedRandom(9);
  std::vector<double> us;
  std::vector<Vec3> dirs;
  std::int64_t hits = 0;
  for (auto _ : state) {
    s.body->Step(1.0f / 60);
    const auto t0 = Clock::now();
    inst.SkinLevel(s.body->Bones().data(), 0);
    Vec3 muzzle;
    BurstDirections(d, muzzle, dirs);
    for (const Vec3& dir : dirs) {
      bool any = false;
      for (int p = 0; p < inst.Model().PartCount(); ++p) {
        plat::d3d::Mesh* m = inst.IsPartVisible(p) ? inst.PartMesh(p, 0) : nullptr;
        if (!m) continue;
        bool hit = false;
        plat::d3d::Intersect(m, {muzzle.x, muzzle.y, muzzle.z}, {dir.x, dir.y, dir.z}, &hit, nullptr, nullptr, nullptr,
                             nullptr);
        any = any || hit;
      }
      hits += any;
    }
    us.push_back(bench::Since(t0));
  }
  state.counters["hits_per_burst"] = double(hits) / double(state.iterations());
  bench::Percentiles(state, us);
}
BENCHMARK(BM_BurstBruteForce)->Arg(10)->Arg(30)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
