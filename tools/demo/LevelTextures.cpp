/*
 * Paints pictures of surfaces and bullet holes from arithmetic alone and turns the level
 * descriptions into one materials text. A surface is a function from a place in the picture to a
 * colour, which Paint calls for every pixel; its irregularities come from TileNoise, whose lattice
 * wraps at the picture's edge, and from LatticeHash. AddLevelTextures does none of this work
 * itself: it reads the level texts, hashes what the results depend on and queues up to two
 * targets. Their functions make the files later, from the same texts that were hashed.
 */
#include "demo/LevelTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "core/Maths.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Image.h"
#include "level/LevelDesc.h"
#include "level/LevelScene.h"
#include "platform/text/Encoding.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// Raise when the pictures drawn for the same sources change.
constexpr const char* kLevelTexturesVersion = "level-textures-3";
// The pack the pictures are filed under; AddLevelTextures looks for the same name in the layout
// before it queues them.
constexpr const char* kPack = "media1";
constexpr int kSize = 128;  // one texture covers two metres

// Channels are floats on the 0 to 255 scale with alpha last and opaque by default, whereas Argb
// wants alpha first.
std::uint32_t Rgb(float r, float g, float b, float a = 255) {
  return Argb(ChannelByte(a), ChannelByte(r), ChannelByte(g), ChannelByte(b));
}

// Unsigned arithmetic wraps, so the same three numbers give the same bits in every build. The
// constants added to b and c keep a zero there from dropping out of the mix, and the shifts bring
// high bits down to the low ones that Unit reads.
std::uint32_t LatticeHash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}
// Takes the low 24 bits, which a float holds exactly, so the result can be 0 but stays below 1.
// Shifting the hash first, as Gravel does, draws another number from it.
float Unit(std::uint32_t h) { return float(h & 0xFFFFFF) / float(0x1000000); }

// Value noise that repeats over the picture: every octave's lattice divides it.
struct TileNoise {
  // Each painter passes its own number, so no two pictures share a noise pattern.
  std::uint32_t seed;
  float Lattice(int x, int y, int period) const {
    // The remainder of a negative number is negative in C++, hence the second step: with period 4,
    // -1 gives -1, then 3. Point 4 becomes point 0, which is what joins the right edge to the left
    // one.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // The period goes into the hash too, so octaves of different fineness get unrelated values at
    // the same lattice point.
    return Unit(LatticeHash(seed, std::uint32_t(x * 4099 + y), std::uint32_t(period)));
  }
  // u, v in 0..1 over the picture; `cells` lattice cells across.
  float Value(float u, float v, int cells) const {
    const float x = u * float(cells), y = v * float(cells);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    // Smooths the fraction so that the slope is zero at the lattice points and no creases show
    // along the cells: 0.25 becomes 0.156, while 0, 0.5 and 1 stay put.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(x0, y0, cells), b = Lattice(x0 + 1, y0, cells);
    const float c = Lattice(x0, y0 + 1, cells), d = Lattice(x0 + 1, y0 + 1, cells);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }
  // Octaves from `cells` up, each half as strong; about 0..1 around 0.5.
  float Fbm(float u, float v, int cells, int octaves) const {
    float sum = 0, weight = 0, w = 1;
    // Doubling keeps the cell count whole, which the wrap relies on: 4 cells and 5 octaves use 4,
    // 8, 16, 32 and 64 cells.
    for (int i = 0; i < octaves; ++i, cells *= 2, w *= 0.5f) {
      sum += Value(u, v, cells) * w;
      weight += w;
    }
    // Dividing by the weights actually used keeps the range the same for any number of octaves;
    // three of them weigh 1 + 0.5 + 0.25 = 1.75.
    return sum / weight;
  }
};

