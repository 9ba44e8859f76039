// The segment tree against the grid walk and against a loop over every
// triangle, on DEMO, OUTPOST and a generated level of 100,000 triangles:
// random segments of every kind the game asks (short sight lines, long
// picks from above, drops, ground probes, level lines along floors), under the game's
// flag sets, with doors in both states. Every answer must be the walk's to
// the bit; its distance must be the loop's nearest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/HeadlessWorld.h"
#include "collision/SegmentTree.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "level/LevelGen.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSegments = 10000;  // the same draws, fewer of them: the sanitizer is slow
#else
constexpr int kSegments = 100000;
#endif

// The game's own flag sets: light rays, picks and ground probes, sight and
// shots, the camera's lists, the view, floors, fragments (texel tests).
constexpr std::uint32_t kFlagSets[] = {0xD0BF, 0x1009F, 0x10BF, 0x1049F, 0x8000, 0x4143F, 0x409F, 0x1FBF, 0x3, 0x2001F};

LevelMembers BakeFile(const char* name) {
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  level::BakeOptions options;
  options.lighting = false;
  const std::string path = (sqtest::SourceDir() / "data" / "levels" / name / "level.txt").string();
  if (!level::ReadLevelDesc(path, desc, error) || !level::BakeLevel(desc, options, m, error)) ADD_FAILURE() << error;
  return m;
}

// Collision only: no lighting, no scene.
LevelMembers BakeGenerated(int triangles) {
  const std::string text = level::GenerateLevelDesc(triangles, 17);
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  level::BakeOptions options;
  options.lighting = false;
  options.scene = false;
  if (!level::ParseLevelDesc(std::vector<std::uint8_t>(text.begin(), text.end()), "gen.txt", desc, error) ||
      !level::BakeLevel(desc, options, m, error))
    ADD_FAILURE() << error;
  return m;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Vec3& a, const Vec3& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// The loop over every triangle: the lists and rules a cell applies, written
// out once more from the flags, and the grid's present slots.
class Loop {
 public:
  explicit Loop(const CollisionWorld& w) {
    std::unordered_map<const CollideTri*, std::size_t> number;
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z)
        for (int l = 0; l < CollisionWorld::kListTypes; ++l) {
          const auto& list = w.m_Grid[x][z].lists[l];
          for (int i = 0; i < list.count; ++i)
            if (CollideTri* t = list.slots[i]) {
              auto [it, added] = number.try_emplace(t, all_.size());
              if (added) all_.push_back({t, 0u});
              all_[it->second].second |= 1u << l;
            }
        }
  }
  std::size_t Count() const { return all_.size(); }

  // The triangles the lists let through at the nearest distance below 1.
  float Nearest(const Vec3& from, const Vec3& to, std::uint32_t f, std::vector<const CollideTri*>& nearest) const {
    const Vec3 d = to - from;
    float best = 1;
    nearest.clear();
    for (const auto& [tri, lists] : all_) {
      bool texel = false;
      if (!Lets(tri, lists, f, d, texel)) continue;
      float t;
      if (!tri->IntersectSegment(from, d, t, texel) || !(t <= best) || !(t < 1)) continue;
      if (t < best) nearest.clear();
      best = t;
      nearest.push_back(tri);
    }
    return best;
  }

 private:
  static bool Lets(const CollideTri* tri, std::uint32_t lists, std::uint32_t f, const Vec3& d, bool& texel) {
    const bool tree = tri->owner && tri->owner->m_Tree;
    const bool treesAllowed = !(f & sqNoTrees) || (f & sqTreesOnly);
    const bool facing = (f & sqBothSides) || !tri->owner || (!tri->owner->m_Hidden && Dot(d, *tri->normal) < 0);
    const bool horizontal = std::fabs(d.y) <= 0.01f;
    auto common = [&] { return !(tree && !treesAllowed) && facing; };
    auto treeRule = [&] { return (tree ? treesAllowed : !(f & sqTreesOnly)) && facing; };
    auto has = [&](int l) { return (lists >> l & 1) != 0; };
    texel = false;
    for (int l : {4, 5, 2, 3, 0, 1}) {
      const std::uint32_t flag = l == 4 || l == 5 ? sqType4
                                 : l == 2         ? sqType2
                                 : l == 3         ? sqType3
                                 : l == 0         ? sqType0
                                                  : sqType1;
      if (!(f & flag) || !has(l) || (l == 5 && horizontal)) continue;
      if (common()) return true;
    }
    if ((f & sqType6) && has(6) && treeRule()) return texel = (f & sqTexelTest) != 0, true;
    if (has(8)) {
      if (f & sqType8Solid) {
        if (!tri->SeeThroughMaterial() && common()) return true;
      } else if ((f & sqType8) && treeRule()) {
        return texel = (f & sqTexelTest) != 0, true;
      }
    }
    if (has(9) && (f & sqType9Steep) && std::fabs(tri->normal->y) > 0.1f) return true;
    if (has(9) && !(f & sqType9Steep) && (f & sqType9)) return true;
    return has(10) && (f & sqType10);
  }

  std::vector<std::pair<CollideTri*, std::uint32_t>> all_;  // each triangle with its lists
};

