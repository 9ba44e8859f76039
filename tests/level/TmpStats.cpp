#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include "collision/HeadlessWorld.h"
#include "collision/SegmentTree.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"
TEST(TmpStats, Run) {
  for (int n : {10000, 100000}) {
    const std::string text = level::GenerateLevelDesc(n, 17);
    level::LevelDesc desc; std::string error; LevelMembers m;
    level::BakeOptions o; o.lighting = false; o.scene = false;
    level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
    level::BakeLevel(desc, o, m, error);
    HeadlessWorld w; w.Load(m);
    auto s = w.Tree()->Describe();
    std::printf("pieces %d tris %d nodes %d packs %d depth %d leafDepth %.2f lanes %.2f children %.2f cost %.1f\n", s.pieces, s.triangles, s.nodes, s.packs, s.depth, s.leafDepth, s.lanesUsed, s.childrenUsed, s.cost);
    std::mt19937 rng(1);
    const float e = w.m_Extent;
    std::uniform_real_distribution<float> xz(-e * 0.9f, e * 0.9f), y(0.2f, 4), len(5, 40), ang(0, 6.2831853f);
    for (int kind = 0; kind < 2; ++kind) {
      gNodes = gLeaves = 0;
      int hits = 0;
      for (int i = 0; i < 4096; ++i) {
        Vec3 a, b;
        if (kind == 0) {
          a = {xz(rng), y(rng), xz(rng)};
          const float l = len(rng), t = ang(rng);
          b = {a.x + l * std::cos(t), y(rng), a.z + l * std::sin(t)};
        } else {
          a = {0, e * 0.35f, -e * 0.6f};
          Vec3 g{xz(rng), 0, xz(rng) * 0.5f + e * 0.3f};
          b = a + (g - a) * 1.5f;
        }
        SegmentHit hit;
        hits += w.TestSegment(a, b, kind == 0 ? 0xD0BF : 0x1009F, 0, hit);
      }
      std::printf("%s: nodes %.2f leaves %.2f hits %d\n", kind == 0 ? "rays" : "picks", gNodes / 4096.0, gLeaves / 4096.0, hits);
    }
  }
}
