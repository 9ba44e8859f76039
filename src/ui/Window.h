// Windows: every screen, dialog, HUD panel and message box. A window keeps its
// controls in a control list (drawn first to last, hit-tested last to first,
// so the control appended last lies on top), a cursor picture, a default
// control for clicks that hit nothing, and a hint popup for its hints.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "game/GameModes.h"

#include "ui/Control.h"
#include "ui/InputCode.h"

class HintPopup;
class Scroller;
class TextList;

// The inventory panel opened over a window (pocket set).
class PocketSetView {
 public:
  virtual ~PocketSetView() = default;
  virtual bool IsFirstPanelVisible() = 0;
  virtual Control* CloseControl() = 0;
};

// A part of a window that a higher layer hangs on it (the item information
// window of a screen); deleted with the window, before its controls.
class WindowPart {
 public:
  virtual ~WindowPart() = default;
  // Wheel notches, before the window's own wheel: true when it scrolled.
  virtual bool OnWheel(float) { return false; }
  // Whether the part shows on its window now.
  virtual bool Shown() const { return false; }
};

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  virtual bool OnKey(InputCode code);
  virtual void Draw(float dt);
  virtual Control* HitTest(int x, int y, bool useMask, bool boxOnly);
  // Whether one of the window's controls shows at the pixel; marks nothing.
  virtual bool Covers(int x, int y) const;
  virtual void OnWheel(float delta);
  // Windows that run a modal loop: called once when the loop ends.
  virtual void AfterModal() {}
  // A control the window's hit test answers that is not in its list (the
  // HUD's column of enemy portraits, kept by the actors).
  virtual bool OwnsOutsideControl(const Control*) const { return false; }

  // Makes a control at the end of the window's list (on top), which owns it.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    return AddControl<T>(m_Controls, std::forward<Args>(args)...);
  }
  // The window owns the control from now on; answers it.
  template <class T>
  T* Add(std::unique_ptr<T> control) {
    return AppendControl(m_Controls, std::move(control));
  }

  // The window's hint popup (font 1) is made on first use.
  void SetControlHint(Control* c, const char* text);
  void SetControlHintAction(Control* c, const char* text, BoundAction action);
  // The hint of the control that the current screen's hit test finds.
  static HintText* HintAt(int x, int y);

  ControlLink* m_Controls = nullptr;
  ScreenId m_ScreenNumber = ScreenId::None;
  Texture* m_Cursor = nullptr;
  int m_CursorHotX = 0, m_CursorHotY = 0;
  std::uint8_t m_Hidden = 1;  // screens are shown by the screen switch
  Control* m_Default = nullptr;
  PocketSetView* m_PocketSet = nullptr;
  void* m_SecondPanel = nullptr;
  std::unique_ptr<HintPopup> m_HintPopup;
  // The list the mouse wheel scrolls (its owner's focused text list, with the
  // scroll bar that follows it), or null; not owned.
  TextList* m_WheelList = nullptr;
  Scroller* m_WheelScroller = nullptr;
  std::unique_ptr<WindowPart> m_InfoPart;
};
