/*
 * Runs a fixed table of generator functions one after another over a shared context, to which they
 * add their targets.
 */
#include "demo/Generators.h"

#include "demo/GenLevels.h"
#include "demo/GenQuests.h"
#include "demo/LevelPictures.h"
#include "demo/LevelTextures.h"
#include "demo/SkyPictures.h"
#include "demo/Soldier.h"
#include "demo/StaticModels.h"
#include "demo/WorldMap.h"

namespace demo {

namespace {

// One line per generator; each lives in its own file.
constexpr Generator kGenerators[] = {
    GenerateLevels,        AddSkyPictures, AddLevelTextures,   AddSoldierTargets,
    AddStaticModelTargets, GenerateQuests, AddWorldMapTargets, AddLevelPictureTargets,
};

}  // namespace

// Stops at the first failing generator, whose error text is kept; targets added before it stay in
// the context.
bool CollectGeneratedTargets(GeneratorContext& ctx, std::string& error) {
  for (Generator g : kGenerators)
    if (g && !g(ctx, error)) return false;
  return true;
}

}  // namespace demo
