// The data tools: the noise texture and its lookup, the atlas list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "collision/LMPlane.h"
#include "demo/SkyPictures.h"
#include "render/Picture.h"
#include "sqtool/AtlasList.h"
#include "support/TestSupport.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

class SqtoolDataToolsTest : public sqtest::TempFolderTest {};

TEST_F(SqtoolDataToolsTest, NoiseWritesTheTextureAndLooksUpWithTruncatingRemainder) {
  const tooltest::ToolRun run = Tool({"noise", "noise.bmp"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string bytes = sqtest::ReadFile("noise.bmp");
  Picture pic;
  ASSERT_TRUE(ReadBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pic));
  ASSERT_EQ(pic.width, 400);
  ASSERT_EQ(pic.height, 400);
  const demo::ValueNoise noise;
  // The two start at the wrong ends on purpose: the first sampled texel pulls both to its own
  // grey, and a loop that sampled nothing would leave lo at 255 and fail the spread check below.
  int lo = 255, hi = 0;
  // Steps of 7 rows and 3 columns sample 58 rows of 134 texels, 7772 of the 160000, which covers
  // the whole picture without a slow check of each texel.
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 400; x += 3) {
      // The grey is taken from the lowest byte alone; the next check then demands that the other
      // two colour bytes repeat it and that alpha is full, so a grey of 0x80 must be stored as
      // 0xFF808080.
      const std::uint32_t p = pic.At(x, y), g = p & 0xFF;
      ASSERT_EQ(p, 0xFF000000u | g << 16 | g << 8 | g) << x << "," << y;
      ASSERT_EQ(int(g), noise.At(x, y)) << x << "," << y;
      lo = std::min(lo, int(g));
      hi = std::max(hi, int(g));
    }
  // Agreement with ValueNoise alone would also hold for a picture of one grey, so the darkest and
  // lightest samples must lie more than 40 levels apart.
  EXPECT_LT(lo + 40, hi) << "the texture is flat";

  // C's % keeps the sign: negative places fall below the upper half.
  struct Case {
    // The place stays as the text typed on the command line, because the tool repeats it in its
    // answer; x and y are the texel it must land on.
    std::string a, b;
    int x, y;
  };
  // Each expected texel is the place's remainder by 200, plus 200: -1 gives -1 and so 199, 207
  // gives 7 and so 207, -201 gives -1 and so 199, while -200 leaves 0 and lands on 200. A
  // remainder that is never negative would send -1 to 399 instead.
  for (const Case& c : {Case{"-1", "-1", 199, 199}, Case{"0", "0", 200, 200}, Case{"5", "207", 205, 207},
                        Case{"-201", "399", 199, 399}, Case{"-200", "200", 200, 200}}) {
    const tooltest::ToolRun at = Tool({"noise", "n.bmp", "--at", c.a, c.b});
    ASSERT_EQ(at.code, 0) << at.err;
    const std::string want = "at " + c.a + " " + c.b + ": texel (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                             ") grey " + std::to_string(noise.At(c.x, c.y)) + "\n";
    EXPECT_TRUE(Contains(at.out, want)) << at.out;
  }
  // Mistakes in the arguments (one coordinate, a coordinate that is no number, no output name) end
  // with code 2; a well-formed call whose file cannot be written ends with code 1.
  EXPECT_EQ(Tool({"noise", "n.bmp", "--at", "1"}).code, 2);
  EXPECT_EQ(Tool({"noise", "n.bmp", "--at", "x", "1"}).code, 2);
  EXPECT_EQ(Tool({"noise"}).code, 2);
  EXPECT_EQ(Tool({"noise", (dir_ / "missing" / "n.bmp").string()}).code, 1);
}

