/*
 * Draws shapes, text and ready-styled interface parts straight into an image in memory. The styled
 * parts are built from the primitives, which clip to the image and mostly blend, and take their
 * colours by name from the palette. Each call changes the pixels at once, so the order of calls is
 * the order of layers and later ones cover earlier ones. Text goes through a shared cache of font
 * faces and is measured first, to place or shrink it, then drawn by the same stepping rules.
 */
#include "demo/Painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/font/Font.h"

namespace demo {

// ---------------------------------------------------------------------------
// Palette

Palette::Palette() {
  // The house style: olive drab plates, khaki lettering, steel buttons.
  colours_ = {
      {"Outline", 0xff0d0f09},   {"PanelTop", 0xff4b5233},    {"PanelBottom", 0xff343a22}, {"PanelLight", 0xff8b906a},
      {"PanelDark", 0xff1b1e12}, {"InsetTop", 0xff181b12},    {"InsetBottom", 0xff252a1b}, {"InsetEdge", 0xff5d634a},
      {"SteelTop", 0xff737a7e},  {"SteelBottom", 0xff4a5054}, {"SteelLight", 0xffa9afb2},  {"SteelDark", 0xff25292c},
      {"LitTop", 0xff8a8a5c},    {"LitBottom", 0xff5f6139},   {"Accent", 0xffd8a23a},      {"Text", 0xffe6dcb9},
      {"TextDim", 0xff8e8c76},   {"TextDark", 0xff15170f},    {"Rivet", 0xff80846c},       {"RivetShade", 0xff23261a},
      {"TitleTop", 0xff5c6140},  {"TitleBottom", 0xff3e4329}, {"Field", 0xffcfc6a2},       {"FieldEdge", 0xff3a3f2a},
  };
}

// An unknown name gives opaque magenta instead of an error, so a misspelt colour stands out in the
// picture.
std::uint32_t Palette::Get(const std::string& name) const {
  auto it = colours_.find(name);
  return it == colours_.end() ? 0xffff00ffu : it->second;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

// Next code point of UTF-8 text; malformed bytes come out one by one as U+FFFD.
char32_t NextCodepoint(std::string_view s, std::size_t& i) {
  // The caller makes sure that i is inside the text. At least this byte is consumed on every path,
  // so loops over a text always end.
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow: 0xC3 one, 0xE2 two, 0xF0 three. A continuation byte
  // in this place gives -1.
  int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
  if (extra < 0 || i + std::size_t(extra) > s.size()) return 0xfffd;
  // The shifted mask strips the length bits, leaving 5, 4 or 3 payload bits. For C3 A9 that is 3,
  // and 3 * 64 + 0x29 makes 0xE9.
  char32_t cp = c & (0x3f >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i]);
    // The unexpected byte isn't consumed, so the next call starts on it and a good character after
    // a broken one survives.
    if ((d & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (d & 0x3f);
    ++i;
  }
  return cp;
}

}  // namespace

// Built at the first call and shared by all painters, so a face is opened once per pattern and
// size.
Fonts& Fonts::Get() {
  static Fonts fonts;
  return fonts;
}

Fonts::~Fonts() = default;

// The cache keeps ownership of the face; callers only borrow the pointer and must handle null.
plat::font::Face* Fonts::FaceFor(const std::string& pattern, int pixelSize) {
  if (pixelSize <= 0) return nullptr;
  const std::string key = pattern + "@" + std::to_string(pixelSize);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second.get();
  // "Family:style:style"; the styles the recipes use are bold and italic.
  std::string family = pattern;
  bool bold = false, italic = false;
  // Cuts styles off from the right until no colon is left: "DejaVu Sans:bold" becomes the family
  // "DejaVu Sans" with bold set. Unknown styles are dropped without notice.
  for (std::size_t colon; (colon = family.rfind(':')) != std::string::npos;) {
    const std::string style = family.substr(colon + 1);
    bold = bold || style == "bold";
    italic = italic || style == "italic";
    family.resize(colon);
  }
  // The entry is made before opening, so a null result is remembered too and the same face isn't
  // tried again.
  auto& face = faces_[key];
  face = plat::font::Face::Open(family, pixelSize, bold, italic);
  return face.get();
}

// Any size would do to learn the file, so 16 is just a usable one. The result is empty when there
// is no face.
std::string Fonts::FileFor(const std::string& pattern) {
  plat::font::Face* face = FaceFor(pattern, 16);
  return face ? face->File() : std::string();
}

// Must step through the text exactly as Draw does, or centred and fitted labels would be off.
bool Fonts::Measure(std::string_view utf8, const std::string& pattern, int pixelSize, int tracking, TextSize& out) {
  plat::font::Face* face = FaceFor(pattern, pixelSize);
  if (!face) return false;
  out.ascent = face->Ascent();
  out.descent = face->Descent();
  // Counted in 64ths of a pixel, so that fractions of advances and kerning add up instead of being
  // rounded letter by letter.
  long pen = 0;
  char32_t prev = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodepoint(utf8, i);
    // Kerning and tracking go between letters only: five letters get four gaps, and none trails at
    // the end.
    if (prev) pen += face->Kerning64(prev, cp) + long(tracking) * 64;
    pen += face->Advance64(cp);
    prev = cp;
  }
  // Rounds up to whole pixels: 640 gives 10, 641 gives 11.
  out.width = int((pen + 63) >> 6);
  return true;
}

