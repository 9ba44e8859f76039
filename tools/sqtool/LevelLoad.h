// The LEVEL argument of every command that takes a level: a description
// (.txt, baked in memory) or a level package by any of its names, resolved
// by FindLevelPackage in a game folder.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "sqtool/Commands.h"

class HeadlessWorld;

namespace sqtool {

// For usage texts.
inline constexpr const char* kLevelForms =
    "LEVEL is a level package by its name in the game folder's Media.pack (DEMO), Media.pack\\DEMO, its .sqp\n"
    "or .sqi file or a path to either, or a level description (.txt or its folder)";

// The game folder of the commands that take none: the current folder when it
// holds Media.pack, else the demo folder of the tool's own build (build/game
// beside build/bin) when there is one, else the current folder.
std::string DefaultGameFolder();

struct LevelArg {
  bool description = false;
  std::string path;  // the description, or the package base; absolute either way
  std::string name;  // the package's name in the game folder's Media.pack ("DEMO"), else empty
};
// False with the reason on `err` (prefixed by `who`) when the argument names
// no level; `descriptions` false refuses descriptions.
bool ResolveLevelArg(const std::string& arg, const std::string& gameFolder, bool descriptions, LevelArg& out,
                     std::ostream& err, const char* who = "sqtool");
bool LoadLevelArg(const std::string& arg, const std::string& gameFolder, HeadlessWorld& world, std::ostream& err,
                  const char* who = "sqtool");
// The collision and marks of a resolved level; `index`, when given, receives
// its object records ("index.s3p", empty when it has none).
bool LoadLevel(const LevelArg& level, HeadlessWorld& world, std::ostream& err, const char* who = "sqtool",
               std::vector<std::uint8_t>* index = nullptr);
// sqtool level map (LevelMap.cpp).
int LevelMap(const Args& args, std::ostream& out, std::ostream& err);
// sqtool level lightmap (CmdLightmap.cpp).
int LevelLightmap(const Args& args, std::ostream& out, std::ostream& err);
// sqtool level shot (CmdLevelShot.cpp).
int LevelShot(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace sqtool
