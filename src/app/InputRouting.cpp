#include "app/InputRouting.h"

#include "app/AppConsoleHost.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "console/Console.h"
#include "game/GameModes.h"
#include "tactical/controller/Controller.h"
#include "ui/BasicController.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"

namespace {

// The keyboard's Pause key.
constexpr int kVkPause = 19;

bool g_rightHeld = false;

// The pause keys act on a level shown on the tactical screen.
bool GameKey(InputCode code) {
  if (!gApp || GameState != FrameMode::Tactical || HUDState != ScreenId::MainHud || IsMouseCode(code)) return false;
  Pauser& pauser = gApp->m_Pauser;
  const int key = VirtualKey(code);
  if (key == PauseButtonKey()) {
    pauser.OnPauseButton();
    return true;
  }
  switch (KeyBindings::ActionForKey(key)) {
    case BoundAction::HardPauseOn:
      pauser.RequestHardPause(true);
      return true;
    case BoundAction::HardPauseOff:
      pauser.RequestHardPause(false);
      return true;
    default:
      return false;
  }
}

}  // namespace

int PauseButtonKey() {
  const int bound = KeyBindings::KeyForAction(BoundAction::Pause);
  if (bound != kNoBoundKey) return bound;
  return KeyBindings::ActionForKey(kVkPause) == BoundAction::None ? kVkPause : kNoBoundKey;
}

void RouteInputCode(InputCode code) {
  // The console takes every code while it is open (and its own key always).
  EnsureConsole();
  // The tactical controller offers the code to the console, the screen, its
  // mode and the global keys in turn.
  if (Controller* c = TheController()) {
    if (!c->HandleInput(code)) GameKey(code);
    return;
  }
  if (ConsoleHandleKey(code)) return;
  if (GetBasicController().HandleInput(code)) return;
  GameKey(code);
}

void RouteTypedCharacter(int c) {
  if (gConsole && gConsole->IsOpen()) {
    gConsole->TypeCharacter(c);
    return;
  }
  ScreenManager::TypeCharacter(c);
}

void FollowSystemCursor() {
  if (Controller* c = TheController()) return c->HandleMouse(false);
  GetBasicController().HandleMouse();
}

void RouteLeftButton(bool down) {
  if (Controller* t = TheController()) {
    t->FollowCursor();
    return t->OnLeftButton(down);
  }
  BasicController& c = GetBasicController();
  // The press lands where the pointer is now, not where the last frame saw it.
  c.HandleMouse();
  c.OnLeftButton(down);
}

void RouteRightButton(bool down) {
  // The window procedure may report one press twice (camera turning).
  if (down == g_rightHeld) return;
  g_rightHeld = down;
  if (Controller* t = TheController()) {
    t->FollowCursor();
    return t->OnRightButton(down);
  }
  BasicController& c = GetBasicController();
  c.HandleMouse();
  c.OnRightButton(down);
}

bool ScrollByWheel(float steps) {
  // The open console's output lies over every screen.
  if (gConsole && gConsole->IsOpen()) return gConsole->ScrollOutput(steps);
  return ScreenManager::ScrollByWheel(steps);
}