// False means only that there is no face; text that lies wholly outside the picture still counts
// as drawn.
bool Fonts::Draw(Image& img, float x, float baseline, std::string_view utf8, const std::string& pattern, int pixelSize,
                 int tracking, std::uint32_t colour) {
  plat::font::Face* face = FaceFor(pattern, pixelSize);
  if (!face) return false;
  TextSize size;
  // The result can be ignored, as the face was found just above and Measure fails for no other
  // reason.
  Measure(utf8, pattern, pixelSize, tracking, size);
  // Glyphs go into a coverage canvas over the text's box (with room for
  // overhangs), which is then blended onto the picture in the colour.
  const int pad = pixelSize / 2 + 2;
  // The baseline is rounded to a whole pixel, so all letters of a line sit on the same row.
  const int left = std::max(int(std::floor(x)) - pad, 0), base = int(std::lround(baseline));
  const int top = std::max(base - size.ascent - pad, 0);
  const int right = std::min(int(std::ceil(x)) + size.width + pad, img.width);
  const int bottom = std::min(base + size.descent + pad, img.height);
  if (right <= left || bottom <= top) return true;
  const int w = right - left, h = bottom - top;
  std::vector<std::uint8_t> cover(std::size_t(w) * std::size_t(h), 0);
  // Starts from the exact x rather than from left, so a fractional start carries through to the
  // rounding of each letter.
  long pen = long(std::lround(x * 64));
  char32_t prev = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodepoint(utf8, i);
    if (prev) pen += face->Kerning64(prev, cp) + long(tracking) * 64;
    // Each letter lands on the nearest whole pixel, and subtracting left and top turns picture
    // positions into positions on the canvas.
    face->Draw(cp, cover.data(), w, int((pen + 32) >> 6) - left, base - top, 0, 0, w, h);
    pen += face->Advance64(cp);
    prev = cp;
  }
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (const int cov = cover[std::size_t(r) * std::size_t(w) + std::size_t(c)])
        img.At(left + c, top + r) = BlendOver(img.At(left + c, top + r), colour, cov);
  return true;
}

// ---------------------------------------------------------------------------
// Primitives

void Painter::Clear(std::uint32_t argb) { std::fill(img_.pixels.begin(), img_.pixels.end(), argb); }

// Blends by the colour's alpha. A width or height of zero or less paints nothing, which lets
// callers subtract borders without checking.
void Painter::Fill(int x, int y, int w, int h, std::uint32_t argb) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, img_.width), y1 = std::min(y + h, img_.height);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) img_.At(i, j) = BlendOver(img_.At(i, j), argb);
}

// Stores the colour as it is, alpha included, so unlike Fill it can make an area transparent
// again.
void Painter::Replace(int x, int y, int w, int h, std::uint32_t argb) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, img_.width), y1 = std::min(y + h, img_.height);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) img_.At(i, j) = argb;
}

void Painter::GradientV(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom) {
  // Dividing by h - 1 gives the first row exactly top and the last exactly bottom: five rows mix
  // at 0, 0.25, 0.5, 0.75 and 1. A single row takes top and avoids dividing by zero.
  for (int j = 0; j < h; ++j) Fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? float(j) / float(h - 1) : 0.0f));
}

