// The soldier's textures, painted in the house palette: the uniform (body
// texture, 512 x 512, with its armour and two chest-rig variants), the head
// and the gear (256 x 256). The layouts follow the texture coordinates of
// SoldierMesh.
#pragma once
#include <array>
#include <cstdint>

#include "demo/Image.h"
#include "demo/Painter.h"

namespace demo {

// A uniform's four camouflage colours (lightest first) and its seed.
struct Uniform {
  std::array<std::uint32_t, 4> camo;
  std::uint32_t seed = 1;
};
Uniform WoodlandUniform(const Palette& palette);
Uniform DesertUniform(const Palette& palette);

// Body variants: 0 plain, 1 "_armour", 2 "_razgr", 3 "_razgr2".
Image PaintSoldierBody(const Palette& palette, const Uniform& uniform, int variant);
Image PaintSoldierHead(const Palette& palette, std::uint32_t seed);
Image PaintSoldierGear(const Palette& palette, const Uniform& uniform);

}  // namespace demo