struct Segment {
  Vec3 a, b;
};

// Sight and shot lengths at standing heights, long picks from above, drops,
// lines lying exactly along a height, and starts exactly on a height.
std::vector<Segment> Segments(const CollisionWorld& w, int n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const float e = w.m_Extent * 0.97f;
  std::uniform_real_distribution<float> xz(-e, e), y(-0.5f, 6), len(0.5f, 40), ang(0, 6.2831853f), u(0, 1);
  std::vector<Segment> out;
  for (int i = 0; i < n; ++i) {
    Vec3 a{xz(rng), y(rng), xz(rng)};
    Vec3 b;
    switch (i % 6) {
      case 0:
      case 1: {
        const float l = len(rng), t = ang(rng);
        b = {a.x + l * std::cos(t), y(rng), a.z + l * std::sin(t)};
        break;
      }
      case 2:  // a pick: from high above down through the level
        a.y = 20 + 30 * u(rng);
        b = {xz(rng), -10 + 8 * u(rng), xz(rng)};
        break;
      case 3:  // a drop
        b = {a.x, a.y - 200, a.z};
        break;
      case 5:  // a probe for the ground under a leg's middle
        b = {a.x, a.y - 0.75f, a.z};
        break;
      default: {  // level, at a whole or half height (floors, roofs)
        a.y = std::round(a.y * 2) / 2;
        const float l = len(rng), t = ang(rng);
        b = {a.x + l * std::cos(t), a.y, a.z + l * std::sin(t)};
        break;
      }
    }
    b.x = std::clamp(b.x, -e, e), b.z = std::clamp(b.z, -e, e);
    out.push_back({a, b});
  }
  return out;
}

struct Tally {
  int asked = 0, hits = 0, ties = 0, looped = 0;
};

// A segment inside the level, the tree's answer and (once run) the loop's.
struct LoopCheck {
  int n;
  Vec3 a, b;
  std::uint32_t flags;
  bool hit;
  float t;
  const CollideTri* tri;
  float loopT = 1;
  std::vector<const CollideTri*> nearest;
};

// One segment: the tree's answer against the walk's; a check for the loop
// when asked.
void Compare(HeadlessWorld& w, bool withLoop, const Segment& s, std::uint32_t flags, Tally& tally, int n,
             std::vector<LoopCheck>& checks) {
  Vec3 a = s.a, b = s.b;
  SegmentHit byTree, byWalk;
  byTree.m_Point = byWalk.m_Point = {7, 7, 7};
  byTree.m_Normal = byWalk.m_Normal = {0, 9, 0};
  const bool tree = w.TestSegment(a, b, flags, 0xFFFFFFFFu, byTree);
  Vec3 a2 = s.a, b2 = s.b;
  w.ClipSegment(a2, b2);
  bool walk = false;
  const bool inside = std::fabs(a2.x) < w.m_Extent && std::fabs(a2.z) < w.m_Extent && std::fabs(b2.x) < w.m_Extent &&
                      std::fabs(b2.z) < w.m_Extent;
  if (inside) walk = w.TraceSegmentCells(a2, b2, flags, 0xFFFFFFFFu, byWalk);
  ++tally.asked;
  ASSERT_EQ(tree, walk) << "segment " << n << " flags 0x" << std::hex << flags;
  ASSERT_TRUE(SameBits(byTree.m_T, byWalk.m_T)) << n << ": " << byTree.m_T << " vs " << byWalk.m_T;
  ASSERT_EQ(byTree.m_Tri, byWalk.m_Tri) << n;
  ASSERT_EQ(byTree.m_Model, byWalk.m_Model) << n;
  ASSERT_EQ(byTree.m_LastModel, byWalk.m_LastModel) << n;
  ASSERT_TRUE(SameBits(byTree.m_Point, byWalk.m_Point)) << n;
  ASSERT_TRUE(SameBits(byTree.m_Normal, byWalk.m_Normal)) << n;
  if (tree) ++tally.hits;
  if (withLoop && inside) checks.push_back({n, a2, b2, flags, tree, byTree.m_T, byTree.m_Tri, 1, {}});
}

