// Pictures the HUD family shares for the whole run, and the loading bar
// shown while a level loads.
#pragma once

class Texture;

// A HUD picture at full size with black keyed out, loaded on first use; null
// when it cannot be loaded.
Texture* HudPicture(const char* name);
// Loads the shared HUD pictures once (game set-up).
void LoadHudPictures();

// The level-loading bar: fills upwards with the progress; beyond 1 the
// "entering" picture cycles through its four frames. Its background (the
// strategic map's loading view, a layer above this one) is drawn at 0 and,
// on a full screen, under every step of the bar.
class LoadingProgress {
 public:
  // Filled at the composition root.
  void SetBackground(void (*draw)()) { m_Background = draw; }
  auto Background() const { return m_Background; }
  void Init(bool fullScreen = false);
  void Show(float p);
  float Last() const { return m_Last; }

 private:
  void (*m_Background)() = nullptr;
  bool m_FullScreen = false;
  float m_Last = 0;
  int m_Frame = 0;
};

LoadingProgress& TheLoadingProgress();
