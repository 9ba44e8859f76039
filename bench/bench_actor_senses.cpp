// Actor senses: the sight table (full rebuild, and a 60 Hz frame where a
// quarter of the actors walk and every ordered pair is asked) beside a brute
// force that casts every pair's ray each frame; single sight questions beside
// a raw segment query; path building (routes with actors standing about,
// cold and warm) beside the graph search alone; shots at the demo soldier
// (skinned again for each shot) beside one ray over every triangle of its
// skin; a whole senses frame; the spot time formula.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SightTable.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "Percentiles.h"
#include "SoldierFolder.h"
#include "TacticalActorHooks.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "level/LevelGen.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "platform/d3d/Mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves an actor and its body (the pose stays).
void MoveTo(ZMonster* a, const Vec3& p) {
  a->m_Position = p;
  a->UpdateTransform();
  if (SceneModel* body = a->BodyModel()) body->UpdateBoneMatrices();
}

// Two hostile sides of demo soldiers standing idle on the level's ground,
// seeded.
class Squads {
 public:
  Squads(int which, int count) {
    benchsupport::TheFolder();  // the soldier's archives, made current
    bench::BakedLevel& l = bench::BakedLevelOf(which);
    bench::InstallTacticalActorHooks();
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
      auto* a = new ZMonster(0, ground, "soldier.act", false);
      a->m_Position = ground;
      a->m_Angles.y = yaw(rng);
      a->BodyInfo.SetHP(100);
      a->StandIdle();
      const int side = i % 2 ? enemy : 0;
      sides_.AddMember(side, a);
      a->SideIndex = decltype(a->SideIndex)(side);  // the bare side table tells no actor its side
      actors_.push_back(a);
    }
    BuildSightTable();
  }
  ~Squads() {
    FreeSightTable();
    for (ZMonster* a : actors_) sides_.RemoveMember(a->SideIndex, a);
    for (ZMonster* a : actors_) delete a;
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  std::vector<ZMonster*>& Actors() { return actors_; }

 private:
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
};

void AskAll(std::vector<ZMonster*>& all) {
  for (ZMonster* a : all)
    for (ZMonster* b : all)
      if (a != b) benchmark::DoNotOptimize(a->m_Perception.CanSeeActor(b, true, nullptr, false, false));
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
      MoveTo(a, a->m_Position + Vec3(std::sin(a->m_Angles.y), 0, std::cos(a->m_Angles.y)) * (dir * step));
    }
    AskAll(all);
    UpdateSpotting(1.0f / 60.0f);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++frame;
  }
  bench::Percentiles(state, us);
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
  bench::Percentiles(state, us);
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
    benchmark::DoNotOptimize(a->m_Perception.CanSee(b, false));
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
    QueuedAction* list = a->m_Path.BuildPath(targets[i++ % targets.size()], 0, false, 0, nullptr);
    found += list != nullptr;
    FreeActionList(&list);
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_BuildPath)->Unit(benchmark::kMicrosecond);

// Three routes of the DEMO level: 30 m across the yard (direct), into the
// house through its door and up the shed's ladder to its roof (graph).
struct Route {
  Vec3 from, to;
};
const Route kRoutes[] = {
    {{-25, 0, -25}, {5, 0, -20}}, {{11, 0, -2}, {11, 0.15f, 9}}, {{-10, 0, 13.4f}, {-17, 3.2f, 13}}};

