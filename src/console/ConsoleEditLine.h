// The console's one-line editor: typed characters by virtual key (through the
// host's ToAscii-like lookup), caret keys, at most 200 characters.
#pragma once
#include <string>

class ConsoleHost;

class ConsoleEditLine {
 public:
  static constexpr int kMaxLength = 200;

  // Edits with one virtual key; true when the key did something.
  bool OnChar(int vk, ConsoleHost& host);
  // Text, caret and scroll position back to empty.
  void Clear();
  // Cut to the maximum length; the caret goes to the start.
  void SetText(const std::string& text);
  const std::string& Text() const { return m_Text; }
  int Caret() const { return m_Caret; }

  // Keeps the caret inside the visible width (pixels); the draw calls it.
  void ScrollToCaret(ConsoleHost& host, int font, int visibleWidth);
  int ScrollOffset() const { return m_Scroll; }

  bool m_Active = false;

 private:
  std::string m_Text;
  int m_Caret = 0;
  int m_Scroll = 0;
};

// The characters an edit line accepts: printable ASCII and the Cyrillic
// letters of Windows-1251 (with Yo, yo and the numero sign).
bool IsConsoleCharacter(int c);
