// sqtool level map: a top view of a level's collision in the house colours:
// floors shaded by height and material, walls and doors as dark and amber
// strokes, marks as dots, and a planned path.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <set>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "collision/PathPlanner.h"
#include "demo/Image.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {
namespace {

using demo::Argb;
using demo::Image;

// The scale is fixed, so the picture's size follows the level's: 10 units make 80 pixels.
constexpr float kPixelsPerUnit = 8;

// The low 28 bits select the colour and the upper four are ignored: 0x10000004 gives entry 4. A
// word of -1 and numbers from 15 up fall back to entry 0, so the table is never read past its end.
std::uint32_t MaterialColour(std::int32_t word) {
  static const std::uint32_t kColours[15] = {
      Argb(255, 120, 120, 110), Argb(255, 115, 122, 126), Argb(255, 139, 110, 70),  Argb(255, 150, 146, 130),
      Argb(255, 92, 120, 64),   Argb(255, 150, 190, 200), Argb(255, 80, 82, 80),    Argb(255, 170, 140, 90),
      Argb(255, 95, 104, 66),   Argb(255, 150, 190, 200), Argb(255, 190, 170, 120), Argb(255, 140, 135, 120),
      Argb(255, 60, 90, 120),   Argb(255, 128, 132, 108), Argb(255, 70, 110, 50)};
  const std::uint32_t m = std::uint32_t(word) & 0x0FFFFFFF;
  return word == -1 || m >= 15 ? kColours[0] : kColours[m];
}

// A picture seen from above, with x to the right and z upwards. The drawing methods take pixel
// positions, already passed through Px and Py, and drop what lies outside the image. They
// overwrite what is there, so the order of the calls decides what stays visible.
struct Canvas {
  Image img;
  float x0 = 0, z1 = 0;  // world at the top-left pixel corner
  float Px(float x) const { return (x - x0) * kPixelsPerUnit; }
  // Image rows grow downwards while z grows upwards, so z is measured from the top edge: with z1 =
  // 10, z = 8 lands on row 16.
  float Py(float z) const { return (z1 - z) * kPixelsPerUnit; }

  // Goes over the pixels of the triangle's bounding box and paints those whose three edge weights
  // are all non-negative.
  void Fill(const Point2 p[3], std::uint32_t c) {
    const float minx = std::fmin(p[0].x, std::fmin(p[1].x, p[2].x)),
                maxx = std::fmax(p[0].x, std::fmax(p[1].x, p[2].x));
    const float miny = std::fmin(p[0].y, std::fmin(p[1].y, p[2].y)),
                maxy = std::fmax(p[0].y, std::fmax(p[1].y, p[2].y));
    // Twice the signed area. Dividing the weights by it cancels its sign, so both windings fill
    // alike.
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    // A triangle seen edge-on has no area here and would divide by zero below.
    if (std::fabs(area) < 1e-6f) return;
    for (int y = std::max(0, int(std::floor(miny))); y <= std::min(img.height - 1, int(std::ceil(maxy))); ++y)
      for (int x = std::max(0, int(std::floor(minx))); x <= std::min(img.width - 1, int(std::ceil(maxx))); ++x) {
        // The pixel's centre is tested, and an edge counts as inside, so two triangles that share
        // an edge leave no gap between them.
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        float w[3];
        for (int i = 0; i < 3; ++i) {
          const Point2 &a = p[(i + 1) % 3], &b = p[(i + 2) % 3];
          w[i] = ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) / area;
        }
        if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) img.At(x, y) = c;
      }
  }
  // Stamps a small disc every half pixel or so along the line: a length of 10 takes 20 steps. For
  // width 3 the radius is 2 and the limit 2.5, which makes a 3 x 3 block.
  void Line(Point2 a, Point2 b, std::uint32_t c, float width) {
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    // At least one step, or a line of no length would divide by zero in `t`.
    const int steps = std::max(1, int(len * 2));
    const int r = int(std::ceil(width / 2));
    for (int s = 0; s <= steps; ++s) {
      const float t = float(s) / float(steps);
      const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          if (float(dx * dx + dy * dy) > width * width / 4 + 0.25f) continue;
          // floor, not a plain cast: a cast would turn -0.5 into 0 and pull points from outside
          // onto the first column or row.
          const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
          if (px >= 0 && py >= 0 && px < img.width && py < img.height) img.At(px, py) = c;
        }
    }
  }
  // The added r rounds the disc out: r = 0 is a single pixel, r = 1 a full 3 x 3 block, and r = 4
  // takes in offset (4, 2), as 16 + 4 = 20 is just within the limit.
  void Dot(Point2 p, std::uint32_t c, int r) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int x = int(std::floor(p.x)) + dx, y = int(std::floor(p.y)) + dy;
        if (dx * dx + dy * dy <= r * r + r && x >= 0 && y >= 0 && x < img.width && y < img.height) img.At(x, y) = c;
      }
  }
};

}  // namespace

