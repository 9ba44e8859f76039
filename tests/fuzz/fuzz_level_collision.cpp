// The collision members of a level package ("VertexPool" and "CollideTri"):
// levels come with mods. The first four bytes split the input into the two
// members; a load that succeeds is queried; every load is freed. Segment
// answers through the segment tree must be the grid walk's, field by field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/SweepBox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t split;
  std::memcpy(&split, data, 4);
  data += 4, size -= 4;
  split = size ? split % (size + 1) : 0;
  const std::vector<std::uint8_t> pool(data, data + split), tris(data + split, data + size);
  // One world for every run, freed after each: the grid's memory is kept
  // between loads, as between levels in the game.
  static CollisionWorld& w = *new CollisionWorld;
  w.m_Extent = 40;
  w.m_ClipExtent = 39.6f;
  w.m_LowestY = 0;
  if (w.LoadCollision(pool, tris, {})) {
    static const Vec3 kEnds[][2] = {{{-30, 5, -30}, {30, -1, 30}},
                                    {{3, 20, -2}, {3, -5, -2}},
                                    {{-35, 0.5f, 7}, {35, 0.5f, 7}},
                                    {{20, 1, -33}, {-4, 2, 31}}};
    for (const auto& e : kEnds)
      for (std::uint32_t flags : {0xD0BFu, 0x1009Fu, 0x1049Fu, 0x8000u, 0x7FBFFu}) {
        SegmentHit byTree, byWalk;
        const bool tree = w.TraceSegmentGrid(e[0], e[1], flags, 0xFFFFFFFFu, byTree);
        const bool walk = w.TraceSegmentCells(e[0], e[1], flags, 0xFFFFFFFFu, byWalk);
        if (tree != walk || std::memcmp(&byTree.m_T, &byWalk.m_T, 4) != 0 || byTree.m_Tri != byWalk.m_Tri ||
            std::memcmp(&byTree.m_Point, &byWalk.m_Point, sizeof(Vec3)) != 0 ||
            std::memcmp(&byTree.m_Normal, &byWalk.m_Normal, sizeof(Vec3)) != 0)
          __builtin_trap();
      }
    Vec3 a{-30, 5, -30}, b{30, -1, 30};
    SegmentHit hit;
    w.TestSegment(a, b, 0xFFFFFFFFu, 0xFFFFFFFFu, hit);
    a = {-20, 0.5f, 3}, b = {25, 0.5f, -4};
    w.TestSweptBox(a, b, {-0.3f, 0, -0.3f}, {0.3f, 1.7f, 0.3f}, nullptr, nullptr);
    SweepBox box;
    box.Build({-1, 0, -1}, {1, 2, 1}, {0, 0, 0}, {1, 0, 1});
    w.SweepFirstHit(box, false, true);
    TriHitNode* hits = w.CollectSegmentHits({-30, 1, 0}, {30, 1, 0});
    TriHitNode::FreeList(hits);
  }
  w.FreeCollision();
  return 0;
}
