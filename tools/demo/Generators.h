// Outputs made by code rather than by recipes: each part of the game that
// brings demo data (models, levels, items, actors) adds one generator to the
// list in Generators.cpp and keeps its own code in its own files.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo/Recipes.h"

namespace demo {

struct GameLayout;

// One unit of the incremental build: made again only when `hash` changes or an
// output it made last time is missing.
struct BuildTarget {
  std::string id;    // unique over the build, e.g. "level:DEMO"
  std::string hash;  // of kBuilderVersion and everything the outputs depend on (see BuildSupport.h)
  std::function<bool(std::vector<BuiltFile>& out, std::string& error)> make;
};

struct GeneratorContext {
  std::filesystem::path dataDir;  // the sources (data/)
  const GameLayout* layout = nullptr;
  std::vector<BuildTarget> targets;
};

// A generator adds its targets; false with `error` when its sources are unusable.
using Generator = bool (*)(GeneratorContext& ctx, std::string& error);

// Every generator's targets, in the list's order.
bool CollectGeneratedTargets(GeneratorContext& ctx, std::string& error);

}  // namespace demo
