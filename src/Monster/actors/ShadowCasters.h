// The casters of the current level: actors on open ground whose models are
// shown and in view (with the model in their hands) and, from detail 2, the
// scene objects with their second models. The game and the level shots hand
// them to the shadow map.
#pragma once
#include <vector>

struct ShadowCasterSource;

void CollectLevelShadowCasters(std::vector<ShadowCasterSource>& out, int detail);
