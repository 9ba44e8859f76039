// A light of an actor or an effect, painted into the lightmap pages it
// reaches and taken out again (the texels under it are kept) when it moves,
// changes or goes.
#pragma once
#include <cstdint>
#include <vector>

#include "core/Frustum.h"
#include "world/Lightmaps.h"

struct LightSource;
struct LMPlane;

struct PaintRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive page texels
  const LMPlane* plane = nullptr;
  std::vector<std::uint8_t> saved;  // the texels under it before painting, row by row
};

class DynamicLight {
 public:
  explicit DynamicLight(LightSource* l) : light(l) {
    cone.axis = {0, 0, 1};
    cone.cosHalf = 0.5f;
    cone.sinHalf = 0.866f;
  }
  ~DynamicLight();
  DynamicLight(const DynamicLight&) = delete;
  DynamicLight& operator=(const DynamicLight&) = delete;

  // Repaints a changed light (restoring its old texels first).
  void Paint();
  // Puts the saved texels back.
  void Restore();
  bool HasRects() const;
  // Some rectangle of the same page overlaps (touching counts).
  bool RectsOverlap(const DynamicLight& other) const;
  // The light volumes meet (spheres, sphere and cone; two cones always).
  bool Overlaps(const DynamicLight& other) const;

  LightSource* light = nullptr;
  bool painted = false;
  bool remove = false;
  bool ownsLight = false;
  Sphere sphere;
  LightCone cone;
  Vec3 frustum[5];
  std::vector<PaintRect> pages[kLightmapPages];
};

// Collects the planes of the current level that a light reaches and paints
// them (LightmapPaint.cpp); nothing without a level.
void PaintIntoLevel(DynamicLight& light);
