// The multiplayer pause-time panel of the main HUD, in the 800 x 600 design
// space: "Real-Time" when no side has pause time left, else one line per side
// with its name and a bar of the time it has left. A single-player game shows
// its pause in the same panel, with the key that ends it under it.
#pragma once
#include <string>
#include <vector>

struct PauseBarLine {
  std::string name;
  float fraction = 0;  // of the largest pause time, 0..1
  bool requesting = false;
  bool local = false;
};

// Design-space places the panel keeps to.
constexpr int kPauseRealTimeRight = 4;  // "Real-Time" ends this far from the right edge
constexpr int kPauseRealTimeY = 8;
constexpr int kPausePanelX = 674;
constexpr int kPausePanelY = 8;

void DrawPauseRealTime();
// Returns the design-space y under the panel (kPausePanelY when nothing was drawn).
float DrawPausePanel(const std::vector<PauseBarLine>& lines);
// One red line naming the pause ("Paused", "Hard pause") and, right-aligned
// under the panel, the hint that says how to go on.
void DrawLocalPauseSign(const char* what, const char* hint);