// The loop over every triangle for the checks gathered, on a few threads:
// it only reads the level (the stand-in owners have no texture to lock),
// then its answers against the tree's.
void RunLoop(const Loop& loop, std::vector<LoopCheck>& checks, Tally& tally) {
  const unsigned threads = std::max(1u, std::min(3u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < threads; ++k)
    pool.emplace_back([&, k] {
      for (std::size_t i = k; i < checks.size(); i += threads)
        checks[i].loopT = loop.Nearest(checks[i].a, checks[i].b, checks[i].flags, checks[i].nearest);
    });
  for (std::thread& t : pool) t.join();
  for (const LoopCheck& c : checks) {
    ++tally.looped;
    if (!c.hit) {
      ASSERT_TRUE(c.nearest.empty()) << "segment " << c.n << " misses a triangle the loop meets";
      continue;
    }
    ASSERT_TRUE(SameBits(c.loopT, c.t)) << c.n << ": loop " << c.loopT << " tree " << c.t;
    ASSERT_NE(std::find(c.nearest.begin(), c.nearest.end(), c.tri), c.nearest.end()) << c.n;
    if (c.nearest.size() > 1) ++tally.ties;
  }
  checks.clear();
}

void CompareLevel(const LevelMembers& members, const char* name, int loopEvery) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(members)) << name;
  ASSERT_NE(w.Tree(), nullptr) << name;
  auto loop = std::make_unique<Loop>(w);
  const std::size_t triangles = loop->Count();
  const SegmentTree::Shape shape = w.Tree()->Describe();
  const std::vector<Segment> segs = Segments(w, kSegments, 5);
  Tally tally;
  std::vector<LoopCheck> checks;
  for (int i = 0; i < kSegments; ++i) {
    // Halfway every door changes state: the tree must follow the grid's slots.
    if (i == kSegments / 2) {
      RunLoop(*loop, checks, tally);
      if (::testing::Test::HasFatalFailure()) return;
      for (std::size_t d = 0; d < w.m_Doors.size(); ++d) w.SwitchDoor(int(d));
      loop = std::make_unique<Loop>(w);
    }
    const std::uint32_t flags = kFlagSets[std::size_t(i) % std::size(kFlagSets)];
    Compare(w, i % loopEvery == 0, segs[std::size_t(i)], flags, tally, i, checks);
    if (::testing::Test::HasFatalFailure()) return;
  }
  RunLoop(*loop, checks, tally);
  if (::testing::Test::HasFatalFailure()) return;
  std::printf("%s: %zu triangles (%d nodes, depth %d), %d doors; %d segments, %d hits, %d against the loop, %d ties\n",
              name, triangles, shape.nodes, shape.depth, int(w.m_Doors.size()), tally.asked, tally.hits, tally.looped,
              tally.ties);
  // The tree holds both states of every door; the grid one at a time.
  EXPECT_GE(std::size_t(shape.triangles), triangles);
  EXPECT_GT(tally.hits, tally.asked / 5) << name;
}

TEST(SegmentTreeLevelTest, DemoAnswersAreTheWalksAndTheLoops) { CompareLevel(DemoMembers(), "DEMO", 1); }

TEST(SegmentTreeLevelTest, OutpostAnswersAreTheWalksAndTheLoops) { CompareLevel(BakeFile("OUTPOST"), "OUTPOST", 1); }

// The loop over 100,000 triangles is slow: it checks every 100th segment,
// or every one with SQ_SEGMENT_LOOP_ALL=1 in the environment (minutes).
TEST(SegmentTreeLevelTest, GeneratedLevelAnswersAreTheWalksAndTheLoops) {
  const char* all = std::getenv("SQ_SEGMENT_LOOP_ALL");
  CompareLevel(BakeGenerated(100000), "generated", all && std::string(all) == "1" ? 1 : 100);
}

}  // namespace
