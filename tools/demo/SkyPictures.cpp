/*
 * Draws a fixed set of sky, flare, cloud, glass, dot and lightning pictures purely from
 * arithmetic, reading no input files. AddSkyPictures only registers a target; the drawing happens
 * when that target's function, MakeSkyPictures, is called, and it appends encoded TGA and BMP
 * files to the output list. The moon and clouds take their texture from one ValueNoise table,
 * which SoftNoise blurs and rescales, while most round shapes are formulas evaluated per pixel
 * through Radial. Glass and lightning use seeded generators, so the order of their draws is part
 * of the result.
 */
#include "demo/SkyPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Maths.h"
#include "demo/BuildSupport.h"
#include "demo/Image.h"
#include "demo/Painter.h"

namespace demo {
namespace {

// Raise when the pictures drawn for the same sources change.
constexpr const char* kSkyPicturesVersion = "sky-pictures-4";
constexpr const char* kSkyPack = "bmp1";
// The noise's grey levels gather around 61 with a spread of about 7.
constexpr float kNoiseMean = 61.0f;
constexpr float kNoiseSpread = 7.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The edges may be given in falling order: numerator and denominator then both change sign and the
// ramp runs from 1 down to 0. Smooth(1.0, 0.9, 0.95) gives t = 0.5 and returns 0.5, while r = 1 or
// more gives 0. The two edges must differ, since their difference is the divisor.
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// The noise around its mean, in units of its spread, softened by three box
// passes of `radius` (its low octaves step in blocks).
std::vector<float> SoftNoise(const ValueNoise& noise, int size, int ox, int oy, int radius) {
  std::vector<float> f(std::size_t(size) * size), tmp(f.size());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      f[std::size_t(y) * size + x] = (float(noise.Lookup(x + ox, y + oy)) - kNoiseMean) / kNoiseSpread;
  // Each pass blurs along x and then along y, which equals a square box at far less cost; three
  // passes come close to a Gaussian.
  for (int pass = 0; pass < 3; ++pass)
    for (int dir = 0; dir < 2; ++dir) {
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          float sum = 0;
          int n = 0;
          for (int d = -radius; d <= radius; ++d) {
            const int sx = dir ? x : x + d, sy = dir ? y + d : y;
            // Samples outside the picture are left out and the mean is taken over those that
            // remain, so borders do not darken. With radius 5 a row's first pixel averages 6
            // samples instead of 11. The sample at d = 0 always counts, so n is at least 1.
            if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
            sum += f[std::size_t(sy) * size + sx];
            ++n;
          }
          tmp[std::size_t(y) * size + x] = sum / float(n);
        }
      // The blur needs a second buffer, because writing in place would feed already blurred values
      // into the following pixels.
      f.swap(tmp);
    }
  // Blurring narrows the spread; bring it back to about one.
  float s2 = 0;
  // This is the root mean square about zero, not about the field's own mean, so a window that is
  // brighter or darker overall keeps that offset. An all-zero field is left as it is.
  for (float v : f) s2 += v * v;
  const float sd = std::sqrt(s2 / float(f.size()));
  if (sd > 0)
    for (float& v : f) v /= sd;
  return f;
}

// Calls f(u, v) with u, v in -1..1 from the picture's centre; f returns the pixel.
template <class F>
Image Radial(int size, F&& f) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres keeps the picture symmetric: at size 64 the first and last
      // columns give -0.984 and +0.984. With an even size no pixel falls exactly on the centre.
      const float u = (float(x) + 0.5f) / float(size) * 2 - 1, v = (float(y) + 0.5f) / float(size) * 2 - 1;
      img.At(x, y) = f(u, v);
    }
  return img;
}

// The colour stays white even where alpha is 0, so the shape lives in the alpha channel alone.
std::uint32_t WhiteAlpha(float a) { return Argb(ChannelByte(a * 255), 255, 255, 255); }