// Samples at pixel centres, so u and v never reach 0 or 1: at 128 pixels they run from 0.5/128 to
// 127.5/128. Painters rely on that when they cut v into rows, as int(v * 4) then stays within 0 to
// 3.
template <typename F>
Image Paint(F&& colourAt, int size = kSize) {
  Image img(size, size);
  const float s = float(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.At(x, y) = colourAt((float(x) + 0.5f) / s, (float(y) + 0.5f) / s);
  return img;
}

// One factor for all three colours changes the brightness but not the hue; alpha is left alone.
std::uint32_t Shade(float r, float g, float b, float f, float a = 255) { return Rgb(r * f, g * f, b * f, a); }

Image Concrete() {
  const TileNoise n{11};
  return Paint([&](float u, float v) {
    // The noise swings around 0.5, so the brightness stays between 0.67 and 0.97 before the pores.
    float f = 0.82f + 0.3f * (n.Fbm(u, v, 4, 5) - 0.5f);
    if (n.Value(u, v, 64) > 0.93f) f *= 0.8f;  // pores
    return Shade(170, 168, 160, f);
  });
}

Image Metal() {
  const TileNoise n{12};
  return Paint([&](float u, float v) {
    // Squeezing u to a tenth stretches the first noise into long streaks along u; the second adds
    // blotches of equal width and height.
    float f = 0.85f + 0.12f * (n.Fbm(u * 0.1f, v, 8, 4) - 0.5f) + 0.08f * (n.Fbm(u, v, 4, 3) - 0.5f);
    // Corrugation across, rivets along two seams.
    f *= 0.9f + 0.1f * std::cos(u * kPi * 16);
    for (float sy : {0.03f, 0.53f}) {
      const float dy = std::fabs(v - sy);
      // Distance along u to the nearest of eight evenly spaced rivets, divided by 8 to bring it
      // back to picture units. At u = 0.13 the fraction is 0.54, so the rivet at 0.125 is 0.005
      // away.
      const float du = std::fabs(std::fmod(u * 8 + 0.5f, 1.0f) - 0.5f) / 8;
      if (dy < 0.006f) f *= 0.7f;
      // As dy has lost its sign, this lights a rivet on both sides of the seam, 0.02 above and
      // below it. For the seam at 0.03 the upper one ends at 0.002, just inside the picture.
      if (std::hypot(du, dy - 0.02f) < 0.008f) f *= 1.25f;
    }
    return Shade(128, 136, 146, f);
  });
}

Image Planks() {
  const TileNoise n{13};
  return Paint([&](float u, float v) {
    const int board = int(v * 4);
    const float inBoard = v * 4 - float(board);
    // The last argument separates the draws made for one board: 7 for its tone here, 3 for its end
    // joint below.
    const float tone = 0.85f + 0.2f * Unit(LatticeHash(13, std::uint32_t(board), 7));
    // The board number shifts the noise along u, so that neighbouring boards don't carry the same
    // grain.
    const float grain = n.Fbm(u * 0.25f + float(board) * 0.25f, v * 4, 4, 4);
    // Feeding the smooth noise through a sine turns its slopes into repeated light and dark lines,
    // like the rings in sawn wood.
    float f = tone * (0.82f + 0.3f * std::sin(grain * 18 + inBoard * 5) * 0.5f + 0.1f * grain);
    if (inBoard < 0.04f || inBoard > 0.97f) f *= 0.45f;  // the seam between boards
    // Each board's end joint at its own place.
    const float joint = Unit(LatticeHash(13, std::uint32_t(board), 3));
    if (std::fabs(u - joint) < 0.005f) f *= 0.5f;
    return Shade(150, 104, 62, f);
  });
}

Image Stone() {
  const TileNoise n{14};
  return Paint([&](float u, float v) {
    // Courses of stones, every other one shifted by half a stone.
    const int row = int(v * 8);
    // In shifted rows su runs up to 4.5, so the picture's right edge cuts through a fifth column.
    const float su = u * 4 + (row % 2 ? 0.5f : 0.0f);
    const int col = int(std::floor(su));
    const float fu = su - float(col), fv = v * 8 - float(row);
    // A stone is a quarter of the picture wide but an eighth high. Halving the vertical distances
    // puts both on the scale of the stone's width, so joints are equally thick both ways.
    const float edge = std::min({fu, 1 - fu, fv * 0.5f, (1 - fv) * 0.5f});
    // Column 4 of a shifted row is hashed as column 0, since the two are halves of one stone: at u
    // = 0.95 su is 4.3, at u = 0.05 it is 0.7, and both get the same tone.
    const float tone = 0.75f + 0.3f * Unit(LatticeHash(14, std::uint32_t(row), std::uint32_t((col % 4 + 4) % 4)));
    float f = tone * (0.85f + 0.3f * (n.Fbm(u, v, 8, 4) - 0.5f));
    // Mortar leaves here with its own colour, so the tone of the stone beside it doesn't show in
    // the joint.
    if (edge < 0.03f) return Shade(92, 88, 80, 0.9f + 0.2f * n.Value(u, v, 32));
    if (edge < 0.06f) f *= 0.85f;
    return Shade(158, 148, 132, f);
  });
}

Image Grass() {
  const TileNoise n{15};
  return Paint([&](float u, float v) {
    const float patch = n.Fbm(u, v, 2, 3);
    const float blades = n.Fbm(u, v, 32, 2);
    const float f = 0.7f + 0.35f * blades + 0.2f * (patch - 0.5f);
    // Patches shift the hue as well as the light: at patch 0.7 red rises to 78 and blue falls to
    // 44 before f is applied.
    return Rgb((70 + 40 * (patch - 0.5f)) * f, 118 * f, (48 - 20 * (patch - 0.5f)) * f);
  });
}

Image Glass() {
  const TileNoise n{16};
  return Paint([&](float u, float v) {
    // Faint diagonal reflections; mostly see-through.
    const float streak = std::pow(0.5f + 0.5f * std::sin((u + v) * kPi * 4), 8.0f);
    const float f = 0.9f + 0.1f * n.Fbm(u, v, 4, 3);
    // Alpha follows the streak as well, from 84 on plain glass to 154 at a crest.
    return Rgb(170 * f + 60 * streak, 196 * f + 50 * streak, 206 * f + 40 * streak, 84 + 70 * streak);
  });
}

Image Asphalt() {
  const TileNoise n{17};
  return Paint([&](float u, float v) {
    float f = 0.8f + 0.25f * (n.Fbm(u, v, 8, 4) - 0.5f);
    // One noise value serves both tests, so a texel is a bright chip, a dark pit or neither, never
    // both.
    const float grit = n.Value(u, v, 64);
    if (grit > 0.85f) f *= 1.35f;
    if (grit < 0.1f) f *= 0.7f;
    return Shade(78, 78, 82, f);
  });
}

Image Cardboard() {
  const TileNoise n{18};
  return Paint([&](float u, float v) {
    // The cosine makes sixteen flutes over the height. The tape tested next spans u from 0.42 to
    // 0.58.
    float f = 0.9f + 0.08f * std::cos(v * kPi * 32) + 0.15f * (n.Fbm(u, v, 4, 4) - 0.5f);
    // Packing tape across the middle.
    if (std::fabs(u - 0.5f) < 0.08f) return Shade(196, 160, 104, f * 1.05f);
    return Shade(180, 140, 92, f);
  });
}

Image Ground() {
  const TileNoise n{19};
  return Paint([&](float u, float v) {
    const float clod = n.Fbm(u, v, 4, 5);
    float f = 0.75f + 0.45f * (clod - 0.5f);
    if (n.Value(u, v, 32) > 0.9f) f *= 1.2f;  // small stones
    // Zero wherever the noise is 0.6 or less, so most of the range stays plain earth. At 0.7 green
    // is 0.2, which gives 120, 104, 68 before f.
    const float green = std::max(0.0f, n.Fbm(u, v, 2, 2) - 0.6f) * 2;
    return Rgb((128 - 40 * green) * f, (102 + 10 * green) * f, (70 - 10 * green) * f);
  });
}

// The yard's bare earth over sixteen metres (a level gives it "Tile 16"): the
// ground's fine grain at the same texels a metre, under patches of damp and
// dry earth, worn tracks and tufts of grass a few metres across, so that the
// repetition is not seen across a yard.
constexpr int kYardSize = 1024;
// 1024 texels over sixteen metres and 128 over two both make 64 a metre. Cell counts grow
// eightfold to match: the clods' 32 cells here are as large on the ground as the 4 in Ground.
Image Yard() {
  const TileNoise n{23};
  return Paint(
      [&](float u, float v) {
        const float clod = n.Fbm(u, v, 32, 5);
        float f = 0.78f + 0.4f * (clod - 0.5f);
        if (n.Value(u, v, 256) > 0.9f) f *= 1.18f;  // small stones
        // Damp and dry patches, four to eight metres across.
        const float patch = n.Fbm(u, v, 2, 3);
        f *= 0.86f + 0.3f * patch;
        // Lighter worn tracks where the large noise crosses its middle.
        const float track = std::fabs(n.Fbm(u, v, 3, 2) - 0.5f);
        // Worn is 1 on the line where the noise is exactly 0.5 and falls to 0 at 0.035 to either
        // side.
        const float worn = track < 0.035f ? 1 - track / 0.035f : 0.0f;
        // Grass where the middle scale is high, in tufts of the fine one.
        const float grass = std::max(0.0f, n.Fbm(u, v, 6, 3) - 0.6f) * 3 * (0.5f + 0.9f * n.Value(u, v, 128));
        // Capped at 1 so that the colour sums below stay in range, and faded out by worn so that
        // no grass grows on a track.
        const float g = std::min(1.0f, grass) * (1 - worn);
        const float r = 128 + 22 * worn - 42 * g, gr = 102 + 18 * worn + 12 * g, b = 70 + 12 * worn - 24 * g;
        return Rgb(r * f, gr * f, b * f);
      },
      kYardSize);
}

Image Sand() {
  const TileNoise n{20};
  return Paint([&](float u, float v) {
    // Wind ripples and fine grain.
    const float ripple = std::sin((v * 6 + 0.4f * n.Fbm(u, v, 2, 2)) * kPi * 2);
    const float f = 0.88f + 0.05f * ripple + 0.15f * (n.Value(u, v, 64) - 0.5f);
    return Shade(214, 192, 146, f);
  });
}

Image Gravel() {
  const TileNoise n{21};
  return Paint([&](float u, float v) {
    // The nearest of jittered pebble centres on a repeating 12 x 12 lattice.
    const int cells = 12;
    const float x = u * cells, y = v * cells;
    const int cx = int(x), cy = int(y);
    float best = 9, second = 9;
    std::uint32_t id = 0;
    // Nine cells are enough to find the nearest centre. Centres stay within 0.2 to 0.8 of their
    // cell, so the own cell's centre is at most 1.13 cells away, and one two cells off at least
    // 1.2.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int gx = cx + dx, gy = cy + dy;
        // Only the hash uses wrapped cell numbers; adding cells first makes -1 into 11. The centre
        // below keeps the unwrapped number, so distances across the picture's edge come out right.
        const std::uint32_t h =
            LatticeHash(21, std::uint32_t((gx + cells) % cells), std::uint32_t((gy + cells) % cells));
        const float px = float(gx) + 0.2f + 0.6f * Unit(h), py = float(gy) + 0.2f + 0.6f * Unit(h >> 8);
        const float d = std::hypot(x - px, y - py);
        if (d < best) {
          // The former nearest has to move to second before best is overwritten.
          second = best, best = d, id = h;
        } else if (d < second) {
          second = d;
        }
      }
    const float tone = 0.7f + 0.4f * Unit(id >> 16);
    // Midway between two pebbles the distances are equal and rim is 0, the dark gap; a difference
    // of a quarter cell already gives full light.
    const float rim = std::clamp((second - best) * 4, 0.0f, 1.0f);
    const float f = tone * (0.5f + 0.5f * rim) * (0.9f + 0.2f * n.Value(u, v, 32));
    return Shade(150, 142, 128, f);
  });
}

