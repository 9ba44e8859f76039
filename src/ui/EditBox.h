// The single-line text entry: a background picture, a Windows-1251 text that
// scrolls horizontally inside a visible width, a caret, and editing by the
// keys that the owning screen forwards to the focused box.
#pragma once
#include <cstdint>

#include "ui/Control.h"

class EditBox : public Control {
 public:
  static constexpr int kBufferSize = 256;
  static constexpr int kDefaultMaxLength = 200;

  // Background and caret pictures from "bmp\hud\".
  EditBox(int x, int y, int textX, int textY, int visibleWidth, const char* background, const char* caret, int font,
          std::uint32_t colour, int slideMode = 0, int slideLimit = 0, bool clipSide = false);

  void Draw(float dt) override;
  void SetFocus(bool focus) override;

  // Copies the text, cut to the maximum length; the caret goes to 0.
  void SetText(const char* text);
  const char* Text() const { return m_Text; }
  int Length() const;
  void SetFont(int font) { m_Font = font; }
  // A virtual key from the owning screen; true when the box used it.
  bool OnChar(int key);
  // A Windows-1251 character, however it was typed (a key, an input method);
  // false when the box takes no such character or is full.
  bool InsertCharacter(int c);
  // The caret and deleting keys (Left, Right, Delete, Backspace, Home, End),
  // Ctrl held or not; false for any other key.
  bool EditKey(int key, bool ctrl);
  // The character a key types (Windows-1251), or -1 when the box takes none.
  int FilterKey(int key) const;
  bool AcceptsCharacter(int c) const;
  // The focused, shown edit box among a window's controls, or null.
  static EditBox* Focused(ControlLink* controls);
  void ScrollToCursor();
  void PlaceCursorAt(int cursorX);

  static void OnPress(Control* c);

  char m_Text[kBufferSize] = {};
  Texture* m_Caret = nullptr;
  int m_TextX = 0, m_TextY = 0;
  int m_VisibleWidth = 0;
  std::uint8_t m_Focus = 0;
  int m_Cursor = 0;
  int m_Font = 0;
  std::uint32_t m_Colour = 0xffffffffu;
  std::uint32_t m_DisabledColour = 0xff8c8c8cu;
  int m_Scroll = 0;
  int m_MaxLength = kDefaultMaxLength;
  std::uint8_t m_Password = 0;
  std::uint8_t m_DigitsOnly = 0;
  // A file name: no \ / : * ? " < > | (control bytes are refused by every box).
  std::uint8_t m_FileNameOnly = 0;
  std::uint8_t m_ReadOnly = 0;

 private:
  int CharWidth(unsigned char c) const;
  int PrefixWidth(int count) const;
  void Right();
};