TEST(AtlasListReader, ChoosesTheEntryOfTheLanguageAndStopsWhereTheListDoes) {
  struct Case {
    const char* name;
    std::string text;
    bool found;
    // The defaults let a case that must not be found leave out the entry's fields, since they are
    // compared only when an entry is expected.
    std::string master = "";
    int x = 0, y = 0, w = 0, h = 0;
    bool noScale = false;
  };
  // A complete entry with no Language key, which the reader accepts for English. StartX 12.7 must
  // come out as 12, so the fraction is dropped and not rounded to 13.
  const std::string e1 = "MasterName \"Big Sheet.tga\" StartX 12.7 StartY 3 Width 40 Height 20 ";
  const Case cases[] = {
      {"scale", e1 + "Scale 2", true, "Big Sheet.tga", 12, 3, 40, 20, true},
      {"scale x and y", e1 + "ScaleX 2 ScaleY 3", true, "Big Sheet.tga", 12, 3, 40, 20, false},
      {"no scale keys", e1, true, "Big Sheet.tga", 12, 3, 40, 20, false},
      {"other language, then ours",
       e1 + "Scale 1 Language German\nMasterName \"En.tga\" StartX 1 StartY 2 Width 3 Height 4 Language English", true,
       "En.tga", 1, 2, 3, 4, false},
      {"only another language", e1 + "Language German", false},
      {"resolution ends the list", "Resolution 1024 " + e1, false},
      {"set size ends the reading", e1 + "SetSizeX 100", false},
      {"fixed size ends the reading", e1 + "Scale 1 DisableAutoScale", false},
      {"key out of place", "MasterName \"a.tga\" StartY 3 StartX 1 Width 1 Height 1", false},
      {"unquoted master", "MasterName a.tga StartX 1 StartY 1 Width 1 Height 1", false},
      {"empty master", "MasterName \"\" StartX 1 StartY 1 Width 1 Height 1", false},
      {"number beyond any picture", "MasterName \"a.tga\" StartX 1e30 StartY 1 Width 1 Height 1", false},
      {"cut short", "MasterName \"a.tga\" StartX 1 StartY", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    sqtool::AtlasEntry e;
    const bool found =
        sqtool::ReadAtlasEntry(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), "English", e);
    EXPECT_EQ(found, c.found) << c.name;
    // A wrong result has already been reported above; comparing the fields of an entry that was
    // not found would only add noise.
    if (!found || !c.found) continue;
    EXPECT_EQ(e.master, c.master) << c.name;
    EXPECT_EQ(e.x, c.x) << c.name;
    EXPECT_EQ(e.y, c.y) << c.name;
    EXPECT_EQ(e.width, c.w) << c.name;
    EXPECT_EQ(e.height, c.h) << c.name;
    EXPECT_EQ(e.noScale, c.noScale) << c.name;
  }
  // More entries than any list holds: none past the bound is read.
  std::string many;
  // The German entries use up the whole bound, so the entry added after them is one too many. That
  // entry would match on its own, as the "no scale keys" case shows, so only the bound can make
  // the read fail.
  for (int i = 0; i < sqtool::kMaxAtlasEntries; ++i) many += e1 + "Language German\n";
  const std::string last = many + e1;
  sqtool::AtlasEntry e;
  EXPECT_FALSE(sqtool::ReadAtlasEntry(reinterpret_cast<const std::uint8_t*>(last.data()), last.size(), "English", e));
}

