/*
 * Translates between SDL scancodes, Windows virtual keys and key names by walking two constant
 * tables from the top. kKeys has one row per physical key and serves the scancode lookups in both
 * directions; kNames pairs virtual keys with text and serves the name lookups in both directions.
 * Where several rows share a virtual key or a name, the first one wins, so row order is part of
 * the behaviour. The keypad's keys with Num Lock off are handled apart from the tables, in a
 * switch. Nothing here changes at run time, so the functions can be called in any order.
 */
#include "platform/window/Keys.h"

#include <SDL.h>

#include <cstring>

namespace plat::window {
namespace {

// Scan codes are the PC set-1 codes Windows puts in a key message's lParam.
constexpr KeyInfo kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0, 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0, 0x30, false},
    {SDL_SCANCODE_C, 'C', 0, 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0, 0x20, false},
    {SDL_SCANCODE_E, 'E', 0, 0x12, false},
    {SDL_SCANCODE_F, 'F', 0, 0x21, false},
    {SDL_SCANCODE_G, 'G', 0, 0x22, false},
    {SDL_SCANCODE_H, 'H', 0, 0x23, false},
    {SDL_SCANCODE_I, 'I', 0, 0x17, false},
    {SDL_SCANCODE_J, 'J', 0, 0x24, false},
    {SDL_SCANCODE_K, 'K', 0, 0x25, false},
    {SDL_SCANCODE_L, 'L', 0, 0x26, false},
    {SDL_SCANCODE_M, 'M', 0, 0x32, false},
    {SDL_SCANCODE_N, 'N', 0, 0x31, false},
    {SDL_SCANCODE_O, 'O', 0, 0x18, false},
    {SDL_SCANCODE_P, 'P', 0, 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0, 0x10, false},
    {SDL_SCANCODE_R, 'R', 0, 0x13, false},
    {SDL_SCANCODE_S, 'S', 0, 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0, 0x14, false},
    {SDL_SCANCODE_U, 'U', 0, 0x16, false},
    {SDL_SCANCODE_V, 'V', 0, 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0, 0x11, false},
    {SDL_SCANCODE_X, 'X', 0, 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0, 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0, 0x2C, false},
    {SDL_SCANCODE_1, '1', 0, 0x02, false},
    {SDL_SCANCODE_2, '2', 0, 0x03, false},
    {SDL_SCANCODE_3, '3', 0, 0x04, false},
    {SDL_SCANCODE_4, '4', 0, 0x05, false},
    {SDL_SCANCODE_5, '5', 0, 0x06, false},
    {SDL_SCANCODE_6, '6', 0, 0x07, false},
    {SDL_SCANCODE_7, '7', 0, 0x08, false},
    {SDL_SCANCODE_8, '8', 0, 0x09, false},
    {SDL_SCANCODE_9, '9', 0, 0x0A, false},
    {SDL_SCANCODE_0, '0', 0, 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0, 0x44, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0, 0x57, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0, 0x58, false},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0, 0x64, false},
    {SDL_SCANCODE_F14, VK_F1 + 13, 0, 0x65, false},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0, 0x66, false},
    {SDL_SCANCODE_F16, VK_F1 + 15, 0, 0x67, false},
    {SDL_SCANCODE_F17, VK_F1 + 16, 0, 0x68, false},
    {SDL_SCANCODE_F18, VK_F1 + 17, 0, 0x69, false},
    {SDL_SCANCODE_F19, VK_F1 + 18, 0, 0x6A, false},
    {SDL_SCANCODE_F20, VK_F1 + 19, 0, 0x6B, false},
    {SDL_SCANCODE_F21, VK_F1 + 20, 0, 0x6C, false},
    {SDL_SCANCODE_F22, VK_F1 + 21, 0, 0x6D, false},
    {SDL_SCANCODE_F23, VK_F1 + 22, 0, 0x6E, false},
    {SDL_SCANCODE_F24, VK_F1 + 23, 0, 0x76, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0, 0x1C, true},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0, 0x52, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0, 0x49, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0, 0x53, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_LALT, VK_MENU, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_RALT, VK_MENU, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0, 0x5D, true},
};

// One virtual key and its display text. Each key has a single row in kNames, but two keys may
// share a text, so going from key to name and back can end at another key: VK_OEM_MINUS gives "-",
// and "-" gives VK_SUBTRACT.
struct KeyNameEntry {
  int vk;
  // Points to a string literal, which KeyName hands out as it is; callers must not free it.
  const char* name;
};

