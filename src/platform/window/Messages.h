// Win32-shaped window messages as the game's window procedure receives them.
// The numbers are the ones Windows uses, so code written against them reads
// the same and recorded values keep their meaning.
#pragma once
#include <cstdint>

namespace plat::window {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
// WM_CHAR lParam flag (one of the bits Windows leaves reserved): the key-down
// before it reported the same character (CharacterForKey), so the game's key
// path has it already. Text from an input method, compose or a layout without
// a key of its own lacks it.
inline constexpr LPARAM kCharTypedByKey = LPARAM(1) << 27;
using LRESULT = std::intptr_t;

inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;  // LOWORD(wParam): WA_*; HIWORD: minimised
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;  // wParam: 1 active, 0 not
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;      // wParam: virtual key; lParam: key data
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;  // wParam: Windows-1251 character
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: SC_*
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;   // wParam: MK_*; lParam: x | y << 16
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
// HIWORD(wParam): signed delta, whole notches of 120; lParam: cursor in back-buffer pixels like the
// other mouse messages (Windows gives screen coordinates here; full screen they are the same).
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_USER = 0x0400;

// The music stream player's events (slot 0, slot 1, speech).
inline constexpr std::uint32_t WM_MUSIC_SLOT0 = WM_USER + 13;   // 1037
inline constexpr std::uint32_t WM_MUSIC_SLOT1 = WM_USER + 14;   // 1038
inline constexpr std::uint32_t WM_MUSIC_SPEECH = WM_USER + 15;  // 1039

inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
inline constexpr unsigned WA_CLICKACTIVE = 2;

inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_KEYMENU = 0xF100;
inline constexpr unsigned SC_MONITORPOWER = 0xF170;

inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

inline constexpr int WHEEL_DELTA = 120;

struct Msg {
  std::uint32_t message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0;  // milliseconds since SDL started
  // Key-down messages: the character the key typed (-1 none), for CharacterForKey.
  int typed = -1;
};

constexpr unsigned LoWord(std::uintptr_t v) { return unsigned(v & 0xFFFF); }
// Signed coordinates of a mouse message's lParam.
constexpr int XFromLParam(LPARAM l) { return std::int16_t(std::uint16_t(l & 0xFFFF)); }
constexpr int YFromLParam(LPARAM l) { return std::int16_t(std::uint16_t((l >> 16) & 0xFFFF)); }
constexpr LPARAM MakeLParam(int lo, int hi) {
  return LPARAM(std::uint32_t(std::uint16_t(lo)) | (std::uint32_t(std::uint16_t(hi)) << 16));
}
constexpr WPARAM MakeWParam(unsigned lo, unsigned hi) { return WPARAM((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr int WheelDelta(WPARAM w) { return std::int16_t(std::uint16_t((w >> 16) & 0xFFFF)); }

}  // namespace plat::window
