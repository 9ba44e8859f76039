// The sector view's level pictures painted from the levels: a world point
// lands on the picture where the game maps it (x mirrored, the frame's
// centre and size), a higher thing covers a lower one whatever the file's
// order, the frames file is read as the game reads it, and the demo gets
// a picture for each of its levels with an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Generators.h"
#include "demo/LevelPictures.h"
#include "demo/Painter.h"
#include "demo/Recipes.h"
#include "level/LevelDesc.h"

namespace {

std::vector<std::uint8_t> LevelBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A ground of 100 x 100; a tall metal block (written first) and a low
// wooden one overlapping it; the frame is centred off the origin.
const char* const kTwoBlockLevel =
    "Name \"T\"\n"
    "Building 0\n"
    "  Storey 0\n"
    "  Floor Name \"G\" Min -50 -50 Max 50 50 Material \"Ground\" End\n"
    "  Box Name \"Tall\" Min 20 0 10 Max 30 3 20 Material \"Metal\" End\n"
    "  Box Name \"Low\" Min 25 0 12 Max 40 0.5 18 Material \"Wood\" End\n"
    "End\n";

demo::Image PaintLevel(const demo::LevelPictureFrame& frame) {
  level::LevelDesc desc;
  std::string error;
  EXPECT_TRUE(level::ParseLevelDesc(LevelBytes(kTwoBlockLevel), "t/level.txt", desc, error)) << error;
  std::vector<demo::BuiltFile> out;
  const std::string recipe = demo::LevelPictureRecipe(desc, frame);
  EXPECT_TRUE(demo::RunPictureRecipeText("t", recipe, demo::Palette{}, out, error)) << error << "\n" << recipe;
  demo::Image img;
  for (const auto& f : out)
    if (f.gamePath == "bmp\\HUD\\LevelPics\\T.tga") EXPECT_TRUE(demo::DecodeTga(f.bytes, img));
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const demo::BuiltFile& f) {
    return f.gamePath == "bmp\\HUD\\LevelPics\\T.sqb" && f.pack == "bmp1";
  }));
  return img;
}

// Metal is blue-grey, wood and ground are brown.
bool LooksBluish(std::uint32_t c) { return demo::BlueOf(c) > demo::RedOf(c) + 5; }

TEST(LevelPictures, WorldPointsLandWhereTheGameMapsThemAndHigherCoversLower) {
  demo::LevelPictureFrame frame{"T", 10, -20, 100, 100};
  const demo::Image img = PaintLevel(frame);
  ASSERT_EQ(img.width, 512);
  // The game's mapping: u = (size/2 - x + centre x) / size, v = (size/2 + z - centre y) / size.
  const auto at = [&](float x, float z) {
    return img.At(int((50 - x + 10) / 100 * 512), int((50 + z + 20) / 100 * 512));
  };
  EXPECT_TRUE(LooksBluish(at(22, 15))) << "the tall block alone";
  EXPECT_TRUE(LooksBluish(at(27, 15))) << "the tall block over the low one written after it";
  EXPECT_FALSE(LooksBluish(at(35, 15))) << "the low block beyond the tall one";
  EXPECT_FALSE(LooksBluish(at(-2, 15))) << "the tall block's mirror image: x runs mirrored";
  EXPECT_FALSE(LooksBluish(at(22, -35))) << "its mirror across z";
}

TEST(LevelPictures, FramesAreReadInOrderAndDamagedOnesRefused) {
  std::vector<demo::LevelPictureFrame> frames;
  std::string error;
  ASSERT_TRUE(demo::ParseLevelPictureFrames(
      LevelBytes("// comment\n"
                 "SectorPackName \"Media.pack\\Demo\" CenterOffsX 1 CenterOffsY 2 WorldSizeX 3 WorldSizeY 4\n"
                 "SectorPackName \"FIELD\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 80 WorldSizeY 80\nEND\n"),
      frames, error))
      << error;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].level, "DEMO");
  EXPECT_EQ(frames[0].centreY, 2.0f);
  EXPECT_EQ(frames[0].sizeY, 4.0f);
  EXPECT_EQ(frames[1].level, "FIELD");
  for (const char* bad : {
           "SectorPackName \"X\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 0 WorldSizeY 4\nEND\n",
           "SectorPackName \"X\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 5 WorldSizeY -4\nEND\n",
           "SectorPackName \"X\" CenterOffsX 1e9 CenterOffsY 0 WorldSizeX 5 WorldSizeY 4\nEND\n",
           "SectorPackName \"\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 5 WorldSizeY 4\nEND\n",
           "SectorPackName \"X\" CenterOffsX 0 CenterOffsY\n",
       }) {
    error.clear();
    EXPECT_FALSE(demo::ParseLevelPictureFrames(LevelBytes(bad), frames, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(LevelPictures, TheDemoHasAPictureForEachLevelWithAFrame) {
  demo::GeneratorContext ctx;
  ctx.dataDir = demo::DefaultDataDir();
  std::string error;
  ASSERT_TRUE(demo::AddLevelPictureTargets(ctx, error)) << error;
  std::vector<std::string> ids;
  for (const auto& t : ctx.targets) ids.push_back(t.id);
  for (const char* level : {"DEMO", "OUTPOST", "FIELD"})
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::string("levelpic:") + level), ids.end()) << level;
  for (auto& t : ctx.targets) {
    std::vector<demo::BuiltFile> out;
    EXPECT_TRUE(t.make(out, error)) << t.id << ": " << error;
    EXPECT_EQ(out.size(), 2u) << t.id;  // the picture and its layout
  }
}

}  // namespace
