// A full-screen window on an X server without a window manager keeps the size
// it was made with, while SDL reports the desktop's: the picture must still
// land inside the window. Runs on a private Xvfb when one is installed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/d3d/Device.h"
#include "platform/window/Window.h"
#include "support/TestSupport.h"

#if defined(SQ_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace plat::d3d;

namespace {

// An Xvfb of its own, found through -displayfd so no display number is guessed.
// The server writes its number and the line end apart and dies if the second
// write finds the pipe closed, so the read end stays open while it runs.
class PrivateXServer {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[16] = {};
    readEnd_ = fds[0];
    ssize_t got = read(readEnd_, buffer, sizeof(buffer) - 1);
    if (got <= 0) return false;
    display_ = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
    return true;
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (readEnd_ >= 0) close(readEnd_);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int readEnd_ = -1;
  std::string display_;
};

// Sets a variable of the environment for one test and puts it back after, so
// that the tests after it still find the offscreen video driver.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const std::string& value) { setenv(name_, value.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

#if defined(SQ_HAVE_X11)
unsigned long WindowPixel(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return 0;
  XSync(info.info.x11.display, False);
  // Reading an unmapped window is an X error, fatal to the process.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
      attributes.map_state != IsViewable)
    return 0;
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}
#endif

TEST(FullScreenWithoutWindowManager, PictureFillsTheWindowTheServerMade) {
#if !defined(SQ_HAVE_X11)
  GTEST_SKIP() << "built without X11";
#else
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "SDL video already up in this process";
  // Servers starting side by side can trip over one display number: try again.
  ScopedEnv display("DISPLAY"), driver("SDL_VIDEODRIVER");
  std::unique_ptr<PrivateXServer> server;
  plat::window::WindowDesc desc;
  desc.width = 320;
  desc.height = 240;
  desc.fullScreen = true;
  std::string error;
  bool created = false;
  for (int attempt = 0; attempt < 3 && !created; ++attempt) {
    server = std::make_unique<PrivateXServer>();
    if (!server->Start()) continue;
    display.Set(server->Display());
    driver.Set("x11");
    created = plat::window::CreateMainWindow(desc, &error);
  }
  if (!server || server->Display().empty()) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(created) << error;
  SDL_Window* window = plat::window::GetSdlWindow();

  int w = 0, h = 0;
  plat::window::GetDrawableSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);

  Direct3D* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 320;
  pp.BackBufferHeight = 240;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = true;
  Device* device = nullptr;
  ASSERT_FALSE(Failed(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)));
  sqtest::KeepGlDriverLoaded();

  // Blue everywhere, a red square in the bottom-right corner: scaled for the
  // desktop's size, the corner would fall outside the window.
  D3DRECT corner{304, 224, 320, 240};
  // The server maps the window in its own time: draw until the frame shows.
  unsigned long inside = 0, corner_pixel = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    ASSERT_FALSE(Failed(device->Present(nullptr, nullptr, nullptr, nullptr)));
    inside = WindowPixel(window, 4, 4);
    corner_pixel = WindowPixel(window, 316, 236);
    if (inside == 0x0000FFu && corner_pixel == 0xFF0000u) break;
    SDL_Delay(50);
  }
  EXPECT_EQ(inside, 0x0000FFu);
  EXPECT_EQ(corner_pixel, 0xFF0000u);

  device->Release();
  d3d->Release();
  plat::window::DestroyMainWindow();
#endif
}

}  // namespace
