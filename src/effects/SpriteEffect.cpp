/*
 * Runs and draws textured quads held by effect items. BuildSpriteEffect copies a filled record
 * into pool memory, resets its running fields and links an item whose callbacks lead to the static
 * methods here. Step shrinks, fades, advances frames and spins, in that order, and answers false
 * to end the sprite. Draw leaves the record unchanged and only queues a quad for the orientation
 * chosen by drawingMode.
 */
#include "effects/SpriteEffect.h"

#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace {

std::int32_t gSpriteSerial = 0;

// Scales 0..1 to a byte: 0.5 gives 127, and 1 or more gives 255. The records' default of 255 is
// thus simply full, and a fading alpha shows no change until it is below 1.
std::uint32_t Byte(float component) {
  const float v = component * 255.0f;
  // Not a number, or beyond a byte: held at the ends instead of wrapping.
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255u : std::uint32_t(v);
}

Texture* FrameTexture(const SpriteEffect& s) {
  if (!s.textures || s.frame < 0 || s.frame >= s.frameCount) return nullptr;
  return s.textures[s.frame];
}

void QueueSprite(const SpriteEffect& s) {
  Texture* t = FrameTexture(s);
  if (!t || !Finite(s.position)) return;
  const float w = t->displayWidth * s.widthFactor, h = t->displayHeight * s.heightFactor;
  const std::uint32_t colour = SpriteColour(s);
  // Every quad but the plain facing one gets the effect's depth bias (blood
  // spots on a wall would flicker through it without).
  const auto withBias = [&s]() {
    // Reaches the quad through the end of the last run, so this must follow its Add call directly,
    // before anything else is queued.
    auto& runs = WorldQuadQueue::SpannedRuns();
    if (!runs.empty() && !runs.back().quads.empty()) runs.back().quads.back().zBias = float(s.depthBias);
  };
  switch (s.drawingMode) {
    case 0:
      // Only an angle of exactly 0 takes the flat path; a turned sprite goes on to the oriented
      // one, which is given no colour or blend operations.
      if (s.angle == 0) {
        WorldQuadQueue::AddFlatEx(t, s.position, w, h, s.colourOp, s.alphaOp, colour, s.noDepthTest);
        return;
      }
      [[fallthrough]];
    case 1: {
      Vec3 angles = s.anglesOrAxisB;
      // The sprite's running angle takes the place of the stored y, so only x and z of the given
      // angles count.
      angles.y = s.angle;
      WorldQuadQueue::AddOriented(t, s.position, angles, w, h, s.noDepthTest);
      withBias();
      return;
    }
    case 2: {
      // The width runs at right angles to both the axis and the line to the camera, which turns
      // the quad about the axis to face the viewer. With the camera on the axis the product is
      // zero and nothing is drawn.
      const Vec3 across = Cross(gRender.cameraPosition - s.position, s.anglesOrAxisB);
      if (!(Vec3LengthSq(across) > 1e-12f)) return;
      WorldQuadQueue::AddSpannedBlend(t, s.position, Vec3Normalize(across), s.anglesOrAxisB, w, h, s.colourOp,
                                      s.alphaOp, colour, false);
      withBias();
      return;
    }
    case 3:
      WorldQuadQueue::AddSpanned(t, s.position, s.axisA, s.anglesOrAxisB, w, h, false);
      withBias();
      return;
    case 4:
      WorldQuadQueue::AddSpannedBlend(t, s.position, s.axisA, s.axisC, w, h, s.colourOp, s.alphaOp, colour,
                                      s.noDepthTest);
      withBias();
      return;
    default:
      return;
  }
}

}  // namespace

std::uint32_t SpriteColour(const SpriteEffect& s) {
  return Byte(s.alpha) << 24 | Byte(s.red) << 16 | Byte(s.green) << 8 | Byte(s.blue);
}