Image Water() {
  const TileNoise n{22};
  return Paint([&](float u, float v) {
    const float w = n.Fbm(u, v, 4, 3);
    // Four waves along u times three along v make a chequer of crests and troughs, which the noise
    // pushes out of line.
    const float ripple = std::sin((u + w * 0.6f) * kPi * 8) * std::sin((v - w * 0.4f) * kPi * 6);
    const float f = 0.85f + 0.15f * ripple;
    // Only crests add light to red and green, because a negative ripple is cut to 0.
    return Rgb(40 * f + 30 * std::max(0.0f, ripple), 92 * f + 30 * std::max(0.0f, ripple), 120 * f, 200);
  });
}

Image Wire() {
  return Paint([&](float u, float v) {
    // A chain-link diamond mesh; the holes are see-through.
    const float a = std::fabs(std::fmod((u + v) * 16, 1.0f) - 0.5f),
                b = std::fabs(std::fmod((u - v + 2) * 16, 1.0f) - 0.5f);
    // Both a and b are 0.5 on a wire's middle line and 0 midway between wires, so the larger one
    // belongs to the nearer wire. The 2 added for b keeps fmod's argument positive when v exceeds
    // u.
    const float wire = std::max(a, b);
    // The holes keep a wire-like grey under alpha 0, since texture filtering may mix that colour
    // into the wire's edge.
    if (wire < 0.42f) return Argb(0, 110, 116, 120);
    const float f = 0.8f + 0.4f * (wire - 0.42f) / 0.08f;
    return Shade(132, 138, 142, f);
  });
}

