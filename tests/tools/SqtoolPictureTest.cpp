/*
 * Runs picture info and picture convert on small files that the fixture encodes itself. SetUp
 * writes them and keeps the three encoded pictures in files_, so the test can later write
 * shortened copies over them. The order of the loops matters: the whole files are described and
 * converted first, and block.sqb needs an undamaged p.tga as its master.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/Picture.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A 6x4 picture of every kind the game reads, and a layout cutting a 2x2
// block out of the TGA: each is described and converted; each cut short,
// and a block outside its master, is refused with the reader's reason.
class SqtoolPictureTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    Picture p;
    p.width = 6;
    p.height = 4;
    p.hasAlpha = true;
    // Each pixel gets its own colour under the same alpha of 0x80. The largest product, 23 *
    // 0x0A0B0C = 0xE6FE14, stays below the alpha byte.
    for (int i = 0; i < 24; ++i) p.pixels.push_back(0x80000000u | std::uint32_t(i * 0x0A0B0C));
    std::vector<std::uint8_t> bmp, tga, jpeg, rgb(6 * 4 * 3, 90);
    WriteBmp(p, bmp);
    WriteTga(p, tga);
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 6, 4, 90, jpeg));
    files_ = {{"p.bmp", Bytes(bmp)}, {"p.tga", Bytes(tga)}, {"p.jpg", Bytes(jpeg)}};
    for (const auto& [name, bytes] : files_) sqtest::WriteFile(dir_ / name, bytes);
    // Ends exactly at the picture's edges, 4 + 2 = 6 and 2 + 2 = 4, so it is the last block that
    // fits.
    sqtest::WriteFile(dir_ / "block.sqb", "MasterName \"p.tga\"\nStartX 4\nStartY 2\nWidth 2\nHeight 2\n");
    // One column further, 5 + 2 = 7 passes the width of 6.
    sqtest::WriteFile(dir_ / "outside.sqb", "MasterName \"p.tga\"\nStartX 5\nStartY 2\nWidth 2\nHeight 2\n");
  }
  // Name and bytes of the three encoded pictures. The layouts are left out, so the loop that
  // halves files does not touch them.
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(SqtoolPictureTest, EveryKindDescribedConvertedAndRefusedWhenDamaged) {
  const struct {
    const char* file;
    const char* about;
  } good[] = {{"p.bmp", "BMP, 24 bits, 6x4, no alpha"},
              {"p.tga", "TGA, 32 bits, 6x4, alpha"},
              {"p.jpg", "JPEG, 6x4"},
              {"block.sqb", "layout, block 4 2 2 2 of p.tga (TGA, 32 bits), scale 1 1, 2x2, alpha"}};
  for (const auto& c : good) {
    const auto info = Tool({"picture", "info", c.file});
    EXPECT_EQ(info.code, 0) << c.file << info.err;
    EXPECT_NE(info.out.find(c.about), std::string::npos) << info.out;
    const auto png = Tool({"picture", "convert", c.file, "out.png"});
    EXPECT_EQ(png.code, 0) << c.file << png.err;
    // A PNG file has its name in bytes 1 to 3, after one non-text byte.
    EXPECT_EQ(sqtest::ReadFile(dir_ / "out.png").substr(1, 3), "PNG") << c.file;
  }
  const auto outside = Tool({"picture", "info", "outside.sqb"});
  EXPECT_EQ(outside.code, 1);
  EXPECT_NE(outside.err.find("outside its master"), std::string::npos) << outside.err;
  for (const auto& [name, bytes] : files_) {
    sqtest::WriteFile(dir_ / name, bytes.substr(0, bytes.size() / 2));
    const auto run = Tool({"picture", "info", name});
    EXPECT_EQ(run.code, 1) << name;
    EXPECT_NE(run.err.find("is refused: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(Tool({"picture", "info"}).code, 2);
  EXPECT_EQ(Tool({"picture", "info", "nothing.bmp"}).code, 1);
}

}  // namespace
