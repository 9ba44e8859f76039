/*
 * Derives the sky's state from the game clock and drives the dome, sun, moon, stars and clouds
 * with it. UpdateClockState turns the time into a rotation, the rotation into a sun height and
 * that into daylight; the dome reads these back through gSkyManager, so it must run before the
 * dome is stepped. A frame goes either through Render, which steps and draws together, or through
 * Step followed by Draw. The dome calls UpdateSceneLight when it recolours, so the light changes
 * at that pace and not every frame.
 */
#include "world/SkyManager.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderContext.h"
#include "world/CloudLayer.h"
#include "world/Fog.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SkyBodies.h"
#include "world/SkyDome.h"
#include "world/SkyParameters.h"
#include "world/SunModel.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

// The dome reaches the sky through this pointer. While it is null, Recolour assumes daylight 1 and
// a sun height of 0.7, and the vertices are not coloured.
SkyManager* gSkyManager = nullptr;
SkyParameters gSkyParameters;

namespace {
// Both blocks record just the fog switch, so the ambient colour set while drawing is not restored
// afterwards.
std::uint32_t g_savedBlock = 0;
std::uint32_t g_fogOffBlock = 0;

void SetWorldTranslation(const Vec3& p) {
  if (d3d::Device* dev = gRender.device) {
    Matrix4 m;
    MatrixTranslation(m, p.x, p.y, p.z);
    dev->SetTransform(d3d::D3DTS_WORLD, &m);
  }
}
}  // namespace

// Only stores the value. The radius is read in SkyManager's constructor and the triangles are
// built in Init, so a new shape needs both again. NaN and infinities are refused.
bool SetSkyParameter(const char* name, float value) {
  if (!name || !std::isfinite(value)) return false;
  const std::string_view n(name);
  // A sky of no size would divide by zero when it is built.
  if (n == "scale") return value > 0 ? (gSkyParameters.scale = value, true) : false;
  if (n == "bottom_height") return gSkyParameters.bottom_height = value, true;
  if (n == "size") return value > 0 ? (gSkyParameters.size = value, true) : false;
  if (n == "max_height") return value > 0 ? (gSkyParameters.max_height = value, true) : false;
  return false;
}

namespace {
// The sky makes the fog and owns it; gFog is the way in.
std::unique_ptr<Fog> gFogOwned;
}  // namespace

SkyManager::SkyManager() {
  radius_ = gSkyParameters.Radius();
  daylight_ = 0;
  dome_ = std::make_unique<SkyDome>();
  sun_ = std::make_unique<SkySun>();
  moon_ = std::make_unique<SkyMoon>();
  stars_ = std::make_unique<StarField>();
  clouds_ = std::make_unique<CloudLayer>();
  gFogOwned = std::make_unique<Fog>();
  gFog = gFogOwned.get();
  sunLight_ = std::make_unique<LightSource>();
  sunLight_->Type = kLightDirectional;
  // The light manager is handed a raw pointer, so Free has to release the light there before
  // destroying it.
  if (gLightManager) gLightManager->RegisterLight(-1, sunLight_.get(), 0, 0, true);
}

SkyManager::~SkyManager() { Free(); }

void SkyManager::Init() {
  dome_->Init();
  sun_->Init();
  moon_->Init(radius_);
  stars_->Init(radius_);
  clouds_->Init();
}

// Can run twice, as it does when the destructor follows an explicit call. Afterwards SunHeight
// reports -1, which counts as night.
void SkyManager::Free() {
  dome_.reset();
  sun_.reset();
  moon_.reset();
  stars_.reset();
  clouds_.reset();
  gFogOwned.reset();
  gFog = nullptr;
  if (sunLight_) {
    if (gLightManager) gLightManager->ReleaseLightIndex(sunLight_.get());
    sunLight_.reset();
  }
}

void SkyManager::CreateStateBlocks() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  ReleaseStateBlocks();
  for (std::uint32_t* token : {&g_savedBlock, &g_fogOffBlock}) {
    dev->BeginStateBlock();
    dev->SetRenderState(d3d::D3DRS_FOGENABLE, 0);
    dev->EndStateBlock(token);
  }
}

void SkyManager::ReleaseStateBlocks() {
  DeleteBlock(g_savedBlock);
  DeleteBlock(g_fogOffBlock);
}

// Exactly -0.3 is night already. From there up to 0 it is twilight, when both the stars and the
// flares are drawn.
bool SkyManager::IsNight() const {
  const float h = SunHeight();
  return !(h > -0.3f);
}

bool SkyManager::IsSunUp() const { return SunHeight() > 0; }

float SkyManager::SunHeight() const { return sun_ ? sun_->Height() : -1.0f; }

Vec3 SkyManager::SunPosition() const { return sun_ ? sun_->Position() : Vec3(); }

std::uint32_t SkyManager::GetClearColour() const { return dome_ ? dome_->GetClearColour() : 0xFF000000u; }

void SkyManager::RequestRecolour() {
  if (dome_) dome_->RequestRecolour();
}

void SkyManager::Render(float gameStep, bool updateOnly) { RenderSteps(gameStep, updateOnly, false); }

