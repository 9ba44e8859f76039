// Collision and navigation speed beside yardsticks on the same data: rays
// (our segment query through the segment tree, the grid walk it replaced,
// Embree's rtcIntersect1, a loop over every triangle; and the three side by
// side with their ratios; fans from one eye),
// swept boxes (ours, Bullet's convexSweepTest), A* on the demo graph (ours
// and Boost's astar_search, cold and warm, and the two warm side by side),
// FindRoute legs and the load of a 100k-triangle level. Per-call p50 and p99
// are reported as counters.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "BenchLevels.h"
#include "Paired.h"
#include "Percentiles.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/PathPlanner.h"
#include "collision/Routes.h"
#include "collision/SegmentTree.h"
#include "core/Maths.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Demo;
using bench::Generated;
using bench::Level;

// The two ends of one test segment. The sweep benchmarks reuse it as a move, with a as the start
// position and b as the end position.
struct Segment {
  Vec3 a, b;
};

// Makes n segments that depend only on the seed and the world's extent, so benchmarks that pass
// the same seed meet the same segments, and a shorter list is the beginning of a longer one. The
// start lies within 95% of the extent. The end is 5 to 40 units away in plan, at a height drawn on
// its own between 0.2 and 4.
std::vector<Segment> Segments(const CollisionWorld& w, int n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const float e = w.m_Extent * 0.95f;
  std::uniform_real_distribution<float> xz(-e, e), y(0.2f, 4), len(5, 40), ang(0, 6.2831853f);
  std::vector<Segment> out;
  for (int i = 0; i < n; ++i) {
    const Vec3 a{xz(rng), y(rng), xz(rng)};
    const float l = len(rng), t = ang(rng);
    Vec3 b{a.x + l * std::cos(t), y(rng), a.z + l * std::sin(t)};
    // Clamping keeps the end inside the same square as the start, so a segment near the edge can
    // come out shorter than 5 units and turned from its drawn angle.
    b.x = std::clamp(b.x, -e, e), b.z = std::clamp(b.z, -e, e);
    out.push_back({a, b});
  }
  return out;
}

// One set of flags for the ray benchmarks that call TestSegment, so that their times and hit rates
// can be compared. BM_RaysModels adds sqModels to it.
constexpr std::uint32_t kRayFlags = 0xD0BF;

// Arg 1: the grid walk the tree replaced (today's query before it).
void BM_RaysOurs(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  HeadlessWorld& w = *l.world;
  const bool walk = state.range(1) != 0;
  // The switch is state of the world and not an argument of the query. It must be set before the
  // loop and put back after it, or whoever uses this world next would time the grid walk instead
  // of the tree.
  w.m_WalkCells = walk;
  const std::vector<Segment> segs = Segments(w, 4096, 1);
  std::vector<double> ns;
  std::size_t i = 0, hits = 0, tested = 0;
  for (auto _ : state) {
    const Segment& s = segs[i++ % segs.size()];
    // The query works on copies, so the segment list stays as generated when the index wraps round
    // to it again.
    Vec3 a = s.a, b = s.b;
    SegmentHit hit;
    const auto t0 = Clock::now();
    hits += w.TestSegment(a, b, kRayFlags, 0, hit);
    // The clock is read again before push_back runs, so the percentiles leave out the growth of
    // the vector. The library's own loop time includes both the push and the clock reads.
    ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
    // Counting scans the whole triangle list after a query, so it is limited to the first 512
    // queries and done off the clock. It has to happen before the next query, while m_QueryStamp
    // still belongs to this one.
    if (walk && ns.size() <= 512) {  // triangles the walk tested carry the query's stamp
      state.PauseTiming();
      for (const CollideTri* t : l.tris) tested += t->stamp == w.m_QueryStamp;
      state.ResumeTiming();
    }
  }
  w.m_WalkCells = false;
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(walk ? "grid walk" : "segment tree");
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  // The divisor is the number of queries that were counted: 2000 iterations divide by 512, 100
  // iterations divide by 100.
  if (walk) state.counters["tris_per_ray"] = double(tested) / double(std::min<std::size_t>(ns.size(), 512));
  state.counters["triangles"] = double(l.tris.size());
  if (!walk && w.Tree()) {
    const SegmentTree::Shape shape = w.Tree()->Describe();
    state.counters["tree_nodes"] = shape.nodes;
    state.counters["tree_leaf_depth"] = shape.leafDepth;
  }
  bench::Percentiles(state, ns, "", "ns");
}

