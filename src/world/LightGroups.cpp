/*
 * Keeps the state of each light group and releases the lightmap pages when one goes on or off.
 */
#include "world/LightGroups.h"

#include "world/Lightmaps.h"

std::uint8_t gLightGroupStates[kLightGroupCount] = {};
LightGroupRecord* gLevelLightGroups = nullptr;

void SetLightGroupState(int group, bool on) {
  if (!IsValidLightGroup(group)) return;
  std::uint8_t& s = gLightGroupStates[group];
  // Asking for the present state costs no page release.
  if (s == kGroupBroken || (s == kGroupOn) == on) return;
  s = on ? kGroupOn : kGroupOff;
  ReleaseLightmapPages();
}

void BreakLightGroup(int group) {
  if (!IsValidLightGroup(group) || gLightGroupStates[group] == kGroupBroken) return;
  // Must come before the mark, since SetLightGroupState ignores broken groups.
  SetLightGroupState(group, false);
  gLightGroupStates[group] = kGroupBroken;
}

bool IsLightGroupBroken(int group) { return IsValidLightGroup(group) && gLightGroupStates[group] == kGroupBroken; }

// Mended groups come back on, even those that were off when broken.
void MendLightGroups() {
  for (std::uint8_t& s : gLightGroupStates)
    if (s == kGroupBroken) s = kGroupOn;
}

bool IsLightGroupAlwaysOn(int group) {
  return IsValidLightGroup(group) && gLevelLightGroups && gLevelLightGroups[group].alwaysOn;
}
