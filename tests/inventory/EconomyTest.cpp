// The economy on the demo folder's item definitions: price levels, the
// daily and weekly drift, units taken and given back, the save block, the
// quest functions and the money text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "PocketTestSupport.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/trade/Economy.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "support/GameTypeScope.h"

namespace {

using pockettest::Demo;

// Gives -1 for an unknown key. The tests cast the result to std::size_t for indexing, where -1
// would become a huge index, so pass keys the demo folder defines.
int IdOf(const char* key) {
  const ItemDef* d = FindItemDef(key);
  return d ? d->Index : -1;
}

// Reads the definition from memory into an economy sized for every item definition.
// LoadDefinition's return value is the number of problems found; it goes out through the pointer
// if one is given, so tests that don't ask for it also run with bad lines.
std::unique_ptr<Economy> MakeEconomy(const std::string& text, int* problems = nullptr) {
  auto e = std::make_unique<Economy>(ItemDefs().Count());
  TextReader r(text.data(), text.size(), false);
  const int p = e->LoadDefinition(r, ItemDefs());
  if (problems) *problems = p;
  return e;
}

// The save text serves as a snapshot of the whole economy: equal texts before and after a call
// mean that nothing Save writes has changed. The writer is closed before the string is handed
// back.
std::string SaveText(const Economy& e) {
  std::string text;
  TextWriter w(&text);
  e.Save(w);
  w.Close();
  return text;
}

// The state has to be created before its trade flags can be set. Flag 1 marks the unit as sold by
// the player. The callers hold the result in an ItemPtr and may record the same unit many times.
Item* SoldUnit(const char* key, bool byPlayer) {
  Item* item = pockettest::NewItem(key);
  item->CreateState(false);
  item->State->TradeFlags[1] = byPlayer ? 1 : 0;
  return item;
}

// An item line gives rarity, then price; a line inside a shop gives the number of units, then the
// chance to be offered. The negative rarity of the Anvil MG is deliberate: it leaves the item
// unpriced and counts as one problem.
const char* const kTwoShops = R"(
Item "Kestrel P9" 1 100
Item "Falcon AR" 0.5 2000
Item "Anvil MG" -1 4000
Shop ID 1 Name "Quartermaster" Factory_Production
  Item "Kestrel P9" 10 1
  Item "Falcon AR" 4 0
  Info "Stores"
Shop ID 2 Name "Harbour" Factory_Production
  Item "Kestrel P9" 2 0.3
)";

class EconomyTest : public ::testing::Test {
 protected:
  // The fixed seed makes the weekly offer draws repeat from run to run; the counted ranges in
  // EconomyOffers rely on that.
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    SeedRandom(1234);
  }
};

// The expected levels fit high = price x (1 + rarity) and low = 0.7 x price x rarity. At price
// 100, rarity 1 gives 200 and 70, rarity 0.5 gives 150 and 35. Price 0 with rarity 0 still counts
// as priced, so a zero level alone doesn't tell an unpriced item.
struct LevelCase {
  const char* name;
  const char* line;  // the item's line of the definition; empty: not listed
  bool priced;
  float high, low;
};

