// Dynamic lights painted into the lightmap pages: the planes a light reaches,
// found through the level grid, and the texels of each plane's rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "collision/CollisionWorld.h"
#include "collision/LMPlane.h"
#include "core/Frustum.h"
#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/Texture.h"
#include "world/DynamicLight.h"
#include "world/LightSource.h"

namespace d3d = plat::d3d;

namespace {

// Texels of a locked rectangle as 16-bit channels (A collects light beyond full scale).
struct Channels {
  int r, g, b, a;
};

// A view of memory held by a lock: it owns nothing and is good only until UnlockRect. Rows are
// found by the pitch, since a row may be longer than its texels.
class LockedRect {
 public:
  LockedRect(const d3d::D3DLOCKED_RECT& l, bool sixteen)
      : base_(static_cast<std::uint8_t*>(l.pBits)), pitch_(l.Pitch), sixteen_(sixteen) {}
  int Bytes() const { return sixteen_ ? 2 : 4; }
  std::uint8_t* Row(int y) const { return base_ + std::ptrdiff_t(y) * pitch_; }
  Channels Read(int x, int y) const {
    if (sixteen_) {
      std::uint16_t v;
      std::memcpy(&v, Row(y) + x * 2, 2);
      // A 4-bit 15 becomes 61440, not 65535; Write shifts by the same 12 bits, so an unlit texel
      // comes back unchanged.
      return {(v >> 8 & 15) * 4096, (v >> 4 & 15) * 4096, (v & 15) * 4096, (v >> 12 & 15) * 4096};
    }
    std::uint32_t v;
    std::memcpy(&v, Row(y) + x * 4, 4);
    return {int(v >> 16 & 255) * 256, int(v >> 8 & 255) * 256, int(v & 255) * 256, int(v >> 24) * 256};
  }
  void Write(int x, int y, const Channels& c) const {
    if (sixteen_) {
      // Nothing is masked here, so each channel must lie in 0..65535; 65536 would carry into the
      // neighbouring field.
      const std::uint16_t v = std::uint16_t((c.a >> 12) << 12 | (c.r >> 12) << 8 | (c.g >> 12) << 4 | c.b >> 12);
      std::memcpy(Row(y) + x * 2, &v, 2);
    } else {
      const std::uint32_t v = std::uint32_t(c.a >> 8) << 24 | std::uint32_t(c.r >> 8) << 16 |
                              std::uint32_t(c.g >> 8) << 8 | std::uint32_t(c.b >> 8);
      std::memcpy(Row(y) + x * 4, &v, 4);
    }
  }

