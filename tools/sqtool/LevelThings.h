// What a modder addresses in a level by number, numbered as the game numbers
// them (the game's own world is loaded on a recording device): doors,
// lamp switches, panes, light groups; and the ladders with their marks.
#pragma once
#include <iosfwd>
#include <string>

#include "sqtool/LevelLoad.h"

class HeadlessWorld;

namespace sqtool {

// One section per kind, a line per thing with its number, name and place.
// False (with the reason on `err`) when the level has no scene to number by.
bool ListLevelThings(const LevelArg& level, const std::string& gameFolder, const HeadlessWorld& headless,
                     std::ostream& out, std::ostream& err);

}  // namespace sqtool