class EconomyLevels : public EconomyTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(EconomyLevels, BaseLevelsStartTheShopsPrices) {
  const LevelCase& c = GetParam();
  // The shop lists the pistol with chance 1 in every case, so an item that isn't offered can only
  // be missing because it has no price.
  const std::string text = std::string(c.line) + "\nShop ID 7 Name \"S\" Factory_Production Item \"Kestrel P9\" 1 1\n";
  auto e = MakeEconomy(text);
  const int id = IdOf("Kestrel P9");
  ASSERT_GT(id, 0);
  EXPECT_EQ(e->IsPriced(id), c.priced);
  const Market* m = e->FindMarket("S");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->m_HighPrice[std::size_t(id)], c.high);
  EXPECT_FLOAT_EQ(m->m_LowPrice[std::size_t(id)], c.low);
  // Targets start equal to the prices, which leaves the daily drift nothing to move until a trade
  // shifts a target.
  EXPECT_FLOAT_EQ(m->m_HighTarget[std::size_t(id)], c.high);
  EXPECT_FLOAT_EQ(m->m_LowTarget[std::size_t(id)], c.low);
  // An unpriced item is never offered, whatever its chance.
  if (!c.priced) {
    EXPECT_FALSE(m->m_Offered[std::size_t(id)]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EconomyLevels,
    ::testing::Values(LevelCase{"PriceHundredRarityOne", "Item \"Kestrel P9\" 1 100", true, 200, 70},
                      LevelCase{"HalfRare", "Item \"Kestrel P9\" 0.5 100", true, 150, 35},
                      LevelCase{"Free", "Item \"Kestrel P9\" 0 0", true, 0, 0}, LevelCase{"NotListed", "", false, 0, 0},
                      LevelCase{"NegativePrice", "Item \"Kestrel P9\" 1 -5", false, 0, 0},
                      LevelCase{"NegativeRarity", "Item \"Kestrel P9\" -0.5 100", false, 0, 0},
                      LevelCase{"NotANumber", "Item \"Kestrel P9\" nan 100", false, 0, 0},
                      LevelCase{"Infinite", "Item \"Kestrel P9\" 1 inf", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each shop read goes to the head of the list, so Harbour, second in the text, comes first. The
// appended item line falls under Harbour as the last open shop.
TEST_F(EconomyTest, DefinitionReadsShopsNewestFirstAndCountsProblems) {
  int problems = 0;
  auto e = MakeEconomy(std::string(kTwoShops) + "Item \"No Such Thing\" 1 1\n", &problems);
  // The negative rarity and the unknown item of the last shop.
  EXPECT_EQ(problems, 2);
  ASSERT_EQ(e->MarketCount(), 2);
  EXPECT_EQ(e->m_Markets->m_Name, "Harbour");
  EXPECT_EQ(e->m_Markets->m_Next->m_Name, "Quartermaster");
  const Market* q = e->FindMarket("Quartermaster");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_Info, "Stores");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  // The one number of the shop's item line, here 10, starts four fields: the current number, its
  // target, the long-term number and the production.
  EXPECT_FLOAT_EQ(q->m_Number[k], 10);
  EXPECT_FLOAT_EQ(q->m_NumberTarget[k], 10);
  EXPECT_FLOAT_EQ(q->m_LongTermNumber[k], 10);
  EXPECT_FLOAT_EQ(q->m_Production[k], 10);
  // The weekly update ran at creation: chance 1 offers, 0 does not.
  EXPECT_TRUE(q->m_Offered[k]);
  EXPECT_FALSE(q->m_Offered[std::size_t(IdOf("Falcon AR"))]);
  EXPECT_EQ(e->GetMoney(), 0);
}

// The first step stops one short of a week, the second passes it by 4. Both timers must then read
// 0 and not 4, and the third step of 5 counts from there.
TEST_F(EconomyTest, AStepPastTheWeekRunsOneWeeklyUpdateAndDropsTheExcess) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const std::size_t f = std::size_t(IdOf("Falcon AR"));
  e->Update(kEconomyWeek - 1);
  // Set between the two steps, so that the zero checked below can come only from the weekly
  // update.
  e->m_TradeBalance = 5;
  q->m_Offered[f] = true;  // chance 0: the next weekly update takes it back
  e->Update(5);
  EXPECT_EQ(e->m_WeekTimer, 0.0f);
  EXPECT_EQ(q->m_WeekTimer, 0.0f);
  EXPECT_EQ(e->m_TradeBalance, 0.0f);
  EXPECT_FALSE(q->m_Offered[f]);
  e->Update(5);
  EXPECT_FLOAT_EQ(e->m_WeekTimer, 5);
}

// Negative, NaN and infinite steps must leave the save text unchanged, timers and prices included.
// One NaN added to a timer would stay in it for good.
TEST_F(EconomyTest, BadStepsAreIgnored) {
  auto e = MakeEconomy(kTwoShops);
  const std::string before = SaveText(*e);
  for (float dt : {-1.0f, NAN, INFINITY, -INFINITY}) e->Update(dt);
  EXPECT_EQ(SaveText(*e), before);
}

// Both bounds are inclusive. Chance 0.3 is expected on about 30 weeks of 100, and 18 to 42 leaves
// 12 either way; chances 0 and 1 allow no spread at all.
struct OfferCase {
  float chance;
  int atLeast, atMost;  // weeks of 100
};

class EconomyOffers : public EconomyTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(EconomyOffers, OfferChanceDecidesTheWeeksOnOffer) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  // Replaces the chance read from the definition. The offer drawn at creation doesn't matter,
  // since the loop looks at the flag only after a new weekly draw.
  q->m_OfferChance[k] = GetParam().chance;
  int weeks = 0;
  for (int w = 0; w < 100; ++w) {
    q->WeeklyUpdate();
    weeks += q->m_Offered[k] ? 1 : 0;
  }
  EXPECT_GE(weeks, GetParam().atLeast);
  EXPECT_LE(weeks, GetParam().atMost);
}

INSTANTIATE_TEST_SUITE_P(Cases, EconomyOffers,
                         ::testing::Values(OfferCase{0.0f, 0, 0}, OfferCase{0.3f, 18, 42}, OfferCase{1.0f, 100, 100}));

// Starts from 10 units with targets 200 and 70. The first call raises the targets to 210 and 71.5;
// the sales afterwards push them down until the floors hold.
TEST_F(EconomyTest, TakingAUnitRaisesTheTargetsAndGivingItBackLowersThem) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const int id = IdOf("Kestrel P9");
  const std::size_t k = std::size_t(id);
  const float high = q->m_HighTarget[k], low = q->m_LowTarget[k], number = q->m_Number[k];
  q->TakeUnit(id, true);
  // (MAX - 1) x A x B x UP = 10, (1 - MIN) x A x B x DOWN = 1.5.
  EXPECT_FLOAT_EQ(q->m_HighTarget[k], high + 10);
  EXPECT_FLOAT_EQ(q->m_LowTarget[k], low + 1.5f);
  EXPECT_FLOAT_EQ(q->m_Number[k], number - 1);
  // With false the unit doesn't come out of the current number, which stays at 9, but the number
  // target still falls: 8 after both calls.
  q->TakeUnit(id, false);
  EXPECT_FLOAT_EQ(q->m_Number[k], number - 1);
  EXPECT_FLOAT_EQ(q->m_NumberTarget[k], number - 2);

  pockettest::ItemPtr unit(SoldUnit("Kestrel P9", true));
  // A hundred sales are enough to reach both floors. Each adds one unit to the number, so 9
  // becomes 109, which is the starting 10 plus 99.
  for (int n = 0; n < 100; ++n) q->RecordSale(unit.get(), true);
  // Never below MIN x A and 0.
  EXPECT_FLOAT_EQ(q->m_HighTarget[k], 70);
  EXPECT_FLOAT_EQ(q->m_LowTarget[k], 0);
  EXPECT_FLOAT_EQ(q->m_Number[k], number + 99);
  EXPECT_TRUE(q->m_Offered[k]);
}

