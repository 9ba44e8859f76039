// The trade screen's desk on the demo folder's items, without mercenaries:
// what a shop puts on the desk and takes out of its market, the shelves,
// reserving and giving back a unit, merging equal offers, the prices from
// the player's side, the stash mode and a mode that trades nothing, and the
// commit that gives the desk back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PocketTestHooks.h"
#include "PocketTestSupport.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/trade/Economy.h"
#include "inventory/trade/TradeScreen.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "render/ScreenScale.h"
#include "support/GameTypeScope.h"
#include "ui/Control.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"

namespace {

using pockettest::Demo;
using pockettest::ItemPtr;
using pockettest::NewItem;

int TradeIdOf(const char* key) {
  const ItemDef* d = FindItemDef(key);
  return d ? d->Index : -1;
}

// The item rules' trade questions answered by the open screen, as the game does.
struct TradeItemHooks : pockettest::ContainerItemHooks {
  bool flag7 = false;
  bool TradeCanAfford(const Item* item) override { return ::TradeCanAfford(item); }
  void TradeBlink(int counter) override {
    if (TradeScreen* s = TheTradeScreen()) s->Blink(counter);
  }
  void TradeRecordSale(const Item* item, int count) override { ::TradeRecordSale(item, count); }
  void TradeRefreshValue(Item* item) override { ::TradeRefreshValue(item); }
  bool MarketPrices(const void* market, int id, float* sell, float* buy, float* sellFactor, float* buyFactor) override {
    return PlayerSidePrices(static_cast<const Market*>(market), id, sell, buy, sellFactor, buyFactor);
  }
  bool EconomyPricesOff() override { return TradePricesOff(); }
  bool GlobalTradeMode() override { return flag7; }
};

const char* const kStores = R"(
Item "Kestrel P9" 0.3 350
Item "Falcon AR" 0.6 2200
Item "Kestrel Magazine" 0.3 20
Item "Combat Helmet" 0.5 300
Shop ID 1 Name "Quartermaster" Factory_Production
  Item "Kestrel P9" 5 1
  Item "Falcon AR" 3 0
  Item "Kestrel Magazine" 4 1
  Item "Combat Helmet" 1 0
  Info "Stores"
)";

class TradeDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    SeedRandom(99);
    SetItemHooks(&hooks);
    auto e = std::make_unique<Economy>(ItemDefs().Count());
    TextReader r(kStores, std::char_traits<char>::length(kStores), false);
    ASSERT_EQ(e->LoadDefinition(r, ItemDefs()), 0);
    economy = e.get();
    InstallEconomy(std::move(e));
    market = economy->FindMarket("Quartermaster");
    ASSERT_NE(market, nullptr);
    pistol = TradeIdOf("Kestrel P9");
    rifle = TradeIdOf("Falcon AR");
    magazine = TradeIdOf("Kestrel Magazine");
    // Fixed numbers and offers: the week's draws do not decide the case.
    for (int id : {pistol, rifle, magazine}) {
      market->m_Number[std::size_t(id)] = 0;
      market->m_Offered[std::size_t(id)] = false;
    }
    market->m_Number[std::size_t(pistol)] = 5.4f;
    market->m_Offered[std::size_t(pistol)] = true;
    market->m_Number[std::size_t(rifle)] = 3;
    economy->SetMoney(100000);
  }
  void TearDown() override {
    screen.reset();
    InstallEconomy(nullptr);
    SetItemHooks(nullptr);
    TheTradeRequest() = TradeRequest{};
  }
  TradeScreen& Open(int mode = tmMarket) {
    TradeRequest& r = TheTradeRequest();
    r.shop = "Quartermaster";
    r.mode = mode;
    screen = std::make_unique<TradeScreen>();
    screen->EnsureInit();
    return *screen;
  }
  int CountOn(int shelf) const { return int(screen->m_Shelves[shelf]->Items().size()); }

  TradeItemHooks hooks;
  Economy* economy = nullptr;
  Market* market = nullptr;
  int pistol = -1, rifle = -1, magazine = -1;
  std::unique_ptr<TradeScreen> screen;
};