// A small deterministic generator for shapes (never the game's).
struct SkyShapes {
  std::uint32_t s;
  explicit SkyShapes(std::uint32_t seed) : s(seed) {}
  float Next() {
    // The multiplication wraps modulo 2^32 by design. The top 24 bits are kept because the low
    // bits of such a generator repeat quickly, and 24 bits fit a float exactly, giving 0 up to but
    // not including 1.
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / 16777216.0f;
  }
};

// ---- pictures ----

Image SkyBitmap() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    const float t = float(y) / 255.0f;
    // Haze stays 0 down to row 140 (0.55 * 255 = 140.25), so the upper part is a flat 52, 82, 142;
    // the bottom row reaches 202, 200, 190.
    const float haze = Smooth(0.55f, 1.0f, t);
    for (int x = 0; x < 256; ++x) {
      // Deep blue at the top, warm haze at the horizon; never pure black (the colour key).
      const int r = ChannelByte(52 + 150 * haze), g = ChannelByte(82 + 118 * haze), b = ChannelByte(142 + 48 * haze);
      img.At(x, y) = Argb(255, r, g, b);
    }
  }
  return img;
}

Image FlareDisc() {
  return Radial(64, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    // The last factor brings alpha to 0 at r = 1, so the glow's tail leaves no visible square at
    // the picture's edge. The other round flares end with the same kind of fade.
    return WhiteAlpha(Clamp01(Smooth(0.55f, 0.35f, r) + 0.45f * std::exp(-r * r * 5)) * Smooth(1.0f, 0.9f, r));
  });
}

Image FlareStar() {
  return Radial(128, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    // The absolute cosine peaks twice per period, so 3 * a gives 6 broad rays and 8 * a gives 16
    // finer ones. The high powers make them narrow.
    const float rays =
        std::pow(std::fabs(std::cos(3 * a)), 12.0f) * 0.7f + std::pow(std::fabs(std::cos(8 * a + 0.3f)), 30.0f) * 0.3f;
    const float glow = std::exp(-r * 3.5f) * (0.3f + rays) + std::exp(-r * r * 40);
    return WhiteAlpha(Clamp01(glow) * Smooth(1.0f, 0.85f, r));
  });
}

Image FlareHexagon() {
  return Radial(64, [](float u, float v) {
    const float ax = std::fabs(u), ay = std::fabs(v);
    // Distance measured in hexagon shape: d is constant along each outline, with flat sides at top
    // and bottom, and d = 1 lies 0.9 from the centre at those sides. The ring below therefore sits
    // at 0.85 * 0.9 = 0.765.
    const float d = std::max(ax * 0.8660254f + ay * 0.5f, ay) / 0.9f;
    const float ring = std::exp(-std::pow((d - 0.85f) / 0.07f, 2.0f));
    return WhiteAlpha(Clamp01(0.65f * ring + 0.18f * Smooth(0.95f, 0.8f, d)));
  });
}

Image FlareSoftDisc() {
  return Radial(64, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    return WhiteAlpha(0.8f * Smooth(1.0f, 0.55f, r));
  });
}

Image FlareRing(int size, float radius, float width, float strength) {
  return Radial(size, [=](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    // The width is the distance from the radius at which the ring drops to about 37% of its
    // strength: with 0.78, 0.06 and 0.85, alpha at r = 0.84 is about 0.31.
    return WhiteAlpha(strength * std::exp(-std::pow((r - radius) / width, 2.0f)) * Smooth(1.0f, 0.94f, r));
  });
}

