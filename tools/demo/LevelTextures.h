// The pictures of level surfaces and bullet holes, painted by code, and
// "INI\Materials." made from every level description's texture and
// material pairs.
#pragma once
#include <string>

#include "demo/Generators.h"

namespace demo {

bool AddLevelTextures(GeneratorContext& ctx, std::string& error);

}  // namespace demo