void Painter::GradientH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right) {
  for (int i = 0; i < w; ++i) Fill(x + i, y, 1, h, Mix(left, right, w > 1 ? float(i) / float(w - 1) : 0.0f));
}

void Painter::Frame(int x, int y, int w, int h, int t, std::uint32_t argb) {
  if (w <= 0 || h <= 0 || t <= 0) return;
  // Limits the thickness to half the box, rounded up, so strips never leave it: for a height of 5,
  // a t of 9 becomes 3.
  t = std::min({t, (w + 1) / 2, (h + 1) / 2});
  Fill(x, y, w, t, argb);
  Fill(x, y + h - t, w, t, argb);
  // The sides start below the top strip and end above the bottom one, so a translucent colour
  // isn't laid over the corners twice.
  Fill(x, y + t, t, h - 2 * t, argb);
  Fill(x + w - t, y + t, t, h - 2 * t, argb);
}

// Draws rings one pixel wide, each one pixel further in, and stops when the box is used up. In a
// ring at least two pixels each way the strips share no pixel. Swapping light and dark makes a
// raised edge look sunken.
void Painter::Bevel(int x, int y, int w, int h, int width, std::uint32_t light, std::uint32_t dark) {
  for (int k = 0; k < width && 2 * k < w && 2 * k < h; ++k) {
    Fill(x + k, y + k, w - 2 * k - 1, 1, light);             // top
    Fill(x + k, y + k + 1, 1, h - 2 * k - 2, light);         // left
    Fill(x + k + 1, y + h - 1 - k, w - 2 * k - 1, 1, dark);  // bottom
    Fill(x + w - 1 - k, y + k, 1, h - 2 * k - 1, dark);      // right
  }
}

namespace {

// Counts the edges crossed by a ray to the right; an odd count is inside. An area that the outline
// covers twice therefore counts as outside.
bool Inside(const std::vector<PointF>& poly, float px, float py) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const PointF& a = poly[i];
    const PointF& b = poly[j];
    // The first test lets only edges through that have ends on different sides of py, so b.y - a.y
    // can't be zero. Comparing with > at both ends counts a corner lying on the ray once.
    if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

// Draws with smoothed edges, closing the outline from the last point to the first.
void Painter::Polygon(const std::vector<PointF>& pts, std::uint32_t argb) {
  if (pts.size() < 3) return;
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const auto& p : pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int x0 = std::max(int(std::floor(minX)), 0), x1 = std::min(int(std::ceil(maxX)), img_.width - 1);
  int y0 = std::max(int(std::floor(minY)), 0), y1 = std::min(int(std::ceil(maxY)), img_.height - 1);
  constexpr int kSub = 4;  // 4 x 4 samples a pixel
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) hits += Inside(pts, x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub) ? 1 : 0;
      // Turns 0 to 16 hits into coverage: 8 hits give 127, and 16 give 255, the full strength of
      // the colour.
      if (hits) img_.At(x, y) = BlendOver(img_.At(x, y), argb, hits * 255 / (kSub * kSub));
    }
}

// The edge is eight copies moved by one pixel with the fill on top. The copies overlap, so a
// translucent edge builds up, and under a translucent fill it shows through.
void Painter::OutlinedPolygon(const std::vector<PointF>& pts, std::uint32_t fill, std::uint32_t edge) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      std::vector<PointF> moved = pts;
      for (auto& p : moved) {
        p.x += float(dx);
        p.y += float(dy);
      }
      Polygon(moved, edge);
    }
  Polygon(pts, fill);
}

void Painter::Line(float x0, float y0, float x1, float y1, float width, std::uint32_t argb) {
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::sqrt(dx * dx + dy * dy);
  // A line of no length has no direction, and the division below would be by zero.
  if (len <= 0) return;
  // Half the width at right angles to the line: for a horizontal line of width 2 this is (0, 1),
  // so it covers one pixel above and one below. The ends are cut flat at the two points.
  float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, argb);
}

void Painter::Disc(float cx, float cy, float r, std::uint32_t argb) { Ring(cx, cy, r, r, argb); }

