// The shell's calls into the world scene: sky, fog, lights and lightmaps.
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"
#include "world/Fog.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/Lightmaps.h"
#include "world/SkyManager.h"
#include "world/WorldEnv.h"

namespace {

bool ReadClock(ClockReading* out) {
  if (!gTimeManager) return false;
  const TimeManager& t = *gTimeManager;
  out->hour = t.m_Hour;
  out->minute = t.m_Minute;
  out->seconds = t.m_Seconds;
  out->totalGameSeconds = t.m_GlobalTime;
  out->sunIndex = t.m_SunIndex;
  out->realStep = t.m_RealStep;
  return true;
}

bool IsGamePaused() { return gApp && gApp->m_Pauser.IsPaused(); }
int OpenScreen() { return HUDState; }

}  // namespace

// Hands the world scene what it reads of the shell.
void BindWorldEnv() {
  gWorldEnv.readClock = &ReadClock;
  gWorldEnv.isPaused = &IsGamePaused;
  gWorldEnv.openScreen = &OpenScreen;
}

void ShellHooks::ReleaseLightmapPages() {
  Called("ReleaseLightmapPages");
  ::ReleaseLightmapPages();
}

void ShellHooks::CreateLightManager() {
  Called("CreateLightManager");
  BindWorldEnv();
  delete gLightManager;
  gLightManager = new LightManager;
}

void ShellHooks::ReplaceLightManager() {
  Called("ReplaceLightManager");
  delete gLightManager;
  gLightManager = new LightManager;
  // The sky's light stays registered with the manager in use.
  if (gSkyManager && gSkyManager->SunLight()) {
    gSkyManager->SunLight()->index = -1;
    gLightManager->RegisterLight(-1, gSkyManager->SunLight(), 0, 0, true);
  }
}

void ShellHooks::FreeLightManager() {
  Called("FreeLightManager");
  delete gLightManager;
  gLightManager = nullptr;
}

void ShellHooks::UpdateLights(float real) {
  Called("UpdateLights");
  if (gLightManager) gLightManager->Update(real);
}

void ShellHooks::CreateSkyManager() {
  Called("CreateSkyManager");
  BindWorldEnv();
  delete gSkyManager;
  gSkyManager = new SkyManager;
  gSkyManager->Init();
}

void ShellHooks::FreeSkyManager() {
  Called("FreeSkyManager");
  delete gSkyManager;
  gSkyManager = nullptr;
}

bool ShellHooks::HasSky() { return gSkyManager != nullptr; }

bool ShellHooks::IsNight() { return gSkyManager && gSkyManager->IsNight(); }

std::uint32_t ShellHooks::SkyClearColour() { return gSkyManager ? gSkyManager->GetClearColour() : 0xFF000000u; }

void ShellHooks::SkyTimeOfDayChanged() {
  Called("SkyTimeOfDayChanged");
  if (gSkyManager) gSkyManager->Refresh();
}

void ShellHooks::RenderSky(float game) {
  Called("RenderSky");
  if (gSkyManager) gSkyManager->Render(game, false);
}

bool ShellHooks::IsFogOn() { return gFog && gFog->enabled; }

void ShellHooks::RenderFog(float game) {
  Called("RenderFog");
  if (gFog) gFog->Render(game);
}

void ShellHooks::FogOff() {
  Called("FogOff");
  if (gRender.device) gRender.device->SetRenderState(plat::d3d::D3DRS_FOGENABLE, 0);
}

void ShellHooks::CreateSkyStateBlocks() {
  Called("CreateSkyStateBlocks");
  SkyManager::CreateStateBlocks();
}

void ShellHooks::ReleaseSkyStateBlocks() {
  Called("ReleaseSkyStateBlocks");
  SkyManager::ReleaseStateBlocks();
}

void ShellHooks::UpdateAlternateLighting() {
  Called("UpdateAlternateLighting");
  ::UpdateAlternateLighting();
}
