// Loading the LEVEL argument of the level commands: a description (baked in
// memory) or a level package.
#pragma once
#include <iosfwd>
#include <string>

#include "sqtool/Commands.h"

class HeadlessWorld;

namespace sqtool {

bool LoadLevelArg(const std::string& arg, HeadlessWorld& world, std::ostream& err);
// sqtool level map (LevelMap.cpp).
int LevelMap(const Args& args, std::ostream& out, std::ostream& err);
// sqtool level lightmap (CmdLightmap.cpp).
int LevelLightmap(const Args& args, std::ostream& out, std::ostream& err);
// sqtool level shot (CmdLevelShot.cpp).
int LevelShot(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace sqtool
