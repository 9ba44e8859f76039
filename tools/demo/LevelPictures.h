// The sector view's level pictures ("bmp\HUD\LevelPics\<LEVEL>.sqb"), painted
// from above from each level's description (data/levels/<LEVEL>/level.txt)
// over the stretch of world that the level's entry of "INI\SectorMapParams"
// (data/game/INI/SectorMapParams) puts on the picture, with x mirrored as the
// game maps it: so the people and key places the view draws stand where the
// picture shows their ground. Higher things cover lower ones; roofs are
// shaded glass, so the rooms under them still show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/Generators.h"

namespace level {
struct LevelDesc;
}

namespace demo {

// One entry of the sector map parameters: the level it names (the last part
// of its path, upper case) and the world the picture spans.
struct LevelPictureFrame {
  std::string level;
  float centreX = 0, centreY = 0, sizeX = 0, sizeY = 0;
};

// The entries of the parameters file's text, in file order; false with
// `error` for a damaged entry (sizes must be above 0).
bool ParseLevelPictureFrames(const std::vector<std::uint8_t>& text, std::vector<LevelPictureFrame>& out,
                             std::string& error);
// The picture recipe of one level seen from above in that frame.
std::string LevelPictureRecipe(const level::LevelDesc& desc, const LevelPictureFrame& frame);

bool AddLevelPictureTargets(GeneratorContext& ctx, std::string& error);

}  // namespace demo
