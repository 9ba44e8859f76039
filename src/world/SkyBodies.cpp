/*
 * Places and draws the sun with its flares, the moon and the stars, all at positions relative to
 * the camera so that they never come nearer. The sun and moon keep a base position from Init and
 * turn it by the sky's rotation; the stars stay fixed in a vertex buffer and are turned by the
 * world matrix. The sun's Update has to run before DrawFlares, which reads the turned position and
 * height, while the moon's Draw updates itself.
 */
#include "world/SkyBodies.h"
#include "world/WorldTextures.h"

#include <cmath>

#include "core/Colour.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/SkyParameters.h"
#include "world/SunModel.h"
#include "world/View.h"

namespace d3d = plat::d3d;

namespace {
// One sprite on the line from the camera to the sun: position 1 is the sun's own place and 0 the
// camera. The first two entries form the disc and have to stay in front, since they decide whether
// the rest are drawn.
struct FlareSpec {
  const char* texture;
  float size, brightness, position;
};
constexpr FlareSpec kFlares[6] = {
    {"bmp\\SkyFX\\SunFlare0.tga", 0.35f, 150, 1.0f}, {"bmp\\SkyFX\\SunFlare1.tga", 0.35f, 110, 1.0f},
    {"bmp\\SkyFX\\SunFlare2.tga", 0.6f, 32, 0.6f},   {"bmp\\SkyFX\\SunFlare3.tga", 0.6f, 50, 0.15f},
    {"bmp\\SkyFX\\SunFlare4.tga", 0.6f, 24, 0.4f},   {"bmp\\SkyFX\\SunFlare5.tga", 0.5f, 24, -0.02f},
};
// Has to match the layout of Star, whose array is copied into the buffer as it is: three floats,
// then the colour.
constexpr std::uint32_t kStarFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE;

// Transforms as a direction, so any translation in the matrix is ignored.
Vec3 Turned(const Vec3& base, const Matrix4& rotation) {
  Vec3 p;
  Vec3TransformNormal(p, base, rotation);
  return p;
}
}  // namespace

// ---- sun ----

void SkySun::Init() {
  base_ = SunBasePosition(gSkyParameters.scale);
  flareFactor_ = 0.4f * gSkyParameters.scale;
  position_ = base_;
  for (int i = 0; i < 6; ++i) {
    flares_[i].texture = LoadWorldTexture(kFlares[i].texture);
    flares_[i].size = flareFactor_ * kFlares[i].size;
    flares_[i].brightness = kFlares[i].brightness;
    flares_[i].position = kFlares[i].position;
  }
}

void SkySun::Update(const Matrix4& skyRotation) {
  position_ = Turned(base_, skyRotation);
  height_ = Vec3Normalize(position_).y;
}

// Skips everything when the sun is behind the viewer or 30 degrees or more below the horizon
// (height -0.5). c, the cosine between view axis and sun, shrinks and dims the flares as the sun
// leaves the middle of the view.
void SkySun::DrawFlares(float daylight) {
  const Vec3 fwd = Column(gRender.view, 2);
  const float dist = Vec3Length(position_);
  if (dist <= 0) return;
  const Vec3 sd = position_ / dist;
  const float c = Dot(fwd, sd);
  if (!(c > 0) || !(height_ > -0.5f)) return;
  ColourHsv colour = ColourWhite();
  // Low daylight gives a deep colour, saturation 0.95 at hue 10; full daylight gives 0.5 at hue
  // 63.
  colour.SetSaturation(0.5f + (1 - daylight) * 0.45f);
  colour.SetValue(1.0f);
  colour.SetHue(10.0f + 53.0f * daylight);
  for (int i = 0; i < 6; ++i) {
    const Flare& f = flares_[i];
    Vec3 p = sd * (f.position * dist);
    float size = 270.0f * f.size * c;
    int alpha = int(c * f.brightness);
    bool noDepth = true;
    if (i < 2) {
      // The disc sits at the sun's place as seen from the camera.
      discVisible_ = IsPointInView(gRender.cameraPosition + p, nullptr, false, true);
      alpha = 255;
      // The disc grows up to 2.1 times as daylight falls to 0. It is also opaque and depth-tested,
      // unlike the flares.
      size *= 1 + (1 - daylight) * 1.1f;
      noDepth = false;
    } else if (!discVisible_) {
      break;
    }
    size *= 0.5f;
    const std::uint32_t argb = std::uint32_t(alpha & 255) << 24 | (colour.ToArgb() & 0x00FFFFFFu);
    // Draws flares towards the view axis: at position 0.6 and distance 1000 one sits 600 units
    // along the sun's direction plus 140 straight ahead. The disc, at position 1, is not moved.
    p += fwd * (350.0f * (1 - f.position));
    DrawBillboard(f.texture, &p, argb, size, 0, d3d::D3DTOP_SELECTARG2, d3d::D3DTOP_MODULATE, noDepth, true);
  }
}

// ---- moon ----

void SkyMoon::Init(float skyRadius) {
  // phase_ has to be set before this; values other than 1 and 2 leave the moon without a texture.
  base_ = MoonBasePosition(skyRadius);
  position_ = base_;
  texture_ = phase_ == 1   ? LoadWorldTexture("bmp\\SkyFX\\MoonQ1.tga")
             : phase_ == 2 ? LoadWorldTexture("bmp\\SkyFX\\MoonFull.tga")
                           : nullptr;
}