TEST_F(SqtoolDataToolsTest, AtlasWritesListLinesAndLogsPicturesWithoutAnEntry) {
  namespace fs = std::filesystem;
  fs::create_directories("pics/hud");
  // Scale puts NoScale at the end of the list line; Flag below has ScaleX and ScaleY instead and
  // gets no such mark.
  sqtest::WriteFile("pics/Back.sqb", "MasterName \"Sheet.tga\" StartX 0 StartY 8 Width 64 Height 32 Scale 1\n");
  // The upper-case extension must be picked up too, and the French entry must win although the
  // German one comes first.
  sqtest::WriteFile("pics/Flag.SQB",
                    "MasterName \"De.tga\" StartX 0 StartY 0 Width 1 Height 1 Language German\n"
                    "MasterName \"Fr.tga\" StartX 5 StartY 6 Width 7 Height 8 ScaleX 1 ScaleY 1 Language French\n");
  // DisableAutoScale leaves this picture without a usable entry, so its path belongs in the log
  // and not in the list.
  sqtest::WriteFile("pics/Fixed.sqb", "MasterName \"S.tga\" StartX 0 StartY 0 Width 1 Height 1 DisableAutoScale\n");
  sqtest::WriteFile("pics/notes.txt", "MasterName \"x.tga\"");
  sqtest::WriteFile("pics/hud/Btn.sqb", "MasterName \"Hud.tga\" StartX 1 StartY 2 Width 3 Height 4\n");
  // The language comes from local string 858 of a (scrambled) local file.
  sqtest::WriteFile("plain.txt", "French\n858 \"French\"\n");
  // The atlas run without --local finds local.txt by itself, so the scrambled copy must carry
  // exactly this name.
  ASSERT_EQ(Tool({"scramble", "plain.txt", "local.txt"}).code, 0);

  // The tool does not create the folder of its output; the same call succeeds once the folder
  // exists.
  const tooltest::ToolRun flat = Tool({"atlas", "pics", "out/atlas"});
  EXPECT_EQ(flat.code, 1) << "no folder for the list";
  fs::create_directories("out");
  const tooltest::ToolRun run = Tool({"atlas", "pics", "out/atlas"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "language: French")) << run.out;
  EXPECT_EQ(sqtest::ReadFile("out/atlas.tgawr"),
            "\"Back\" MASTER \"Sheet.tga\" 0 8 64 32 NoScale\n"
            "\"Flag\" MASTER \"Fr.tga\" 5 6 7 8\n");
  // Only Fixed.sqb is logged: notes.txt is not a picture description at all, and the one in hud
  // lies below the folder that was asked for.
  EXPECT_EQ(sqtest::ReadFile("out/TGAWR.log"), (fs::path("pics") / "Fixed.sqb").string() + "\n");

  // Walking subfolders puts the subfolder in front; the list is appended to.
  const tooltest::ToolRun deep = Tool({"atlas", "pics", "out/atlas", "--recurse", "--local", "plain-missing.txt"});
  ASSERT_EQ(deep.code, 0) << deep.err;
  EXPECT_TRUE(Contains(deep.out, "language: (none")) << deep.out;
  EXPECT_EQ(sqtest::ReadFile("out/atlas.tgawr"),
            "\"Back\" MASTER \"Sheet.tga\" 0 8 64 32 NoScale\n"
            "\"Flag\" MASTER \"Fr.tga\" 5 6 7 8\n"
            "\"Back\" MASTER \"Sheet.tga\" 0 8 64 32 NoScale\n"
            "\"hud\\Btn\" MASTER \"hud\\Hud.tga\" 1 2 3 4\n");
  EXPECT_TRUE(Contains(sqtest::ReadFile("out/TGAWR.log"), "Flag.SQB\n"));

  EXPECT_EQ(Tool({"atlas", "nowhere", "out/x"}).code, 1);
  EXPECT_EQ(Tool({"atlas", "pics"}).code, 2);
  EXPECT_EQ(Tool({"atlas", "pics", "out/x", "--deep"}).code, 2);
}

class SqtoolLevelCheckTest : public tooltest::DemoFolderToolTest {};

