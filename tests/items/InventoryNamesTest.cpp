// The item, pocket-set and pocket-place names the files use, by number.
#include <gtest/gtest.h>

#include "core/TextReader.h"
#include "items/InventoryNames.h"

// Pocket kinds and item kinds are read from one TextReader, so the expected values also show that
// defining the second set leaves the first set's names intact.
TEST(InventoryNames, SetsHaveTheirValues) {
  TextReader r;
  DefinePocketKinds(r);
  DefineItemKinds(r);  // "None" only in pocket kinds; item kinds shadow nothing else
  struct {
    const char* name;
    int value;
  } expected[] = {{"Monster", 1}, {"InfoScreen", 14}, {"Weapon", 0}, {"Other", 10},
                  {"Key", 12},    {"Clip", 7},        {"Bag2", 13},  {"CartoucheSmallRight", 11}};
  for (const auto& e : expected) {
    // Stops the test here, because the next check dereferences the pointer.
    ASSERT_NE(r.FindConstant(e.name), nullptr) << e.name;
    EXPECT_EQ(r.FindConstant(e.name)->i, e.value) << e.name;
  }
  // Places get a reader of their own, since "None" is a pocket kind as well.
  TextReader places;
  DefinePocketPlaces(places);
  struct {
    const char* name;
    int value;
  } place[] = {{"None", 0},
               {"Belt2PinR", 17},
               {"Vest2Pocket2x1_D", 35},
               {"Holster", 39},
               {"ClipPocket", 40},
               {"CartridgeSmallRightRD", 60},
               {"Bag2PocketMain", 61},
               {"AmmoPlace", 74}};
  for (const auto& e : place) {
    ASSERT_NE(places.FindConstant(e.name), nullptr) << e.name;
    EXPECT_EQ(places.FindConstant(e.name)->i, e.value) << e.name;
  }
  EXPECT_STREQ(PocketSetKindName(13), "Bag2");
  // InfoScreen is 14, so the count must be 15: adding a kind at the end changes this line.
  EXPECT_STREQ(PocketSetKindName(kPocketSetKindNameCount - 1), "InfoScreen");
  // The count itself and -1 lie just outside the table and must give null.
  EXPECT_EQ(PocketSetKindName(kPocketSetKindNameCount), nullptr);
  EXPECT_EQ(PocketSetKindName(-1), nullptr);
  EXPECT_STREQ(PocketPlaceName(39), "Holster");
  EXPECT_STREQ(PocketPlaceName(kPocketPlaceCount - 1), "AmmoPlace");
  EXPECT_EQ(PocketPlaceName(kPocketPlaceCount), nullptr);
  EXPECT_EQ(PocketPlaceName(-1), nullptr);
}