Image Leaves() {
  const TileNoise n{24};
  return Paint([&](float u, float v) {
    const float cover = n.Fbm(u, v, 8, 3);
    // Gaps carry a dark leaf green under alpha 0, for the same reason as the holes in Wire.
    if (cover < 0.42f) return Argb(0, 40, 80, 30);
    const float vein = n.Value(u, v, 32);
    const float f = 0.6f + 0.6f * (cover - 0.42f) + 0.2f * vein;
    return Rgb(58 * f, 112 * f, 40 * f);
  });
}

// Bullet holes: 32 x 32 with a see-through surround.
Image Hole(int style, int variant) {
  const int s = 32;
  Image img(s, s);
  const TileNoise n{std::uint32_t(100 + style * 10 + variant)};
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float dx = (float(x) + 0.5f) / s - 0.5f, dy = (float(y) + 0.5f) / s - 0.5f;
      const float r = std::hypot(dx, dy) * 2;  // 0 centre, 1 edge
      const float angle = std::atan2(dy, dx);
      // The angle is mapped to 0 to 1 round the circle over 8 wrapping cells, so the ragged
      // outline closes without a step where atan2 jumps from pi to -pi. It moves the radius by at
      // most 0.06.
      const float jag = 0.12f * (n.Value(angle / (2 * kPi) + 0.5f, 0.5f, 8) - 0.5f);
      // Fully transparent; pixels that no branch of the style colours keep this.
      std::uint32_t c = 0;
      switch (style) {
        case 0: {  // metal: a dark hole in a bright dented ring
          // Hole and ring can't meet, as their radii stay near 0.22 and 0.45 whatever jag is, so
          // the division is never by zero. The ring's alpha falls from 255 at the hole to 102
          // outside.
          const float hole = 0.22f + jag * 0.3f, ring = 0.45f + jag;
          if (r < hole)
            c = Rgb(20, 20, 22);
          else if (r < ring)
            c = Rgb(190, 192, 196, 255 * (1 - (r - hole) / (ring - hole) * 0.6f));
          break;
        }
        case 1: {  // wood: a hole with splinters out along the grain
          const float hole = 0.25f + jag;
          // The cosine is largest at angles 0 and pi, so splinters run along x, the direction of
          // the boards in Planks.
          const float along = std::fabs(std::cos(angle)), splinter = n.Value(angle / (2 * kPi) + 0.5f, 0.2f, 16);
          if (r < hole)
            c = Rgb(28, 18, 10);
          else if (r < hole + 0.55f * along * splinter)
            c = Rgb(200, 160, 110, 230);
          break;
        }
        case 2: {  // stone and concrete: a chipped crater
          const float hole = 0.18f + jag * 0.5f, crater = 0.7f + 2 * jag;
          if (r < hole)
            c = Rgb(30, 28, 26);
          else if (r < crater) {
            // Runs from 0 at the hole to 1 at the rim. The colour lightens evenly while alpha
            // drops slowly at first: it is still 191 at 0.5 and reaches 0 at the rim.
            const float t = (r - hole) / (crater - hole);
            c = Rgb(70 + 90 * t, 66 + 86 * t, 60 + 80 * t, 255 * (1 - t * t));
          }
          break;
        }
        default: {  // glass: a small hole with a star of cracks
          const int ray = int((angle / (2 * kPi) + 0.5f) * 7 + variant) % 7;
          const float rayAngle = (float(ray) + 0.5f) / 7 * 2 * kPi - kPi + 0.3f * float(variant);
          const float off = std::fabs(std::sin(angle - rayAngle)) * r;
          if (r < 0.12f)
            c = Rgb(40, 44, 48, 230);
          else if (r < 0.3f + jag)
            c = Rgb(230, 240, 245, 170);
          else if (off < 0.025f && r < 0.9f)
            c = Rgb(235, 242, 246, 200 * (1 - r));
          break;
        }
      }
      img.At(x, y) = c;
    }
  return img;
}

