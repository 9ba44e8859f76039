/*
 * Implements the controls of a window: the linked lists that hold them, their hints, sliding,
 * drawing and pixel-exact hit testing. Draw paints a control, places its children relative to it
 * and paints them from the head of the list; HitTest walks the children from the tail, so the one
 * painted last is asked first. PictureAt answers what lies at a pixel without changing anything,
 * while HitPicture turns that answer into the hover and pressed flags that the next DrawPicture
 * uses to choose a picture. Press and release callbacks change the same flags. A list node's owned
 * flag decides whether freeing the node also deletes its control.
 */
#include "ui/Control.h"

#include <algorithm>
#include <cmath>

#include "core/Utility.h"
#include "ui/HintPopup.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

// ---- control lists ----

void AppendControlNode(ControlLink*& list, ControlLink* node) {
  if (!node) return;
  // A node taken from another list may still carry an old link, which would make the walk to the
  // end run on into that list.
  node->next = nullptr;
  if (!list) {
    node->prev = nullptr;
    list = node;
    return;
  }
  ControlLink* last = list;
  while (last->next) last = last->next;
  last->next = node;
  node->prev = last;
}

void AppendControl(ControlLink*& list, Control* control, bool owned) {
  auto* node = new ControlLink;
  node->control = control;
  node->owned = owned ? 1 : 0;
  AppendControlNode(list, node);
}

void InsertControlAfter(ControlLink*& list, Control* control, Control* after, bool owned) {
  ControlLink* at = FindControlNode(list, after);
  if (!at) {
    AppendControl(list, control, owned);
    return;
  }
  auto* node = new ControlLink;
  node->control = control;
  node->owned = owned ? 1 : 0;
  node->prev = at;
  node->next = at->next;
  if (at->next) at->next->prev = node;
  at->next = node;
}

ControlLink* FindControlNode(ControlLink* first, const Control* control) {
  for (ControlLink* n = first; n; n = n->next)
    if (n->control == control) return n;
  return nullptr;
}

// A detached node comes back with owned at 0, so the caller now answers for both the node and the
// control. Null means either that the control was not found or that the node was destroyed.
ControlLink* RemoveControl(ControlLink*& list, Control* control, bool destroy) {
  ControlLink* node = FindControlNode(list, control);
  if (!node) return nullptr;
  if (node->prev)
    node->prev->next = node->next;
  else
    list = node->next;
  if (node->next) node->next->prev = node->prev;
  node->next = node->prev = nullptr;
  if (destroy) {
    if (node->owned) delete node->control;
    delete node;
    return nullptr;
  }
  node->owned = 0;
  return node;
}

void FreeControlList(ControlLink* first) {
  if (!first) return;
  // Ends the remaining list before the freed part. The caller's own head pointer is not changed,
  // so a caller that frees from the head must reset it, as ~Control does.
  if (first->prev) first->prev->next = nullptr;
  while (first) {
    ControlLink* next = first->next;
    if (first->owned) delete first->control;
    delete first;
    first = next;
  }
}

// ---- hints and modifiers ----

HintText::HintText(const char* text, BoundAction action) : m_Action(action), m_Text(text ? text : "") {}

void HintText::SetText(const char* text) { m_Text = text ? text : ""; }

bool HintText::Resolve() {
  // Any difference in the counter remakes the text, not just a higher value. With 4 seen and the
  // source at 5, the text is made once and 5 is stored; the next call reuses it.
  if (m_Make && (m_Stale || (m_Version && *m_Version != m_SeenVersion))) {
    m_Text = m_Make(m_Source);
    m_Stale = false;
    if (m_Version) m_SeenVersion = *m_Version;
  }
  return !m_Text.empty();
}

std::string HintText::Format() const {
  if (!HasAction()) return m_Text;
  int key = KeyBindings::KeyForAction(m_Action);
  if (key == kNoBoundKey) return m_Text;
  char name[kKeyNameSize];
  KeyBindings::KeyName(key, name);
  return m_Text + " (" + name + ")";
}

void KeyModifiers::Capture() {
  shift = IsKeyDown(0x10);
  ctrl = IsKeyDown(0x11);
  alt = IsKeyDown(0x12);
}

bool KeyModifiers::Same() const {
  return shift == IsKeyDown(0x10) && ctrl == IsKeyDown(0x11) && alt == IsKeyDown(0x12);
}

// ---- controls ----

Control::Control() = default;