// The Anvil MG has no valid price and stands in neither shop. Taking and selling it must not build
// up price targets from nothing, and after the weekly update it isn't on offer, though the player
// sold one.
TEST_F(EconomyTest, UnpricedItemsKeepTheirTargets) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const int id = IdOf("Anvil MG");
  const std::size_t k = std::size_t(id);
  q->TakeUnit(id, true);
  pockettest::ItemPtr unit(SoldUnit("Anvil MG", true));
  q->RecordSale(unit.get(), true);
  q->WeeklyUpdate();
  EXPECT_EQ(q->m_HighTarget[k], 0.0f);
  EXPECT_EQ(q->m_LowTarget[k], 0.0f);
  EXPECT_FALSE(q->m_Offered[k]);
}

// The sold count belongs to the economy and not to a market: units sold at Quartermaster end the
// production at Harbour too. The 40 sales without the player's mark come first and must leave the
// count at 0.
TEST_F(EconomyTest, OnlyThePlayersSalesEndProduction) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  Market* h = e->FindMarket("Harbour");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  pockettest::ItemPtr shops(SoldUnit("Kestrel P9", false)), players(SoldUnit("Kestrel P9", true));
  for (int n = 0; n < 40; ++n) q->RecordSale(shops.get(), true);
  EXPECT_EQ(e->m_SoldCount[k], 0);
  // The count rises with the second argument false as well; only the mark on the unit decides
  // whether a sale is the player's.
  for (int n = 0; n < 16; ++n) q->RecordSale(players.get(), false);
  EXPECT_EQ(e->m_SoldCount[k], 16);
  // The markets are updated directly, so the economy's own averaging between shops stays out of
  // the result. The target closes in on 0 by degrees, hence 400 weeks and a check for less than
  // 0.5 instead of exactly 0.
  for (int w = 0; w < 400; ++w) {
    q->WeeklyUpdate();
    h->WeeklyUpdate();
  }
  // Past the limit every market's target drifts towards 0.
  EXPECT_LT(q->m_NumberTarget[k], 0.5f);
  EXPECT_LT(h->m_NumberTarget[k], 0.5f);
}

