#include "platform/window/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <pthread.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/text/Encoding.h"
#include "platform/window/Keys.h"
#include "platform/window/ServerSize.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SQ_HAS_ADDRESS_SANITIZER
#define SQ_HAS_ADDRESS_SANITIZER 0
#endif

namespace plat::window {
namespace {

// Main-thread state of the one window.
struct WindowState {
  SDL_Window* window = nullptr;
  bool videoUp = false;
  bool destroyed = false;
  bool fullScreen = false;
  int bbWidth = 800;
  int bbHeight = 600;
  WindowProc proc = nullptr;
  std::deque<Msg> queue;

  // Virtual key each held scancode was pressed as (0 = up), so the release
  // reports the same key even if Num Lock changed in between.
  std::array<std::uint8_t, SDL_NUM_SCANCODES> keyVk{};
  unsigned buttons = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
  bool keyDownWasLast = false;
  int lastKeyVk = 0;
  int lastTyped = -1;

  int cursorX = 0;
  int cursorY = 0;
  int showCounter = 0;
  bool captured = false;
  bool virtualCursor = false;  // captured where warping is refused
  bool confined = false;
  int warpOverride = -1;  // -1 ask the driver, 0 refused, 1 allowed
  float wheelRest = 0.0f;
  bool active = false;

