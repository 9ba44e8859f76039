// The builder on small source folders: what it makes, what it makes again
// after a change, and the sources it refuses.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "demo/Builder.h"
#include "demo/Image.h"
#include "demo/Recipes.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "render/FontSet.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using sqtest::ReadFile;
using sqtest::WriteFile;

namespace {

// The names ending in a backslash stand for whole trees, so INI\Plain.ini needs its own Plain line
// to stay readable inside the scrambled INI tree. The text is passed on as it is, never through
// printf, so %s reaches the layout file literally. It must end with a line feed, because the font
// test appends another line to it.
const char* kLayout =
    "Folder \"Log\"\n"
    "Scrambled \"INI\\\"\n"
    "Scrambled \"local.txt\"\n"
    "Plain \"INI\\Plain.ini\"\n"
    "Pack \"bmp1\"\n"
    "Format 679 \"%s\"\n"
    "Copy \"camera.def\" \"Camera.cfg\"\n";

// One recipe gives four files: Box.tga, Ok.sqb, Ok2.sqb and Blink.ifl. The counts of 4 and 5 in
// RebuildsOnlyWhatChanged rest on that number, so adding an output here means changing them too.
const char* kRecipe =
    "Pack \"bmp1\"\n"
    "Picture \"bmp\\HUD\\Box\\Box.tga\" 64 32\n"
    "  Clear Transparent\n"
    "  Button 0 0 40 20 \"OK\" Normal\n"
    "  Layout \"Ok.sqb\" 0 0 40 20\n"
    "  LayoutScaled \"Ok2.sqb\" 0 0 40 20 0.5\n"
    "End\n"
    "Ifl \"bmp\\HUD\\Box\\Blink.ifl\" Period 2 Frame \"Box.tga\" Frame \"Box.tga\" End\n";

// Each test works in its own folder dir_, with the sources under data and the built game under
// game. Tests change single sources between calls of Build and then look at report_ and the files.
class DemoBuilderTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteSources();
  }

  // Writes a complete set of sources that builds without error. RefusesBadSources calls it again
  // after wiping the folder, so a source added elsewhere would be absent there.
  void WriteSources() {
    WriteFile(dir_ / "data/layout.txt", kLayout);
    // String 679 carries the single %s that the layout's Format line asks for; 930 has no Format
    // line and so may hold no placeholder.
    WriteFile(dir_ / "data/game/local.txt", "English\n679 \"File '%s' is missing.\"\n930 \"SQ\"\n");
    WriteFile(dir_ / "data/game/INI/Items/AmmoInfo", "// none\n\"END\"\n");
    WriteFile(dir_ / "data/game/INI/Plain.ini", "Key 1\nOther 2\n");
    WriteFile(dir_ / "data/game/camera.def", "Fires Pause\nEND\n");
    WriteFile(dir_ / "data/pictures/Palette.txt", "Colour Ink 10 20 30 255\n");
    WriteFile(dir_ / "data/pictures/Box.pic", kRecipe);
    WriteFile(dir_ / "data/sounds/Click.snd",
              "Sound \"Sounds\\GUI\\Click.wav\" 22050\n  Tone 0 0.05 1000 800 0.5 Sine 0.01\nEnd\n");
    WriteFile(dir_ / "data/packs/bmp1/bmp/README.txt", "pictures\n");
  }

  // Builds data into game and keeps the outcome in report_. Existing output is left in place, so a
  // second call tests the incremental path unless force is set.
  bool Build(bool force = false) {
    demo::BuildOptions opt;
    opt.dataDir = (dir_ / "data").string();
    opt.outDir = (dir_ / "game").string();
    opt.force = force;
    // A fresh report for each run, so that counts, lines and error describe this build alone and
    // do not add up over a test.
    report_ = demo::BuildReport();
    bool ok = demo::BuildDemoFolder(opt, report_);
    // The build has changed files on disk, so cached folder contents are dropped before a test
    // looks up packs or files. This happens after a failed build as well.
    plat::fs::InvalidateCache();
    return ok;
  }

  // Gives the bytes as they lie on disk: scrambled files stay scrambled and CR LF stays CR LF.
  std::string Game(const std::string& rel) { return ReadFile(dir_ / "game" / rel); }

  demo::BuildReport report_;
};

