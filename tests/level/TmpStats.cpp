/*
 * Bakes generated levels for 10,000 and 100,000 triangles without lighting or scene, times three
 * builds of the segment tree on each and prints the tree's shape. It asserts nothing, so the
 * printed figures are its only result.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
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
    for (int k = 0; k < 3; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      w.BuildSegmentTree();
      std::printf("build %.1f ms\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Describes the tree left by the last of the three timed builds.
    auto s = w.Tree()->Describe();
    std::printf("tris %d nodes %d packs %d depth %d leafDepth %.2f lanes %.2f children %.2f cost %.1f\n", s.triangles, s.nodes, s.packs, s.depth, s.leafDepth, s.lanesUsed, s.childrenUsed, s.cost);
  }
}
