// Travel orders away from the loaded level: an order to follow a character
// who is gone raises "can't go" once and goes; an order that cannot run
// yet stays unless another one of the pass ran; a death or a walk given
// for elsewhere becomes an order; quest groups' tasks reach every sector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "core/TextReader.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestGroups.h"
#include "quest/QuestSides.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "strategic/TravelOrders.h"

namespace {

struct QuietStrategicHooks : StrategicHooks {
  std::vector<ZMonster*> refreshed;
  void RefreshStoredRecord(ZMonster* a) override { refreshed.push_back(a); }
};

class TravelOrders : public ::testing::Test {
 protected:
  TravelOrders() {
    SetStrategicHooks(&hooks_);
    CreateStrategicWorld();
    StrategicWorld* w = TheStrategicWorld();
    w->Clear();
    const std::string text =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"Harbour\" "
        "Sector Name \"Dock\" Visible 1 Place \"Pier\" Type Quest Center 1 0 1 Size 1 1 1 "
        "Sector Name \"Hill\" Visible 1";
    TextReader r(text.data(), text.size(), false);
    w->ReadWorld(r);
    FreeQuestGroups();
  }
  ~TravelOrders() override {
    for (auto& e : GMList()) e->owned = false;
    FreeGMList();
    FreeDeadMonsterList();
    FreeQuestGroups();
    FreeKeyPlaces();
    FreeStrategicWorld();
    SetStrategicHooks(nullptr);
  }
  CharacterEntry* Add(const char* name, int sector) {
    ZMonster* a = actors_.Make(name, 0);
    a->GUMID = nextGumid_++;
    return AddCharacter(a, false, sector);
  }
  static std::string Types(const std::vector<SectorTask>& list) {
    std::string s;
    for (const SectorTask& t : list) s += char('0' + t.type);
    return s;
  }
  actortest::ActorWorld actors_;
  QuietStrategicHooks hooks_;
  int nextGumid_ = 700;
};

TEST_F(TravelOrders, APassKeepsWhatCannotRunUntilSomethingRan) {
  // No level is loaded: orders waiting for a sector, a character's level or
  // the player cannot run; 6 always does; 2 and 3 after someone gone drop.
  CharacterEntry* vos = Add("Vos", 1);
  CharacterEntry* dace = Add("Dace", 0);
  const KeyPlace* pier = FindKeyPlace("Pier");
  ASSERT_NE(pier, nullptr);
  const int gone = 9999;
  struct Case {
    std::vector<SectorTask> orders;
    const char* left;
  };
  const Case cases[] = {
      {{{toWalkToPlace, pier->id}, {toRunToCharacter, dace->GUMID}, {toDie, 0}}, "034"},
      {{{toWalkToPlace, pier->id}, {toNothing, 0}, {toDie, 0}, {toRunToPlace, pier->id}}, "0"},
      {{{toNothing, 0}, {toWalkToPlace, pier->id}}, ""},
      {{{toWalkToCharacter, gone}, {toDie, 0}}, "4"},  // dropped, but nothing ran
      {{{toDismiss, 0}, {toNothing, 0}, {toDismiss, 0}}, "5"},
      {{{42, 0}, {toDie, 0}}, "4"},  // an unknown type goes
      {{}, ""},
  };
  for (const Case& c : cases) {
    vos->orders = c.orders;
    RunTravelOrders(vos, vos->orders);
    EXPECT_EQ(Types(vos->orders), c.left) << Types(c.orders);
  }
}

TEST_F(TravelOrders, OrdersForElsewhereWaitOnTheCharacter) {
  CharacterEntry* vos = Add("Vos", 1);
  CharacterEntry* dace = Add("Dace", 0);
  vos->AddTask(toNothing, 0);
  GoToCharacter(*vos, *dace, true);
  ASSERT_EQ(vos->orders.size(), 1u);
  EXPECT_EQ(vos->orders[0].type, toRunToCharacter);
  EXPECT_EQ(vos->orders[0].data, dace->GUMID);
  GoToKeyPlace(*vos, *FindKeyPlace("Pier"), false);
  ASSERT_EQ(vos->orders.size(), 1u);
  EXPECT_EQ(vos->orders[0].type, toWalkToPlace);
  KillCharacter(*vos);
  ASSERT_EQ(vos->orders.size(), 1u);
  EXPECT_EQ(vos->orders[0].type, toDie);
  EXPECT_FALSE(vos->actor->IsDead());
  // Dismissed away from the player: the quest side now, the rest when the
  // player comes; the stored record is read back.
  DismissedQuestSide() = 1005;
  DismissCharacter(*dace);
  EXPECT_EQ(dace->actor->m_Identity.QuestSide, 1005);
  ASSERT_EQ(dace->orders.size(), 1u);
  EXPECT_EQ(dace->orders[0].type, toDismiss);
  EXPECT_EQ(hooks_.refreshed, std::vector<ZMonster*>{dace->actor});
  ResetDismissedQuestSide();
}

TEST_F(TravelOrders, AGroupsTaskReachesEverySectorUnlessOnce) {
  QuestGroup* g = NewQuestGroup();
  const int id = g->id;
  g->AddMember(12345);  // away from the level: nobody to kill here
  RunGroupTask7(id, true);
  EXPECT_EQ(FindQuestGroup(id)->CurrentState, 7);
  for (int i = 0; i < TheStrategicWorld()->SectorCount(); ++i)
    EXPECT_TRUE(TheStrategicWorld()->Sector(i)->tasks.empty());
  RunGroupTask7(id, false);
  for (int i = 0; i < TheStrategicWorld()->SectorCount(); ++i) {
    const auto& tasks = TheStrategicWorld()->Sector(i)->tasks;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].type, toKillGroup);
    EXPECT_EQ(tasks[0].data, id);
  }
  // A character of the group leaves it when it disbands; the group, empty,
  // goes.
  QuestGroup* h = NewQuestGroup();
  const int hid = h->id;
  CharacterEntry* vos = Add("Vos", -1);
  h->AddMember(vos->GUMID);
  RunGroupTask8(hid, false);
  EXPECT_EQ(FindQuestGroup(hid), nullptr);
  // A group that does not exist changes nothing.
  RunGroupTask7(424242, false);
}

}  // namespace
