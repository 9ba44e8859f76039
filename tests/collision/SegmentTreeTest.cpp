// The segment tree's answers against the grid walk's, field by field and bit
// by bit, where the walk's rules and order decide: hidden owners, trees,
// see-through texels, triangles in several lists, equal distances, models
// along the cells (boxes and exact tests, class masks), triangles taken out
// of the grid and put back, thin slivers and records the tree cannot bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CollisionTestSupport.h"
#include "collision/CollisionObject.h"
#include "collision/SegmentTree.h"
#include "core/Maths.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Vec3& a, const Vec3& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// An owner with a checkered alpha texture over its faces, and (as a model)
// an exact test against a sphere round its box's centre.
class Thing : public CollisionObject {
 public:
  std::uint8_t alpha[16] = {};
  Thing() {
    for (int i = 0; i < 16; ++i) alpha[i] = (i + i / 4) % 2 ? 255 : 0;
  }
  bool GetFaceTexture(int face, Point2 uv[3], AlphaPlane& plane) const override {
    uv[0] = {0, 0}, uv[1] = {float(face % 3) + 1, 0}, uv[2] = {0, 2};
    plane.width = plane.height = 4;
    plane.alpha = alpha;
    return true;
  }
  bool IntersectExact(const Vec3& from, const Vec3& d, float& t) override {
    const Vec3 c = (m_BoxMin + m_BoxMax) * 0.5f;
    const float r = 0.5f * (m_BoxMax.x - m_BoxMin.x);
    const Vec3 o = from - c;
    const float a = Dot(d, d), b = Dot(o, d), k = Dot(o, o) - r * r;
    const float disc = b * b - a * k;
    if (!(disc >= 0) || !(a > 0)) return false;
    const float s = (-b - std::sqrt(disc)) / a;
    if (s < 0 || s > 1) return false;
    t = s;
    return true;
  }
};

struct Tri {
  Vec3 a, b, c;
  std::uint32_t lists;
  std::int32_t material;
  std::int32_t owner;  // position in group 0, -1 none
};

// A world of owners in group 0 and triangles placed like the baker places
// them (every cell the footprint grown by the margin overlaps), each in all
// of its lists.
struct World : CollisionWorld {
  std::vector<Thing*> owners;
  explicit World(int n) {
    auto g = std::make_unique<LevelGroup>();
    for (int i = 0; i < n; ++i) owners.push_back(new Thing);
    for (int i = n - 1; i >= 0; --i) g->AddObject(owners[std::size_t(i)]);
    m_Groups.push_back(std::move(g));
  }
  ~World() override {
    FreeCollision();
    m_Groups[0]->Free();
  }
  bool Load(const std::vector<Tri>& tris, float extent) {
    CollisionMemberWriter w;
    const float cs = extent / 32;
    auto cell = [&](float v) {
      const int c = int(std::floor(v / cs) + 32);
      return c < 0 ? 0 : c > 63 ? 63 : c;
    };
    for (const Tri& t : tris) {
      CollisionTriangleSource s;
      s.corners[0] = t.a, s.corners[1] = t.b, s.corners[2] = t.c;
      s.material = t.material;
      s.ownerKey = t.owner;
      s.uid = int(&t - tris.data());
      s.face = std::uint8_t(s.uid % 200);
      const int id = w.AddTriangle(s);
      const float m = CollisionWorld::kPlacementMargin;
      const float x0 = std::fmin(t.a.x, std::fmin(t.b.x, t.c.x)) - m,
                  x1 = std::fmax(t.a.x, std::fmax(t.b.x, t.c.x)) + m;
      const float z0 = std::fmin(t.a.z, std::fmin(t.b.z, t.c.z)) - m,
                  z1 = std::fmax(t.a.z, std::fmax(t.b.z, t.c.z)) + m;
      for (int x = cell(x0); x <= cell(x1); ++x)
        for (int z = cell(z0); z <= cell(z1); ++z)
          for (int l = 0; l < CollisionWorld::kListTypes; ++l)
            if (t.lists >> l & 1) w.AddToList(x, z, l, id);
    }
    std::vector<std::uint8_t> pool, ctri;
    std::string error;
    if (!w.Write(2, pool, ctri, error)) return false;
    m_Extent = extent;
    m_ClipExtent = extent * 0.99f;
    m_LowestY = -5;
    m_HighestY = 20;
    LoadMarks(std::vector<std::uint8_t>{}, nullptr);
    m_Extent = extent;
    m_ClipExtent = extent * 0.99f;
    return LoadCollision(pool, ctri, {});
  }
};