bool AdvanceSpriteFrames(SpriteEffect& s, float dt) {
  if (s.frameCount <= 1) return true;
  if (!(s.frameTime > 0) || !std::isfinite(s.frameTime)) {
    // No frame time: the frame holds rather than the clock running forever.
    static bool told = false;
    if (!told)
      LogMessage(5, "A sprite of %d frames has a frame time of %g: its frame holds", s.frameCount, double(s.frameTime));
    told = true;
    return true;
  }
  s.frameClock += dt;
  // A long step may pass several frames, and the rest is kept: a clock of 0.25 with a frame time
  // of 0.1 moves two frames and leaves 0.05.
  while (s.frameClock > s.frameTime) {
    s.frameClock -= s.frameTime;
    if (s.frameMode == sfRandom) {
      s.frame = LooksRandomInt(s.frameCount);
      continue;
    }
    s.frame += s.frameDirection;
    if (s.frame >= 0 && s.frame < s.frameCount) continue;
    switch (s.frameMode) {
      case sfPingPong:
        s.frameDirection = -s.frameDirection;
        // The index is one outside the range, so moving two back avoids showing the end frame
        // twice: with 4 frames, 4 becomes 2 and -1 becomes 1.
        s.frame += 2 * s.frameDirection;
        if (s.frame < 0 || s.frame >= s.frameCount) s.frame = 0;
        break;
      case sfLoop:
        s.frame = 0;
        break;
      case sfHold:
        s.frame = s.frameCount - 1;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool SpriteEffect::Step(void* p, float dt) {
  auto& s = *static_cast<SpriteEffect*>(p);
  if (s.shrinkSpeed > 0) {
    // Both factors lose the same amount, not the same share, so the smaller one ends the sprite: 2
    // by 1 at speed 1 is gone after a total dt of 1.
    s.widthFactor -= dt * s.shrinkSpeed;
    if (s.widthFactor <= 0) {
      s.widthFactor = 0;
      return false;
    }
    s.heightFactor -= dt * s.shrinkSpeed;
    if (s.heightFactor <= 0) {
      s.heightFactor = 0;
      return false;
    }
  }
  if (s.fadeSpeed > 0) {
    s.alpha -= dt * s.fadeSpeed;
    if (s.alpha <= 0) {
      s.alpha = 0;
      return false;
    }
  }
  if (!AdvanceSpriteFrames(s, dt)) return false;
  if (s.spinSpeed != 0) {
    s.angle += dt * s.spinSpeed;
    // Past half a turn the angle jumps to the other end and drops the overshoot, which keeps it
    // within -pi..pi.
    if (s.angle > kPi)
      s.angle = -kPi;
    else if (s.angle < -kPi)
      s.angle = kPi;
  }
  return true;
}

void SpriteEffect::Draw(void* p) {
  const auto& s = *static_cast<const SpriteEffect*>(p);
  if (s.visible) QueueSprite(s);
}

void SpriteEffect::Free(void* p, int) {
  auto* s = static_cast<SpriteEffect*>(p);
  if (s->ownsTextures) delete[] s->textures;
  // Must run before PoolDelete, as the hook and its argument live in the record.
  if (s->release) s->release(s->releaseArgument);
  PoolDelete(s);
}

bool SpriteEffect::Update(SpriteEffect* s, const SpriteEffect& source, int flags) {
  if (!s) return false;
  if (flags & 1) s->position = source.position;
  if (flags & 2) {
    if (!(source.widthFactor > 0) || !(source.heightFactor > 0)) return false;
    s->widthFactor = source.widthFactor;
    s->heightFactor = source.heightFactor;
  }
  if (flags & 4) s->angle = source.angle;
  return true;
}

void SpriteEffect::SetPosition(void* p, Vec3* point) {
  if (point) static_cast<SpriteEffect*>(p)->position = *point;
}

void SpriteEffect::Move(void* p, Vec3* delta) {
  if (delta) static_cast<SpriteEffect*>(p)->position = static_cast<SpriteEffect*>(p)->position + *delta;
}

namespace {

void UpdateCallback(void* data, const void* params, int flags) {
  if (params) SpriteEffect::Update(static_cast<SpriteEffect*>(data), *static_cast<const SpriteEffect*>(params), flags);
}

}  // namespace

EffItem* BuildSpriteEffect(const SpriteEffect& record) {
  if (!gEffectManager) return nullptr;
  auto* s = PoolNew<SpriteEffect>(record);
  s->frameClock = 0;
  s->frame = 0;
  s->visible = true;
  s->frameDirection = 1;
  s->decal = nullptr;
  s->release = nullptr;
  s->serial = gSpriteSerial++;
  // A record using its own single slot points into itself; the copy must point to its own slot, or
  // it would read the caller's record after that is gone.
  if (s->textures == &record.single) s->textures = &s->single;
  auto* item = new EffItem(etSprite, s);
  item->onFree = &SpriteEffect::Free;
  item->onStep = &SpriteEffect::Step;
  item->onDraw = &SpriteEffect::Draw;
  item->onUpdate = &UpdateCallback;
  item->onSetPosition = &SpriteEffect::SetPosition;
  item->onMove = &SpriteEffect::Move;
  item->LinkInto(0);
  return item;
}

EffItem* SpawnSpriteEffect(Texture* texture, const Vec3& position, float size, float spin, int drawingMode,
                           const Vec3* anglesOrAxis, bool noDepthTest) {
  SpriteEffect r;
  r.position = position;
  r.single = texture;
  r.textures = &r.single;
  r.frameCount = 1;
  r.widthFactor = r.heightFactor = size;
  r.spinSpeed = spin;
  r.drawingMode = drawingMode & 0xFF;
  if (anglesOrAxis) r.anglesOrAxisB = *anglesOrAxis;
  r.noDepthTest = noDepthTest;
  return BuildSpriteEffect(r);
}

namespace {

Texture* gPoints[kPointTextureCount] = {};
bool gPointsLoaded = false;

}  // namespace

void LoadPointTextures() {
  // Headless (tools, tests without a device): nothing is drawn.
  if (gPointsLoaded || !TextureCache::IsOpen()) return;
  static const char* const kNames[kPointTextureCount] = {
      "bmp\\fx\\red.bmp", "bmp\\fx\\green.bmp", "bmp\\fx\\yellow.bmp", "bmp\\fx\\black.bmp", "bmp\\fx\\blue.bmp"};
  for (int i = 0; i < kPointTextureCount; ++i) gPoints[i] = LoadTexture(kNames[i], {}, true, -1);
  // Set only after a real load, so a call made before the cache is open can be repeated later.
  gPointsLoaded = true;
}

// The texture cache owns them.
void ReleasePointTextures() {}
