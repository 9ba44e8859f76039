/*
 * Edits a null-terminated single-byte text in a fixed buffer, with m_Cursor as an index into it
 * and m_Scroll as the pixels hidden at the left. OnChar first tries the key as a character through
 * InsertCharacter, then as an editing key through EditKey; both work only on a focused box that is
 * not read-only. Edits keep the caret between 0 and the length, and Draw shifts the text by
 * m_Scroll to show the part in view.
 */
#include "ui/EditBox.h"

#include <algorithm>
#include <cstring>

#include "core/Utility.h"
#include "platform/window/Window.h"
#include "ui/ControllerLink.h"

namespace {
constexpr int kLeft = 37, kRight = 39, kDelete = 46, kBackspace = 8, kHome = 36, kEnd = 35, kCtrl = 0x11;
}  // namespace

EditBox::EditBox(int x, int y, int textX, int textY, int visibleWidth, const char* background, const char* caret,
                 int font, std::uint32_t colour, int slideMode, int slideLimit, bool clipSide)
    : Control(x, y, background, nullptr, nullptr, slideMode, slideLimit, clipSide),
      m_TextX(textX),
      m_TextY(textY),
      m_VisibleWidth(visibleWidth),
      m_Font(font),
      m_Colour(colour) {
  UiRenderer& r = UiRender();
  if (caret) m_Caret = r.LoadBmpTexture(caret, "hud\\");
  m_HoverCursor = r.LoadBmpTexture("EditorCursor.tga", "hud\\");
  m_OnPress = OnPress;
  m_OnRelease = NoAction;
}

int EditBox::Length() const { return int(std::strlen(m_Text)); }

void EditBox::SetText(const char* text) {
  // One byte stays reserved for the terminator: a maximum of 300 is cut to 255, a negative one to
  // 0. The characters are not filtered here, unlike typed ones.
  const int cap = std::clamp(m_MaxLength, 0, kBufferSize - 1);
  int n = text ? int(std::strlen(text)) : 0;
  if (n > cap) n = cap;
  if (n > 0) std::memcpy(m_Text, text, std::size_t(n));
  m_Text[n] = 0;
  m_Cursor = 0;
  m_Scroll = 0;
}

void EditBox::SetFocus(bool focus) { m_Focus = focus ? 1 : 0; }

EditBox* EditBox::Focused(ControlLink* controls) {
  for (ControlLink* l = controls; l; l = l->next) {
    // A link without a control fails the cast and is passed over; the first match in list order
    // wins.
    auto* box = dynamic_cast<EditBox*>(l->control);
    if (box && box->m_Focus && !box->m_Hidden && !box->m_Disabled) return box;
  }
  return nullptr;
}

int EditBox::FilterKey(int key) const {
  const int c = plat::window::CharacterForKey(key);
  return AcceptsCharacter(c) ? c : -1;
}

bool EditBox::AcceptsCharacter(int c) const {
  if (c >= '0' && c <= '9') return true;
  if (m_DigitsOnly) return false;
  if (m_FileNameOnly && c >= 0 && c < 128 && std::strchr("\\/:*?\"<>|", c)) return false;
  // Beside printable ASCII, these are the Windows-1251 codes of the Russian letters and the numero
  // sign; a negative code fails every test.
  return (c >= 0x20 && c <= 0x7E) || c == 0xA8 || c == 0xB8 || c == 0xB9 || (c >= 0xC0 && c <= 0xFF);
}

// A password box measures its stars, never the hidden characters.
int EditBox::CharWidth(unsigned char c) const {
  char s[2] = {m_Password ? '*' : char(c), 0};
  return UiRender().GetTextWidth(s, m_Font);
}

int EditBox::PrefixWidth(int count) const {
  char buf[kBufferSize];
  count = std::clamp(count, 0, Length());
  if (m_Password)
    std::memset(buf, '*', std::size_t(count));
  else
    std::memcpy(buf, m_Text, std::size_t(count));
  buf[count] = 0;
  return UiRender().GetTextWidth(buf, m_Font);
}

void EditBox::Right() {
  if (m_Cursor < Length()) ++m_Cursor;
}

bool EditBox::OnChar(int key) {
  if (!m_Focus || m_ReadOnly) return false;
  const int c = FilterKey(key);
  // A full box refuses the character, and the key then falls through to EditKey.
  if (c >= 0 && InsertCharacter(c)) return true;
  return EditKey(key, IsKeyDown(kCtrl));
}

