// The loading bar's background (the strategic map's loading view): drawn at
// the start of a load, and under each later step only on a full screen,
// where nothing of the last frame is left under the bar; a window keeps
// what was drawn at the start.
#include <gtest/gtest.h>

#include "tactical/hud/HudPictures.h"

namespace {

int g_backgrounds = 0;
void CountBackground() { ++g_backgrounds; }

TEST(LoadingProgress, TheBackgroundIsDrawnAtTheStartAndUnderEachStepOfAFullScreen) {
  const struct {
    bool fullScreen;
    float p;
    int drawn;
  } cases[] = {
      {false, 0.0f, 1}, {false, 0.5f, 0}, {false, 1.0f, 0}, {false, 2.0f, 0},
      {true, 0.0f, 1},  {true, 0.5f, 1},  {true, 1.0f, 1},  {true, 2.0f, 1},  // beyond 1: the full bar's
  };
  for (const auto& c : cases) {
    LoadingProgress bar;
    bar.SetBackground(&CountBackground);
    bar.Init(c.fullScreen);
    g_backgrounds = 0;
    bar.Show(c.p);
    EXPECT_EQ(g_backgrounds, c.drawn) << (c.fullScreen ? "full screen" : "window") << " at " << c.p;
    EXPECT_EQ(bar.Last(), c.p);
  }
  // Without a background (nothing connected) the bar alone.
  LoadingProgress bare;
  bare.Init(true);
  bare.Show(0.5f);
  EXPECT_EQ(bare.Last(), 0.5f);
}

}  // namespace
