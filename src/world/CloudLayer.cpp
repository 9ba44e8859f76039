/*
 * Simulates a fixed pool of cloud puffs and draws them as textured quads. Init comes first, since
 * it loads the textures and makes the buffers and state blocks. Step moves the living puffs,
 * writes their vertices into one staging array per texture, and then handles births, colours and
 * the emitter. Draw copies those arrays into the vertex buffers and changes no puff, so one step
 * can be drawn more than once.
 */
#include "world/CloudLayer.h"
#include "world/WorldTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Colour.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/SkyBodies.h"
#include "world/SkyDome.h"
#include "world/SkyManager.h"

namespace d3d = plat::d3d;

namespace {
constexpr std::uint32_t kCloudFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
// 250 puffs of six vertices make 1500, so one buffer has room for the whole pool even if each slot
// uses the same texture.
constexpr int kVerticesPerBuffer = 1500;
constexpr float kSpawnRate = 5.0f;
constexpr float kSpread = 1200.0f;
constexpr float kCapRadius = 1500.0f;
constexpr float kCapHeight = 230.0f;
constexpr float kAlphaTarget = 510.0f;  // twice the maximum: opaque at half the lifetime
const char* const kTextures[3] = {"bmp\\SkyFX\\Cloud3.tga", "bmp\\SkyFX\\Cloud5.tga", "bmp\\SkyFX\\Cloud6.tga"};
// In the corner order of Place. On a 256-texel picture 0.006 lies about 1.5 texels inside the
// edge.
const float kCornerUv[4][2] = {{0.006f, 0.006f}, {0.006f, 0.994f}, {0.994f, 0.006f}, {0.994f, 0.994f}};

float R() { return LooksRandomFloat(); }
float EmitterHeight(int choice) { return choice ? 350.0f : 300.0f; }
float SpeedFactor(int choice) { return choice ? 1.7f : 1.1f; }
// Radius of the sphere whose cap is 1500 wide from the axis and 230 high: (2250000 + 52900) / 460,
// about 5006.
float SphereRadius() { return (kCapRadius * kCapRadius + kCapHeight * kCapHeight) / (2 * kCapHeight); }

std::uint32_t Argb(const CloudLayer::Corner& c) {
  auto b = [](float v) { return std::uint32_t(std::clamp(int(v), 0, 255)); };
  return b(c.a) << 24 | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}
}  // namespace

CloudLayer::CloudLayer() = default;

CloudLayer::~CloudLayer() { ReleaseDevice(); }

void CloudLayer::ReleaseDevice() {
  for (auto*& b : buffers_) ReleaseBuffer(b);
  DeleteBlock(saveBlock_);
  DeleteBlock(drawBlock_);
}

void CloudLayer::Init() {
  heightChoice_ = R() < 0.5f ? 0 : 1;
  centre_ = {0, EmitterHeight(heightChoice_), 0};
  aim_ = centre_ + Vec3(0, 0, 50);
  carry_ = 0;
  wind_ = 5.0f;
  retarget_ = 2.0f;
  for (int i = 0; i < 3; ++i) textures_[i] = LoadWorldTexture(kTextures[i]);
  for (Puff& p : puffs_) {
    p = Puff{};
    // A slot keeps this texture through its later births; Spawn does not choose again.
    p.texture = LooksRandomInt(3);
  }
  SetEmitter(centre_, &aim_);
  ReleaseDevice();
  d3d::Device* dev = gRender.device;
  // Without a device no buffers are made; puffs still move, but Step stages vertices only for
  // textures that have a buffer.
  if (!dev) return;
  for (auto*& b : buffers_) b = MakeBuffer(kVerticesPerBuffer * sizeof(ColourTexVertex3D), kCloudFvf);
  // Both blocks record the same states, so that a capture into saveBlock_ covers just what
  // drawBlock_ changes.
  for (std::uint32_t* token : {&saveBlock_, &drawBlock_}) {
    dev->BeginStateBlock();
    dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
    dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
    dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
    dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
    dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_POINT);
    dev->EndStateBlock(token);
  }
}

