#include "app/AppConsoleHost.h"

#include <cmath>

#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "platform/d3d/Device.h"
#include "world/SkyParameters.h"

AppConsoleHost& AppConsoleHost::Instance() {
  static AppConsoleHost host;
  return host;
}

void AppConsoleHost::MarkGameCheated() {
  ConsoleHost::MarkGameCheated();
  if (gApp) gApp->m_WasDirtyCheat = true;
}

bool AppConsoleHost::IsGameCheated() { return gApp ? gApp->m_WasDirtyCheat : ConsoleHost::IsGameCheated(); }

void AppConsoleHost::SetShowFps(bool on) {
  if (gApp) gApp->m_ShowFps = on;
}

int AppConsoleHost::GameType() { return ::GameType; }

int AppConsoleHost::NetworkMode() { return gMultiPlayer ? gMultiPlayer->NetworkMode() : nmNone; }

bool AppConsoleHost::AddPauseTime(float seconds) {
  if (!gApp || !IsMultiplayerGame() || !gMultiPlayer || gMultiPlayer->m_MatchPhase != 2) return false;
  if (!std::isfinite(seconds)) return false;
  gApp->m_Pauser.AddPauseTime(seconds);
  return true;
}

bool AppConsoleHost::SetMouseSensitivity(float value) {
  if (!gApp || !std::isfinite(value)) return false;
  gApp->m_MouseSensitivity = value;
  return true;
}

void AppConsoleHost::PlayUiSound(const char* name) { Hooks().PlayUiSound(name); }

bool AppConsoleHost::AvailableTextureMemory(std::uint64_t* bytes, bool* estimate) {
  plat::d3d::Device* device = gApp ? gApp->GetDevice() : nullptr;
  if (!device) return false;
  if (bytes) *bytes = device->GetAvailableTextureMem();
  // OpenGL does not say how much texture memory is free.
  if (estimate) *estimate = true;
  return true;
}

bool AppConsoleHost::SetSkyParameter(const char* name, float value) { return ::SetSkyParameter(name, value); }

void AppConsoleHost::ResetDevice() {
  if (gApp && gApp->GetDevice()) gApp->ResetDevice();
}

int AppConsoleHost::ScreenWidth() { return gApp ? gApp->m_BackBufferWidth : ::ScreenWidth; }

int AppConsoleHost::ScreenHeight() { return gApp ? gApp->m_BackBufferHeight : ::ScreenHeight; }