 private:
  std::uint8_t* base_;
  int pitch_;
  bool sixteen_;
};

// Adds the light's share to a texel: each channel capped at full scale, its
// excess offered to A; A becomes the mean of the three offers.
void AddLight(Channels& c, const LightSource& l, float i) {
  int* ch[3] = {&c.r, &c.g, &c.b};
  int offers = 0;
  for (int k = 0; k < 3; ++k) {
    const int add = int(i * l.Diffuse[k] * 65535.0f);
    int v = *ch[k] + std::max(add, 0);
    const int excess = v > 65535 ? v - 65535 : 0;
    *ch[k] = std::min(v, 65535);
    // Reads the old A for each channel, as c.a changes only after the loop. With A at 0 and red
    // going from 60000 to 70000, red stays at 65535, its excess of 4465 is the one non-zero offer
    // and A becomes 1488.
    offers += std::min(65535, c.a + excess);
  }
  c.a = offers / 3;
}

// Takes page coordinates: subtracting p.x and p.y gives the texel within the plane, and the half
// step moves from its corner to its middle.
Vec3 TexelCentre(const LMPlane& p, int x, int y) {
  return p.origin + p.uStep * (float(x) - p.x + 0.5f) + p.vStep * (float(y) - p.y + 0.5f);
}

// Must run before the first Write to the rectangle. The edges are inclusive, hence the + 1, and
// rows are packed without the page's pitch. A non-empty `saved` is also the mark by which
// PaintIntoLevel keeps a rectangle.
void SaveTexels(const LockedRect& page, PaintRect& r) {
  const int w = r.right - r.left + 1, bytes = page.Bytes();
  r.saved.resize(std::size_t(w) * std::size_t(r.bottom - r.top + 1) * std::size_t(bytes));
  for (int y = r.top; y <= r.bottom; ++y)
    std::memcpy(r.saved.data() + std::size_t(y - r.top) * std::size_t(w * bytes), page.Row(y) + r.left * bytes,
                std::size_t(w * bytes));
}

// Point light: only the circle the light's sphere cuts from the plane.
void PaintPoint(const LockedRect& page, d3d::Texture* tex, PaintRect& r, const LightSource& l) {
  const LMPlane& p = *r.plane;
  const Vec3 q = l.Position - p.origin;
  const float uc = Dot(q, p.uAxis), vc = Dot(q, p.vAxis), n = Dot(q, p.normal);
  // Radius of the circle by Pythagoras: range 5 at distance 3 gives 4. The max keeps the root from
  // a negative number.
  const float rho = std::sqrt(std::max(l.Range * l.Range - n * n, 0.0f));
  if (p.uSize <= 0 || p.vSize <= 0) return;
  // uc counts texels from the plane's edge, and rho / uSize turns the radius into texels. A circle
  // that starts before the plane leaves the plane's own edge in place, so the box can only shrink.
  if (uc - rho / p.uSize > 0) r.left = std::max(r.left, int(uc - rho / p.uSize + p.x));
  if (vc - rho / p.vSize > 0) r.top = std::max(r.top, int(vc - rho / p.vSize + p.y));
  r.right = std::min(r.right, int(uc + rho / p.uSize + p.x));
  r.bottom = std::min(r.bottom, int(vc + rho / p.vSize + p.y));
  if (r.right < r.left || r.bottom < r.top) return;
  const d3d::RECT dirty{r.left, r.top, r.right + 1, r.bottom + 1};
  tex->AddDirtyRect(&dirty);
  SaveTexels(page, r);
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const Vec3 toLight = l.Position - TexelCentre(p, x, y);
      const float d = Vec3Length(toLight);
      if (!(d < l.Range) || d <= 0) continue;
      const float c = Dot(toLight / d, p.normal);
      if (c <= 0) continue;
      Channels t = page.Read(x, y);
      // Cosine times linear falloff: range 10, distance 5 and light straight above the texel give
      // 0.5.
      AddLight(t, l, c * (l.Range - d) / l.Range);
      page.Write(x, y, t);
    }
}