// The starting position doubles as the slide's home. The single slideLimit is an x for horizontal
// slides and a y for vertical ones.
Control::Control(int x, int y, const char* normal, const char* pressed, const char* mask, int slideMode, int slideLimit,
                 bool clipSide)
    : m_X(x), m_Y(y), m_SlideLimit(slideLimit), m_SlideMode(slideMode), m_HomeX(x), m_HomeY(y) {
  m_ClipSide = clipSide ? 1 : 0;
  UiRenderer& r = UiRender();
  if (normal) m_Normal = r.LoadBmpTexture(normal, "HUD\\");
  if (pressed) m_PressedPic = r.LoadBmpTexture(pressed, "HUD\\");
  if (mask) m_Mask = r.LoadBmpTexture(mask, "HUD\\");
  SizeFromPictures();
}

Control::~Control() {
  FreeControlList(m_Children);
  m_Children = nullptr;
  m_Hint.reset();
}

void Control::SizeFromPictures() {
  // The normal picture decides the size and the mask only fills in for it. With neither, the size
  // stays as it was, and at 0 by 0 no pixel can hit the control.
  const Texture* from = m_Normal ? m_Normal : m_Mask;
  if (!from) return;
  m_Width = int(PictureWidth(from));
  m_Height = int(PictureHeight(from));
}

void Control::SetPicture(Texture* t) {
  // Null removes the picture but keeps the old size; without a mask the whole box then still
  // counts as covered.
  m_Normal = t;
  if (t) {
    m_Width = int(PictureWidth(t));
    m_Height = int(PictureHeight(t));
  }
}

void Control::AddChild(Control* child, bool owned) {
  if (!child) return;
  child->m_Parent = this;
  auto* node = new ControlLink;
  node->control = child;
  node->owned = owned ? 1 : 0;
  // New children go to the front of the list, so they are painted beneath older ones and hit
  // tested after them.
  node->next = m_Children;
  if (m_Children) m_Children->prev = node;
  m_Children = node;
}

void Control::SetHint(const char* text) {
  const char* t = text ? text : "";
  // Nothing changes when a plain hint already has this text, or when there is no hint and the text
  // is empty. A lazy hint is always replaced, even if its current text is equal.
  if (m_Hint && !m_Hint->Lazy() ? m_Hint->m_Text == t : !m_Hint && *t == 0) return;
  // The popup is matched by the hint's address, so it must be reset before the hint object is
  // replaced and destroyed.
  Window* screen = ScreenManager::Current();
  if (screen && screen->m_HintPopup && m_Hint && screen->m_HintPopup->CurrentHint() == m_Hint.get())
    screen->m_HintPopup->Reset();
  m_Hint = *t ? std::make_unique<HintText>(t, BoundAction::None) : nullptr;
}

void Control::SetLazyHint(HintText::MakeText make, const void* source, const std::uint32_t* version) {
  if (!make) return SetHint(nullptr);
  Window* screen = ScreenManager::Current();
  const bool shown = screen && screen->m_HintPopup && m_Hint && screen->m_HintPopup->CurrentHint() == m_Hint.get();
  // The same maker and source keep the hint object, so a popup that points at it stays valid and
  // the text is remade only when needed.
  if (m_Hint && m_Hint->m_Make == make && m_Hint->m_Source == source) {
    m_Hint->m_Stale = true;
    m_Hint->m_Version = version;
    // On screen the text is needed now; the popup starts again only when it changed.
    if (shown) {
      const std::string before = m_Hint->m_Text;
      m_Hint->Resolve();
      if (m_Hint->m_Text != before) screen->m_HintPopup->Reset();
    }
    return;
  }
  if (shown) screen->m_HintPopup->Reset();
  m_Hint = std::make_unique<HintText>("", BoundAction::None);
  m_Hint->m_Make = make;
  m_Hint->m_Source = source;
  m_Hint->m_Version = version;
  m_Hint->m_Stale = true;
}

// The end is reported one call after arrival. From x 10 to home 0 with step 6 the calls give 4,
// then 0, and the third sets smNone and returns true. Home must not lie beyond the limit, since
// left and up only decrease the coordinate.
bool Control::StepSlide(int step) {
  switch (m_SlideMode) {
    case smLeft:
      if (m_X == m_HomeX)
        m_SlideMode = smNone;
      else
        m_X = std::max(m_HomeX, m_X - step);
      break;
    case smRight:
      if (m_X == m_SlideLimit)
        m_SlideMode = smNone;
      else
        m_X = std::min(m_SlideLimit, m_X + step);
      break;
    case smUp:
      if (m_Y == m_HomeY)
        m_SlideMode = smNone;
      else
        m_Y = std::max(m_HomeY, m_Y - step);
      break;
    case smDown:
      if (m_Y == m_SlideLimit)
        m_SlideMode = smNone;
      else
        m_Y = std::min(m_SlideLimit, m_Y + step);
      break;
    default:
      break;
  }
  return m_SlideMode == smNone;
}

