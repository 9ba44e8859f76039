/*
 * Asks the X server itself, through Xlib, for a window's width and height; without X11 in the
 * build or as the running driver it returns false and leaves the outputs untouched.
 */
#include "platform/window/ServerSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#if defined(SQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat::window {

bool QueryServerWindowSize(SDL_Window* window, int* width, int* height) {
#if defined(SQ_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks the version the caller has filled in, so this has to come before
  // that call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  if (attributes.width <= 0 || attributes.height <= 0) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace plat::window
