// The demo game folder, built from data/ (kept up to date once per build tree
// and copied) into a fresh temporary folder that is removed when the program
// ends.
#pragma once
#include <filesystem>
#include <string>

namespace sqtest {

struct BuiltDemoFolder {
  bool ok = false;
  std::string error;
  std::filesystem::path root;  // the temporary folder
  std::filesystem::path game;  // root / "game"
};

const BuiltDemoFolder& DemoFolder();

// The player's camera settings ("AutoCamera.cfg" in the current folder) as
// shipped but for the pause on a newly seen enemy and on a grenade: scripted
// scenes run on through a sighting. False, saying why, when an event is missing.
bool NoSightingPauses(std::string& why);

}  // namespace sqtest
