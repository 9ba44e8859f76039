// The exit zones of a sector as the world file gives them: "Center"/"Size" or
// four "Point"s put in order around the zone, turned by "Direction", the
// zones of other sectors left alone, damaged blocks skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ZoneDevCommands.h"
#include "core/TextReader.h"

namespace {

std::vector<ExitZoneRecord> ReadZones(const std::string& text, const char* pack = "DEMO") {
  TextReader r(text.data(), text.size(), false);
  return ReadSectorExitZones(r, pack);
}

TEST(ExitZones, CentreAndSizeGiveTheCornersFromTheLowestAround) {
  const auto z = ReadZones(
      "Town Name \"T\" Sector Name \"Base\" Pack \"demo\" Desc \"A Pack of lies\"\n"
      "ExitPoint Center 0 0 -30 Size 4 0 2\n");
  ASSERT_EQ(z.size(), 1u);
  const Vec3 expected[4] = {{-4, 0, -32}, {-4, 0, -28}, {4, 0, -28}, {4, 0, -32}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(z[0].corners[i], expected[i]) << i;
  EXPECT_FALSE(z[0].unsafe);
}

TEST(ExitZones, PointsInAnyOrderAreSortedAndDirectionTurnsThem) {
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
    const auto z = ReadZones(std::string("Sector Pack \"DEMO\" ExitPoint ") + c.block + " Unsafe");
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].corners[0], c.first);
    EXPECT_TRUE(z[0].unsafe);
    // Around the zone: each corner shares x or z with the next.
    for (int i = 0; i < 4; ++i) {
      const Vec3 a = z[0].corners[i], b = z[0].corners[(i + 1) % 4];
      EXPECT_TRUE(a.x == b.x || a.z == b.z) << i;
    }
  }
}

TEST(ExitZones, OnlyTheSectorOfThePackTheLastBlockFirstDamagedOnesSkipped) {
  const std::string text =
      "Town Sector Pack \"OTHER\" ExitPoint Center 9 0 9 Size 1 0 1\n"
      "Sector Pack \"DEMO\"\n"
      "  ExitPoint Center 0 0 0 Size 1 0 1\n"
      "  ExitPoint Center 1e30 0 0 Size 1 0 1\n"  // far beyond any level
      "  ExitPoint Point 0 0 0 Point 1 0 0\n"     // two points only
      "  ExitPoint Center 5 0 5 Size 2 0 2 CarPoint Pos 5 0 5 Rotation 0 1 0\n"
      "  Leavable 1\n"
      "Town Sector Pack \"LATER\" ExitPoint Center 7 0 7 Size 1 0 1\n";
  const auto z = ReadZones(text);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0].corners[0], Vec3(3, 0, 3));
  EXPECT_EQ(z[1].corners[0], Vec3(-1, 0, -1));
  EXPECT_TRUE(ReadZones(text, "NOWHERE").empty());
  EXPECT_TRUE(ReadZones("").empty());
  EXPECT_TRUE(ReadZones("ExitPoint Center 0 0 0 Size 1 0 1").empty());  // outside any sector
}

}  // namespace
