/*
 * Turns planar face regions of the level meshes into rectangles of lightmap texels and packs them
 * onto pages. LayoutCharts projects a region onto two axes in its plane, sizes its chart and
 * lowers the density of the whole mesh until its charts fit, then places the meshes, largest
 * first. ChartTexel and ChartPoint work from the centre, axes, density and page position stored
 * there, so they are of use only after the packing. The sorts are stable, so ties keep their input
 * order and equal input gives an equal layout.
 */
#include "level/LevelCharts.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"

namespace level {

namespace {

// The place for a page's next chart: x runs along the open shelf, y is where that shelf starts and
// height is its tallest chart so far.
struct Shelf {
  int page = 0, x = 0, y = 0, height = 0;
};

// Packs a mesh's charts on one page from `start`; false when they do not fit.
bool PackMesh(std::vector<LevelChart*>& charts, int usable, Shelf& at) {
  Shelf s = at;
  for (LevelChart* c : charts) {
    // With 256 usable texels, a chart 14 wide at x 250 would end at 264, so it opens a new shelf
    // past the tallest chart of this one.
    if (s.x + c->rec.w > usable) s.x = 0, s.y += s.height, s.height = 0;
    if (s.y + c->rec.h > usable) return false;
    c->rec.page = s.page, c->rec.u = s.x, c->rec.v = s.y;
    s.x += c->rec.w;
    s.height = std::max(s.height, c->rec.h);
  }
  // Only a mesh that fitted whole moves the page's position. A failed try leaves the page as it
  // was, and the next try overwrites the positions it wrote.
  at = s;
  return true;
}

}  // namespace

const LevelMesh& ChartMesh(const LevelChart& chart, const std::vector<LevelMesh>& meshes) {
  const LevelMesh& m = meshes[std::size_t(chart.mesh)];
  return chart.state == 0 ? m : m.second[0];
}

// The chart's centre falls on the middle of its rectangle: with rec.u 10 and rec.w 14 it lands on
// 17, and a point one unit along the x axis at density 4 on 21. Distance off the plane is dropped.
Point2 ChartTexel(const LevelChart& c, const Vec3& p) {
  const Vec3 q = p - c.centre;
  return {float(c.rec.u) + float(c.rec.w) / 2 + Dot(q, c.u) * c.density,
          float(c.rec.v) + float(c.rec.h) / 2 + Dot(q, c.w) * c.density};
}

Vec3 ChartPoint(const LevelChart& c, float s, float t) {
  return c.centre + c.u * ((s - float(c.rec.u) - float(c.rec.w) / 2) / c.density) +
         c.w * ((t - float(c.rec.v) - float(c.rec.h) / 2) / c.density);
}

bool LayoutCharts(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, ChartLayout& out, std::string& error) {
  out = ChartLayout{};
  const int usable = desc.doubleRes ? desc.dim : std::min(desc.dim, 256);
  // Charts of one mesh (state) in a group; the group's density shrinks until it fits a page.
  struct Group {
    int mesh, state;
    std::vector<std::size_t> charts;
    int area = 0;
  };
  std::vector<Group> groups;
  auto addMesh = [&](const LevelMesh& m, int meshIndex, int state) {
    Group g{meshIndex, state, {}, 0};
    float density = desc.lightmapDensity;
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::vector<LevelChart> made;
      int area = 0;
      bool tooBig = false;
      for (std::size_t ri = 0; ri < m.regions.size(); ++ri) {
        const FaceRegion& r = m.regions[ri];
        if (r.tris.empty()) continue;
        const Vec3 n = Vec3Normalize(r.normal);
        // The horizontal tangent n.z, 0, -n.x shrinks to nothing as the normal turns upright, so
        // floors and ceilings start from world x instead.
        Vec3 u = std::fabs(n.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{n.z, 0, -n.x};
        u = Vec3Normalize(u - n * Dot(u, n));
        const Vec3 w = Vec3Normalize(Cross(u, n));
        const Vec3 origin = m.tris[std::size_t(r.tris[0])].c[0];
        float u0 = 1e30f, u1 = -1e30f, w0 = 1e30f, w1 = -1e30f;
        for (int ti : r.tris)
          for (const Vec3& c : m.tris[std::size_t(ti)].c) {
            const Vec3 q = c - origin;
            u0 = std::fmin(u0, Dot(q, u)), u1 = std::fmax(u1, Dot(q, u));
            w0 = std::fmin(w0, Dot(q, w)), w1 = std::fmax(w1, Dot(q, w));
          }
        LevelChart c;
        c.mesh = meshIndex, c.state = state, c.region = int(ri);
        c.u = u, c.w = w, c.normal = n, c.density = density;
        // A region 3 units wide at density 4 takes 12 texels and 2 of padding, one at each side;
        // no chart is narrower than 4.
        c.rec.w = std::max(2, int(std::ceil((u1 - u0) * density)) + 2);
        c.rec.h = std::max(2, int(std::ceil((w1 - w0) * density)) + 2);
        if (c.rec.w > usable || c.rec.h > usable) tooBig = true;
        area += c.rec.w * c.rec.h;
        c.centre = origin + u * ((u0 + u1) / 2) + w * ((w0 + w1) / 2);
        LMPlaneFrame& f = c.rec.frame;
        f.m[0] = f.m[1] = 0;
        f.m[2] = 1, f.m[3] = 0, f.m[4] = 0, f.m[5] = 1;  // texel x along local x, texel y along local z
        f.m[6] = float(c.rec.w) / (2 * density);
        f.m[7] = float(c.rec.h) / (2 * density);
        f.matrix = Matrix4::Identity();
        for (int k = 0; k < 3; ++k) {
          f.matrix.m[0][k] = (&u.x)[k];
          f.matrix.m[1][k] = (&n.x)[k];
          f.matrix.m[2][k] = (&w.x)[k];
          f.matrix.m[3][k] = (&c.centre.x)[k];
        }
        c.rec.normal = n;
        made.push_back(c);
      }
      // A shelf packer wastes space; a mesh whose charts cover more than half a page gets less density.
      if (!tooBig && area <= usable * usable / 2) {
        for (LevelChart& c : made) {
          // Indexes, not pointers, because out.charts still grows and may move its elements.
          g.charts.push_back(out.charts.size());
          out.charts.push_back(c);
        }
        g.area = area;
        break;
      }
      // Each try cuts the sides to 0.7 and so the area to about half, padding apart.
      density *= 0.7f;
    }
    groups.push_back(std::move(g));
  };
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    addMesh(meshes[i], int(i), 0);
    if (!meshes[i].second.empty()) addMesh(meshes[i].second[0], int(i), 1);
  }
  // Largest meshes first; each mesh on the first page with room for all its charts.
  std::vector<std::size_t> order(groups.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return groups[a].area > groups[b].area; });
  std::vector<Shelf> pages;
  out.meshPage.assign(meshes.size(), -1);
  out.secondPage.assign(meshes.size(), -1);
  for (std::size_t gi : order) {
    Group& g = groups[gi];
    std::vector<LevelChart*> charts;
    for (std::size_t ci : g.charts) charts.push_back(&out.charts[ci]);
    // Tall charts first, so that those sharing a shelf are of similar height and waste little of
    // it.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const LevelChart* a, const LevelChart* b) { return a->rec.h > b->rec.h; });
    bool placed = false;
    for (Shelf& s : pages)
      if (PackMesh(charts, usable, s)) {
        placed = true;
        break;
      }
    if (!placed) {
      pages.push_back(Shelf{int(pages.size()), 0, 0, 0});
      if (pages.size() > std::size_t(LMPlane::kMaxPages) || !PackMesh(charts, usable, pages.back())) {
        error = "the lightmap charts need more than 32 pages of " + std::to_string(desc.dim);
        return false;
      }
    }
    // PackMesh puts a whole group on one page, so the first chart speaks for all; a group without
    // charts gets -1.
    const int page = charts.empty() ? -1 : charts.front()->rec.page;
    (g.state == 0 ? out.meshPage : out.secondPage)[std::size_t(g.mesh)] = page;
  }
  for (std::size_t i = 0; i < out.charts.size(); ++i) out.charts[i].rec.id = std::uint32_t(i);
  out.pages = int(pages.size());
  return true;
}

}  // namespace level