// Keypad minus and plus come before the main-block keys of the same name.
constexpr KeyNameEntry kNames[] = {
    {VK_LEFT, "Left"},
    {VK_RIGHT, "Right"},
    {VK_UP, "Up"},
    {VK_DOWN, "Down"},
    {VK_HOME, "Home"},
    {VK_END, "End"},
    {VK_PRIOR, "Page Up"},
    {VK_NEXT, "Page Down"},
    {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"},
    {VK_F1 + 0, "F1"},
    {VK_F1 + 1, "F2"},
    {VK_F1 + 2, "F3"},
    {VK_F1 + 3, "F4"},
    {VK_F1 + 4, "F5"},
    {VK_F1 + 5, "F6"},
    {VK_F1 + 6, "F7"},
    {VK_F1 + 7, "F8"},
    {VK_F1 + 8, "F9"},
    {VK_F1 + 9, "F10"},
    {VK_F1 + 10, "F11"},
    {VK_F1 + 11, "F12"},
    {VK_OEM_3, "~"},
    {VK_BACK, "Backspace"},
    {VK_TAB, "Tab"},
    {VK_OEM_4, "["},
    {VK_OEM_6, "]"},
    {VK_RETURN, "Enter"},
    {VK_CAPITAL, "Caps Lock"},
    {VK_OEM_1, ":"},
    {VK_OEM_7, "'"},
    {VK_DECIMAL, "Num Del"},
    {VK_OEM_2, "?"},
    {VK_OEM_5, "\\"},
    {VK_SHIFT, "Shift"},
    {VK_CONTROL, "Ctrl"},
    {VK_SUBTRACT, "-"},
    {VK_OEM_MINUS, "-"},
    {VK_ADD, "+"},
    {VK_OEM_PLUS, "+"},
    {VK_NUMPAD0 + 0, "Num 0"},
    {VK_NUMPAD0 + 1, "Num 1"},
    {VK_NUMPAD0 + 2, "Num 2"},
    {VK_NUMPAD0 + 3, "Num 3"},
    {VK_NUMPAD0 + 4, "Num 4"},
    {VK_NUMPAD0 + 5, "Num 5"},
    {VK_NUMPAD0 + 6, "Num 6"},
    {VK_NUMPAD0 + 7, "Num 7"},
    {VK_NUMPAD0 + 8, "Num 8"},
    {VK_NUMPAD0 + 9, "Num 9"},
    {VK_NUMLOCK, "NumLock"},
    {VK_PAUSE, "Pause/Break"},
    {VK_SCROLL, "Scroll Lock"},
    {VK_SNAPSHOT, "Print Screen"},
    {VK_DIVIDE, "/"},
    {VK_MULTIPLY, "*"},
    {VK_SPACE, "Space"},
    {VK_MENU, "Alt"},
    {VK_ESCAPE, "Esc"},
    {VK_OEM_COMMA, ","},
    {VK_OEM_PERIOD, "."},
    {VK_OEM_102, "<>"},
    {VK_CLEAR, "Clear"},
    {VK_LWIN, "Left Win"},
    {VK_RWIN, "Right Win"},
    {VK_APPS, "Menu"},
    {VK_LSHIFT, "Left Shift"},
    {VK_RSHIFT, "Right Shift"},
    {VK_LCONTROL, "Left Ctrl"},
    {VK_RCONTROL, "Right Ctrl"},
    {VK_LMENU, "Left Alt"},
    {VK_RMENU, "Right Alt"},
    {VK_F1 + 12, "F13"},
    {VK_F1 + 13, "F14"},
    {VK_F1 + 14, "F15"},
    {VK_F1 + 15, "F16"},
    {VK_F1 + 16, "F17"},
    {VK_F1 + 17, "F18"},
    {VK_F1 + 18, "F19"},
    {VK_F1 + 19, "F20"},
    {VK_F1 + 20, "F21"},
    {VK_F1 + 21, "F22"},
    {VK_F1 + 22, "F23"},
    {VK_F1 + 23, "F24"},
    {VK_LBUTTON, "Left Button"},
    {VK_RBUTTON, "Right Button"},
    {VK_MBUTTON, "Middle Button"},
    // Letters and digits by their own character.
    {'A', "A"},
    {'B', "B"},
    {'C', "C"},
    {'D', "D"},
    {'E', "E"},
    {'F', "F"},
    {'G', "G"},
    {'H', "H"},
    {'I', "I"},
    {'J', "J"},
    {'K', "K"},
    {'L', "L"},
    {'M', "M"},
    {'N', "N"},
    {'O', "O"},
    {'P', "P"},
    {'Q', "Q"},
    {'R', "R"},
    {'S', "S"},
    {'T', "T"},
    {'U', "U"},
    {'V', "V"},
    {'W', "W"},
    {'X', "X"},
    {'Y', "Y"},
    {'Z', "Z"},
    {'0', "0"},
    {'1', "1"},
    {'2', "2"},
    {'3', "3"},
    {'4', "4"},
    {'5', "5"},
    {'6', "6"},
    {'7', "7"},
    {'8', "8"},
    {'9', "9"},
};

}  // namespace

