// The screen switch: the game shows one screen at a time, chosen by its
// number 0..28. Every opening builds a fresh screen; the screen it replaces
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

class Window;

constexpr int kScreenCount = 29;

// Builds one screen, hidden; the subsystem that owns a screen registers it.
using ScreenFactory = Window* (*)();

class ScreenManager {
 public:
  static void Open(int screen);
  static Window* Current();
  static Window* Previous();
  // The number of the open screen (29 before the first screen).
  static int OpenScreen();
  // Deletes the previous window; nothing while a modal box runs.
  static void DeletePrevious();
  static bool IsModal();
  static void SetModal(bool modal);
  // Makes another window current without a switch (modal boxes).
  static void SetCurrent(Window* w);
  // The open instance of a screen number, or null.
  static Window* Instance(int screen);
  static void RegisterScreen(int screen, ScreenFactory factory);
  // The frame's drawing of the current window.
  static void Draw(float dt);
  static bool OnKey(int key);
  static void OnWheel(float delta);
  // Scrolls the current window's wheel list (its focused list or text list)
  // by wheel notches; false when it has none or it cannot scroll.
  static bool ScrollByWheel(float steps);
  // A character typed without a key of its own, to the current window's
  // focused edit box; false when there is none or it refused the character.
  static bool TypeCharacter(int c);
  // Deletes every screen (program end).
  static void CloseAll();

  // The frame mode and controller mode each screen runs in, and its name.
  static int FrameModeOf(int screen);
  static int ControllerModeOf(int screen);
  static const char* NameOf(int screen);
  // Screens not built yet stand as empty windows with their number and name
  // written on them; over the 3D view (the main HUD) only while a developer
  // asks (dev_screen).
  static void SetShowScreenNames(bool show);
  static bool ShowScreenNames();
};

// Screen numbers remembered so that some screens can return to the screen
// they were opened from.
class ScreenStack {
 public:
  static constexpr int kCapacity = 100;
  // Pushes the open screen unless it is the remembered one; false when full.
  bool PushCurrent();
  // The last pushed number; 29 when empty.
  int Pop();
  // Pops a number and reopens that screen (0, 1, 3, 4, 5, 6 and 24 only).
  int Back();
  int Count() const { return m_Top; }
  void Clear();

  int m_Remembered = 29;
  int m_Top = 0;
  int m_Numbers[kCapacity] = {};
};

extern ScreenStack gScreenStack;