TEST_F(TradeDesk, TheOfferTakesEveryUnitAndShowsOnlyOfferedKinds) {
  TradeScreen& s = Open();
  ASSERT_EQ(s.m_Desk.size(), 1u);
  Item* stack = s.m_Desk[0];
  EXPECT_EQ(stack->This->Index, pistol);
  EXPECT_EQ(stack->State->Count, 5);
  EXPECT_TRUE(stack->State->m_ShopOwned());
  EXPECT_EQ(CountOn(0), 1);
  // The rifle is not on offer: its units stay in the market.
  EXPECT_FLOAT_EQ(market->m_Number[std::size_t(rifle)], 3.0f);
  EXPECT_NEAR(market->m_Number[std::size_t(pistol)], 0.4f, 1e-5f);
  // Untouched, the commit gives the desk's units back, targets and all.
  const float highTarget = market->m_HighTarget[std::size_t(pistol)];
  s.Commit();
  EXPECT_NEAR(market->m_Number[std::size_t(pistol)], 5.4f, 1e-4f);
  EXPECT_FLOAT_EQ(market->m_Number[std::size_t(rifle)], 3.0f);
  EXPECT_LT(market->m_HighTarget[std::size_t(pistol)], highTarget);
}

// A key the player sold comes back to the market offered, but it has no price: it stays off the desk
// rather than going for nothing.
TEST_F(TradeDesk, AnItemWithoutAPriceIsNeverOnTheDesk) {
  const int key = TradeIdOf("Depot Key");
  ASSERT_GE(key, 0);
  ASSERT_FALSE(economy->IsPriced(key));
  market->m_Number[std::size_t(key)] = 2;
  market->m_Offered[std::size_t(key)] = true;
  TradeScreen& s = Open();
  ASSERT_EQ(s.m_Desk.size(), 1u);
  EXPECT_EQ(s.m_Desk[0]->This->Index, pistol);
  EXPECT_FLOAT_EQ(market->m_Number[std::size_t(key)], 2.0f);
}

TEST_F(TradeDesk, ReservingOneOfFiveSplitsTheStackAndGivingItBackMergesIt) {
  TradeScreen& s = Open();
  Item* stack = s.FindDeskStack("Kestrel P9", true);
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(s.ReserveUnit(stack));
  ASSERT_EQ(s.m_Desk.size(), 2u);
  Item* offer = s.FindDeskStack("Kestrel P9", true);
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->State->Count, 4);
  EXPECT_EQ(CountOn(0), 1);
  EXPECT_EQ(CountOn(4), 1);
  EXPECT_GT(s.m_Tabs[4]->m_BlinkTimeLeft, 0.0f);
  // A reserved unit is owed: the balance is its price, negative.
  Item* reserved = s.m_Shelves[4]->Items()[0].stack;
  EXPECT_TRUE(reserved->State->m_Reserved());
  EXPECT_NEAR(s.m_Balance, -reserved->State->m_Price(), 0.5f);
  EXPECT_LT(s.m_Balance, 0.0f);
  ASSERT_TRUE(s.ReserveUnit(reserved));
  ASSERT_EQ(s.m_Desk.size(), 1u);
  EXPECT_EQ(s.m_Desk[0]->State->Count, 5);
  EXPECT_FLOAT_EQ(s.m_Balance, 0.0f);
}

TEST_F(TradeDesk, AUnitThePlayerCannotPayForIsNotReserved) {
  economy->SetMoney(10);
  TradeScreen& s = Open();
  EXPECT_FALSE(s.ReserveUnit(s.FindDeskStack("Kestrel P9", true)));
  EXPECT_EQ(s.m_Desk.size(), 1u);
  EXPECT_EQ(CountOn(4), 0);
}

// A press on a stack the player cannot pay for takes nothing and reserves
// nothing: the information window opens on it instead.
TEST_F(TradeDesk, APressOnAStackThePlayerCannotPayForShowsItsInformation) {
  economy->SetMoney(10);
  TradeScreen& s = Open();
  Item* stack = s.FindDeskStack("Kestrel P9", true);
  ASSERT_NE(stack, nullptr);
  int x = -1, y = -1;
  for (int py = s.m_Desk_->m_Y; py < s.m_Desk_->m_Y + s.m_Desk_->m_Height && x < 0; ++py)
    for (int px = s.m_Desk_->m_X; px < s.m_Desk_->m_X + s.m_Desk_->m_Width && x < 0; ++px)
      if (const ShelfItem* under = s.StackAt(px, py); under && under->stack == stack) x = px, y = py;
  ASSERT_GE(x, 0);
  ASSERT_NE(s.m_Info, nullptr);
  for (bool shift : {false, true}) {
    s.m_Info->Close();
    ASSERT_FALSE(s.m_Info->IsShown());
    s.DeskPress(x, y, shift);
    EXPECT_TRUE(s.m_Info->IsShown()) << "shift " << shift;
    EXPECT_EQ(s.m_Info->m_Item, stack);
    EXPECT_EQ(stack->State->Count, 5);
    EXPECT_EQ(CountOn(4), 0) << "nothing bought or reserved";
    EXPECT_EQ(s.m_Balance, 0.0f);
  }
}

