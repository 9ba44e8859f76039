/*
 * Routes pointer and key events to the current screen's controls and keeps the mode that decides
 * what a click means. A press stores the control under the cursor in m_Payload; the release goes
 * through HandleInput, where the window's key handler comes first, then a carried item, then a
 * panel drag, and last the pressed control. SetMode replaces the payload and wipes the held item
 * and panels, so code that wants them back calls PushMode before it and PopMode afterwards. The
 * cursor position must be set before a button event, because hit tests and drops read it.
 */
#include "ui/BasicController.h"

#include <algorithm>
#include <utility>

#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "ui/Control.h"
#include "ui/ControlInput.h"
#include "ui/HeldItem.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace win = plat::window;

namespace {

BasicController g_basic;
ControllerLink* g_controller = &g_basic;

}  // namespace

ControllerLink& UiController() { return *g_controller; }

// Null puts g_basic back, so g_controller never becomes null and UiController can dereference it
// unchecked.
void SetUiController(ControllerLink* c) { g_controller = c ? c : &g_basic; }

BasicController& GetBasicController() { return g_basic; }

void BasicController::SetMode(int mode, void* payload, bool) {
  m_Mode = mode;
  m_Payload = static_cast<Control*>(payload);
  m_Held = HeldItem{};
  m_Panels.clear();
}

void BasicController::PushMode() { m_Stack.push_back(SavedMode{m_Mode, m_Payload, m_Held, m_Panels}); }

bool BasicController::PopMode() {
  if (m_Stack.empty()) return false;
  SavedMode top = std::move(m_Stack.back());
  m_Stack.pop_back();
  // SetMode clears the held item and the panels, so both are restored after it; the other order
  // would lose them.
  SetMode(top.mode, top.payload, true);
  m_Held = top.held;
  m_Panels = std::move(top.panels);
  return true;
}

bool BasicController::HoldsItem(const Item* item) {
  if (!item) return false;
  if (m_Held.item == item) return true;
  return std::any_of(m_Stack.begin(), m_Stack.end(), [item](const SavedMode& m) { return m.held.item == item; });
}

// Clears only the item pointer and leaves the mode alone, so DropDraggedItem then refuses. The
// saved modes are covered too, or a later PopMode would bring the pointer back.
void BasicController::ForgetItem(const Item* item) {
  if (!item) return;
  if (m_Held.item == item) m_Held.item = nullptr;
  for (SavedMode& m : m_Stack)
    if (m.held.item == item) m.held.item = nullptr;
}

void BasicController::TakeItem(Item* item, Control* source) {
  if (!item) return;
  // The old state must be saved first, and the item is filled in after SetMode because that
  // empties m_Held.
  PushMode();
  SetMode(cmItemOnCursor, nullptr, false);
  m_Held.item = item;
  m_Held.source = source;
}

// Outside the tactical game an item goes only where a control takes it.
bool BasicController::DropDraggedItem(Control* target) {
  if (m_Mode != cmItemOnCursor || !m_Held.item) return false;
  if (!target) {
    Window* w = ScreenManager::Current();
    target = w ? FindDropTarget(w->m_Controls, m_Held, m_CursorX, m_CursorY) : nullptr;
  }
  return DropHeldOnControl(target) > 0;
}

void BasicController::StartPanelDrag(std::vector<Control*> panels) {
  m_Panels = std::move(panels);
  m_PanelOffsetX = m_Panels.empty() ? 0 : m_Panels.front()->m_X - m_CursorX;
  m_PanelOffsetY = m_Panels.empty() ? 0 : m_Panels.front()->m_Y - m_CursorY;
}

void BasicController::ClickWidget(Control* c) { ClickControlAt(c, &m_CursorX, &m_CursorY); }

Texture* BasicController::CursorPicture(int* hotX, int* hotY) { return ScreenCursorPicture(hotX, hotY); }

void BasicController::SetCursor(int x, int y) {
  m_CursorX = x;
  m_CursorY = y;
}

