/*
 * Builds a panel with buttons and a text, then blocks in a nested message loop until an answer
 * lands in m_Result. Show goes through Create and Layout to RunModal, which pauses a single-player
 * game, switches the controller mode and the current screen, waits, and then restores them. Button
 * releases, OnKey and AnswerRunning end the wait by writing a nonzero m_Result. g_running and the
 * m_Outer of each box form a stack, so a box opened over another hands control back to it. The
 * text list is not a child of the panel and has to be moved along with it.
 */
#include "ui/MessageBox.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "ui/ControllerLink.h"
#include "ui/ModalLoop.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace win = plat::window;

namespace {

MessageBoxWindow* g_running = nullptr;

// Children stand at their parent's position plus their offset (as drawing puts them).
void PlaceChildren(Control* parent) {
  // A parent must have its final position before its children are visited: a panel at 200 and a
  // button offset of 75 give 275, and anything inside the button counts from 275.
  for (ControlLink* n = parent->m_Children; n; n = n->next) {
    n->control->m_X = parent->m_X + n->control->m_OffsetX;
    n->control->m_Y = parent->m_Y + n->control->m_OffsetY;
    PlaceChildren(n->control);
  }
}

}  // namespace

// Leaves m_Panel and m_Text null. CreatePanel has to run before CreateButton, RunModal or Draw,
// which use the panel without a test.
MessageBoxWindow::MessageBoxWindow(NoLayout) : m_Backdrop(std::make_unique<Control>()) { m_Default = m_Backdrop.get(); }

MessageBoxWindow::MessageBoxWindow(int buttons) : MessageBoxWindow(NoLayout{}) { Layout(buttons); }

std::unique_ptr<MessageBoxWindow> MessageBoxWindow::Create(int buttons) {
  return std::make_unique<MessageBoxWindow>(buttons);
}

// m_Backdrop is destroyed with the members, before the Window destructor runs, so m_Default must
// not point to it any longer.
MessageBoxWindow::~MessageBoxWindow() {
  // The buttons go with the panel, in the control list.
  m_Default = nullptr;
}

void MessageBoxWindow::CreatePanel(const char* picture) {
  m_Panel = &Add<Control>(0, 0, picture, nullptr, nullptr);
  // The size comes from the picture, so the panel is created first and centred afterwards: a
  // screen of 1024 and a panel of 300 give 362.
  m_Panel->m_X = m_Panel->m_HomeX = (UiScreenWidth() - m_Panel->m_Width) / 2;
  m_Panel->m_Y = m_Panel->m_HomeY = (UiScreenHeight() - m_Panel->m_Height) / 2;
  m_Panel->m_OnPress = OnPanelPress;
  m_Panel->m_OnRelease = OnPanelRelease;
  m_Panel->m_Owner = this;
}

Control* MessageBoxWindow::CreateButton(const char* normal, const char* pressed) {
  auto* b = &m_Panel->Add<Control>(0, 0, normal, pressed, nullptr);
  b->m_OnPress = OnButtonPress;
  b->m_OnRelease = OnButtonRelease;
  // The callbacks are static and receive only the control; m_Owner is their way back to the box.
  b->m_Owner = this;
  return b;
}

Control* MessageBoxWindow::Button(int flag) const {
  // Expects a single flag. A combination such as mbYes | mbNo gives null, as does a button this
  // box was not built with.
  switch (flag) {
    case mbYes:
      return m_Yes;
    case mbNo:
      return m_No;
    case mbOk:
      return m_Ok;
    case mbCancel:
      return m_Cancel;
    default:
      return nullptr;
  }
}

