// The lighting half of a level package: "Torch.ini" (the level's lamps and
// the openings that let the sky in), and the lightmap layers of every page:
// a sun and a moon layer for each of the sixteen time slots and one sparse
// layer for each lamp and opening. Rays run through the baked collision
// grid; doors that shadow or uncover a texel put conditions on its entries.
#pragma once
#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "level/LevelCharts.h"
#include "level/LevelDesc.h"
#include "level/LevelGeometry.h"

namespace level {

// A light group of the level: a lamp of the description or an opening.
struct BakedLight {
  int group = 0;  // 2..511
  bool portal = false;
  int kind = 1;  // 1 omni, 2 spot
  int building = 0;
  Vec3 position, direction;  // level frame; a portal's direction points into its building
  float phi = 0, theta = 0, range = 0, intensity = 1;
  float colour[3] = {};
  int beam = -1;
  bool alwaysOn = false;
  std::string name;
};

struct LightingOptions {
  int threads = 0;          // 0: one a core
  int sunRays = 5;          // rays a texel towards the sun (soft shadow edges)
  float softness = 0.012f;  // angular spread of those rays, radians
};

struct LightingReport {
  int texels = 0;
  int groups = 0, portals = 0;
  int layers = 0;
  long long rays = 0;
  double seconds[4] = {};  // texels, sun and moon, lamps and openings, writing
};

// A wall with openings of a building's storey: its From point, its unit
// direction and its normal towards the building's floors; false for any
// other block or a building without floors.
bool OpeningWallFrame(const LevelDesc& desc, const Block& wall, Vec3& a, Vec3& d, Vec3& normal);

// The lights of a description: its lamps (groups 2 and up in description
// order), then one opening group per door and window of its buildings.
std::vector<BakedLight> CollectLights(const LevelDesc& desc);
std::vector<std::uint8_t> WriteTorchIni(const std::vector<BakedLight>& lights);

// The time of day a slot's layers are lit for (minutes).
int SlotMinute(int slot);

bool BakeLighting(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, const ChartLayout& layout,
                  const LevelMembers& collision, const LightingOptions& options, LevelMembers& out,
                  LightingReport* report, std::string& error);

}  // namespace level