// The width is measured inwards from r; at r or more the inner radius is 0 and the ring becomes a
// full disc.
void Painter::Ring(float cx, float cy, float r, float width, std::uint32_t argb) {
  float inner = std::max(r - width, 0.0f);
  int x0 = std::max(int(std::floor(cx - r)), 0), x1 = std::min(int(std::ceil(cx + r)), img_.width - 1);
  int y0 = std::max(int(std::floor(cy - r)), 0), y1 = std::min(int(std::ceil(cy + r)), img_.height - 1);
  constexpr int kSub = 4;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          float px = x + (sx + 0.5f) / kSub - cx, py = y + (sy + 0.5f) / kSub - cy;
          float d2 = px * px + py * py;
          // Compares squares, which spares a root for each of the 16 samples.
          hits += (d2 <= r * r && d2 >= inner * inner) ? 1 : 0;
        }
      if (hits) img_.At(x, y) = BlendOver(img_.At(x, y), argb, hits * 255 / (kSub * kSub));
    }
}

void Painter::Grain(int x, int y, int w, int h, int amount, std::uint32_t seed) {
  if (amount <= 0) return;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, img_.width), y1 = std::min(y + h, img_.height);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      // A fixed hash of the position, so every build paints the same grain.
      std::uint32_t v = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ seed * 83492791u;
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      v ^= v >> 15;
      // With amount 5 the remainder is 0 to 10, so d runs from -5 to 5. The same d goes to all
      // three colours, which changes brightness more than hue.
      int d = int(v % std::uint32_t(2 * amount + 1)) - amount;
      std::uint32_t& p = img_.At(i, j);
      auto ch = [d](int c) { return std::clamp(c + d, 0, 255); };
      p = Argb(AlphaOf(p), ch(RedOf(p)), ch(GreenOf(p)), ch(BlueOf(p)));
    }
}

// Both sets of lines are blended, so a translucent colour comes out stronger where they cross.
void Painter::Grid(int x, int y, int w, int h, int step, std::uint32_t argb) {
  if (step <= 0) return;
  for (int i = 0; i < w; i += step) Fill(x + i, y, 1, h, argb);
  for (int j = 0; j < h; j += step) Fill(x, y + j, w, 1, argb);
}

void Painter::Contours(float cx, float cy, float r0, float step, int count, float wobble, std::uint32_t seed,
                       float width, std::uint32_t argb) {
  // Three slow waves per ring; their phases follow the seed so that each
  // picture keeps its own shape from build to build.
  auto phase = [seed](int k) { return float((seed * 2654435761u + std::uint32_t(k) * 40503u) % 6283u) / 1000.0f; };
  const int kSegments = 160;
  for (int ring = 0; ring < count; ++ring) {
    float r = r0 + step * float(ring);
    float prevX = 0, prevY = 0;
    // Runs to kSegments inclusive: the last point lies one full turn on, which closes the ring.
    for (int i = 0; i <= kSegments; ++i) {
      float a = 2.0f * 3.14159265f * float(i) / float(kSegments);
      // Whole multiples of the angle make the bend equal at both ends of the turn. The weights add
      // up to 1, so it never exceeds wobble. Only the third wave shifts with the ring, so
      // neighbours differ slightly but keep a common shape.
      float bend = wobble * (0.55f * std::sin(2.0f * a + phase(1)) + 0.3f * std::sin(3.0f * a + phase(2)) +
                             0.15f * std::sin(5.0f * a + phase(3) + float(ring) * 0.4f));
      // Heights are scaled by 0.8, which flattens the rings.
      float px = cx + (r + bend) * std::cos(a), py = cy + (r + bend) * 0.8f * std::sin(a);
      if (i > 0) Line(prevX, prevY, px, py, width, argb);
      prevX = px;
      prevY = py;
    }
  }
}

void Painter::Copy(int sx, int sy, int w, int h, int dx, int dy) {
  // Taking a separate copy first allows source and target to overlap.
  Image part = img_.Crop(sx, sy, w, h);
  for (int j = 0; j < part.height; ++j)
    for (int i = 0; i < part.width; ++i) {
      int x = dx + i, y = dy + j;
      if (x >= 0 && y >= 0 && x < img_.width && y < img_.height) img_.At(x, y) = part.At(i, j);
    }
}

