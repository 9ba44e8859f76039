// Windows virtual-key numbers and the one fixed table between SDL scancodes
// and them. Key bindings, saved files and the input code all use these numbers.
#pragma once
#include <cstddef>

namespace plat::window {

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own characters.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // .. VK_F24 = 0x87
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;  // ; :
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;  // / ?
inline constexpr int VK_OEM_3 = 0xC0;  // ` ~
inline constexpr int VK_OEM_4 = 0xDB;  // [
inline constexpr int VK_OEM_5 = 0xDC;  // backslash
inline constexpr int VK_OEM_6 = 0xDD;  // ]
inline constexpr int VK_OEM_7 = 0xDE;  // '
inline constexpr int VK_OEM_102 = 0xE2;

// One physical key.
struct KeyInfo {
  int scancode;   // SDL_Scancode
  int vk;         // virtual key of its messages (generic Shift, Ctrl, Alt)
  int sideVk;     // left/right virtual key of modifiers, else 0
  int scan;       // PC scan code for bits 16..23 of a key message's lParam
  bool extended;  // bit 24 of that lParam
};

// The whole table, in lookup order (main-block keys before their keypad twins).
const KeyInfo* KeyTable(std::size_t* count);
const KeyInfo* KeyForScancode(int scancode);  // null for keys the game does not know
// Virtual key of a scancode (0 when unknown), and the first scancode of a
// virtual key, generic or side (0, SDL_SCANCODE_UNKNOWN, when none).
int VkFromScancode(int scancode);
int ScancodeFromVk(int vk);
// With Num Lock off the keypad digits and its point send the navigation keys,
// as on Windows; 0 for other keys.
int NumLockOffVk(int scancode);

// Display names, as the key-binding file writes them ("Page Up", "Num 5", "-").
// Null for codes without one. KeyFromName takes the first key of that name
// (so "-" and "+" give the keypad keys), 0 when none.
const char* KeyName(int vk);
int KeyFromName(const char* name);

}  // namespace plat::window