void CloudLayer::SetEmitter(const Vec3& centre, const Vec3* aim) {
  const Vec3 moved = centre - centre_;
  centre_ = centre;
  // Without a new aim the old one moves along, which keeps the drift direction: after Init that is
  // +z, from the offset (0, 0, 50).
  aim_ = aim ? *aim : aim_ + moved;
}

void CloudLayer::RestartAll() {
  for (Puff& p : puffs_) p.colourTimer = -1;
}

int CloudLayer::LiveCount() const {
  int n = 0;
  for (const Puff& p : puffs_) n += p.age >= 0;
  return n;
}

// Puts the quad on the cap from the puff's x and z alone; position.y is ignored. Over the origin
// the height is 230, at 1500 out it is 0, and farther out the answer is false, which makes the
// callers free the slot.
bool CloudLayer::Place(Puff& p) {
  const float h = std::sqrt(p.position.x * p.position.x + p.position.z * p.position.z);
  if (h > kCapRadius) return false;
  const float rs = SphereRadius();
  const float rise = std::sqrt(std::max(rs * rs - h * h, 0.0f));
  Vec3 centre = p.position;
  centre.y = rise - (rs - kCapHeight);
  // Size 5 with a 256-texel picture gives 0.22 * 5 * 256, about 282 units across.
  const float drawn = 0.22f * p.size;
  if (drawn <= 0) return false;
  Texture* t = textures_[p.texture];
  const float w = t ? t->displayWidth : 256.0f, hgt = t ? t->displayHeight : 256.0f;
  // With the identity matrix that Spawn sets, a runs along -x and b along +z, so the quad lies
  // flat before the turn.
  const Vec3 a = Vec3(-p.matrix.m[0][0], -p.matrix.m[1][0], -p.matrix.m[2][0]) * (0.5f * drawn * w);
  const Vec3 b = Vec3(p.matrix.m[0][2], p.matrix.m[1][2], p.matrix.m[2][2]) * (0.5f * drawn * hgt);
  const Vec3 c[4] = {centre - a - b, centre - a + b, centre + a - b, centre + a + b};
  // Tangent to the cap: turned by the cap normal's angle from the vertical.
  Matrix4 turn = Matrix4::Identity();
  const Vec3 axis(p.position.z, 0, -p.position.x);
  // At h = 1500 rise is about 4776 and the quad tilts by about 17 degrees. At the centre there is
  // no axis and h would divide by zero, so it stays flat.
  if (h > 0 && LengthSq(axis) > 0) {
    MatrixRotationAxis(turn, Vec3Normalize(axis), kPi / 2 - std::atan(rise / h));
  }
  for (int i = 0; i < 4; ++i) {
    Vec3 rel = c[i] - centre;
    Vec3TransformNormal(rel, rel, turn);
    p.corners[i].position = centre + rel;
    p.corners[i].u = kCornerUv[i][0];
    p.corners[i].v = kCornerUv[i][1];
  }
  return true;
}

// Sets only red, green and blue of the corners; their alpha belongs to Step. It uses the corner
// positions that Place left. Without a sky manager, dome or moon the old colours stay.
void CloudLayer::Recolour(Puff& p) {
  if (!gSkyManager || !gSkyManager->Dome() || !gSkyManager->Moon()) return;
  const SkyDome& dome = *gSkyManager->Dome();
  const ColourHsv& g = dome.GlowColour();
  const float f = dome.GlowStrength();
  const float d = gSkyManager->Daylight();
  const Vec3 sun = gSkyManager->SunPosition();
  const Vec3 moon = gSkyManager->Moon()->Position();
  const Vec3 moonDir = Vec3Normalize(moon);
  const bool moonUp = moon.y >= 0;
  const bool night = gSkyManager->IsNight();
  const float moonColour = gSkyManager->Moon()->Red();
  for (Corner& c : p.corners) {
    // What remains is the corner's offset from the line through the origin towards the moon. Light
    // falls with the square of that distance: at 300 units k is 0.25, so a moon colour of 200
    // gives 50. On the line itself the large k clamps to full light.
    const Vec3 off = c.position - moonDir * Dot(c.position, moonDir);
    const float l = Vec3Length(off);
    const float k = l > 0 ? (150.0f / l) * (150.0f / l) : 1e6f;
    const float moonLight = std::clamp(k * moonColour, 0.0f, 255.0f);
    // At night daylight and glow play no part, and with the moon below the horizon the corners
    // keep their last colours.
    if (night) {
      if (moonUp) c.r = c.g = c.b = moonLight;
      continue;
    }
    const float dist = Vec3Length(c.position - sun);
    // The vertical share of the way to the sun: 1 with the sun straight overhead, 0 at the
    // corner's own height. Squared, it weights the glow, so cs 0.5 with strength 0.25 gives e =
    // 0.125.
    const float cs = dist > 0 ? std::fabs(c.position.y - sun.y) / dist : 1.0f;
    const float e = cs * cs * std::sqrt(std::max(f, 0.0f));
    const float rgb[3] = {g.red, g.green, g.blue};
    float* out[3] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
      float v = std::clamp(255.0f * d + e * rgb[i], 0.0f, 255.0f);
      if (moonUp) v = std::clamp(v + moonLight, 0.0f, 255.0f);
      *out[i] = v;
    }
  }
}