// Both answers for one segment, compared field by field.
void ExpectSameAnswer(CollisionWorld& w, const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classes,
                      int n, int* hits = nullptr) {
  SegmentHit a, b;
  a.m_Normal = b.m_Normal = {0, 9, 0};
  a.m_Point = b.m_Point = {7, 7, 7};
  const bool byTree = w.TraceSegmentGrid(from, to, flags, classes, a);
  const bool byWalk = w.TraceSegmentCells(from, to, flags, classes, b);
  ASSERT_EQ(byTree, byWalk) << "segment " << n << " flags 0x" << std::hex << flags;
  ASSERT_TRUE(SameBits(a.m_T, b.m_T)) << n << ": " << a.m_T << " vs " << b.m_T;
  ASSERT_EQ(a.m_Tri, b.m_Tri) << n;
  ASSERT_EQ(a.m_Model, b.m_Model) << n;
  ASSERT_EQ(a.m_LastModel, b.m_LastModel) << n;
  ASSERT_TRUE(SameBits(a.m_Point, b.m_Point)) << n;
  ASSERT_TRUE(SameBits(a.m_Normal, b.m_Normal)) << n;
  if (hits) *hits += byTree;
}

// Triangles of every kind the rules tell apart, with deliberate equal
// distances: floors of two coplanar triangles, the same triangle twice in
// different lists, stacked floors of different owners at one height.
std::vector<Tri> MixedLevel(std::mt19937& rng, int owners) {
  std::uniform_real_distribution<float> pos(-28, 28), size(0.3f, 4), h(-2, 8);
  std::uniform_int_distribution<int> owner(-1, owners - 1), pickLists(0, 9), mat(0, 3);
  const std::uint32_t listSets[] = {
      1u << 4,           1u << 5, 1u << 2 | 1u << 9, 1u << 6,           1u << 8,
      1u << 6 | 1u << 8, 1u << 9, 1u << 10,          1u << 0 | 1u << 1, 1u << 3 | 1u << 4 | 1u << 10};
  std::vector<Tri> tris;
  auto material = [&] {
    const int m = mat(rng);
    return m == 0 ? -1 : m == 1 ? std::int32_t(0x10000003) : 3;  // unset, see-through texels, plain
  };
  for (int i = 0; i < 600; ++i) {
    const Vec3 a{pos(rng), h(rng), pos(rng)};
    const std::uint32_t lists = listSets[pickLists(rng)];
    const std::int32_t o = owner(rng), m = material();
    switch (i % 4) {
      case 0: {  // a level floor quad: two triangles in one plane
        const float s = size(rng), y = std::round(a.y);
        tris.push_back({{a.x, y, a.z}, {a.x, y, a.z + s}, {a.x + s, y, a.z + s}, lists, m, o});
        tris.push_back({{a.x, y, a.z}, {a.x + s, y, a.z + s}, {a.x + s, y, a.z}, lists, m, o});
        break;
      }
      case 1: {  // a wall
        const float s = size(rng);
        tris.push_back({a, a + Vec3{s, 0, 0}, a + Vec3{0, s, 0}, lists, m, o});
        break;
      }
      case 2: {  // the same triangle again in other lists and of another owner
        const Tri& before = tris.back();
        tris.push_back({before.a, before.b, before.c, listSets[pickLists(rng)], material(), owner(rng)});
        break;
      }
      default:
        tris.push_back({a, a + Vec3{size(rng), h(rng) * 0.3f, size(rng) - 2},
                        a + Vec3{size(rng) - 2, h(rng) * 0.3f, size(rng)}, lists, m, o});
    }
  }
  return tris;
}

