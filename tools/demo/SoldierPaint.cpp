/*
 * Paints the soldier's body, head and gear textures. Body and gear start as camouflage made from
 * seeded noise and the head as plain skin; grain follows, then the details are laid over it as
 * rectangles, lines and discs. Positions are given as fractions of the picture and turned into
 * pixels by one helper, so they can be compared directly with the mesh's texture coordinates.
 * Later strokes go over earlier ones, so the order of the calls matters. The same palette, colours
 * and seed lead to the same noise pattern each time.
 */
#include "demo/SoldierPaint.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Mixes the bits so that neighbouring lattice points get unrelated values. Each step can be
// undone, so different inputs never give the same result, and unsigned overflow simply wraps.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Smooth value noise in 0..1 on a lattice of `cell` pixels, wrapping at `period` cells.
float Noise(float x, float y, int period, std::uint32_t seed) {
  // Floor rather than a plain cast, so that negative positions also fall into the cell below them
  // and the fractions stay between 0 and 1.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  auto at = [&](int i, int j) {
    // The remainder of a negative number is negative in C++, hence the second step: with period
    // 13, -1 becomes 12.
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    return float(Hash(std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ seed) & 0xFFFF) / 65535.0f;
  };
  // Smoothed weights have no slope at the cell borders, which hides the lattice that straight
  // blending would show.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
  float b = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

// Blotches of the four camouflage colours over the whole picture (tiling).
void Camo(Image& img, const Uniform& u, float scale) {
  // Whole cells across the picture, at least 2: 512 pixels at scale 38 give 13.
  const int period = std::max(2, int(float(img.width) / scale));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float fx = float(x) / scale, fy = float(y) / scale;
      // The weights add up to 1, so n stays within 0 to 1 and the thresholds below keep their
      // meaning. Each octave doubles its period with its frequency and has its own seed.
      float n = 0.55f * Noise(fx, fy, period, u.seed) + 0.3f * Noise(fx * 2, fy * 2, period * 2, u.seed + 7) +
                0.15f * Noise(fx * 4, fy * 4, period * 4, u.seed + 13);
      float m = Noise(fx * 1.3f + 17, fy * 1.3f, period, u.seed + 29);
      // Low noise picks the last colour and high noise the first, so the order of the camo array
      // matters. For instance n = 0.45 gives colour 2 and n = 0.6 colour 1.
      int k = n < 0.38f ? 3 : n < 0.52f ? 2 : n < 0.64f ? 1 : 0;
      // A second, independent noise breaks up the areas of the first colour: n = 0.7 with m = 0.8
      // ends as colour 2.
      if (k == 0 && m > 0.7f) k = 2;
      img.At(x, y) = u.camo[std::size_t(k)];
    }
}

// Rectangles in texture coordinates.
struct UvPainter {
  Painter& p;
  int size;
  // Serves for u and v alike, which holds only because the pictures are square.
  int X(float u) const { return int(std::lround(u * float(size))); }
  void Fill(float u0, float v0, float u1, float v1, std::uint32_t c) {
    // Both edges are rounded before the width is taken, so rectangles that share an edge meet
    // exactly. At 512 pixels, u 0.07 to 0.11 runs from 36 to 56, a width of 20.
    p.Fill(X(u0), X(v0), X(u1) - X(u0), X(v1) - X(v0), c);
  }
  void Frame(float u0, float v0, float u1, float v1, int t, std::uint32_t c) {
    p.Frame(X(u0), X(v0), X(u1) - X(u0), X(v1) - X(v0), t, c);
  }
  void Line(float u0, float v0, float u1, float v1, float w, std::uint32_t c) {
    p.Line(float(X(u0)), float(X(v0)), float(X(u1)), float(X(v1)), w, c);
  }
};

// Replaces the alpha byte and keeps the colour; a is meant to be 0 to 255, as higher bits are
// shifted out.
std::uint32_t Alpha(std::uint32_t c, int a) { return (c & 0x00FFFFFFu) | (std::uint32_t(a) << 24); }

// Torso rows by height (the body mesh maps y 0.80 .. 1.50 to v 0.02 .. 0.45).
float TorsoV(float y) { return 0.02f + 0.43f * (y - 0.80f) / 0.70f; }

// A pocket with a flap.
void Pocket(UvPainter& t, float u, float v, float w, float h, std::uint32_t cloth, std::uint32_t seam) {
  t.Fill(u, v, u + w, v + h, Alpha(cloth, 90));
  t.Frame(u, v, u + w, v + h, 1, seam);
  t.Fill(u, v, u + w, v + h * 0.3f, Alpha(seam, 70));
}

}  // namespace

// Camo picks these by index, so changing their order moves the colours to other parts of the
// pattern.
Uniform WoodlandUniform(const Palette& pal) {
  return {{pal.Get("Khaki"), pal.Get("Olive"), Argb(255, 86, 64, 38), pal.Get("OliveDeep")}, 11};
}

