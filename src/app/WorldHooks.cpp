// The shell's calls into the world scene: sky, fog, lights and lightmaps.
#include "app/WorldHooks.h"
#include "Monster/actors/ShadowCasters.h"
#include "app/FreeCamera.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "platform/d3d/Device.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "world/Fog.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/Lightmaps.h"
#include "world/ShadowMap.h"
#include "world/SkyManager.h"
#include "world/World.h"
#include "world/WorldEnv.h"
#include "world/WorldModelHooks.h"

namespace {

// Copies the clock for the world scene. Before the time manager exists it returns false and leaves
// the output untouched.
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
void LoadingPump(float progress) {
  if (gApp) gApp->RunLoadingPump(progress);
}

// The frame whose lights were already brought up to date before its scene.
int g_lightsFrame = -1;
// RenderScene counts this up once per call. g_lightsFrame starts at a different value, so an
// UpdateLights before the first scene is not skipped.
int g_frame = 0;

}  // namespace

// Hands the world scene what it reads of the shell.
void BindWorldEnv() {
  // The scene calls back through these pointers, which read the shell's globals at each call; the
  // binding therefore need not be repeated when gApp or gTimeManager changes.
  gWorldEnv.readClock = &ReadClock;
  gWorldEnv.isPaused = &IsGamePaused;
  gWorldEnv.openScreen = &OpenScreen;
  gWorldEnv.loadingPump = &LoadingPump;
  gWorldEnv.collectShadowCasters = &CollectLevelShadowCasters;
  InstallWorldModelHooks();
}

bool ShellHooks::IsLevelLoaded() {
  Called("IsLevelLoaded");
  return CurrentWorld() != nullptr;
}

void ShellHooks::SetLevelSunIndex(int sunIndex) {
  Called("SetLevelSunIndex");
  if (World* w = CurrentWorld()) w->LoadSMInfo(sunIndex);
}

// Both the package and the sector are passed on, the package being looked up from the sector here.
void ShellHooks::FindLoadedLevel(int sector) {
  Called("FindLoadedLevel");
  FindCachedLevel(LevelPackageOf(sector), sector);
}

// Clears only the current world; the cached level is given up through the separate FreeLevelCache.
void ShellHooks::ForgetCurrentLevel() {
  Called("ForgetCurrentLevel");
  SetCurrentWorld(nullptr);
}

void ShellHooks::FreeLevelCache() {
  Called("FreeLevelCache");
  FreeCachedLevel();
}

void ShellHooks::LoadBrokenWindowTextures() {
  Called("LoadBrokenWindowTextures");
  ::LoadBrokenWindowTextures();
}

void ShellHooks::RenderScene() {
  Called("RenderScene");
  // Counted before the early return, so a frame without a world still gets a new number. Its
  // g_lightsFrame then stays behind, and UpdateLights does the work in that frame.
  ++g_frame;
  World* w = CurrentWorld();
  if (!w) return DrawWorldQueues();
  // Coronas and beams are queued by the lights' update; after the scene they
  // would be freed with the frame's batches before anyone drew them.
  if (gLightManager) gLightManager->Update(gTimeManager ? gTimeManager->m_RealStep : 0.0f);
  // Marks the lights as done, so that UpdateLights does not step them a second time in the same
  // frame.
  g_lightsFrame = g_frame;
  w->Render();
}

void ShellHooks::CreateWorldStateBlocks() {
  Called("CreateWorldStateBlocks");
  World::CreateStateBlocks();
}

void ShellHooks::ReleaseWorldStateBlocks() {
  Called("ReleaseWorldStateBlocks");
  World::ReleaseStateBlocks();
}

void ShellHooks::ReleaseLightmapPages() {
  Called("ReleaseLightmapPages");
  ::ReleaseLightmapPages();
}

// Starts with a fresh manager and registers nothing with it, unlike ReplaceLightManager, which
// carries the sky's light over.
void ShellHooks::CreateLightManager() {
  Called("CreateLightManager");
  delete gLightManager;
  gLightManager = new LightManager;
}

