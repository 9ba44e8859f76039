// The item on the cursor let go over pockets: placed, swapped, combined or
// refused, and the cursor's mode and item after each (the user-interface
// controller carries it; no actor, so nobody is charged).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "PocketTestSupport.h"
#include "core/HookTable.h"
#include "game/GameModes.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "inventory/pockets/TradeHooks.h"
#include "items/ItemHooks.h"
#include "ui/BasicController.h"
#include "ui/HeldItem.h"
#include "ui/UiRender.h"

namespace {

using namespace pockettest;

class HeldItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    SetItemHooks(&hooks_);
    SetUiController(nullptr);
    c_.SetMode(cmUserInterface, nullptr, false);
  }
  void TearDown() override {
    // Whatever a failed check left on the cursor.
    while (c_.Mode() == cmItemOnCursor) {
      if (HeldItem* h = c_.CursorItem()) delete h->item;
      if (!c_.PopMode()) break;
    }
    SetItemHooks(nullptr);
  }
  Item* Take(const char* key, Control* from = nullptr) {
    Item* item = NewItem(key);
    c_.TakeItem(item, from);
    return item;
  }
  Item* OnCursor() {
    HeldItem* h = c_.CursorItem();
    return h ? h->item : nullptr;
  }
  pockettest::ContainerItemHooks hooks_;
  BasicController& c_ = GetBasicController();
};

Item* Loaded(const char* key, int rounds) {
  Item* item = NewItem(key);
  if (item)
    for (int i = 0; i < rounds; ++i) item->AddRound(FindItemDef("5.56 Ball"));
  return item;
}

TEST_F(HeldItems, TakingPushesTheModeAndAPlacedDropPopsIt) {
  std::unique_ptr<PocketSet> belt(CreatePocketSet(pkBelt));
  PocketData* pocket = belt->FindPocket(PocketTypeByName("BeltPocketL"));
  ASSERT_NE(pocket, nullptr);
  Item* mag = Take("Falcon Magazine", pocket->m_Widget);
  EXPECT_EQ(c_.Mode(), cmItemOnCursor);
  EXPECT_EQ(c_.CursorItem()->source, pocket->m_Widget);
  ASSERT_TRUE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, false));
  EXPECT_EQ(c_.Mode(), cmUserInterface);
  EXPECT_EQ(pocket->m_Items, mag);
  c_.TakeItem(nullptr, nullptr);
  EXPECT_EQ(c_.Mode(), cmUserInterface) << "no item, no mode";
}

// A grenade let go over a magazine in a one-cell pocket: they change places.
TEST_F(HeldItems, AnItemInTheWayIsSwappedOntoTheCursor) {
  std::unique_ptr<PocketSet> belt(CreatePocketSet(pkBelt));
  PocketData* pocket = belt->FindPocket(PocketTypeByName("BeltPocketL"));
  Item* mag = NewItem("Falcon Magazine");
  ASSERT_EQ(pocket->PlaceItem(mag, 0, 0, false), mag);
  Item* grenade = Take("Defensive Hand Grenade M61");
  ASSERT_TRUE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, false));
  EXPECT_EQ(pocket->m_Items, grenade);
  EXPECT_EQ(c_.Mode(), cmItemOnCursor);
  EXPECT_EQ(OnCursor(), mag);
  EXPECT_EQ(c_.CursorItem()->source, pocket->CurrentWidget());
  EXPECT_FALSE(pocket->Contains(mag));
}

// The pocket's hint names the item on top after a drop; its text is made
// when the hint is shown, and stays the dropped item's after it leaves.
TEST_F(HeldItems, TheHintShowsTheDroppedItemsDescription) {
  std::unique_ptr<PocketSet> belt(CreatePocketSet(pkBelt));
  PocketData* pocket = belt->FindPocket(PocketTypeByName("BeltPocketL"));
  ASSERT_NE(pocket, nullptr);
  ASSERT_NE(pocket->m_Widget, nullptr);
  Item* mag = Take("Falcon Magazine");
  ASSERT_TRUE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, false));
  HintText* hint = pocket->m_Widget->m_Hint.get();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->Resolve());
  EXPECT_EQ(hint->m_Text, mag->GetDescription());
  // Swapped: the grenade's text, made again.
  Item* grenade = Take("Defensive Hand Grenade M61");
  ASSERT_TRUE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, false));
  ASSERT_EQ(OnCursor(), mag);
  ASSERT_NE(pocket->m_Widget->m_Hint, nullptr);
  ASSERT_TRUE(pocket->m_Widget->m_Hint->Resolve());
  const std::string text = grenade->GetDescription();
  EXPECT_EQ(pocket->m_Widget->m_Hint->m_Text, text);
  Item* gone = pocket->RemoveItem(grenade);
  ASSERT_EQ(gone, grenade);
  delete gone;
  ASSERT_TRUE(pocket->m_Widget->m_Hint->Resolve());
  EXPECT_EQ(pocket->m_Widget->m_Hint->m_Text, text);
  // The HUD's plain text over it; the next drop shows the dropped item again.
  pocket->SetHint(nullptr);
  EXPECT_EQ(pocket->m_Widget->m_Hint, nullptr);
  ASSERT_EQ(OnCursor(), mag);
  ASSERT_TRUE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, false));
  ASSERT_NE(pocket->m_Widget->m_Hint, nullptr);
  ASSERT_TRUE(pocket->m_Widget->m_Hint->Resolve());
  EXPECT_EQ(pocket->m_Widget->m_Hint->m_Text, mag->GetDescription());
}