// Gives callers the rows themselves for walking the whole table. The array has static storage, so
// the pointer stays valid for the whole run and is not to be freed.
const KeyInfo* KeyTable(std::size_t* count) {
  // The count is in rows, not bytes. A caller may pass null when it doesn't need it, but the
  // returned pointer carries no length of its own.
  if (count) *count = sizeof(kKeys) / sizeof(kKeys[0]);
  return kKeys;
}

// Finds the row by comparing scancodes from the top. No scancode appears twice in kKeys, so here,
// unlike in ScancodeFromVk, row order does not affect the result. The pointer leads into the
// static table and stays valid.
const KeyInfo* KeyForScancode(int scancode) {
  // The table is small and this runs once per key event.
  for (const KeyInfo& k : kKeys)
    if (k.scancode == scancode) return &k;
  // Reached for scancodes without a row, SDL_SCANCODE_UNKNOWN among them, so callers have to test
  // the result before reading it.
  return nullptr;
}

// Gives the generic key for modifiers: both Shift scancodes return VK_SHIFT. To tell left from
// right, take sideVk from the row KeyForScancode returns.
int VkFromScancode(int scancode) {
  const KeyInfo* k = KeyForScancode(scancode);
  // 0 can stand for "no key" because no row in kKeys has 0 as its vk.
  return k ? k->vk : 0;
}

// Not an exact inverse of VkFromScancode, because two physical keys can share a virtual key.
// Keypad Enter maps to VK_RETURN, but VK_RETURN maps back to SDL_SCANCODE_RETURN, whose row stands
// earlier. In the same way VK_SHIFT, VK_CONTROL and VK_MENU give the left key.
int ScancodeFromVk(int vk) {
  // Without this test 0 would match the sideVk of the very first row, since keys that are not
  // modifiers hold 0 there, and the answer would be the scancode of A.
  if (vk <= 0) return SDL_SCANCODE_UNKNOWN;
  // Testing both fields lets side keys find their own row. For VK_RCONTROL (0xA3) the left Ctrl
  // row fails with 0x11 and 0xA2, and the right Ctrl row then matches by its sideVk.
  for (const KeyInfo& k : kKeys)
    if (k.vk == vk || k.sideVk == vk) return k.scancode;
  // Mouse buttons end here too: they have names in kNames but no row in kKeys.
  return SDL_SCANCODE_UNKNOWN;
}

// Works from the scancode because the virtual key in kKeys is always the Num Lock one: for keypad
// 7 the table says VK_NUMPAD0 + 7, and this says VK_HOME. Only the virtual key is replaced. The
// row's scan code and extended flag still describe the keypad key, and the flag is what separates
// it from the real Home key, as both have scan code 0x47.
int NumLockOffVk(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_0:
      return VK_INSERT;
    case SDL_SCANCODE_KP_1:
      return VK_END;
    case SDL_SCANCODE_KP_2:
      return VK_DOWN;
    case SDL_SCANCODE_KP_3:
      return VK_NEXT;
    case SDL_SCANCODE_KP_4:
      return VK_LEFT;
    case SDL_SCANCODE_KP_5:
      // Keypad 5 has no navigation twin. No row in kKeys holds VK_CLEAR, so ScancodeFromVk cannot
      // lead back from it, though KeyName knows it as "Clear".
      return VK_CLEAR;
    case SDL_SCANCODE_KP_6:
      return VK_RIGHT;
    case SDL_SCANCODE_KP_7:
      return VK_HOME;
    case SDL_SCANCODE_KP_8:
      return VK_UP;
    case SDL_SCANCODE_KP_9:
      return VK_PRIOR;
    case SDL_SCANCODE_KP_PERIOD:
      return VK_DELETE;
    default:
      // Keypad Enter and the keypad operators also land here; 0 means the virtual key from kKeys
      // stands.
      return 0;
  }
}

// Accepts generic and side keys alike, since kNames lists both: VK_SHIFT gives "Shift" and
// VK_LSHIFT gives "Left Shift". The two Enter keys share VK_RETURN and so the one name "Enter".
const char* KeyName(int vk) {
  for (const KeyNameEntry& e : kNames)
    if (e.vk == vk) return e.name;
  // Callers must check for null before treating the result as a string.
  return nullptr;
}

// The text must match a table entry exactly, case and spaces included: "Page Up" gives VK_PRIOR,
// while "page up" gives 0. An entry's text therefore can't be changed without losing names stored
// earlier.
int KeyFromName(const char* name) {
  if (!name) return 0;
  // Some main-block keys are listed under their shifted character, so "/" finds VK_DIVIDE on the
  // keypad, and the main-block slash key answers to "?".
  for (const KeyNameEntry& e : kNames)
    if (std::strcmp(e.name, name) == 0) return e.vk;
  return 0;
}

}  // namespace plat::window
