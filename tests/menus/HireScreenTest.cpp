// The hire screen: who fills the six slots, what each shows, and what OK
// may raise when the offered actor is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "menus/HireScreen.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

// Registers the hire screen's creator after the base set-up, so that OpenHireScreen can bring it
// up, and owns each actor from Make until Forget or TearDown deletes it.
class HireScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ScreenManager::RegisterScreen(ScreenId::Hire, &CreateHireScreen);
  }
  void TearDown() override {
    // The candidate slots outlive a test, so they are blanked here; otherwise the next test would
    // start with slots naming actors deleted just below.
    HireCandidates().fill(HireCandidate{});
    for (ZMonster* a : actors_) delete a;
    actors_.clear();
    UiTest::TearDown();
  }
  ZMonster* Make(const char* name) {
    // The numbers run 100, 101, 102 by the list's length, so a Make after a Forget could repeat
    // one; the tests here make all their actors first.
    auto* a = new ZMonster(100 + int(actors_.size()), Vec3(0, 0, 0), "none.act", true);
    a->SetName(name, true);
    actors_.push_back(a);
    return a;
  }
  void Forget(ZMonster* a) {
    // Taken off the list before the delete, or TearDown would delete the same actor a second time.
    std::erase(actors_, a);
    delete a;
  }
  bool DrewText(const std::string& text) const {
    const std::vector<std::string> t = render_.Texts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  std::vector<ZMonster*> actors_;
};

TEST_F(HireScreenTest, NamesFillTheFirstSlotsInOrder) {
  Make("Dace");
  ZMonster* orrin = Make("Orrin");
  // The last actor of the name wins, whatever its case.
  ZMonster* laterDace = Make("DACE");
  const char* names[6] = {"", "dace", "", "Orrin", "", ""};
  HireScreen::SetCandidates(names, 6);
  const auto& slots = HireCandidates();
  EXPECT_TRUE(slots[0].present);
  EXPECT_EQ(slots[0].gumid, laterDace->GUMID);
  EXPECT_TRUE(slots[1].present);
  EXPECT_EQ(slots[1].Actor(), orrin);
  for (int i = 2; i < kHireSlots; ++i) EXPECT_FALSE(slots[std::size_t(i)].present) << i;
  // A name without an actor is offered without one.
  const char* stranger[1] = {"Nobody"};
  // A shorter list replaces the whole of the old one, so slot 1, which held Orrin, must be empty
  // again.
  HireScreen::SetCandidates(stranger, 1);
  EXPECT_TRUE(slots[0].present);
  EXPECT_EQ(slots[0].Actor(), nullptr);
  EXPECT_TRUE(slots[0].equipment.empty());
  EXPECT_FALSE(slots[1].present);
}

TEST(HireSkills, ThreeBestAfterExperienceWithTiesToTheLaterSkill) {
  struct Case {
    std::vector<std::pair<int, int>> set;  // skill, value over a base of 10
    std::array<int, 3> best;
  } cases[] = {
      {{{6, 60}, {9, 50}, {14, 40}, {12, 99}}, {6, 9, 14}},
      {{}, {25, 24, 23}},
      {{{2, 70}, {20, 70}, {3, 30}}, {20, 2, 3}},
      // Experience never counts among the three.
      {{{12, 90}, {0, 20}}, {0, 25, 24}},
  };
  for (const Case& c : cases) {
    int values[kSkillCount];
    std::fill(std::begin(values), std::end(values), 10);
    // Unlisted skills stay at 10 and fill up the three from the highest index down: with only
    // skill 0 at 20 beside experience, the answer is 0, 25, 24.
    for (auto [skill, value] : c.set) values[skill] = value;
    EXPECT_EQ(BestHireSkills(values), c.best);
  }
}

TEST(HireEquipment, NamesJoinedByCommasAndCut) {
  const std::string head = GetLocalString(910, "");
  EXPECT_EQ(HireEquipmentText({"Knife", "Medkit", "Rope"}), head + "Knife,Medkit,Rope");
  EXPECT_EQ(HireEquipmentText({}), head + GetLocalString(911, ""));
  // Sixty names of 7 letters and 59 commas make 479 characters before the heading is added; the
  // cut counts the heading too, since the whole text has the maximum length.
  const std::string text = HireEquipmentText(std::vector<std::string>(60, "Grenade"));
  EXPECT_EQ(text.size(), kHireEquipmentMax);
}

TEST_F(HireScreenTest, TheScreenShowsCandidatesAndSkipsOnesWhoseActorIsGone) {
  ZMonster* dace = Make("Dace");
  dace->SkillInfo.Set(12, 42);
  dace->SkillInfo.Set(6, 60);
  dace->SkillInfo.Set(9, 50);
  dace->SkillInfo.Set(14, 40);
  ZMonster* orrin = Make("Orrin");
  const char* names[2] = {"Dace", "Orrin"};
  OpenHireScreen(names, 2);
  auto* screen = static_cast<HireScreen*>(ScreenManager::Current());
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Hire);
  screen->Draw(0.02f);
  EXPECT_EQ(screen->m_Selected, 0);
  EXPECT_TRUE(DrewText("Dace"));
  EXPECT_TRUE(DrewText(std::string(SkillName(12)) + ":42"));
  EXPECT_TRUE(DrewText(std::string(SkillName(6)) + ":60"));
  EXPECT_TRUE(DrewText(std::string(SkillName(14)) + ":40"));
  EXPECT_TRUE(DrewText("Orrin"));
  // Orrin dies away: his slot stays empty and cannot be chosen.
  Forget(orrin);
  // Without this the "Orrin" recorded by the first Draw would still be found.
  render_.draws.clear();
  screen->SelectCandidate(1);
  EXPECT_EQ(screen->m_Selected, 0);
  screen->Draw(0.02f);
  EXPECT_FALSE(DrewText("Orrin"));
  EXPECT_TRUE(DrewText("Dace"));
  // With Dace gone too, OK raises nothing and the screen stays.
  Forget(dace);
  // Slot 0 is still the selected one although its actor is deleted, so a selection alone does not
  // mean there is somebody to hire.
  screen->Choose();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Hire);
  ScreenManager::CloseAll();
}

}  // namespace
