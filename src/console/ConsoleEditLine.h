// The console's edit line: the interface framework's edit box (font 6, the
// blinking caret, at most 200 characters), fed with the characters the host
// reports for each key and with text from input methods.
#pragma once
#include <memory>
#include <string>

class ConsoleHost;
class EditBox;

class ConsoleEditLine {
 public:
  static constexpr int kMaxLength = 200;

  ConsoleEditLine();
  ~ConsoleEditLine();
  ConsoleEditLine(const ConsoleEditLine&) = delete;
  ConsoleEditLine& operator=(const ConsoleEditLine&) = delete;

  // Edits with one virtual key; true when the key did something.
  bool OnChar(int vk, ConsoleHost& host);
  // A character typed without a key of its own (an input method, compose).
  bool InsertCharacter(int c);
  // Text, caret and scroll position back to empty.
  void Clear();
  // Cut to the maximum length; the caret goes to the start.
  void SetText(const std::string& text);
  std::string Text() const;
  int Caret() const;
  int ScrollOffset() const;

  // Places the box (back-buffer pixels) and keeps the caret in view.
  void Place(int x, int y, int visibleWidth);
  void Draw(float dt);

  bool m_Active = false;

 private:
  std::unique_ptr<EditBox> m_Box;
};

// The characters an edit line accepts: printable ASCII and the Cyrillic
// letters of Windows-1251 (with Yo, yo and the numero sign).
bool IsConsoleCharacter(int c);
