// The flight of a thrown item through a loaded level by the game's own
// physics step, shared by 'throw' and 'trajectory --fly': a line every
// 0.05 s, then what happened.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "core/MathTypes.h"

class HeadlessWorld;
class ItemDef;

namespace sqtool {

struct ItemFlight {
  Vec3 at, velocity;
  float seconds = 3;
  std::uint32_t seed = 1;
  bool blast = false;
  Vec3 blastAt;
  float blastPower = 0;
};

// The item definitions must be loaded; the level's collision becomes the
// current one for the flight and is unset afterwards.
void FlyItem(HeadlessWorld& world, const ItemDef& def, const std::string& key, const ItemFlight& flight,
             std::ostream& out);

}  // namespace sqtool