void MessageBoxWindow::Layout(int buttons) {
  const float xs = UiScaleX(), ys = UiScaleY();
  CreatePanel("MessageBox\\Back.sqb");
  if (buttons & mbYes) m_Yes = CreateButton("MessageBox\\YesBtn.sqb", "MessageBox\\YesBtn_Sel.sqb");
  if (buttons & mbNo) m_No = CreateButton("MessageBox\\NoBtn.sqb", "MessageBox\\NoBtn_Sel.sqb");
  if (buttons & mbOk) m_Ok = CreateButton("MessageBox\\OKBtn.sqb", "MessageBox\\OKBtn_Sel.sqb");
  if (buttons & mbCancel) m_Cancel = CreateButton("MessageBox\\CancelBtn.sqb", "MessageBox\\CancelBtn_Sel.sqb");

  // One row of buttons: one in the middle of the two places, two at the two
  // places, more spread evenly over the panel.
  Control* row[4];
  int n = 0;
  for (Control* b : {m_Yes, m_No, m_Ok, m_Cancel})
    if (b) row[n++] = b;
  const int y = int(126 * ys);
  if (n == 1) {
    // At scale 1 the places are 10 and 141, so a lone button stands at 75.
    row[0]->m_OffsetX = int((10 * xs + 141 * xs) / 2);
  } else if (n == 2) {
    row[0]->m_OffsetX = int(10 * xs);
    row[1]->m_OffsetX = int(141 * xs);
  } else {
    // Button centres divide the panel evenly: with a panel of 300 and three buttons of 60, the
    // centres are 75, 150 and 225 and the left edges 45, 120 and 195.
    for (int i = 0; i < n; ++i) row[i]->m_OffsetX = m_Panel->m_Width * (i + 1) / (n + 1) - row[i]->m_Width / 2;
  }
  for (int i = 0; i < n; ++i) row[i]->m_OffsetY = y;

  m_Hidden = 0;
  m_MarginX = 10 * xs;
  m_MarginY = 10.15f * ys;
  // The space between the top margin and the button row, which CenterText uses; the list itself is
  // one more margin shorter. At scale 1 that is 115.85 and 105.
  m_TextHeight = float(int(126 * ys)) - m_MarginY;
  m_Text = std::make_unique<TextList>(int(float(m_Panel->m_Width) - 2 * m_MarginX - 10 * xs),
                                      int(m_TextHeight - m_MarginY), int(float(m_Panel->m_X) + m_MarginX - 3 * xs),
                                      int(float(m_Panel->m_Y) + m_MarginY), 2);
  m_Hidden = 1;  // until the loop runs
}

int MessageBoxWindow::Show(const char* text, int buttons, bool drawBackground) {
  std::unique_ptr<MessageBoxWindow> box = Create(buttons);
  UiHooks& hooks = GetUiHooks();
  // Without an actor the tactical screen has nothing worth showing behind the box.
  box->m_DrawBackground =
      drawBackground && !(!hooks.MainSelectedActor() && ScreenManager::OpenScreen() == ScreenId::MainHud);
  // A null text becomes an empty line, and the text colour is opaque black.
  if (box->m_Text) box->m_Text->AddLine(text ? text : "", 0xff000000u, box->m_Text->m_Font, 0);
  return RunModal(std::move(box));
}

void MessageBoxWindow::CenterText() {
  if (!m_Text) return;
  const float xs = UiScaleX();
  // Centres by the widest wrapped line, not by the width of the list: a panel of 300 and a line of
  // 200 start the text 50 - 4 = 46 from the panel's left edge.
  m_Text->m_X = int(float(m_Panel->m_X) + float(m_Panel->m_Width - m_Text->WidestLine()) / 2 - 4 * xs);
  float y = float(m_Panel->m_Y) + m_MarginY;
  const int content = m_Text->ContentHeight();
  // Only text that fits is centred vertically; longer text starts at the top margin and scrolls.
  if (content < m_Text->m_Height) y += (m_TextHeight - float(content)) / 2;
  m_Text->m_Y = int(y);
}

MessageBoxWindow* MessageBoxWindow::Running() { return g_running; }

void MessageBoxWindow::AnswerRunning(int result) {
  // Only the innermost box is answered; boxes below it keep waiting.
  if (g_running) g_running->m_Result = result;
}

// A null box gives 0, the same value as a box closed without an answer.
int MessageBoxWindow::RunModal(std::unique_ptr<MessageBoxWindow> box) { return box ? box->RunModal() : 0; }

