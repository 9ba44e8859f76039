// Every item picture in its cells, drawn through the overlay on Mesa, at the
// smallest screen and a large one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"

namespace {

// Runs the itemsheet command inside the test's own process, decodes the BMP it leaves in the temp
// folder and compares the pixels with a golden picture, once per screen size. The helper hands
// back plain RGB rows and removes the file; the test checks the width before it compares.
sqtest::RgbImage Sheet(int width, int height) {
  const std::filesystem::path old = std::filesystem::current_path();
  const std::string out = (std::filesystem::temp_directory_path() / "itemsheet_test.bmp").string();
  std::ostringstream o, e;
  const int code = sqtool::RunTool(
      {"itemsheet", sqtest::DemoFolder().game.string(), out, std::to_string(width), std::to_string(height)}, o, e);
  // Puts back the folder saved before the run and drops cached file lookups, so neither carries
  // over into later reads.
  std::filesystem::current_path(old);
  plat::fs::InvalidateCache();
  EXPECT_EQ(code, 0) << e.str();
  sqtest::RgbImage img;
  std::vector<std::uint8_t> bytes;
  Picture pic;
  // A failed read or decode returns before any size is set, which the caller's width check
  // catches.
  if (!plat::fs::ReadWhole(out, bytes) || !ReadBmp(bytes.data(), bytes.size(), pic)) return img;
  img.width = pic.width;
  img.height = pic.height;
  // Bits 16 to 23 go first and the top byte is dropped: 0xFF102030 becomes 10, 20, 30.
  for (std::uint32_t p : pic.pixels) {
    img.rgb.push_back(std::uint8_t(p >> 16));
    img.rgb.push_back(std::uint8_t(p >> 8));
    img.rgb.push_back(std::uint8_t(p));
  }
  std::filesystem::remove(out);
  return img;
}

}  // namespace

TEST(ItemSheet, MatchesItsGoldens) {
  ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1280, 1024}}) {
    const sqtest::RgbImage img = Sheet(w, h);
    ASSERT_EQ(img.width, w);
    const std::string name = "itemsheet_" + std::to_string(w);
    const std::string why = sqtest::CompareWithGolden("tests/items/golden", name, img, 8, 40);
    EXPECT_EQ(why, "") << name;
  }
}
