// Controls: every clickable or drawn element of a window. A control has up to
// six pictures, a position in screen pixels, an optional rotation, children
// kept in a control list, a slide motion that hides it behind a line, plain
// function callbacks for presses and releases, and an optional hint.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ui/KeyBindings.h"
#include "ui/UiRender.h"

class Control;
class Texture;

// One node of a control list (doubly linked). An owned node deletes its
// control when it is removed with destroy or freed.
struct ControlLink {
  Control* control = nullptr;
  ControlLink* next = nullptr;
  ControlLink* prev = nullptr;
  std::uint8_t owned = 0;
};

void AppendControl(ControlLink*& list, Control* control, bool owned);
// The list owns the control from now on; answers it.
template <class T>
T* AppendControl(ControlLink*& list, std::unique_ptr<T> control) {
  T* c = control.get();
  AppendControl(list, control.release(), true);
  return c;
}
// Makes a control at the end of the list, which owns it.
template <class T, class... Args>
T& AddControl(ControlLink*& list, Args&&... args) {
  return *AppendControl(list, std::make_unique<T>(std::forward<Args>(args)...));
}
void AppendControlNode(ControlLink*& list, ControlLink* node);
// Directly after the first node holding `after`; at the end when it is not in the list.
void InsertControlAfter(ControlLink*& list, Control* control, Control* after, bool owned);
// Unlinks the first node holding the control. With destroy: an owned control
// is deleted, the node freed, null returned. Without: the node comes back
// detached and not owned.
ControlLink* RemoveControl(ControlLink*& list, Control* control, bool destroy);
// Frees every node from `first` on (the list before it ends at its previous node).
void FreeControlList(ControlLink* first);
ControlLink* FindControlNode(ControlLink* first, const Control* control);

// A hint of a control: its text and optionally a bound action whose key is shown.
struct HintText {
  HintText(const char* text, BoundAction action);
  void SetText(const char* text);
  bool HasAction() const { return m_Action != BoundAction::None; }
  // The text, or "text (key)" with the name of the key bound to the action.
  std::string Format() const;
  // A hint whose text is made only when it is about to be shown: `make`
  // answers it from `source` (empty: no hint).
  using MakeText = std::string (*)(const void* source);
  bool Lazy() const { return m_Make != nullptr; }
  // Makes the text when it is stale or the source's change counter moved;
  // false when it is empty.
  bool Resolve();

  BoundAction m_Action = BoundAction::None;  // its key is named in the hint
  std::string m_Text;
  MakeText m_Make = nullptr;
  const void* m_Source = nullptr;
  // Optional: the source counts its changes here, so that it marks no
  // widget when its text changes.
  const std::uint32_t* m_Version = nullptr;
  std::uint32_t m_SeenVersion = 0;
  bool m_Stale = false;
};

// Shift, Ctrl and Alt as they were at Capture.
struct KeyModifiers {
  void Capture();
  bool Same() const;
  bool shift = false, ctrl = false, alt = false;
};

// Something the inventory draws with a control (a pocket, a pocket set's
// extras, a ground window).
class ControlAttachment {
 public:
  virtual ~ControlAttachment() = default;
  virtual void Draw(float dt) = 0;
  // Called at the start of every hit test of the control (pockets).
  virtual void OnHitTest() {}
  // The item on the cursor let go over the control; false: not taken.
  virtual bool DropHeld() { return false; }
  // A drag of the control's panel (mode 11) ended: back on the screen.
  virtual void EndPanelDrag() {}
};

using ControlCallback = void (*)(Control*);
using AfterDrawCallback = void (*)(Control*, float dt);

// Slide modes: 0 still, 1 and 2 horizontal (toward home, toward the limit),
// 3 and 4 vertical.
enum : int { smNone = 0, smLeft = 1, smRight = 2, smUp = 3, smDown = 4 };

class Control {
 public:
  Control();
  // Pictures are loaded from "bmp\HUD\"; a null name leaves that picture empty.
  Control(int x, int y, const char* normal, const char* pressed, const char* mask, int slideMode = 0,
          int slideLimit = 0, bool clipSide = false);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual Control* HitTest(int x, int y, bool useMask, bool boxOnly);
  virtual void Draw(float dt);
  // The spare slot: edit boxes take and lose the keyboard focus here.
  virtual void SetFocus(bool) {}

