// Pictures of the world scene: through the texture cache with the black
// colour key, and none while no device is bound (tools that only compute).
#pragma once
#include <string_view>

class Texture;

Texture* LoadWorldTexture(std::string_view name);