void Painter::Desaturate(int x, int y, int w, int h, float amount, float darken) {
  for (int j = std::max(y, 0); j < std::min(y + h, img_.height); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, img_.width); ++i) {
      std::uint32_t c = img_.At(i, j);
      // The weights add up to 100, so white stays 255; pure red gives 76.
      int grey = (RedOf(c) * 30 + GreenOf(c) * 59 + BlueOf(c) * 11) / 100;
      // An amount of 0 keeps the colour and 1 gives full grey, and darkening follows. Red 255 with
      // amount 0.5 and darken 0.2 becomes 165.5, then 132.
      auto ch = [&](int v) { return std::clamp(int((v + (grey - v) * amount) * (1.0f - darken)), 0, 255); };
      img_.At(i, j) = Argb(AlphaOf(c), ch(RedOf(c)), ch(GreenOf(c)), ch(BlueOf(c)));
    }
}

// Stripes run where column plus row, counted from the rectangle's own corner, is a multiple of
// step, so clipping at the picture's edge doesn't move them.
void Painter::Hatch(int x, int y, int w, int h, int step, std::uint32_t argb) {
  if (step <= 0) return;
  for (int j = std::max(y, 0); j < std::min(y + h, img_.height); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, img_.width); ++i)
      if ((i - x + j - y) % step == 0) img_.At(i, j) = BlendOver(img_.At(i, j), argb);
}

bool Painter::Text(int x, int y, int w, int h, std::string_view utf8, const std::string& face, int size, int tracking,
                   std::uint32_t argb, Align align, bool shadow) {
  TextSize ts;
  if (!Fonts::Get().Measure(utf8, face, size, tracking, ts)) return false;
  float tx = float(x);
  // Text wider than the rectangle makes this negative, so it sticks out equally on both sides.
  if (align == Align::kCentre) tx = x + (w - ts.width) / 2.0f;
  if (align == Align::kRight) tx = float(x + w - ts.width);
  // Centre the ascender-to-descender box of the face in the rectangle.
  float baseline = y + (h - (ts.ascent + ts.descent)) / 2.0f + ts.ascent;
  // Drawn before the text so that it lies beneath; it is black with the text's own alpha, so faint
  // text casts a faint shadow.
  if (shadow)
    Fonts::Get().Draw(img_, tx + 1, baseline + 1, utf8, face, size, tracking, (argb & 0xff000000u) | 0x000000u);
  return Fonts::Get().Draw(img_, tx, baseline, utf8, face, size, tracking, argb);
}

// ---------------------------------------------------------------------------
// House style

void Painter::FitText(std::string_view label, const std::string& face, int width, int& size, int& tracking) {
  // Narrower spacing first, then smaller letters, down to 7 pixels.
  TextSize ts;
  // Measures again after each step: from size 9 and tracking 2 it tries 9/1, 9/0, 8/0 and 7/0.
  // Text still too wide then is left so, and a missing face ends the loop at once.
  while (Fonts::Get().Measure(label, face, size, tracking, ts) && ts.width > width) {
    if (tracking > 0)
      --tracking;
    else if (size > 7)
      --size;
    else
      break;
  }
}

// Shade to the lower right and a highlight to the upper left match the light in Panel's bevel.
void Painter::Rivet(float cx, float cy, float r) {
  Disc(cx + 0.6f, cy + 0.8f, r, pal_.Get("RivetShade"));
  Disc(cx, cy, r, pal_.Get("Rivet"));
  Disc(cx - r * 0.3f, cy - r * 0.3f, r * 0.45f, Mix(pal_.Get("Rivet"), 0xffffffffu, 0.35f));
}

void Painter::Panel(int x, int y, int w, int h) {
  GradientV(x, y, w, h, pal_.Get("PanelTop"), pal_.Get("PanelBottom"));
  // Grain comes before the frame and bevel so that their lines stay even. The seed depends on
  // place and width, so panels differ but each repeats from build to build.
  Grain(x, y, w, h, 5, std::uint32_t(x * 31 + y * 17 + w));
  Frame(x, y, w, h, 1, pal_.Get("Outline"));
  Bevel(x + 1, y + 1, w - 2, h - 2, 2, pal_.Get("PanelLight"), pal_.Get("PanelDark"));
  // Smaller panels go without rivets, which sit about 8 pixels in from each edge.
  if (w >= 40 && h >= 30) {
    float r = 2.2f;
    Rivet(x + 7.5f, y + 7.5f, r);
    Rivet(x + w - 8.5f, y + 7.5f, r);
    Rivet(x + 7.5f, y + h - 8.5f, r);
    Rivet(x + w - 8.5f, y + h - 8.5f, r);
  }
}