int MessageBoxWindow::RunModal() {
  UiHooks& hooks = GetUiHooks();
  ControllerLink& controller = UiController();
  const bool multiplayer = IsMultiplayerGame();
  // Read before the system pause is requested, so that the restore at the end brings back the
  // state from before the box.
  const int pauses = hooks.PauseBits();
  if (!multiplayer) hooks.RequestSystemPause(true);
  // Remembered now because the selection may differ after the loop; the pop at the end must match
  // this push.
  const bool actor = hooks.MainSelectedActor() != nullptr;
  if (actor) controller.PushMode();
  controller.SetMode(cmUserInterface, nullptr, false);

  CenterText();
  if (m_Text) {
    const float xs = UiScaleX(), ys = UiScaleY();
    m_Scroller = &m_Panel->Add<Scroller>(0, 0, "MessageBox\\Scroller.sqb", nullptr);
    m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb =
        UiRender().LoadBmpTexture("MessageBox\\ScrollerPimpa.sqb", "HUD\\");
    m_Text->AttachScroller(m_Scroller);
    // One arrow step is a quarter of the scroll range, so a range of 200 moves by 50.
    m_Scroller->m_ArrowStep = (m_Scroller->m_Max - m_Scroller->m_Min) / 4;
    m_Scroller->m_OffsetX =
        int(float(m_Panel->m_Width) - PictureWidth(m_Scroller->m_Thumb) - 0.2f * m_MarginX - 9 * xs);
    m_Scroller->m_OffsetY = int(2 * ys + m_MarginY);
    // A text that needs the scroller must not run under it: narrower, wrapped again.
    const int limit = m_Panel->m_X + m_Scroller->m_OffsetX - int(2 * xs);
    if (!m_Scroller->m_Hidden && m_Text->m_X + m_Text->m_Width > limit && limit - m_Text->m_X > 0) {
      const int left = int(float(m_Panel->m_X) + m_MarginX - 3 * xs);
      // Measured from the left margin rather than from the centred m_X, so the text gets all the
      // room up to the scroller.
      m_Text->SetWidth(limit - left);
      m_Text->m_X = left + std::max(0, (limit - left - m_Text->WidestLine()) / 2);
      // The new wrapping changes the content height, so the scroller is attached again and its
      // step worked out anew.
      m_Text->AttachScroller(m_Scroller);
      m_Scroller->m_ArrowStep = (m_Scroller->m_Max - m_Scroller->m_Min) / 4;
    }
  }

  // Input may arrive before the first frame draws the box: the buttons must
  // already stand where they will be drawn.
  PlaceChildren(m_Panel);

  m_Background = ScreenManager::Current();
  ScreenManager::SetCurrent(this);
  m_Hidden = 0;
  m_Cursor = UiRender().LoadBmpTexture("NewController\\Options.sqb", "");
  m_CursorHotX = m_CursorHotY = 0;

  win::Msg msg;
  win::PeekMessage(&msg, false);
  // Saves the box below, if any, before taking its place. The loop tests m_Result before it waits,
  // so an answer that is already set ends it at once.
  m_Outer = g_running;
  g_running = this;
  // Closed unanswered when the application stops first.
  RunModalLoop([this] { return m_Result != 0; }, [&hooks] { hooks.FrameStep(); });

  g_running = m_Outer;
  const int result = m_Result;
  AfterModal();
  // If another screen became current during the loop, that screen stays and the old background is
  // not brought back.
  if (ScreenManager::Current() == this) {
    controller.ClearPayloadControl();
    ScreenManager::SetCurrent(m_Background);
  }
  if (actor && controller.HasSavedModes()) controller.PopMode();
  if (!multiplayer) {
    // Bits 1, 2 and 4 hold the ordinary, hard and system pause. A game that was already paused
    // therefore stays paused after the box.
    hooks.SetPause(pauses & 1);
    hooks.SetHardPause(pauses & 2);
    hooks.SetSystemPause(pauses & 4);
  }
  return result;
}

void MessageBoxWindow::OnButtonPress(Control* c) { Control::DefaultPress(c); }

void MessageBoxWindow::OnButtonRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* box = static_cast<MessageBoxWindow*>(c->m_Owner);
  ControllerLink& controller = UiController();
  // The answer counts only if the cursor is still over the button, so dragging off it before
  // releasing cancels the click.
  if (c->HitTest(controller.CursorX(), controller.CursorY(), true, true) != c) return;
  if (c == box->m_Yes)
    box->m_Result = mbYes;
  else if (c == box->m_No)
    box->m_Result = mbNo;
  else if (c == box->m_Cancel)
    box->m_Result = mbCancel;
  else if (c == box->m_Ok)
    box->m_Result = mbOk;
}

void MessageBoxWindow::OnPanelPress(Control* c) {
  ControllerLink& controller = UiController();
  const int cx = controller.CursorX(), cy = controller.CursorY();
  if (cx < c->m_X || cx >= c->m_X + c->m_Width || cy < c->m_Y || cy >= c->m_Y + c->m_Height) return;
  Control::DefaultPress(c);
  auto* box = static_cast<MessageBoxWindow*>(c->m_Owner);
  box->m_Dragging = 1;
  // During a drag the panel's own offset holds the grab point inside it. Pressing at 410 on a
  // panel at 400 stores 10, and a cursor at 450 later puts the panel at 440.
  c->m_OffsetX = cx - c->m_X;
  c->m_OffsetY = cy - c->m_Y;
}

void MessageBoxWindow::OnPanelRelease(Control* c) {
  static_cast<MessageBoxWindow*>(c->m_Owner)->m_Dragging = 0;
  Control::DefaultRelease(c);
}