void ShellHooks::ReplaceLightManager() {
  Called("ReplaceLightManager");
  delete gLightManager;
  gLightManager = new LightManager;
  // The sky's light stays registered with the manager in use.
  if (gSkyManager && gSkyManager->SunLight()) {
    // The old index belonged to the deleted manager, so it is reset before the light is registered
    // with the new one.
    gSkyManager->SunLight()->index = -1;
    gLightManager->RegisterLight(-1, gSkyManager->SunLight(), 0, 0, true);
  }
}

void ShellHooks::FreeLightManager() {
  Called("FreeLightManager");
  delete gLightManager;
  // Cleared because the other hooks test this pointer before using the manager.
  gLightManager = nullptr;
}

// Covers the frames in which RenderScene did not update the lights; otherwise the frame numbers
// match and nothing happens here.
void ShellHooks::UpdateLights(float real) {
  Called("UpdateLights");
  if (gLightManager && g_lightsFrame != g_frame) gLightManager->Update(real);
}

void ShellHooks::CreateSkyManager() {
  Called("CreateSkyManager");
  delete gSkyManager;
  gSkyManager = new SkyManager;
  // Init runs after the global is set, so code it calls can already find the sky through
  // gSkyManager.
  gSkyManager->Init();
}

void ShellHooks::FreeSkyManager() {
  Called("FreeSkyManager");
  delete gSkyManager;
  gSkyManager = nullptr;
}

bool ShellHooks::HasSky() { return gSkyManager != nullptr; }

bool ShellHooks::IsNight() { return gSkyManager && gSkyManager->IsNight(); }

// Without a sky the screen is cleared to opaque black.
std::uint32_t ShellHooks::SkyClearColour() { return gSkyManager ? gSkyManager->GetClearColour() : 0xFF000000u; }

void ShellHooks::SkyTimeOfDayChanged() {
  Called("SkyTimeOfDayChanged");
  if (gSkyManager) gSkyManager->Refresh();
}

void ShellHooks::RenderSky(float game) {
  Called("RenderSky");
  // The free camera moves before the sky is drawn, so the sky already sees its new place. It steps
  // by real time rather than by the game step passed in, and only while there is no tactical
  // camera.
  if (FreeCameraActive() && !HasTacticalCamera()) TheFreeCamera().Step(gTimeManager ? gTimeManager->m_RealStep : 0.0f);
  if (gSkyManager) gSkyManager->Render(game, false);
}

bool ShellHooks::IsFogOn() { return gFog && gFog->enabled; }

void ShellHooks::RenderFog(float game) {
  Called("RenderFog");
  if (gFog) gFog->Render(game);
}

void ShellHooks::FogOff() {
  Called("FogOff");
  // Only the device's fog state is switched off; gFog->enabled keeps its value, so IsFogOn gives
  // the same answer as before.
  if (gRender.device) gRender.device->SetRenderState(plat::d3d::D3DRS_FOGENABLE, 0);
}

void ShellHooks::CreateShadowMapObjects() {
  Called("CreateShadowMapObjects");
  ShadowMapRenderer::CreateStateBlocks();
}

void ShellHooks::ReleaseShadowMapObjects() {
  Called("ReleaseShadowMapObjects");
  ShadowMapRenderer::ReleaseStateBlocks();
}

void ShellHooks::CreateShadowRenderTargets() {
  Called("CreateShadowRenderTargets");
  ShadowMapRenderer::Create();
}

bool ShellHooks::HasShadowRenderer() {
  Called("HasShadowRenderer");
  return gShadowMap != nullptr;
}

void ShellHooks::ReleaseShadowRenderer() {
  Called("ReleaseShadowRenderer");
  if (gShadowMap) gShadowMap->Release();
}

void ShellHooks::RestoreShadowRenderer() {
  Called("RestoreShadowRenderer");
  // A renderer that cannot be restored is destroyed rather than kept half usable.
  if (gShadowMap && !gShadowMap->Restore()) ShadowMapRenderer::Destroy();
}

void ShellHooks::RenderShadowMap() {
  Called("RenderShadowMap");
  // Needs both a renderer and a loaded level. The argument tells the renderer whether the
  // application is already inside a scene; without an application it is false.
  if (gShadowMap && CurrentWorld()) gShadowMap->Update(gApp && gApp->m_InScene);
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
