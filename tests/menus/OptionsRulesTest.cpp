// The option pages' rules: the volume slider's travel, the gamma ramp, and
// "AutoCamera.cfg" written by the Events page and read back by the camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/OptionsPages.h"
#include "tactical/camera/AutoCamera.h"

namespace {

TEST(VolumeSlider, LogarithmicTravelBothWays) {
  const struct {
    float position;
    int volume;
  } cases[] = {{-10000, -10000}, {-9000, -3320}, {-5000, -1002}, {0, 0}, {-20000, -10000}, {500, 0}};
  for (const auto& c : cases) EXPECT_EQ(VolumeFromSliderPosition(c.position), c.volume) << c.position;
  EXPECT_NEAR(SliderPositionForVolume(-1000), -4993.12f, 0.05f);
  EXPECT_NEAR(SliderPositionForVolume(-3000), -8749.82f, 0.05f);
  EXPECT_FLOAT_EQ(SliderPositionForVolume(0), 0.0f);
  EXPECT_FLOAT_EQ(SliderPositionForVolume(-10000), -10000.0f);
  // Out of range volumes stand at the ends.
  EXPECT_FLOAT_EQ(SliderPositionForVolume(-20000), -10000.0f);
  // There and back again lands on the same volume.
  for (int v : {-10000, -7000, -2500, -400, 0})
    EXPECT_NEAR(VolumeFromSliderPosition(SliderPositionForVolume(float(v))), v, 1) << v;
}

TEST(GammaRamp, EntriesAtThreeSettingsAndClamped) {
  const struct {
    int gamma;
    std::uint16_t at[5];  // entries 0, 1, 64, 128, 255
  } cases[] = {
      {0, {0, 256, 16384, 32768, 65280}},    {128, {0, 1029, 23201, 38994, 65344}},
      {255, {0, 4096, 32768, 46340, 65407}}, {300, {0, 4096, 32768, 46340, 65407}},  // clamped to 255
      {-5, {0, 256, 16384, 32768, 65280}},                                           // clamped to 0
  };
  const int index[5] = {0, 1, 64, 128, 255};
  for (const auto& c : cases) {
    std::uint16_t ramp[256];
    MakeGammaRamp(c.gamma, ramp);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ramp[index[k]], c.at[k]) << "gamma " << c.gamma << " entry " << index[k];
    for (int i = 1; i < 256; ++i) EXPECT_GE(ramp[i], ramp[i - 1]);
  }
}

TEST(AutoCameraFile, WrittenThenReadGivesTheSameFlags) {
  int flags[kCameraEvents + 1] = {0, 15, 0, 1 | 8, 4, 2, 8, 1, 2 | 4, 15, 0, 4, 9};
  std::string text;
  {
    TextWriter w(&text);
    WriteAutoCameraText(w, flags);
    w.Close();
  }
  // An empty first line, an event without flags is its name alone, flags in
  // the reader's order, END last.
  EXPECT_EQ(text.rfind("\nOutOfActions   Pause  Select  DrawShortcut  MoveCamera ", 0), 0u) << text;
  EXPECT_NE(text.find("\nIsExploded  \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nWounded   Pause  Select "), std::string::npos) << text;
  EXPECT_NE(text.find("\nEND  "), std::string::npos);
  int read[kCameraEvents + 1] = {};
  AutoCamera camera(read);
  TextReader r(text.data(), text.size(), false);
  camera.LoadText(r);
  for (int e = 1; e <= kCameraEvents; ++e) EXPECT_EQ(camera.Flags(e), flags[e]) << e;
}

}  // namespace
