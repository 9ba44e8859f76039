/*
 * Keeps two sets of page textures, indexed by page and time slot, and fills an entry when a getter
 * finds it empty. Compose makes the texture and has ComposeLightmap write it from the data lent
 * through SetLevelLighting. Making an entry frees the page's other slots in that set, so a page
 * holds at most one slot per set, and a released page is composed again on the next request.
 * UpdateAlternateLighting asks for the main actor's vision, draws the overlays and switches
 * between the sets through SetAlternateLighting.
 */
#include "world/Lightmaps.h"
#include "game/GameModes.h"
#include "world/WorldTextures.h"

#include <cstring>

#include "core/Log.h"
#include "core/Options.h"
#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/LightmapCompose.h"
#include "world/SkyManager.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

namespace {

enum { kNormalSet = 0, kNightSet = 1 };

// Indexed by set, page and slot. The table owns its textures, and a null entry means compose on
// the next request.
Texture* g_pages[2][kLightmapPages][kTimeSlots] = {};
LevelLighting* g_level = nullptr;
bool g_nightVision = false;
Texture* g_overlayNight = nullptr;
Texture* g_overlayEye = nullptr;
Texture* g_overlayHead = nullptr;
// The alpha last worked out for the eye overlay, so its texel is rewritten only when the value
// changes.
int g_eyeAlpha = 255;

bool ValidPage(int page) { return page >= 0 && page < kLightmapPages; }

void Release(Texture*& t) {
  delete t;
  t = nullptr;
}

d3d::Format PageFormat() {
  const auto f = static_cast<d3d::Format>(gConfig.TextureFormat);
  // Other 16-bit formats would take 32-bit texels the composer writes.
  return f == d3d::D3DFMT_A4R4G4B4 || f == d3d::D3DFMT_X4R4G4B4 ? f : d3d::D3DFMT_A8R8G8B8;
}

// Fills `clock` as well, which Compose needs for the sky. Without a clock, or with an index such
// as 16, slot 0 is used.
int CurrentSlot(ClockReading* clock) {
  if (!GetWorldEnv().Clock(clock)) return 0;
  return clock->sunIndex >= 0 && clock->sunIndex < kTimeSlots ? clock->sunIndex : 0;
}

Texture* Compose(int page, int set) {
  if (!ValidPage(page) || !g_level || !gRender.device) return nullptr;
  ClockReading clock;
  const int slot = CurrentSlot(&clock);
  Texture*& entry = g_pages[set][page][slot];
  if (!entry) {
    // Done before the new texture is made. If that fails, the entry stays null and the next
    // request tries again.
    for (int s = 0; s < kTimeSlots; ++s)
      if (s != slot) Release(g_pages[set][page][s]);
    d3d::Texture* tex = nullptr;
    const int dim = g_level->dim;
    if (d3d::Failed(gRender.device->CreateTexture(std::uint32_t(dim), std::uint32_t(dim), 1, 0, PageFormat(),
                                                  d3d::D3DPOOL_MANAGED, &tex)) ||
        !tex) {
      LogMessage(5, "Lightmap page %d: the page texture could not be made", page);
      return nullptr;
    }
    entry = Texture::WrapDeviceTexture(tex);
    entry->pinned = true;
    // Drops the reference from creation; from here the wrapper keeps the texture alive.
    tex->Release();
  }
  d3d::Texture* tex = entry->deviceTexture;
  d3d::D3DLOCKED_RECT locked{};
  if (!tex || d3d::Failed(tex->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
    LogMessage(5, "Lightmap page %d: the page texture could not be locked", page);
    return entry;
  }
  float ambient[3];
  // Must precede the composing: it writes the sun and moon records and states that ComposeLightmap
  // reads, and the ambient colour.
  UpdateSkyLightGroups(SecondsOfDay(clock), g_level->records, gLightGroupStates, ambient);
  ComposeJob job;
  job.dim = g_level->dim;
  job.page = page;
  job.slot = slot;
  job.sixteenBit = LightmapPagesAre16Bit();
  job.nightVision = set == kNightSet;
  job.states = gLightGroupStates;
  job.records = g_level->records;
  job.ambient = ambient;
  job.twoStates = g_level->twoStates;
  job.twoStateCount = g_level->twoStateCount;
  job.layers = g_level->layers;
  ComposeLightmap(job, locked.pBits, locked.Pitch);
  tex->UnlockRect(0);
  return entry;
}

void WriteFirstTexel(Texture* t, std::uint32_t argb) {
  if (!t) return;
  d3d::Texture* tex = t->GetDeviceTexture();
  if (!tex) return;
  d3d::D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  const d3d::RECT r{0, 0, 1, 1};
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(tex->LockRect(0, &locked, &r, 0)) || !locked.pBits) return;
  if (desc.Format == d3d::D3DFMT_A4R4G4B4 || desc.Format == d3d::D3DFMT_X4R4G4B4) {
    // Keeps the upper four bits of each channel: 0x3C00FF00 becomes 0x30F0.
    const std::uint16_t v =
        std::uint16_t((argb >> 28) << 12 | ((argb >> 20) & 15) << 8 | ((argb >> 12) & 15) << 4 | ((argb >> 4) & 15));
    std::memcpy(locked.pBits, &v, 2);
  } else {
    std::memcpy(locked.pBits, &argb, 4);
  }
  tex->UnlockRect(0);
}

Texture* LoadOverlay(const char* name, std::uint32_t tint) {
  Texture* t = LoadWorldTexture(name);
  if (!t) return nullptr;
  t->displayWidth = float(gRender.screenWidth);
  t->displayHeight = float(gRender.screenHeight);
  WriteFirstTexel(t, tint);
  t->pinned = true;
  return t;
}

}  // namespace

