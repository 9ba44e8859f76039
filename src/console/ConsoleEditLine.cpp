#include "console/ConsoleEditLine.h"

#include "console/ConsoleHost.h"

namespace {

constexpr int kVkBack = 0x08, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkRight = 0x27, kVkDelete = 0x2E,
              kVkControl = 0x11;

}  // namespace

bool IsConsoleCharacter(int c) {
  return (c >= 0x20 && c <= 0x7E) || c == 0xA8 || c == 0xB8 || c == 0xB9 || (c >= 0xC0 && c <= 0xFF);
}

void ConsoleEditLine::Clear() {
  m_Text.clear();
  m_Caret = 0;
  m_Scroll = 0;
}

void ConsoleEditLine::SetText(const std::string& text) {
  m_Text = text.substr(0, kMaxLength);
  m_Caret = 0;
  m_Scroll = 0;
}

bool ConsoleEditLine::OnChar(int vk, ConsoleHost& host) {
  int length = int(m_Text.size());
  int c = host.CharacterForKey(vk);
  if (IsConsoleCharacter(c) && length < kMaxLength) {
    m_Text.insert(m_Text.begin() + m_Caret, char(c));
    ++m_Caret;
    return true;
  }
  bool ctrl = host.KeyDown(kVkControl);
  auto isSpace = [&](int i) { return m_Text[std::size_t(i)] == ' '; };
  switch (vk) {
    case kVkLeft:
      if (ctrl) {
        // To the start of the word left of the caret.
        if (m_Caret > 0) --m_Caret;
        while (m_Caret > 0 && isSpace(m_Caret)) --m_Caret;
        while (m_Caret > 0 && !isSpace(m_Caret)) --m_Caret;
        if (m_Caret > 0 && isSpace(m_Caret)) ++m_Caret;
      } else if (m_Caret > 0) {
        --m_Caret;
      }
      return true;
    case kVkRight:
      if (ctrl) {
        while (m_Caret < length && !isSpace(m_Caret)) ++m_Caret;
        while (m_Caret < length && isSpace(m_Caret)) ++m_Caret;
      } else if (m_Caret < length) {
        ++m_Caret;
      }
      return true;
    case kVkDelete:
      if (m_Caret < length) m_Text.erase(std::size_t(m_Caret), 1);
      return true;
    case kVkBack:
      if (m_Caret > 0 && length > 0) {
        m_Text.erase(std::size_t(m_Caret - 1), 1);
        --m_Caret;
      }
      return true;
    case kVkHome:
      m_Caret = 0;
      return true;
    case kVkEnd:
      m_Caret = length;
      return true;
    default:
      return false;
  }
}

void ConsoleEditLine::ScrollToCaret(ConsoleHost& host, int font, int visibleWidth) {
  int w = 0;
  char one[2] = {0, 0};
  for (int i = 0; i < m_Caret && i < int(m_Text.size()); ++i) {
    one[0] = m_Text[std::size_t(i)];
    w += host.TextWidth(one, font);
  }
  if (w < m_Scroll) {
    m_Scroll = w;
    if (m_Caret > 0 && m_Caret < int(m_Text.size())) {
      one[0] = m_Text[std::size_t(m_Caret)];
      m_Scroll -= host.TextWidth(one, font);
    }
    if (m_Scroll < 0) m_Scroll = 0;
  }
  if (visibleWidth > 0 && w - m_Scroll > visibleWidth) m_Scroll = w - visibleWidth;
}
