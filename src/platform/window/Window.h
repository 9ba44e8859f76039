// The game's one window: an SDL window with an OpenGL surface, whose SDL events
// are turned into Win32-shaped messages (see Messages.h) for one window
// procedure, plus the cursor and key-state calls the game makes.
// Everything here runs on the main thread, except PostMessage.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/Messages.h"

struct SDL_Window;

namespace plat::window {

struct WindowDesc {
  std::string title;  // Windows-1251
  // Back-buffer size; a windowed game gets a borderless window of this size.
  int width = 800;
  int height = 600;
  // Full screen covers the desktop at its own mode; the back buffer is scaled into it.
  bool fullScreen = false;
  // A windowed game has no frame, like a popup window; false gives the usual frame.
  bool borderless = true;
  // Default framebuffer of the GL surface (the context itself is the device layer's: 3.3 core).
  int depthBits = 24;
  int stencilBits = 8;
  int msaaSamples = 0;
};

// Initialises SDL video and creates the window with SDL_WINDOW_OPENGL and the GL
// attributes for a 3.3 core context. On failure returns false with a reason in *error.
bool CreateMainWindow(const WindowDesc& desc, std::string* error = nullptr);
// Destroys the SDL window and shuts SDL video down. Release the GL context first.
void DestroyMainWindow();
bool HasWindow();
// True under SDL's offscreen or dummy video driver: frames go to no display,
// so nothing paces their swaps.
bool DrawsWithoutDisplay();
// In builds with the leak checker: the system libraries SDL loads for the
// window and its GL context (the GL driver, EGL and GLX, D-Bus) stay mapped
// until the process ends. SDL unloads them at shutdown while their own data
// still points at blocks they keep for the life of the process; once unmapped
// those blocks look leaked, with no name to tell whose they are. Kept mapped,
// they stay reachable and the checker reports only real leaks, so ./test
// needs no suppressions. Elsewhere it does nothing.
void KeepSystemLibrariesMapped();
// For the device layer: GL context creation, buffer swaps, gamma ramp.
SDL_Window* GetSdlWindow();
// Moves, sizes and shows a windowed game's window (SetWindowPos); nothing in full screen.
void SetWindowPlacement(int x, int y, int width, int height);

// The back buffer the game draws into; cursor positions are in its pixels.
void SetBackBufferSize(int width, int height);
int BackBufferWidth();
int BackBufferHeight();

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Where the back buffer is shown inside the window's drawable, in drawable
// pixels with the origin at the top left: the largest rectangle of the back
// buffer's aspect, centred (bars around it). The device layer presents into it
// and mouse positions are mapped through it.
PixelRect GetPresentRect();
// Drawable size of the window in pixels (may differ from the window size on HiDPI).
void GetDrawableSize(int* width, int* height);

// ---- Window procedure and message queue (Win32 semantics) ----

using WindowProc = LRESULT (*)(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
void SetWindowProc(WindowProc proc);
// What DefWindowProcA does for the messages the game sees: WM_CLOSE destroys the
// window (sends WM_DESTROY), SC_CLOSE sends WM_CLOSE, Alt+F4 sends SC_CLOSE,
// SC_MINIMIZE minimises; everything else returns 0.
LRESULT DefWindowProc(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once (DefWindowProc when none is set).
LRESULT SendMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
// Queues a message for the main thread's pump. Safe from any thread.
bool PostMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Marks the window destroyed and sends WM_DESTROY; the SDL window itself stays
// until DestroyMainWindow so the device can be released first.
void DestroyWindow();

// Takes the next message, translating pending SDL events first. Never blocks.
// Without `remove` the message stays at the front of the queue.
bool PeekMessage(Msg* out, bool remove);
// Blocks until a message arrives; false for WM_QUIT.
bool GetMessage(Msg* out);
// Blocks until a message waits or timeoutMs passes (-1: no limit); true when one waits.
bool WaitMessage(int timeoutMs = -1);
// Characters come from SDL text input already; kept for the usual loop shape.
inline void TranslateMessage(const Msg*) {}
// Hands the message to the window procedure (and notes the key for CharacterForKey).
LRESULT DispatchMessage(const Msg* msg);

// SIGINT and SIGTERM close the game like the window's close button: the handler
// only sets a flag, the pump turns it into WM_CLOSE. A second signal ends the
// process at once. Async-signal-safe and free of SDL: the program calls it
// before main, as the first thing of the process.
void InstallQuitSignalHandlers();
// The signal that asked the game to quit (SIGINT or SIGTERM), 0 when none came.
int QuitSignal();

// ---- Keys ----

// The key (or mouse button: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) is held, as of
// the events translated so far. Generic and side keys both work (VK_SHIFT,
// VK_LSHIFT). Negative keys give false.
bool IsKeyDown(int vk);
// What ToAscii gives for the last key pressed: the Windows-1251 character the
// key typed with the current layout and modifiers, or -1 when it typed none
// (or `vk` is not that key).
int CharacterForKey(int vk);

// ---- Cursor (back-buffer pixels) ----

void GetCursorPos(int* x, int* y);
// Warps the cursor; while the cursor is captured where the window system
// refuses warping, only the game's own cursor position moves.
void SetCursorPos(int x, int y);
// Windows counter semantics: show adds one, hide takes one away; the system
// cursor is visible while the counter is >= 0. Returns the new counter.
int ShowCursor(bool show);
// Capture for camera turning: mouse events keep coming while the cursor is
// outside the window; relative mouse mode where warping is refused.
void CaptureCursor(bool capture);
bool IsCursorCaptured();
// The pointer lies inside the game's window and the window has the keyboard
// focus (screen-edge scrolling).
bool PointerInFocusedWindow();
// Whether the window system lets the game move the pointer: -1 asks the video
// driver (Wayland refuses), 0 refused, 1 allowed. For tests and odd drivers.
void SetWarpAllowed(int allowed);

}  // namespace plat::window
