/*
 * Owns the light and sky managers and keeps gLightManager and gSkyManager pointing at them. Making
 * either one frees its predecessor first, so the two never exist side by side.
 */
#include "app/SceneManagers.h"

#include <memory>

#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SkyManager.h"

// The globals are the game's way in; these own what they point to.
namespace {
std::unique_ptr<LightManager> gLightManagerOwned;
std::unique_ptr<SkyManager> gSkyManagerOwned;
}  // namespace

void MakeLightManager() {
  FreeLightManager();
  gLightManagerOwned = std::make_unique<LightManager>();
  gLightManager = gLightManagerOwned.get();
}

void ReplaceLightManager() {
  MakeLightManager();
  if (gSkyManager && gSkyManager->SunLight()) {
    // The sun's light outlives the swap, so the index it had in the old manager is cleared before
    // the new one registers it.
    gSkyManager->SunLight()->index = -1;
    gLightManager->RegisterLight(-1, gSkyManager->SunLight(), 0, 0, true);
  }
}

void FreeLightManager() {
  gLightManagerOwned.reset();
  gLightManager = nullptr;
}

void MakeSkyManager() {
  FreeSkyManager();
  gSkyManagerOwned = std::make_unique<SkyManager>();
  gSkyManager = gSkyManagerOwned.get();
  // Init runs with gSkyManager already set.
  gSkyManager->Init();
}

void FreeSkyManager() {
  gSkyManagerOwned.reset();
  gSkyManager = nullptr;
}

void RefreshSky() {
  if (gSkyManager) gSkyManager->Refresh();
}