Uniform DesertUniform(const Palette& pal) {
  return {{pal.Get("Sand"), pal.Get("Khaki"), Argb(255, 150, 118, 78), Argb(255, 104, 92, 60)}, 23};
}

Image PaintSoldierBody(const Palette& pal, const Uniform& u, int variant) {
  const int n = 512;
  Image img(n, n, 0xFF000000u);
  Camo(img, u, 38.0f);
  Painter p(img, pal);
  // The grain comes before the details, so it roughens the cloth and leaves belts, leather and
  // plates smooth.
  p.Grain(0, 0, n, n, 14, u.seed);
  UvPainter t{p, n};
  const std::uint32_t seam = Alpha(pal.Get("OliveDeep"), 150), dark = pal.Get("OliveDeep"),
                      leather = Argb(255, 42, 34, 26), skin = Argb(255, 196, 150, 112);

  // Torso: front at u 0.125, back at 0.375.
  t.Line(0.125f, TorsoV(1.05f), 0.125f, TorsoV(1.47f), 2, seam);             // placket
  t.Fill(0.0f, TorsoV(1.00f), 0.5f, TorsoV(1.06f), Argb(255, 64, 54, 36));   // belt
  // Lies within the belt's rows and must follow it, or the belt would cover it.
  t.Fill(0.117f, TorsoV(1.005f), 0.133f, TorsoV(1.055f), pal.Get("Steel"));  // buckle
  // The two pockets mirror each other about the front line at 0.125: 0.07 to 0.11 and 0.14 to
  // 0.18.
  Pocket(t, 0.07f, TorsoV(1.28f), 0.04f, 0.035f, dark, seam);                // chest pockets
  Pocket(t, 0.14f, TorsoV(1.28f), 0.04f, 0.035f, dark, seam);
  t.Fill(0.0f, TorsoV(1.46f), 0.5f, 0.46f, Alpha(dark, 120));  // collar
  t.Fill(0.0f, 0.0f, 0.5f, TorsoV(0.84f), Alpha(dark, 60));    // seat
  // Sleeves: cuffs at the wrists.
  for (float u0 : {0.5f, 0.625f}) {
    t.Fill(u0, 0.38f, u0 + 0.125f, 0.43f, Alpha(dark, 110));
    t.Fill(u0 + 0.02f, 0.07f, u0 + 0.05f, 0.10f, Alpha(pal.Get("Signal"), 200));  // shoulder patch
  }
  // Trousers: cargo pockets and knees.
  for (float u0 : {0.75f, 0.875f}) {
    Pocket(t, u0 + 0.005f, 0.13f, 0.05f, 0.07f, dark, seam);
    t.Fill(u0 + 0.04f, 0.28f, u0 + 0.09f, 0.33f, Alpha(dark, 100));
    t.Fill(u0, 0.50f, u0 + 0.125f, 0.60f, leather);  // boot shafts
    t.Line(u0, 0.50f, u0 + 0.125f, 0.50f, 2, Argb(255, 20, 16, 12));
  }
  // Boots: leather, laces on top, soles below.
  t.Fill(0.0f, 0.62f, 0.25f, 0.78f, leather);
  for (float u0 : {0.0f, 0.125f}) {
    t.Fill(u0 + 0.015f, 0.62f, u0 + 0.045f, 0.70f, Argb(255, 60, 50, 38));
    t.Fill(u0 + 0.07f, 0.62f, u0 + 0.11f, 0.78f, Argb(255, 24, 20, 16));
  }
  // Gloves, thumbs and neck.
  t.Fill(0.25f, 0.50f, 0.37f, 0.60f, Argb(255, 52, 48, 36));
  t.Fill(0.37f, 0.60f, 0.45f, 0.63f, Argb(255, 52, 48, 36));
  t.Fill(0.375f, 0.50f, 0.5f, 0.60f, skin);

  // Variants: armour plates, or chest rigs of webbing and pouches.
  if (variant == 1) {
    std::uint32_t plate = Argb(255, 88, 96, 72), edge = Argb(255, 40, 44, 32);
    for (float uc : {0.125f, 0.375f}) {
      t.Fill(uc - 0.07f, TorsoV(1.08f), uc + 0.07f, TorsoV(1.44f), plate);
      t.Frame(uc - 0.07f, TorsoV(1.08f), uc + 0.07f, TorsoV(1.44f), 2, edge);
      t.Line(uc - 0.07f, TorsoV(1.26f), uc + 0.07f, TorsoV(1.26f), 1, edge);
    }
  } else if (variant == 2 || variant == 3) {
    std::uint32_t web = variant == 2 ? pal.Get("Khaki") : Argb(255, 70, 66, 44);
    for (float uc : {0.085f, 0.165f}) t.Fill(uc - 0.008f, TorsoV(1.06f), uc + 0.008f, 0.455f, web);  // straps
    int pouches = variant == 2 ? 3 : 4;
    for (int i = 0; i < pouches; ++i) {
      // Centres the row on 0.125 whatever the count: three pouches start at 0.05, 0.10 and 0.15,
      // four at 0.025, 0.075, 0.125 and 0.175. A width of 0.045 leaves a narrow gap between them.
      float u0 = 0.125f - 0.025f * float(pouches) + 0.05f * float(i);
      t.Fill(u0, TorsoV(1.08f), u0 + 0.045f, TorsoV(1.20f), web);
      t.Frame(u0, TorsoV(1.08f), u0 + 0.045f, TorsoV(1.20f), 1, seam);
    }
    if (variant == 3) t.Fill(0.30f, TorsoV(1.12f), 0.45f, TorsoV(1.40f), web);  // a pack on the back
  }
  return img;
}

