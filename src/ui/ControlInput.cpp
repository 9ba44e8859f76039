/*
 * Carries out clicks on controls, both those made by the user and those made by code, checking
 * around callbacks that a control still belongs to the open screen.
 */
#include "ui/ControlInput.h"

#include <cstdint>

#include "core/Random.h"
#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

// Compares addresses down the whole tree without reading through c, so a stale pointer can be
// looked up.
bool Contains(ControlLink* list, const Control* c) {
  for (ControlLink* n = list; n; n = n->next)
    if (n->control == c || Contains(n->control->m_Children, c)) return true;
  return false;
}

}  // namespace

bool IsLiveControl(const Control* c) {
  Window* w = ScreenManager::Current();
  return c && w && (c == w->m_Default || Contains(w->m_Controls, c) || w->OwnsOutsideControl(c));
}

bool ReleaseControl(Control* c, InputCode code, int cursorX, int cursorY) {
  if (!IsLiveControl(c)) return false;
  // Must come before the hit test below, which may reset m_PressedLook. Right releases need no
  // earlier press.
  if (code == InputCode::LeftClick && !(c->m_PressedLook || c->m_Held)) return false;
  // The hover flags of the release come from a hit test at the release point.
  if (Window* w = ScreenManager::Current()) w->HitTest(cursorX, cursorY, true, true);
  if (code == InputCode::LeftClick)
    c->m_OnRelease(c);
  else
    c->m_OnRightRelease(c);
  return true;
}

void ClickControlAt(Control* c, int* cursorX, int* cursorY) {
  if (!c) return;
  const int x = *cursorX, y = *cursorY;
  const ScreenId screen = ScreenManager::OpenScreen();
  const std::uint8_t hover = c->m_Hover;
  *cursorX = c->m_X + c->m_Width / 2;
  *cursorY = c->m_Y + c->m_Height / 2;
  // Callbacks see a hovered control with the cursor at its centre: x 100 and width 41 give 120.
  c->m_Hover = 1;
  c->m_OnPress(c);
  c->m_OnRelease(c);
  // If a callback changed the screen, c may be gone and is not touched.
  if (ScreenManager::OpenScreen() == screen) c->m_Hover = hover;
  *cursorX = x;
  *cursorY = y;
}

Texture* ScreenCursorPicture(int* hotX, int* hotY) {
  Window* w = ScreenManager::Current();
  if (hotX) *hotX = w ? w->m_CursorHotX : 0;
  if (hotY) *hotY = w ? w->m_CursorHotY : 0;
  return w ? w->m_Cursor : nullptr;
}

void ControllerLink::ShakeCursor(int minX, int minY, int maxX, int maxY) {
  // An empty range gives exactly the minimum and skips the random call.
  const int dx = minX + (maxX > minX ? LooksRandomInt(maxX - minX) : 0);
  const int dy = minY + (maxY > minY ? LooksRandomInt(maxY - minY) : 0);
  plat::window::SetCursorPos(CursorX() + dx, CursorY() + dy);
}