void CloudLayer::Spawn(float step) {
  const float want = step * kSpawnRate + carry_;
  int n = int(want);
  // The fraction carries over so that short steps keep the rate: a step of 0.25 wants 1.25 puffs,
  // makes one and carries 0.25. Whole puffs that find no free slot are dropped.
  carry_ = want - float(n);
  const float limit = 0.9f * (gSkyManager ? gSkyManager->Radius() : 400.0f);
  for (Puff& p : puffs_) {
    if (n <= 0) break;
    if (p.age >= 0) continue;
    --n;
    p.colourTimer = -1;
    p.age = 0;
    p.lifetime = 300.0f + R() * 300.0f;
    p.r = p.g = p.b = 255;
    p.a = 0;
    for (Corner& c : p.corners) c.a = 0;
    p.maxAlpha = 255;
    // A lifetime of 400 gives 1.275 per time unit: full alpha 255 at 200, then Step turns the sign
    // and it is back at 0 at 400.
    p.alphaChange = (kAlphaTarget - 0) / p.lifetime;
    p.size = R() * 2 + 5;
    p.sizeChange = (4.0f - p.size) / p.lifetime;
    Vec3 offset((2 * R() - 1) * kSpread, 0, (2 * R() - 1) * kSpread);
    Vec3 pos = centre_ + offset;
    // A coordinate beyond the limit is scaled once by a random 0 to 0.7, so 1000 lands between 0
    // and 700.
    if (std::fabs(pos.x) > limit) pos.x *= R() * 0.7f;
    if (std::fabs(pos.z) > limit) pos.z *= R() * 0.7f;
    p.position = pos;
    p.velocity = Vec3Normalize(aim_ - centre_);
    p.velocity *= (R() * 0.3f + 0.7f) * SpeedFactor(heightChoice_);
    p.heightChoice = heightChoice_;
    p.matrix = Matrix4::Identity();
    // A birth outside the cap frees the slot again and still uses up one of the n.
    if (!Place(p)) p.age = -1;
  }
}

void CloudLayer::Update(float step, bool updateOnly) {
  Step(step);
  if (!updateOnly) {
    Draw();
    return;
  }
  // The buffers follow the puffs even when nothing is drawn.
  for (int i = 0; i < 3; ++i) {
    void* mem = nullptr;
    if (counts_[i] <= 0 || !buffers_[i] || d3d::Failed(buffers_[i]->Lock(0, 0, &mem, d3d::D3DLOCK_DISCARD))) continue;
    std::memcpy(mem, staged_[i].data(), std::size_t(counts_[i]) * 6 * sizeof(ColourTexVertex3D));
    buffers_[i]->Unlock();
  }
}