TEST_F(TradeDesk, TwoEqualOffersOfThePlayerMergeOnTheSoldShelf) {
  TradeScreen& s = Open();
  for (int n = 0; n < 2; ++n) {
    Item* own = NewItem("Kestrel Magazine");
    own->CreateState(false);
    own->MarkPutOnDesk();
    s.AddToDesk(own);
  }
  ASSERT_EQ(CountOn(5), 1);
  const Item* sold = s.m_Shelves[5]->Items()[0].stack;
  EXPECT_EQ(sold->State->Count, 2);
  EXPECT_TRUE(sold->State->m_Sold());
  EXPECT_GT(s.m_Tabs[5]->m_BlinkTimeLeft, 0.0f);
  // Sold units are paid to the player.
  EXPECT_GT(s.m_Balance, 0.0f);
}

// Cancel gives the shop's stacks back but no offer of the player: the
// pockets were restored, so nothing was sold, counted or announced. The
// quest layer turns full logging on around every event it runs.
TEST_F(TradeDesk, CancelSellsNothingOfThePlayersAndRaisesNoKeyEvent) {
  GameTypeScope campaign(GameKind::Campaign);
  TradeScreen& s = Open();
  const int key = TradeIdOf("Depot Key");
  ASSERT_GE(key, 0);
  market->m_Offered[std::size_t(key)] = false;
  market->m_Offered[std::size_t(magazine)] = false;
  Item* sold = NewItem("Depot Key");
  sold->CreateState(false);
  sold->MarkPutOnDesk();
  s.AddToDesk(sold);
  Item* offered = NewItem("Kestrel Magazine");
  offered->CreateState(false);
  offered->State->m_OfferedFromPocket() = 1;
  s.AddToDesk(offered);
  const float pistolsBefore = market->m_Number[std::size_t(pistol)];
  const bool verbose = VerboseLogging;
  VerboseLogging = false;
  ASSERT_TRUE(s.PressCancel(false));
  EXPECT_FALSE(VerboseLogging) << "a quest event ran";
  VerboseLogging = verbose;
  for (int id : {key, magazine}) {
    EXPECT_EQ(economy->m_SoldCount[std::size_t(id)], 0) << id;
    EXPECT_FALSE(market->m_Offered[std::size_t(id)]) << id;
  }
  // The shop's own pistols went back to its market.
  EXPECT_GT(market->m_Number[std::size_t(pistol)], pistolsBefore);
  EXPECT_TRUE(s.m_Desk.empty());
}

// The shop sells at its high price times the sell factor; it buys the
// player's items at its low price times the buy factor (the high one under
// difficulty rule 7).
TEST_F(TradeDesk, PricesAreNamedFromThePlayersSide) {
  TheTradeRequest().buyFactor = 0.5f;
  TheTradeRequest().sellFactor = 2.0f;
  TradeScreen& s = Open();
  // A helmet: no contents add to its price.
  const std::size_t i = std::size_t(TradeIdOf("Combat Helmet"));
  const float high = market->m_HighPrice[i], low = market->m_LowPrice[i];
  ASSERT_GT(high, low);
  ItemPtr shops(NewItem("Combat Helmet"));
  s.AddShopItem(shops.get(), 1);
  EXPECT_FLOAT_EQ(shops->State->m_Price(), std::trunc(high * 2.0f) * shops->GetConditionRatio());
  ItemPtr own(NewItem("Combat Helmet"));
  own->CreateState(false);
  s.StorePrice(own.get());
  EXPECT_FLOAT_EQ(own->State->m_Price(), std::trunc(low * 0.5f) * own->GetConditionRatio());
  hooks.flag7 = true;
  s.StorePrice(own.get());
  EXPECT_FLOAT_EQ(own->State->m_Price(), std::trunc(high * 2.0f) * own->GetConditionRatio());
}