  // The server's own figure for the window's size (0 = ask SDL), asked again
  // now and then: a window manager may carry out a request long after it.
  int serverWidth = 0;
  int serverHeight = 0;
  std::chrono::steady_clock::time_point serverAsked{};
};
WindowState g;

void RefreshServerSize(bool now) {
  if (!g.window) return;
  const auto at = std::chrono::steady_clock::now();
  if (!now && at - g.serverAsked < std::chrono::milliseconds(100)) return;
  g.serverAsked = at;
  int w = 0, h = 0;
  if (QueryServerWindowSize(g.window, &w, &h)) {
    g.serverWidth = w;
    g.serverHeight = h;
  } else {
    g.serverWidth = g.serverHeight = 0;
  }
}

// Messages posted from any thread, and whether SDL may be woken.
std::mutex g_postMutex;
std::condition_variable g_postCv;
std::deque<Msg> g_posted;
bool g_sdlEventsUp = false;
Uint32 g_wakeEvent = 0;

volatile std::sig_atomic_t g_quitSignal = 0;
// The signal that asked to quit, kept for the shutdown's log line.
volatile std::sig_atomic_t g_quitSignalSeen = 0;

void QuitSignalHandler(int sig) {
  g_quitSignal = 1;
  g_quitSignalSeen = sig;
}

void Push(std::uint32_t msg, WPARAM w, LPARAM l, std::uint32_t time, int typed = -1) {
  Msg m;
  m.message = msg;
  m.wParam = w;
  m.lParam = l;
  m.time = time;
  m.typed = typed;
  g.queue.push_back(m);
}

bool KeyHeld(SDL_Scancode a, SDL_Scancode b) { return g.keyVk[a] != 0 || g.keyVk[b] != 0; }
bool AltHeld() { return KeyHeld(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT); }
bool CtrlHeld() { return KeyHeld(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL); }
bool ShiftHeld() { return KeyHeld(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT); }

unsigned MouseKeyFlags() {
  unsigned f = g.buttons;
  if (ShiftHeld()) f |= MK_SHIFT;
  if (CtrlHeld()) f |= MK_CONTROL;
  return f;
}

void WindowSize(int* w, int* h) {
  *w = g.bbWidth;
  *h = g.bbHeight;
  if (g.serverWidth > 0) {
    *w = g.serverWidth;
    *h = g.serverHeight;
  } else if (g.window) {
    SDL_GetWindowSize(g.window, w, h);
  }
}

// Window coordinates (SDL's) to back-buffer pixels, clamped to the back buffer.
void WindowToBackBuffer(double wx, double wy, int* bx, int* by) {
  int ww, wh, dw, dh;
  WindowSize(&ww, &wh);
  GetDrawableSize(&dw, &dh);
  PixelRect r = GetPresentRect();
  double px = ww > 0 ? wx * dw / ww : wx;
  double py = wh > 0 ? wy * dh / wh : wy;
  double x = r.width > 0 ? (px - r.x) * g.bbWidth / r.width : px;
  double y = r.height > 0 ? (py - r.y) * g.bbHeight / r.height : py;
  *bx = std::clamp(int(std::floor(x)), 0, std::max(0, g.bbWidth - 1));
  *by = std::clamp(int(std::floor(y)), 0, std::max(0, g.bbHeight - 1));
}

// Centre of a back-buffer pixel in window coordinates.
void BackBufferToWindow(int bx, int by, int* wx, int* wy) {
  int ww, wh, dw, dh;
  WindowSize(&ww, &wh);
  GetDrawableSize(&dw, &dh);
  PixelRect r = GetPresentRect();
  double px = r.x + (bx + 0.5) * r.width / std::max(1, g.bbWidth);
  double py = r.y + (by + 0.5) * r.height / std::max(1, g.bbHeight);
  *wx = int(dw > 0 ? px * ww / dw : px);
  *wy = int(dh > 0 ? py * wh / dh : py);
}

bool WarpRefused() {
  if (g.warpOverride >= 0) return g.warpOverride == 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Wayland lets no client move the pointer.
  return driver && std::strcmp(driver, "wayland") == 0;
}

bool OurWindow(Uint32 windowId) {
  // Synthetic events carry 0; message boxes have windows of their own.
  return windowId == 0 || !g.window || windowId == SDL_GetWindowID(g.window);
}

void Activate(bool on, std::uint32_t time) {
  if (on == g.active) return;
  g.active = on;
  unsigned minimised = g.window && (SDL_GetWindowFlags(g.window) & SDL_WINDOW_MINIMIZED) ? 1 : 0;
  if (on) {
    Push(WM_ACTIVATEAPP, 1, 0, time);
    Push(WM_ACTIVATE, MakeWParam(WA_ACTIVE, minimised), 0, time);
  } else {
    Push(WM_ACTIVATE, MakeWParam(WA_INACTIVE, minimised), 0, time);
    Push(WM_ACTIVATEAPP, 0, 0, time);
    // An inactive window sees no key or button releases.
    g.keyVk.fill(0);
    g.buttons = 0;
  }
}

// Bits of a key message's lParam: repeat count 1, scan code, extended flag,
// Alt context, previous state, transition.
LPARAM KeyLParam(const KeyInfo& k, bool extended, bool altContext, bool wasDown, bool up) {
  std::uint32_t l = 1u | (std::uint32_t(k.scan & 0xFF) << 16);
  if (extended) l |= 1u << 24;
  if (altContext) l |= 1u << 29;
  if (wasDown) l |= 1u << 30;
  if (up) l |= 1u << 31;
  return LPARAM(l);
}

void TranslateKey(const SDL_KeyboardEvent& e, bool down) {
  const SDL_Scancode sc = e.keysym.scancode;
  const KeyInfo* k = KeyForScancode(sc);
  if (!k) return;
  int vk = k->vk;
  bool extended = k->extended;
  if (int nav = NumLockOffVk(sc); nav && !(e.keysym.mod & KMOD_NUM)) vk = nav;
  const std::uint32_t time = e.timestamp;
  if (down) {
    bool wasDown = g.keyVk[sc] != 0 || e.repeat;
    if (g.keyVk[sc]) vk = g.keyVk[sc];
    g.keyVk[sc] = std::uint8_t(vk);
    bool alt = AltHeld();
    bool ctrl = CtrlHeld();
    bool sys = (alt && !ctrl) || vk == VK_F10;
    int control = -1;  // the characters TranslateMessage makes of these keys
    if (!sys && !ctrl) {
      if (vk == VK_RETURN) control = '\r';
      if (vk == VK_BACK) control = '\b';
      if (vk == VK_TAB) control = '\t';
      if (vk == VK_ESCAPE) control = 27;
    }
    LPARAM l = KeyLParam(*k, extended, sys && alt, wasDown, false);
    Push(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, WPARAM(vk), l, time, control);
    if (control >= 0) Push(WM_CHAR, WPARAM(control), l, time);
    g.keyDownWasLast = control < 0;
  } else {
    if (g.keyVk[sc]) vk = g.keyVk[sc];
    g.keyVk[sc] = 0;
    bool altAfter = AltHeld();
    bool sys = ((altAfter || vk == VK_MENU) && !CtrlHeld()) || vk == VK_F10;
    Push(sys ? WM_SYSKEYUP : WM_KEYUP, WPARAM(vk), KeyLParam(*k, extended, sys && altAfter, true, true), time);
  }
}

void TranslateText(const SDL_TextInputEvent& e) {
  // Alt+key is a system key on Windows and types nothing.
  if (AltHeld() && !CtrlHeld()) return;
  // 0x98 is the one byte no character maps to: it marks what 1251 cannot spell.
  std::string bytes = plat::text::Utf8ToCp1251(e.text, 0x98);
  bool attach = g.keyDownWasLast && !g.queue.empty();
  int typed = -1;
  int count = 0;
  for (unsigned char b : bytes) {
    if (b == 0x98 || b < 0x20 || b == 0x7F) continue;
    Push(WM_CHAR, b, 1, e.timestamp);
    typed = b;
    ++count;
  }
  // The key that typed it answers CharacterForKey, as ToAscii would; its
  // character is marked so that it is not typed a second time.
  if (attach && count == 1) {
    for (auto it = g.queue.rbegin(); it != g.queue.rend(); ++it) {
      if (it->message == WM_KEYDOWN || it->message == WM_SYSKEYDOWN) {
        it->typed = typed;
        g.queue.back().lParam |= kCharTypedByKey;
        break;
      }
      if (it->message != WM_CHAR) break;
    }
  }
}

void PushMouseMove(std::uint32_t time) {
  LPARAM l = MakeLParam(g.cursorX, g.cursorY);
  WPARAM w = MouseKeyFlags();
  // Windows keeps only the newest move of a run.
  if (!g.queue.empty() && g.queue.back().message == WM_MOUSEMOVE && g.queue.back().wParam == w) {
    g.queue.back().lParam = l;
    g.queue.back().time = time;
    return;
  }
  Push(WM_MOUSEMOVE, w, l, time);
}

void MoveVirtualCursor(int dx, int dy) {
  int ww, wh, dw, dh;
  WindowSize(&ww, &wh);
  GetDrawableSize(&dw, &dh);
  PixelRect r = GetPresentRect();
  double sx = (ww > 0 ? double(dw) / ww : 1.0) * (r.width > 0 ? double(g.bbWidth) / r.width : 1.0);
  double sy = (wh > 0 ? double(dh) / wh : 1.0) * (r.height > 0 ? double(g.bbHeight) / r.height : 1.0);
  g.cursorX = std::clamp(g.cursorX + int(std::lround(dx * sx)), 0, std::max(0, g.bbWidth - 1));
  g.cursorY = std::clamp(g.cursorY + int(std::lround(dy * sy)), 0, std::max(0, g.bbHeight - 1));
}

void TranslateButton(const SDL_MouseButtonEvent& e, bool down) {
  unsigned bit;
  std::uint32_t downMsg, upMsg, dblMsg;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      bit = MK_LBUTTON, downMsg = WM_LBUTTONDOWN, upMsg = WM_LBUTTONUP, dblMsg = WM_LBUTTONDBLCLK;
      break;
    case SDL_BUTTON_RIGHT:
      bit = MK_RBUTTON, downMsg = WM_RBUTTONDOWN, upMsg = WM_RBUTTONUP, dblMsg = WM_RBUTTONDBLCLK;
      break;
    case SDL_BUTTON_MIDDLE:
      bit = MK_MBUTTON, downMsg = WM_MBUTTONDOWN, upMsg = WM_MBUTTONUP, dblMsg = WM_MBUTTONDBLCLK;
      break;
    default:
      return;
  }
  if (!g.virtualCursor) WindowToBackBuffer(e.x, e.y, &g.cursorX, &g.cursorY);
  g.keyDownWasLast = false;
  if (down)
    g.buttons |= bit;
  else
    g.buttons &= ~bit;
  // The second click of a pair is the double click; a third starts over.
  std::uint32_t msg = !down ? upMsg : (e.clicks >= 2 && e.clicks % 2 == 0) ? dblMsg : downMsg;
  Push(msg, MouseKeyFlags(), MakeLParam(g.cursorX, g.cursorY), e.timestamp);
}

void TranslateWheel(const SDL_MouseWheelEvent& e) {
  float y = e.preciseY != 0.0f ? e.preciseY : float(e.y);
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
  // Fractions of a notch wait until they make a whole one: the game divides by 120.
  g.wheelRest += y;
  int notches = int(g.wheelRest);
  if (notches == 0) return;
  notches = std::clamp(notches, -273, 273);  // the delta is a signed 16-bit word
  g.wheelRest -= float(notches);
  WPARAM w = MakeWParam(MouseKeyFlags(), unsigned(std::uint16_t(std::int16_t(notches * WHEEL_DELTA))));
  Push(WM_MOUSEWHEEL, w, MakeLParam(g.cursorX, g.cursorY), e.timestamp);
}

void Translate(const SDL_Event& e) {
  if (e.type != SDL_TEXTINPUT && e.type != SDL_TEXTEDITING) g.keyDownWasLast = false;
  switch (e.type) {
    case SDL_QUIT:
      Push(WM_CLOSE, 0, 0, e.quit.timestamp);
      break;
    case SDL_WINDOWEVENT:
      if (!OurWindow(e.window.windowID)) break;
      RefreshServerSize(true);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Push(WM_CLOSE, 0, 0, e.window.timestamp);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Activate(true, e.window.timestamp);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          Activate(false, e.window.timestamp);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (OurWindow(e.key.windowID)) TranslateKey(e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      if (OurWindow(e.text.windowID)) TranslateText(e.text);
      break;
    case SDL_MOUSEMOTION:
      if (!OurWindow(e.motion.windowID)) break;
      if (g.virtualCursor)
        MoveVirtualCursor(e.motion.xrel, e.motion.yrel);
      else
        WindowToBackBuffer(e.motion.x, e.motion.y, &g.cursorX, &g.cursorY);
      PushMouseMove(e.motion.timestamp);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (OurWindow(e.button.windowID)) TranslateButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      if (OurWindow(e.wheel.windowID)) TranslateWheel(e.wheel);
      break;
    default:
      break;
  }
}

// Moves everything that arrived into the queue: a pending quit signal, posted
// messages, then SDL's events.
void Fill() {
  if (g_quitSignal) {
    g_quitSignal = 0;
    Push(WM_CLOSE, 0, 0, g.videoUp ? SDL_GetTicks() : 0);
  }
  {
    std::lock_guard<std::mutex> lock(g_postMutex);
    while (!g_posted.empty()) {
      g.queue.push_back(g_posted.front());
      g_posted.pop_front();
    }
  }
  if (!g.videoUp) return;
  SDL_PumpEvents();
  RefreshServerSize(false);
  SDL_Event events[64];
  for (;;) {
    int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i)
      if (events[i].type != g_wakeEvent) Translate(events[i]);
  }
}

// Sleeps until SDL or another thread has something, at most `ms`.
void WaitSome(int ms) {
  if (g.videoUp) {
    SDL_WaitEventTimeout(nullptr, ms);
    return;
  }
  std::unique_lock<std::mutex> lock(g_postMutex);
  g_postCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return !g_posted.empty(); });
}

