// The scene half of a level package: "index.s3p" (every level object with
// its building, floor, flags and switches, the culling groups and the
// portals of the buildings' openings), one "<mesh>.bin" per object (with its
// open state for doors and gates, lightmap coordinates on its one page) and
// the "SMInfo.0" .. "SMInfo.15" records.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "level/LevelCharts.h"
#include "level/LevelDesc.h"
#include "level/LevelGeometry.h"

namespace level {

// The picture of a material's faces and of a block's own faces.
std::string MaterialTexture(int material);
std::string BlockTexture(const Block& block);
// Texture and material name pairs of a description ("INI\Materials.").
std::vector<std::pair<std::string, std::string>> TextureMaterials(const LevelDesc& desc);
// The text of "INI\Materials." for a set of pairs (later lines win in the game).
std::string MaterialsFile(const std::vector<std::pair<std::string, std::string>>& pairs);

struct SceneReport {
  int objects = 0, portals = 0, groups = 0, switches = 0;
};

// What a level object does when used, read back from "index.s3p" as
// BakeScene writes it (one record a line, the object's name its last quoted
// word): whether it switches lamps ("SWITCH") and the quest event it raises
// ("EVENT"). Objects that do neither are left out.
struct ObjectUse {
  bool lightSwitch = false;
  std::string event;
};
std::map<std::string, ObjectUse> ReadObjectUses(const std::vector<std::uint8_t>& index);

bool BakeScene(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, const ChartLayout& layout,
               LevelMembers& out, SceneReport* report, std::string& error);

}  // namespace level