TEST(SegmentTreeTest, AnswersAreTheWalksUnderEveryRule) {
  std::mt19937 rng(21);
  World w(8);
  w.owners[1]->m_Hidden = true;
  w.owners[2]->m_Tree = true;
  w.owners[3]->m_Tree = true;
  w.owners[3]->m_Hidden = true;
  ASSERT_TRUE(w.Load(MixedLevel(rng, 8), 32));
  ASSERT_NE(w.Tree(), nullptr);
  std::uniform_real_distribution<float> pos(-30, 30), h(-3, 9);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7FFFF);
  int hits = 0;
  for (int n = 0; n < 30000; ++n) {
    Vec3 from{pos(rng), h(rng), pos(rng)}, to{pos(rng), h(rng), pos(rng)};
    if (n % 3 == 0) to.y = from.y = std::round(from.y);  // along a floor's height
    if (n % 7 == 0) to = {from.x, from.y - 12, from.z};  // straight down onto the floors
    if (n % 11 == 0) from.y = std::round(from.y);        // starting on one
    const std::uint32_t flags = bits(rng) & ~std::uint32_t(sqModels);
    ExpectSameAnswer(w, from, to, flags, 0xFFFFFFFFu, n, &hits);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(hits, 5000);
}

TEST(SegmentTreeTest, ModelsAlongTheCellsLeaveTheWalksHit) {
  std::mt19937 rng(5);
  World w(4);
  const std::vector<Tri> tris = MixedLevel(rng, 4);
  ASSERT_TRUE(w.Load(tris, 32));
  // Actors, scene objects and props standing about, most of them against a
  // wall or on a floor (the walk meets the triangle, then the nearer model).
  std::vector<Thing*> models;
  std::uniform_real_distribution<float> pos(-28, 28), h(-1, 5), size(0.3f, 2.5f), off(-1, 1);
  for (int i = 0; i < 80; ++i) {
    auto* m = new Thing;
    const Tri& t = tris[std::size_t(i * 7) % tris.size()];
    const Vec3 c =
        i % 4 ? (t.a + t.b + t.c) * (1.0f / 3) + Vec3{off(rng), off(rng), off(rng)} : Vec3{pos(rng), h(rng), pos(rng)};
    const float s = size(rng);
    m->m_BoxMin = c - Vec3{s, s, s} * 0.5f;
    m->m_BoxMax = c + Vec3{s, s, s} * 0.5f;
    m->m_Collidable = i % 9 != 0;
    m->m_ClassMask = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 8;
    m->m_ActorModel = i % 3 == 0;
    w.LinkModel(m);
    models.push_back(m);
  }
  std::uniform_real_distribution<float> end(-30, 30), y(-3, 8), u(0, 1);
  const std::uint32_t flagSets[] = {
      0x1049F, 0x49F, 0x1F3F, 0x14FF, 0x173F, 0x41F, 0x1FBF | sqModels, 0xD0BF | sqModels, sqModels | sqType4,
      sqModels};
  const std::uint32_t classSets[] = {0xFFFFFFFFu, 1, 2, 3, 0};
  int hits = 0, modelHits = 0, overTriangle = 0;
  for (int n = 0; n < 40000; ++n) {
    Vec3 from{end(rng), y(rng), end(rng)}, to{end(rng), y(rng), end(rng)};
    if (n % 2) {  // at a model, from a few units off, often through it
      const Thing& m = *models[std::size_t(n / 2) % models.size()];
      const Vec3 c = (m.m_BoxMin + m.m_BoxMax) * 0.5f;
      from = c + Vec3{end(rng), y(rng), end(rng)} * 0.25f;
      to = c + (c - from) * u(rng);
    }
    const std::uint32_t flags = flagSets[std::size_t(n) % std::size(flagSets)];
    const std::uint32_t classes = classSets[std::size_t(n / 10) % std::size(classSets)];
    SegmentHit probe;
    if (w.TraceSegmentCells(from, to, flags, classes, probe) && probe.m_Model) {
      ++modelHits;
      overTriangle += probe.m_Tri != nullptr;  // a triangle met first, then a nearer model
    }
    ExpectSameAnswer(w, from, to, flags, classes, n, &hits);
    if (HasFatalFailure()) break;
  }
  for (Thing* m : models) {
    w.UnlinkModel(m);
    delete m;
  }
  std::printf("%d hits, %d on models, %d of them after a triangle\n", hits, modelHits, overTriangle);
  EXPECT_GT(modelHits, 4000);
  EXPECT_GT(overTriangle, 500);
}