// Signals cannot wake a wait on SDL: a short slice keeps a pending one prompt.
constexpr int kWaitSliceMs = 50;

}  // namespace

bool CreateMainWindow(const WindowDesc& desc, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  if (g.window) {
    if (error) *error = "the window exists already";
    return false;
  }
  // The game handles SIGINT/SIGTERM itself, and one closed window is not yet the end.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video");
  KeepSystemLibrariesMapped();

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, desc.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, desc.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, desc.msaaSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, std::max(0, desc.msaaSamples));

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.fullScreen)
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  else if (desc.borderless)
    flags |= SDL_WINDOW_BORDERLESS;
  int w = std::max(1, desc.width);
  int h = std::max(1, desc.height);
  std::string title = plat::text::Cp1251ToUtf8(desc.title);
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!win && desc.msaaSamples > 0) {
    // No multisampled visual: plain is better than nothing.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  }
  if (!win) {
    bool ok = fail("SDL window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return ok;
  }

  // The GL window loaded EGL and the driver: they stay too.
  KeepSystemLibrariesMapped();
  g.window = win;
  g.videoUp = true;
  g.destroyed = false;
  g.fullScreen = desc.fullScreen;
  g.bbWidth = w;
  g.bbHeight = h;
  g.keyVk.fill(0);
  g.buttons = 0;
  g.wheelRest = 0.0f;
  g.active = false;
  g.captured = g.virtualCursor = g.confined = false;
  RefreshServerSize(true);
  g.keyDownWasLast = false;
  g.lastKeyVk = 0;
  g.lastTyped = -1;
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  WindowToBackBuffer(mx, my, &g.cursorX, &g.cursorY);
  SDL_ShowCursor(g.showCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  SDL_StartTextInput();

  std::lock_guard<std::mutex> lock(g_postMutex);
  if (g_wakeEvent == 0 || g_wakeEvent == Uint32(-1)) g_wakeEvent = SDL_RegisterEvents(1);
  g_sdlEventsUp = g_wakeEvent != Uint32(-1);
  return true;
}

void DestroyMainWindow() {
  if (!g.videoUp) return;
  {
    std::lock_guard<std::mutex> lock(g_postMutex);
    g_sdlEventsUp = false;
  }
  if (g.window) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_CaptureMouse(SDL_FALSE);
    SDL_StopTextInput();
    SDL_DestroyWindow(g.window);
  }
  g.window = nullptr;
  g.serverWidth = g.serverHeight = 0;
  g.videoUp = false;
  g.destroyed = true;
  g.captured = g.virtualCursor = g.confined = false;
  g.active = false;
  // Input that was still waiting belongs to the window that is gone.
  std::erase_if(g.queue, [](const Msg& m) { return m.message < WM_USER && m.message != WM_QUIT; });
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool HasWindow() { return g.window != nullptr && !g.destroyed; }

bool DrawsWithoutDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

void KeepSystemLibrariesMapped() {
#if defined(__SANITIZE_ADDRESS__) || SQ_HAS_ADDRESS_SANITIZER
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        static const char* const kKept[] = {"_dri.so",     "libgallium", "libEGL_mesa",
                                            "libGLX_mesa", "libdbus-1",  "libLLVM"};
        if (!info->dlpi_name) return 0;
        for (const char* part : kKept)
          if (std::strstr(info->dlpi_name, part)) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}
SDL_Window* GetSdlWindow() { return g.window; }

void SetWindowPlacement(int x, int y, int width, int height) {
  if (!g.window || g.fullScreen) return;
  SDL_SetWindowSize(g.window, std::max(1, width), std::max(1, height));
  SDL_SetWindowPosition(g.window, x, y);
  SDL_ShowWindow(g.window);
}

void SetBackBufferSize(int width, int height) {
  g.bbWidth = std::max(1, width);
  g.bbHeight = std::max(1, height);
  g.cursorX = std::min(g.cursorX, g.bbWidth - 1);
  g.cursorY = std::min(g.cursorY, g.bbHeight - 1);
}
int BackBufferWidth() { return g.bbWidth; }
int BackBufferHeight() { return g.bbHeight; }

void GetDrawableSize(int* width, int* height) {
  int w = g.bbWidth, h = g.bbHeight;
  // X11 has no pixel scaling in SDL: the drawable is the window the server made.
  if (g.serverWidth > 0) {
    w = g.serverWidth;
    h = g.serverHeight;
  } else if (g.window) {
    SDL_GL_GetDrawableSize(g.window, &w, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

PixelRect GetPresentRect() {
  int dw, dh;
  GetDrawableSize(&dw, &dh);
  PixelRect r;
  if (dw <= 0 || dh <= 0) return r;
  // Compare aspects without rounding: bb wider than the drawable -> bars top and bottom.
  if (std::int64_t(g.bbWidth) * dh >= std::int64_t(g.bbHeight) * dw) {
    r.width = dw;
    r.height = int(std::int64_t(dw) * g.bbHeight / g.bbWidth);
  } else {
    r.height = dh;
    r.width = int(std::int64_t(dh) * g.bbWidth / g.bbHeight);
  }
  r.x = (dw - r.width) / 2;
  r.y = (dh - r.height) / 2;
  return r;
}

void SetWindowProc(WindowProc proc) { g.proc = proc; }

LRESULT DefWindowProc(std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          if (g.window) SDL_MinimizeWindow(g.window);
          return 0;
        default:
          return 0;
      }
    case WM_SYSKEYDOWN:
      if (wParam == WPARAM(VK_F4) && (std::uint32_t(lParam) & (1u << 29))) SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT SendMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return g.proc ? g.proc(msg, wParam, lParam) : DefWindowProc(msg, wParam, lParam);
}

bool PostMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
  Msg m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  {
    std::lock_guard<std::mutex> lock(g_postMutex);
    g_posted.push_back(m);
    if (g_sdlEventsUp) {
      // Wakes a main thread waiting on SDL; the pump drops the event itself.
      SDL_Event wake{};
      wake.type = g_wakeEvent;
      SDL_PushEvent(&wake);
    }
  }
  g_postCv.notify_one();
  return true;
}

void PostQuitMessage(int exitCode) { PostMessage(WM_QUIT, WPARAM(exitCode), 0); }

void DestroyWindow() {
  if (g.destroyed) return;
  g.destroyed = true;
  if (g.window) SDL_HideWindow(g.window);
  SendMessage(WM_DESTROY, 0, 0);
}

bool PeekMessage(Msg* out, bool remove) {
  Fill();
  if (g.queue.empty()) return false;
  if (out) *out = g.queue.front();
  if (remove) g.queue.pop_front();
  return true;
}

bool GetMessage(Msg* out) {
  Msg m;
  while (!PeekMessage(&m, true)) WaitSome(kWaitSliceMs);
  if (out) *out = m;
  return m.message != WM_QUIT;
}

bool WaitMessage(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    Fill();
    if (!g.queue.empty()) return true;
    int slice = kWaitSliceMs;
    if (timeoutMs >= 0) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (spent >= timeoutMs) return false;
      slice = int(std::min<std::int64_t>(slice, timeoutMs - spent));
    }
    WaitSome(slice);
  }
}

LRESULT DispatchMessage(const Msg* msg) {
  if (!msg) return 0;
  if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
    g.lastKeyVk = int(msg->wParam);
    g.lastTyped = msg->typed;
  }
  return SendMessage(msg->message, msg->wParam, msg->lParam);
}