void BasicController::HandleMouse() {
  win::GetCursorPos(&m_CursorX, &m_CursorY);
  if (m_Mode != cmInventoryDrag || m_Panels.empty()) return;
  Control* lead = m_Panels.front();
  // With the lead panel at x 100 and the cursor at 130, the drag starts with offset -30. At cursor
  // 150, dx is 150 - 30 - 100 = 20, and every panel moves by it, which keeps their spacing.
  const int dx = m_CursorX + m_PanelOffsetX - lead->m_X, dy = m_CursorY + m_PanelOffsetY - lead->m_Y;
  for (Control* p : m_Panels) p->m_X += dx, p->m_Y += dy;
}

void BasicController::OnLeftButton(bool down) {
  m_LeftHeld = down;
  if (!down) return;
  Window* w = ScreenManager::Current();
  Control* c = w ? w->HitTest(m_CursorX, m_CursorY, true, true) : nullptr;
  m_Payload = c;
  if (c) c->m_OnPress(c);
}

void BasicController::OnRightButton(bool down) {
  if (!down) return;
  Window* w = ScreenManager::Current();
  Control* c = w ? w->HitTest(m_CursorX, m_CursorY, true, true) : nullptr;
  m_Payload = c;
  if (c) c->m_OnRightPress(c);
}

bool BasicController::HandleInput(InputCode code) {
  Window* w = ScreenManager::Current();
  if (!w) return false;
  // Runs before OnKey: the pressed control gains the focus and the other top-level ones lose it;
  // children get no call from here.
  if (code == InputCode::LeftClick)
    for (ControlLink* n = w->m_Controls; n; n = n->next) n->control->SetFocus(n->control == m_Payload);
  if (w->OnKey(code)) return true;
  if (m_Mode == cmItemOnCursor) return code == InputCode::LeftClick && DropDraggedItem(nullptr);
  if (m_Mode == cmInventoryDrag && (code == InputCode::LeftClick || code == InputCode::RightClick)) {
    // The carried panels stay where they were let go.
    Control* lead = m_Panels.empty() ? nullptr : m_Panels.front();
    // The lead was read before this empties the list, and EndPanelDrag still runs in the drag
    // mode, ahead of PopMode.
    m_Panels.clear();
    if (lead && lead->m_PocketSet) lead->m_PocketSet->EndPanelDrag();
    if (!PopMode()) SetMode(cmUserInterface, nullptr, false);
    return true;
  }
  if (code != InputCode::LeftClick && code != InputCode::RightClick) return false;
  if (!IsLiveControl(m_Payload)) m_Payload = nullptr;
  if (!ReleaseControl(m_Payload, code, m_CursorX, m_CursorY)) return false;
  // If the release callback switched modes, the payload belongs to the new mode and stays.
  if (m_Mode == cmUserInterface) m_Payload = nullptr;
  return true;
}

void BasicController::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (msg) {
    case win::WM_MOUSEMOVE:
      SetCursor(win::XFromLParam(lParam), win::YFromLParam(lParam));
      break;
    case win::WM_LBUTTONDOWN:
      SetCursor(win::XFromLParam(lParam), win::YFromLParam(lParam));
      OnLeftButton(true);
      break;
    case win::WM_LBUTTONUP:
      SetCursor(win::XFromLParam(lParam), win::YFromLParam(lParam));
      OnLeftButton(false);
      HandleInput(InputCode::LeftClick);
      break;
    case win::WM_LBUTTONDBLCLK:
      HandleInput(InputCode::DoubleClick);
      break;
    case win::WM_RBUTTONDOWN:
      SetCursor(win::XFromLParam(lParam), win::YFromLParam(lParam));
      OnRightButton(true);
      break;
    case win::WM_RBUTTONUP:
      SetCursor(win::XFromLParam(lParam), win::YFromLParam(lParam));
      OnRightButton(false);
      // Beyond the window's OnKey this code does nothing; the RightClick after it releases the
      // pressed control or ends a panel drag.
      HandleInput(InputCode::ButtonRelease);
      HandleInput(InputCode::RightClick);
      break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
      HandleInput(KeyCode(int(wParam)));
      break;
    case win::WM_MOUSEWHEEL:
      ScreenManager::OnWheel(float(win::WheelDelta(wParam)) / float(win::WHEEL_DELTA));
      break;
    default:
      break;
  }
}
