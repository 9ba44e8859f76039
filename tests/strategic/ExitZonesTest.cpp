// The exit zones of a sector as the world file gives them: "Center"/"Size" or
// four "Point"s put in order around the zone, turned by "Direction", the
// zones of other sectors left alone, damaged blocks skipped, the last block
// first; and the entry zone nearest to a point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextReader.h"
#include "strategic/StrategicWorld.h"
#include "world/SectorZones.h"

namespace {

class ExitZones : public ::testing::Test {
 protected:
  void TearDown() override { world_.Clear(); }
  // The zones of sector "S" (pack DEMO) read from its ExitPoint blocks.
  const std::vector<std::unique_ptr<SectorZone>>& Zones(const std::string& blocks) {
    world_.Clear();
    const std::string text = "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"S\" Pack \"DEMO\" Visible 1 " +
                             blocks + " Leavable 1";
    TextReader r(text.data(), text.size(), false);
    world_.ReadWorld(r);
    return world_.FindSectorByName("S")->ExitZones();
  }
  StrategicWorld world_;
};

TEST_F(ExitZones, CentreAndSizeGiveTheCornersFromTheLowestAround) {
  const auto& z = Zones("ExitPoint Center 0 0 -30 Size 4 0 2");
  ASSERT_EQ(z.size(), 1u);
  const Vec3 expected[4] = {{-4, 0, -32}, {-4, 0, -28}, {4, 0, -28}, {4, 0, -32}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(z[0]->corners[i], expected[i]) << i;
  EXPECT_FALSE(z[0]->unsafe);
  EXPECT_EQ(z[0]->Centre(), Vec3(0, 0, -30));
}

TEST_F(ExitZones, PointsInAnyOrderAreSortedAndDirectionTurnsThem) {
  struct Case {
    const char* what;
    const char* block;
    Vec3 first;
  };
  const Case cases[] = {
      {"points in any order", "Point 5 0 4 Point 1 0 1 Point 1 0 4 Point 5 0 1", {1, 0, 1}},
      {"a direction along the first edge turns by one",
       "Point 1 0 1 Point 5 0 1 Point 5 0 4 Point 1 0 4 Direction 0 0 1",
       {1, 0, 4}},
      {"a direction along the last edge turns by two",
       "Point 1 0 1 Point 5 0 1 Point 5 0 4 Point 1 0 4 Direction 1 0 0",
       {5, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& z = Zones(std::string("ExitPoint ") + c.block + " Unsafe");
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0]->corners[0], c.first);
    EXPECT_TRUE(z[0]->unsafe);
    // Around the zone: each corner shares x or z with the next.
    for (int i = 0; i < 4; ++i) {
      const Vec3 a = z[0]->corners[i], b = z[0]->corners[(i + 1) % 4];
      EXPECT_TRUE(a.x == b.x || a.z == b.z) << i;
    }
  }
}

TEST_F(ExitZones, TheLastBlockFirstDamagedOnesSkippedCarPointsKept) {
  const auto& z = Zones(
      "  ExitPoint Center 0 0 0 Size 1 0 1\n"
      "  ExitPoint Center 1e30 0 0 Size 1 0 1\n"  // far beyond any level
      "  ExitPoint Point 0 0 0 Point 1 0 0\n"     // two points only
      "  ExitPoint Center 5 0 5 Size 2 0 2 CarPoint Pos 5 0 6 Rotation 0 90 0\n");
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0]->corners[0], Vec3(3, 0, 3));
  EXPECT_TRUE(z[0]->hasCar);
  EXPECT_EQ(z[0]->carPosition, Vec3(5, 0, 6));
  EXPECT_EQ(z[0]->carRotation, Vec3(0, 90, 0));
  EXPECT_EQ(z[1]->corners[0], Vec3(-1, 0, -1));
  EXPECT_FALSE(z[1]->hasCar);
}

TEST_F(ExitZones, TheNearestZoneOfTheKindAskedForAndAnyWhenNoneIsOfIt) {
  // The global world answers FindNearestZone.
  CreateStrategicWorld();
  StrategicWorld* w = TheStrategicWorld();
  w->Clear();
  const std::string text =
      "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"S\" Visible 1 "
      "ExitPoint Center 0 0 0 Size 1 0 1 ExitPoint Center 10 0 0 Size 1 0 1 Unsafe "
      "ExitPoint Center 20 0 0 Size 1 0 1 Sector Name \"Safe\" Visible 1 ExitPoint Center 0 0 0 Size 1 0 1";
  TextReader r(text.data(), text.size(), false);
  w->ReadWorld(r);
  struct Case {
    const char* what;
    int sector;
    Vec3 at;
    bool safeOnly;
    float centreX;  // -1: none
  };
  const Case cases[] = {
      {"safe and near", 0, {9, 0, 0}, true, 0},
      {"safe: the unsafe one nearer is passed over", 0, {11, 0, 0}, true, 20},
      {"unsafe wanted", 0, {0, 0, 0}, false, 10},
      {"no unsafe zone: any", 1, {50, 0, 0}, false, 0},
      {"no sector", 7, {0, 0, 0}, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectorZone* z = FindNearestZone(c.at, c.sector, c.safeOnly);
    if (c.centreX < 0) {
      EXPECT_EQ(z, nullptr);
      continue;
    }
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->Centre().x, c.centreX);
  }
  FreeStrategicWorld();
}

}  // namespace