int QuitSignal() { return g_quitSignalSeen; }

void InstallQuitSignalHandlers() {
  // Nothing here but sigaction: this runs before main, before any library
  // (SDL included) is initialised. Every SDL start sets its no-signals hint.
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_handler = QuitSignalHandler;
  sigemptyset(&sa.sa_mask);
  // The first signal asks politely; a second one finds the default action again.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A launcher may start the game with them blocked (one that arrived since
  // is pending): the game takes them all the same.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

bool IsKeyDown(int vk) {
  if (vk <= 0 || vk > 255) return false;
  if (vk == VK_LBUTTON) return g.buttons & MK_LBUTTON;
  if (vk == VK_RBUTTON) return g.buttons & MK_RBUTTON;
  if (vk == VK_MBUTTON) return g.buttons & MK_MBUTTON;
  std::size_t n = 0;
  const KeyInfo* keys = KeyTable(&n);
  for (std::size_t i = 0; i < n; ++i) {
    int held = g.keyVk[keys[i].scancode];
    if (held && (held == vk || keys[i].sideVk == vk)) return true;
  }
  return false;
}

int CharacterForKey(int vk) { return vk > 0 && vk == g.lastKeyVk ? g.lastTyped : -1; }

void GetCursorPos(int* x, int* y) {
  if (x) *x = g.cursorX;
  if (y) *y = g.cursorY;
}

void SetCursorPos(int x, int y) {
  g.cursorX = std::clamp(x, 0, std::max(0, g.bbWidth - 1));
  g.cursorY = std::clamp(y, 0, std::max(0, g.bbHeight - 1));
  if (g.virtualCursor || !g.window || g.destroyed) return;
  int wx, wy;
  BackBufferToWindow(g.cursorX, g.cursorY, &wx, &wy);
  SDL_WarpMouseInWindow(g.window, wx, wy);
}

int ShowCursor(bool show) {
  g.showCounter += show ? 1 : -1;
  if (g.videoUp) SDL_ShowCursor(g.showCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g.showCounter;
}

void CaptureCursor(bool capture) {
  if (capture == g.captured) return;
  g.captured = capture;
  if (!g.videoUp) return;
  if (capture) {
    SDL_CaptureMouse(SDL_TRUE);
    if (WarpRefused()) {
      // The pointer stays put; the game's own cursor follows the motion.
      g.virtualCursor = true;
      SDL_SetRelativeMouseMode(SDL_TRUE);
    }
  } else {
    if (g.virtualCursor) SDL_SetRelativeMouseMode(SDL_FALSE);
    g.virtualCursor = false;
    SDL_CaptureMouse(SDL_FALSE);
  }
}

bool IsCursorCaptured() { return g.captured; }

bool PointerInFocusedWindow() {
  if (!g.window || g.destroyed || !g.videoUp) return false;
  return SDL_GetMouseFocus() == g.window && SDL_GetKeyboardFocus() == g.window;
}

void SetWarpAllowed(int allowed) { g.warpOverride = allowed < 0 ? -1 : allowed ? 1 : 0; }

}  // namespace plat::window

#undef SQ_HAS_ADDRESS_SANITIZER
