// System message boxes (installation check, fatal errors, script asserts),
// answered like MessageBoxA. Without a display the text goes to the log hook
// and stderr and the safe answer is taken.
#pragma once

struct SDL_Window;

namespace plat::msgbox {

// Buttons (low four bits), icons and default button, with Windows' numbers.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Text and caption are Windows-1251. Returns IDOK, IDCANCEL, IDYES or IDNO.
// With no display: OK for a plain box, else No or Cancel (never a guess that
// goes on doing something).
int MessageBox(const char* text, const char* caption, unsigned flags);

// Every box is also written here as one line (Windows-1251), e.g. to the run log.
using LogHook = void (*)(const char* line);
void SetLogHook(LogHook hook);
// The hook in use (null: none).
LogHook LogHookInUse();
// Forces the no-display behaviour (a command-line switch, tests).
void SetHeadless(bool headless);
// True when boxes cannot be shown: forced, no X11 or Wayland display, or
// SDL's offscreen or dummy video driver.
bool IsHeadless();
// The game window the box belongs to; its mouse grab is lifted while the box shows.
void SetParentWindow(SDL_Window* window);

}  // namespace plat::msgbox