struct Refusal {
  const char* name;
  const char* held;
  int pocketType;
  bool occupied;
  bool freeOnly;
  bool disabled;
};

class RefusedDrop : public HeldItems, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedDrop, LeavesTheItemOnTheCursor) {
  const Refusal& r = GetParam();
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  PocketData* pocket = doll->FindPocket(r.pocketType);
  ASSERT_NE(pocket, nullptr);
  pocket->m_Disabled = r.disabled;
  Item* occupant = nullptr;
  if (r.occupied) {
    occupant = NewItem("Bandage");
    ASSERT_EQ(pocket->PlaceItem(occupant, 0, 0, false), occupant);
  }
  Item* held = Take(r.held);
  EXPECT_FALSE(pocket->DropAtCell(&c_, 0, 0, nullptr, false, r.freeOnly)) << r.name;
  EXPECT_EQ(OnCursor(), held) << r.name;
  EXPECT_EQ(pocket->m_Items, occupant) << r.name;
  pocket->m_Disabled = false;
}

INSTANTIATE_TEST_SUITE_P(Pockets, RefusedDrop,
                         ::testing::Values(Refusal{"rules", "Falcon Magazine", ptBack, false, false, false},
                                           Refusal{"disabled", "Falcon Magazine", ptLegLeft, false, false, true},
                                           Refusal{"free only, taken", "Bandage", ptLegLeft, true, true, false},
                                           Refusal{"free only, taken slot", "Kestrel P9", ptHands, true, true, false}),
                         [](const ::testing::TestParamInfo<Refusal>& i) {
                           std::string s = i.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// A magazine onto the rifle in the hands: the rifle takes it and the
// magazine that was in it (a new rifle's is full) rides the cursor.
TEST_F(HeldItems, AMagazineDroppedOnTheRifleChangesPlacesWithItsOwn) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  PocketData* hands = doll->FindPocket(ptHands);
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(hands->PlaceItem(rifle, 0, 0, false), rifle);
  const int before = rifle->GetRounds();
  ASSERT_GT(before, 5);
  c_.TakeItem(Loaded("Falcon Magazine", 5), nullptr);
  ASSERT_TRUE(hands->DropAtCell(&c_, 0, 0, nullptr, false, false));
  EXPECT_EQ(hands->m_Items, rifle);
  EXPECT_EQ(rifle->GetRounds(), 5);
  ASSERT_EQ(c_.Mode(), cmItemOnCursor);
  EXPECT_EQ(OnCursor()->GetRounds(), before);
}

// The trade screen shown: the pockets ask its hooks (a combination
// repriced, the lists refreshed after the drop); a plug place gives no part
// off its item. Its defaults answer as on any other screen, counted and
// logged once.
struct TradeScreenActors : pockettest::DollActorHooks {
  ScreenId HudState() override { return ScreenId::Trade; }
};
struct RecordingTrade : TradeHooks {
  void RepriceItem(Item* item) override { repriced.push_back(item); }
  void RefreshAfterDrop(Item* held, PocketSet* owner) override { refreshed.push_back({held, owner}); }
  bool IsTradersPart(const PocketData*, const Item*) override { return ++partsAsked, false; }
  std::vector<Item*> repriced;
  std::vector<std::pair<Item*, PocketSet*>> refreshed;
  int partsAsked = 0;
};

TEST_F(HeldItems, OnTheTradeScreenTheTradeHooksAreAsked) {
  TradeScreenActors screen;
  SetActorHooks(&screen);
  RecordingTrade trade;
  SetTradeHooks(&trade);
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  PocketData* hands = doll->FindPocket(ptHands);
  Item* rifle = NewItem("Falcon AR");
  ASSERT_EQ(hands->PlaceItem(rifle, 0, 0, false), rifle);
  c_.TakeItem(Loaded("Falcon Magazine", 5), nullptr);
  ASSERT_TRUE(hands->DropAtCell(&c_, 0, 0, nullptr, false, false));
  EXPECT_EQ(trade.repriced, std::vector<Item*>{rifle});
  ASSERT_EQ(trade.refreshed.size(), 1u);
  EXPECT_EQ(trade.refreshed[0].first, OnCursor()) << "the rifle's old magazine";
  EXPECT_EQ(trade.refreshed[0].second, doll.get());
  delete OnCursor();
  c_.PopMode();

  std::unique_ptr<PocketSet> view(CreatePocketSet(pkInfoScreen));
  PocketData* plug = view->FindPocket(ptPlugPlace);
  ASSERT_NE(plug, nullptr);
  Item* light = NewItem("Tactical Light");
  ASSERT_EQ(plug->PlaceItem(light, 0, 0, false), light);
  EXPECT_FALSE(plug->Take(light));
  EXPECT_EQ(trade.partsAsked, 1);
  EXPECT_EQ(plug->m_Items, light);

  SetTradeHooks(nullptr);
  ForgetUnconnectedHooks();
  PocketData* leg = doll->FindPocket(ptLegLeft);
  for (int i = 0; i < 2; ++i) {
    Item* mag = Take("Falcon Magazine");
    ASSERT_TRUE(leg->DropAtCell(&c_, i, 0, nullptr, false, false));
    EXPECT_TRUE(leg->Contains(mag));
  }
  // Each drop asks for the trade lists again and shows the dropped item in
  // the information window.
  std::vector<std::string> answered;
  for (const UnconnectedHook& h : UnconnectedHooks())
    if (h.table == std::string("TradeHooks")) {
      EXPECT_EQ(h.count, 2) << h.hook;
      answered.push_back(h.hook);
    }
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"RefreshAfterDrop", "ShowItemInfo"}));
  SetActorHooks(nullptr);
}

