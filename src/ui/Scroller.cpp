/*
 * Turns a position between m_Min and m_Max into a thumb place on the track and back. UpdateLayout
 * or SetTrackSize must first work out m_Travel, the pixels the thumb can move. Pressing the track
 * runs Grab, and Draw then follows the cursor through UpdateDrag each frame until the left button
 * is up. Arrow presses step the position instead. Drags, steps and SetTrackSize end in
 * ClampPosition.
 */
#include "ui/Scroller.h"

#include <cmath>

#include "ui/ControllerLink.h"

Scroller::Scroller(int x, int y, const char* track, const char* pressedTrack, int slideMode, int slideLimit,
                   bool clipSide)
    : Control(x, y, track, pressedTrack, nullptr, slideMode, slideLimit, clipSide) {
  m_OnPress = Grab;
  m_OnRelease = Release;
}

namespace {

// Valid only for the arrows made by CreateArrows, whose parent is the scroller; the cast isn't
// checked.
Scroller* OwnerOf(Control* arrow) { return static_cast<Scroller*>(arrow->m_Parent); }

void FirstArrowPress(Control* c) {
  Control::DefaultPress(c);
  Scroller* s = OwnerOf(c);
  // While this is set, UpdateDrag leaves the position alone, so the cursor over the arrow doesn't
  // pull the thumb along.
  s->m_ArrowHeld = 1;
  s->ScrollBy(s->m_ArrowStep);
}

void SecondArrowPress(Control* c) {
  Control::DefaultPress(c);
  Scroller* s = OwnerOf(c);
  s->m_ArrowHeld = 1;
  s->ScrollBack(s->m_ArrowStep);
}

void ArrowRelease(Control* c) {
  OwnerOf(c)->m_ArrowHeld = 0;
  Control::DefaultRelease(c);
}

}  // namespace

// Needs m_Vertical and the track's size to be final, since the offsets are worked out once. The
// first arrow adds to the position and so sits at the maximum end: above a vertical track, right
// of a horizontal one.
void Scroller::CreateArrows(const char* firstNormal, const char* firstPressed, const char* secondNormal,
                            const char* secondPressed) {
  m_FirstArrow = &Add<Control>(0, 0, firstNormal, firstPressed, nullptr);
  m_SecondArrow = &Add<Control>(0, 0, secondNormal, secondPressed, nullptr);
  if (m_Vertical) {
    m_FirstArrow->m_OffsetX = (m_Width - m_FirstArrow->m_Width) / 2;
    m_FirstArrow->m_OffsetY = -m_FirstArrow->m_Height;
    m_SecondArrow->m_OffsetX = m_FirstArrow->m_OffsetX;
    m_SecondArrow->m_OffsetY = m_Height;
  } else {
    m_FirstArrow->m_OffsetX = m_Width;
    m_FirstArrow->m_OffsetY = 0;
    m_SecondArrow->m_OffsetX = -m_FirstArrow->m_Width;
    m_SecondArrow->m_OffsetY = (m_Height - m_FirstArrow->m_Height) / 2;
  }
  m_FirstArrow->m_OnPress = FirstArrowPress;
  m_FirstArrow->m_OnRelease = ArrowRelease;
  m_SecondArrow->m_OnPress = SecondArrowPress;
  m_SecondArrow->m_OnRelease = ArrowRelease;
}

void Scroller::UpdateLayout() {
  const float track = float(m_Vertical ? m_Height : m_Width);
  const float arrows = 2.0f * float(m_Vertical ? m_ArrowHeight : m_ArrowWidth);
  const float thumb = m_Vertical ? PictureHeight(m_Thumb) : PictureWidth(m_Thumb);
  // A track of 200 with arrow height 16 and a thumb of 20 leaves 200 - 32 - 20 = 148 pixels of
  // travel.
  m_Travel = track - arrows - thumb;
  if (m_Travel < 0) m_Travel = 0;
  m_Hidden = m_Min < m_Max ? 0 : 1;
}

void Scroller::SetTrackSize(float total, float visible) {
  // Written as negated comparisons so that NaN is turned away as well as zero and negative sizes.
  if (!(total > 0) || !(visible > 0)) return;
  const float track = float(m_Vertical ? m_Height : m_Width);
  const float arrows = 2.0f * float(m_Vertical ? m_ArrowHeight : m_ArrowWidth);
  const float thumb = m_Vertical ? PictureHeight(m_Thumb) : PictureWidth(m_Thumb);
  m_Travel = track - arrows - thumb;
  if (m_Travel <= 0)
    m_Travel = 0;
  else
    m_Hidden = 0;
  m_ThumbScaleX = m_ThumbScaleY = 1.0f;
  if (m_StretchThumb && thumb > 0) (m_Vertical ? m_ThumbScaleY : m_ThumbScaleX) = m_Travel / thumb;
  ClampPosition();
}

void Scroller::ScrollBy(float delta) {
  m_Pos += delta;
  ClampPosition();
}

