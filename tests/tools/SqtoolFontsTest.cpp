/*
 * Builds font sets with the fonts command and reads them back with the game's own reader. The
 * target decides the form: a name that does not exist yet becomes a pack with three sets, while an
 * existing folder receives loose files. Run keeps the error text of the latest call, so a check on
 * it must come before the next call.
 */
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "render/FontSet.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"

namespace {

class SqtoolFontsTest : public sqtest::TempFolderTest {
 protected:
  int Run(const sqtool::Args& args) {
    std::ostringstream out, err;
    const int code = sqtool::RunTool(args, out, err);
    err_ = err.str();
    return code;
  }
  std::string err_;
};

TEST_F(SqtoolFontsTest, WritesTheThreeSetsIntoThePack) {
  ASSERT_EQ(Run({"fonts", "game/Fonts"}), 0) << err_;
  PackArchive pack;
  // The pack is written with a forward slash and opened with a backslash; both must lead to the
  // same file.
  ASSERT_TRUE(pack.Open("game\\Fonts"));
  for (const char* member : {"Fonts_1024.fnt", "Fonts_1152.fnt", "Fonts_1280.fnt"}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack.ReadEntry(member, bytes)) << member;
    std::array<FontImage, kFontCount> fonts;
    EXPECT_TRUE(ReadFontSet(bytes.data(), bytes.size(), fonts)) << member;
    EXPECT_TRUE(fonts[fsHugeFontFramed].Framed());
    EXPECT_FALSE(fonts[fsSmallFont].Framed());
  }
}

TEST_F(SqtoolFontsTest, FolderTargetAndOwnTable) {
  std::string table = "RESOLUTION 800\r\n";
  // The table needs exactly kFontCount fonts; framed and plain ones alternate, starting with a
  // plain one.
  for (int i = 0; i < kFontCount; ++i)
    table += "Font \"DejaVu Sans\" 6 " + std::string(i % 2 ? "FRAMED" : "0") + "\r\n";
  table += "END\r\n";
  sqtest::WriteFile("FontMaker.ini", table);
  plat::fs::MakeFolder("out");
  ASSERT_EQ(Run({"fonts", "out", "--ini", "FontMaker.ini"}), 0) << err_;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::fs::ReadWhole("out/Fonts_800.fnt", bytes));
  std::array<FontImage, kFontCount> fonts;
  EXPECT_TRUE(ReadFontSet(bytes.data(), bytes.size(), fonts));

  // A single font is too few, and the message must name the count found.
  sqtest::WriteFile("Bad.ini", "RESOLUTION 800 Font \"DejaVu Sans\" 6 0 END");
  EXPECT_EQ(Run({"fonts", "out", "--ini", "Bad.ini"}), 1);
  EXPECT_NE(err_.find("lists 1 fonts"), std::string::npos) << err_;
  EXPECT_EQ(Run({"fonts"}), 2);
}

}  // namespace