struct Surface {
  const char* name;
  Image (*paint)();
};
constexpr Surface kSurfaces[] = {
    {"Concrete", Concrete}, {"Metal", Metal},     {"Planks", Planks},       {"Stone", Stone},   {"Grass", Grass},
    {"Glass", Glass},       {"Asphalt", Asphalt}, {"Cardboard", Cardboard}, {"Ground", Ground}, {"Sand", Sand},
    {"Gravel", Gravel},     {"Water", Water},     {"Wire", Wire},           {"Leaves", Leaves},
};

// Makes 23 files: the 14 of the table, the yard and two variants of each of four holes. It can't
// fail, so the error stays unused.
bool MakeLevelPictures(std::vector<BuiltFile>& out, std::string& /*error*/) {
  for (const Surface& s : kSurfaces)
    out.push_back({std::string("MEDIA\\Textures\\Level\\") + s.name + ".tga", EncodeTga(s.paint()), kPack});
  out.push_back({"MEDIA\\Textures\\Level\\Yard.tga", EncodeTga(Yard()), kPack});
  // The order must match the cases in Hole, since the index is passed on as the style.
  static const char* const kHoles[] = {"Metal", "Wood", "Stone", "Glass"};
  for (int style = 0; style < 4; ++style)
    for (int variant = 1; variant <= 2; ++variant)
      out.push_back({std::string("MEDIA\\Textures\\Decals\\") + kHoles[style] + std::to_string(variant) + ".tga",
                     EncodeTga(Hole(style, variant)), kPack});
  return true;
}

}  // namespace

