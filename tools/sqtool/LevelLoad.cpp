#include "sqtool/LevelLoad.h"

#include <ostream>

#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "packages/PackArchive.h"
#include "platform/text/Encoding.h"

namespace sqtool {

bool LoadLevelArg(const std::string& arg, HeadlessWorld& world, std::ostream& err) {
  if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".txt") == 0) {
    level::LevelDesc desc;
    LevelMembers members;
    std::string error;
    level::BakeOptions options;
    options.lighting = false;  // the queries need the collision alone
    if (!level::ReadLevelDesc(arg, desc, error) || !level::BakeLevel(desc, options, members, error)) {
      err << "sqtool: " << error << "\n";
      return false;
    }
    if (!world.Load(members)) {
      err << "sqtool: the baked level does not load (see the log)\n";
      return false;
    }
    return true;
  }
  PackArchive pack;
  if (!pack.Open(plat::text::Utf8ToCp1251(arg))) {
    err << "sqtool: '" << arg << "' is neither a description (.txt) nor a level package (BASE.sqp + BASE.sqi)\n";
    return false;
  }
  if (!world.Load(pack)) {
    err << "sqtool: the level package '" << arg << "' has no usable collision (see the log)\n";
    return false;
  }
  return true;
}

}  // namespace sqtool
