// The level's lightmap pages as textures: composed on first use for the
// clock's time slot, in the normal set or the green night-vision set, and
// released when a lamp group or a door changes what they show. Also the
// three full-screen vision overlays (night vision, eye and head damage).
#pragma once
#include <cstdint>

class Texture;
class LayerSource;
struct LightGroupRecord;
struct TwoStateEntry;

inline constexpr int kLightmapPages = 32;
inline constexpr int kTimeSlots = 16;

// What the current level lends the lightmaps; null while no level is loaded.
struct LevelLighting {
  int dim = 256;
  LightGroupRecord* records = nullptr;  // 512
  TwoStateEntry* twoStates = nullptr;
  int twoStateCount = 0;
  LayerSource* layers = nullptr;
};
void SetLevelLighting(LevelLighting* level);

// A page size a level may use: a power of two in 16..1024, else 256.
int SanitizeLightmapDim(int dim);

// The page for the clock's slot: the night-vision set while the mode is on
// and screen 0 is open, else the normal set; composed when absent. Null for a
// page outside 0..31 or without a level.
Texture* GetLightmapTexture(int page);
Texture* GetNormalLightmapTexture(int page);
// True when a page texture holds 16-bit texels (A4R4G4B4 or X4R4G4B4).
bool LightmapPagesAre16Bit();
// The red + green + blue (0..765) of one texel of the page in the normal set
// for the clock's slot, read from the page's CPU copy in its own format
// (4-bit channels count 16 each); false without a page or outside it.
bool LightmapTexelSum(int page, int s, int t, int* sum);

void ReleaseLightmapPages();
void ReleaseLightmapPage(int page);

bool NightVisionMode();
void SetAlternateLighting(bool on);
void UpdateAlternateLighting();
void LoadVisionOverlays();
// The stored eye-overlay alpha (255 after loading).
int EyeOverlayAlpha();
