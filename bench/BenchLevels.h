// Levels the ray benchmarks share: DEMO baked in-process and the generated
// levels of a given triangle count, each with its triangles listed once, and
// the same triangles in an Embree scene for the yardstick.
#pragma once
#include <embree3/rtcore.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "level/LevelGen.h"

namespace bench {

struct Level {
  LevelMembers members;
  std::unique_ptr<HeadlessWorld> world;
  std::vector<const CollideTri*> tris;
};

inline void ListTriangles(Level& l) {
  std::set<const CollideTri*> seen;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (const auto& list : l.world->m_Grid[x][z].lists)
        for (int i = 0; i < list.count; ++i)
          if (list.slots[i] && seen.insert(list.slots[i]).second) l.tris.push_back(list.slots[i]);
}

// The collision members alone: these levels are only queried, never lit.
inline level::BakeOptions CollisionOnly() {
  level::BakeOptions options;
  options.lighting = false;
  return options;
}

// Navigation marks for a generated level: its ground, which the generator
// leaves bare, gets a lattice of marks every `spacing` metres (clear of its
// boxes, on the platforms too), as a level's own "Marks Spacing" lays them,
// so that the AI's position searches on it have marks to weigh.
inline void LayGeneratedMarks(level::LevelDesc& desc, float spacing) {
  for (level::Block& b : desc.blocks)
    if (b.kind == level::Kind::Floor) b.noMarks = false;
  desc.markSpacing = spacing;
}

inline Level& Generated(int triangles) {
  // A smoke run (as a test) only shows that the rows work: small levels.
  if (Smoke()) triangles = std::min(triangles, 5000);
  static std::map<int, std::unique_ptr<Level>> cache;
  auto& slot = cache[triangles];
  if (slot) return *slot;
  slot = std::make_unique<Level>();
  const std::string text = level::GenerateLevelDesc(triangles, 17);
  level::LevelDesc desc;
  std::string error;
  level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
  level::BakeLevel(desc, CollisionOnly(), slot->members, error);
  slot->world = std::make_unique<HeadlessWorld>();
  slot->world->Load(slot->members);
  ListTriangles(*slot);
  return *slot;
}

inline Level& Demo() {
  static std::unique_ptr<Level> demo = [] {
    auto l = std::make_unique<Level>();
    level::LevelDesc desc;
    std::string error;
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
    level::BakeLevel(desc, CollisionOnly(), l->members, error);
    l->world = std::make_unique<HeadlessWorld>();
    l->world->Load(l->members);
    ListTriangles(*l);
    return l;
  }();
  return *demo;
}

// The level's triangles in one Embree geometry (one thread).
class EmbreeScene {
 public:
  explicit EmbreeScene(const std::vector<const CollideTri*>& tris) {
    device_ = rtcNewDevice("threads=1");
    scene_ = rtcNewScene(device_);
    RTCGeometry geom = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), tris.size() * 3));
    auto* idx = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris.size()));
    for (std::size_t i = 0; i < tris.size(); ++i) {
      const Vec3* c[3] = {tris[i]->c0, tris[i]->c1, tris[i]->c2};
      for (std::size_t k = 0; k < 3; ++k) {
        v[(i * 3 + k) * 3 + 0] = c[k]->x;
        v[(i * 3 + k) * 3 + 1] = c[k]->y;
        v[(i * 3 + k) * 3 + 2] = c[k]->z;
        idx[i * 3 + k] = unsigned(i * 3 + k);
      }
    }
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene_, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene_);
  }
  ~EmbreeScene() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }
  EmbreeScene(const EmbreeScene&) = delete;
  EmbreeScene& operator=(const EmbreeScene&) = delete;

  // The nearest hit along from + t * d, t in [0, 1].
  bool Hit(const Vec3& from, const Vec3& d) {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit rh{};
    rh.ray.org_x = from.x, rh.ray.org_y = from.y, rh.ray.org_z = from.z;
    rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
    rh.ray.tnear = 0, rh.ray.tfar = 1, rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &ctx, &rh);
    return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  }

 private:
  RTCDevice device_;
  RTCScene scene_;
};

}  // namespace bench
