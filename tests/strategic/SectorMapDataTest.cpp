// The sector view's data: where a level lies on its picture (the newest
// entry of a sector counts, entries of no sector or of no size are dropped,
// x runs mirrored) and the key places' own signs (a later name shadows an
// earlier one; an unsafe picture name leaves the default sign, a long one is
// cut at 99 characters).
#include <gtest/gtest.h>

#include <string>

#include "core/TextReader.h"
#include "strategic/SectorMapData.h"
#include "strategic/StrategicWorld.h"
#include "support/TestSupport.h"

namespace {

class SectorMapData : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    CreateStrategicWorld();
    TheStrategicWorld()->Clear();
    const std::string world =
        "PointMapBMP \"p.tga\" PathWeightsGraph \"g.grf\"\n"
        "Town Name \"T\" Pos 0 0 Visible 1\n"
        "  Sector Name \"Base\" RealName \"Base\" Pack \"DEMO\" Pos 10 10 Visible 1\n"
        "  Sector Name \"Post\" RealName \"Post\" Pack \"OUTPOST\" Pos 20 20 Visible 1\n"
        "  Sector Name \"Ford\" RealName \"Ford\" Pack \"FIELD\" Pos 30 30 Visible 1\n"
        "  Sector Name \"Rocks\" RealName \"Rocks\" Pack \"FIELD\" Pos 40 40 Visible 0\n";
    TextReader r(world.data(), world.size(), false);
    ASSERT_TRUE(TheStrategicWorld()->ReadWorld(r));
    ASSERT_NE(TheStrategicWorld()->FindSectorByName("Post"), nullptr);
  }
  void TearDown() override {
    SectorMapParams::Free();
    KeyPlaceBitmaps::Free();
    FreeStrategicWorld();
    TempFolderTest::TearDown();
  }
  static bool ReadParams(const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    return SectorMapParams::Read(r);
  }
  static bool ReadBitmaps(const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    return KeyPlaceBitmaps::Read(r);
  }
  static int SectorOf(const char* name) { return TheStrategicWorld()->FindSectorByName(name)->index; }
};

TEST_F(SectorMapData, TheNewestEntryOfASectorCountsAndStrangersAreDropped) {
  ASSERT_TRUE(
      ReadParams("SectorPackName \"Media.pack\\DEMO\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 100 WorldSizeY 100\n"
                 "SectorPackName \"Media.pack\\NOWHERE\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 9 WorldSizeY 9\n"
                 "SectorPackName \"Media.pack\\OUTPOST\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 0 WorldSizeY 9\n"
                 "SectorPackName \"levels\\demo\\x\" CenterOffsX 5 CenterOffsY 6 WorldSizeX 40 WorldSizeY 20\n"
                 "END\n"));
  ASSERT_EQ(SectorMapParams::Entries().size(), 2u);  // no sector, no size: dropped
  SectorMapParams::SelectSector(SectorOf("Base"));
  const SectorMapEntry* e = SectorMapParams::Current();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sizeX, 40.0f);  // the later one
  SectorMapParams::SelectSector(SectorOf("Post"));
  EXPECT_EQ(SectorMapParams::Current(), nullptr);
}

// Two battle locations on one level: the file's path finds the first, and
// the second takes that entry too; a sector of another level takes none.
TEST_F(SectorMapData, SectorsSharingALevelShareItsEntry) {
  ASSERT_TRUE(
      ReadParams("SectorPackName \"Media.pack\\FIELD\" CenterOffsX 1 CenterOffsY 2 WorldSizeX 80 WorldSizeY 80\n"
                 "END\n"));
  ASSERT_EQ(SectorMapParams::Entries().size(), 1u);
  EXPECT_EQ(SectorMapParams::Entries()[0].sector, SectorOf("Ford"));
  for (const char* name : {"Ford", "Rocks"}) {
    SCOPED_TRACE(name);
    SectorMapParams::SelectSector(SectorOf("Post"));
    EXPECT_EQ(SectorMapParams::Current(), nullptr);
    SectorMapParams::SelectSector(SectorOf(name));
    ASSERT_NE(SectorMapParams::Current(), nullptr);
    EXPECT_EQ(SectorMapParams::Current()->centreX, 1.0f);
  }
}

