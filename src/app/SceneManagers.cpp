#include "app/SceneManagers.h"

#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SkyManager.h"

void MakeLightManager() {
  delete gLightManager;
  gLightManager = new LightManager;
}

void ReplaceLightManager() {
  MakeLightManager();
  if (gSkyManager && gSkyManager->SunLight()) {
    gSkyManager->SunLight()->index = -1;
    gLightManager->RegisterLight(-1, gSkyManager->SunLight(), 0, 0, true);
  }
}

void FreeLightManager() {
  delete gLightManager;
  gLightManager = nullptr;
}

void MakeSkyManager() {
  delete gSkyManager;
  gSkyManager = new SkyManager;
  gSkyManager->Init();
}

void FreeSkyManager() {
  delete gSkyManager;
  gSkyManager = nullptr;
}

void RefreshSky() {
  if (gSkyManager) gSkyManager->Refresh();
}