// The quest layer turns full logging on around every event it runs; no
// script is loaded here, so that is what an event leaves behind.
bool RaisesAQuestEvent(const std::function<void()>& act) {
  const bool before = VerboseLogging;
  VerboseLogging = false;
  act();
  const bool raised = VerboseLogging;
  VerboseLogging = before;
  return raised;
}

// Dropped on the desk (flag 1) and Shift-clicked from a pocket (flag 3) are
// both the player's sales; the shop's own stacks (no flag) are not.
struct SaleMarkCase {
  const char* key;
  int flag;  // -1: no mark
  bool playersSale, keyEvent;
};

class EconomySaleMarks : public EconomyTest, public ::testing::WithParamInterface<SaleMarkCase> {};

TEST_P(EconomySaleMarks, EverySaleMarkOfThePlayerCountsAndOffers) {
  const SaleMarkCase& c = GetParam();
  GameTypeScope campaign(GameKind::Campaign);
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const std::size_t k = std::size_t(IdOf(c.key));
  // The pistol is already on offer from creation, with chance 1. Clearing the flag makes the later
  // check show what the sale itself did.
  q->m_Offered[k] = false;
  pockettest::ItemPtr unit(SoldUnit(c.key, false));
  if (c.flag >= 0) unit->State->TradeFlags[std::size_t(c.flag)] = 1;
  // The sale runs inside the lambda, exactly once; the two checks below look at its effects, so
  // this line has to stay first.
  EXPECT_EQ(RaisesAQuestEvent([&] { q->RecordSale(unit.get(), true); }), c.keyEvent) << c.key << " " << c.flag;
  EXPECT_EQ(e->m_SoldCount[k], c.playersSale ? 1 : 0) << c.key << " " << c.flag;
  // Holds for the Depot Key too, which the definition doesn't price: a player's sale puts it on
  // offer by itself, before any weekly update.
  EXPECT_EQ(bool(q->m_Offered[k]), c.playersSale) << c.key << " " << c.flag;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EconomySaleMarks,
    ::testing::Values(SaleMarkCase{"Kestrel P9", -1, false, false}, SaleMarkCase{"Kestrel P9", 1, true, false},
                      SaleMarkCase{"Kestrel P9", 3, true, false}, SaleMarkCase{"Depot Key", -1, false, false},
                      SaleMarkCase{"Depot Key", 1, true, true}, SaleMarkCase{"Depot Key", 3, true, true}));

TEST_F(EconomyTest, RarityAboveTheLimitEndsProduction) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  // The pistol's rarity is 1, above this limit of 0.9. Its number target therefore drifts towards
  // 0 as it does past the sold limit, here without a single sale.
  e->m_RarityLimit = 0.9f;
  for (int w = 0; w < 400; ++w) q->WeeklyUpdate();
  EXPECT_LT(q->m_NumberTarget[k], 0.5f);
}

TEST_F(EconomyTest, TheWeeklyAverageMovesEachMarketTwoPercent) {
  auto e = MakeEconomy(kTwoShops);
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  Market* q = e->FindMarket("Quartermaster");
  Market* h = e->FindMarket("Harbour");
  q->m_Number[k] = 10;
  h->m_Number[k] = 2;
  e->WeeklyUpdate();
  EXPECT_FLOAT_EQ(q->m_Number[k], 10 + (6 - 10) * 0.02f);
  EXPECT_FLOAT_EQ(h->m_Number[k], 2 + (6 - 2) * 0.02f);
  // An economy without a definition has no shops. Its weekly update must still run through and
  // reset the script income.
  Economy empty(ItemDefs().Count());
  empty.m_ScriptIncome = 3;
  empty.WeeklyUpdate();  // no market: nothing to divide by
  EXPECT_EQ(empty.m_ScriptIncome, 0.0f);
}

