/*
 * Keeps track of what one light has painted into the lightmap pages, so that it can be taken out
 * again. Paint refreshes the light's volume and hands over to PaintIntoLevel; Restore copies the
 * saved texels back and forgets the rectangles. The overlap tests compare the volumes and
 * rectangles of the last painting, not the light's present place.
 */
#include "world/DynamicLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/Texture.h"
#include "world/LightSource.h"

namespace d3d = plat::d3d;

namespace {
int TexelBytes() { return LightmapPagesAre16Bit() ? 2 : 4; }

bool Touch(const PaintRect& a, const PaintRect& b) {
  // Bounds are inclusive: a right edge of 10 meets a left edge of 10, but not one of 11.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
}  // namespace

DynamicLight::~DynamicLight() {
  if (ownsLight) delete light;
}

bool DynamicLight::HasRects() const {
  for (const auto& p : pages)
    if (!p.empty()) return true;
  return false;
}

bool DynamicLight::RectsOverlap(const DynamicLight& other) const {
  for (int p = 0; p < kLightmapPages; ++p)
    for (const PaintRect& a : pages[p])
      for (const PaintRect& b : other.pages[p])
        if (Touch(a, b)) return true;
  return false;
}

bool DynamicLight::Overlaps(const DynamicLight& other) const {
  // Type 2 is Direct3D's spot light. A missing light counts as no spot and is compared by its
  // sphere.
  const bool spotA = light && light->Type == 2, spotB = other.light && other.light->Type == 2;
  if (spotA && spotB) return true;
  if (!spotA && !spotB) return Vec3Distance(sphere.centre, other.sphere.centre) <= sphere.radius + other.sphere.radius;
  return spotA ? SphereVsCone(other.sphere, cone) : SphereVsCone(sphere, other.cone);
}

void DynamicLight::Restore() {
  painted = false;
  const int bytes = TexelBytes();
  for (int p = 0; p < kLightmapPages; ++p) {
    std::vector<PaintRect>& rects = pages[p];
    if (rects.empty()) continue;
    Texture* t = GetLightmapTexture(p);
    d3d::Texture* tex = t ? t->deviceTexture : nullptr;
    d3d::D3DLOCKED_RECT locked{};
    const bool ok = tex && d3d::Succeeded(tex->LockRect(0, &locked, nullptr, d3d::D3DLOCK_NOSYSLOCK)) && locked.pBits;
    if (ok) {
      auto* base = static_cast<std::uint8_t*>(locked.pBits);
      for (const PaintRect& r : rects) {
        // The right and bottom of a RECT are exclusive, hence the + 1: texels 10 to 13 become 10
        // to 14, and a row of them is four texels.
        const d3d::RECT dirty{r.left, r.top, r.right + 1, r.bottom + 1};
        tex->AddDirtyRect(&dirty);
        const std::size_t row = std::size_t(r.right - r.left + 1) * std::size_t(bytes);
        // A rectangle with too few saved bytes is left alone, as copying it would read past the
        // end of the buffer.
        if (r.saved.size() < row * std::size_t(r.bottom - r.top + 1)) continue;
        for (int y = r.top; y <= r.bottom; ++y)
          std::memcpy(base + std::size_t(y) * std::size_t(locked.Pitch) + std::size_t(r.left) * std::size_t(bytes),
                      r.saved.data() + std::size_t(y - r.top) * row, row);
      }
      tex->UnlockRect(0);
    }
    // The rectangles go even if the page could not be locked, so HasRects is false after a
    // Restore.
    rects.clear();
  }
}

void DynamicLight::Paint() {
  light->changed = 0;
  // The old paint has to go before new texels are saved, or the light would be saved as part of
  // its own background. Restore also clears the flag, so it is set afterwards.
  if (painted) Restore();
  painted = true;
  sphere = {light->Position, light->Range};
  if (light->Type == 2) {
    cone.apex = light->Position;
    cone.axis = Vec3Normalize(light->Direction);
    cone.cosHalf = std::cos(light->Phi);
    cone.sinHalf = std::sin(light->Phi);
    cone.rangeSq = light->Range * light->Range;
  }
  // The planes a light reaches come from the level's lightmap planes.
  PaintIntoLevel(*this);
}