TEST_F(TradeDesk, TheStashTradesWithoutMoneyAndKeepsWhatIsLeft) {
  market->m_Stock = NewItem("Falcon AR");
  market->m_Stock->next = NewItem("Kestrel Magazine");
  economy->SetMoney(0);
  TradeScreen& s = Open(tmStash);
  ASSERT_EQ(s.m_Desk.size(), 2u);
  const float before = market->m_Number[std::size_t(pistol)];
  Item* rifleStack = s.FindDeskStack("Falcon AR", true);
  ASSERT_NE(rifleStack, nullptr);
  EXPECT_FLOAT_EQ(rifleStack->State->m_Price(), 0.0f);
  EXPECT_TRUE(s.CanAfford(rifleStack));
  ASSERT_TRUE(s.ReserveUnit(rifleStack));
  EXPECT_FLOAT_EQ(s.m_Balance, 0.0f);
  // The reserved rifle is taken away; the stash keeps the magazine only.
  Item* reserved = s.m_Shelves[4]->Items()[0].stack;
  std::erase(s.m_Desk, reserved);
  delete reserved;
  s.Commit();
  ASSERT_NE(market->m_Stock, nullptr);
  EXPECT_EQ(market->m_Stock->This->Name, "Kestrel Magazine");
  EXPECT_EQ(market->m_Stock->next, nullptr);
  EXPECT_FLOAT_EQ(market->m_Number[std::size_t(pistol)], before);
}

TEST_F(TradeDesk, AnotherModeShowsAnEmptyDeskAndNoPrices) {
  TradeScreen& s = Open(2);
  EXPECT_TRUE(s.m_Desk.empty());
  EXPECT_TRUE(TradePricesOff());
  ItemPtr own(NewItem("Falcon AR"));
  own->CreateState(false);
  s.StorePrice(own.get());
  EXPECT_FLOAT_EQ(own->State->m_Price(), 0.0f);
}

// The trader text box: a text of the request is shown as it is; without one,
// the shop's own words; without a shop, the request's text alone.
TEST_F(TradeDesk, TheTraderTextBoxShowsTheRequestsTextOrTheShops) {
  struct Case {
    const char* shop;
    const char* trader;
    const char* shown;  // null: the box stays empty
  };
  for (const Case& c :
       {Case{"Quartermaster", "Price are very low", "Price are very low"}, Case{"Quartermaster", "", "Stores"},
        Case{"Nowhere", "Closed today", "Closed today"}, Case{"Nowhere", "", nullptr}}) {
    TradeRequest& r = TheTradeRequest();
    r.shop = c.shop;
    r.trader = c.trader;
    r.mode = tmMarket;
    screen = std::make_unique<TradeScreen>();
    screen->EnsureInit();
    const TextList& box = *screen->m_TraderText;
    if (!c.shown) {
      EXPECT_EQ(box.Count(), 0) << c.shop;
    } else {
      ASSERT_EQ(box.Count(), 1) << c.shop << " " << c.trader;
      EXPECT_EQ(box.EntryText(0), c.shown);
    }
    EXPECT_TRUE(screen->m_TraderName.empty()) << "no actor is named " << c.trader;
    screen.reset();
  }
}

struct ShelfCase {
  const char* name;
  const char* key;
  int mark;  // trade flag set first, -1 none
  int shelf;
};

class TradeShelves : public ::testing::TestWithParam<ShelfCase> {};

