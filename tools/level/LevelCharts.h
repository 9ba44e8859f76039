// Lightmap charts: one padded chart per planar face region of every level
// mesh (and of its second state), all charts of one mesh on one page. The
// collision members write them as "LMPInfo" planes; the meshes take their
// lightmap coordinates from them and the lighting fills their texels.
#pragma once
#include <string>
#include <vector>

#include "collision/LMPlane.h"
#include "core/MathTypes.h"
#include "level/LevelDesc.h"
#include "level/LevelGeometry.h"

namespace level {

struct LevelChart {
  int mesh = 0;    // index of the level mesh
  int state = 0;   // 0 the mesh itself, 1 its second state
  int region = 0;  // face region of that mesh
  LMPlaneRecord rec;
  Vec3 u, w, normal;  // the chart's texel x and y axes in the world, and its face normal
  Vec3 centre;        // world point of the chart's centre
  float density = 4;  // texels a unit
};

struct ChartLayout {
  std::vector<LevelChart> charts;
  std::vector<int> meshPage;    // page of each mesh (state 0)
  std::vector<int> secondPage;  // page of each mesh's second state, -1 none
  int pages = 0;
};

// Lays the charts out. False, with `error`, when they need more than 32 pages.
bool LayoutCharts(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, ChartLayout& out, std::string& error);
// The page texel of a world point on a chart (texel units, not rounded).
Point2 ChartTexel(const LevelChart& chart, const Vec3& p);
// The world point of a page texel position on a chart.
Vec3 ChartPoint(const LevelChart& chart, float s, float t);
// The mesh a chart belongs to.
const LevelMesh& ChartMesh(const LevelChart& chart, const std::vector<LevelMesh>& meshes);

}  // namespace level
