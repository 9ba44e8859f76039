// Quest programs assembled from data/quests/<NAME>.qsa into the five files
// "Quests\QST\<NAME>.gen", ".txt", ".pht", ".cht", ".rht" and the symbol
// file ".sym" that sqtool quest dump and run read (the game ignores it).
#pragma once
#include <string>

#include "demo/Generators.h"

namespace demo {

bool GenerateQuests(GeneratorContext& ctx, std::string& error);

}  // namespace demo