Image Moon(const ValueNoise& noise, bool quarter) {
  const int size = 128;
  // The noise offsets do not depend on the phase, so the full and quarter moons show the same
  // seas.
  const std::vector<float> seas = SoftNoise(noise, size, 31, 17, 5);
  Image img(size, size);
  const float rad = 0.9f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (float(x) + 0.5f) / size * 2 - 1, v = (float(y) + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(u * u + v * v);
      // Softens the rim over 0.88 to 0.92; beyond that the pixel is fully transparent and the rest
      // of the work is skipped.
      const float cover = Smooth(rad + 0.02f, rad - 0.02f, r);
      if (cover <= 0) {
        img.At(x, y) = 0;
        continue;
      }
      // Seas from the noise, a little limb darkening.
      const float sea = Smooth(0.2f, 1.0f, seas[std::size_t(y) * size + x]);
      const float limb = 1 - 0.25f * std::pow(r / rad, 3.0f);
      float lit = 1.0f;
      if (quarter) lit = Smooth(-0.08f, 0.08f, u);  // first quarter: the right half lit
      const float base = (212 - 58 * sea) * limb;
      // The dark half keeps 16% of its brightness here and, further down, a quarter of its alpha
      // (about 64), so it stays faintly visible.
      const float shade = 0.16f + 0.84f * lit;
      const int grey = std::max(ChannelByte(base * shade), 12);
      img.At(x, y) = Argb(ChannelByte(255 * cover * (0.25f + 0.75f * lit)), grey, grey, std::min(255, grey + 6));
    }
  return img;
}

Image Star() {
  return Radial(32, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    // Each product falls quickly along one axis and slowly along the other, giving one vertical
    // and one horizontal spike.
    const float spikes = std::exp(-std::fabs(u) * 22) * std::exp(-std::fabs(v) * 3) +
                         std::exp(-std::fabs(v) * 22) * std::exp(-std::fabs(u) * 3);
    const float a = Clamp01(std::exp(-r * r * 9) + 0.35f * spikes) * Smooth(1.0f, 0.8f, r);
    // The grey level follows alpha, so the colour fades to black along with it.
    const int c = ChannelByte(255 * a);
    return Argb(ChannelByte(255 * a), c, c, c);
  });
}

Image Cloud(const ValueNoise& noise, int variant) {
  const int size = 128;
  // Each variant reads another window of the noise and gets another width, so the three clouds
  // differ in both outline and texture.
  const int ox = 37 + variant * 91, oy = 11 + variant * 53;
  const std::vector<float> density = SoftNoise(noise, size, ox, oy, 4);
  const float stretch = 1.0f + 0.25f * float(variant);
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = ((float(x) + 0.5f) / size * 2 - 1) / stretch, v = (float(y) + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(u * u + v * v);
      const float d = density[std::size_t(y) * size + x];
      // The body is a soft ellipse whose border the noise pushes in or out. The fade multiplies r
      // by stretch again so that it reaches 0 at the left and right edges; vertically it ends
      // sooner, at v = 0.67 for a stretch of 1.5.
      const float a = Clamp01((0.7f - r) * 2.0f + d * 0.45f) * Smooth(1.0f, 0.8f, r * stretch);
      // Lit from above: the lower parts a little greyer.
      const int grey = ChannelByte(246 - 30 * Clamp01(v * 0.5f + 0.5f) - 10 * Clamp01(-d));
      img.At(x, y) = Argb(ChannelByte(235 * a), grey, grey, std::min(255, grey + 5));
    }
  return img;
}

Image CoronaGlow() {
  return Radial(64, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    const float rays = 0.25f * std::pow(std::fabs(std::cos(2 * a)), 16.0f) * std::exp(-r * 2.5f);
    const float glow = Clamp01(std::exp(-r * r * 6) + rays) * Smooth(1.0f, 0.75f, r);
    // The colour shifts with the glow, from a warm tint (255, 232, 196) at the rim to nearly white
    // (255, 250, 236) at full strength.
    return Argb(ChannelByte(255 * glow), 255, ChannelByte(232 + 18 * glow), ChannelByte(196 + 40 * glow));
  });
}

Image BeamCone() {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float u = (float(x) + 0.5f) / 64, v = (float(y) + 0.5f) / 64;
      const float across = 0.55f + 0.45f * std::sin(kPi * u);
      // The beam is strongest in the top row and fades towards the bottom; across, the sides keep
      // 55% of the middle's strength.
      const float along = std::pow(Clamp01(1 - v), 1.6f);
      img.At(x, y) = WhiteAlpha(0.85f * across * along);
    }
  return img;
}

bool InPolygon(const std::vector<PointF>& p, float x, float y) {
  bool in = false;
  // Counts the edges crossed by a ray towards larger x; an odd count means inside. j trails i and
  // starts at the last point, which closes the outline. The y test comes first and rules out
  // horizontal edges, so the division never has a zero divisor. An empty outline returns false.
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  return in;
}

