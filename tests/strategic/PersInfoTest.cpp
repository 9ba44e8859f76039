// The personal info screen's pieces that need no screen: counts in the
// statistics table, the skill texts' strings, the contract line, the
// roster's order, the table cell a hint comes from and the preview body's
// refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "strategic/CharacterList.h"
#include "strategic/screens/PersInfoScreen.h"
#include "strategic/screens/PreviewBody.h"
#include "ui/TableList.h"

namespace {

TEST(PersInfo, CountsAboveAThousandShowAsThousands) {
  struct Case {
    int value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},     {-5, "-5"},   {999, "999"}, {1000, "1000"},
                        {1001, "1K"}, {1999, "1K"}, {2000, "2K"}, {1234567, "1234K"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCount(c.value), c.text) << c.value;
}

TEST(PersInfo, SkillTextsFollowTheirOwnOrderOfStrings) {
  struct Case {
    int skill, title;
  };
  // The first thirteen in their own order, then 835.. in skill order.
  const Case cases[] = {{0, 831}, {1, 832}, {2, 823},  {3, 824},  {4, 833},  {5, 834},
                        {6, 822}, {7, 825}, {12, 830}, {13, 835}, {20, 842}, {25, 847}};
  for (const Case& c : cases) {
    EXPECT_EQ(SkillTitleString(c.skill), c.title) << c.skill;
    EXPECT_EQ(SkillNoteString(c.skill), c.title - 26) << c.skill;
  }
  EXPECT_EQ(SkillTitleString(-1), -1);
  EXPECT_EQ(SkillTitleString(26), -1);
  EXPECT_EQ(SkillNoteString(26), -1);
}

TEST(PersInfo, TheContractLineShowsWhatTheScriptsSupplied) {
  struct Case {
    int contract[4];  // ints 9, 10, 11 and the daily figure (12)
    bool main;
    std::string want;
  };
  const Case cases[] = {
      {{100, 180, 250, 20}, false, "20 a day. 7 days: 100, 14 days: 180, 21 days: 250"},
      // One price missing: all three show as 0.
      {{100, -1, 250, 20}, true, "20 a day. 7 days: 0, 14 days: 0, 21 days: 0"},
      {{-1, -1, -1, -1}, true, "You work for yourself."},
      {{100, 180, 250, -1}, false, "No contract is offered."},
  };
  for (const Case& c : cases) EXPECT_EQ(ContractLine(c.contract, c.main), c.want);
}

TEST(PersInfo, TheRosterStartsWithTheMainCharacterThenTheRestOldestFirst) {
  actortest::ActorWorld actors;
  struct Made {
    const char* name;
    int gumid, questSide;
  };
  // Added in this order; the list keeps the newest first.
  const Made made[] = {{"Rey", 3, 1001}, {"Hale", 0, 1001}, {"Guard", 7, 1005}, {"Venn", 5, 1001}};
  for (const Made& m : made) {
    ZMonster* a = actors.Make(m.name, ZMonster::kNoSideIndex);
    a->GUMID = m.gumid;
    a->m_Identity.QuestSide = m.questSide;
    AddCharacter(a, false, -1);
  }
  GMList().push_back(std::make_unique<CharacterEntry>(9, -1, nullptr, false));  // no actor
  std::string order;
  for (CharacterEntry* e : PersInfoRoster()) order += std::to_string(e->GUMID) + " ";
  EXPECT_EQ(order, "0 3 5 ");
  FreeGMList();
}

TEST(PersInfo, ATablesHintComesFromTheCellUnderThePoint) {
  // Two rows of 10 at (100, 50), 40 high; columns at 0 (left) and 30.
  TableColumn cols[2];
  cols[0].width = 30;
  cols[1].width = 20;
  TableList t(2, cols, 50, 40, 100, 50);
  t.SetRowHeight(10);
  EXPECT_EQ(t.EntryAt(110, 55), nullptr) << "an empty table gives no hint";
  for (int r = 0; r < 2; ++r) {
    const TableCell cells[2] = {"a", "b"};
    t.AddRow(cells, tcNormal);
  }
  t.SetCellData(0, 0, "r0c0");
  t.SetCellData(0, 1, "r0c1");
  t.SetCellData(1, 0, "r1c0");
  const float top1 = 50 + t.m_Tops[1], left1 = 100 + t.CellX(1, 0);
  ASSERT_GT(top1, 50);
  ASSERT_GT(left1, 100);
  struct Case {
    float x, y;
    const char* want;
  };
  const Case cases[] = {
      {100, 50, "r0c0"},        // the top-left corner is inside
      {150, 90, nullptr},       // the bottom-right corner: row 1, column 1, nothing stored
      {110, 90, "r1c0"},        // below the last row: the last row
      {110, top1, "r0c0"},      // on the edge between rows: the upper
      {110, top1 + 1, "r1c0"},  //
      {left1, 55, "r0c0"},      // on the edge between columns: the left
      {left1 + 1, 55, "r0c1"},  //
      {99, 55, nullptr},        // outside each edge
      {151, 55, nullptr},       //
      {110, 49, nullptr},       //
      {110, 91, nullptr},       //
  };
  for (const Case& c : cases) {
    const char* got = t.EntryAt(int(c.x), int(c.y));
    if (!c.want)
      EXPECT_EQ(got, nullptr) << c.x << ", " << c.y;
    else
      EXPECT_STREQ(got, c.want) << c.x << ", " << c.y;
  }
  // Scrolled by a row: the point that showed row 0 shows row 1.
  t.m_Offset = -(top1 - 50);
  EXPECT_STREQ(t.EntryAt(110, 52), "r1c0");
}

}  // namespace