// Floors and walls of a building grid: many coplanar triangles share a
// leaf, whose box is then flat, and segments meet them exactly on the
// boxes' faces (drops, picks, shots along a corridor) and on shared edges.
TEST(SegmentTreeTest, FlatBoxesOfFloorsAndWallsStillHoldTheirHits) {
  std::vector<Tri> tris;
  for (int x = -20; x < 20; ++x)
    for (int z = -20; z < 20; ++z) {
      const float fx = float(x), fz = float(z);
      for (float y : {0.0f, 3.0f}) {
        const std::uint32_t lists = y == 0 ? 1u << 5 : 1u << 4;
        tris.push_back({{fx, y, fz}, {fx, y, fz + 1}, {fx + 1, y, fz + 1}, lists, 3, -1});
        tris.push_back({{fx, y, fz}, {fx + 1, y, fz + 1}, {fx + 1, y, fz}, lists, 3, -1});
      }
      if (x % 4 == 0) {  // walls along z at every fourth x, up to the upper floor
        tris.push_back({{fx, 0, fz}, {fx, 3, fz}, {fx, 3, fz + 1}, 1u << 2, 3, -1});
        tris.push_back({{fx, 0, fz}, {fx, 3, fz + 1}, {fx, 0, fz + 1}, 1u << 2, 3, -1});
      }
    }
  World w(1);
  ASSERT_TRUE(w.Load(tris, 32));
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> pos(-19.5f, 19.5f), h(-1, 6), u(0, 1);
  int hits = 0;
  for (int n = 0; n < 40000; ++n) {
    Vec3 from{pos(rng), h(rng), pos(rng)}, to;
    switch (n % 4) {
      case 0:  // a drop, often from a whole or half coordinate
        if (n % 8 == 0) from.x = std::round(from.x * 2) / 2, from.z = std::round(from.z * 2) / 2;
        to = {from.x, from.y - 10 * u(rng) - 0.5f, from.z};
        break;
      case 1:  // a pick from above
        from.y = 10 + 20 * u(rng);
        to = {pos(rng), -2, pos(rng)};
        break;
      case 2:  // along a corridor, level
        to = {pos(rng), from.y, from.z + 4 * u(rng) - 2};
        break;
      default:
        to = {pos(rng), h(rng), pos(rng)};
    }
    ExpectSameAnswer(w, from, to, sqType4 | sqType2 | sqBothSides, 0, n, &hits);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(hits, 20000);
}

// Big floors standing in a hundred cells and more, twice over in other
// lists and of other owners (equal distances), with models on them, and the
// short probes the paths ask most (down to the ground, a step across one to
// three cells): where the walk meets a triangle is looked up cell by cell.
TEST(SegmentTreeTest, ShortProbesOnBigFloorsMeetWhatTheWalkMeets) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-26, 26), size(4, 16), u(0, 1);
  const std::uint32_t listSets[] = {1u << 4, 1u << 5, 1u << 2 | 1u << 9, 1u << 6 | 1u << 8, 1u << 3 | 1u << 4};
  std::vector<Tri> tris;
  for (int i = 0; i < 40; ++i) {
    const float x = pos(rng), z = pos(rng), s = size(rng), y = float(i % 3) * 2;
    const std::uint32_t lists = listSets[std::size_t(i) % std::size(listSets)];
    const std::int32_t owner = i % 4 - 1;
    tris.push_back({{x, y, z}, {x, y, z + s}, {x + s, y, z + s}, lists, 3, owner});
    tris.push_back({{x, y, z}, {x + s, y, z + s}, {x + s, y, z}, lists, 3, owner});
    // The same floor again in other lists, of another owner.
    const Tri& a = tris[tris.size() - 2];
    tris.push_back({a.a, a.b, a.c, listSets[std::size_t(i + 2) % std::size(listSets)], 3, (i + 1) % 4 - 1});
  }
  World w(3);
  ASSERT_TRUE(w.Load(tris, 32));
  ASSERT_NE(w.Tree(), nullptr);
  std::vector<Thing*> models;
  for (int i = 0; i < 60; ++i) {
    auto* m = new Thing;
    const Tri& t = tris[std::size_t(i * 5) % tris.size()];
    const Vec3 c = t.a + (t.c - t.a) * u(rng) + Vec3{0, 0.3f, 0};
    m->m_BoxMin = c - Vec3{0.4f, 0.4f, 0.4f};
    m->m_BoxMax = c + Vec3{0.4f, 0.4f, 0.4f};
    m->m_ClassMask = i % 2 ? 2 : 1;
    m->m_ActorModel = i % 3 == 0;
    w.LinkModel(m);
    models.push_back(m);
  }
  const std::uint32_t flagSets[] = {0x10BF | sqModels, 0x10BF, sqType4 | sqType2 | sqModels,
                                    sqType4 | sqType6 | sqType8 | sqType9 | sqBothSides | sqModels};
  int hits = 0;
  for (int n = 0; n < 40000; ++n) {
    const Thing& m = *models[std::size_t(n) % models.size()];
    // Near a model half the time, where its box and the floor compete.
    const Vec3 at = n % 2 ? (m.m_BoxMin + m.m_BoxMax) * 0.5f + Vec3{u(rng) - 0.5f, 0, u(rng) - 0.5f}
                          : Vec3{pos(rng), float(n % 5), pos(rng)};
    Vec3 from = at + Vec3{0, 0.3f, 0}, to = at - Vec3{0, 0.3f, 0};
    if (n % 3 == 1) to = from + Vec3{3 * u(rng) - 1.5f, -1.2f * u(rng), 3 * u(rng) - 1.5f};
    if (n % 3 == 2) from.y += 2, to.y -= 2;
    ExpectSameAnswer(w, from, to, flagSets[std::size_t(n / 3) % std::size(flagSets)], n % 7 ? 2u : 3u, n, &hits);
    if (HasFatalFailure()) break;
  }
  for (Thing* m : models) {
    w.UnlinkModel(m);
    delete m;
  }
  EXPECT_GT(hits, 10000);
}

