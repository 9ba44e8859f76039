/*
 * Checks that fog records read from text are blended between hours, set on the device and saved in
 * a form that loads again. Each record holds a colour and a near and far range for one hour, and
 * the minute sets how far the blend has gone towards the next hour.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/TextReader.h"
#include "world/Fog.h"
#include "world/WorldTestSupport.h"

namespace {

// Fails the test but still returns when there is no blend, so use it only for hours with a sample.
Fog::Values Blend(const Fog& fog, int hour, int minute) {
  Fog::Values v;
  EXPECT_TRUE(fog.Blend(hour, minute, &v)) << hour;
  return v;
}

void Load(Fog& fog, const std::string& text) {
  fog.LoadFrom(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class FogTest : public wtest::WorldTest {};

TEST_F(FogTest, SamplesBlendByTheMinuteAndWrapToMidnight) {
  Fog fog;
  Load(fog,
       "FogSample Hour 0 Color 0 0 0 MinRange 10 MaxRange 100\n"
       "FogSample Hour 12 Color 100 200 50 MinRange 100 MaxRange 1000\n"
       "FogSample Hour 13 Color 201 100 51 MinRange 200 MaxRange 2000\n"
       "FogSample Hour 23 Color 100 100 100 MinRange 30 MaxRange 300\n"
       "FogSample Hour 24 Color 1 2 3 MinRange 1 MaxRange 2\n"
       "FogSample Hour 13 Color 200 100 50 MinRange 200 MaxRange 2000\n");
  EXPECT_FALSE(fog.samples[5]);
  const Fog::Values noon = Blend(fog, 12, 0);
  // 100, 200, 50 in hex behind a full alpha byte.
  EXPECT_EQ(noon.colour, 0xFF64C832u);
  EXPECT_FLOAT_EQ(noon.start, 100.0f);
  const Fog::Values half = Blend(fog, 12, 30);
  EXPECT_EQ(half.colour, 0xFF969632u);  // the later record of hour 13 replaced the first
  EXPECT_FLOAT_EQ(half.end, 1500.0f);
  const Fog::Values late = Blend(fog, 23, 30);
  // Halfway from 100 to hour 0's black is 50, or 0x32, and the start is (30 + 10) / 2. The record
  // for hour 24 plays no part.
  EXPECT_EQ(late.colour, 0xFF323232u);
  EXPECT_FLOAT_EQ(late.start, 20.0f);
  // No sample for 14: hour 13 stands on its own.
  EXPECT_EQ(Blend(fog, 13, 45).colour, 0xFFC86432u);
  Fog::Values none;
  EXPECT_FALSE(fog.Blend(5, 0, &none));
  // Hour 24 is refused although the text had a record for it.
  EXPECT_FALSE(fog.Blend(24, 0, &none));
}

TEST_F(FogTest, ApplySetsTheDeviceAndSaveWritesWhatLoadReads) {
  Fog fog;
  Load(fog, "FogSample Hour 12 Color 10 20 30 MinRange 50 MaxRange 500 Garbage");
  wtest::SetTime(12, 0);
  fog.Apply();
  std::uint32_t v = 0;
  device_->GetRenderState(plat::d3d::D3DRS_FOGCOLOR, &v);
  EXPECT_EQ(v, 0xFF0A141Eu);
  device_->GetRenderState(plat::d3d::D3DRS_FOGEND, &v);
  // The device keeps the range as the bits of a float.
  EXPECT_FLOAT_EQ(plat::d3d::BitsFloat(v), 500.0f);
  // An hour without a sample leaves the device as it was.
  wtest::SetTime(3, 0);
  fog.Apply();
  device_->GetRenderState(plat::d3d::D3DRS_FOGCOLOR, &v);
  EXPECT_EQ(v, 0xFF0A141Eu);

  std::filesystem::create_directory("INI");
  ASSERT_TRUE(fog.Save());
  Fog again;
  // Nothing was loaded by hand: a new Fog reads the saved file itself.
  ASSERT_TRUE(again.samples[12]);
  EXPECT_EQ(again.samples[12]->colour, 0xFF0A141Eu);
  EXPECT_EQ(again.samples[12]->maxRange, 500);
  TextReader r("Ini\\Fog.ini", true);
  EXPECT_TRUE(r.IsKeyword("FogSample", true));
  EXPECT_TRUE(r.IsKeyword("Hour", true));
}

}  // namespace