TEST_F(SqtoolLevelCheckTest, UnpacksIntoANewFolderAndReportsEachFailure) {
  namespace fs = std::filesystem;
  const tooltest::ToolRun run = Tool({"levelcheck", game_, "DEMO", "check"});
  // The demo's ground reaches 120 m out, past the vertex box.
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(fs::exists("check/CollideTri"));
  const std::string report = sqtest::ReadFile("check/check.txt");
  EXPECT_TRUE(Contains(report, "!(P.x>-105.0f && P.x<105.0f) -- 120.0\n")) << report;
  EXPECT_TRUE(Contains(report, "Min: -4.8  Max:  7.0\n")) << report;
  EXPECT_TRUE(Contains(report, "Count: 4737  W1: ")) << report;
  // The report file and the printed output must agree, but only as far as the report goes; the
  // tool may print more after it.
  EXPECT_EQ(run.out.substr(0, report.size()), report);
  // The lightmap planes written again as the baker writes them are the member as shipped.
  ASSERT_EQ(Tool({"pack", "extract", game_ + "/Media.pack/DEMO", "LMPInfo", "shipped.lmp"}).code, 0);
  EXPECT_EQ(sqtest::ReadFile("check/LMPInfo"), sqtest::ReadFile("shipped.lmp"));
  // ... and so are the triangles and their vectors (the doors' hidden states
  // included) and the marks.
  for (const char* member : {"CollideTri", "VertexPool", "marks.CP"}) {
    const std::string shipped = std::string("shipped.") + member;
    ASSERT_EQ(Tool({"pack", "extract", game_ + "/Media.pack/DEMO", member, shipped}).code, 0);
    EXPECT_EQ(sqtest::ReadFile(fs::path("check") / member), sqtest::ReadFile(shipped)) << member;
  }
  // The comparisons that fail would show their condition with this sign, so its absence means that
  // none of them did.
  EXPECT_FALSE(Contains(report, "!=")) << report;

  // The blend files of hours the level never shows go, in any case; others stay.
  EXPECT_FALSE(fs::exists("check/sun 0- 1.blend"));
  EXPECT_TRUE(fs::exists("check/sun 5- 1.blend"));
  // The names mix upper and lower case. Three of the four must go; SUN 5-41 belongs to an hour
  // that is shown and stays, which gives the count of 3 below.
  for (const char* name : {"SUN15-12.BLEND", "MOON 2-33.BLEND", "moon13-40.blend", "SUN 5-41.BLEND"})
    sqtest::WriteFile(fs::path("check") / name, "blend");
  // A marks member cut short is a failure of its own, and the rest is checked still.
  const std::string marks = sqtest::ReadFile("check/marks.CP");
  // Seven bytes off the end leave the member present but unreadable, unlike a member that is
  // absent.
  sqtest::WriteFile("check/marks.CP", marks.substr(0, marks.size() - 7));
  ASSERT_EQ(Tool({"pack", "create", "blendy", "check"}).code, 0);
  // The level may also be given as the path of a pack file, here the one just built from the
  // changed folder.
  const tooltest::ToolRun blends = Tool({"levelcheck", game_, (dir_ / "blendy.sqp").string(), "out"});
  EXPECT_EQ(blends.code, 1) << blends.err;
  EXPECT_TRUE(Contains(blends.out, "marks.CP cannot be read -- ")) << blends.out;
  EXPECT_TRUE(Contains(blends.out, "Min: -4.8  Max:  7.0\n")) << blends.out;
  EXPECT_TRUE(Contains(blends.out, "3 blend files removed")) << blends.out;
  EXPECT_TRUE(fs::exists("out/SUN 5-41.BLEND"));
  EXPECT_TRUE(fs::exists("out/moon14- 0.blend"));
  EXPECT_FALSE(fs::exists("out/moon13-40.blend"));
  // Files are deleted from the newly unpacked folder only; the folder that the pack was built from
  // keeps its copy.
  EXPECT_TRUE(fs::exists("check/moon13-40.blend"));

  // Nothing is unpacked over (or deleted from) a folder the tool did not make.
  sqtest::WriteFile("mine/SUN 0- 1.BLEND", "keep");
  const tooltest::ToolRun refused = Tool({"levelcheck", game_, "DEMO", "mine"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(Contains(refused.err, "not an empty folder")) << refused.err;
  EXPECT_EQ(sqtest::ReadFile("mine/SUN 0- 1.BLEND"), "keep");
  // A folder with content is refused even when an earlier run of this same tool filled it.
  EXPECT_EQ(Tool({"levelcheck", game_, "DEMO", "check"}).code, 2);

  // An unknown level fails before the output folder is made, so no empty folder is left behind.
  EXPECT_EQ(Tool({"levelcheck", game_, "NOSUCH", "other"}).code, 1);
  EXPECT_FALSE(fs::exists("other"));
  EXPECT_EQ(Tool({"levelcheck", game_, "DEMO"}).code, 2);
}

// A lightmap plane whose centre or half size lies beyond what the planes'
// compact form holds, or whose page is past the last, is a failure line of
// its own; the demo's planes give none of them.
TEST_F(SqtoolLevelCheckTest, APlaneBeyondTheFormsLimitsIsReported) {
  // Code 1 is expected even before any damage, because the demo's ground already fails the vertex
  // box check.
  ASSERT_EQ(Tool({"levelcheck", game_, "DEMO", "base"}).code, 1);
  const std::string shipped = sqtest::ReadFile("base/check.txt");
  // These conditions must be missing from the undamaged report, or finding them later would prove
  // nothing about the added planes.
  for (const char* condition : {"Center.", "Size[", "_MapIndex"}) EXPECT_FALSE(Contains(shipped, condition)) << shipped;
  // The level's Dim member decides in which of the two forms the plane records are written, so the
  // added ones must follow it to be readable beside the shipped ones.
  const bool dbl = Contains(sqtest::ReadFile("base/Dim"), "DOUBLE");
  // Each case breaks a single limit and keeps its other values inside, so each line can come only
  // from its own plane. For example, centre x 130 is past 125 while its half sizes of 10 are far
  // below 135. The last value has two spaces before it because numbers are padded to five
  // characters.
  const struct {
    const char* line;
    int page;
    float centre[2];
    float half[2];
  } cases[] = {
      {"Center.x>125.0f -- 130.0", 0, {130, 0}, {10, 10}},    {"Center.y>125.0f -- 126.5", 1, {0, 126.5f}, {10, 10}},
      {"Center.x<-125.0f -- -130.0", 2, {-130, 0}, {4, 4}},   {"Center.y<-125.0f -- -140.0", 0, {0, -140}, {4, 4}},
      {"Size[0]>135.0f -- 136.0", 0, {0, 0}, {136, 10}},      {"Size[1]>135.0f -- 200.0", 3, {5, 5}, {10, 200}},
      {"_MapIndex!=MapIndex --  40.0", 40, {0, 0}, {10, 10}},
  };
  const std::string lmp = sqtest::ReadFile("base/LMPInfo");
  std::vector<std::uint8_t> damaged(lmp.begin(), lmp.end());
  // Counting up gives each added plane an id of its own.
  std::uint32_t id = 900000;
  for (const auto& c : cases) {
    LMPlaneRecord r;
    r.id = id++;
    r.page = c.page;
    r.w = r.h = 8;
    // The order matters: the centre fills the first two places and the half sizes the last two.
    // The four between stay at (1, 0) and (0, -1) in each case, so only the tested values vary.
    const float frame[8] = {c.centre[0], c.centre[1], 1, 0, 0, -1, c.half[0], c.half[1]};
    std::copy(std::begin(frame), std::end(frame), r.frame.m);
    r.normal = {0, 1, 0};
    ASSERT_TRUE(WriteLMPlaneFull(r, dbl, damaged)) << c.line;
  }
  sqtest::WriteFile("base/LMPInfo", std::string(damaged.begin(), damaged.end()));
  ASSERT_EQ(Tool({"pack", "create", "damaged", "base"}).code, 0);
  const tooltest::ToolRun run = Tool({"levelcheck", game_, (dir_ / "damaged.sqp").string(), "out"});
  EXPECT_EQ(run.code, 1) << run.err;
  // The line break is part of the search, so the value must end there and a longer number cannot
  // pass.
  for (const auto& c : cases) EXPECT_TRUE(Contains(run.out, std::string(c.line) + "\n")) << c.line << "\n" << run.out;
}

}  // namespace
