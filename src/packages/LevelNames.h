// The names a level package goes by, resolved in one place for the game's
// command line and console and for the tools: its name in the game folder's
// "Media.pack" ("DEMO", any case), "Media.pack\DEMO", either of its two files
// ("DEMO.sqp", "Media.pack\DEMO.sqi") or a path to it (the base, the .sqp or
// the .sqi; relative to the current folder or absolute; either slash).
#pragma once
#include <string>
#include <string_view>

struct LevelPackageName {
  // The package base as PackArchive::Open takes it; empty when nothing was found.
  std::string base;
  // The package's name when it lies in the game folder's "Media.pack" (with the
  // case of its files: "DEMO"); empty for a package elsewhere.
  std::string name;
  // When nothing was found: the bases looked at, for the message.
  std::string tried;
};

// `gameFolder` is a path (relative to the current folder, or absolute) or
// empty for the current folder. The typed name is looked for as a path first,
// then inside the game folder, then in its "Media.pack".
LevelPackageName FindLevelPackage(std::string_view typed, std::string_view gameFolder = {});
