// The demo builder's small 2D painter: filled and framed rectangles,
// gradients, bevels, anti-aliased polygons and discs, surface grain, and text
// through the platform's font layer. On top of these, the house
// style of the game's interface (panels, plates, buttons, fields) so that every
// picture shares one look; its colours come from a named palette.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/Image.h"

namespace plat::font {
class Face;
}

namespace demo {

enum class Align { kLeft, kCentre, kRight };

struct PointF {
  float x = 0, y = 0;
};

// Named colours. The house-style widgets read the names listed in
// Palette::kStyleNames; a missing one falls back to the built-in value.
class Palette {
 public:
  Palette();
  void Set(const std::string& name, std::uint32_t argb) { colours_[name] = argb; }
  bool Has(const std::string& name) const { return colours_.count(name) != 0; }
  std::uint32_t Get(const std::string& name) const;
  const std::map<std::string, std::uint32_t>& All() const { return colours_; }

 private:
  std::map<std::string, std::uint32_t> colours_;
};

// Text metrics of one face at one pixel size.
struct TextSize {
  int width = 0;
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below the baseline (positive)
};

// Faces are "Family" or "Family:bold" (":italic" too), opened through the
// platform's font layer and kept per face and size. Text is UTF-8.
class Fonts {
 public:
  static Fonts& Get();
  // The font file chosen for a face, or "" when none.
  std::string FileFor(const std::string& pattern);
  bool Measure(std::string_view utf8, const std::string& pattern, int pixelSize, int tracking, TextSize& out);
  // Draws with the baseline at y; false when the face cannot be loaded.
  bool Draw(Image& img, float x, float baseline, std::string_view utf8, const std::string& pattern, int pixelSize,
            int tracking, std::uint32_t colour);
  ~Fonts();

 private:
  Fonts() = default;
  plat::font::Face* FaceFor(const std::string& pattern, int pixelSize);
  std::map<std::string, std::unique_ptr<plat::font::Face>> faces_;
};

class Painter {
 public:
  Painter(Image& img, const Palette& palette) : img_(img), pal_(palette) {}

  // Primitive operations; colours blend over what is there.
  void Clear(std::uint32_t argb);  // replaces every pixel
  void Fill(int x, int y, int w, int h, std::uint32_t argb);
  void Replace(int x, int y, int w, int h, std::uint32_t argb);  // no blending
  void GradientV(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom);
  void GradientH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right);
  void Frame(int x, int y, int w, int h, int thickness, std::uint32_t argb);
  // Raised edges: light along the top and left, dark along the bottom and right.
  void Bevel(int x, int y, int w, int h, int width, std::uint32_t light, std::uint32_t dark);
  void Polygon(const std::vector<PointF>& points, std::uint32_t argb);
  // The polygon with an edge of `edge` one pixel wide around it (pointers, arrows).
  void OutlinedPolygon(const std::vector<PointF>& points, std::uint32_t fill, std::uint32_t edge);
  void Line(float x0, float y0, float x1, float y1, float width, std::uint32_t argb);
  void Disc(float cx, float cy, float r, std::uint32_t argb);
  void Ring(float cx, float cy, float r, float width, std::uint32_t argb);
  // Fine deterministic grain: brightness varies by up to `amount` (0..255).
  void Grain(int x, int y, int w, int h, int amount, std::uint32_t seed);
  // Lines every `step` pixels across and down, starting at the rectangle's corner.
  void Grid(int x, int y, int w, int h, int step, std::uint32_t argb);
  // Closed wavy rings around (cx, cy) like the height lines of a map: `count`
  // rings from radius r0, `step` apart, bent by up to `wobble` pixels.
  void Contours(float cx, float cy, float r0, float step, int count, float wobble, std::uint32_t seed, float width,
                std::uint32_t argb);
  // Copies a rectangle of the picture to another place (no blending).
  void Copy(int sx, int sy, int w, int h, int dx, int dy);
  // Moves the colours of a rectangle towards grey and darkens them (disabled looks).
  void Desaturate(int x, int y, int w, int h, float amount, float darken);
  // Diagonal hatching of faint lines, `step` pixels apart.
  void Hatch(int x, int y, int w, int h, int step, std::uint32_t argb);
  bool Text(int x, int y, int w, int h, std::string_view utf8, const std::string& face, int size, int tracking,
            std::uint32_t argb, Align align, bool shadow);

  // House style.
  void Panel(int x, int y, int w, int h);  // raised olive plate with rivets
  void Inset(int x, int y, int w, int h);  // sunken dark well (text areas, tracks)
  void TitleBar(int x, int y, int w, int h, std::string_view label);
  // States: 0 normal, 1 lit (hover / pressed look), 2 pressed (pushed in), 3 disabled.
  void Button(int x, int y, int w, int h, std::string_view label, int state);
  void Field(int x, int y, int w, int h, bool focused);
  void Rivet(float cx, float cy, float r);

  // Lowers tracking, then size, until the label fits `width`.
  static void FitText(std::string_view label, const std::string& face, int width, int& size, int& tracking);

  const Palette& palette() const { return pal_; }
  Image& image() { return img_; }

 private:
  Image& img_;
  const Palette& pal_;
};

}  // namespace demo
