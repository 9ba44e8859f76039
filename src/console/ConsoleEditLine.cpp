/*
 * Puts a character filter in front of one EditBox, which holds the text, caret and scroll
 * position. A key goes through the host first: an accepted character is inserted, and whatever
 * else comes back leaves the key to the box as an editing key. SetText bypasses the filter.
 */
#include "console/ConsoleEditLine.h"

#include "console/ConsoleHost.h"
#include "ui/EditBox.h"

namespace {
constexpr int kVkControl = 0x11;
constexpr int kConsoleEditFont = 6;
constexpr std::uint32_t kConsoleEditColour = 0xfff7f6fau;
}  // namespace

bool IsConsoleCharacter(int c) {
  return (c >= 0x20 && c <= 0x7E) || c == 0xA8 || c == 0xB8 || c == 0xB9 || (c >= 0xC0 && c <= 0xFF);
}

ConsoleEditLine::ConsoleEditLine()
    : m_Box(
          std::make_unique<EditBox>(0, 0, 0, 0, 0, nullptr, "BlinkCursor.ifl", kConsoleEditFont, kConsoleEditColour)) {
  m_Box->m_MaxLength = kMaxLength;
  // The console's line always takes the keys while the console is open.
  m_Box->SetFocus(true);
  m_Box->m_Hidden = 0;
}

ConsoleEditLine::~ConsoleEditLine() = default;

bool ConsoleEditLine::OnChar(int vk, ConsoleHost& host) {
  int c = host.CharacterForKey(vk);
  // A result such as 8 or -1 fails the filter and reaches EditKey; a refused insertion does not.
  if (IsConsoleCharacter(c)) return m_Box->InsertCharacter(c);
  return m_Box->EditKey(vk, host.KeyDown(kVkControl));
}

bool ConsoleEditLine::InsertCharacter(int c) { return IsConsoleCharacter(c) && m_Box->InsertCharacter(c); }

void ConsoleEditLine::Clear() { m_Box->SetText(""); }

void ConsoleEditLine::SetText(const std::string& text) { m_Box->SetText(text.c_str()); }

std::string ConsoleEditLine::Text() const { return m_Box->Text(); }

int ConsoleEditLine::Caret() const { return m_Box->m_Cursor; }

int ConsoleEditLine::ScrollOffset() const { return m_Box->m_Scroll; }

void ConsoleEditLine::Place(int x, int y, int visibleWidth) {
  m_Box->m_X = x;
  m_Box->m_Y = y;
  m_Box->m_VisibleWidth = visibleWidth;
  // Comes last because a narrower width can leave the caret outside the visible part.
  m_Box->ScrollToCursor();
}

void ConsoleEditLine::Draw(float dt) { m_Box->Draw(dt); }