void SetLevelLighting(LevelLighting* level) { g_level = level; }
LevelLighting* CurrentLevelLighting() { return g_level; }

int SanitizeLightmapDim(int dim) {
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is 296,
  // so 300 gives 256.
  if (dim < 16 || dim > 1024 || (dim & (dim - 1)) != 0) return 256;
  return dim;
}

// Follows the setting, not a texture. Compose creates pages by the same rule, so texel size and
// format agree as long as the setting holds.
bool LightmapPagesAre16Bit() { return PageFormat() != d3d::D3DFMT_A8R8G8B8; }

bool LightmapTexelSum(int page, int s, int t, int* sum) {
  if (!sum || !g_level || s < 0 || t < 0 || s >= g_level->dim || t >= g_level->dim) return false;
  Texture* page_ = GetNormalLightmapTexture(page);
  d3d::Texture* tex = page_ ? page_->deviceTexture : nullptr;
  if (!tex) return false;
  d3d::D3DSURFACE_DESC desc{};
  if (d3d::Failed(tex->GetLevelDesc(0, &desc)) || std::uint32_t(s) >= desc.Width || std::uint32_t(t) >= desc.Height)
    return false;
  const d3d::RECT r{s, t, s + 1, t + 1};
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(tex->LockRect(0, &locked, &r, d3d::D3DLOCK_READONLY)) || !locked.pBits) return false;
  // Four-bit channels 15, 8 and 0 sum to 368; the highest sum in this format is 720, not 765.
  if (desc.Format == d3d::D3DFMT_A4R4G4B4 || desc.Format == d3d::D3DFMT_X4R4G4B4) {
    std::uint16_t v = 0;
    std::memcpy(&v, locked.pBits, 2);
    *sum = ((v >> 8 & 15) + (v >> 4 & 15) + (v & 15)) * 16;
  } else {
    std::uint32_t v = 0;
    std::memcpy(&v, locked.pBits, 4);
    *sum = int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255);
  }
  tex->UnlockRect(0);
  return true;
}