// A shot-through pane: a jagged hole and cracks running from it to the frame.
Image BrokenGlass(const Palette& palette, int variant, bool opaque) {
  const int size = 128;
  // The seed depends only on the variant, so each pane comes out the same in every build. Adding,
  // removing or reordering a Next() call changes everything drawn after it.
  SkyShapes rnd(0x51A55u + std::uint32_t(variant) * 7919u);
  Image img(size, size, opaque ? Argb(255, 118, 130, 134) : Argb(72, 188, 208, 214));
  Painter paint(img, palette);
  const float cx = 40 + rnd.Next() * 48, cy = 40 + rnd.Next() * 48;
  const float holeR = 12 + rnd.Next() * 10;
  std::vector<PointF> hole;
  const int points = 11;
  for (int i = 0; i < points; ++i) {
    const float a = kPi * 2 * float(i) / points;
    // Points alternate between long spikes (0.9 to 1.3 of the radius) and short notches (0.45 to
    // 0.75), which makes the edge jagged.
    const float r = holeR * ((i % 2) ? 0.45f + 0.3f * rnd.Next() : 0.9f + 0.4f * rnd.Next());
    hole.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
  }
  const int cracks = 7 + variant;
  for (int i = 0; i < cracks; ++i) {
    float a = kPi * 2 * (float(i) + rnd.Next() * 0.6f) / float(cracks);
    // Cracks start inside the hole's nominal radius so that no gap shows between them and its
    // edge; the hole is cut afterwards and removes the parts that overlap it.
    float x = cx + std::cos(a) * holeR * 0.8f, y = cy + std::sin(a) * holeR * 0.8f;
    for (int seg = 0; seg < 6; ++seg) {
      a += (rnd.Next() - 0.5f) * 0.5f;
      const float len = 10 + rnd.Next() * 16;
      const float nx = x + std::cos(a) * len, ny = y + std::sin(a) * len;
      paint.Line(x, y, nx, ny, 1.2f, opaque ? Argb(255, 196, 204, 206) : Argb(210, 245, 250, 252));
      x = nx, y = ny;
    }
  }
  // Rings of small cracks round the hole.
  paint.Ring(cx, cy, holeR * 1.6f, 1.0f, opaque ? Argb(200, 190, 198, 200) : Argb(150, 240, 246, 248));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (InPolygon(hole, float(x) + 0.5f, float(y) + 0.5f)) img.At(x, y) = opaque ? Argb(255, 34, 36, 38) : 0;
  // The frame edge keeps a little more of the glass.
  if (!opaque) paint.Frame(0, 0, size, size, 3, Argb(110, 170, 190, 196));
  return img;
}

Image Solid1x1(std::uint32_t argb) { return Image(1, 1, argb); }

Image Dot(int r, int g, int b) {
  Image img(16, 16, Argb(255, 0, 0, 0));  // black is the colour key: only the disc shows
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The centre lies between pixels 7 and 8, which makes the disc symmetric on an even-sized
      // picture.
      const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
      // Raising each channel to at least 1 keeps the disc from matching the black colour key.
      if (dx * dx + dy * dy <= 6.5f * 6.5f) img.At(x, y) = Argb(255, std::max(r, 1), std::max(g, 1), std::max(b, 1));
    }
  return img;
}