// Embree and the tree (arg 1: and the grid walk) on the same batches of 64
// segments.
// embree_ns, ours_ns, walk_ns: per segment (medians of the batches);
// ours_throughput_ratio: our rays per second over Embree's (the goal is at
// least 0.5), goal_met 1 when it holds.
void BM_RaysPaired(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  HeadlessWorld& w = *l.world;
  bench::EmbreeScene scene(l.tris);
  const std::vector<Segment> segs = Segments(w, 4096, 1);
  constexpr int kBatch = 64;
  // Hits by contestant: 0 for Embree, 1 for the tree, 2 for the grid walk.
  std::size_t hits[3] = {};
  // Builds the contestant for either query mode. The inner lambda takes walk by value because the
  // parameter is gone once the outer call returns; the rest are references to locals of the
  // benchmark, which outlive the rounds.
  auto ours = [&](bool walk) {
    return [&, walk](std::size_t round) {
      w.m_WalkCells = walk;
      for (int k = 0; k < kBatch; ++k) {
        // Each round takes the next 64 segments, and the contestants work out the same slice from
        // the round number. Round 1 covers segments 64 to 127, and round 64 starts again at 0,
        // since 64 * 64 = 4096.
        const Segment& s = segs[(round * kBatch + std::size_t(k)) % segs.size()];
        Vec3 a = s.a, b = s.b;
        SegmentHit hit;
        hits[walk ? 2 : 1] += w.TestSegment(a, b, kRayFlags, 0, hit);
      }
      w.m_WalkCells = false;
    };
  };
  bench::Paired paired;
  // The order of the Add calls fixes the indices: Embree is 0 and the tree is 1, which
  // TimeRatio(1) below relies on. A contestant added in between would change what goal_met
  // measures.
  paired.Add("embree", [&](std::size_t round) {
    for (int k = 0; k < kBatch; ++k) {
      const Segment& s = segs[(round * kBatch + std::size_t(k)) % segs.size()];
      hits[0] += scene.Hit(s.a, s.b - s.a);
    }
  });
  paired.Add("ours", ours(false));
  if (state.range(1)) paired.Add("walk", ours(true));
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
  paired.Report(state);
  // TimeRatio is time over time, so its inverse is the throughput ratio. A time ratio of 1.6 gives
  // 0.625 and meets the goal; 2.5 gives 0.4 and misses it.
  state.counters["goal_met"] = 1.0 / paired.TimeRatio(1) >= 0.5 ? 1 : 0;
  state.counters["hit_rate"] = double(hits[1]) / double(state.iterations() * kBatch);
}