// One route with 0, 8 or 32 other actors standing about; warm (the level's
// graph reused) or cold (a fresh copy of the graph for each build).
void BM_BuildRoute(benchmark::State& state) {
  const Route& r = kRoutes[state.range(0)];
  const bool cold = state.range(2) != 0;
  Squads s(0, int(state.range(1)) + 1);
  ZMonster* a = s.Actors()[0];
  a->m_Position = a->m_Perception.m_FloorSearchPos = r.from;
  CollisionWorld* w = CurrentCollisionWorld();
  const NavGraph* level = w->m_Graph.get();
  std::size_t found = 0, actions = 0;
  for (auto _ : state) {
    std::unique_ptr<NavGraph> copy;
    if (cold) {
      state.PauseTiming();
      copy = level->Copy();
      std::swap(w->m_Graph, copy);
      state.ResumeTiming();
    }
    QueuedAction* list = a->m_Path.BuildPath(r.to, 0, false, 0, nullptr);
    found += list != nullptr;
    for (QueuedAction* q = list; q; q = q->next) ++actions;
    FreeActionList(&list);
    if (cold) {
      state.PauseTiming();
      std::swap(w->m_Graph, copy);
      copy.reset();
      state.ResumeTiming();
    }
  }
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["actions"] = double(actions) / double(state.iterations());
}
BENCHMARK(BM_BuildRoute)->ArgsProduct({{0, 1, 2}, {0, 8, 32}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The straight distance between mark centres, every leg open: the graph
// search alone, as the yardstick of the builder's graph routes.
class CentreSearcher : public NavSearcher {
 public:
  float EstimateCost(NavNode* n, NavNode* g, const void*) override {
    return n->mark && g->mark ? Vec3Distance(n->mark->Centre(), g->mark->Centre()) : 0.0f;
  }
  bool CheckLeg(NavLegContext&) override { return true; }
};

void BM_FindPathAlone(benchmark::State& state) {
  const Route& r = kRoutes[state.range(0)];
  bench::BakedLevel& l = bench::BakedLevelOf(0);
  CollisionWorld* w = l.world.get();
  NavGraph& g = *w->m_Graph;
  NavNode* from = g.FindNodeOfMark(w->FindNearestMark(r.from, w->m_MarkScale, 2.0f));
  NavNode* to = g.FindNodeOfMark(w->FindNearestMark(r.to, w->m_MarkScale, 2.0f));
  if (!from || !to) return state.SkipWithError("no marks at the route's ends");
  CentreSearcher searcher;
  g.m_Searcher = &searcher;
  std::size_t found = 0;
  for (auto _ : state) {
    float limit = 1000000;
    found += g.FindPath(from, to, &limit);
  }
  g.m_Searcher = nullptr;
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_FindPathAlone)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A whole frame of the senses for 32 (or 128) actors at 60 Hz: every pair
// asked with noticing, spotting ticked, every body updated with a wound
// bleeding, the floor found again for the quarter that walks, and one path
// built every fifth frame.
void BM_SensesFrame(benchmark::State& state) {
  Squads s(0, int(state.range(0)));
  std::vector<ZMonster*>& all = s.Actors();
  for (std::size_t i = 0; i < all.size(); i += 3) all[i]->BodyInfo.AddWound(nullptr, 0, 1, 5, 0.2f);
  AskAll(all);
  std::vector<double> us, pathFrames, otherFrames, pathBuilds, cpu;
  const float dt = 1.0f / 60.0f, step = 3.0f * dt;
  int frame = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    const double c0 = bench::ThreadCpuMicros();
    const auto t0 = Clock::now();
    double pathUs = 0;
    for (std::size_t i = 0; i < all.size(); i += 4) {
      ZMonster* a = all[i];
      const float dir = (frame / 120) % 2 ? -1.0f : 1.0f;
      MoveTo(a, a->m_Position + Vec3(std::sin(a->m_Angles.y), 0, std::cos(a->m_Angles.y)) * (dir * step));
      a->m_Perception.UpdateFloor(false);
    }
    AskAll(all);
    UpdateSpotting(dt);
    for (ZMonster* a : all) a->BodyInfo.Update(dt);
    if (frame % 5 == 0) {
      ZMonster* a = all[std::size_t(frame / 5) % all.size()];
      const Route& r = kRoutes[std::size_t(frame / 5) % 3];
      const Vec3 at = a->m_Position;
      a->m_Position = r.from;
      const auto tp = Clock::now();
      QueuedAction* list = a->m_Path.BuildPath(r.to, 0, false, 0, nullptr);
      pathUs = std::chrono::duration<double, std::micro>(Clock::now() - tp).count();
      paths += list != nullptr;
      FreeActionList(&list);
      a->m_Position = at;
    }
    const double frameUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    cpu.push_back(bench::ThreadCpuMicros() - c0);
    us.push_back(frameUs);
    if (frame % 5 == 0) {
      pathFrames.push_back(frameUs);
      pathBuilds.push_back(pathUs);
    } else {
      otherFrames.push_back(frameUs);
    }
    ++frame;
  }
  bench::Percentiles(state, us);
  // The frames with a path to build (every fifth) apart from the others,
  // and the build alone: where the p99 comes from.
  bench::Percentiles(state, pathFrames, "path_frames_");
  bench::Percentiles(state, otherFrames, "other_frames_");
  bench::Percentiles(state, pathBuilds, "path_build_");
  // The frame in this thread's CPU time: what a loaded machine leaves true.
  bench::Percentiles(state, cpu, "cpu_");
  state.counters["paths_found"] = double(paths);
}
BENCHMARK(BM_SensesFrame)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// ---- shots at a posed body ----

// The demo soldier walking with a rifle at the origin, its skin posed.
struct PosedSoldier {
  std::unique_ptr<PreviewActor> body;
  PosedSoldier() {
    if (!benchsupport::TheFolder().ok) return;
    body = std::make_unique<PreviewActor>();
    body->Load("Actors\\Monsters\\soldier.act");
    body->handsType = 4;
    body->Play(135);
    body->Step(0.37f);
    body->BodyInstance()->SkinLevel(body->Bones().data(), 0);
  }
};

// range(0): the distance in metres; range(1): 0 TraceShot (aim at the centre,
// a clear line needed), 1 ComputeShotDirection (accuracy 0.5). The target
// is a demo soldier standing idle at the origin; each call poses its skin.
void BM_ShotAtSoldier(benchmark::State& state) {
  if (!benchsupport::TheFolder().ok) return state.SkipWithError("no soldier");
  Squads s(0, 2);
  ZMonster* target = s.Actors()[1];
  MoveTo(target, {0, 0, 0});
  const float d = float(state.range(0));
  const Vec3 shooter{d * 0.6f, 1.5f, -d * 0.8f};
  SetCurrentCollisionWorld(nullptr);  // the body alone: no level in the way
  std::size_t hits = 0;
  for (auto _ : state) {
    Vec3 aim;
    if (state.range(1) == 0) {
      target->GetCentrePosition(aim);
      target->m_Aim.TraceShot(aim, shooter, true, false);
    } else {
      target->m_Aim.ComputeShotDirection(aim, shooter, 0.5f);
    }
    float t = 0;
    hits += target->BodyModel()->IntersectExact(shooter, (aim - shooter) * 2.0f, t);
    benchmark::DoNotOptimize(aim);
  }
  state.counters["on_body"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_ShotAtSoldier)->ArgsProduct({{10, 30, 80}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The yardstick: one ray against every triangle of the posed level-0 skin.
void BM_RayEveryTriangle(benchmark::State& state) {
  PosedSoldier soldier;
  if (!soldier.body) return state.SkipWithError("no soldier");
  ActorModelInstance& inst = *soldier.body->BodyInstance();
  const Vec3 from{6, 1.5f, -8}, dir = (Vec3(0, 1.0f, 0) - from) * 2.0f;
  std::size_t faces = 0;
  for (int p = 0; p < inst.Model().PartCount(); ++p)
    if (inst.IsPartVisible(p) && inst.PartMesh(p, 0)) faces += inst.PartMesh(p, 0)->GetNumFaces();
  for (auto _ : state) {
    bool any = false;
    for (int p = 0; p < inst.Model().PartCount(); ++p) {
      plat::d3d::Mesh* m = inst.IsPartVisible(p) ? inst.PartMesh(p, 0) : nullptr;
      if (!m) continue;
      bool hit = false;
      plat::d3d::Intersect(m, {from.x, from.y, from.z}, {dir.x, dir.y, dir.z}, &hit, nullptr, nullptr, nullptr,
                           nullptr);
      any = any || hit;
    }
    benchmark::DoNotOptimize(any);
  }
  state.counters["triangles"] = double(faces);
}
BENCHMARK(BM_RayEveryTriangle)->Unit(benchmark::kMicrosecond);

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