void CloudLayer::Draw() {
  d3d::Device* dev = gRender.device;
  for (int i = 0; i < 3; ++i) {
    void* mem = nullptr;
    // The discard lock hands out new memory without the old contents, so the vertices to be drawn
    // are copied in full.
    if (counts_[i] <= 0 || !buffers_[i] || d3d::Failed(buffers_[i]->Lock(0, 0, &mem, d3d::D3DLOCK_DISCARD))) continue;
    std::memcpy(mem, staged_[i].data(), std::size_t(counts_[i]) * 6 * sizeof(ColourTexVertex3D));
    buffers_[i]->Unlock();
  }
  if (dev) {
    // The capture has to come before the cloud states are applied, or the final restore would
    // bring back the cloud states. Texture, stream and vertex format are not in the block and stay
    // as set here.
    dev->CaptureStateBlock(saveBlock_);
    dev->ApplyStateBlock(drawBlock_);
    dev->SetVertexShader(kCloudFvf);
    for (int i = 0; i < 3; ++i) {
      if (counts_[i] <= 0 || !buffers_[i]) continue;
      dev->SetTexture(0, textures_[i] ? textures_[i]->GetDeviceTexture() : nullptr);
      dev->SetStreamSource(0, buffers_[i], sizeof(ColourTexVertex3D));
      dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(2 * counts_[i]));
    }
    dev->ApplyStateBlock(saveBlock_);
  }
}

void CloudLayer::Step(float step) {
  ColourTexVertex3D* out[3] = {};
  for (int i = 0; i < 3; ++i) {
    counts_[i] = 0;
    // Only layers with a buffer to fill keep corners (and count them).
    if (buffers_[i]) {
      staged_[i].resize(std::size_t(kVerticesPerBuffer));
      out[i] = staged_[i].data();
    }
  }
  const bool night = gSkyManager && gSkyManager->IsNight();
  for (Puff& p : puffs_) {
    if (p.age < 0) continue;
    p.colourTimer -= step;
    p.age += step;
    p.position += p.velocity * step;
    p.a += p.alphaChange * step;
    // Turns the fade round at the peak; the clamp to the maximum keeps the next step from turning
    // it again.
    if (p.a > p.maxAlpha) {
      p.a = p.maxAlpha;
      p.alphaChange = -p.alphaChange;
    }
    if (p.a < 0) p.a = 0;
    for (Corner& c : p.corners) c.a = p.a;
    if (p.sizeChange != 0) p.size += p.sizeChange * step;
    if (night) {
      bool dark = true;
      for (const Corner& c : p.corners) dark = dark && c.r <= 10 && c.g <= 10 && c.b <= 10;
      // A puff too dark to see is skipped before Place: it goes on ageing and drifting, but its
      // corners stay put and it cannot die until it is lit again.
      if (dark) continue;
    }
    // This is where a living puff dies. Its age is not compared with its lifetime, which only sets
    // the rates of fading and shrinking.
    if (!Place(p)) {
      p.age = -1;
      continue;
    }
    ColourTexVertex3D* v = out[p.texture];
    if (!v || counts_[p.texture] * 6 + 6 > kVerticesPerBuffer) continue;
    v += counts_[p.texture] * 6;
    // Two triangles sharing the diagonal 1-2. They wind in opposite directions, so both show only
    // because culling is off.
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
      const Corner& c = p.corners[kOrder[i]];
      v[i] = {c.position.x, c.position.y, c.position.z, Argb(c), c.u, c.v};
    }
    ++counts_[p.texture];
  }
  // Births come after the loop, so a new puff is first moved and staged in the next step. The
  // recolouring below runs later still, because a newborn's timer of -1 asks for colours before it
  // is first staged.
  Spawn(step);
  wind_ -= step;
  if (wind_ < 0) {
    wind_ = 5.0f;
    OnWindChange(kSpread);
  }
  for (Puff& p : puffs_)
    if (p.age >= 0 && p.colourTimer < 0) {
      Recolour(p);
      p.colourTimer = 0.1f;
    }
  retarget_ -= step;
  if (retarget_ < 0) {
    retarget_ = 2.0f;
    heightChoice_ = R() < 0.5f ? 0 : 1;
    // Only later births start from the new spot; living puffs keep their position and velocity.
    SetEmitter({(2 * R() - 1) * kSpread, EmitterHeight(heightChoice_), (2 * R() - 1) * kSpread}, nullptr);
  }
}