void Control::GetDrawRect(SpriteRect* rect, int* x, int* y) const {
  *rect = SpriteRect{0, float(m_Width), 0, float(m_Height)};
  *x = m_X;
  *y = m_Y;
  const int e = m_SlideLimit;
  if (m_SlideMode == smLeft || m_SlideMode == smRight) {
    if (m_ClipSide == 0) {
      // Keeps the part before the line: with x 50, width 100 and the limit at 120, right is 70.
      // Past the line it turns negative, and DrawPicture skips the empty rectangle.
      rect->right = float(std::min(m_Width, e - m_X));
    } else {
      // Keeps the part beyond the line: with the same numbers, left is 70 and the remaining 30
      // pixels are drawn from x 120.
      rect->left = e - m_X < 1 ? 0.0f : float(std::max(0, e - m_X));
      *x = std::max(e, m_X);
    }
  } else if (m_SlideMode == smUp || m_SlideMode == smDown) {
    if (m_ClipSide == 0) {
      rect->bottom = float(std::min(m_Height, e - m_Y));
    } else {
      rect->top = e - m_Y < 1 ? 0.0f : float(std::max(0, e - m_Y));
      *y = std::max(e, m_Y);
    }
  }
}

void Control::DrawPicture(float dt) {
  // Blinking shows the blink picture during the first half of every cycle.
  if (m_BlinkPhase > -2.0f * m_BlinkPeriod) m_BlinkPhase -= dt;
  // While time is left, the phase falls from +period to -period and starts over; it is above 0 for
  // the first half. A pressed look ends the blinking.
  if (m_BlinkTimeLeft > 0) {
    if (m_BlinkPhase < -m_BlinkPeriod) m_BlinkPhase = m_BlinkPeriod;
    m_BlinkTimeLeft -= dt;
    if (m_PressedLook) m_BlinkTimeLeft = 0;
  }

  Texture* pic = nullptr;
  // The order is the priority. A state without its own picture falls through to the next, so a
  // greyed control lacking a disabled picture can still show its pressed or hover one.
  if ((m_Greyed || m_Disabled || m_Locked) && m_DisabledPic)
    pic = m_DisabledPic;
  else if (m_PressedLook && m_PressedPic)
    pic = m_PressedPic;
  else if (m_Hover && m_HoverPic)
    pic = m_HoverPic;
  else if (m_BlinkPic && m_BlinkPhase > 0)
    pic = m_BlinkPic;
  else
    pic = m_Normal;

  if (pic) {
    UiRenderer& r = UiRender();
    if (m_SlideMode != smNone && m_ClipWhileSliding) {
      SpriteRect rect;
      int x, y;
      GetDrawRect(&rect, &x, &y);
      if (rect.right > rect.left && rect.bottom > rect.top) {
        if (m_Angle != 0)
          r.DrawSpriteRectAngle(pic, rect, float(x), float(y), m_Angle);
        else
          r.DrawSpriteRect(pic, rect, float(x), float(y));
      }
    } else if (m_Angle != 0) {
      r.DrawSpriteAngle(pic, float(m_X), float(m_Y), m_Angle);
    } else {
      r.DrawSprite(pic, float(m_X), float(m_Y));
    }
  }
  if (m_AfterDraw) m_AfterDraw(this, dt);
}

void Control::Draw(float dt) {
  if (m_Hidden) return;
  DrawPicture(dt);
  // Child positions are rewritten on each draw, so a child is moved through its offset; a value
  // put into its m_X is lost. A hidden parent leaves them at their last place.
  for (ControlLink* n = m_Children; n; n = n->next) {
    Control* child = n->control;
    child->m_X = m_X + child->m_OffsetX;
    child->m_Y = m_Y + child->m_OffsetY;
    child->Draw(dt);
  }
  if (m_Pocket) m_Pocket->Draw(dt);
  if (m_PocketSet) m_PocketSet->Draw(dt);
  if (m_GroundWindow) m_GroundWindow->Draw(dt);
}

Control* Control::HitTest(int x, int y, bool useMask, bool boxOnly) {
  // A disabled or sliding control also shuts out its children. Greyed is not tested, so greyed
  // controls are still hit.
  if (m_Hidden || m_SlideMode != smNone || m_Disabled) return nullptr;
  if (m_Pocket) m_Pocket->OnHitTest();
  if (m_Children) {
    ControlLink* last = m_Children;
    while (last->next) last = last->next;
    for (ControlLink* n = last; n; n = n->prev)
      if (Control* hit = n->control->HitTest(x, y, useMask, boxOnly)) return hit;
  }
  return HitPicture(x, y, useMask, boxOnly);
}

