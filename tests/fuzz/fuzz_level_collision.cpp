// The collision members of a level package ("VertexPool" and "CollideTri"):
// levels come with mods. The first four bytes split the input into the two
// members; a load that succeeds is queried; every load is freed.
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