// Spot light: the cone's footprint on the plane, then only the texels it lit.
void PaintSpot(const LockedRect& page, d3d::Texture* tex, PaintRect& r, const LightSource& l,
               const Vec3 (&frustum)[5]) {
  const LMPlane& p = *r.plane;
  if (p.width > 4 || p.height > 4) {
    float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
    bool any = false;
    // Stretches the box to the point where the edge from a to b meets the plane; an edge without a
    // hit adds nothing.
    auto take = [&](const Vec3& a, const Vec3& b) {
      Vec3 hit;
      if (!p.IntersectLine(a, b - a, hit)) return;
      const Vec3 q = hit - p.origin;
      const float u = Dot(q, p.uAxis), v = Dot(q, p.vAxis);
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
      any = true;
    };
    for (int i = 1; i <= 4; ++i) take(frustum[0], frustum[i]);
    for (int i = 1; i <= 4; ++i) take(frustum[i], frustum[i % 4 + 1]);
    if (!any) return;
    if (u0 > 0) r.left = std::max(r.left, int(std::floor(u0) + p.x));
    if (v0 > 0) r.top = std::max(r.top, int(std::floor(v0) + p.y));
    r.right = std::min(r.right, int(std::ceil(u1 + p.x)));
    r.bottom = std::min(r.bottom, int(std::ceil(v1 + p.y)));
    if (r.right < r.left || r.bottom < r.top) return;
  }
  SaveTexels(page, r);
  const float phi = std::max(l.Phi, kLightMinPhi);
  const Vec3 dir = Vec3Normalize(l.Direction);
  int lx0 = 1 << 30, ly0 = 1 << 30, lx1 = -1, ly1 = -1;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const Vec3 toLight = l.Position - TexelCentre(p, x, y);
      const float d = Vec3Length(toLight);
      if (!(d < l.Range) || d <= 0) continue;
      const float c = Dot(toLight / d, p.normal);
      if (c <= 0) continue;
      // Rounding can push the product just past 1, where acos gives NaN. The minus turns the
      // texel-to-light vector round to run along the beam.
      const float a = std::acos(std::clamp(-Dot(toLight / d, dir), -1.0f, 1.0f));
      if (a > phi) continue;
      // Full inside Theta, falling to 0 at phi: Theta 0.2, phi 0.6 and an angle of 0.4 give 0.5.
      // The second test avoids dividing by zero when the two are equal.
      const float f = (a <= l.Theta || phi <= l.Theta) ? 1.0f : 1 - (a - l.Theta) / (phi - l.Theta);
      const float i = f * c * (l.Range - d) / l.Range;
      if (!(i > 1.0f / 255)) continue;
      Channels t = page.Read(x, y);
      AddLight(t, l, i);
      page.Write(x, y, t);
      lx0 = std::min(lx0, x), ly0 = std::min(ly0, y), lx1 = std::max(lx1, x), ly1 = std::max(ly1, y);
    }
  // No texel passed the tests and the page is unchanged, so emptying the copy makes PaintIntoLevel
  // drop the rectangle.
  if (lx1 < 0) {
    r.saved.clear();
    return;
  }
  // Keep only the texels under the lit box.
  const int bytes = page.Bytes(), oldW = r.right - r.left + 1, w = lx1 - lx0 + 1;
  // Example: a box over columns 10 to 19, lit only in 12 to 15, keeps 4 of its 10 texels per row,
  // starting 2 in.
  std::vector<std::uint8_t> cut(std::size_t(w) * std::size_t(ly1 - ly0 + 1) * std::size_t(bytes));
  for (int y = ly0; y <= ly1; ++y)
    std::memcpy(
        cut.data() + std::size_t(y - ly0) * std::size_t(w * bytes),
        r.saved.data() + (std::size_t(y - r.top) * std::size_t(oldW) + std::size_t(lx0 - r.left)) * std::size_t(bytes),
        std::size_t(w * bytes));
  r.saved.swap(cut);
  // Must change together with `saved`, whose row length follows from these edges.
  r.left = lx0, r.top = ly0, r.right = lx1, r.bottom = ly1;
  const d3d::RECT dirty{r.left, r.top, r.right + 1, r.bottom + 1};
  tex->AddDirtyRect(&dirty);
}

}  // namespace