Image PaintSoldierHead(const Palette& pal, std::uint32_t seed) {
  const int n = 256;
  const std::uint32_t skin = Argb(255, 200, 156, 118), hair = Argb(255, 48, 36, 26);
  Image img(n, n, skin);
  Painter p(img, pal);
  p.Grain(0, 0, n, n, 10, seed);
  UvPainter t{p, n};
  // Cropped hair: the back and the crown down to above the ears; the face (u ~ 0.5) from v 0.35.
  t.Fill(0.0f, 0.0f, 1.0f, 0.30f, hair);
  // The side fills stop at 0.33 and 0.67, leaving the face free and centred on u 0.5.
  t.Fill(0.0f, 0.30f, 0.33f, 0.50f, hair);
  t.Fill(0.67f, 0.30f, 1.0f, 0.50f, hair);
  // A second grain over the upper half, with another seed; brows and eyes come later and stay free
  // of it.
  p.Grain(0, 0, n, t.X(0.5f), 18, seed + 1);
  // Shading under the jaw, brows, eyes, mouth.
  t.Fill(0.0f, 0.85f, 1.0f, 1.0f, Argb(70, 60, 40, 30));
  t.Fill(0.41f, 0.46f, 0.48f, 0.485f, hair);
  t.Fill(0.52f, 0.46f, 0.59f, 0.485f, hair);
  for (float uc : {0.445f, 0.555f}) {
    p.Disc(float(t.X(uc)), float(t.X(0.52f)), 4.5f, Argb(255, 235, 232, 220));
    // The smaller dark disc must follow the light one to remain visible as the iris.
    p.Disc(float(t.X(uc)), float(t.X(0.52f)), 2.5f, Argb(255, 52, 64, 58));
  }
  t.Fill(0.46f, 0.71f, 0.54f, 0.725f, Argb(255, 138, 88, 74));
  t.Fill(0.0f, 0.62f, 1.0f, 0.95f, Argb(40, 70, 60, 40));  // stubble
  return img;
}

Image PaintSoldierGear(const Palette& pal, const Uniform& u) {
  const int n = 256;
  Image img(n, n, 0xFF000000u);
  // The colours are mixed in a copy, so the caller's uniform is unchanged and can still be used
  // for the body.
  Uniform darker = u;
  for (auto& c : darker.camo) c = Mix(c, pal.Get("OliveDeep"), 0.25f);
  Camo(img, darker, 22.0f);
  Painter p(img, pal);
  p.Grain(0, 0, n, n, 16, u.seed + 3);
  UvPainter t{p, n};
  const std::uint32_t seam = Alpha(pal.Get("OliveDeep"), 170), canvas = pal.Get("Olive");
  // Helmet: a band above the brim.
  t.Fill(0.0f, 0.38f, 0.5f, 0.43f, Argb(255, 40, 44, 28));
  // Vest: webbing rows and pouch flaps.
  t.Fill(0.5f, 0.02f, 1.0f, 0.47f, Alpha(pal.Get("OliveDark"), 150));
  // Rows at v 0.08, 0.16, 0.24, 0.32 and 0.40, ending just above the flaps at 0.42.
  for (int i = 0; i < 5; ++i) t.Line(0.5f, 0.08f + 0.08f * float(i), 1.0f, 0.08f + 0.08f * float(i), 2, seam);
  for (int i = 0; i < 3; ++i) t.Fill(0.55f + 0.12f * float(i), 0.42f, 0.65f + 0.12f * float(i), 0.45f, seam);
  // Backpack: canvas with straps and a flap.
  t.Fill(0.0f, 0.52f, 1.0f, 0.97f, Alpha(canvas, 170));
  for (float uc : {0.36f, 0.64f}) t.Fill(uc - 0.02f, 0.52f, uc + 0.02f, 0.97f, Argb(255, 50, 46, 30));
  // Drawn after the straps, so that the flap lies over their ends.
  t.Fill(0.25f, 0.82f, 0.75f, 0.97f, Alpha(pal.Get("OliveDark"), 200));
  t.Frame(0.25f, 0.82f, 0.75f, 0.97f, 1, seam);
  return img;
}

}  // namespace demo
