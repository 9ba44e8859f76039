// The strategic sides as their files give them: the order coefficients
// (built-in values, a file's partial blocks, -1 and absent keys keeping what
// stands, the dropped Assist type), the sides of "AIMan.ini" (names as ids,
// ids outside the table skipped, a player's side made when none is named)
// and a side's own file (sectors by name, orders on sectors only).
#include <gtest/gtest.h>

#include <string>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "support/TestSupport.h"

namespace {

class StrategicSides : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    CreateStrategicWorld();
    TheStrategicWorld()->Clear();
    const std::string world =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\" "
        "Sector Name \"Base\" Visible 1 Sector Name \"Outpost\" Visible 1 Sector Name \"Camp\" Visible 1";
    TextReader r(world.data(), world.size(), false);
    ASSERT_TRUE(TheStrategicWorld()->ReadWorld(r));
  }
  void TearDown() override {
    FreeSides();
    ResetOrderCoefs();
    TheStrategicSettings() = StrategicSettings{};
    FreeStrategicWorld();
    TempFolderTest::TearDown();
  }
  static int SectorOf(const char* name) { return TheStrategicWorld()->FindSectorByName(name)->index; }
  // The game's data files are scrambled.
  static void WriteDataFile(const std::string& path, std::string text) {
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    sqtest::WriteFile(path, text);
  }
};

