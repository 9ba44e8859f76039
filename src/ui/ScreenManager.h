// The screen switch: the game shows one screen at a time, chosen by its
// number 0..28 (ScreenId). Every opening builds a fresh screen; the screen it replaces
// stays alive as the previous window until the next frame starts (so that the
// button callback that opened the new screen can run to its end) and, while a
// modal box runs, until the box is closed.
//
// What the application calls: Open for every switch (also from its deferred
// command 5), DeletePrevious at the start of every frame, Draw with the real
// time step where the frame draws the screens, OnKey and OnWheel for input
// that reaches the screen, IsModal while a modal box runs its loop, and
// CloseAll at shutdown.
#pragma once
#include <memory>

#include "game/GameModes.h"
#include "ui/InputCode.h"

class Window;

// Builds one screen, hidden; the subsystem that owns a screen registers it.
using ScreenFactory = std::unique_ptr<Window> (*)();

class ScreenManager {
 public:
  static void Open(ScreenId screen);
  static Window* Current();
  static Window* Previous();
  // The open screen (None before the first screen).
  static ScreenId OpenScreen();
  // Deletes the previous window; nothing while a modal box runs.
  static void DeletePrevious();
  static bool IsModal();
  static void SetModal(bool modal);
  // Makes another window current without a switch (modal boxes).
  static void SetCurrent(Window* w);
  // The open instance of a screen number, or null.
  static Window* Instance(ScreenId screen);
  static void RegisterScreen(ScreenId screen, ScreenFactory factory);
  // The screen stands as a placeholder again.
  static void UnregisterScreen(ScreenId screen);
  // The frame's drawing of the current window.
  static void Draw(float dt);
  static bool OnKey(InputCode code);
  static void OnWheel(float delta);
  // Scrolls the current window's wheel list (its focused list or text list)
  // by wheel notches; false when it has none or it cannot scroll.
  static bool ScrollByWheel(float steps);
  // A character typed without a key of its own, to the current window's
  // focused edit box; false when there is none or it refused the character.
  static bool TypeCharacter(int c);
  // Deletes every screen (program end).
  static void CloseAll();

  // A screen's name.
  static const char* NameOf(ScreenId screen);
  // Screens not built yet stand as empty windows with their number and name
  // written on them; over the 3D view (the main HUD) only while a developer
  // asks (dev_screen).
  static void SetShowScreenNames(bool show);
};

// Screen numbers remembered so that some screens can return to the screen
// they were opened from.
class ScreenStack {
 public:
  static constexpr int kCapacity = 100;
  // Pushes the open screen unless it is the remembered one; false when full.
  bool PushCurrent();
  // The last pushed screen; None when empty.
  ScreenId Pop();
  // Pops a screen and reopens it (0, 1, 3, 4, 5, 6 and 24 only).
  ScreenId Back();
  int Count() const { return m_Top; }
  void Clear();

  ScreenId m_Remembered = ScreenId::None;
  int m_Top = 0;
  ScreenId m_Numbers[kCapacity] = {};
};

extern ScreenStack gScreenStack;
