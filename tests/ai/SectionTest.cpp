// The AI's part of a save: written, read and written again the same, the
// stored-sector form, and what the reader keeps of damaged sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/AiSection.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "core/Log.h"

namespace {

using aitest::AiTest;

std::vector<std::string> g_logged;
void KeepLogLine(const char* line) { g_logged.emplace_back(line ? line : ""); }
using aitest::Written;

class Section : public AiTest {
 protected:
  // Three groups, the middle one without units; reports, warnings and a
  // special group.
  void Fill() {
    for (int i = 0; i < 3; ++i) {
      std::vector<ZMonster*> two{Bot("U"), Bot("V")};
      units.push_back(two.front());
      units.push_back(two.back());
      AddAiGroup(bots, two, i == 2 ? 2 : 3, i);
    }
    AiGroup* middle = FindAiGroup(bots, 1);
    middle->RemoveUnit(units[2]);
    middle->RemoveUnit(units[3]);
    enemy = Player("E");
    AiUnit* r = NewAiUnit(2, enemy, nullptr);
    r->m_State = 2;
    AiSide(bots)->m_Reports = r;
    AiSide(bots)->m_RetreatGroup = 2;
    AddGlobalWarning(wkLineOfFire, local, Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9), 0.75f);
    AddPointWarning(wkDangerPoint, local, Vec3(1, 0, 1), Vec3(2, 0, 2), 3);
  }
  std::string Save() {
    return Written([](TextWriter& w) { SaveAiSection(w); });
  }
  void Load(const std::string& text, bool stored) {
    TextReader r(text.data(), text.size(), false);
    LoadAiSection(r, stored);
  }
  std::vector<ZMonster*> units;
  ZMonster* enemy = nullptr;
};

TEST_F(Section, ASectionReadsBackAsWritten) {
  Fill();
  const std::string first = Save();
  Load(first, false);
  EXPECT_EQ(Save(), first);
  SideAi* s = AiSide(bots);
  ASSERT_EQ(s->GroupCount(), 3);
  EXPECT_EQ(s->Group(1), nullptr) << "the group without units was written as Dead";
  ASSERT_NE(s->Group(2), nullptr);
  EXPECT_EQ(s->Group(2)->BehType(), 2);
  EXPECT_EQ(s->Group(2)->m_Mode, 2);
  EXPECT_EQ(s->m_RetreatGroup, 2);
  ASSERT_NE(s->m_Reports, nullptr);
  EXPECT_EQ(s->m_Reports->Actor(), enemy);
  ASSERT_NE(s->Group(0)->m_Plans, nullptr);
  EXPECT_EQ(s->Group(0)->m_Plans->m_Group, s->Group(0));
  int warnings = 0;
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next) ++warnings;
  EXPECT_EQ(warnings, 2);
  // The empty slot is the next group's.
  std::vector<ZMonster*> more{Bot("W")};
  EXPECT_EQ(AddAiGroup(bots, more, 3, 0), 1);
}

TEST_F(Section, AStoredSectorKeepsItsGroupsWithoutPlans) {
  Fill();
  const std::string text = Save();
  ZMonster* a = units[0];
  NewEmergencyPlan(a, nullptr, 5);
  Load(text, true);
  SideAi* s = AiSide(bots);
  ASSERT_EQ(s->GroupCount(), 3);
  for (int i : {0, 2}) {
    ASSERT_NE(s->Group(i), nullptr);
    EXPECT_EQ(s->Group(i)->m_Plans, nullptr);
    EXPECT_EQ(CountUnits(s->Group(i)->m_Units), 2);
  }
  EXPECT_EQ(s->m_Reports, nullptr);
  EXPECT_EQ(GlobalWarnings(), nullptr);
  EXPECT_EQ(a->m_Path.m_EmergencyPlan, nullptr);
}

