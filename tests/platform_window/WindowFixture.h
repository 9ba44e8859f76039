// A real window on SDL's offscreen driver, a window procedure that records
// what it receives, and helpers to push synthetic SDL events.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "support/TestSupport.h"

namespace wintest {

using namespace plat::window;

struct Seen {
  std::uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
  // Compares member by member, so a test can match a whole list of messages in one expectation.
  bool operator==(const Seen&) const = default;
};

// A static inside an inline function is one object for the whole program, so the procedure, the
// fixture and the tests share this list.
inline std::vector<Seen>& Received() {
  static std::vector<Seen> v;
  return v;
}

inline LRESULT RecordingProc(std::uint32_t msg, WPARAM w, LPARAM l) {
  Received().push_back({msg, w, l});
  return DefWindowProc(msg, w, l);
}

// GoogleTest finds this by argument-dependent lookup for failure messages; the closing std::dec
// returns the stream to decimal.
inline void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{msg 0x" << std::hex << s.msg << ", w 0x" << s.wParam << ", l 0x" << s.lParam << std::dec << "}";
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment. This has to come before SDL's
    // video start, which reads the variable.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    sqtest::KeepGlDriverLoaded();
    WindowDesc d;
    d.title = "Test";
    d.width = 800;
    d.height = 600;
    std::string err;
    ASSERT_TRUE(CreateMainWindow(d, &err)) << err;
    SetWindowProc(RecordingProc);
    Drain();
    // Drain leaves its messages in the shared list, so those from window creation are dropped
    // here.
    Received().clear();
  }
  // The recording procedure goes before the window does, so messages sent during destruction are
  // not recorded.
  void TearDown() override {
    SetWarpAllowed(-1);
    SetWindowProc(nullptr);
    DestroyMainWindow();
  }
  // Dispatches everything waiting and returns what the procedure saw.
  static std::vector<Seen> Drain() {
    // Messages recorded before this call are lost; the result is a copy that later calls leave
    // alone.
    Received().clear();
    Msg m;
    while (PeekMessage(&m, true)) DispatchMessage(&m);
    return Received();
  }
};

inline void PushKey(SDL_Scancode sc, bool down, Uint16 mod = KMOD_NUM, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

inline void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Longer text is cut to the event's fixed buffer, terminator included.
  SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
  SDL_PushEvent(&e);
}

inline void PushMotion(int x, int y, int dx = 0, int dy = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

inline void PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

inline void PushWheel(float y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The cast cuts toward zero: a wheel step of 0.5 gives y 0 and preciseY 0.5.
  e.wheel.y = int(y);
  e.wheel.preciseY = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

inline void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

}  // namespace wintest
