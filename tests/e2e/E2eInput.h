// Window events as SDL hands them to the game (the back buffer is the
// window's size), and the screen point of a place in the level: what the
// end-to-end lines of the controller and the HUD do with mouse and keys.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"

namespace e2e {

inline std::uint32_t WindowId() { return SDL_GetWindowID(plat::window::GetSdlWindow()); }

inline void MoveMouse(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = WindowId();
  e.motion.x = x, e.motion.y = y;
  SDL_PushEvent(&e);
}

inline void Button(int x, int y, bool down, int clicks = 1, std::uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = WindowId();
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = std::uint8_t(clicks);
  e.button.x = x, e.button.y = y;
  SDL_PushEvent(&e);
}

inline void RightClick(int x, int y) {
  for (bool down : {true, false}) Button(x, y, down, 1, SDL_BUTTON_RIGHT);
}

inline void KeyEvent(SDL_Scancode code, SDL_Keycode sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = WindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

// A press and a release.
inline void Key(SDL_Scancode code, SDL_Keycode sym) {
  for (bool down : {true, false}) KeyEvent(code, sym, down);
}

// A key that types a character: its press, the text it gave, its release.
inline void TypeKey(SDL_Scancode code, SDL_Keycode sym, const char* text) {
  KeyEvent(code, sym, true);
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = WindowId();
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  SDL_PushEvent(&e);
  KeyEvent(code, sym, false);
}

// A hover (a frame for the idle tick), then a press and a release.
inline void Click(Game& g, int x, int y) {
  MoveMouse(x, y);
  g.Frames(2);
  Button(x, y, true);
  g.Frames(1);
  Button(x, y, false);
  g.Frames(2);
}

// A right click at the point opens the context menu, and the row of the
// action is clicked (the menu stands at the point).
inline void ChooseMenuEntry(Game& g, int x, int y, int action) {
  Controller* c = TheController();
  MoveMouse(x, y);
  g.Frames(3);
  RightClick(x, y);
  g.Frames(3);
  ASSERT_EQ(c->Mode(), kModeMenu) << "no menu opened";
  const std::vector<int> rows = c->MenuEntries();
  const auto it = std::find(rows.begin(), rows.end(), action);
  ASSERT_NE(it, rows.end()) << "no entry " << action;
  const int row = int(it - rows.begin());
  const float sy = float(plat::window::BackBufferHeight()) / 600.0f;
  const int rowX = c->MenuX() + 20, rowY = c->MenuY() + int((7 + 18 * (float(row) + 0.5f)) * sy);
  MoveMouse(rowX, rowY);
  g.Frames(2);
  ASSERT_EQ(c->EntryUnderCursor(), row);
  Click(g, rowX, rowY);
}

// Where the point shows on the screen.
inline bool Pixel(const Vec3& p, int* x, int* y) {
  Controller* c = TheController();
  float fx = 0, fy = 0;
  if (!c || !c->ProjectToScreen(p, &fx, &fy)) return false;
  *x = int(fx), *y = int(fy);
  return true;
}

// A left click on the point's pixel.
inline void ClickAt(Game& g, const Vec3& p) {
  int x = 0, y = 0;
  ASSERT_TRUE(Pixel(p, &x, &y));
  Click(g, x, y);
}

// The camera looks down at the squad from the south-west of the yard.
inline void LookAtTheSquad(Game& g) {
  ZMonster* hale = Actor("Hale");
  ASSERT_NE(hale, nullptr);
  const Vec3 p = hale->m_Position;
  char line[128];
  std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -40", double(p.x), double(p.y + 9), double(p.z - 10));
  g.Say(line);
  g.Frames(1);
}

}  // namespace e2e