TEST_F(Section, DamagedSectionsKeepWhatIsSound) {
  ZMonster* u = Bot("U");
  const std::string unit = "SL 1 0 0 0 " + std::to_string(u->GUMID) + " ";
  const std::string group = "0 1 2 " + unit + "-1 3 EndCPList ";
  struct Case {
    const char* what;
    std::string text;
    std::vector<bool> live;  // per slot of the bot side
    int retreat;
  } cases[] = {
      {"sound", "AISection Side Side Groups Side 0 Side 2 " + group + "Dead RetreatGroup 0", {true, false}, 0},
      {"a special group on a dead slot",
       "AISection Side Side Groups Side 0 Side 2 " + group + "Dead RetreatGroup 1",
       {true, false},
       -1},
      {"a special group past the table", "AISection Groups Side 0 Side 1 " + group + "NoWeaponGroup 9", {true}, -1},
      {"too many groups", "AISection Groups Side 0 Side 100000 " + group, {}, -1},
      {"a negative count", "AISection Groups Side 0 Side -4 " + group, {}, -1},
      {"more sides than the game",
       "AISection Groups Side 0 Side 1 " + group + "Side 1 " + group + "Side 1 " + group + "Side 1 " + group,
       {true},
       -1},
      {"the data ends in a group", "AISection Groups Side 0 Side 3 0 1", {false, false, false}, -1},
      {"nothing", "", {}, -1},
  };
  for (const Case& c : cases) {
    Load(c.text, false);
    SideAi* s = AiSide(bots);
    ASSERT_EQ(s->GroupCount(), int(c.live.size())) << c.what;
    for (std::size_t i = 0; i < c.live.size(); ++i) EXPECT_EQ(s->Group(int(i)) != nullptr, c.live[i]) << c.what;
    EXPECT_EQ(s->m_RetreatGroup, c.retreat) << c.what;
    EXPECT_EQ(s->m_NoWeaponGroup, -1) << c.what;
    // A stored sector's skip to the groups stops at the end of the data.
    Load(c.text.substr(0, c.text.size() / 2), true);
  }
}

// A plan record that reads into the record after it is of another form than
// its type's: it is dropped with a line naming it, and the reader goes on at
// the next record, so the plans after it and the group's own fields read right.
TEST_F(Section, APlanRecordNotOfItsTypesFormIsDroppedAndNamed) {
  ZMonster* u = Bot("U");
  const std::string unit = "SL 1 0 0 0 " + std::to_string(u->GUMID) + "\n";
  const std::string base = " 0 " + std::to_string(bots) + " 0 1 1 1 0\n";
  const std::string idle = "Plan 1" + base, calm = "Plan 16" + base;
  struct Case {
    const char* what;
    std::string plans;
    std::vector<int> kept;
    std::string logged;  // "" when nothing is
  } cases[] = {
      {"sound", idle + calm, {1, 16}, ""},
      // A zone plan's record without its zone fields reads into the next plan.
      {"a short zone plan",
       "Plan 3" + base + idle + calm,
       {1, 16},
       "AI plan of type 3 dropped (line 3): the record is not of its type's form"},
      {"a short zone plan under another",
       idle + "Plan 4" + base + calm,
       {1, 16},
       "AI plan of type 4 dropped (line 4): the record is not of its type's form"},
      {"a type that makes no plan", "Plan 15" + base + calm, {16}, "AI plan of type 15 dropped"},
  };
  for (const Case& c : cases) {
    const std::string text = "AISection Side Side Groups Side 0 Side 1\n0 1 2 " + unit + c.plans + "-1 2 EndCPList\n";
    g_logged.clear();
    const LogSink saved = CurrentLogSink();
    SetLogSink(&KeepLogLine);
    Load(text, false);
    SetLogSink(saved);
    AiGroup* g = FindAiGroup(bots, 0);
    ASSERT_NE(g, nullptr) << c.what;
    std::vector<int> kept;
    for (Plan* p = g->m_Plans; p; p = p->m_Next) kept.push_back(p->m_Type);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(g->BehType(), 2) << c.what << ": the group's fields after its plans";
    bool named = c.logged.empty();
    for (const std::string& line : g_logged) named = named || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ": " << (g_logged.empty() ? "" : g_logged.front());
    if (c.logged.empty()) EXPECT_TRUE(g_logged.empty()) << c.what << ": " << g_logged.front();
  }
}

}  // namespace
