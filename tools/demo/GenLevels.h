// Level packages baked from data/levels/<NAME>/level.txt into
// "Media.pack\<NAME>.sqp" / ".sqi", where the level loader looks for the
// sector pack NAME.
#pragma once
#include <string>

#include "demo/Generators.h"

namespace demo {

bool GenerateLevels(GeneratorContext& ctx, std::string& error);

}  // namespace demo
