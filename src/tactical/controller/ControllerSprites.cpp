/*
 * Keeps the controller's sprite table and builds the textured strip drawn along a throw's path.
 * Loading fills the table once a texture cache is open, and lookups return empty entries until
 * then. The ribbon has its own clock, which one call advances and drawing only reads, so several
 * draws between steps show the same picture. Its arrow texture is loaded on the first draw rather
 * than with the table.
 */
#include "tactical/controller/ControllerSprites.h"

#include <cmath>
#include <string>

#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

struct SpriteName {
  const char* name;
  float size;
};

// Position is the key: entry 14 is what csTarget fetches, so a new row must go in at the same
// place in ControllerSpriteIndex. A missing row would still compile and leave a null name for the
// loader.
constexpr SpriteName kSprites[kControllerSpriteCount] = {
    {"YellowArrow.sqb", 0.15f},
    {"EndPath2.sqb", 0.3f},
    {"Path.sqb", 0.3f},
    {"prep_aim.sqb", 0.46f},
    {"prep_aim.sqb", 0.46f},
    {"prep_raim.sqb", 0.6f},
    {"prep_snap.sqb", 0.6f},
    {"prep_throw.sqb", 0.12f},
    {"AimOpt0017.sqb", 0.46f},
    {"Aim0017.sqb", 0.46f},
    {"RoughAim0017.sqb", 0.6f},
    {"SnapAim0017.sqb", 0.6f},
    {"Throw.sqb", 0.12f},
    {"TaskSignes\\Fires.sqb", 0.6f},
    {"TaskSignes\\Target.sqb", 0.6f},
    {"Throw.sqb", 0.05f},
    {"Single.sqb", 0.6f},
    {"Short.sqb", 0.6f},
    {"CutOff.sqb", 0.6f},
    {"FullAuto.sqb", 0.6f},
    {"TaskSignes\\Stand.sqb", 0.6f},
    {"TaskSignes\\Sit.sqb", 0.6f},
    {"TaskSignes\\Reload.sqb", 0.6f},
    {"TaskSignes\\Pickup.sqb", 0.6f},
    {"HandSelect.sqb", 1.0f},
    {"Hand.sqb", 1.0f},
    {"TaskSignes\\Wait.sqb", 0.6f},
    {"Shock.sqb", 0.3f},
    {"Disabled.sqb", 0.35f},
    {"NoAmmo.sqb", 0.6f},
    {"Spot_Red.sqb", 0.15f},
    {"Spot_Green.sqb", 0.15f},
};

ControllerSprite gSprites[kControllerSpriteCount];
bool gLoaded = false;
float gRibbonClock = 0;
Texture* gRibbonArrow = nullptr;
bool gRibbonArrowLoaded = false;

constexpr int kTriangleStrip = 5;
constexpr float kRibbonHalfWidth = 0.02f;
constexpr float kRibbonTurnRate = 1.5f;
constexpr float kRibbonRepeat = 0.02f;  // v per unit of path

}  // namespace

void LoadControllerSprites() {
  // Headless (tools, tests without a device): nothing is drawn.
  if (gLoaded || !TextureCache::IsOpen()) return;
  for (int i = 0; i < kControllerSpriteCount; ++i) {
    gSprites[i].texture = LoadTexture(std::string("bmp\\NewController\\") + kSprites[i].name, {}, true, -1);
    gSprites[i].size = kSprites[i].size;
  }
  gLoaded = true;
}

// The texture cache owns the pictures.
void FreeControllerSprites() {
  // Callers may still hold references into the table; they stay valid but now read as empty. The
  // ribbon's clock is not reset here.
  for (ControllerSprite& s : gSprites) s = ControllerSprite{};
  gLoaded = false;
  gRibbonArrow = nullptr;
  gRibbonArrowLoaded = false;
}

const ControllerSprite& GetControllerSprite(int index) {
  static const ControllerSprite kNone;
  return index >= 0 && index < kControllerSpriteCount ? gSprites[index] : kNone;
}

bool ControllerSpritesLoaded() { return gLoaded; }

void BuildTrajectoryRibbon(const std::vector<Vec3>& points, float clock, std::vector<RibbonVertex>* out) {
  out->clear();
  if (points.size() < 2) return;
  // The side turns about the path with the clock; the arrows crawl along it.
  const float c = std::cos(kRibbonTurnRate * clock), s = std::sin(kRibbonTurnRate * clock);
  // Falls from 1 towards 0 over two units of clock, then jumps back by one whole repeat; clock 3
  // gives 0.5.
  float v = 1 - (clock / 2 - std::floor(clock / 2));
  Vec3 side{1, 0, 0};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    // The last point has no segment ahead, so it reuses the side of the one before.
    if (i + 1 < points.size()) {
      const Vec3 d = points[i + 1] - p;
      const float flat = std::sqrt(d.z * d.z + d.x * d.x);
      // Straight up or down: the last side stays.
      if (flat > 1e-6f && std::isfinite(flat)) side = Vec3(d.z / flat, 0, -d.x / flat);
    }
    // The side has unit length, so the strip is 0.04 wide at any turn: level at clock 0, upright
    // near 1.05, where 1.5 x clock reaches a quarter turn.
    const Vec3 w = Vec3(side.x * c, s, side.z * c) * kRibbonHalfWidth;
    const Vec3 a = p - w, b = p + w;
    out->push_back({a.x, a.y, a.z, 0, v});
    out->push_back({b.x, b.y, b.z, 1, v});
    if (i + 1 < points.size()) {
      const Vec3 d = points[i + 1] - p;
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // Measured along the path, so arrows keep their spacing however unevenly the points lie; 50
      // units make one repeat.
      if (std::isfinite(len)) v += kRibbonRepeat * len;
    }
  }
}

void StepTrajectoryRibbon(float realTimeStep) {
  if (std::isfinite(realTimeStep) && realTimeStep > 0) gRibbonClock += realTimeStep;
}

float TrajectoryRibbonClock() { return gRibbonClock; }

void DrawTrajectoryRibbon(const std::vector<Vec3>& points) {
  if (points.size() < 2 || !TextureCache::IsOpen()) return;
  if (!gRibbonArrowLoaded) {
    // Set before the load, so a failed one is not retried on each draw.
    gRibbonArrowLoaded = true;
    gRibbonArrow = LoadTexture("bmp\\Controller\\TrajectorySmallArrow.bmp", {}, true, -1);
  }
  static std::vector<RibbonVertex> strip;
  BuildTrajectoryRibbon(points, gRibbonClock, &strip);
  static_assert(sizeof(RibbonVertex) == sizeof(TexVertex3D));
  QueuePlainTexturedBatch3D(strip.data(), int(strip.size()), kTriangleStrip, gRibbonArrow, true, false);
}
