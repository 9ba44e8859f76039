// The generic world sprite: a textured quad, optionally animated through a
// sequence of textures, spinning, shrinking or fading, drawn every frame by
// its item (type 0) in one of five orientations: 0 camera-facing, 1 turned
// by angles, 2 turning about a fixed axis towards the camera, 3 spanned by
// axes A and B, 4 spanned by axes A and C (surface sprites).
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

struct EffItem;
class Texture;
struct CollideTri;

enum SpriteFrameMode : int { sfEnd = 0, sfLoop = 1, sfPingPong = 2, sfRandom = 3, sfHold = 4 };

struct SpriteEffect {
  std::int32_t frameDirection = 1;
  std::int32_t serial = 0;
  float frameClock = 0;
  std::int32_t frame = 0;
  Vec3 position;
  bool visible = true;
  std::int32_t colourOp = 2, alphaOp = 2;  // select the texture
  float red = 255.0f, green = 255.0f, blue = 255.0f, alpha = 255.0f;
  std::int32_t depthBias = 5;
  Texture** textures = nullptr;
  std::int32_t frameCount = 0;
  float frameTime = 0;
  float widthFactor = 1, heightFactor = 1;
  float shrinkSpeed = 0, spinSpeed = 0, fadeSpeed = 0;
  std::int32_t frameMode = sfEnd;
  float angle = 0;
  std::int32_t drawingMode = 0;
  Vec3 axisC, axisA;
  bool ownsTextures = false;
  Vec3 anglesOrAxisB;
  bool noDepthTest = false;
  CollideTri* decal = nullptr;  // the blood spot's surface
  void (*release)(int) = nullptr;
  std::int32_t releaseArgument = 0;
  // One texture of a builder that takes a texture (the array then points here).
  Texture* single = nullptr;

  static bool Step(void* effect, float dt);
  // Queues the sprite as its last step left it.
  static void Draw(void* effect);
  static void Free(void* effect, int reason);
  // Flags: 1 position, 2 both size factors (only when both are above 0;
  // otherwise stops there and answers false), 4 the angle.
  static bool Update(SpriteEffect* effect, const SpriteEffect& source, int flags);
  static void SetPosition(void* effect, Vec3* point);
  static void Move(void* effect, Vec3* delta);
};

// The drawn colour: each component times 255 kept within 0..255.
std::uint32_t SpriteColour(const SpriteEffect& s);
// Advances the frame clock (step 3 of a sprite's step); false when a frame
// mode 0 sprite ran past its last frame.
bool AdvanceSpriteFrames(SpriteEffect& s, float dt);

// A copy of the record in a new type 0 item (real time, running).
EffItem* BuildSpriteEffect(const SpriteEffect& record);
// One texture at a point: size factor `size`, spin, drawing mode (low byte),
// the angles or axis of modes 1 and 2, no depth test.
EffItem* SpawnSpriteEffect(Texture* texture, const Vec3& position, float size, float spin, int drawingMode,
                           const Vec3* anglesOrAxis, bool noDepthTest);

// The shared point textures (red, green, yellow, black, blue), loaded once
// with the manager and kept by the texture cache.
enum PointTexture : int { ptRed, ptGreen, ptYellow, ptBlack, ptBlue, kPointTextureCount };
void LoadPointTextures();
void ReleasePointTextures();

// ---- the named builders: frames "base" + four digits + extension ----

// The common part: position, colour 255, frames loaded last to first (with
// a base name), size, frame time, spin, frame mode, no depth test. Mask mode
// 0 or 1 takes the mask as named, 2 or more the mask + index + extension.
void FillSpriteEffectParams(SpriteEffect& r, const Vec3& position, const char* base, const char* mask,
                            const char* extension, int count, int maskMode, float size, float frameTime, float spin,
                            int frameMode, bool noDepthTest);
// Camera-facing (mode 0).
EffItem* SpawnSpriteEffect2(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                            int maskMode, float size, float frameTime, float spin, int frameMode, bool noDepthTest);
// Turned by angles (mode 1).
EffItem* SpawnMarker(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                     int maskMode, float size, float frameTime, float spin, const Vec3& angles, int frameMode,
                     bool noDepthTest);
// Lying on a surface of that normal, turned by an angle (mode 4).
EffItem* SpawnSurfaceSprite(const Vec3& position, const char* base, const char* mask, const char* extension, int count,
                            int maskMode, float size, float frameTime, float spin, const Vec3& normal, float angle,
                            int frameMode, bool noDepthTest);
// Fills `out` with base + index + extension for 0..count-1; answers count.
int LoadTextureSequence(Texture** out, const char* base, const char* extension, int count);