void Scroller::ScrollBack(float delta) {
  m_Pos -= delta;
  ClampPosition();
}

// Limits the position and snaps it to an end within 1% of the range: in 0..200, 198.5 becomes 200
// and 1.5 becomes 0. A step from an end must therefore be larger than 1% of the range, or the
// position falls back. Integer bars round afterwards, 2.5 to 3.
void Scroller::ClampPosition() {
  const float a = (m_Max - m_Min) * 0.01f;
  if (m_Pos >= m_Max - a)
    m_Pos = m_Max;
  else if (m_Pos <= m_Min + a)
    m_Pos = m_Min;
  if (m_Integer) m_Pos = std::floor(m_Pos + 0.5f);
}

float Scroller::ThumbOffset() const {
  // An empty range or a track without room leaves the thumb at its start.
  if (!(m_Max > m_Min) || !(m_Travel > 0)) return 0;
  return (m_Pos - m_Min) * m_Travel / (m_Max - m_Min);
}

// The vertical offset is subtracted because the maximum lies at the top: with m_Y 100, arrow
// height 16 and travel 148, the minimum gives y 264 and the maximum 116.
void Scroller::ThumbOrigin(float* x, float* y) const {
  const float t = ThumbOffset();
  if (m_Vertical) {
    *x = float(m_X + m_ArrowWidth);
    *y = float(m_Y + m_ArrowHeight) + m_Travel - t;
  } else {
    *x = float(m_X + m_ArrowWidth) + t;
    *y = float(m_Y + m_ArrowHeight);
  }
}

float Scroller::GrabbedThumbSize() const {
  const Texture* t = m_GrabbedThumb ? m_GrabbedThumb : m_Thumb;
  return float(int(m_Vertical ? PictureHeight(t) : PictureWidth(t)));
}

// Keeps the cursor's distance from the thumb's middle so that the thumb doesn't jump when taken:
// origin 116, size 20 and cursor 120 give 120 - 126 = -6. A press beside the thumb stores 0, and
// the next UpdateDrag centres the thumb on the cursor.
void Scroller::Grab(Control* c) {
  auto* s = static_cast<Scroller*>(c);
  s->m_On = s->m_PressedLook = 1;
  ControllerLink& controller = UiController();
  float ox, oy;
  s->ThumbOrigin(&ox, &oy);
  const int cursor = s->m_Vertical ? controller.CursorY() : controller.CursorX();
  const float origin = s->m_Vertical ? oy : ox;
  const int size = int(s->GrabbedThumbSize());
  if (origin <= float(cursor) && float(cursor) <= origin + float(size))
    s->m_GrabOffset = cursor - int(origin + float(size / 2));
  else
    s->m_GrabOffset = 0;
}

void Scroller::Release(Control* c) {
  auto* s = static_cast<Scroller*>(c);
  s->m_On = s->m_PressedLook = 0;
}

// The inverse of ThumbOrigin. With the numbers above, cursor 194 and grab offset -6 give 200 - 10
// - 16 - 100 = 74 of 148 pixels, the middle of the range. The travel test also prevents a division
// by zero.
void Scroller::UpdateDrag() {
  if (!m_PressedLook || m_ArrowHeld || !(m_Travel > 0)) return;
  ControllerLink& controller = UiController();
  const float s = GrabbedThumbSize();
  const float range = m_Max - m_Min;
  if (m_Vertical) {
    const float along = float(controller.CursorY() - m_GrabOffset) - s * 0.5f - float(m_ArrowHeight) - float(m_Y);
    m_Pos = m_Min + (1.0f - along / m_Travel) * range;
  } else {
    const float along = float(controller.CursorX() - m_GrabOffset) - s * 0.5f - float(m_ArrowWidth) - float(m_X);
    m_Pos = m_Min + along * range / m_Travel;
  }
  ClampPosition();
}

void Scroller::DrawThumb() {
  Texture* pic = m_PressedLook && m_GrabbedThumb ? m_GrabbedThumb : m_Thumb;
  if (!pic) return;
  float x, y;
  ThumbOrigin(&x, &y);
  UiRender().DrawSpriteScaled(pic, x, y, m_ThumbScaleX, m_ThumbScaleY);
}

void Scroller::Draw(float dt) {
  if (m_Hidden) return;
  // A drag ends even when the button went up elsewhere.
  if (!UiController().LeftButtonDown()) Release(this);
  UpdateDrag();
  if (!m_Fill) {
    Control::Draw(dt);
  } else if (m_Normal) {
    SpriteRect rect;
    int x, y;
    GetDrawRect(&rect, &x, &y);
    // Cuts the picture's right side so that only the thumb offset remains: a picture 200 wide with
    // offset 74 loses 126 pixels.
    rect.right -= PictureWidth(m_Normal) - ThumbOffset();
    if (rect.right > rect.left && rect.bottom > rect.top) UiRender().DrawSpriteRect(m_Normal, rect, float(x), float(y));
  }
  if (m_SlideMode == smNone) DrawThumb();
}
