/*
 * Keeps a bounded queue of fixed-size coloured lines, the oldest at index 0. AddText splits a
 * message and hands the pieces to Push, which drops lines from the front to make room; Draw
 * scrolls the rows and drops the front one once it has left the screen. Save and Load carry the
 * lines and the scroll state, but neither the limit nor the position.
 */
#include "tactical/hud/ConsoleInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "ui/UiRender.h"

ConsoleInfo& TheConsoleInfo() {
  static ConsoleInfo log;
  return log;
}

void ConsoleInfo::Reset(int screenWidth, float sx, float sy) {
  m_Limit = 8;
  m_Count = 0;
  m_X = int(300 * sx);
  m_Y = int(4 * sy);
  m_LineHeight = screenWidth >= 1024 ? int(11 * sy) : int(14 * sy);
  m_ScrollOffset = 0;
  m_ScrollTimer = 0.4f * sy;
}

void ConsoleInfo::SetLimit(int limit) { m_Limit = std::clamp(limit, 1, kMaxLines); }

// Loops because SetLimit may have gone below the current count; afterwards the count is under the
// limit, so the index stays inside the arrays.
void ConsoleInfo::Push(const char* text, int length, std::uint32_t argb) {
  while (m_Count >= m_Limit && m_Count > 0) DropFirst();
  length = std::clamp(length, 0, kLineSize - 1);
  std::memcpy(m_Text[m_Count], text, std::size_t(length));
  m_Text[m_Count][length] = 0;
  m_Colour[m_Count] = argb;
  ++m_Count;
}

void ConsoleInfo::AddText(const char* text, std::uint32_t argb) {
  if (!text) return;
  const char* rest = text;
  int left = int(std::strlen(text));
  while (left > 0) {
    if (left <= kSplitAt) {
      Push(rest, left, argb);
      return;
    }
    int cut = -1;
    // Stops at 1, so a leading space never yields an empty piece. With spaces at 35 and 44 the cut
    // is 35.
    for (int i = kSplitAt; i >= 1; --i)
      if (rest[i] == ' ') {
        cut = i;
        break;
      }
    // A first word longer than the split width stays whole up to its next space.
    if (cut < 0)
      for (int i = kSplitAt + 1; i < left; ++i)
        if (rest[i] == ' ') {
          cut = i;
          break;
        }
    if (cut < 0) {
      Push(rest, left, argb);
      return;
    }
    Push(rest, cut, argb);
    rest += cut + 1;
    left -= cut + 1;
  }
}

void ConsoleInfo::DropFirst() {
  if (m_Count <= 0) return;
  for (int i = 1; i < m_Count; ++i) {
    std::memcpy(m_Text[i - 1], m_Text[i], kLineSize);
    m_Colour[i - 1] = m_Colour[i];
  }
  --m_Count;
}

void ConsoleInfo::Draw(float dt) {
  UiRenderer& r = UiRender();
  for (int i = 0; i < m_Count; ++i) {
    // "^" stacks sub-lines inside one line.
    const int y = m_Y + i * m_LineHeight + m_ScrollOffset;
    r.DrawText2D(m_X, y, m_Text[i], m_Colour[i], 8);
  }
  if (m_Count <= 0) {
    m_ScrollOffset = 0;
    m_ScrollTimer = 0.4f;
    return;
  }
  m_ScrollTimer -= dt;
  if (m_ScrollTimer <= 0) {
    m_ScrollTimer += 0.4f;
    --m_ScrollOffset;
  }
  // Taking one line height off the offset as the first row goes keeps the others still: with m_Y 4
  // and height 14 this fires at -19, and the second row is at -1 before and after.
  if (m_ScrollOffset < -(m_Y + m_LineHeight)) {
    m_ScrollOffset = -1 - m_Y;
    DropFirst();
  }
}

void ConsoleInfo::Save(TextWriter& w) const {
  w.WriteKey("ConsoleInfo");
  w.WriteInt(m_Count);
  for (int i = 0; i < m_Count; ++i) {
    w.NewLine();
    w.WriteQuoted(m_Text[i]);
    w.WriteInt(int(m_Colour[i]));
  }
  w.NewLine();
  w.WriteFloat(m_ScrollTimer);
  w.WriteInt(m_ScrollOffset);
}

bool ConsoleInfo::Load(TextReader& r) {
  r.SkipToken();
  int saved = r.ReadInt();
  m_Count = 0;
  // A count from a save is checked before any sum uses it.
  if (saved < 0) {
    LogMessage(4, "The saved message log gave %d lines; it starts empty", saved);
    saved = 0;
  }
  // More lines than the log holds: the newest stay.
  const int skip = saved > kMaxLines ? saved - kMaxLines : 0;
  for (int i = 0; i < saved && !r.AtEnd(); ++i) {
    char line[kLineSize];
    r.ReadQuoted(line, sizeof line);
    const auto colour = std::uint32_t(r.ReadInt());
    // Surplus old lines are still read, so the reader stays in step with the fields that follow.
    if (i < skip) continue;
    line[kLineSize - 1] = 0;
    std::memcpy(m_Text[m_Count], line, kLineSize);
    m_Colour[m_Count] = colour;
    ++m_Count;
  }
  // Text that ends here leaves the timer and offset as they were.
  if (r.AtEnd()) return !r.Failed();
  m_ScrollTimer = r.ReadFloat();
  // Written as a negated range so that NaN also falls back to 0.4.
  if (!(m_ScrollTimer >= 0 && m_ScrollTimer <= 0.4f)) m_ScrollTimer = 0.4f;
  // The offset only runs down to one line above the screen; a saved one
  // further up would overflow the scrolling step.
  m_ScrollOffset = std::clamp(r.ReadInt(), -kMaxScrollBack, 0);
  return !r.Failed();
}
