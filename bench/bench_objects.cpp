// World-object physics beside Bullet on the same data: 500 boxes
// (0.3 x 0.2 x 0.5) dropped from 1 to 3 m over a 30 x 30 floor of about 10k
// triangles, 1/60 s steps, 300 frames; ours steps every body through the
// collision grid, Bullet's discrete dynamics world steps the same boxes on a
// BVH of the same triangles. Per-frame p50 and p99 (ms) and our sub-steps a
// frame are reported as counters. Then 100 of the boxes dropped into one 2 x 2
// m pile, box against box, for 10 s, both ways; the pile's boxes carry a box
// model as the game's bodies do (the contacts between bodies look only at
// bodies with a model). The paired rows run ours and Bullet's one after the
// other in the same benchmark and print the ratio of their frames (ours /
// Bullet's), which holds where a loaded machine moves both. Also: one pane's
// splinters settled at once.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/SafeList.h"
#include "level/LevelBaker.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectLists.h"
#include "objects/Shivers.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"
#include "platform/fs/FileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBodies = 500;
// A smoke run steps a few frames of each episode.
const int kFrames = bench::Sized(300, 12);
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
const int kPileFrames = bench::Sized(600, 12);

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

// The pile's box: a plain mesh file "Actors\PileBox.act" in a folder of its
// own, made the current folder while the program runs (the model cache
// reads plain files from there).
class BoxModelFolder {
 public:
  static constexpr const char* kName = "PileBox.act";
  BoxModelFolder() {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "sqbench_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ / "Actors");
    const Vec3 lo = -kHalf, hi = kHalf;
    char v[512];
    std::snprintf(v, sizeof v,
                  "xof 0302txt 0032\nMesh Box {\n 8;\n %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n %g;%g;%g;, "
                  "%g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\n",
                  lo.x, lo.y, lo.z, hi.x, lo.y, lo.z, hi.x, hi.y, lo.z, lo.x, hi.y, lo.z, lo.x, lo.y, hi.z, hi.x, lo.y,
                  hi.z, hi.x, hi.y, hi.z, lo.x, hi.y, hi.z);
    std::ofstream(dir_ / "Actors" / kName, std::ios::binary)
        << v << " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;\n"
        << " MeshMaterialList { 1; 1; 0;;\n  Material { 0.5;0.6;0.7;1.0;; 12.0; 0.2;0.2;0.2;; 0.1;0.1;0.1;; }\n }\n}\n";
    std::filesystem::current_path(dir_);
    plat::fs::InvalidateCache();
  }
  ~BoxModelFolder() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
    plat::fs::InvalidateCache();
  }
  BoxModelFolder(const BoxModelFolder&) = delete;
  BoxModelFolder& operator=(const BoxModelFolder&) = delete;

 private:
  std::filesystem::path old_, dir_;
};

// One run of the bodies from their points, frame by frame.
struct Episode {
  std::vector<double> frameMs;
  double totalMs = 0;
  long long subSteps = 0;
  int resting = 0;
  double digest = 0;  // of the final poses: the same numbers give the same digest
};

Episode OursEpisode(LevelPhysics& physics, const std::vector<Vec3>& points, int frames, bool pile) {
  physics.Install();
  Episode e;
  std::vector<std::unique_ptr<WorldObject>> bodies;
  for (const Vec3& p : points) {
    auto o = std::make_unique<WorldObject>(-1, p, pile ? BoxModelFolder::kName : nullptr, true, 0, false);
    if (pile && !o->m_Model) return e;  // the box model did not load
    o->m_Bounds.min = -kHalf;
    o->m_Bounds.max = kHalf;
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
    e.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    e.totalMs += e.frameMs.back();
  }
  e.subSteps = PhysicsSubSteps() - before;
  for (auto& o : bodies) e.resting += o->m_PhysicsActive ? 0 : 1;
  std::uint32_t h = 2166136261u;
  for (auto& o : bodies) {
    const float f[6] = {o->m_Position.x,       o->m_Position.y,       o->m_Position.z,
                        o->m_Orientation[0].x, o->m_Orientation[0].y, o->m_Orientation[1].z};
    const auto* b = reinterpret_cast<const unsigned char*>(f);
    for (std::size_t i = 0; i < sizeof f; ++i) h = (h ^ b[i]) * 16777619u;
  }
  e.digest = double(h % 1000000u);
  if (pile) static_cast<PileLevel&>(physics).bodies.clear();
  SetPhysicsLevel(nullptr);
  return e;
}

