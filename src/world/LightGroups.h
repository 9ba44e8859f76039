// Light groups: the sun (0), the moon (1) and the level's lamp groups
// (2..511). One process-wide table holds their states; the level keeps one
// record per group that the lightmaps read.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

inline constexpr int kLightGroupCount = 512;
enum : std::uint8_t { kGroupOff = 0, kGroupOn = 1, kGroupBroken = 255 };

// Directions and positions are in the lightmap frame: level (x, y, z) as (-x, -z, y).
struct LightGroupRecord {
  int kind = 0;  // 0 directional, 1 omni, 2 spot
  Vec3 direction;
  Vec3 position;
  float range = 0;
  float cosPhi = 0;
  float cosTheta = 0;
  float intensity = 0;
  std::uint8_t portal = 0;
  std::uint8_t alwaysOn = 0;
  float colour[3] = {};  // 16-bit scale
  float scale = 0;
};

// The states, indexed by group number (LightGroupStates).
extern std::uint8_t gLightGroupStates[kLightGroupCount];
// The current level's 512 records, or null while no level is loaded.
extern LightGroupRecord* gLevelLightGroups;

inline bool IsValidLightGroup(int group) { return group >= 0 && group < kLightGroupCount; }
// Groups outside 0..511 and broken ones are left alone; a change of state
// releases every lightmap page.
void SetLightGroupState(int group, bool on);
void BreakLightGroup(int group);
bool IsLightGroupBroken(int group);
void MendLightGroups();
bool IsLightGroupAlwaysOn(int group);

// The level frame to the lightmap frame.
inline Vec3 ToLightmapFrame(const Vec3& v) { return {-v.x, -v.z, v.y}; }
