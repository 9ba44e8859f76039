// The demo soldier (archives and textures) and the static item models as the
// builder's generators make them, in a temporary game folder shared by the
// test programs of a run (one folder per version of the sources).
#pragma once
#include <filesystem>
#include <string>

namespace modeltest {

struct SoldierFolder {
  bool ok = false;
  std::string error;
  std::filesystem::path game;
};

const SoldierFolder& Soldier();

}  // namespace modeltest
