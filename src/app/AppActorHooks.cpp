#include "app/AppActorHooks.h"

#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "collision/CollisionWorld.h"
#include "platform/window/Window.h"
#include "render/RenderContext.h"

namespace {
// What the cursor picks: the level's solid surfaces.
constexpr std::uint32_t kPickFlags = 0x1009f;
}  // namespace

AppActorHooks& AppActorHooks::Instance() {
  static AppActorHooks hooks;
  return hooks;
}

bool AppActorHooks::IsAppRunning() { return gApp && gApp->m_Running; }
bool AppActorHooks::IsLevelChanging() { return gApp && gApp->IsLevelChanging(); }
bool AppActorHooks::IsGameCheated() { return gApp && gApp->m_WasDirtyCheat; }
int AppActorHooks::GameType() { return ::GameType; }
int AppActorHooks::HudState() { return HUDState; }
float AppActorHooks::GameTime() { return gTimeManager ? gTimeManager->m_GlobalTime : 0.0f; }

bool AppActorHooks::IsPaused() {
  if (!gApp) return false;
  const Pauser& p = gApp->m_Pauser;
  return p.m_Pause || p.m_HardPause || p.m_SystemPause;
}

void AppActorHooks::PostDeathCommand(int gumid, DeathRecord* record) {
  if (!gApp) {
    delete record;
    return;
  }
  AppCommand* c = gApp->PostCommand(acActorDied, gumid);
  c->killRecord = record;
}

SafeList* AppActorHooks::DeadActors() { return gApp ? gApp->m_DeadActors : nullptr; }

bool AppActorHooks::CameraPosition(Vec3* out) {
  if (!out || !CurrentCollisionWorld()) return false;
  *out = gRender.cameraPosition;
  return true;
}

bool AppActorHooks::PickWorldPoint(Vec3* out) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!out || !world) return false;
  int x = -1, y = -1;
  plat::window::GetCursorPos(&x, &y);
  const float w = float(gRender.screenWidth), h = float(gRender.screenHeight);
  if (x < 0 || y < 0 || float(x) >= w || float(y) >= h) return false;
  PickView view;
  view.width = w;
  view.height = h;
  view.projection = gRender.projection;
  view.view = gRender.view;
  SegmentHit hit;
  if (!world->PickScreenRay(view, float(x), float(y), kPickFlags, 0xFFFFFFFFu, hit)) return false;
  *out = hit.m_Point;
  return true;
}