// Fans of 64 segments from one eye (a view's rays: 20 to 40 units within a
// 60-degree cone about level), Embree's and ours side by side.
void BM_RaysFan(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  HeadlessWorld& w = *l.world;
  bench::EmbreeScene scene(l.tris);
  constexpr int kFan = 64;
  std::mt19937 rng(9);
  const float e = w.m_Extent * 0.9f;
  std::uniform_real_distribution<float> xz(-e, e), y(0.5f, 3), len(20, 40), spread(-0.5f, 0.5f), turn(0, 6.2831853f);
  // 256 fans are made before the timing starts. Each round uses one whole fan, so the 64 rays
  // timed together share their origin, unlike the scattered segments of BM_RaysPaired.
  std::vector<std::vector<Segment>> fans(256);
  for (auto& fan : fans) {
    // The eye stands 1.5 to 4 units high, while the targets lie between 0.5 and 3, so the rays run
    // close to level.
    const Vec3 eye{xz(rng), y(rng) + 1, xz(rng)};
    const float heading = turn(rng);
    for (int k = 0; k < kFan; ++k) {
      // The spread of 0.5 radians to either side of the heading makes a fan about 57 degrees wide.
      const float a = heading + spread(rng), l2 = len(rng);
      Vec3 to{eye.x + l2 * std::cos(a), y(rng), eye.z + l2 * std::sin(a)};
      // As in Segments, clamping can leave a ray near the edge shorter than the drawn 20 units.
      to.x = std::clamp(to.x, -e, e), to.z = std::clamp(to.z, -e, e);
      fan.push_back({eye, to});
    }
  }
  std::size_t hits[2] = {};
  bench::Paired paired;
  paired.Add("embree", [&](std::size_t round) {
    for (const Segment& s : fans[round % fans.size()]) hits[0] += scene.Hit(s.a, s.b - s.a);
  });
  paired.Add("ours", [&](std::size_t round) {
    for (const Segment& s : fans[round % fans.size()]) {
      Vec3 a = s.a, b = s.b;
      SegmentHit hit;
      hits[1] += w.TestSegment(a, b, kRayFlags, 0, hit);
    }
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, kFan);
  state.SetItemsProcessed(state.iterations() * kFan);
  paired.Report(state);
  state.counters["hit_rate"] = double(hits[1]) / double(state.iterations() * kFan);
}

// Segments that also ask the models linked into the cells (arg 1: that
// many soldier-sized boxes standing about the 10k level): the tree with the
// models, the tree without them, and the grid walk with them, pair by pair.
// with_models_ns over tree_ns is what the cells' model lists cost a query.
void BM_RaysModels(benchmark::State& state) {
  Level& l = Generated(10000);
  HeadlessWorld& w = *l.world;
  // With a count of 0 no model is linked, so that run shows what asking for models costs by
  // itself.
  const int count = int(state.range(0));
  std::mt19937 rng(11);
  const float e = w.m_Extent * 0.95f;
  std::uniform_real_distribution<float> xz(-e, e);
  // The vector owns the boxes and the world is given bare pointers. Moving a unique_ptr into the
  // vector doesn't move the object, so the pointer passed to LinkModel stays good while the vector
  // grows.
  std::vector<std::unique_ptr<CollisionObject>> models;
  for (int i = 0; i < count; ++i) {
    auto m = std::make_unique<CollisionObject>();
    const Vec3 at{xz(rng), 0, xz(rng)};
    // Each box is 0.6 units wide and deep and 1.8 high, and stands on height 0.
    m->m_BoxMin = at + Vec3{-0.3f, 0, -0.3f};
    m->m_BoxMax = at + Vec3{0.3f, 1.8f, 0.3f};
    m->m_Collidable = true;
    m->m_ClassMask = 1;
    w.LinkModel(m.get());
    models.push_back(std::move(m));
  }
  const std::vector<Segment> segs = Segments(w, 4096, 1);
  constexpr int kBatch = 64;
  std::size_t hits = 0, modelHits = 0;
  auto run = [&](std::uint32_t flags, bool walk) {
    return [&, flags, walk](std::size_t round) {
      w.m_WalkCells = walk;
      for (int k = 0; k < kBatch; ++k) {
        const Segment& s = segs[(round * kBatch + std::size_t(k)) % segs.size()];
        Vec3 a = s.a, b = s.b;
        SegmentHit hit;
        const bool got = w.TestSegment(a, b, flags, 0xFFFFFFFFu, hit);
        // Hits are counted for the tree run that asks for models, not for the walk, so the two
        // rates below describe with_models. A model hit is a hit whose m_Model is set.
        if (flags & sqModels && !walk) hits += got, modelHits += got && hit.m_Model;
      }
      w.m_WalkCells = false;
    };
  };
  bench::Paired paired;
  paired.Add("tree", run(kRayFlags, false));
  paired.Add("with_models", run(kRayFlags | sqModels, false));
  paired.Add("walk_with_models", run(kRayFlags | sqModels, true));
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
  paired.Report(state);
  state.counters["hit_rate"] = double(hits) / double(state.iterations() * kBatch);
  state.counters["model_hit_rate"] = double(modelHits) / double(state.iterations() * kBatch);
  // The models must leave the world before the vector frees them at the end of the function,
  // because the level is used by other benchmarks too.
  for (auto& m : models) w.UnlinkModel(m.get());
}

void BM_RaysEmbree(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  bench::EmbreeScene scene(l.tris);
  // The same count and seed as in BM_RaysOurs, so the hit rates of the two can be set side by
  // side.
  const std::vector<Segment> segs = Segments(*l.world, 4096, 1);
  std::vector<double> ns;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Segment& s = segs[i++ % segs.size()];
    const auto t0 = Clock::now();
    const bool hit = scene.Hit(s.a, s.b - s.a);
    ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
    hits += hit;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
}

void BM_RaysLoop(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  // Each segment costs a pass over the whole triangle list, so 256 are enough here. With the same
  // seed they are the first 256 of the lists used above.
  const std::vector<Segment> segs = Segments(*l.world, 256, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    const Segment& s = segs[i++ % segs.size()];
    const Vec3 d = s.b - s.a;
    // The distance is a fraction of the segment, so starting at 1 accepts hits before its end and
    // then only nearer ones.
    float best = 1;
    for (const CollideTri* t : l.tris) {
      float at;
      // IntersectSegment must come first: at has no value until a hit fills it, and the short
      // circuit keeps it from being read on a miss.
      if (t->IntersectSegment(s.a, d, at, false) && at < best) best = at;
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SweepOurs(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  HeadlessWorld& w = *l.world;
  std::vector<Segment> moves = Segments(w, 4096, 2);
  // Scales each move to 2 units in space and then sets both ends to height 0.5, so the level move
  // is 2 units long at most. A segment of 20 units in plan and 3 in height has length 20.22, and
  // its move becomes 1.98 units long.
  for (Segment& m : moves) m.b = m.a + (m.b - m.a) * (2.0f / Vec3Distance(m.a, m.b)), m.a.y = m.b.y = 0.5f;
  std::vector<double> ns;
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    const Segment& m = moves[i++ % moves.size()];
    Vec3 a = m.a, b = m.b;
    const auto t0 = Clock::now();
    // The corners are relative to the moving position: with the position at height 0.5, the box
    // reaches from 0.6875 to 2.2.
    blocked += w.TestSweptBox(a, b, {-0.3f, 0.1875f, -0.3f}, {0.3f, 1.7f, 0.3f}, nullptr, nullptr);
    ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["blocked_rate"] = double(blocked) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
}

void BM_SweepBullet(benchmark::State& state) {
  Level& l = Generated(int(state.range(0)));
  // The Bullet shape refers to this mesh and doesn't copy it, so the mesh has to outlive the
  // shape. Declaring it first ensures that.
  auto mesh = std::make_unique<btTriangleMesh>();
  for (const CollideTri* t : l.tris)
    mesh->addTriangle({t->c0->x, t->c0->y, t->c0->z}, {t->c1->x, t->c1->y, t->c1->z}, {t->c2->x, t->c2->y, t->c2->z});
  auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btCollisionObject level;
  level.setCollisionShape(shape.get());
  world.addCollisionObject(&level);
  world.updateAabbs();
  // Bullet takes half extents about the centre. The box of BM_SweepOurs runs from 0.1875 to 1.7 in
  // height, which gives a half height of about 0.756 and a centre about 0.944 above the position,
  // the offset added to both transforms below.
  btBoxShape box({0.3f, 0.756f, 0.3f});
  std::vector<Segment> moves = Segments(*l.world, 4096, 2);
  for (Segment& m : moves) m.b = m.a + (m.b - m.a) * (2.0f / Vec3Distance(m.a, m.b)), m.a.y = m.b.y = 0.5f;
  std::vector<double> ns;
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    const Segment& m = moves[i++ % moves.size()];
    btTransform from, to;
    from.setIdentity(), to.setIdentity();
    from.setOrigin({m.a.x, m.a.y + 0.944f, m.a.z});
    to.setOrigin({m.b.x, m.b.y + 0.944f, m.b.z});
    // A new callback for each sweep, because it keeps the closest hit so far and would carry that
    // over into the next one.
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    const auto t0 = Clock::now();
    world.convexSweepTest(&box, from, to, cb);
    ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
    blocked += cb.hasHit();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["blocked_rate"] = double(blocked) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
  // The level object is declared after the world and so destroyed before it. It must be taken out
  // first, since the world's destructor still visits the objects it holds.
  world.removeCollisionObject(&level);
}

// The straight distance between mark centres, from a table by node index as
// Boost's heuristic below reads it.
class DistanceSearcher : public NavSearcher {
 public:
  explicit DistanceSearcher(const NavGraph& g) {
    // The last two nodes of the graph are left out, here and wherever n is m_Count - 2. With an
    // m_Count of 102 the table holds indices 0 to 99.
    for (int i = 0; i < g.m_Count - 2; ++i) centres.push_back(g.GetNodeMark(i)->Centre());
  }
  // Both nodes must have an index within the table; there is no check.
  float EstimateCost(NavNode* n, NavNode* g, const void*) override {
    return std::sqrt(LengthSq(centres[std::size_t(n->index)] - centres[std::size_t(g->index)]));
  }
  // No leg is refused, so the search is decided by edge costs and the estimate alone, as Boost's
  // is.
  bool CheckLeg(NavLegContext&) override { return true; }
  std::vector<Vec3> centres;
};

// Draws node pairs from a fixed seed, so our search and Boost's get the same list for the same n.
// A pair may repeat or have the same node at both ends, and n must be at least 1.
std::vector<std::pair<int, int>> Pairs(int n, int count) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < count; ++i) out.push_back({pick(rng), pick(rng)});
  return out;
}

// Warm: the graph's records reused search after search. Cold: a fresh copy of the graph each time.
void BM_AStarOurs(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  Level& l = Demo();
  NavGraph& g = *l.world->m_Graph;
  const int n = g.m_Count - 2;
  const auto pairs = Pairs(n, 1024);
  DistanceSearcher searcher(g);
  std::vector<double> ns;
  std::size_t i = 0, found = 0, expanded = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ % pairs.size()];
    std::unique_ptr<NavGraph> copy;
    NavGraph* use = &g;
    if (cold) {
      state.PauseTiming();
      copy = g.Copy();
      use = copy.get();
      state.ResumeTiming();
    }
    // The searcher is a local of this function while the demo graph lives on, so the pointer is
    // set for the search and cleared after it.
    use->m_Searcher = &searcher;
    const auto t0 = Clock::now();
    found += use->FindPath(use->Node(p.first), use->Node(p.second));
    ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
    // Read straight after the search, since it holds the expansions of the last one only.
    expanded += std::size_t(use->m_LastExpansions);
    use->m_Searcher = nullptr;
    if (cold) {
      state.PauseTiming();
      copy.reset();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["nodes"] = n;
  state.counters["expanded_per_search"] = double(expanded) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
struct Heuristic : boost::astar_heuristic<Graph, float> {
  // A pointer, because Boost passes the heuristic by value and would otherwise copy the whole
  // table. It must be set before the search.
  const std::vector<Vec3>* centres = nullptr;
  Vec3 goal;
  float operator()(std::size_t v) const { return std::sqrt(LengthSq((*centres)[v] - goal)); }
};
// Thrown to leave astar_search early, which has no other way to stop at a goal.
struct FoundGoal {};
struct StopAtGoal : boost::default_astar_visitor {
  std::size_t goal = 0;
  // The visitor is also copied by Boost, so the count lives outside it. The goal is counted too,
  // because the count goes up before the throw.
  std::size_t* count = nullptr;
  void examine_vertex(std::size_t v, const Graph&) const {
    if (count) ++*count;
    if (v == goal) throw FoundGoal();
  }
};

// The demo graph as Boost's adjacency list, with the door costs of the
// moment, and Boost's A* stopped at the goal.
struct BoostDemo {
  explicit BoostDemo(Level& level) : l(level), g(*level.world->m_Graph), n(g.m_Count - 2) {
    graph = Build();
    centres.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) centres[std::size_t(i)] = g.GetNodeMark(i)->Centre();
    dist.resize(std::size_t(n));
    pred.resize(std::size_t(n));
  }
  std::unique_ptr<Graph> Build() const {
    auto out = std::make_unique<Graph>(static_cast<std::size_t>(n));
    // CostWithDoors is read once per edge at this point; a graph already built keeps those costs.
    for (int i = 0; i < n; ++i)
      for (NavEdge* e = g.GetNodeEdges(i); e; e = e->next)
        boost::add_edge(std::size_t(i), std::size_t(e->target->index), e->CostWithDoors(l.world.get()), *out);
    return out;
  }
  // Leaves its result in dist and pred, and adds to examined without resetting it. The arrays need
  // no clearing between searches, as astar_search initialises them for each vertex before it
  // starts.
  void Search(const Graph& use, std::size_t from, std::size_t to) {
    Heuristic h;
    h.centres = &centres;
    h.goal = centres[to];
    StopAtGoal vis;
    vis.goal = to;
    vis.count = &examined;
    // A normal return means the queue ran empty without reaching the goal. Both endings look alike
    // to the caller, and the cost of the throw is part of the measured time.
    try {
      boost::astar_search(use, from, h, boost::distance_map(dist.data()).predecessor_map(pred.data()).visitor(vis));
    } catch (const FoundGoal&) {
    }
  }
  Level& l;
  NavGraph& g;
  int n;
  std::unique_ptr<Graph> graph;
  std::vector<Vec3> centres;
  std::vector<float> dist;
  std::vector<std::size_t> pred;
  std::size_t examined = 0;
};

double NsSince(Clock::time_point t0) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// Warm: one graph searched again and again. Cold: a fresh copy of it each time, as for ours.
void BM_AStarBoost(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  BoostDemo b(Demo());
  const auto pairs = Pairs(b.n, 1024);
  std::vector<double> ns;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ % pairs.size()];
    std::unique_ptr<Graph> copy;
    if (cold) {
      state.PauseTiming();
      // Built anew from the navigation graph rather than copied from b.graph, with the timing
      // paused.
      copy = b.Build();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    b.Search(cold ? *copy : *b.graph, std::size_t(p.first), std::size_t(p.second));
    ns.push_back(NsSince(t0));
    if (cold) {
      state.PauseTiming();
      copy.reset();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["expanded_per_search"] = double(b.examined) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
}

// Ours and Boost's warm search on the same pair one right after the other,
// which goes first alternating, so that both meet the machine in the same
// state: their ratio holds where separate runs drift with the machine's
// load. ratio_p50 is the median of the pairs' ratios (ours / Boost's).
void BM_AStarPaired(benchmark::State& state) {
  Level& l = Demo();
  NavGraph& g = *l.world->m_Graph;
  BoostDemo b(l);
  const auto pairs = Pairs(b.n, 1024);
  DistanceSearcher searcher(g);
  std::vector<double> ours, theirs, ratio;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i % pairs.size()];
    auto runOurs = [&] {
      g.m_Searcher = &searcher;
      const auto t0 = Clock::now();
      g.FindPath(g.Node(p.first), g.Node(p.second));
      ours.push_back(NsSince(t0));
      g.m_Searcher = nullptr;
    };
    auto runBoost = [&] {
      const auto t0 = Clock::now();
      b.Search(*b.graph, std::size_t(p.first), std::size_t(p.second));
      theirs.push_back(NsSince(t0));
    };
    // The first pair runs Boost first, the second ours, and so on. The increment comes after p was
    // chosen, so both searches use the same pair.
    if (i++ & 1) {
      runOurs(), runBoost();
    } else {
      runBoost(), runOurs();
    }
    // The ratio has to be taken now, while the two last entries belong to the same pair; the
    // sorting below breaks that link. The floor of 1 ns avoids a division by zero.
    ratio.push_back(ours.back() / std::max(1.0, theirs.back()));
  }
  // The ratio of sums gives long searches more weight. Pairs of 100 against 200 ns and 9000
  // against 3000 ns have ratios of 0.5 and 3, but the sums give 9100 / 3200, about 2.84.
  double sumOurs = 0, sumTheirs = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) sumOurs += ours[k], sumTheirs += theirs[k];
  state.counters["ratio_of_sums"] = sumTheirs > 0 ? sumOurs / sumTheirs : 0;
  if (!ratio.empty()) {
    std::sort(ratio.begin(), ratio.end());
    state.counters["ratio_p50"] = ratio[ratio.size() / 2];
  }
  if (!ours.empty()) {
    // The lists are sorted separately, so the two medians may come from different pairs and their
    // quotient need not equal ratio_p50.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    state.counters["ours_p50_ns"] = ours[ours.size() / 2];
    state.counters["boost_p50_ns"] = theirs[theirs.size() / 2];
  }
}