// Dark goes to the top and left here, the reverse of Panel, so the area looks sunk.
void Painter::Inset(int x, int y, int w, int h) {
  GradientV(x, y, w, h, pal_.Get("InsetTop"), pal_.Get("InsetBottom"));
  Bevel(x, y, w, h, 1, pal_.Get("PanelDark"), pal_.Get("InsetEdge"));
}

void Painter::TitleBar(int x, int y, int w, int h, std::string_view label) {
  GradientV(x, y, w, h, pal_.Get("TitleTop"), pal_.Get("TitleBottom"));
  Bevel(x, y, w, h, 1, pal_.Get("PanelLight"), pal_.Get("PanelDark"));
  // Swaps the accent's alpha for 0x90, so the underline lets the gradient show through.
  Fill(x + 3, y + h - 3, w - 6, 1, (pal_.Get("Accent") & 0x00ffffffu) | 0x90000000u);
  // Starts at 55 percent of the height, such as 11 for a bar of 20, but not below 8; FitText may
  // still go down to 7.
  int size = std::max(8, h * 11 / 20), tracking = 2;
  FitText(label, "DejaVu Sans:bold", w - 8, size, tracking);
  Text(x, y, w, h - 1, label, "DejaVu Sans:bold", size, tracking, pal_.Get("Text"), Align::kCentre, true);
}

// State 1 is lit, 2 pressed and 3 dimmed; any other value draws the plain button.
void Painter::Button(int x, int y, int w, int h, std::string_view label, int state) {
  std::uint32_t top = pal_.Get("SteelTop"), bottom = pal_.Get("SteelBottom");
  std::uint32_t text = pal_.Get("Text");
  if (state == 1) {
    top = pal_.Get("LitTop");
    bottom = pal_.Get("LitBottom");
    text = Mix(pal_.Get("Accent"), 0xffffffffu, 0.25f);
  } else if (state == 2) {
    // Pressed swaps the gradient's ends; the reversed bevel and the label moved by a pixel below
    // complete the effect.
    top = pal_.Get("SteelBottom");
    bottom = pal_.Get("SteelTop");
    text = pal_.Get("Accent");
  } else if (state == 3) {
    top = Mix(pal_.Get("SteelTop"), pal_.Get("PanelBottom"), 0.6f);
    bottom = Mix(pal_.Get("SteelBottom"), pal_.Get("PanelBottom"), 0.6f);
    text = pal_.Get("TextDim");
  }
  GradientV(x, y, w, h, top, bottom);
  Grain(x, y, w, h, 3, std::uint32_t(x * 7 + y * 13 + state));
  Frame(x, y, w, h, 1, pal_.Get("Outline"));
  if (state == 2)
    Bevel(x + 1, y + 1, w - 2, h - 2, 1, pal_.Get("SteelDark"), pal_.Get("SteelLight"));
  else
    Bevel(x + 1, y + 1, w - 2, h - 2, 1, pal_.Get("SteelLight"), pal_.Get("SteelDark"));
  if (state == 1) Frame(x + 2, y + 2, w - 4, h - 4, 1, (pal_.Get("Accent") & 0x00ffffffu) | 0x80000000u);
  if (!label.empty()) {
    // A height of 26 gives size 12; the limits hold it at 8 for low buttons and 22 for tall ones.
    int size = std::clamp(h * 12 / 26, 8, 22), tracking = 1;
    FitText(label, "DejaVu Sans:bold", w - 8, size, tracking);
    int dy = state == 2 ? 1 : 0;
    Text(x + dy, y + dy, w, h, label, "DejaVu Sans:bold", size, tracking, text, Align::kCentre, true);
  }
}

void Painter::Field(int x, int y, int w, int h, bool focused) {
  // Fills the whole box, but the gradient covers all except the outermost pixel, which stays as
  // the border.
  Fill(x, y, w, h, pal_.Get("FieldEdge"));
  GradientV(x + 1, y + 1, w - 2, h - 2, Mix(pal_.Get("Field"), 0xff000000u, 0.12f), pal_.Get("Field"));
  Bevel(x + 1, y + 1, w - 2, h - 2, 1, Mix(pal_.Get("Field"), 0xff000000u, 0.45f),
        Mix(pal_.Get("Field"), 0xffffffffu, 0.4f));
  // Comes last because it paints over that border.
  if (focused) Frame(x, y, w, h, 1, pal_.Get("Accent"));
}

}  // namespace demo