TEST_F(SectorMapData, WorldPointsFallOnThePictureWithXMirrored) {
  ASSERT_TRUE(ReadParams("SectorPackName \"DEMO\" CenterOffsX 10 CenterOffsY -20 WorldSizeX 100 WorldSizeY 50\nEND\n"));
  SectorMapParams::SelectSector(SectorOf("Base"));
  const struct {
    Vec3 p;
    float u, v;
  } cases[] = {
      {{10, 0, -20}, 0.5f, 0.5f},  // the centre
      {{60, 0, -20}, 0.0f, 0.5f},  // east lies left
      {{-40, 0, -20}, 1.0f, 0.5f}, {{10, 0, 5}, 0.5f, 1.0f}, {{10, 0, -45}, 0.5f, 0.0f},
  };
  for (const auto& c : cases) {
    const Point2 f = SectorMapParams::WorldToMap(c.p, 30);
    EXPECT_FLOAT_EQ(f.x, c.u) << c.p.x << " " << c.p.z;
    EXPECT_FLOAT_EQ(f.y, c.v) << c.p.x << " " << c.p.z;
  }
  // Without an entry: the level as a square of half extent h.
  SectorMapParams::SelectSector(SectorOf("Post"));
  const Point2 f = SectorMapParams::WorldToMap({30, 0, -30}, 30);
  EXPECT_FLOAT_EQ(f.x, 0.0f);
  EXPECT_FLOAT_EQ(f.y, 0.0f);
}

TEST_F(SectorMapData, AParamsFileWithoutEndIsRefusedButKeepsWhatItRead) {
  EXPECT_FALSE(ReadParams("SectorPackName \"DEMO\" CenterOffsX 0 CenterOffsY 0 WorldSizeX 10 WorldSizeY 10\n"));
  EXPECT_EQ(SectorMapParams::Entries().size(), 1u);
  EXPECT_TRUE(ReadParams("SectorPackName \"DEMO\" CenterOffsX 1e9 CenterOffsY 0 WorldSizeX 10 WorldSizeY 10\nEND"));
  EXPECT_TRUE(SectorMapParams::Entries().empty());
}

TEST_F(SectorMapData, KeyPlaceSignsLaterNamesShadowUnsafePicturesAreLeftOutLongOnesCut) {
  ASSERT_TRUE(
      ReadBitmaps("\"Dock\" \"BMP\\HUD\\a.sqb\" x 1 y 2\n"
                  "\"Gate\" \"..\\..\\etc\\passwd\" x 3 y 4\n"
                  "\"Dock\" \"BMP\\HUD\\b.sqb\" x 5 y 6\n"
                  "\"Hut\" \"" +
                  std::string(120, 'a') +
                  "\" x 7 y 8\n"
                  "END\n"));
  const KeyPlaceBitmap* dock = KeyPlaceBitmaps::Find("Dock");
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->picture, "BMP\\HUD\\b.sqb");
  EXPECT_EQ(dock->x, 5.0f);
  EXPECT_EQ(dock->y, 6.0f);
  EXPECT_EQ(KeyPlaceBitmaps::Find("Gate"), nullptr);
  // A picture name longer than its field is cut at 99 characters.
  const KeyPlaceBitmap* hut = KeyPlaceBitmaps::Find("Hut");
  ASSERT_NE(hut, nullptr);
  EXPECT_EQ(hut->picture, std::string(99, 'a'));
  EXPECT_EQ(hut->x, 7.0f);
  EXPECT_EQ(KeyPlaceBitmaps::Find("dock"), nullptr);  // names keep their case
  EXPECT_EQ(KeyPlaceBitmaps::Find(nullptr), nullptr);
  // An empty name ends the list.
  ASSERT_TRUE(ReadBitmaps("\"\" \"x.sqb\" x 1 y 1 \"Dock\" \"a.sqb\" x 1 y 1 END"));
  EXPECT_EQ(KeyPlaceBitmaps::Find("Dock"), nullptr);
}

}  // namespace