// Gathers the planes first, then locks each page once and paints all its rectangles. For a spot,
// dl.cone must already be filled in, while dl.frustum is set here. dl.pages is added to, not
// cleared, so rectangles left from an earlier call would be painted again.
void PaintIntoLevel(DynamicLight& dl) {
  CollisionWorld* world = CurrentCollisionWorld();
  const LightSource& l = *dl.light;
  if (!world || !world->m_Grid || l.Range <= 0) return;
  const bool spot = l.Type == kLightSpot;
  float x0 = l.Position.x - l.Range, x1 = l.Position.x + l.Range;
  float z0 = l.Position.z - l.Range, z1 = l.Position.z + l.Range;
  Quad quad;
  if (spot) {
    const Vec3 d = Vec3Normalize(l.Direction);
    const Vec3 h = d.y >= 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 a1 = Cross(d, h), a2 = Cross(d, a1);
    const Vec3 f = l.Position + d * l.Range;
    // Sideways reach of the far corners. The cap at 1.55 keeps the angle short of a right angle,
    // where the tangent runs off to infinity.
    const float t = l.Range * std::tan(std::min(std::max(l.Phi, kLightMinPhi), 1.55f));
    dl.frustum[0] = l.Position;
    dl.frustum[1] = f + (a1 + a2) * t;
    dl.frustum[2] = f + (a1 - a2) * t;
    dl.frustum[3] = f + (-a1 - a2) * t;
    dl.frustum[4] = f + (-a1 + a2) * t;
    x0 = x1 = l.Position.x, z0 = z1 = l.Position.z;
    for (const Vec3& p : dl.frustum)
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
  }
  const std::uint32_t stamp = world->NextQueryStamp();
  for (int cx = world->CellOf(x0); cx <= world->CellOf(x1); ++cx)
    for (int cz = world->CellOf(z0); cz <= world->CellOf(z1); ++cz)
      for (CollisionWorld::PlaneLink* link = world->m_Grid[cx][cz].planes; link; link = link->next) {
        LMPlane* p = link->plane;
        // A plane can hang in several cells; the stamp lets each query look at it once, even when
        // it is then rejected.
        if (!p || p->stamp == stamp || p->page >= kLightmapPages) continue;
        p->stamp = stamp;
        if (spot) {
          if (!(Dot(p->normal, dl.cone.axis) < dl.cone.cosHalf)) continue;
          if (!(p->DistanceSquaredTo(l.Position) < dl.cone.rangeSq)) continue;
          quad = {p->origin, p->uStep * p->width, p->vStep * p->height};
          if (!ConeVsQuad(quad, dl.cone)) continue;
        } else {
          const float n = Dot(l.Position - p->origin, p->normal);
          // The light must be in front of the plane and nearer than its range, so PaintPoint has a
          // real circle to work with.
          if (!(n >= 0 && n < l.Range)) continue;
        }
        PaintRect r;
        r.left = int(p->x), r.top = int(p->y);
        // Inclusive edges: x 8 and width 4 give 8 to 11.
        r.right = int(p->x + p->width) - 1, r.bottom = int(p->y + p->height) - 1;
        r.plane = p;
        auto& list = dl.pages[p->page];
        list.insert(list.begin(), std::move(r));
      }
  const bool sixteen = LightmapPagesAre16Bit();
  for (int page = 0; page < kLightmapPages; ++page) {
    std::vector<PaintRect>& rects = dl.pages[page];
    if (rects.empty()) continue;
    Texture* t = GetLightmapTexture(page);
    d3d::Texture* tex = t ? t->deviceTexture : nullptr;
    d3d::D3DLOCKED_RECT locked{};
    if (!tex || d3d::Failed(tex->LockRect(0, &locked, nullptr, d3d::D3DLOCK_NOSYSLOCK)) || !locked.pBits) {
      rects.clear();
      continue;
    }
    d3d::D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    const LockedRect lr(locked, sixteen);
    for (PaintRect& r : rects) {
      // Nothing is written outside the page.
      r.left = std::max(r.left, 0), r.top = std::max(r.top, 0);
      r.right = std::min(r.right, int(desc.Width) - 1), r.bottom = std::min(r.bottom, int(desc.Height) - 1);
      if (r.right < r.left || r.bottom < r.top) continue;
      if (spot)
        PaintSpot(lr, tex, r, l, dl.frustum);
      else
        PaintPoint(lr, tex, r, l);
    }
    tex->UnlockRect(0);
    // Drops rectangles that were clipped away, missed by the light or, for a spot, left unlit; the
    // ones kept hold the texels from before the light.
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const PaintRect& r) { return r.saved.empty(); }),
                rects.end());
  }
}