TEST_F(StrategicSides, OrderCoefficientsStartBuiltInAndTakeWhatTheFileGives) {
  const std::string text =
      "ORDER_COEF Chase MaxPriority 2 Urgency 150\n"
      "ORDER_COEF 4 Urgency -1 MinMercs 5\n"         // -1 keeps Patrol's Urgency
      "ORDER_COEF AttackLocation MinChangeTime 3\n"  // the same type as Attack
      "ORDER_COEF Assist Urgency 7\n"                // read and dropped
      "ORDER_COEF 12 Urgency 9\n";                   // no such type: dropped
  TextReader r(text.data(), text.size(), false);
  EXPECT_TRUE(ReadOrderCoefs(r));
  struct Case {
    int type;
    OrderCoef want;
  };
  const Case cases[] = {
      {otAmbush, {1, 0, 1, 2, 2}},
      {otChase, {2, 150, 1, 2, 2}},
      {otRetreat, {1, 0, 1, 2, 2}},
      {otPatrol, {3, 200, 5, 10, 2}},
      {otAssist, {}},
      {otAttack, {1, 0, 1, 2, 3}},
      {otDefend, {1, 0, 1, 2, 2}},
      {otRest, {9, 1000, 3, 100, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const OrderCoef& got = OrderCoefs()[std::size_t(c.type)];
    EXPECT_EQ(got.MaxPriority, c.want.MaxPriority);
    EXPECT_EQ(got.Urgency, c.want.Urgency);
    EXPECT_EQ(got.MinMercs, c.want.MinMercs);
    EXPECT_EQ(got.MaxMercs, c.want.MaxMercs);
    EXPECT_EQ(got.MinChangeTime, c.want.MinChangeTime);
  }
  // A block cut short: what was read stays, the file is said to be damaged.
  const std::string cut = "ORDER_COEF Rest Urgency 5 MaxMercs";
  TextReader c(cut.data(), cut.size(), false);
  EXPECT_FALSE(ReadOrderCoefs(c));
  EXPECT_EQ(OrderCoefs()[otRest].Urgency, 5);
}

TEST_F(StrategicSides, TheSidesOfTheManagersFile) {
  WriteDataFile("WorldINI/NDF.ini",
                "Money 40 ProductionCenterName \"Outpost\" BaseName \"Base\"\n"
                "ORDER Type Defend Target \"Outpost\" OuterPriority 2\n"
                "ORDER Type Patrol Target \"Base\" OuterUrgency 5\n"  // keeps the priority 2
                "ORDER Type Chase Target \"Base\"\n"                  // not a sector order: skipped
                "ORDER Type Rest Target \"Nowhere\"\n"                // no sector: skipped
                "END\n");
  WriteDataFile("WorldINI/Contra.ini", "Money 10 ProductionCenterName \"Lost\" BaseName \"Camp\" END\n");
  const std::string text =
      "TIME_RND_FIGHT 30 MOVING_COEF 4\n"
      "SIDE NDF \"NDF\" HintStr \"The garrison\"\n"
      "SIDE 3 \"Contra\" HintStr \"Raiders\"\n"
      "SIDE 7 \"Far\" HintStr \"Nobody\"\n"
      "END\n";
  TextReader r(text.data(), text.size(), false);
  AIManager manager{AIManager::Empty{}};
  EXPECT_TRUE(manager.ReadSides(r));
  EXPECT_EQ(TheStrategicSettings().TIME_RND_FIGHT, 30);
  EXPECT_EQ(TheStrategicSettings().MOVING_COEF, 4);
  // No side 0 in the file: the player's is made.
  ASSERT_NE(SideInSlot(0), nullptr);
  EXPECT_EQ(SideInSlot(0)->Name, "Player");
  EXPECT_EQ(SideInSlot(2), nullptr);
  EXPECT_EQ(SideInSlot(7), nullptr);
  const AISide* ndf = SideInSlot(1);
  ASSERT_NE(ndf, nullptr);
  EXPECT_EQ(ndf->ID, 1);
  EXPECT_EQ(ndf->HintStr, "The garrison");
  EXPECT_EQ(ndf->Money, 40);
  EXPECT_EQ(ndf->ProductionCenterID, SectorOf("Outpost"));
  EXPECT_EQ(ndf->BaseID, SectorOf("Base"));
  ASSERT_EQ(ndf->fileOrders.size(), 2u);
  EXPECT_EQ(ndf->fileOrders[0].type, otDefend);
  EXPECT_EQ(ndf->fileOrders[0].sector, SectorOf("Outpost"));
  EXPECT_EQ(ndf->fileOrders[1].type, otPatrol);
  EXPECT_EQ(ndf->fileOrders[1].outerPriority, 2);
  EXPECT_EQ(ndf->fileOrders[1].outerUrgency, 5);
  const AISide* contra = SideInSlot(3);
  ASSERT_NE(contra, nullptr);
  EXPECT_EQ(contra->ProductionCenterID, -1);  // "Lost" names no sector
  EXPECT_EQ(contra->BaseID, SectorOf("Camp"));
}

// A damaged file keeps the sides read before it broke; a file without the
// world settings reads no side and leaves the settings as they were.
TEST_F(StrategicSides, ADamagedManagersFileKeepsWhatWasRead) {
  struct Case {
    const char* text;
    float fight;       // TIME_RND_FIGHT after
    bool ndf, contra;  // the sides standing
  };
  const Case cases[] = {
      {"TIME_RND_FIGHT 20 MOVING_COEF 2 SIDE 1 \"NDF\" HintStr \"x\" SIDE 3 \"Contra\" HintStr", 20, true, false},
      {"SIDE 1 \"NDF\" HintStr \"x\" END", 11, false, false},
      {"TIME_RND_FIGHT 20 MOVING_COEF 2 SIDE 1 \"NDF\" HintStr \"x\"", 20, true, false},  // no END
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TheStrategicSettings().TIME_RND_FIGHT = 11;
    TextReader r(c.text, std::char_traits<char>::length(c.text), false);
    AIManager manager{AIManager::Empty{}};
    EXPECT_FALSE(manager.ReadSides(r));
    EXPECT_EQ(TheStrategicSettings().TIME_RND_FIGHT, c.fight);
    ASSERT_NE(SideInSlot(0), nullptr);
    EXPECT_EQ(SideInSlot(1) != nullptr, c.ndf);
    EXPECT_EQ(SideInSlot(3) != nullptr, c.contra);
  }
}

}  // namespace
