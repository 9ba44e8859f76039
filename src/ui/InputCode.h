// One input event as the window procedure hands it to the controllers, the
// console and the screens: a mouse event or a key. A key travels as its
// virtual-key number; the mouse events have numbers no key sends, so the two
// never mix up.
#pragma once

enum class InputCode : int {
  ButtonRelease = -1,  // either button let go (after a drag, a held press)
  LeftClick = 1,       // on release
  RightClick = 2,      // on release
  DoubleClick = 515,
};

constexpr bool IsMouseCode(InputCode c) {
  return c == InputCode::ButtonRelease || c == InputCode::LeftClick || c == InputCode::RightClick ||
         c == InputCode::DoubleClick;
}
// The code of a key pressed.
constexpr InputCode KeyCode(int virtualKey) { return InputCode(virtualKey); }
// The virtual key of a key's code; 0 for a mouse event.
constexpr int VirtualKey(InputCode c) { return IsMouseCode(c) ? 0 : int(c); }