// Long lines of sight and fire over big floors and long walls (each in a
// hundred cells and more) with models standing on them: where the walk
// meets such a triangle is looked up cell by cell along the whole walk, and
// a model met in an earlier cell must still take the hit.
TEST(SegmentTreeTest, LongLinesOverBigFloorsAndWallsMeetWhatTheWalkMeets) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> pos(-28, 28), size(6, 30), u(0, 1);
  std::vector<Tri> tris;
  for (int i = 0; i < 30; ++i) {
    const float x = pos(rng) * 0.5f, z = pos(rng) * 0.5f, s = size(rng), y = float(i % 3) * 1.5f;
    const std::int32_t owner = i % 3 - 1;
    if (i % 2) {  // a floor of two triangles
      tris.push_back({{x, y, z}, {x, y, z + s}, {x + s, y, z + s}, 1u << 4, 3, owner});
      tris.push_back({{x, y, z}, {x + s, y, z + s}, {x + s, y, z}, 1u << 4 | 1u << 9, 3, owner});
    } else {  // a long wall, along x or z
      const Vec3 along = i % 4 ? Vec3{s, 0, 0} : Vec3{0, 0, s};
      const Vec3 a{x - s * 0.5f, y, z};
      tris.push_back({a, a + along, a + Vec3{0, 3, 0}, 1u << 2, 3, owner});
      tris.push_back({a + along, a + along + Vec3{0, 3, 0}, a + Vec3{0, 3, 0}, 1u << 2, 3, owner});
    }
  }
  World w(2);
  ASSERT_TRUE(w.Load(tris, 32));
  ASSERT_NE(w.Tree(), nullptr);
  std::vector<Thing*> models;
  for (int i = 0; i < 40; ++i) {
    auto* m = new Thing;
    const Tri& t = tris[std::size_t(i * 3) % tris.size()];
    const Vec3 c = t.a + (t.b - t.a) * u(rng) + Vec3{0, 0.8f, 0};
    m->m_BoxMin = c - Vec3{0.3f, 0.8f, 0.3f};
    m->m_BoxMax = c + Vec3{0.3f, 0.8f, 0.3f};
    m->m_ClassMask = i % 2 ? 2 : 1;
    m->m_ActorModel = i % 2 == 1;
    w.LinkModel(m);
    models.push_back(m);
  }
  const std::uint32_t flagSets[] = {0x1049F, 0x49F, sqType4 | sqType2 | sqModels, sqType4 | sqType9 | sqBothSides};
  int hits = 0;
  for (int n = 0; n < 20000; ++n) {
    const Thing& a = *models[std::size_t(n) % models.size()];
    const Thing& b = *models[std::size_t(n * 7 + 3) % models.size()];
    // Eye to head between two models half the time, else across the level.
    const Vec3 from = n % 2 ? a.m_BoxMax - Vec3{0.3f, 0.1f, 0.3f} : Vec3{pos(rng), 4 * u(rng), pos(rng)};
    const Vec3 to = n % 2 ? b.m_BoxMax - Vec3{0.3f, 0.1f, 0.3f} : Vec3{pos(rng), 4 * u(rng) - 0.5f, pos(rng)};
    ExpectSameAnswer(w, from, to, flagSets[std::size_t(n / 2) % std::size(flagSets)], n % 5 ? 2u : 3u, n, &hits);
    if (HasFatalFailure()) break;
  }
  for (Thing* m : models) {
    w.UnlinkModel(m);
    delete m;
  }
  EXPECT_GT(hits, 5000);
}

