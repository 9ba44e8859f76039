// The view-area overlay in the running game: the shell makes and frees its
// states, a new game switches it off, and the end of every frame steps it
// (the scene drew last frame's area after the level's objects).
#include "app/AppHudHooks.h"
#include "app/TimeManager.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "world/World.h"

void hud_shell::CreateHudOverlayState() { CreateViewAreaStates(); }

void hud_shell::ResetHudOverlayState() {
  if (World* w = CurrentWorld()) {
    w->m_ViewArea.shown = false;
    w->m_ViewArea.Free();
  }
}

void hud_shell::FreeHudOverlayState() {
  ResetHudOverlayState();
  ReleaseViewAreaStates();
}

void hud_shell::DrawHudOverlayWindow() { hud::StepViewArea(gTimeManager ? gTimeManager->m_RealStep : 0.0f); }