// Forked bolts on black, wrapping at the edges: a storm's flash scrolls it
// across whatever it lights, added on top.
Image LightningStreaks() {
  constexpr int kSize = 128;
  std::vector<float> glow(std::size_t(kSize) * kSize, 0.0f);
  std::uint32_t seed = 0x51A7E5u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  auto stamp = [&glow](float cx, float cy, float strength) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        // Adding kSize after the remainder handles negative positions: -3 becomes 125. The
        // distance below uses the unwrapped position, so a glow crossing an edge continues
        // smoothly on the other side.
        const int x = ((int(cx) + dx) % kSize + kSize) % kSize, y = ((int(cy) + dy) % kSize + kSize) % kSize;
        const float fx = float(int(cx) + dx) - cx, fy = float(int(cy) + dy) - cy;
        float& g = glow[std::size_t(y) * kSize + x];
        // Taking the maximum rather than the sum keeps closely spaced stamps of one bolt from
        // building up into a brighter line.
        g = std::max(g, strength * std::exp(-(fx * fx + fy * fy) * 0.9f));
      }
  };
  struct Bolt {
    float x, y, dir, strength;
    int steps;
  };
  std::vector<Bolt> bolts;
  for (int i = 0; i < 3; ++i) bolts.push_back({next() * kSize, next() * kSize, 0.0f, 1.0f, 110});
  while (!bolts.empty()) {
    // A copy is taken because forks are pushed onto the same vector while this bolt is still being
    // walked.
    Bolt b = bolts.back();
    bolts.pop_back();
    for (int step = 0; step < b.steps; ++step) {
      // The limit of 1.1 radians keeps the cosine positive, so a bolt can lean but never turns
      // upwards.
      b.dir = std::clamp(b.dir + (next() - 0.5f) * 0.9f, -1.1f, 1.1f);
      b.x += std::sin(b.dir) * 1.2f;
      b.y += std::cos(b.dir) * 1.2f;
      stamp(b.x, b.y, b.strength);
      // Strength falls from 1 to 0.6 to 0.36, and 0.36 is too weak to fork again, so branching
      // stops after two levels and the outer loop ends. At 2.5% per step a main bolt of 110 steps
      // forks about three times on average.
      if (b.strength > 0.4f && next() < 0.025f)
        bolts.push_back({b.x, b.y, b.dir + (next() < 0.5f ? -0.8f : 0.8f), b.strength * 0.6f, int(20 + next() * 30)});
    }
  }
  Image img(kSize, kSize, Argb(255, 0, 0, 0));
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float g = Clamp01(glow[std::size_t(y) * kSize + x]);
      img.At(x, y) = Argb(255, ChannelByte(190 * g), ChannelByte(205 * g), ChannelByte(255 * g));
    }
  return img;
}

void Tga(std::vector<BuiltFile>& out, const char* path, const Image& img) {
  out.push_back({path, EncodeTga(img), kSkyPack});
}
void Bmp(std::vector<BuiltFile>& out, const char* path, const Image& img) {
  out.push_back({path, EncodeBmp(img), kSkyPack});
}

bool MakeSkyPictures(std::vector<BuiltFile>& out, std::string& /*error*/) {
  // Building the noise fills its whole table, so one instance is shared by the moons and clouds.
  const ValueNoise noise;
  const Palette palette;
  Bmp(out, "bmp\\Sky.bmp", SkyBitmap());
  Tga(out, "bmp\\SkyFX\\SunFlare0.tga", FlareDisc());
  Tga(out, "bmp\\SkyFX\\SunFlare1.tga", FlareStar());
  Tga(out, "bmp\\SkyFX\\SunFlare2.tga", FlareHexagon());
  Tga(out, "bmp\\SkyFX\\SunFlare3.tga", FlareSoftDisc());
  Tga(out, "bmp\\SkyFX\\SunFlare4.tga", FlareRing(64, 0.78f, 0.06f, 0.85f));
  Tga(out, "bmp\\SkyFX\\SunFlare5.tga", FlareRing(128, 0.8f, 0.12f, 0.5f));
  Tga(out, "bmp\\SkyFX\\MoonFull.tga", Moon(noise, false));
  Tga(out, "bmp\\SkyFX\\MoonQ1.tga", Moon(noise, true));
  Tga(out, "bmp\\SkyFX\\SpecStar.tga", Star());
  Tga(out, "bmp\\SkyFX\\Cloud3.tga", Cloud(noise, 0));
  Tga(out, "bmp\\SkyFX\\Cloud5.tga", Cloud(noise, 1));
  Tga(out, "bmp\\SkyFX\\Cloud6.tga", Cloud(noise, 2));
  Tga(out, "bmp\\SkyFX\\corona.tga", CoronaGlow());
  Tga(out, "bmp\\cone.tga", BeamCone());
  Tga(out, "bmp\\FX\\Lightning.tga", LightningStreaks());
  Tga(out, "bmp\\FX\\Glass\\BrokenWindow1.tga", BrokenGlass(palette, 0, false));
  Tga(out, "bmp\\FX\\Glass\\BrokenWindow2.tga", BrokenGlass(palette, 1, false));
  Tga(out, "bmp\\FX\\Glass\\BrokenWindow3.tga", BrokenGlass(palette, 2, false));
  Tga(out, "bmp\\FX\\Glass\\BrokenWindow_Op.tga", BrokenGlass(palette, 3, true));
  // Full-screen tints: the game rewrites their one texel.
  Tga(out, "BMP\\PNV.tga", Solid1x1(Argb(60, 0, 255, 0)));
  Tga(out, "BMP\\EYE_DAMAGED.tga", Solid1x1(Argb(255, 255, 255, 255)));
  Tga(out, "BMP\\HEAD_DAMAGED.tga", Solid1x1(Argb(60, 255, 0, 0)));
  Bmp(out, "bmp\\fx\\red.bmp", Dot(220, 44, 32));
  Bmp(out, "bmp\\fx\\green.bmp", Dot(70, 200, 64));
  Bmp(out, "bmp\\fx\\yellow.bmp", Dot(240, 206, 48));
  Bmp(out, "bmp\\fx\\blue.bmp", Dot(64, 128, 240));
  Bmp(out, "bmp\\fx\\black.bmp", Dot(22, 22, 22));
  return true;
}

}  // namespace