Episode BulletEpisode(const std::vector<Vec3>& points, int frames) {
  static const std::unique_ptr<btTriangleMesh> mesh = [] {
    auto m = std::make_unique<btTriangleMesh>();
    for (const CollideTri* t : TheFloor().tris)
      m->addTriangle({t->c0->x, t->c0->y, t->c0->z}, {t->c1->x, t->c1->y, t->c1->z}, {t->c2->x, t->c2->y, t->c2->z});
    return m;
  }();
  static btBvhTriangleMeshShape floorShape(mesh.get(), true);
  static btBoxShape box({kHalf.x, kHalf.y, kHalf.z});
  btVector3 inertia;
  box.calculateLocalInertia(1.0f, inertia);
  Episode e;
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
    e.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    e.totalMs += e.frameMs.back();
  }
  for (auto& b : bodies) e.resting += b->isActive() ? 0 : 1;
  for (auto& b : bodies) world.removeRigidBody(b.get());
  world.removeRigidBody(&ground);
  return e;
}

void Report(benchmark::State& state, std::vector<double>& frameMs, const std::string& prefix = "") {
  if (frameMs.empty()) return;
  std::sort(frameMs.begin(), frameMs.end());
  state.counters[prefix + "p50_ms"] = frameMs[frameMs.size() / 2];
  state.counters[prefix + "p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
}

void RunOurs(benchmark::State& state, LevelPhysics& physics, const std::vector<Vec3>& points, int frames, bool pile) {
  BoxModelFolder folder;
  std::vector<double> frameMs;
  long long subSteps = 0;
  int resting = 0;
  double digest = 0;
  for (auto _ : state) {
    Episode e = OursEpisode(physics, points, frames, pile);
    if (e.frameMs.empty()) return state.SkipWithError("the pile's box model did not load");
    frameMs.insert(frameMs.end(), e.frameMs.begin(), e.frameMs.end());
    subSteps += e.subSteps;
    resting = e.resting;
    digest = e.digest;
  }
  Report(state, frameMs);
  state.counters["pose_digest"] = digest;
  state.counters["substeps_per_frame"] = double(subSteps) / double(state.iterations() * frames);
  state.counters["at_rest"] = resting;
}

void RunBullet(benchmark::State& state, const std::vector<Vec3>& points, int frames) {
  std::vector<double> frameMs;
  int resting = 0;
  for (auto _ : state) {
    Episode e = BulletEpisode(points, frames);
    frameMs.insert(frameMs.end(), e.frameMs.begin(), e.frameMs.end());
    resting = e.resting;
  }
  Report(state, frameMs);
  state.counters["at_rest"] = resting;
}

// Ours and Bullet's on the same bodies one right after the other, which goes
// first alternating; ratio: the sum of our frames over the sum of Bullet's.
void RunPaired(benchmark::State& state, LevelPhysics& physics, const std::vector<Vec3>& points, int frames, bool pile) {
  BoxModelFolder folder;
  std::vector<double> ours, theirs;
  double sumOurs = 0, sumTheirs = 0;
  int restingOurs = 0, restingTheirs = 0, i = 0;
  for (auto _ : state) {
    Episode a, b;
    if (i++ & 1) {
      a = OursEpisode(physics, points, frames, pile);
      b = BulletEpisode(points, frames);
    } else {
      b = BulletEpisode(points, frames);
      a = OursEpisode(physics, points, frames, pile);
    }
    if (a.frameMs.empty()) return state.SkipWithError("the pile's box model did not load");
    ours.insert(ours.end(), a.frameMs.begin(), a.frameMs.end());
    theirs.insert(theirs.end(), b.frameMs.begin(), b.frameMs.end());
    sumOurs += a.totalMs;
    sumTheirs += b.totalMs;
    restingOurs = a.resting;
    restingTheirs = b.resting;
  }
  Report(state, ours, "ours_");
  Report(state, theirs, "bullet_");
  state.counters["ratio"] = sumTheirs > 0 ? sumOurs / sumTheirs : 0;
  state.counters["ours_at_rest"] = restingOurs;
  state.counters["bullet_at_rest"] = restingTheirs;
}

void BM_DropOurs(benchmark::State& state) {
  LevelPhysics physics(TheFloor().world);
  RunOurs(state, physics, DropPoints(5), kFrames, false);
}

void BM_PileOurs(benchmark::State& state) {
  PileLevel physics(TheFloor().world);
  RunOurs(state, physics, PilePoints(7), kPileFrames, true);
}

void BM_DropBullet(benchmark::State& state) { RunBullet(state, DropPoints(5), kFrames); }
void BM_PileBullet(benchmark::State& state) { RunBullet(state, PilePoints(7), kPileFrames); }

void BM_DropPaired(benchmark::State& state) {
  LevelPhysics physics(TheFloor().world);
  RunPaired(state, physics, DropPoints(5), kFrames, false);
}

void BM_PilePaired(benchmark::State& state) {
  PileLevel physics(TheFloor().world);
  RunPaired(state, physics, PilePoints(7), kPileFrames, true);
}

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

BENCHMARK(BM_DropOurs)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(2));
BENCHMARK(BM_DropBullet)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(2));
BENCHMARK(BM_PileOurs)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(2));
BENCHMARK(BM_PileBullet)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(2));
BENCHMARK(BM_DropPaired)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(2));
BENCHMARK(BM_PilePaired)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(4));
BENCHMARK(BM_PaneSplintersSettle)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