Control::PictureHit Control::PictureAt(int x, int y, bool useMask, bool boxOnly) const {
  int px = x - m_X;
  int py = y - m_Y;
  if (m_Angle != 0) {
    // The inverse of the drawing rotation about the centre.
    const float cx = m_Width * 0.5f, cy = m_Height * 0.5f;
    // For a 100 by 20 control turned by a quarter, the point (50, -30) lies outside the upright
    // box. Relative to the centre it is (0, -40), which turns back to about (10, 10), inside the
    // picture.
    const float dx = float(px) - cx, dy = float(py) - cy;
    const float c = std::cos(-m_Angle), s = std::sin(-m_Angle);
    px = int(c * dx - s * dy + cx);
    py = int(s * dx + c * dy + cy);
  }
  if (px < 0 || px >= m_Width || py < 0 || py >= m_Height) return PictureHit::kOutside;
  Texture* pic = nullptr;
  if (!m_Normal && !m_Mask) return PictureHit::kCovered;
  // A mask wins even when boxOnly is set, so a test with both flags uses the mask's shape if there
  // is one and the full box otherwise.
  if (useMask && m_Mask) {
    pic = m_Mask;
  } else if (boxOnly) {
    return PictureHit::kCovered;
  } else {
    pic = m_Normal;
  }
  if (!pic) return PictureHit::kCovered;  // a mask without a normal picture, asked without the mask

  UiRenderer& r = UiRender();
  PictureInfo info;
  r.Info(pic, &info);
  // Screen pixels are divided by the picture's scale, so pixel 30 at scale 1.5 reads texel 20. A
  // scale of 0 counts as 1, and the origin of a sub-picture is added after scaling.
  float tx = float(px) / (info.scaleX != 0 ? info.scaleX : 1.0f);
  float ty = float(py) / (info.scaleY != 0 ? info.scaleY : 1.0f);
  if (info.subPicture) {
    tx += info.originX;
    ty += info.originY;
  }
  TexelFormat format = TexelFormat::kOther;
  std::uint32_t texel = 0;
  if (!r.ReadTexel(pic, int(tx), int(ty), &format, &texel)) return PictureHit::kClear;
  switch (format) {
    case TexelFormat::kA8R8G8B8:
      // Alpha is the top byte and must exceed 30 of 255: 0x1F000000 is covered, 0x1E000000 is
      // clear. The 4-bit format below needs at least 3 of 15.
      return texel != 0 && (texel >> 24) > 0x1E ? PictureHit::kCovered : PictureHit::kClear;
    case TexelFormat::kA4R4G4B4:
      return texel != 0 && ((texel >> 12) & 0xF) > 2 ? PictureHit::kCovered : PictureHit::kClear;
    default:
      return PictureHit::kUnreadable;
  }
}

Control* Control::HitPicture(int x, int y, bool useMask, bool boxOnly) {
  m_Hover = 0;
  switch (PictureAt(x, y, useMask, boxOnly)) {
    case PictureHit::kOutside:
      // A held control keeps its pressed look when the cursor leaves its box; otherwise the look
      // falls back to the toggle state.
      if (!m_Held) m_PressedLook = m_On;
      return nullptr;
    case PictureHit::kClear:
      m_PressedLook = m_On;
      return nullptr;
    case PictureHit::kUnreadable:
      m_PressedLook = 0;
      return nullptr;
    case PictureHit::kCovered:
      break;
  }
  m_Hover = 1;
  return this;
}

bool Control::Covers(int x, int y) const {
  if (m_Hidden) return false;
  for (ControlLink* n = m_Children; n; n = n->next)
    if (n->control->Covers(x, y)) return true;
  return PictureAt(x, y, true, false) == PictureHit::kCovered;
}

void Control::DefaultPress(Control* c) { c->m_PressedLook = c->m_Held = 1; }

void Control::DefaultRelease(Control* c) {
  c->m_Held = 0;
  // A toggle flips on each release and keeps the pressed look while on; other controls spring
  // back.
  if (c->m_Toggle) {
    c->m_On = !c->m_On;
    c->m_PressedLook = c->m_On;
  } else {
    c->m_PressedLook = 0;
  }
}

// Callers invoke the callback pointers without a null check, so a control with nothing to do needs
// this function there.
void Control::NoAction(Control*) {}
