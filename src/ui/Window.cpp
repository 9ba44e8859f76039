/*
 * Passes drawing, hit tests, hints and the Escape key on to a window's controls. HitTest is the
 * centre: HintAt runs it on the current screen, and the hint popup made by SetControlHint gets its
 * hints from HintAt.
 */
#include "ui/Window.h"

#include "ui/ControllerLink.h"
#include "ui/HintPopup.h"
#include "ui/ScreenManager.h"

Window::Window() = default;

Window::~Window() {
  // The part goes while the controls still live, and the list pointer is null before the popup
  // goes.
  m_InfoPart.reset();
  FreeControlList(m_Controls);
  m_Controls = nullptr;
  m_HintPopup.reset();
}

void Window::Draw(float dt) {
  if (m_Hidden) return;
  for (ControlLink* n = m_Controls; n; n = n->next) n->control->Draw(dt);
}

Control* Window::HitTest(int x, int y, bool useMask, bool boxOnly) {
  if (m_Hidden) return nullptr;
  ControllerLink& c = UiController();
  // During an inventory drag the payload control answers for any point, and no hover mark is
  // cleared.
  if (c.Mode() == cmInventoryDrag) return c.PayloadControl();
  ControlLink* last = nullptr;
  // The list keeps only its head, so this pass clears the hover marks and also finds the tail for
  // the backward search.
  for (ControlLink* n = m_Controls; n; n = n->next) {
    n->control->m_Hover = 0;
    last = n;
  }
  for (ControlLink* n = last; n; n = n->prev)
    if (Control* hit = n->control->HitTest(x, y, useMask, boxOnly)) return hit;
  return m_Default;
}

bool Window::Covers(int x, int y) const {
  if (m_Hidden) return false;
  for (ControlLink* n = m_Controls; n; n = n->next)
    if (n->control->Covers(x, y)) return true;
  return false;
}

// Takes only Escape (27), and only while the current screen's pocket set shows its first panel.
// The key counts as used even when there is no close control to click.
bool Window::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key != 27) return false;
  Window* screen = ScreenManager::Current();
  PocketSetView* set = screen ? screen->m_PocketSet : nullptr;
  if (!set || !set->IsFirstPanelVisible()) return false;
  if (Control* close = set->CloseControl()) UiController().ClickWidget(close);
  return true;
}

void Window::OnWheel(float) {}

void Window::SetControlHint(Control* c, const char* text) {
  if (!m_HintPopup) m_HintPopup = std::make_unique<HintPopup>(1, &Window::HintAt);
  if (c) c->SetHint(text);
}

void Window::SetControlHintAction(Control* c, const char* text, BoundAction action) {
  // The text goes first, because the action is stored on the hint the control holds afterwards;
  // without one it is dropped.
  SetControlHint(c, text);
  if (c && c->m_Hint) c->m_Hint->m_Action = action;
}

HintText* Window::HintAt(int x, int y) {
  Window* screen = ScreenManager::Current();
  if (!screen) return nullptr;
  Control* c = screen->HitTest(x, y, true, true);
  // A lazy hint makes its text now; an empty one is no hint.
  if (c && c->m_Hint && c->m_Hint->Lazy() && !c->m_Hint->Resolve()) return nullptr;
  return c ? c->m_Hint.get() : nullptr;
}