ValueNoise::ValueNoise() : grey_(std::size_t(kSize) * kSize) {
  // Unsigned arithmetic lets the products wrap without undefined behaviour, and negative
  // coordinates convert cleanly. The result lies in -1 to 1 and is fixed for a given point.
  auto hash = [](int x, int y) {
    std::uint32_t n = std::uint32_t(x + 57 * y);
    n = (n << 13) ^ n;
    const std::uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
    return 1.0f - float(m) / 1073741824.0f;
  };
  auto smooth = [&](int x, int y) {
    // The weights add up to 1 (4/16 for corners, 4/8 for sides, 1/4 for the centre), so the
    // smoothed value stays in -1 to 1.
    const float corners = (hash(x - 1, y - 1) + hash(x + 1, y - 1) + hash(x - 1, y + 1) + hash(x + 1, y + 1)) / 16;
    const float sides = (hash(x - 1, y) + hash(x + 1, y) + hash(x, y - 1) + hash(x, y + 1)) / 8;
    return corners + sides + hash(x, y) / 4;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float sum = 0;
      for (int i = 0; i < 10; ++i) {
        // Frequency doubles from 2 to 1024 while the weight halves, so the sum stays within -1 to
        // 1 and greys end near 127 at most. The first octave changes every 32 pixels; from f = 64
        // on there is a new lattice point at each pixel.
        const int f = 2 << i;
        // Integer division puts every sample on a lattice point.
        sum += smooth(f * x / 64, f * y / 64) / float(f);
      }
      grey_[std::size_t(y) * kSize + std::size_t(x)] = std::uint8_t(std::clamp(int((sum + 1) * 63.75f), 0, 255));
    }
}

int ValueNoise::Lookup(int a, int b) const {
  const int h = kSize / 2;
  // Folds any coordinate, negative ones included, into the upper half of the table, h to 2h - 1,
  // so the pattern repeats every h pixels. For a = -1 the result is 2h - 1.
  const int x = ((a % h) + h) % h + h, y = ((b % h) + h) % h + h;
  return At(x, y);
}

bool AddSkyPictures(GeneratorContext& ctx, std::string& /*error*/) {
  // The key covers just the two version strings, so an edit to the drawing code alone leaves it
  // unchanged.
  Hasher h;
  h.Add(kBuilderVersion);
  h.Add(kSkyPicturesVersion);
  ctx.targets.push_back(BuildTarget{"pictures:sky", h.Hex(), MakeSkyPictures});
  return true;
}

}  // namespace demo
