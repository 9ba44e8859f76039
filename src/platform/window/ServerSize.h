#pragma once

struct SDL_Window;

namespace plat::window {

// The size the display server really gave the window, in pixels, where SDL's
// own figure can be wrong: on X11 without a window manager a full-screen
// request is never carried out, yet SDL reports the desktop's size. False when
// the server cannot be asked (other video drivers); SDL's figure holds then.
bool QueryServerWindowSize(SDL_Window* window, int* width, int* height);

}  // namespace plat::window