bool MessageBoxWindow::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  // Virtual keys 38 and 40 are the up and down arrows. Up raises m_Pos and down lowers it, both
  // clamped to the scroller's range, and the text then follows.
  if (m_Scroller && !m_Scroller->m_Hidden && (key == 38 || key == 40)) {
    if (key == 38)
      m_Scroller->m_Pos = std::min(m_Scroller->m_Max, m_Scroller->m_Pos + 10);
    else
      m_Scroller->m_Pos = std::max(m_Scroller->m_Min, m_Scroller->m_Pos - 10);
    if (m_Text) m_Text->ScrollFromScroller(m_Scroller);
    return true;
  }
  if (code == InputCode::LeftClick) {
    if (m_Text) {
      ControllerLink& controller = UiController();
      const int cx = controller.CursorX(), cy = controller.CursorY();
      TextList& t = *m_Text;
      if (cx >= t.m_X && cx < t.m_X + t.m_Width && cy >= t.m_Y && cy < t.m_Y + t.m_Height) {
        // m_Offset is zero at the top and negative once scrolled. With content 300, offset -100
        // and height 150, 200 is more than 150, so there is text left below.
        const bool below = float(t.ContentHeight()) + t.m_Offset > float(t.m_Height);
        const bool above = t.m_Offset < 0;
        const bool lowerHalf = cy >= t.m_Y + t.m_Height / 2;
        // A click during click scrolling stops it, whichever half it hits. Clicks return false
        // even when they scroll the text.
        if (t.m_ClickScrolling)
          t.StopClickScroll();
        else if (lowerHalf && below)
          t.StartClickScroll(1);
        else if (!lowerHalf && above)
          t.StartClickScroll(-1);
      }
    }
    return false;
  }
  switch (key) {
    case 13:
    case 32:
      // Enter and space pick Yes before OK. With neither button the key is still consumed, but the
      // box stays open.
      if (m_Yes)
        m_Result = mbYes;
      else if (m_Ok)
        m_Result = mbOk;
      return true;
    case 27:
      if (m_Cancel)
        m_Result = mbCancel;
      else if (m_Ok)
        m_Result = mbOk;
      if (m_No)
        m_Result = mbNo;
      else if (m_Yes)
        m_Result = mbYes;
      return true;
    default:
      return false;
  }
}

void MessageBoxWindow::OnWheel(float delta) {
  if (!m_Scroller || m_Scroller->m_Hidden) return;
  if (delta > 0)
    m_Scroller->ScrollBy(delta * 10);
  else if (delta < 0)
    m_Scroller->ScrollBack(-delta * 10);
  if (m_Text) m_Text->ScrollFromScroller(m_Scroller);
}

void MessageBoxWindow::Draw(float dt) {
  if (m_Hidden) return;
  ControllerLink& controller = UiController();
  // The panel is moved before anything is drawn, and the text gets the same shift, so the two stay
  // together within a frame.
  if (m_Dragging && !controller.IsCursorCaptured()) {
    const int nx = controller.CursorX() - m_Panel->m_OffsetX;
    const int ny = controller.CursorY() - m_Panel->m_OffsetY;
    const int dx = nx - m_Panel->m_X, dy = ny - m_Panel->m_Y;
    m_Panel->m_X += dx;
    m_Panel->m_Y += dy;
    if (m_Text) {
      m_Text->m_X += dx;
      m_Text->m_Y += dy;
    }
  }
  // The test against this keeps the box from drawing itself without end.
  if (m_DrawBackground && m_Background && m_Background != this) {
    Window* self = ScreenManager::Current();
    // Controls may consult the current screen while drawing, as LinkButton does for its hidden
    // flag, so the background has to be current during its own Draw.
    ScreenManager::SetCurrent(m_Background);
    m_Background->Draw(dt);
    ScreenManager::SetCurrent(self);
  }
  // While the scroller is held it drives the text. Otherwise the text drives the scroller, which
  // keeps the thumb in step with click scrolling.
  if (m_Scroller && m_Text) {
    if (m_Scroller->m_PressedLook)
      m_Text->ScrollFromScroller(m_Scroller);
    else
      m_Text->ScrollToScroller(m_Scroller);
  }
  m_Panel->Draw(dt);
  if (m_Text) m_Text->Draw(dt);
  if (m_AfterDraw) m_AfterDraw(this, dt);

  // Cleared on each frame, then set only when the half under the cursor has more text in its
  // direction, the same conditions that let a click start scrolling.
  m_Panel->m_HoverCursor = nullptr;
  if (m_Text) {
    const int cx = controller.CursorX(), cy = controller.CursorY();
    TextList& t = *m_Text;
    if (cx >= t.m_X && cx < t.m_X + t.m_Width && cy >= t.m_Y && cy < t.m_Y + t.m_Height) {
      const bool lowerHalf = cy >= t.m_Y + t.m_Height / 2;
      if (!lowerHalf && t.m_Offset < 0)
        m_Panel->m_HoverCursor = UiRender().LoadBmpTexture("MessageBox\\UpCursor.sqb", "HUD\\");
      else if (lowerHalf && float(t.ContentHeight()) + t.m_Offset > float(t.m_Height))
        m_Panel->m_HoverCursor = UiRender().LoadBmpTexture("MessageBox\\DownCursor.sqb", "HUD\\");
    }
  }
}
