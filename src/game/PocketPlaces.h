// The pocket places by number, as pocket, actor and scenario files name them:
// "None" 0 ... "AmmoPlace" 74.
#pragma once
#include <string_view>

inline constexpr int kPocketPlaceCount = 75;
// The name, or null outside 0..kPocketPlaceCount-1.
const char* PocketPlaceName(int place);
// The number of the named place, or -1.
int PocketPlaceByName(std::string_view name);
