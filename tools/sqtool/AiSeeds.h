// Seed inputs for the AI section reader, written by the game's own writer.
#pragma once
#include <string>

namespace sqtool {

// An AI section of a side table of two sides and three actors (GUMIDs 0 and
// 1 on the computer side 1, 2 on side 0): a group whose plan stack holds one
// record of every plan type, sub-plans of every type under the combat plan,
// a dead slot, a retreat group, reports and warnings.
std::string AiSectionSeed();

}  // namespace sqtool