// Fails only when a level.txt can't be read; the pictures target may already be queued by then.
bool AddLevelTextures(GeneratorContext& ctx, std::string& error) {
  // A data folder without the media pack (a test's, a mod's) gets no surface pictures.
  const bool hasPack = !ctx.layout || std::find(ctx.layout->packs.begin(), ctx.layout->packs.end(),
                                                std::string(kPack)) != ctx.layout->packs.end();
  // With no layout at all the pictures are made as well.
  if (hasPack) {
    Hasher pictures;
    pictures.Add(kBuilderVersion);
    pictures.Add(kLevelTexturesVersion);
    ctx.targets.push_back(BuildTarget{"pictures:level", pictures.Hex(), MakeLevelPictures});
  }

  // Every level's texture and material pairs, levels in name order.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sources;
  const fs::path root = ctx.dataDir / "levels";
  std::error_code ec;
  // The overload with an error code makes a missing levels folder count as having no levels
  // instead of throwing.
  if (fs::is_directory(root, ec))
    for (const auto& e : fs::directory_iterator(root, ec)) {
      const fs::path source = e.path() / "level.txt";
      if (!e.is_directory() || !fs::is_regular_file(source)) continue;
      std::vector<std::uint8_t> text;
      if (!ReadHost(source, text)) {
        error = "cannot read " + source.string();
        return false;
      }
      sources.emplace_back(source.string(), std::move(text));
    }
  // Directory order is unspecified. Sorting by path keeps the hash stable and settles which level
  // counts as the later one when two name the same texture.
  std::sort(sources.begin(), sources.end());
  if (sources.empty()) return true;
  const std::string path = "INI\\Materials";
  const bool scrambled = ctx.layout && ctx.layout->IsScrambled(path);
  Hasher h;
  h.Add(kBuilderVersion);
  h.Add(kLevelTexturesVersion);
  // Part of the hash because the same level texts give different bytes in the two forms.
  h.Add(scrambled ? "scrambled" : "plain");
  for (const auto& [name, text] : sources) h.Add(text);
  // The function runs after this call has returned, so it captures its own copies of the texts and
  // the path.
  ctx.targets.push_back(BuildTarget{"world:materials", h.Hex(),
                                    [sources, path, scrambled](std::vector<BuiltFile>& out, std::string& err) {
                                      std::vector<std::pair<std::string, std::string>> pairs;
                                      // Maps a texture's upper-case name to its index in pairs, so
                                      // names match whatever their case while the list keeps the
                                      // order of first appearance.
                                      std::map<std::string, std::size_t> at;
                                      for (const auto& [name, text] : sources) {
                                        level::LevelDesc desc;
                                        // One level that doesn't parse fails the whole target,
                                        // before any file is added.
                                        if (!level::ParseLevelDesc(text, name, desc, err)) return false;
                                        for (auto& p : level::TextureMaterials(desc)) {
                                          // One line a texture: a later level naming it again wins, as in the game.
                                          auto it = at.find(plat::text::AsciiUpper(p.first));
                                          if (it != at.end()) {
                                            // Only the material changes; the line keeps its place
                                            // and the spelling that came first.
                                            pairs[it->second].second = p.second;
                                            continue;
                                          }
                                          // The size is taken before the push, so it is the index
                                          // the new pair is about to get.
                                          at[plat::text::AsciiUpper(p.first)] = pairs.size();
                                          pairs.push_back(p);
                                        }
                                      }
                                      const std::string text = level::MaterialsFile(pairs);
                                      BuiltFile f{path, {}, {}};
                                      if (!ConvertTextSource({text.begin(), text.end()}, scrambled, f.bytes, err))
                                        return false;
                                      out.push_back(std::move(f));
                                      return true;
                                    }});
  return true;
}

}  // namespace demo