// A door's state taken out of the grid, one broken pane's slots emptied,
// then both put back: the tree follows the slots.
TEST(SegmentTreeTest, TrianglesTakenOutOfTheGridAreNotHit) {
  World w(2);
  std::vector<Tri> tris;
  auto wall = [&](float x, std::int32_t owner) {
    tris.push_back({{x, 0, -3}, {x, 4, -3}, {x, 0, 3}, 1u << 4, 3, owner});
    tris.push_back({{x, 4, -3}, {x, 4, 3}, {x, 0, 3}, 1u << 4, 3, owner});
  };
  wall(2, 0);   // the door
  wall(4, 1);   // a pane
  wall(6, -1);  // the wall behind
  ASSERT_TRUE(w.Load(tris, 16));
  w.owners[0]->m_BoxMin = {2, 0, -3}, w.owners[0]->m_BoxMax = {2, 4, 3};
  auto firstX = [&] {
    SegmentHit hit;
    ExpectSameAnswer(w, {0, 1, 0.5f}, {8, 1, 0.5f}, sqType4 | sqBothSides, 0, 0);
    return w.TraceSegmentGrid({0, 1, 0.5f}, {8, 1, 0.5f}, sqType4 | sqBothSides, 0, hit) ? hit.m_Point.x : -1.0f;
  };
  EXPECT_FLOAT_EQ(firstX(), 2);
  TriCellRef* door = nullptr;
  w.TakeOutTriangles(w.owners[0], &door);
  ASSERT_NE(door, nullptr);
  EXPECT_FLOAT_EQ(firstX(), 4);
  // The pane's lower triangle breaks: it leaves every slot it stands in.
  SegmentHit hit;
  ASSERT_TRUE(w.TraceSegmentGrid({0, 1, 0.5f}, {8, 1, 0.5f}, sqType4 | sqBothSides, 0, hit));
  w.owners[1]->m_BoxMin = {4, 0, -3}, w.owners[1]->m_BoxMax = {4, 4, 3};
  TriCellRef* broken = nullptr;
  w.TakeOutTriangle(w.owners[1], hit.m_Tri, &broken);
  ASSERT_NE(broken, nullptr);
  EXPECT_FLOAT_EQ(firstX(), 6);
  w.PutBackTriangles(&broken);
  w.PutBackTriangles(&door);
  EXPECT_FLOAT_EQ(firstX(), 2);
}