// A set puts the item at its first free cell, whatever lies under the cursor.
TEST_F(HeldItems, ASetPutsTheItemWhereItFits) {
  std::unique_ptr<PocketSet> belt(CreatePocketSet(pkBelt));
  Item* first = NewItem("Falcon Magazine");
  ASSERT_EQ(belt->FindPocket(PocketTypeByName("BeltPocketL"))->PlaceItem(first, 0, 0, false), first);
  Item* mag = Take("Falcon Magazine");
  ASSERT_TRUE(belt->AutoPut(&c_));
  EXPECT_EQ(c_.Mode(), cmUserInterface);
  PocketData* where = belt->FindPocketOf(mag);
  ASSERT_NE(where, nullptr);
  EXPECT_NE(where->m_Type, PocketTypeByName("BeltPocketL"));
  EXPECT_EQ(belt->FindPocket(PocketTypeByName("BeltPocketL"))->m_Items, first);
  // A set with no room leaves it on the cursor.
  Item* vest = Take("Assault Vest");
  EXPECT_FALSE(belt->AutoPut(&c_));
  EXPECT_EQ(OnCursor(), vest);
}

// Let go over the screen's controls: the one the picture covers most that
// takes items.
TEST_F(HeldItems, TheDropTargetIsTheControlCoveredMost) {
  Control left, right, deaf;
  for (Control* c : {&left, &right, &deaf}) c->m_Width = c->m_Height = 40, c->m_UserFlags[0] = 1;
  left.m_X = 0, right.m_X = 40, deaf.m_X = 0;
  deaf.m_UserFlags[0] = 0;
  ControlLink l3{&deaf, nullptr}, l2{&right, &l3}, l1{&left, &l2};
  HeldItem h;
  h.width = h.height = 20;
  EXPECT_EQ(FindDropTarget(&l1, h, 45, 10), &right) << "wholly over the right one";
  EXPECT_EQ(FindDropTarget(&l1, h, 25, 10), &left) << "15 columns over the left, 5 over the right";
  EXPECT_EQ(FindDropTarget(&l1, h, 200, 10), nullptr);
  EXPECT_EQ(RectOverlapArea(0, 0, 10, 10, 10, 0, 5, 5), 0);
  EXPECT_EQ(RectOverlapArea(0, 0, 10, 10, 11, 0, 5, 5), -1);
}

}  // namespace
