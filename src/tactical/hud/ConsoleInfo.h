// The HUD message log: a few coloured lines at the top of the tactical
// screen that crawl upwards and leave (wounds, deaths, saves, script and
// network messages). Any subsystem writes to it; it is saved with the game.
#pragma once
#include <cstdint>

class TextReader;
class TextWriter;

class ConsoleInfo {
 public:
  static constexpr int kMaxLines = 40;
  static constexpr int kLineSize = 128;  // 127 characters and the end
  static constexpr int kSplitAt = 40;
  // Deepest scroll offset a save may carry (above any screen's top line).
  static constexpr int kMaxScrollBack = 4096;

  // Limit 8, no lines, the position and line height for the screen size.
  void Reset(int screenWidth, float sx, float sy);
  // The text as one or more lines (split near 40 characters at spaces); the
  // caller's text is copied, never changed.
  void AddText(const char* text, std::uint32_t argb);
  void DropFirst();
  // Draws, and crawls one pixel every 0.4 s of dt.
  void Draw(float dt);
  // The line limit ("ConsLines"): 1..40.
  void SetLimit(int limit);
  int Limit() const { return m_Limit; }
  int Count() const { return m_Count; }
  const char* Line(int i) const { return i >= 0 && i < m_Count ? m_Text[i] : ""; }
  std::uint32_t Colour(int i) const { return i >= 0 && i < m_Count ? m_Colour[i] : 0; }
  int ScrollOffset() const { return m_ScrollOffset; }

  void Save(TextWriter& w) const;
  // A damaged block keeps what it could read (at most 40 lines, the newest).
  bool Load(TextReader& r);

  int m_X = 0, m_Y = 0, m_LineHeight = 14;

 private:
  void Push(const char* text, int length, std::uint32_t argb);

  int m_Limit = 8;
  char m_Text[kMaxLines][kLineSize] = {};
  std::uint32_t m_Colour[kMaxLines] = {};
  int m_Count = 0;
  float m_ScrollTimer = 0.4f;
  int m_ScrollOffset = 0;
};

ConsoleInfo& TheConsoleInfo();