void SkyMoon::Update(const Matrix4& skyRotation) { position_ = Turned(base_, skyRotation); }

void SkyMoon::Draw(const Matrix4& skyRotation) {
  Update(skyRotation);
  DrawBillboard(texture_, &position_, 0xFFFFFFFFu, 0.25f * 68.0f, 0, d3d::D3DTOP_SELECTARG1, d3d::D3DTOP_SELECTARG1,
                true, true);
}

// ---- stars ----

void StarField::Init(float skyRadius) {
  const float radius = skyRadius * 0.001f * 100.0f;
  auto angle = [] { return (LooksRandomFloat() * 360.0f - 180.0f) * kPi / 180.0f; };
  for (Star& s : stars_) {
    const float a = angle(), b = angle(), c = angle();
    Matrix4 rz, ry, rx;
    MatrixRotationZ(rz, c);
    MatrixRotationY(ry, b);
    MatrixRotationX(rx, a);
    const Matrix4 m = rz * ry * rx;
    // A column of a rotation has length 1, so every star ends up exactly at the radius.
    const Vec3 p = Column(m, 2) * radius;
    s.x = p.x, s.y = p.y, s.z = p.z;
    const int alpha = int(LooksRandomFloat() * 91 + 164);
    // Four values in 64 give a tinted star and the others stay white. A draw of 0.5 gives 32, a
    // white one.
    const int k = int(LooksRandomFloat() * 64);
    int r = 255, g = 255, bl = 255;
    switch (k) {
      case 0:
        r = 255, g = 0, bl = int(LooksRandomFloat() * 128);
        break;
      case 1:
        r = 0, g = 255, bl = int(LooksRandomFloat() * 128);
        break;
      case 2:
        r = 255, g = 128, bl = int(LooksRandomFloat() * 127);
        break;
      case 3:
        r = int(LooksRandomFloat() * 128), g = 255, bl = 255;
        break;
      default:
        break;
    }
    s.colour = d3d::MakeArgb(unsigned(alpha), unsigned(r), unsigned(g), unsigned(bl));
  }
  texture_ = LoadWorldTexture("bmp\\SkyFX\\SpecStar.tga");
  // Lets Init run again without leaking the old blocks and buffer. Without a device it stops after
  // this, and Draw then does nothing.
  Release();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Both blocks cover the same states: one is refilled with the current values before each draw,
  // the other keeps these. Blending adds light and writes no depth, so stars never hide what is
  // drawn later.
  for (std::uint32_t* token : {&saveBlock_, &drawBlock_}) {
    dev->BeginStateBlock();
    dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_ONE);
    dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_ONE);
    dev->SetRenderState(d3d::D3DRS_SHADEMODE, d3d::D3DSHADE_FLAT);
    dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
    dev->SetRenderState(d3d::D3DRS_POINTSPRITEENABLE, 1);
    dev->SetRenderState(d3d::D3DRS_POINTSCALEENABLE, 1);
    dev->SetRenderState(d3d::D3DRS_POINTSIZE, d3d::FloatBits(1.0f));
    dev->SetRenderState(d3d::D3DRS_POINTSIZE_MIN, d3d::FloatBits(0.6f));
    dev->SetRenderState(d3d::D3DRS_POINTSIZE_MAX, d3d::FloatBits(1.45f));
    dev->SetRenderState(d3d::D3DRS_POINTSCALE_A, d3d::FloatBits(0.7f));
    dev->SetRenderState(d3d::D3DRS_POINTSCALE_B, d3d::FloatBits(0.7f));
    dev->SetRenderState(d3d::D3DRS_POINTSCALE_C, d3d::FloatBits(0.7f));
    dev->EndStateBlock(token);
  }
  buffer_ = MakeStaticBuffer(sizeof stars_, kStarFvf);
  FillBuffer(buffer_, stars_, sizeof stars_);
}

void StarField::Release() {
  DeleteBlock(saveBlock_);
  DeleteBlock(drawBlock_);
  ReleaseBuffer(buffer_);
}

void StarField::Draw(const Matrix4& skyRotation) {
  d3d::Device* dev = gRender.device;
  if (!dev || !buffer_) return;
  dev->CaptureStateBlock(saveBlock_);
  dev->ApplyStateBlock(drawBlock_);
  dev->SetTexture(0, texture_ ? texture_->GetDeviceTexture() : nullptr);
  dev->SetVertexShader(kStarFvf);
  dev->SetStreamSource(0, buffer_, sizeof(Star));
  Matrix4 world;
  // Turns the stars by the inverse of the sky's rotation, then centres them on the camera.
  if (!MatrixInverse(world, nullptr, skyRotation)) world = Matrix4::Identity();
  world.m[3][0] = gRender.cameraPosition.x, world.m[3][1] = gRender.cameraPosition.y,
  world.m[3][2] = gRender.cameraPosition.z;
  dev->SetTransform(d3d::D3DTS_WORLD, &world);
  dev->DrawPrimitive(d3d::D3DPT_POINTLIST, 0, kStars);
  // The state blocks do not cover transforms, so the world matrix is set by hand, to the camera's
  // translation alone and not to its earlier value.
  Matrix4 back;
  MatrixTranslation(back, gRender.cameraPosition.x, gRender.cameraPosition.y, gRender.cameraPosition.z);
  dev->SetTransform(d3d::D3DTS_WORLD, &back);
  dev->ApplyStateBlock(saveBlock_);
}
