// World-object physics beside Bullet on the same data: 500 boxes
// (0.3 x 0.2 x 0.5) dropped from 1 to 3 m over a 30 x 30 floor of about 10k
// triangles, 1/60 s steps, 300 frames; ours steps every body through the
// collision grid, Bullet's discrete dynamics world steps the same boxes on a
// BVH of the same triangles. Per-frame p50 and p99 (ms) and our sub-steps a
// frame are reported as counters. Then 100 of the boxes dropped into one 2 x 2
// m pile, box against box, for 10 s, both ways. Also: one pane's splinters
// settled at once.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/SafeList.h"
#include "level/LevelBaker.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectLists.h"
#include "objects/Shivers.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBodies = 500;
constexpr int kFrames = 300;
constexpr float kStep = 1.0f / 60;
const Vec3 kHalf{0.15f, 0.1f, 0.25f};

// A 30 x 30 floor of thin tiles, 12 triangles each (29 x 29 tiles, ~10k).
struct Floor {
  LevelMembers members;
  HeadlessWorld world;
  std::vector<const CollideTri*> tris;
};

Floor& TheFloor() {
  static std::unique_ptr<Floor> floor = [] {
    auto f = std::make_unique<Floor>();
    std::string t = "Name \"Floor\"\r\nDim 256\r\nBuilding 0\r\n  Storey 0\r\n";
    const int n = 29;
    const float size = 30.0f / n;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        const float x = -15 + size * float(i), z = -15 + size * float(k);
        t += "  Box Min " + std::to_string(x) + " 0 " + std::to_string(z) + " Max " + std::to_string(x + size) +
             " 0.05 " + std::to_string(z + size) + " Material \"Stone\" NoMarks End\r\n";
      }
    t += "End\r\n";
    level::LevelDesc desc;
    std::string error;
    level::ParseLevelDesc({t.begin(), t.end()}, "floor.txt", desc, error);
    level::BakeOptions options;
    options.lighting = false;
    level::BakeLevel(desc, options, f->members, error);
    f->world.Load(f->members);
    std::set<const CollideTri*> seen;
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z)
        for (const auto& l : f->world.m_Grid[x][z].lists)
          for (int i = 0; i < l.count; ++i)
            if (l.slots[i] && seen.insert(l.slots[i]).second) f->tris.push_back(l.slots[i]);
    return f;
  }();
  return *floor;
}

std::vector<Vec3> DropPoints(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> xz(-13, 13), y(1, 3);
  std::vector<Vec3> out;
  for (int i = 0; i < kBodies; ++i) out.push_back({xz(rng), y(rng), xz(rng)});
  return out;
}

constexpr int kPileBodies = 100;
constexpr int kPileFrames = 600;

// The pile: a column over a 2 x 2 m square, one body every 0.25 m upwards.
std::vector<Vec3> PilePoints(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> xz(-0.75f, 0.75f);
  std::vector<Vec3> out;
  for (int i = 0; i < kPileBodies; ++i) out.push_back({xz(rng), 0.5f + 0.25f * float(i), xz(rng)});
  return out;
}

// The floor's level, with every body of the pile in every cell (they share
// one or two cells anyway), so that boxes meet boxes without models.
class PileLevel : public LevelPhysics {
 public:
  using LevelPhysics::LevelPhysics;
  void BodiesInCell(int, int, std::vector<DynamicBody>& out) override {
    for (WorldObject* o : bodies) out.push_back({o, false});
  }
  std::vector<WorldObject*> bodies;
};

// The dynamic contacts look at bodies with a model; the default services
// never touch this stand-in handle.
ModelRef* StandInModel() {
  static char handle;
  return reinterpret_cast<ModelRef*>(&handle);
}

void Report(benchmark::State& state, std::vector<double>& frameMs) {
  if (frameMs.empty()) return;
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["p50_ms"] = frameMs[frameMs.size() / 2];
  state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
}