namespace {

// The hovered item is due once the same item in the same pocket has been
// held for the delay; another item or pocket starts the wait again.
TEST(PersInfo, AHoveredItemIsShownOnlyAfterItRestsUnderTheCursor) {
  int a = 0, b = 0, pocket1 = 0, pocket2 = 0;
  struct Step {
    const void* item;
    const void* pocket;
    float dt;
    bool now;
    bool due;
  };
  const Step steps[] = {
      {&a, &pocket1, 0.05f, false, false},  // first seen: the wait starts
      {&a, &pocket1, 0.05f, false, false},
      {&a, &pocket1, 0.06f, false, true},  // 0.11 s on the same item
      {&b, &pocket1, 0.5f, false, false},  // another item waits again
      {&b, &pocket2, 0.5f, false, false},  // so does the same item elsewhere
      {&b, &pocket2, 0.1f, false, true},
      {&a, &pocket1, 0.0f, true, true},       // at once when asked
      {nullptr, nullptr, 1.0f, true, false},  // nothing under the cursor
      {&a, &pocket1, std::numeric_limits<float>::quiet_NaN(), false, false},
      {&a, &pocket1, -1.0f, false, false},  // a bad step adds nothing
  };
  HoverDelay h;
  int n = 0;
  for (const Step& s : steps) EXPECT_EQ(h.Step(s.item, s.pocket, s.dt, s.now), s.due) << "step " << n++;
}

}  // namespace

namespace {

// The preview body is the man's model loaded anew, not his own body; it
// starts on the idle stance and each demonstration index, wrapping either
// way round, plays its state.
TEST(PersInfo, APreviewBodyIsItsOwnAndPlaysTheDemonstrations) {
  actortest::ActorWorld actors;
  ZMonster* a = actors.Make("Hale", ZMonster::kNoSideIndex);
  PreviewBody body;
  ASSERT_TRUE(body.Build(*a));
  ASSERT_NE(body.Model(), nullptr);
  EXPECT_NE(body.Model(), a->BodyModel());
  EXPECT_EQ(body.State(), 69);
  struct Case {
    int index, demo, state;
  };
  const Case cases[] = {{1, 1, 135}, {6, 6, 59}, {7, 0, 69}, {8, 1, 135}, {-1, 6, 59}, {-8, 6, 59}, {3, 3, 102}};
  for (const Case& c : cases) {
    body.Play(c.index);
    body.Step(0.05f);
    EXPECT_EQ(body.Demo(), c.demo) << c.index;
    EXPECT_EQ(body.State(), c.state) << c.index;
  }
  // A bad step leaves it as it was.
  body.Step(std::numeric_limits<float>::quiet_NaN());
  body.Step(-1);
  EXPECT_EQ(body.State(), 102);
}

}  // namespace