Texture* GetLightmapTexture(int page) {
  if (!ValidPage(page)) return nullptr;
  const int set = g_nightVision && GetWorldEnv().Screen() == ScreenId::MainHud ? kNightSet : kNormalSet;
  ClockReading clock;
  const int slot = CurrentSlot(&clock);
  if (Texture* t = g_pages[set][page][slot]) return t;
  return Compose(page, set);
}

Texture* GetNormalLightmapTexture(int page) {
  if (!ValidPage(page)) return nullptr;
  ClockReading clock;
  if (Texture* t = g_pages[kNormalSet][page][CurrentSlot(&clock)]) return t;
  return Compose(page, kNormalSet);
}

Texture* GetAlternateLightmapTexture(int page) {
  if (!ValidPage(page)) return nullptr;
  ClockReading clock;
  if (Texture* t = g_pages[kNightSet][page][CurrentSlot(&clock)]) return t;
  return Compose(page, kNightSet);
}

// Unlike the getters it composes even when the page exists, writing over its texels, painted
// lights included.
void ComposeLightmapPage(int page) { Compose(page, g_nightVision ? kNightSet : kNormalSet); }

void ReleaseLightmapPages() {
  for (auto& set : g_pages)
    for (auto& page : set)
      for (Texture*& t : page) Release(t);
}

void ReleaseLightmapPage(int page) {
  if (!ValidPage(page)) return;
  for (auto& set : g_pages)
    for (Texture*& t : set[page]) Release(t);
}

bool NightVisionMode() { return g_nightVision; }

void SetAlternateLighting(bool on) {
  if (on == g_nightVision) return;
  // Dynamic lights leave the old set before it stops being drawn.
  if (gLightManager) gLightManager->RestoreDynamicLights(true);
  g_nightVision = on;
  if (gSkyManager) gSkyManager->RequestRecolour();
}

// Outside the main HUD nothing is drawn and the mode stays as it was. On the HUD without an actor
// to ask, the wish stays false and night vision goes off.
void UpdateAlternateLighting() {
  if (GetWorldEnv().Screen() != ScreenId::MainHud) return;
  bool wish = false;
  bool lightOn = false, headDamaged = false;
  float vision = 1.0f;
  if (GetWorldEnv().MainActorVision(&lightOn, &vision, &headDamaged)) {
    wish = lightOn;
    if (vision < 0.8f) {
      // 318.75 is 255 / 0.8: vision just under 0.8 gives 0, 0.4 gives 127 and 0 gives 255.
      const int alpha = int((0.8f - vision) * 318.75f);
      if (alpha != g_eyeAlpha) {
        g_eyeAlpha = alpha;
        WriteFirstTexel(g_overlayEye, std::uint32_t(alpha) * 16777216u + 0xFFFFFFu);
      }
      if (g_overlayEye) DrawSprite(g_overlayEye, 0, 0);
    }
    if (headDamaged) {
      if (g_overlayHead) DrawSprite(g_overlayHead, 0, 0);
      // Head damage wins over the light being on.
      wish = false;
    }
  }
  SetAlternateLighting(wish);
  if (g_nightVision && g_overlayNight) DrawSprite(g_overlayNight, 0, 0);
}

void LoadVisionOverlays() {
  g_overlayNight = LoadOverlay("BMP\\PNV.tga", 0x3C00FF00u);
  g_overlayEye = LoadOverlay("BMP\\EYE_DAMAGED.tga", 0xFFFFFFFFu);
  g_overlayHead = LoadOverlay("BMP\\HEAD_DAMAGED.tga", 0x3CFF0000u);
  // Matches the 0xFF alpha just written to the eye overlay; a stale value could make the next
  // update skip a needed write.
  g_eyeAlpha = 255;
  g_nightVision = false;
  // Normally released at unload already; releasing here too leaks nothing when not.
  ReleaseLightmapPages();
}

int EyeOverlayAlpha() { return g_eyeAlpha; }