void RunOurs(benchmark::State& state, LevelPhysics& physics, const std::vector<Vec3>& points, int frames, bool pile) {
  physics.Install();
  std::vector<double> frameMs;
  long long subSteps = 0;
  int resting = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<WorldObject>> bodies;
    for (const Vec3& p : points) {
      auto o = std::make_unique<WorldObject>(-1, p, nullptr, true, 0, true);
      o->m_Bounds.min = -kHalf;
      o->m_Bounds.max = kHalf;
      if (pile) o->m_Model = StandInModel();
      o->InitPhysics(1.0f, true);
      o->StartFalling();
      bodies.push_back(std::move(o));
    }
    if (pile)
      for (auto& o : bodies) static_cast<PileLevel&>(physics).bodies.push_back(o.get());
    const long long before = PhysicsSubSteps();
    for (int frame = 0; frame < frames; ++frame) {
      const auto t0 = Clock::now();
      for (auto& o : bodies) o->PhysicsStep(kStep);
      frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    subSteps += PhysicsSubSteps() - before;
    resting = 0;
    for (auto& o : bodies) resting += o->m_PhysicsActive ? 0 : 1;
    if (pile) {
      static_cast<PileLevel&>(physics).bodies.clear();
      for (auto& o : bodies) o->m_Model = nullptr;
    }
  }
  Report(state, frameMs);
  state.counters["substeps_per_frame"] = double(subSteps) / double(state.iterations() * frames);
  state.counters["at_rest"] = resting;
}

void BM_DropOurs(benchmark::State& state) {
  LevelPhysics physics(TheFloor().world);
  RunOurs(state, physics, DropPoints(5), kFrames, false);
}

void BM_PileOurs(benchmark::State& state) {
  PileLevel physics(TheFloor().world);
  RunOurs(state, physics, PilePoints(7), kPileFrames, true);
}

void RunBullet(benchmark::State& state, const std::vector<Vec3>& points, int frames) {
  Floor& f = TheFloor();
  btTriangleMesh mesh;
  for (const CollideTri* t : f.tris)
    mesh.addTriangle({t->c0->x, t->c0->y, t->c0->z}, {t->c1->x, t->c1->y, t->c1->z}, {t->c2->x, t->c2->y, t->c2->z});
  btBvhTriangleMeshShape floorShape(&mesh, true);
  btBoxShape box({kHalf.x, kHalf.y, kHalf.z});
  btVector3 inertia;
  box.calculateLocalInertia(1.0f, inertia);
  std::vector<double> frameMs;
  int resting = 0;
  for (auto _ : state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape));
    world.addRigidBody(&ground);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Vec3& p : points) {
      btTransform tr;
      tr.setIdentity();
      tr.setOrigin({p.x, p.y, p.z});
      motions.push_back(std::make_unique<btDefaultMotionState>(tr));
      bodies.push_back(std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(1.0f, motions.back().get(), &box, inertia)));
      world.addRigidBody(bodies.back().get());
    }
    for (int frame = 0; frame < frames; ++frame) {
      const auto t0 = Clock::now();
      world.stepSimulation(kStep, 0);
      frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    resting = 0;
    for (auto& b : bodies) resting += b->isActive() ? 0 : 1;
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
  }
  Report(state, frameMs);
  state.counters["at_rest"] = resting;
}

void BM_DropBullet(benchmark::State& state) { RunBullet(state, DropPoints(5), kFrames); }
void BM_PileBullet(benchmark::State& state) { RunBullet(state, PilePoints(7), kPileFrames); }

// One pane of the demo's kind (1.2 x 1.2 m at 1 m over the floor) breaks:
// its splinters are made and settled at once.
void BM_PaneSplintersSettle(benchmark::State& state) {
  Floor& f = TheFloor();
  LevelPhysics physics(f.world);
  physics.Install();
  SetCurrentCollisionWorld(&f.world);
  Vec3 c0{0, 1, 0}, c1{1.2f, 1, 0}, c2{1.2f, 2.2f, 0}, e0, e1, e2, n;
  CollideTri pane;
  pane.Init();
  pane.Build(&c0, &c1, &c2, &e0, &e1, &e2, &n);
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  int made = 0;
  for (auto _ : state) {
    made = SpawnShiversFromTriangle(&pane, nullptr, true);
    state.PauseTiming();
    DeleteAllObjects(objects);
    ClearTransientRing();
    state.ResumeTiming();
  }
  state.counters["splinters"] = made;
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  SetCurrentCollisionWorld(nullptr);
}

}  // namespace

BENCHMARK(BM_DropOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DropBullet)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PileOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PileBullet)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaneSplintersSettle)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