TEST_F(DemoBuilderTest, PlacesScrambledPlainAndPackedFiles) {
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_TRUE(fs::is_directory(dir_ / "game/Log"));

  // Scrambled: the reader's whole-file mode gives the source back, line feeds only.
  std::string ammo = Game("INI/Items/AmmoInfo");
  EXPECT_NE(ammo, "// none\n\"END\"\n");
  std::string plainAmmo = ammo;
  // Scrambling works in place and is undone by running it again from the same starting state,
  // hence the separate copy.
  ScrambleBytes(plainAmmo.data(), plainAmmo.size(), kDataFileScrambleState);
  EXPECT_EQ(plainAmmo, "// none\n\"END\"\n");
  // Plain exceptions and files outside the trees get CR LF.
  EXPECT_EQ(Game("INI/Plain.ini"), "Key 1\r\nOther 2\r\n");
  EXPECT_EQ(Game("camera.def"), "Fires Pause\r\nEND\r\n");
  EXPECT_EQ(Game("Camera.cfg"), Game("camera.def"));

  // Pictures go into their pack, with layout files the texture cache can read.
  PackArchive pack;
  ASSERT_TRUE(pack.Open((dir_ / "game/bmp1").string()));
  std::vector<std::uint8_t> bytes;
  // The recipe spells this name bmp\HUD\Box\Ok.sqb; asking in capitals checks that the lookup
  // ignores case.
  ASSERT_TRUE(pack.ReadEntry("BMP\\HUD\\BOX\\OK.SQB", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "MasterName \"Box.tga\"\r\nStartX 0\r\nStartY 0\r\nWidth 40\r\nHeight 20\r\n");
  ASSERT_TRUE(pack.ReadEntry("bmp\\HUD\\Box\\Ok2.sqb", bytes));
  // LayoutScaled differs from Layout by this extra line, which carries the recipe's last number.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Scale 0.5\r\n"), std::string::npos);
  ASSERT_TRUE(pack.ReadEntry("bmp\\HUD\\Box\\Blink.ifl", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Period 2\r\nBox.tga\r\nBox.tga\r\n");
  ASSERT_TRUE(pack.ReadEntry("bmp\\HUD\\Box\\Box.tga", bytes));
  demo::Image img;
  ASSERT_TRUE(demo::DecodeTga(bytes, img));
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.height, 32);
  // The button covers x 0 to 39 and y 0 to 19. The picture's last pixel lies outside it and keeps
  // the cleared alpha, while (20, 10) is the button's middle.
  EXPECT_EQ(demo::AlphaOf(img.At(63, 31)), 0);    // cleared
  EXPECT_EQ(demo::AlphaOf(img.At(20, 10)), 255);  // the button
  // Files under data/packs/bmp1 join the painted pictures in the same pack, named by their path
  // below that folder.
  EXPECT_TRUE(pack.Contains("bmp\\README.txt"));

  // Sounds: 16-bit mono PCM at the recipe's rate.
  std::string wav = Game("Sounds/GUI/Click.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // The sample rate is stored low byte first from offset 24. 22050 is 0x5622, so the two low bytes
  // are enough: 0x22 | 0x56 << 8.
  EXPECT_EQ(static_cast<unsigned char>(wav[24]) | static_cast<unsigned char>(wav[25]) << 8, 22050);
  // 22050 * 0.05 is 1102.5, cut to 1102 samples of two bytes each; with the 44 header bytes that
  // makes 2248.
  EXPECT_EQ(wav.size(), 44u + 2u * std::size_t(22050 * 0.05));
}

// The steps build on each other: every count is relative to the output left by the build before
// it, so a step can't be moved or dropped alone.
TEST_F(DemoBuilderTest, RebuildsOnlyWhatChanged) {
  ASSERT_TRUE(Build()) << report_.error;
  int all = report_.built;

  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_EQ(report_.built, 0);
  EXPECT_EQ(report_.upToDate, all);

  // One text source: one file.
  WriteFile(dir_ / "data/game/INI/Plain.ini", "Key 3\n");
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_EQ(report_.built, 1);
  EXPECT_EQ(Game("INI/Plain.ini"), "Key 3\r\n");

  // A picture recipe: its files and the pack that holds them.
  WriteFile(dir_ / "data/pictures/Box.pic", std::string(kRecipe) + "// changed\n");
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_EQ(report_.built, 4);  // picture, two layouts, list; the pack stays (same members)
  std::string recipe = kRecipe;
  recipe.replace(recipe.find("\"OK\""), 4, "\"GO\"");
  WriteFile(dir_ / "data/pictures/Box.pic", recipe);
  ASSERT_TRUE(Build()) << report_.error;
  // The new caption changes the picture's pixels, so the pack is written again on top of the
  // recipe's four files.
  EXPECT_EQ(report_.built, 5);

  // The palette changes every picture.
  WriteFile(dir_ / "data/pictures/Palette.txt", "Colour Ink 11 20 30 255\n");
  ASSERT_TRUE(Build()) << report_.error;
  // Four and not five: the recipe's files are made again, but the pack is not rewritten.
  EXPECT_EQ(report_.built, 4);

  // A removed source takes its output with it; a lost output is made again.
  fs::remove(dir_ / "data/game/INI/Plain.ini");
  // Both deletions go into one build, so the counts show that a removed source and a lost output
  // are told apart. Camera.cfg, copied from the same source, is still there and adds nothing to
  // the count.
  fs::remove(dir_ / "game/camera.def");
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_FALSE(fs::exists(dir_ / "game/INI/Plain.ini"));
  EXPECT_EQ(report_.removed, 1);
  EXPECT_EQ(report_.built, 1);
  EXPECT_TRUE(fs::exists(dir_ / "game/camera.def"));

  ASSERT_TRUE(Build(true)) << report_.error;
  EXPECT_EQ(report_.upToDate, 0);

  // A forced build (a newer builder) still takes away what a source no
  // longer makes: a file moved into a pack must not linger loose beside it.
  WriteFile(dir_ / "data/game/INI/Plain.ini", "Key 4\n");
  // This unforced build puts Plain.ini back into the game folder, so that the forced one below has
  // an old output to take away.
  ASSERT_TRUE(Build()) << report_.error;
  fs::remove(dir_ / "data/game/INI/Plain.ini");
  ASSERT_TRUE(Build(true)) << report_.error;
  EXPECT_FALSE(fs::exists(dir_ / "game/INI/Plain.ini"));
  EXPECT_EQ(report_.removed, 1);
}

TEST_F(DemoBuilderTest, AFileThatPassesToAnotherSourceStays) {
  ASSERT_TRUE(Build()) << report_.error;
  ASSERT_EQ(Game("Sounds/GUI/Click.wav").substr(0, 4), "RIFF");
  // The sound recipe now makes another file, and a data file takes over its
  // old one: the old output is stale for the recipe, yet must not be removed
  // from under the source that makes it now.
  WriteFile(dir_ / "data/sounds/Click.snd",
            "Sound \"Sounds\\GUI\\Beep.wav\" 22050\n  Tone 0 0.05 1000 800 0.5 Sine 0.01\nEnd\n");
  WriteFile(dir_ / "data/game/Sounds/GUI/Click.wav", "RIFF from the data folder");
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_EQ(Game("Sounds/GUI/Click.wav"), "RIFF from the data folder");
  EXPECT_TRUE(fs::exists(dir_ / "game/Sounds/GUI/Beep.wav"));
  // The recipe has dropped Click.wav, but the file now belongs to the data file, so it does not
  // count as removed.
  EXPECT_EQ(report_.removed, 0);
  // Once nothing makes it, it goes.
  fs::remove(dir_ / "data/game/Sounds/GUI/Click.wav");
  // The removal works only if the earlier build recorded the data file as the new maker of
  // Click.wav.
  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_FALSE(fs::exists(dir_ / "game/Sounds/GUI/Click.wav"));
  EXPECT_EQ(report_.removed, 1);
}

// A font maker table of small sets: eleven fonts each, the eighth framed.
std::string FontMakerTable(const std::vector<std::pair<const char*, float>>& sets, int fonts = kFontCount) {
  std::string text = "// sets\n";
  for (const auto& [name, size] : sets) {
    text += std::string("RESOLUTION ") + name + "\n";
    // The font at index fsSmallFontFramed gets the frame and the others get 0. A size of 6 is
    // written as 6.000000. Passing fewer fonts than kFontCount gives a well-formed but short
    // table, which the bad-table cases use.
    for (int i = 0; i < fonts; ++i)
      text += "  Font \"DejaVu Sans\" " + std::to_string(size) + (i == fsSmallFontFramed ? " FRAMED\n" : " 0\n");
    text += "END\n";
  }
  return text;
}

TEST_F(DemoBuilderTest, FontSetsGoIntoTheFontPackAndAreMadeAgainOnlyWhenChanged) {
  // The base layout declares no font pack, and WriteSources writes no font table, so both are
  // added here.
  WriteFile(dir_ / "data/layout.txt", std::string(kLayout) + "Pack \"Fonts\"\n");
  WriteFile(dir_ / "data/fonts/FontMaker.ini", FontMakerTable({{"1024", 6}, {"1280", 7}}));
  ASSERT_TRUE(Build()) << report_.error;

  PackArchive pack;
  ASSERT_TRUE(pack.Open((dir_ / "game/Fonts").string()));
  EXPECT_EQ(pack.Entries().size(), 2u);
  // Holds the cell height of the first set; zero means that no set has been read yet. The
  // comparison therefore needs the 1024 member to come first in the loop.
  std::size_t small = 0;
  for (const char* member : {"Fonts_1024.fnt", "Fonts_1280.fnt"}) {
    SCOPED_TRACE(member);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack.ReadEntry(member, bytes));
    std::array<FontImage, kFontCount> set;
    ASSERT_TRUE(ReadFontSet(bytes.data(), bytes.size(), set));
    EXPECT_TRUE(set[fsSmallFontFramed].Framed());
    EXPECT_FALSE(set[fsTinyFont].Framed());
    if (!small)
      small = std::size_t(set[fsTinyFont].cellHeight[0]);
    else
      EXPECT_GT(std::size_t(set[fsTinyFont].cellHeight[0]), small);  // 7 points are taller than 6
  }

  ASSERT_TRUE(Build()) << report_.error;
  EXPECT_EQ(report_.built, 0);

  // One set changed: that set and the pack, not the other set.
  WriteFile(dir_ / "data/fonts/FontMaker.ini", FontMakerTable({{"1024", 6}, {"1280", 8}}));
  ASSERT_TRUE(Build()) << report_.error;
  // The changed 1280 set and the pack around it.
  EXPECT_EQ(report_.built, 2);
  // The report's lines name what was made, so a missing member name shows that the set was left
  // alone.
  std::string lines;
  for (const auto& l : report_.lines) lines += l + "\n";
  EXPECT_NE(lines.find("Fonts_1280.fnt"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Fonts_1024.fnt"), std::string::npos) << lines;

  // A set that is gone leaves the pack.
  WriteFile(dir_ / "data/fonts/FontMaker.ini", FontMakerTable({{"1024", 6}}));
  ASSERT_TRUE(Build()) << report_.error;
  // The pack is opened again because the object still holds the entries of the earlier file.
  ASSERT_TRUE(pack.Open((dir_ / "game/Fonts").string()));
  EXPECT_EQ(pack.Entries().size(), 1u);
  EXPECT_TRUE(pack.Contains("Fonts_1024.fnt"));

  // Bad tables stop the build with the maker file's name.
  const std::pair<std::string, const char*> bad[] = {
      {FontMakerTable({{"1024", 6}}, 10), "lists 10 fonts"},
      {FontMakerTable({{"1024", 6}, {"1024", 7}}), "listed twice"},
      {FontMakerTable({{"1024", 300}}), "bad Font line"},
      {"RESOLUTION 1024\n  Font \"DejaVu Sans\" 6 LOUD\nEND\n", "bad Font line"},
  };
  // Ten fonts are one short of a full set. The LOUD table has a single font, yet the message
  // concerns its line: a bad line is reported before the fonts are counted.
  for (const auto& [table, message] : bad) {
    SCOPED_TRACE(table);
    WriteFile(dir_ / "data/fonts/FontMaker.ini", table);
    EXPECT_FALSE(Build());
    EXPECT_NE(report_.error.find("FontMaker.ini"), std::string::npos) << report_.error;
    EXPECT_NE(report_.error.find(message), std::string::npos) << report_.error;
  }
  // Without the font pack in the layout there is nowhere to put the sets.
  WriteFile(dir_ / "data/fonts/FontMaker.ini", FontMakerTable({{"1024", 6}}));
  WriteFile(dir_ / "data/layout.txt", kLayout);
  EXPECT_FALSE(Build());
  EXPECT_NE(report_.error.find("not declared"), std::string::npos) << report_.error;
}

TEST_F(DemoBuilderTest, RefusesBadSources) {
  struct Case {
    const char* file;
    std::string content;
    const char* message;
  };
  // Each row has one fault, with the rest kept valid so that no other check answers first: the row
  // with id 2000 still defines 679. The layout at 4 4 sized 8 by 8 reaches 12 in a picture of 8,
  // 1e30 is a number but too large, and \xe9 alone is no UTF-8 sequence.
  const Case cases[] = {
      {"game/local.txt", "English\n679 \"a %s\"\n679 \"b %s\"\n", "defined twice"},
      {"game/local.txt", "English\n679 \"File %d\"\n", "placeholders \"%d\""},
      {"game/local.txt", "English\n679 \"File %s\"\n12 \"100% sure\"\n", "not used as a format"},
      {"game/local.txt", "English\n930 \"SQ\"\n", "format string 679 is missing"},
      {"game/local.txt", "English\n2000 \"x\"\n679 \"%s\"\n", "outside 0..1023"},
      {"game/local.txt", "Eng1ish\n679 \"%s\"\n", "language name"},
      {"game/INI/Bad.ini", std::string("Key \"caf\xe9\"\n"), "not UTF-8"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n  Smudge 1 2\nEnd\n", "unknown operation"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n  Layout \"a.sqb\" 4 4 8 8\nEnd\n", "outside the picture"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n  Fill 0 0 8 8 Mauve\nEnd\n", "unknown colour"},
      {"pictures/Box.pic", "Picture \"bmp\\..\\x.tga\" 8 8\nEnd\n", "bad picture path"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n  Fill 0 0 eight 8 Ink\nEnd\n", "expected a number"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n  Fill 0 0 1e30 8 Ink\nEnd\n", "out of range"},
      {"pictures/Box.pic", "Pack \"bmp2\"\nPicture \"bmp\\x.tga\" 8 8\nEnd\n", "not declared"},
      {"pictures/Box.pic", "Picture \"bmp\\x.tga\" 8 8\n", "missing End"},
      {"sounds/Click.snd", "Sound \"Sounds\\x.wav\" 22050\n  Tone 0 -1 1 1 1 Sine 0\nEnd\n", "within 0..10"},
      {"layout.txt", "Folder \"..\\Up\"\n", "bad path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // Wiping sources and output keeps one case's bad file, or leftovers in the game folder, from
    // deciding the next case.
    fs::remove_all(dir_ / "data");
    fs::remove_all(dir_ / "game");
    WriteSources();
    // Replaces one of the good sources, or adds a new one in the case of Bad.ini.
    WriteFile(dir_ / "data" / c.file, c.content);
    EXPECT_FALSE(Build());
    EXPECT_NE(report_.error.find(c.message), std::string::npos) << report_.error;
  }
}

TEST(DemoImage, PictureFilesHoldWhatWasPainted) {
  demo::Image img(3, 2, 0);
  // Pixels are 0xAARRGGBB. The half-transparent value checks that alpha survives the round trip as
  // well as colour.
  img.At(0, 0) = 0x80112233;
  img.At(2, 1) = 0xff445566;
  demo::Image back;
  ASSERT_TRUE(demo::DecodeTga(demo::EncodeTga(img), back));
  EXPECT_EQ(back.pixels, img.pixels);

  // BMP rows are padded to four bytes and stored from the bottom, blue first.
  std::vector<std::uint8_t> bmp = demo::EncodeBmp(img);
  // Three pixels of three bytes make 9, padded to 12 per row; two rows after the 54 header bytes
  // give 78.
  ASSERT_EQ(bmp.size(), 54u + 12u * 2u);
  EXPECT_EQ(bmp[54 + 6], 0x66);   // bottom row, third pixel: blue
  EXPECT_EQ(bmp[54 + 8], 0x44);   // red
  EXPECT_EQ(bmp[54 + 12], 0x33);  // top row, first pixel: blue

  std::vector<std::uint8_t> png = demo::EncodePng(img);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  std::vector<std::uint8_t> jpg = demo::EncodeJpeg(img, 90);
  ASSERT_GT(jpg.size(), 2u);
  EXPECT_EQ(jpg[0], 0xff);
  EXPECT_EQ(jpg[1], 0xd8);

  demo::Image truncated;
  std::vector<std::uint8_t> tga = demo::EncodeTga(img);
  // One missing byte is enough for a refusal, so the decoder must compare the pixel data with the
  // size in the header.
  tga.resize(tga.size() - 1);
  EXPECT_FALSE(demo::DecodeTga(tga, truncated));
}

// Exit code 2 means wrong usage, 1 a build that failed and 0 success. Both streams are shared by
// all the calls, so their text accumulates and each search covers everything printed so far.
TEST_F(DemoBuilderTest, SqtoolDemoCommand) {
  std::ostringstream out, err;
  EXPECT_EQ(sqtool::RunTool({"demo"}, out, err), 2);
  EXPECT_EQ(sqtool::RunTool({"demo", "build"}, out, err), 2);
  EXPECT_EQ(sqtool::RunTool({"demo", "build", "g", "--bogus"}, out, err), 2);
  EXPECT_EQ(
      sqtool::RunTool({"demo", "build", (dir_ / "game").string(), "--data", (dir_ / "nothing").string()}, out, err), 1);
  EXPECT_NE(err.str().find("no data folder"), std::string::npos);
  EXPECT_EQ(sqtool::RunTool({"demo", "build", (dir_ / "game").string(), "--data", (dir_ / "data").string()}, out, err),
            0)
      << err.str();
  EXPECT_NE(out.str().find("up to date"), std::string::npos);
  EXPECT_EQ(
      sqtool::RunTool({"demo", "sheet", (dir_ / "sheet.png").string(), "--data", (dir_ / "data").string()}, out, err),
      0)
      << err.str();
  EXPECT_EQ(ReadFile(dir_ / "sheet.png").substr(1, 3), "PNG");
}

}  // namespace

namespace {

// The path is matched in either case and with either separator. An unquoted "Desc A small port."
// is refused because the reader would stop after "A"; the message gives the line, counted from 1.
TEST(DemoTextChecks, OneTextFieldsOfTheWorldFileStandInQuotes) {
  struct Case {
    const char* path;
    const char* text;
    const char* error;  // "" when the file passes
  } cases[] = {
      {"WorldINI\\World.ini", "Town\n  Name \"Harbour\"\n  Desc \"A port.\"\n", ""},
      {"WorldINI/world.INI", "Town\n  Name \"Harbour\"\n  Desc A small port.\n",
       "line 3: Desc takes one text in quotes; the reader would take only \"A\""},
      {"WorldINI\\World.ini", "Sector\n  Pack DEMO\n", "line 2: Pack"},
      {"WorldINI\\World.ini", "// Desc in a comment\nPos 1 2\n", ""},
      {"INI\\Other.ini", "Desc many words here\n", ""},  // no such rule for other files
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::vector<std::uint8_t> plain(text.begin(), text.end());
    std::string error;
    bool ok = demo::CheckQuotedFields(c.path, plain, error);
    EXPECT_EQ(ok, *c.error == 0) << c.path << ": " << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