bool EditBox::InsertCharacter(int c) {
  if (!m_Focus || m_ReadOnly || !AcceptsCharacter(c)) return false;
  const int len = Length();
  const int cap = std::clamp(m_MaxLength, 0, kBufferSize - 1);
  if (len >= cap) return false;
  if (m_Cursor >= len) {
    m_Text[len] = char(c);
    m_Text[len + 1] = 0;
    m_Cursor = len + 1;
  } else {
    // The count includes the terminator: x typed at 1 in "abc" moves three bytes from index 1 to
    // 2, giving "axbc" with the caret at 2.
    std::memmove(m_Text + m_Cursor + 1, m_Text + m_Cursor, std::size_t(len - m_Cursor + 1));
    m_Text[m_Cursor] = char(c);
    Right();
  }
  ScrollToCursor();
  return true;
}

bool EditBox::EditKey(int key, bool ctrl) {
  if (!m_Focus || m_ReadOnly) return false;
  const int len = Length();
  switch (key) {
    case kLeft:
      if (ctrl) {
        // To the start of the word.
        if (m_Cursor > 0) --m_Cursor;
        while (m_Cursor > 0 && m_Text[m_Cursor] == ' ') --m_Cursor;
        while (m_Cursor > 0 && m_Text[m_Cursor] != ' ') --m_Cursor;
        // The walk back stops on the space before the word: from the end of "one two" it goes from
        // 7 down to 3, then forward to 4.
        if (m_Cursor > 0 && m_Text[m_Cursor] == ' ') ++m_Cursor;
      } else if (m_Cursor > 0) {
        --m_Cursor;
      }
      ScrollToCursor();
      return true;
    case kRight:
      if (ctrl) {
        while (m_Cursor < len && m_Text[m_Cursor] != ' ') ++m_Cursor;
        while (m_Cursor < len && m_Text[m_Cursor] == ' ') ++m_Cursor;
      } else {
        Right();
      }
      ScrollToCursor();
      return true;
    case kDelete:
      // The bytes moved end with the terminator. At the end of the text nothing changes, yet the
      // key counts as used.
      if (m_Cursor < len) std::memmove(m_Text + m_Cursor, m_Text + m_Cursor + 1, std::size_t(len - m_Cursor));
      return true;
    case kBackspace:
      if (m_Cursor <= 0 || len == 0) return true;
      std::memmove(m_Text + m_Cursor - 1, m_Text + m_Cursor, std::size_t(len - m_Cursor + 1));
      --m_Cursor;
      ScrollToCursor();
      return true;
    case kHome:
      m_Cursor = 0;
      ScrollToCursor();
      return true;
    case kEnd:
      m_Cursor = len;
      ScrollToCursor();
      return true;
    default:
      return false;
  }
}

void EditBox::ScrollToCursor() {
  int w = 0;
  for (int i = 0; i < m_Cursor && m_Text[i]; ++i) w += CharWidth((unsigned char)m_Text[i]);
  if (w < m_Scroll) {
    // Scrolling back leaves about a character's width in view before the caret: with 10-pixel
    // characters and m_Scroll 50, a caret moved to 40 pixels sets m_Scroll to 30.
    m_Scroll = m_Cursor > 0 ? w - CharWidth((unsigned char)m_Text[m_Cursor]) : w;
    if (m_Scroll < 0) m_Scroll = 0;
  }
  if (w - m_Scroll > m_VisibleWidth) m_Scroll = w - m_VisibleWidth;
}

void EditBox::PlaceCursorAt(int cursorX) {
  if (m_ReadOnly) return;
  const int target = cursorX - m_TextX - m_X + m_Scroll;
  const int len = Length();
  // Stops at the first character boundary at or past the click: with 10-pixel characters a target
  // of 14 gives index 2, and one beyond the text gives its end.
  int p = 0;
  while (p < len && PrefixWidth(p) < target) ++p;
  m_Cursor = p;
}

void EditBox::OnPress(Control* c) {
  auto* box = static_cast<EditBox*>(c);
  box->SetFocus(true);
  box->PlaceCursorAt(UiController().CursorX());
}

void EditBox::Draw(float dt) {
  if (m_Hidden) return;
  if (m_Disabled) m_Focus = 0;
  Control::Draw(dt);
  UiRenderer& r = UiRender();
  const std::uint32_t colour = m_Disabled ? m_DisabledColour : m_Colour;
  int b = -m_Scroll;
  for (int i = 0; m_Text[i]; ++i) {
    const int e = b + CharWidth((unsigned char)m_Text[i]);
    // A character cut by the left edge is still drawn, one that would pass the right edge is left
    // out whole.
    if (e > 0 && e <= m_VisibleWidth) {
      char s[2] = {m_Password ? '*' : m_Text[i], 0};
      r.DrawText2D(m_X + m_TextX + b, m_Y + m_TextY, s, colour, m_Font);
    }
    b = e;
  }
  if (m_Focus && m_Caret) {
    const float left = float(m_X + m_TextX + PrefixWidth(m_Cursor) - m_Scroll);
    r.DrawSprite(m_Caret, left - PictureWidth(m_Caret) * 0.5f, float(m_Y));
  }
}