void SkyManager::Refresh() {
  RequestRecolour();
  if (clouds_) clouds_->RestartAll();
  // The recolouring requested above happens in this call whatever the dome's timer says.
  RenderSteps(0.1f, true, true);
}

void SkyManager::RenderSteps(float step, bool updateOnly, bool ignorePause) {
  // Pausing stops only the timed movement; the clock is still read and a requested recolouring
  // still takes place.
  if (!ignorePause && GetWorldEnv().Paused()) step = 0;
  d3d::Device* dev = gRender.device;
  if (dev) {
    dev->CaptureStateBlock(g_savedBlock);
    dev->ApplyStateBlock(g_fogOffBlock);
  }
  SetWorldTranslation(gRender.cameraPosition);
  UpdateClockState();
  if (dev) {
    // Daylight 1 gives 0.28 * 256 = 71 and daylight 0 gives 25, so the scene is not left without
    // ambient light.
    const unsigned grey = unsigned(int((daylight_ * 0.18f + 0.1f) * 256.0f)) & 255u;
    dev->SetRenderState(d3d::D3DRS_AMBIENT, d3d::MakeArgb(0, grey, grey, grey));
  }
  const bool night = IsNight();
  // The dome goes first because it writes no depth and the other bodies are drawn over it.
  if (dome_) dome_->Update(step, updateOnly);
  if (!updateOnly) {
    if (!IsSunUp() && stars_) stars_->Draw(rotation_);
    if (!night && sun_) sun_->DrawFlares(daylight_);
    if (moon_) moon_->Draw(rotation_);
  }
  if (clouds_) clouds_->Update(step, updateOnly);
  if (dev) {
    dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
    dev->ApplyStateBlock(g_savedBlock);
  }
}

void SkyManager::Step(float gameStep) {
  if (GetWorldEnv().Paused()) gameStep = 0;
  UpdateClockState();
  if (dome_) dome_->Step(gameStep);
  if (clouds_) clouds_->Step(gameStep);
}

// Relies on the rotation and daylight left by UpdateClockState and does not read the clock itself.
void SkyManager::Draw() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->CaptureStateBlock(g_savedBlock);
  dev->ApplyStateBlock(g_fogOffBlock);
  SetWorldTranslation(gRender.cameraPosition);
  const unsigned grey = unsigned(int((daylight_ * 0.18f + 0.1f) * 256.0f)) & 255u;
  dev->SetRenderState(d3d::D3DRS_AMBIENT, d3d::MakeArgb(0, grey, grey, grey));
  const bool night = IsNight();
  if (dome_) dome_->FillAndDraw(true);
  if (!IsSunUp() && stars_) stars_->Draw(rotation_);
  if (!night && sun_) sun_->DrawFlares(daylight_);
  if (moon_) moon_->Draw(rotation_);
  if (clouds_) clouds_->Draw();
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  dev->ApplyStateBlock(g_savedBlock);
}

void SkyManager::UpdateClockState() {
  ClockReading clock;
  GetWorldEnv().Clock(&clock);
  SkyRotation(SkyAngle(SecondsOfDay(clock)), rotation_);
  if (sun_) sun_->Update(rotation_);
  if (moon_) moon_->Update(rotation_);
  // Comes after the sun's update, since SunHeight returns what that update stored.
  daylight_ = DaylightFor(SunHeight());
}

void SkyManager::UpdateSceneLight() {
  if (!sunLight_ || !sun_) return;
  LightSource& l = *sunLight_;
  const Vec3 pos = sun_->Position();
  const float h = SunHeight();
  const float d = DaylightFor(h);
  l.Type = kLightDirectional;
  for (float& s : l.Specular) s = 0;
  l.Position = {0, 10, 0};
  l.Attenuation0 = l.Attenuation1 = l.Attenuation2 = 0;
  // The light travels from the sun towards the viewer, hence the minus sign.
  l.Direction = Vec3Normalize(-pos);
  float r = 0, g = 0, b = 0;
  if (d >= 1.0f) {
    if (h > 0.8f) {
      r = g = b = 200.0f;
    } else {
      // At a height of 0.3, lo is 0.5 and the colour reaches 237, 195, 141, the same as the
      // twilight branch gives for d = 1.
      const float lo = 0.8f - h;
      r = 200.0f + lo * 37.0f / 0.5f;
      g = 200.0f - lo * 5.0f / 0.5f;
      b = 200.0f - lo * 59.0f / 0.5f;
    }
    r /= 255, g /= 255, b /= 255;
  } else if (d > 0) {
    r = d * 237.0f / 255.0f;
    // The higher powers make green and blue fade faster than red: d = 0.5 gives about 0.46, 0.27
    // and 0.18, a redder light.
    g = std::pow(d, 1.5f) * 195.0f / 255.0f;
    b = std::pow(d, 1.6f) * 141.0f / 255.0f;
  } else {
    l.Direction = Vec3Normalize(pos);  // the moon's side
    r = 0.1f, g = 0.1f, b = 0.085f;
  }
  l.Diffuse[0] = r, l.Diffuse[1] = g, l.Diffuse[2] = b;
  for (float& a : l.Ambient) a = d * 0.18f + 0.1f;
  // Called last, once all the fields hold their new values.
  l.OnChanged();
}