  void SetPicture(Texture* t);
  void AddChild(Control* child, bool owned);
  // The control owns the child from now on; answers it.
  template <class T>
  T* AddChild(std::unique_ptr<T> child) {
    T* c = child.get();
    AddChild(c ? child.release() : nullptr, true);
    return c;
  }
  // Makes an owned child (first in the child list).
  template <class T, class... Args>
  T& Add(Args&&... args) {
    return *AddChild(std::make_unique<T>(std::forward<Args>(args)...));
  }
  void SetVisible(bool visible) { m_Hidden = !visible; }
  void Hide() { m_Hidden = 1; }
  void SetHint(const char* text);
  // A hint whose text `make` gives from `source` when the hint is shown; set
  // again, it only marks the text stale.
  void SetLazyHint(HintText::MakeText make, const void* source, const std::uint32_t* version = nullptr);
  // Moves a sliding control by a whole number of pixels; true when the slide is over.
  bool StepSlide(int step);
  // The part of the picture to draw while sliding, and where.
  void GetDrawRect(SpriteRect* rect, int* x, int* y) const;
  void DrawPicture(float dt);
  Control* HitPicture(int x, int y, bool useMask, bool boxOnly);
  // Whether the control or a child shows a picture (by its mask) at the
  // pixel, hidden ones aside; unlike the hit test it marks nothing (no hover,
  // no pressed look), so anyone may ask.
  bool Covers(int x, int y) const;
  bool IsHidden() const { return m_Hidden != 0; }

  // What the picture shows at a pixel: outside the control, a clear texel,
  // a texel of a format the test cannot read, or a covered one.
  enum class PictureHit { kOutside, kClear, kUnreadable, kCovered };
  PictureHit PictureAt(int x, int y, bool useMask, bool boxOnly) const;

  static void DefaultPress(Control* c);
  static void DefaultRelease(Control* c);
  static void NoAction(Control* c);

  ControlLink* m_Children = nullptr;
  Texture* m_Normal = nullptr;
  Texture* m_PressedPic = nullptr;
  Texture* m_Mask = nullptr;
  Texture* m_DisabledPic = nullptr;
  Texture* m_HoverPic = nullptr;
  Texture* m_BlinkPic = nullptr;
  int m_X = 0, m_Y = 0;
  float m_Angle = 0;
  int m_OffsetX = 0, m_OffsetY = 0;  // relative to the parent
  std::uint8_t m_PressedLook = 0;
  std::uint8_t m_Toggle = 0;
  std::uint8_t m_On = 0;
  std::uint8_t m_Hidden = 0;
  std::uint8_t m_Held = 0;
  std::uint8_t m_Disabled = 0;  // neither hit nor pressed
  std::uint8_t m_Greyed = 0;    // drawn disabled, still hit
  std::uint8_t m_Hover = 0;
  // A place of the information window whose item may not be taken out; it
  // shows its disabled picture.
  std::uint8_t m_Locked = 0;
  std::uint8_t m_UserFlags[3] = {};
  int m_Width = 0, m_Height = 0;
  AfterDrawCallback m_AfterDraw = nullptr;
  std::unique_ptr<HintText> m_Hint;
  Control* m_Parent = nullptr;
  int m_SlideLimit = 0;
  int m_SlideMode = smNone;
  int m_HomeX = 0, m_HomeY = 0;
  std::uint8_t m_ClipSide = 0;
  std::uint8_t m_ClipWhileSliding = 1;
  ControlCallback m_OnPress = NoAction;
  ControlCallback m_OnRelease = NoAction;
  ControlCallback m_OnRightPress = NoAction;
  ControlCallback m_OnRightRelease = NoAction;
  float m_BlinkPeriod = 1.0f;
  float m_BlinkPhase = 0;
  float m_BlinkTimeLeft = -1.0f;
  // Owned by the inventory.
  ControlAttachment* m_Pocket = nullptr;
  ControlAttachment* m_PocketSet = nullptr;
  ControlAttachment* m_GroundWindow = nullptr;
  // Takes the item on the cursor only (the magazine window's strip).
  ControlAttachment* m_DropBox = nullptr;
  void* m_Owner = nullptr;
  Texture* m_HoverCursor = nullptr;
  int m_HoverCursorX = 0, m_HoverCursorY = 0;

 protected:
  void SizeFromPictures();
};
