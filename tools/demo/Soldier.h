// The demo soldier, made from data/models: skeleton, poses, animations,
// meshes with three levels of detail, painted textures and the state table,
// packed into the actor model archives Actors\Monsters\soldier.act and
// soldier_b.act, with the fallback table Actors\Monsters\AnimInfo.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "demo/Generators.h"
#include "demo/SoldierMotion.h"
#include "demo/SoldierRig.h"

namespace demo {

// Where the rifle's barrel runs from CENTER in the aim pose (see docs/models.md).
inline constexpr float kFlashReach = 1.0f;

// Reads the skeleton, poses and speeds and places FLASH from the aim pose.
bool LoadSoldierRig(const std::filesystem::path& dataDir, SoldierMotionSources& out, std::string& error);

// The generator of the list in Generators.cpp.
bool AddSoldierTargets(GeneratorContext& ctx, std::string& error);

}  // namespace demo
