/*
 * Loads a picture only while a render device exists, otherwise returns null.
 */
#include "world/WorldTextures.h"

#include "render/RenderContext.h"
#include "render/Texture.h"

Texture* LoadWorldTexture(std::string_view name) { return gRender.device ? LoadTexture(name, {}, true, -1) : nullptr; }
