/*
 * Checks how light records are read from Torch.ini text and how group states change and are saved.
 * The Torch helper runs both readers over the same text, one filling a light list and the other
 * the group records and states, so their results can be compared. The states are global and the
 * tests set them before use. The save tests write text files and read them back, including one
 * that is cut short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/TestSupport.h"
#include "world/LightGroups.h"
#include "world/LightSource.h"

namespace {

LightGroupRecord gRecords[kLightGroupCount];

// Clears the shared records and states before reading, so a second Torch in the same test wipes
// the groups of the first; its light list is its own.
struct Torch {
  LevelLightList lights;
  int groups = 0;
  explicit Torch(const std::string& text) {
    for (auto& r : gRecords) r = LightGroupRecord{};
    for (auto& s : gLightGroupStates) s = kGroupOff;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    ReadTorchIni(p, text.size(), "Torch.ini", lights, nullptr, nullptr);
    groups = ReadTorchGroups(p, text.size(), gRecords, gLightGroupStates);
  }
};

TEST(TorchIniTest, PortalRecordsLightOnlyTheLightmaps) {
  // Groups are numbered backwards through the records: Torch gets 4, Portal 3 and Omni 2. The
  // portal keeps its number and record but is left out of the light list.
  Torch t(
      "Count 3\n"
      "Torch 1 2 3 Direction 0 -1 0 Phi 1.0 Range 10 Color 65535 32767 0 Group 7\n"
      "Portal 4 5 6 Direction 1 0 0\n"
      "Omni -1 0.5 2 AlwaysOn\n");
  ASSERT_EQ(t.lights.Count(), 2);
  // Read from group 4 down, so the list runs 2, 4.
  EXPECT_EQ(t.lights.At(0)->group, 2);
  EXPECT_EQ(t.lights.At(1)->group, 4);
  EXPECT_EQ(t.lights.Items()[1].beamGroup, 7);
  EXPECT_EQ(t.lights.Items()[0].beamGroup, -1);
  const LightSource& torch = *t.lights.At(1);
  EXPECT_EQ(torch.Type, 2u);
  // The list's light has a narrower cone than the file's Phi of 1.0, while the group record below
  // keeps the cosine of the full angle.
  EXPECT_FLOAT_EQ(torch.Phi, 0.88f);
  EXPECT_FLOAT_EQ(torch.Theta, 0.7853982f);
  EXPECT_FLOAT_EQ(torch.Range, 2.8f);
  EXPECT_FLOAT_EQ(torch.Diffuse[0], 1.0f);
  EXPECT_NEAR(torch.Diffuse[1], 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(torch.Diffuse[3], 0.75f);
  const LightSource& omni = *t.lights.At(0);
  EXPECT_EQ(omni.Type, 1u);
  // Without a Range the record takes 25, and the light 0.28 of that, 7.0.
  EXPECT_FLOAT_EQ(omni.Range, 7.0f);
  EXPECT_FLOAT_EQ(omni.Diffuse[2], 0.9f);
  EXPECT_EQ(omni.Direction, Vec3(0, -1, 0));

  EXPECT_EQ(t.groups, 3);
  EXPECT_EQ(gRecords[4].kind, 2);
  EXPECT_FLOAT_EQ(gRecords[4].cosPhi, std::cos(1.0f));
  EXPECT_FLOAT_EQ(gRecords[4].range, 10.0f);
  // A point (x, y, z) becomes (-x, -z, y), so (1, 2, 3) turns into (-1, -3, 2); directions change
  // in the same way.
  EXPECT_EQ(gRecords[4].position, Vec3(-1, -3, 2));  // the lightmap frame
  EXPECT_TRUE(gRecords[3].portal);
  EXPECT_EQ(gRecords[3].direction, Vec3(-1, 0, 0));
  EXPECT_TRUE(gRecords[2].alwaysOn);
  EXPECT_FLOAT_EQ(gRecords[2].range, 25.0f);
  EXPECT_FLOAT_EQ(gRecords[2].colour[0], 53083.35f);
  EXPECT_EQ(gRecords[2].direction, Vec3(0, 0, -1));
  for (int g : {2, 3, 4}) EXPECT_EQ(gLightGroupStates[g], kGroupOn) << g;
  EXPECT_EQ(gLightGroupStates[5], kGroupOff);
}

TEST(TorchIniTest, BothPassesTakeUserIdAndCountStaysWithinTheGroups) {
  // Both readers have to take the number after UserID with it, or 17 would be read as the x
  // coordinate.
  Torch t("Count 1\nOmni UserID 17 1 2 3 Range 4\n");
  ASSERT_EQ(t.lights.Count(), 1);
  EXPECT_EQ(t.lights.At(0)->Position, Vec3(1, 2, 3));
  EXPECT_EQ(gRecords[2].position, Vec3(-1, -3, 2));
  EXPECT_FLOAT_EQ(gRecords[2].range, 4.0f);

  std::string many = "Count 600\n";
  for (int i = 0; i < 600; ++i) many += "Omni 0 0 0\n";
  Torch big(many);
  // Of 512 groups the first two are the sky's, which leaves 510 for lamps, numbered 2 to 511.
  EXPECT_EQ(big.groups, 510);
  EXPECT_EQ(big.lights.Count(), 510);
  EXPECT_EQ(big.lights.At(509)->group, 511);

  Torch empty("");
  EXPECT_EQ(empty.lights.Count(), 0);
  Torch negative("Count -4 Omni 0 0 0");
  EXPECT_EQ(negative.lights.Count(), 0);
}

TEST(LightGroupsTest, StatesMoveOnlyForRealGroupsAndBrokenOnesStay) {
  for (auto& s : gLightGroupStates) s = kGroupOff;
  SetLightGroupState(5, true);
  EXPECT_EQ(gLightGroupStates[5], kGroupOn);
  BreakLightGroup(5);
  EXPECT_TRUE(IsLightGroupBroken(5));
  SetLightGroupState(5, true);
  EXPECT_EQ(gLightGroupStates[5], kGroupBroken);
  // Just below the range of 0 to 511, just above it and far above it: the calls have to ignore
  // these or they would reach outside the state array.
  for (int bad : {-1, 512, 100000}) {
    SetLightGroupState(bad, true);
    BreakLightGroup(bad);
    EXPECT_FALSE(IsLightGroupBroken(bad));
  }
  MendLightGroups();
  EXPECT_EQ(gLightGroupStates[5], kGroupOn);
  gLevelLightGroups = nullptr;
  EXPECT_FALSE(IsLightGroupAlwaysOn(5));
}

class LightSavesTest : public sqtest::TempFolderTest {};

TEST_F(LightSavesTest, BrokenGroupsAndIdListsRoundTrip) {
  for (auto& s : gLightGroupStates) s = kGroupOn;
  {
    TextWriter w("none.txt", false);
    WriteLightSources(w);
    ASSERT_TRUE(w.Close());
  }
  TextReader none("none.txt", false);
  EXPECT_TRUE(none.IsKeyword("LightSources", true));
  EXPECT_TRUE(none.IsKeyword("END", true));

  gLightGroupStates[3] = kGroupBroken;
  // An id above 255 shows that the file does not cut ids down to a byte.
  gLightGroupStates[300] = kGroupBroken;
  {
    TextWriter w("groups.txt", false);
    WriteLightSources(w);
    // The id list follows in the same file, so ReadLightSources() has to stop right after its END
    // for ReadIdList() to start in the right place.
    WriteIdList({4, 9, 11}, w);
    ASSERT_TRUE(w.Close());
  }
  // Sets the groups back to on, so a broken one found below comes from the file.
  for (auto& s : gLightGroupStates) s = kGroupOn;
  TextReader r("groups.txt", false);
  ReadLightSources(r);
  EXPECT_TRUE(IsLightGroupBroken(3));
  EXPECT_TRUE(IsLightGroupBroken(300));
  EXPECT_FALSE(IsLightGroupBroken(4));
  std::vector<int> ids;
  ReadIdList(ids, r);
  // The ids come back in reverse order.
  EXPECT_EQ(ids, (std::vector<int>{11, 9, 4}));

  // The ids outside the range are skipped and reading goes on, so 8 is still taken after them.
  sqtest::WriteFile("bad.txt", "LightSources 7 -2 512 9999 8");  // no END: the data ends it
  TextReader bad("bad.txt", false);
  ReadLightSources(bad);
  EXPECT_TRUE(IsLightGroupBroken(7));
  EXPECT_TRUE(IsLightGroupBroken(8));
}

}  // namespace
