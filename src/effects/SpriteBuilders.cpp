/*
 * Builds sprites from numbered texture files. Each spawner fills a local record through
 * FillSpriteEffectParams, adds what its orientation needs, and hands it to Build, which sets the
 * drawing mode and has BuildSpriteEffect copy it into an item. The frame array is allocated here
 * and passes to that copy, so the local record must not free it once an item exists.
 */
#include <cstdio>
#include <string>

#include "core/Log.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "render/Texture.h"

namespace {

constexpr int kMaxSpriteFrames = 4096;

// Indexed("smoke", 7, ".tga") gives smoke0007.tga; a null extension adds nothing.
std::string Indexed(const char* base, int i, const char* extension) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", i);
  return std::string(base) + digits + (extension ? extension : "");
}

}  // namespace

int LoadTextureSequence(Texture** out, const char* base, const char* extension, int count) {
  if (!out || !base || count <= 0) return 0;
  for (int i = 0; i < count; ++i) out[i] = LoadTexture(Indexed(base, i, extension), {}, true, -1);
  return count;
}

void FillSpriteEffectParams(SpriteEffect& r, const Vec3& position, const char* base, const char* mask,
                            const char* extension, int count, int maskMode, float size, float frameTime, float spin,
                            int frameMode, bool noDepthTest) {
  r.position = position;
  r.red = r.green = r.blue = r.alpha = 255.0f;
  // A count out of range becomes 0 rather than reaching the allocation below; such a sprite has no
  // frame and draws nothing.
  if (count < 0 || count > kMaxSpriteFrames) {
    LogMessage(5, "A sprite of %d frames is made with none", count);
    count = 0;
  }
  r.frameCount = count;
  r.widthFactor = r.heightFactor = size;
  r.frameTime = frameTime;
  r.spinSpeed = spin;
  r.frameMode = frameMode;
  r.noDepthTest = noDepthTest;
  r.shrinkSpeed = r.fadeSpeed = r.angle = 0;
  // Set before the test of base, so a record without one owns no array and Build has nothing to
  // free.
  r.textures = nullptr;
  r.ownsTextures = false;
  if (!base) return;
  // The trailing () clears the slots to null, and at least one is allocated even for no frames.
  r.textures = new Texture*[std::size_t(count > 0 ? count : 1)]();
  r.ownsTextures = true;
  for (int i = count - 1; i >= 0; --i) {
    std::string maskName;
    if (mask) maskName = maskMode >= 2 ? Indexed(mask, i, extension) : std::string(mask);
    r.textures[i] = LoadTexture(Indexed(base, i, extension), maskName, true, -1);
  }
}

namespace {

EffItem* Build(SpriteEffect& r, int mode) {
  r.drawingMode = mode;
  // The copy takes the pointer, not the array. With an item, SpriteEffect::Free deletes the array
  // later, so deleting it here too would free it twice.
  EffItem* item = BuildSpriteEffect(r);
  // Without a manager the record was not taken over.
  if (!item && r.ownsTextures) delete[] r.textures;
  return item;
}

}  // namespace

EffItem* SpawnSpriteEffect2(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                            int maskMode, float size, float frameTime, float spin, int frameMode, bool noDepthTest) {
  // Checked before the frames are loaded, so nothing is allocated without a manager.
  if (!gEffectManager) return nullptr;
  SpriteEffect r;
  FillSpriteEffectParams(r, position, base, mask, extension, count, maskMode, size, frameTime, spin, frameMode,
                         noDepthTest);
  return Build(r, 0);
}

EffItem* SpawnMarker(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                     int maskMode, float size, float frameTime, float spin, const Vec3& angles, int frameMode,
                     bool noDepthTest) {
  if (!gEffectManager) return nullptr;
  SpriteEffect r;
  FillSpriteEffectParams(r, position, base, mask, extension, count, maskMode, size, frameTime, spin, frameMode,
                         noDepthTest);
  r.anglesOrAxisB = angles;
  return Build(r, 1);
}

EffItem* SpawnSurfaceSprite(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                            int maskMode, float size, float frameTime, float spin, const Vec3& normal, float angle,
                            int frameMode, bool noDepthTest) {
  if (!gEffectManager) return nullptr;
  SpriteEffect r;
  FillSpriteEffectParams(r, position, base, mask, extension, count, maskMode, size, frameTime, spin, frameMode,
                         noDepthTest);
  // The angle is worked into the two axes here, and mode 4 takes its orientation from these axes
  // alone.
  SurfaceAxes(normal, angle, &r.axisA, &r.axisC);
  return Build(r, 4);
}