// Slivers, needles and nearly edge-on triangles: the tree's boxes must hold
// every point the scalar test accepts, rounding included (which on a needle
// reaches past its ends).
TEST(SegmentTreeTest, SliversAndGrazingSegmentsFindWhatTheWalkFinds) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> pos(-25, 25), big(0.5f, 20), tiny(-1, 1), h(0, 6), turn(0.3f, 1.3f);
  std::vector<Tri> tris;
  for (int i = 0; i < 800; ++i) {
    // Needles lying about level, none along an axis, as thin as a ten
    // thousandth of their length (thinner ones whose short edge comes first
    // divide by too little to be bounded).
    const Vec3 a{pos(rng), h(rng), pos(rng)};
    const float len = big(rng), angle = turn(rng) + 1.5708f * float(i % 4);
    const Vec3 dir{std::cos(angle), tiny(rng) * 0.2f, std::sin(angle)};
    const float width = len * std::pow(10.0f, -1 - float(i % 4));
    const Vec3 side{-dir.z * width, tiny(rng) * width * 0.5f, dir.x * width};
    const Vec3 b = a + dir * len;
    tris.push_back(i % 2 ? Tri{a, b, a + dir * (len * 0.5f) + side, 1u << 4 | 1u << 9, 3, -1}
                         : Tri{a, a + side, b, 1u << 4 | 1u << 9, 3, -1});
  }
  World w(1);
  ASSERT_TRUE(w.Load(tris, 32));
  ASSERT_NE(w.Tree(), nullptr);  // slivers are bounded, however thin
  std::uniform_real_distribution<float> run(-6, 6), past(0, 1e-3f);
  int hits = 0;
  for (int n = 0; n < 60000; ++n) {
    // Aimed at a triangle's middle, an edge's middle, or just past a corner
    // of the needle (where only the test's rounding lets a point through),
    // from anywhere near.
    const Tri& t = tris[std::size_t(n) % tris.size()];
    Vec3 target = (t.a + t.b + t.c) * (1.0f / 3);
    if (n % 3 == 1) target = t.a + (t.b - t.a) * 0.5f;
    if (n % 3 == 2) {
      const Vec3& corner = n % 2 ? t.a : t.b;
      target = corner + (corner - (t.a + t.b + t.c) * (1.0f / 3)) * past(rng);
    }
    const Vec3 from{target.x + run(rng), target.y + run(rng) * (n % 5 ? 1.0f : 1e-4f), target.z + run(rng)};
    const Vec3 to = target + (target - from) * 0.5f;
    ExpectSameAnswer(w, from, to, sqType4 | sqType9 | sqBothSides, 0, n, &hits);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(hits, 2000);
}

// A grid filled by hand has no tree until asked; a level whose triangle
// stands in different lists in different cells, or whose needle the test's
// rounding lets through farther than the cells that list it reach, keeps
// walking the cells.
TEST(SegmentTreeTest, WithoutATreeTheCellsAreWalked) {
  {
    // e0 runs along z but for a ten-thousandth in x: a divides by that.
    World needle(1);
    ASSERT_TRUE(needle.Load({{{0, 1, -10}, {0.00011f, 1, 10}, {20, 1, 0}, 1u << 4, 3, -1}}, 32));
    EXPECT_EQ(needle.Tree(), nullptr);
  }
  World w(1);
  ASSERT_TRUE(w.Load({{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, 1u << 4, 3, -1}}, 16));
  ASSERT_NE(w.Tree(), nullptr);
  w.DropSegmentTree();
  SegmentHit hit;
  EXPECT_TRUE(w.TraceSegmentGrid({-0.5f, 1, 0.5f}, {-0.5f, -1, 0.5f}, sqType4, 0, hit));
  EXPECT_FLOAT_EQ(hit.m_T, 0.5f);
  EXPECT_TRUE(w.BuildSegmentTree());
  // The same triangle in list 4 of one cell and list 2 of the next.
  CollisionWorld::TriList& moved = w.m_Grid[32][32].lists[4];
  ASSERT_EQ(moved.count, 1);
  CollideTri* tri = moved.slots[0];
  CollisionWorld::TriList& other = w.m_Grid[31][32].lists[2];
  delete[] other.slots;
  other.slots = new CollideTri* [1] { tri };
  other.count = 1;
  ++tri->refCount;
  EXPECT_FALSE(w.BuildSegmentTree());
  EXPECT_EQ(w.Tree(), nullptr);
  EXPECT_TRUE(w.TraceSegmentGrid({-0.5f, 1, 0.5f}, {-0.5f, -1, 0.5f}, sqType4, 0, hit));
}

}  // namespace