// Each value covers a tenth of the distance to its target in one day: the high price goes from 200
// to 210, the low price from 70 to 73 and the number from 10 to 11.
TEST_F(EconomyTest, DailyUpdateApproachesTheTargets) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  q->m_HighTarget[k] = 300;
  q->m_LowTarget[k] = 100;
  q->m_NumberTarget[k] = 20;
  q->DailyUpdate();
  EXPECT_FLOAT_EQ(q->m_HighPrice[k], 200 + 100 * 0.1f);
  EXPECT_FLOAT_EQ(q->m_LowPrice[k], 70 + 30 * 0.1f);
  EXPECT_FLOAT_EQ(q->m_Number[k], 10 + 10 * 0.1f);
}

// The sign takes no part in the grouping: -1234 gives one group of three after "-1". INT_MIN is
// listed because its positive counterpart doesn't fit an int, so simply negating the amount would
// overflow.
struct MoneyTextCase {
  int amount;
  const char* text;
};

class MoneyText : public ::testing::TestWithParam<MoneyTextCase> {};

TEST_P(MoneyText, GroupsOfThreeWithSingleSpaces) { EXPECT_EQ(FormatMoney(GetParam().amount), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, MoneyText,
                         ::testing::Values(MoneyTextCase{0, "0"}, MoneyTextCase{7, "7"}, MoneyTextCase{1000, "1 000"},
                                           MoneyTextCase{1234567, "1 234 567"},
                                           MoneyTextCase{1000000000, "1 000 000 000"},
                                           MoneyTextCase{INT_MAX, "2 147 483 647"}, MoneyTextCase{-1234, "-1 234"},
                                           MoneyTextCase{-5, "-5"}, MoneyTextCase{INT_MIN, "-2 147 483 648"}));

// Needs no demo folder, since money doesn't depend on item definitions; an economy of one item
// will do.
TEST(EconomyMoney, SumsSaturateAndFloatsConvertInRange) {
  Economy e(1);
  e.SetMoney(INT_MAX - 5);
  e.AddMoney(10);
  EXPECT_EQ(e.GetMoney(), INT_MAX);
  e.SetMoney(INT_MIN + 5);
  e.AddMoney(-10);
  EXPECT_EQ(e.GetMoney(), INT_MIN);
  // The amount is limited to the int range before it is added, so the result is INT_MIN + INT_MAX
  // = -1. Limiting only the final sum would give INT_MAX.
  e.AddMoney(LLONG_MAX);
  EXPECT_EQ(e.GetMoney(), INT_MIN + INT_MAX);
  EXPECT_EQ(Economy::MoneyFromFloat(NAN), 0);
  EXPECT_EQ(Economy::MoneyFromFloat(1e12), INT_MAX);
  EXPECT_EQ(Economy::MoneyFromFloat(-1e12), INT_MIN);
  // Fractions are cut towards zero, not rounded down: -3.7 gives -3 and 12.9 gives 12.
  EXPECT_EQ(Economy::MoneyFromFloat(-3.7), -3);
  EXPECT_EQ(Economy::MoneyFromFloat(12.9), 12);
}

// Weeks of drift leave fractional prices and numbers, so identical texts also show that floats
// survive being written and read back. Neither taking units nor recording sales touches the money,
// which stays at 2500.
TEST_F(EconomyTest, SaveLoadSaveIsIdenticalAfterFortyDaysOfTrade) {
  auto e = MakeEconomy(kTwoShops);
  Market* q = e->FindMarket("Quartermaster");
  const int id = IdOf("Kestrel P9");
  pockettest::ItemPtr unit(SoldUnit("Kestrel P9", true));
  e->SetMoney(2500);
  for (int day = 0; day < 40; ++day) {
    if (day % 3 == 0) q->TakeUnit(id, true);
    if (day % 5 == 0) q->RecordSale(unit.get(), true);
    // 144 steps of 600 make 86400, one day in seconds. The steps are short because a single step
    // past a week would drop its excess.
    for (int s = 0; s < 144; ++s) e->Update(600);
  }
  // The stock is a list linked through next. Two different items are hung on it, so a reversed
  // order after loading would show.
  q->m_Stock = pockettest::NewItem("Falcon AR");
  q->m_Stock->next = pockettest::NewItem("Kestrel P9");
  const std::string first = SaveText(*e);

  // Loading goes into an economy built from the same definition, with the same shops and item
  // definitions as the saved one.
  auto fresh = MakeEconomy(kTwoShops);
  TextReader r(first.data(), first.size(), false);
  std::string why;
  ASSERT_TRUE(fresh->Load(r, &why)) << why;
  EXPECT_EQ(SaveText(*fresh), first);
  EXPECT_EQ(fresh->GetMoney(), 2500);
  // The stock keeps its order.
  const Market* fq = fresh->FindMarket("Quartermaster");
  ASSERT_NE(fq->m_Stock, nullptr);
  EXPECT_EQ(fq->m_Stock->This->Name, "Falcon AR");
  ASSERT_NE(fq->m_Stock->next, nullptr);
  EXPECT_EQ(fq->m_Stock->next->This->Name, "Kestrel P9");
}

// The damage is a plain function pointer, so the lambdas of the cases can't capture anything.
struct RefusedCase {
  const char* name;
  std::string (*damage)(std::string);
};

// Returns the text unchanged if the pattern isn't found. The test asserts that the damaged text
// differs from the good one, so a pattern that no longer matches the save format fails there and
// doesn't pass unnoticed.
std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class EconomyRefused : public EconomyTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EconomyRefused, ADamagedBlockChangesNothing) {
  auto e = MakeEconomy(kTwoShops);
  // The damage patterns depend on this setup: 77 is the money they search for, and the single item
  // in Harbour's stock gives the count of 1 that two cases replace.
  e->SetMoney(77);
  e->FindMarket("Harbour")->m_Stock = pockettest::NewItem("Falcon AR");
  const std::string good = SaveText(*e);
  const std::string bad = GetParam().damage(good);
  ASSERT_NE(bad, good);

  auto target = MakeEconomy(kTwoShops);
  // The target's money and stock differ from those of the damaged block. Had Load taken over any
  // part before refusing, the save text would change.
  target->SetMoney(5);
  const std::string before = SaveText(*target);
  TextReader r(bad.data(), bad.size(), false);
  std::string why;
  EXPECT_FALSE(target->Load(r, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(SaveText(*target), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EconomyRefused,
    ::testing::Values(
        RefusedCase{"NotFiniteCounter", [](std::string s) { return ReplaceFirst(s, "77 0 ", "77 nan "); }},
        RefusedCase{"MoneyNotANumber", [](std::string s) { return ReplaceFirst(s, "77 ", "lots "); }},
        RefusedCase{"WrongItemsKey", [](std::string s) { return ReplaceFirst(s, "Items", "Itemz"); }},
        RefusedCase{"WrongShopKey", [](std::string s) { return ReplaceFirst(s, "[Shop]", "[Shoq]"); }},
        RefusedCase{"MissingRarityLimit", [](std::string s) { return ReplaceFirst(s, "RarityLimit", "Rarity"); }},
        RefusedCase{"Truncated", [](std::string s) { return s.substr(0, s.size() / 2); }},
        RefusedCase{"StockCountBeyondTheBytes",
                    [](std::string s) {
                      // The Harbour's stock count (1) is the token before its item block.
                      const std::size_t at = s.find(" 1 \n0 0 0 ");
                      // Replaces only the three characters of the count and keeps the item block,
                      // so the block promises a million items but holds one.
                      return at == std::string::npos ? s : s.replace(at, 3, " 1000000 ");
                    }},
        RefusedCase{"NegativeStockCount",
                    [](std::string s) {
                      const std::size_t at = s.find(" 1 \n0 0 0 ");
                      return at == std::string::npos ? s : s.replace(at, 3, " -1 ");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Harbour starts with 2 pistols at chance 0.3. Adding 3 raises the number and its target to 5,
// sets the chance to 1 and offers the item at once, without waiting for the weekly draw.
TEST_F(EconomyTest, QuestFunctionsReachTheNamedShopAndItem) {
  auto e = MakeEconomy(kTwoShops);
  Market* h = e->FindMarket("Harbour");
  const std::size_t k = std::size_t(IdOf("Kestrel P9"));
  h->m_Offered[k] = false;
  ChangeShopStock(*e, "Harbour", "Kestrel P9", 3, 0);
  EXPECT_FLOAT_EQ(h->m_Number[k], 5);
  EXPECT_FLOAT_EQ(h->m_NumberTarget[k], 5);
  EXPECT_FLOAT_EQ(h->m_OfferChance[k], 1);
  EXPECT_TRUE(h->m_Offered[k]);
  h->m_Number[k] = 4.9f;
  // The value comes back as a whole number with the fraction cut off: 4.9 reads as 4.
  EXPECT_EQ(ShopValue(*e, "Harbour", "Kestrel P9"), 4);
  // The last argument puts actual items into the shop's stock, even of a kind the shop's
  // definition doesn't list.
  ChangeShopStock(*e, "Harbour", "Falcon AR", 0, 1);
  ASSERT_NE(h->m_Stock, nullptr);
  EXPECT_EQ(h->m_Stock->This->Name, "Falcon AR");
  // The chance is given in percent, so 40 is stored as 0.4, while 12 sets both the long-term
  // number and the production.
  SetShopItem(*e, "Harbour", "Kestrel P9", 12, 40);
  EXPECT_FLOAT_EQ(h->m_LongTermNumber[k], 12);
  EXPECT_FLOAT_EQ(h->m_Production[k], 12);
  EXPECT_FLOAT_EQ(h->m_OfferChance[k], 0.4f);
  // Unknown names change nothing.
  const std::string before = SaveText(*e);
  ChangeShopStock(*e, "Nowhere", "Kestrel P9", 3, 0);
  ChangeShopStock(*e, "Harbour", "No Such Thing", 3, 0);
  SetShopItem(*e, "Nowhere", "Kestrel P9", 1, 1);
  EXPECT_EQ(ShopValue(*e, "Nowhere", "Kestrel P9"), 0);
  EXPECT_EQ(SaveText(*e), before);
}

// Coefficients are counted from 0: 1 is the script income, 3 the script expenses, and 6 would be
// the seventh, which doesn't exist and must be passed over without harm.
TEST_F(EconomyTest, CoefficientsOfTheQuestsAreTheWeeklyCounters) {
  Economy e(ItemDefs().Count());
  e.AddCoefficient(1, 30);
  e.AddCoefficient(3, 7);
  e.AddCoefficient(6, 1);  // no seventh: logged
  EXPECT_EQ(e.m_ScriptIncome, 30.0f);
  EXPECT_EQ(e.m_ScriptExpenses, 7.0f);
}

TEST(EconomyCoefsFile, WrittenValuesReadBackAndBadOnesAreRefused) {
  EconomyCoefs c;
  // These values differ from one another, and 3 and 0.25 are exact in binary, which allows exact
  // comparison after the trip through text.
  c.maxPrice = 3;
  c.longTermStability = 0.25f;
  c.soldLimit = 9;
  std::string text;
  {
    TextWriter w(&text);
    WriteEconomyCoefs(w, c);
    w.Close();
  }
  EconomyCoefs back;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(ReadEconomyCoefs(r, &back));
  EXPECT_EQ(back.maxPrice, 3.0f);
  EXPECT_EQ(back.longTermStability, 0.25f);
  EXPECT_EQ(back.soldLimit, 9);

  // Cuts the text just before the sold limit's key, so the values ahead of it are intact. The read
  // must still refuse and leave the caller's 0.5 alone: results are handed over only when
  // everything was read.
  const std::string cut = text.substr(0, text.find("SOLD_ITEM"));
  TextReader bad(cut.data(), cut.size(), false);
  EconomyCoefs kept;
  kept.minPrice = 0.5f;
  std::string why;
  EXPECT_FALSE(ReadEconomyCoefs(bad, &kept, &why));
  EXPECT_EQ(kept.minPrice, 0.5f);
  EXPECT_FALSE(why.empty());
}

TEST_F(EconomyTest, TheDemoDefinitionReadsWithoutProblems) {
  auto e = std::make_unique<Economy>(ItemDefs().Count());
  EXPECT_EQ(e->LoadDefinitionFile("INI\\Economy.ini", ItemDefs()), 0);
  const Market* q = e->FindMarket("Quartermaster");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_ShopId, 1);
  EXPECT_FLOAT_EQ(q->m_Number[std::size_t(IdOf("5.56 Box"))], 20);
  // Named one by one, so that a price line added for one of them in the demo definition fails with
  // the item's name.
  for (const char* unpriced : {"Wave", "Expl", "40mm Case", "Ranger Tube", "Grenade Lever", "Depot Key", "Access Card"})
    EXPECT_FALSE(e->IsPriced(IdOf(unpriced))) << unpriced;
  EXPECT_NE(e->FindMarket("Harbour"), nullptr);
}

}  // namespace
