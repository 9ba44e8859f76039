/*
 * Checks the conversion between RGB and HSV in both directions and the setters that change one HSV
 * component. The constructor's first argument selects how the next three are read: 0 for RGB from
 * 0 to 255, 1 for hue in degrees with saturation and value from 0 to 1. Either way both sets of
 * fields are filled, so tests build from one form and read the other.
 */
#include "core/Colour.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourHsv, RgbToHsvTable) {
  struct Case {
    // Greys have no hue and carry -1. For 255, 128, 0 the hue is 60 * 128 / 255 = 30.1176, and for
    // 100, 50, 50 the saturation is (100 - 50) / 100 = 0.5.
    float r, g, b;
    float h, s, v;
  } cases[] = {
      {255, 0, 0, 0, 1, 1},     {0, 255, 0, 120, 1, 1},          {0, 0, 255, 240, 1, 1},
      {255, 0, 255, 300, 1, 1}, {255, 255, 0, 60, 1, 1},         {128, 128, 128, -1, 0, 128 / 255.0f},
      {0, 0, 0, -1, 0, 0},      {255, 128, 0, 30.117647f, 1, 1}, {100, 50, 50, 0, 0.5f, 100 / 255.0f},
  };
  for (const auto& c : cases) {
    ColourHsv col(0, c.r, c.g, c.b, 255);
    EXPECT_NEAR(col.hue, c.h, 1e-3f) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(col.saturation, c.s, 1e-5f) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(col.value, c.v, 1e-5f) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(ColourHsv, HsvToRgbAndRoundTrips) {
  ColourHsv red(1, 360, 1, 1, 255);  // a full turn counts as 0
  EXPECT_FLOAT_EQ(red.red, 255);
  EXPECT_FLOAT_EQ(red.green, 0);
  EXPECT_FLOAT_EQ(red.blue, 0);
  ColourHsv grey(1, -1, 0, 0.5f, 10);
  EXPECT_FLOAT_EQ(grey.green, 127.5f);
  EXPECT_FLOAT_EQ(grey.alpha, 10);

  // Every sextant of the hue circle, RGB -> HSV -> RGB.
  for (int r = 0; r <= 255; r += 51)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 51) {
        // Steps of 51 give six levels per channel, 216 colours in all, including the greys that
        // must come back through hue -1.
        ColourHsv c(0, r, g, b, 255);
        ColourHsv back(1, c.hue, c.saturation, c.value, 255);
        EXPECT_NEAR(back.red, r, 1e-3f);
        EXPECT_NEAR(back.green, g, 1e-3f);
        EXPECT_NEAR(back.blue, b, 1e-3f);
      }

  ColourHsv c(0, 255, 0, 0, 255);
  // Each setter recomputes the RGB fields from the current HSV: hue 240 turns red into blue, half
  // saturation lifts red to 127.5, and value 0 gives black with the alpha kept.
  c.SetHue(240);
  EXPECT_FLOAT_EQ(c.blue, 255);
  EXPECT_FLOAT_EQ(c.red, 0);
  c.SetSaturation(0.5f);
  EXPECT_FLOAT_EQ(c.red, 127.5f);
  c.SetValue(0);
  EXPECT_EQ(c.ToArgb(), 0xFF000000u);
  // A grey's hue given with saturation (or NaN) does not index past the sextants.
  ColourHsv odd(1, -1, 1, 1, 255);
  EXPECT_FLOAT_EQ(odd.red, 255);
  // A selector other than 0 or 1 ignores the arguments, so alpha is 0 and not 4.
  ColourHsv unset(7, 1, 2, 3, 4);
  EXPECT_EQ(unset.alpha, 0);
}

TEST(ColourHsv, SharedColours) {
  EXPECT_EQ(ColourWhite().ToArgb(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ColourWhite().hue, -1);
}

}  // namespace