void BM_FindRouteLegs(benchmark::State& state) {
  Level& l = Demo();
  HeadlessWorld& w = *l.world;
  std::vector<std::pair<Vec3, Vec3>> legs;
  // The limit is tested per mark and not per edge, so the last mark adds its edges in full: 2047
  // legs and a mark with 6 edges make 2053.
  for (CPList* m = w.m_Marks; m && legs.size() < 2048; m = m->next)
    for (NavEdge* e = w.m_Graph->FindNodeOfMark(m->mark)->edges; e; e = e->next)
      legs.push_back({m->mark->Centre(), e->target->mark->Centre()});
  const BoundBox box = PathBox();
  std::size_t i = 0, ok = 0;
  for (auto _ : state) {
    const auto& leg = legs[i++ % legs.size()];
    // A leg counts as passable when its cost is below kNavImpossible.
    ok += FindRoute(leg.first, leg.second, box, 75, nullptr, nullptr, &w) < kNavImpossible;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["passable"] = double(ok) / double(state.iterations());
}

// The load of a 100k-triangle level, and of its segment tree alone
// (tree_ms, built again on the loaded level; part of the load).
void BM_Load100k(benchmark::State& state) {
  Level& l = Generated(100000);
  double treeMs = 0;
  for (auto _ : state) {
    // A new world for each iteration, so nothing loaded before is reused. It is destroyed after
    // the timing resumes, so its teardown is part of the reported time.
    HeadlessWorld w;
    benchmark::DoNotOptimize(w.Load(l.members));
    state.PauseTiming();
    // A clock of its own is needed here, since the benchmark's timer is paused. The second build
    // thus shows up in tree_ms but not in the load time.
    const auto t0 = Clock::now();
    w.BuildSegmentTree();
    treeMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(l.tris.size());
  state.counters["tree_ms"] = treeMs / double(state.iterations());
}

}  // namespace

// The first argument is the triangle count passed to Generated, the second picks the tree (0) or
// the grid walk (1). In BM_RaysPaired a 1 adds the walk as a third contestant.
BENCHMARK(BM_RaysOurs)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1});
BENCHMARK(BM_RaysFan)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RaysPaired)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1});
BENCHMARK(BM_RaysModels)->Arg(0)->Arg(32)->Arg(128);
BENCHMARK(BM_RaysEmbree)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RaysLoop)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SweepOurs)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SweepBullet)->Arg(10000)->Arg(100000);
// 0 runs the search warm and 1 cold, here and for Boost.
BENCHMARK(BM_AStarOurs)->Arg(0)->Arg(1);
BENCHMARK(BM_AStarBoost)->Arg(0)->Arg(1);
BENCHMARK(BM_AStarPaired);
BENCHMARK(BM_FindRouteLegs);
BENCHMARK(BM_Load100k)->Unit(benchmark::kMillisecond);