// Reads the options, loads the level, opens the doors, plans the path, then paints from the lowest
// things to the highest with the path on top. A level or a door that cannot be found ends with 2
// before anything is written. A path that cannot be planned is only reported: the map is still
// drawn and the result is still 0.
int LevelMap(const Args& args, std::ostream& out, std::ostream& err) {
  static const std::string kUsage =
      std::string("usage: sqtool level map LEVEL OUT.png [--path x y z x y z] [--open DOOR]... [--cut Y]\n") +
      kLevelForms + ".\n";
  // The comma expression writes the usage and then yields 2 as the exit code.
  if (args.size() < 4) return err << kUsage, 2;
  bool withPath = false;
  Vec3 from, to;
  std::vector<int> open;
  // NaN stands for "not given", since any ordinary number, 0 and negatives included, is a usable
  // height.
  float cut = NAN;
  for (std::size_t i = 4; i < args.size(); ++i) {
    float v[6];
    // Needs six more words after the option. With fewer, none of the branches matches and the
    // usage is shown.
    if (args[i] == "--path" && i + 6 < args.size()) {
      for (int k = 0; k < 6; ++k)
        if (!AnyFloat(args[++i], v[k])) return err << kUsage, 2;
      from = {v[0], v[1], v[2]}, to = {v[3], v[4], v[5]};
      withPath = true;
    } else if (args[i] == "--open" && i + 1 < args.size() && AnyFloat(args[++i], v[0])) {
      // Read as a float and cut to a whole number, so 2.9 means door 2.
      open.push_back(int(v[0]));
    } else if (args[i] == "--cut" && i + 1 < args.size() && AnyFloat(args[++i], v[0])) {
      cut = v[0];
    } else {
      return err << kUsage, 2;
    }
  }
  HeadlessWorld w;
  if (!LoadLevelArg(args[2], DefaultGameFolder(), w, err)) return 2;
  // Done before the path is planned and the triangles are gathered, so both use the level with
  // these doors switched.
  for (int d : open)
    if (!w.SwitchDoor(d)) return err << "sqtool: the level has no door " << d << "\n", 2;
  PlannedPath path;
  if (withPath && !PlanPath(w, from, to, path)) err << "sqtool: no path between the two points\n";

  // The area: the marks (or the level) with a margin.
  float x0 = -w.m_Extent, x1 = w.m_Extent, z0 = -w.m_Extent, z1 = w.m_Extent;
  if (w.m_Marks) {
    // Reversed bounds, so the first mark replaces all four.
    x0 = z0 = 1e30f, x1 = z1 = -1e30f;
    for (CPList* n = w.m_Marks; n; n = n->next) {
      const Vec3 c = n->mark->Centre();
      x0 = std::fmin(x0, c.x), x1 = std::fmax(x1, c.x), z0 = std::fmin(z0, c.z), z1 = std::fmax(z1, c.z);
    }
    // The margin also keeps the picture from being empty: a single mark gives 4 x 4 units, or 32 x
    // 32 pixels.
    x0 -= 2, z0 -= 2, x1 += 2, z1 += 2;
  }
  if (std::isnan(cut)) {
    // Raised to 2.5 above the highest end of a leg, so that an upper floor on the path is shown: a
    // leg at height 3 gives 5.5. Legs at 0.4 or lower leave it at 2.9.
    cut = 2.9f;
    for (const PlannedLeg& l : path.legs) cut = std::fmax(cut, std::fmax(l.from.y, l.to.y) + 2.5f);
  }
  Canvas cv;
  cv.x0 = x0, cv.z1 = z1;
  // A side ends at 2048 pixels, or 256 units. The scale stays as it is, so on a larger area the
  // map covers the part nearest the left and top edges.
  cv.img = Image(std::min(2048, int((x1 - x0) * kPixelsPerUnit)), std::min(2048, int((z1 - z0) * kPixelsPerUnit)),
                 Argb(255, 27, 30, 18));

  // Every triangle once, lowest first, cut above `cut`.
  std::vector<const CollideTri*> tris;
  // A triangle can be listed in more than one grid cell; the set lets only its first appearance
  // through.
  std::set<const CollideTri*> seen;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (const auto& l : w.m_Grid[x][z].lists)
        for (int i = 0; i < l.count; ++i)
          if (l.slots[i] && seen.insert(l.slots[i]).second) tris.push_back(l.slots[i]);
  auto top = [](const CollideTri* t) { return std::fmax(t->c0->y, std::fmax(t->c1->y, t->c2->y)); };
  auto bottom = [](const CollideTri* t) { return std::fmin(t->c0->y, std::fmin(t->c1->y, t->c2->y)); };
  // Higher triangles come later and cover lower ones. The uid settles equal heights, so the same
  // level always paints in the same order.
  std::stable_sort(tris.begin(), tris.end(), [&](const CollideTri* a, const CollideTri* b) {
    return top(a) < top(b) || (top(a) == top(b) && a->uid < b->uid);
  });
  for (const CollideTri* t : tris) {
    // Only a triangle that lies wholly above the cut is left out; a wall that starts below it and
    // rises past it is still drawn.
    if (bottom(t) > cut) continue;
    const Vec3* c[3] = {t->c0, t->c1, t->c2};
    Point2 p[3];
    for (int i = 0; i < 3; ++i) p[i] = {cv.Px(c[i]->x), cv.Py(c[i]->z)};
    // Steep faces shrink to slivers or lines from above, where Fill would paint little or nothing,
    // so they are stroked instead. With a unit normal, 0.3 puts the limit at a slope of about 72
    // degrees; fabs treats faces turned down like those turned up.
    if (std::fabs(t->normal->y) > 0.3f) {
      // Higher is lighter: a top at 0 gives 0.75, at 3 gives 0.93, and from 7.5 up it stays at
      // 1.2.
      const float shade = std::clamp(0.75f + top(t) * 0.06f, 0.5f, 1.2f);
      const std::uint32_t m = MaterialColour(t->material);
      const std::uint32_t col =
          Argb(255, std::min(255, int(float(demo::RedOf(m)) * shade)),
               std::min(255, int(float(demo::GreenOf(m)) * shade)), std::min(255, int(float(demo::BlueOf(m)) * shade)));
      cv.Fill(p, col);
    } else {
      // Tested before the material, so a see-through door still gets the door colour.
      const bool door = t->owner && t->owner->m_SwitchIndex >= 0;
      const std::uint32_t col = door                      ? Argb(255, 216, 162, 58)
                                : t->SeeThroughMaterial() ? Argb(255, 169, 175, 178)
                                                          : Argb(255, 13, 15, 9);
      for (int i = 0; i < 3; ++i) cv.Line(p[i], p[(i + 1) % 3], col, door ? 2.5f : 2.0f);
    }
  }
  for (CPList* n = w.m_Marks; n; n = n->next) {
    const Vec3 c = n->mark->Centre();
    if (c.y < cut) cv.Dot({cv.Px(c.x), cv.Py(c.z)}, Argb(255, 230, 220, 185), 0);
  }
  // Painted last so that no floor covers the path: the legs first, then their joints, then the
  // start in green and the goal in red over both.
  if (path.found) {
    for (const PlannedLeg& l : path.legs)
      cv.Line({cv.Px(l.from.x), cv.Py(l.from.z)}, {cv.Px(l.to.x), cv.Py(l.to.z)},
              l.ladder ? Argb(255, 90, 200, 255) : Argb(255, 255, 210, 60), 3);
    for (const PlannedLeg& l : path.legs) cv.Dot({cv.Px(l.to.x), cv.Py(l.to.z)}, Argb(255, 255, 255, 255), 1);
    cv.Dot({cv.Px(from.x), cv.Py(from.z)}, Argb(255, 80, 220, 80), 4);
    cv.Dot({cv.Px(to.x), cv.Py(to.z)}, Argb(255, 230, 70, 60), 4);
  }
  const std::vector<std::uint8_t> png = demo::EncodePng(cv.img);
  std::ofstream f(args[3], std::ios::binary);
  // A file that could not be opened fails here as well, so one test covers both cases.
  if (!f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()))) {
    err << "sqtool: cannot write " << args[3] << "\n";
    return 1;
  }
  out << args[3] << ": " << cv.img.width << " x " << cv.img.height;
  if (path.found) out << ", path of " << path.legs.size() << " legs, cost " << path.total;
  out << "\n";
  return 0;
}

}  // namespace sqtool