TEST_P(TradeShelves, EachStackGoesToItsShelf) {
  ASSERT_TRUE(Demo().ok);
  const ShelfCase& c = GetParam();
  ItemPtr item(NewItem(c.key));
  ASSERT_NE(item, nullptr);
  item->CreateState(c.mark == 4);
  if (c.mark >= 0) item->State->TradeFlags[c.mark] = 1;
  EXPECT_EQ(ShelfOf(item.get(), -1), c.shelf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TradeShelves,
    ::testing::Values(ShelfCase{"Weapon", "Falcon AR", 4, 0}, ShelfCase{"Grenade", "Defensive Hand Grenade M61", 4, 2},
                      ShelfCase{"Magazine", "Kestrel Magazine", 4, 1}, ShelfCase{"Scope", "Longbow Scope", 4, 2},
                      ShelfCase{"Helmet", "Combat Helmet", 4, 3}, ShelfCase{"Bought", "Falcon AR", 0, 4},
                      ShelfCase{"Reserved", "Kestrel Magazine", 2, 4}, ShelfCase{"Sold", "Falcon AR", 1, 5},
                      ShelfCase{"Offered", "Combat Helmet", 3, 5}),
    [](const ::testing::TestParamInfo<ShelfCase>& i) { return std::string(i.param.name); });

struct TradeTextCase {
  const char* name;
  int count;
  float price;
  bool market;
  const char* countText;
  const char* priceText;
};

class TradeTexts : public ::testing::TestWithParam<TradeTextCase> {};

TEST_P(TradeTexts, CountAndPriceOfAStack) {
  ASSERT_TRUE(Demo().ok);
  const TradeTextCase& c = GetParam();
  ItemPtr item(NewItem("Kestrel Magazine"));
  item->CreateState(true);
  item->State->Count = c.count;
  item->State->m_Price() = c.price;
  const ItemTradeTexts t = ItemTradeTextsOf(item.get(), c.market);
  EXPECT_STREQ(t.count, c.countText);
  if (c.market) {
    EXPECT_STREQ(t.price, c.priceText);
  } else {
    // Other modes tell the weight in whole kilograms.
    EXPECT_EQ(std::string(t.price).rfind(std::to_string(item->This->Weight / 1000), 0), 0u) << t.price;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TradeTexts,
                         ::testing::Values(TradeTextCase{"OneShowsNoCount", 1, 12.7f, true, "", "12$"},
                                           TradeTextCase{"ManyShowsTheCount", 150, 0.46f, true, ">99", "0.5$"},
                                           TradeTextCase{"NinetyNine", 99, 0.005f, true, "99", ""},
                                           TradeTextCase{"StashShowsWeight", 2, 5.0f, false, "2", ""}),
                         [](const ::testing::TestParamInfo<TradeTextCase>& i) { return std::string(i.param.name); });

TEST_F(TradeDesk, TheDeskHintWaitsForATenthOfASecondOnOneStack) {
  market->m_Offered[std::size_t(rifle)] = true;
  TradeScreen& s = Open();
  Item* pistolStack = s.FindDeskStack("Kestrel P9", true);
  Item* rifleStack = s.FindDeskStack("Falcon AR", true);
  ASSERT_NE(pistolStack, nullptr);
  ASSERT_NE(rifleStack, nullptr);
  auto hint = [&] { return s.m_Desk_->m_Hint ? s.m_Desk_->m_Hint->Format() : std::string(); };
  // 0.06 s on the pistol, then the rifle: the rest starts again.
  s.HoverDesk(pistolStack, 0.03f);
  s.HoverDesk(pistolStack, 0.03f);
  s.HoverDesk(rifleStack, 0.03f);
  s.HoverDesk(rifleStack, 0.06f);
  EXPECT_EQ(hint(), "") << "shown before resting a tenth of a second on one stack";
  s.HoverDesk(rifleStack, 0.05f);
  EXPECT_EQ(hint(), rifleStack->GetDescription());
  // Staying keeps it; off the stacks clears it at once.
  s.HoverDesk(rifleStack, 1.0f);
  EXPECT_EQ(hint(), rifleStack->GetDescription());
  s.HoverDesk(nullptr, 0.0f);
  EXPECT_EQ(hint(), "");
  // Back on the pistol: again only after the rest.
  s.HoverDesk(pistolStack, 0.05f);
  s.HoverDesk(pistolStack, 0.05f);
  EXPECT_EQ(hint(), "");
  s.HoverDesk(pistolStack, 0.05f);
  EXPECT_EQ(hint(), pistolStack->GetDescription());
}

TEST(TradeGrid, AnItemInTheWayIsAnsweredAndTheBoundsHoldUnlessAnywhere) {
  ASSERT_TRUE(Demo().ok);
  PocketGrid grid(16, 21);
  Item* a = NewItem("Kestrel P9");
  ASSERT_EQ(grid.Place(0, 0, a, a, false), a);
  ItemPtr b(NewItem("Kestrel P9"));
  EXPECT_EQ(grid.Place(0, 0, b.get(), b.get(), false), a);
  EXPECT_EQ(grid.Place(16, 0, b.get(), b.get(), false), nullptr);
  EXPECT_EQ(grid.Place(0, -1, b.get(), b.get(), false), nullptr);
  Item* c = NewItem("Kestrel P9");
  EXPECT_EQ(grid.Place(16, 0, c, c, true), c);
  EXPECT_EQ(grid.At(16, 0)->item, c);
  EXPECT_EQ(grid.Items().size(), 2u);
}

// The desk scrolls by whole rows and glides to the new row: the scroller's
// step picks the nearest row, the shown shelf slides there in 0.1 s, and a
// press finds what the player sees at that moment.
TEST_F(TradeDesk, TheDeskScrollsByRowsAndGlidesToThem) {
  TradeScreen& s = Open();
  Item* stack = s.FindDeskStack("Kestrel P9", true);
  ASSERT_NE(stack, nullptr);
  // A stack far down the shelf makes it taller than the desk.
  Item* far = stack->Clone(0, false);
  far->next = nullptr;
  far->SetState(stack->State);
  ASSERT_EQ(s.m_Shelves[0]->Place(0, 40, far, stack, true), far);
  s.SelectTab(0);
  ASSERT_FALSE(s.m_Scroller->IsHidden());
  const float cell = 23.0f * UiScaleY();
  EXPECT_EQ(s.FirstVisibleRow(), 0);
  EXPECT_EQ(s.m_Scroll.shown, 0.0f);
  // One arrow step (25 scaled pixels) is the nearest row, 1.
  s.m_Scroller->ScrollBy(-s.m_Scroller->m_ArrowStep);
  EXPECT_EQ(s.FirstVisibleRow(), 1);
  s.StepScroll(0.05f);
  EXPECT_NEAR(s.m_Scroll.shown, 0.5f * cell, 1e-3f) << "half way after 0.05 s";
  s.StepScroll(0.05f);
  s.StepScroll(0.05f);
  EXPECT_FLOAT_EQ(s.m_Scroll.shown, cell);
  EXPECT_EQ(s.m_Scroll.glide.rate, 0.0f) << "the glide ends at the row";
  // To the end: the last row shows, a press there finds the far stack only
  // once the shelf has glided.
  s.m_Scroller->ScrollBy(-1e6f);
  const int last = s.FirstVisibleRow();
  const int visible = int(float(s.m_Desk_->m_Height) / cell);
  EXPECT_GE(last + visible, 41) << "the far stack's row stays out of reach";
  const int x = s.m_Desk_->m_X + 1, y = s.m_Desk_->m_Y + int((float(40 - last) + 0.5f) * cell);
  const ShelfItem* before = s.StackAt(x, y);
  EXPECT_TRUE(before == nullptr || before->item != far);
  for (int f = 0; f < 10; ++f) s.StepScroll(0.05f);
  const ShelfItem* after = s.StackAt(x, y);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->item, far);
  // Another shelf starts at its top, without a glide.
  s.SelectTab(1);
  EXPECT_EQ(s.m_Scroll.shown, 0.0f);
  EXPECT_EQ(s.m_Scroll.glide.rate, 0.0f);
}

// The week's figures under the balance button: the heading and the total
// stand out from the three figures; the total is income + trade - expenses.
TEST_F(TradeDesk, TheBalanceDetailsListTheWeeksFiguresAndTheirTotal) {
  economy->m_ScriptIncome = 1200;
  economy->m_ScriptExpenses = 300;
  economy->m_TradeBalance = -450.75f;
  const std::vector<BalanceLine> lines = BalanceDetailLines(*economy);
  ASSERT_EQ(lines.size(), 5u);
  const std::string texts[] = {GetLocalString(484, "?"), GetLocalString(485, "?") + std::string(" 1200$"),
                               GetLocalString(486, "?") + std::string(" 300$"),
                               GetLocalString(487, "?") + std::string(" -450$"),
                               GetLocalString(488, "?") + std::string(" 449$")};
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].text, texts[k]) << k;
  EXPECT_EQ(lines[0].colour, lines[4].colour);
  for (std::size_t k : {1u, 2u, 3u}) {
    EXPECT_EQ(lines[k].colour, lines[1].colour);
    EXPECT_NE(lines[k].colour, lines[0].colour) << "a figure looks like the heading";
  }
}

struct ReachCase {
  const char* name;
  Vec3 member;
  bool takesPart;
};

class TradeReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(TradeReach, OnlyMembersCloserThanFifteenUnitsTakePart) {
  const Vec3 point{-17, 0.25f, 11.5f};
  const ReachCase& c = GetParam();
  EXPECT_EQ(TradeReaches(point + c.member, point), c.takesPart);
}

INSTANTIATE_TEST_SUITE_P(TradeDesk, TradeReach,
                         ::testing::Values(ReachCase{"AtThePoint", {0, 0, 0}, true},
                                           ReachCase{"JustInside", {14.99f, 0, 0}, true},
                                           ReachCase{"ExactlyFifteenAlongX", {15, 0, 0}, false},
                                           ReachCase{"ExactlyFifteenOnADiagonal", {9, 0, -12}, false},
                                           ReachCase{"FifteenCountsHeightToo", {0, 9, 12}, false},
                                           ReachCase{"Beyond", {0, 0, 40}, false}),
                         [](const ::testing::TestParamInfo<ReachCase>& i) { return std::string(i.param.name); });

}  // namespace
