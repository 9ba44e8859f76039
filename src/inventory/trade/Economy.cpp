/*
 * Simulates shop prices and stock numbers. The Economy owns the price tables shared by all shops,
 * the money and a linked chain of Markets; each Market keeps current values and the targets they
 * drift towards. Trades move mostly the targets, the daily step eases the current values after
 * them, and the weekly step pulls the targets back to their normal levels and draws what is
 * offered. Item prices must be loaded before shops are made, since a new Market copies its
 * starting prices from them. Saving and loading rely on the same item count and shop order on both
 * sides.
 */
#include "inventory/trade/Economy.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "quest/QuestEvents.h"

namespace {

constexpr int kFamilyKey = 12;

// A whole token as a finite float; false for anything else.
bool EconomyTokenFloat(const std::string& token, float* out) {
  // An empty token would otherwise pass the end check below, since strtof stops where it began.
  if (token.empty()) return false;
  const char* begin = token.c_str();
  char* end = nullptr;
  const float v = std::strtof(begin, &end);
  // The parse must use up the token, so "1.5x" is refused. Words such as "inf" and "nan", and a
  // number too large such as "1e99", do parse but fail the finite test.
  if (end != begin + token.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool EconomyTokenInt(const std::string& token, int* out) {
  int v = 0;
  const char* end = token.data() + token.size();
  auto [p, ec] = std::from_chars(token.data(), end, v);
  // Refuses a fraction, since "12.5" stops at the dot, and a value that does not fit an int, which
  // from_chars reports as an error. The output is written on success only.
  if (token.empty() || ec != std::errc() || p != end) return false;
  *out = v;
  return true;
}

// Reads of the save block: every value a whole finite number.
struct EconomyBlockReader {
  TextReader& r;
  std::string* error;
  // Once false, the reads below take nothing more from the reader and return 0, so a caller can
  // read a run of values and test this once at the end.
  bool ok = true;

  void Fail(const std::string& why) {
    // Only the first reason is kept, as it is the one that names the real place of the trouble.
    if (ok && error) *error = why;
    ok = false;
  }
  float Float(const char* what) {
    float v = 0;
    if (ok && !EconomyTokenFloat(r.ReadToken(), &v)) Fail(std::string("bad number for ") + what);
    return v;
  }
  int Int(const char* what) {
    int v = 0;
    if (ok && !EconomyTokenInt(r.ReadToken(), &v)) Fail(std::string("bad integer for ") + what);
    return v;
  }
  void Key(const char* key) {
    if (ok && !r.IsKeyword(key, true)) Fail(std::string("key \"") + key + "\" expected");
  }
};

// The single place where the game's economy pointer lives; it is returned by reference so that
// callers can replace it.
Economy*& EconomySlot() {
  static Economy* economy = nullptr;
  return economy;
}

// An infinite value or a NaN becomes 0, not the nearest limit. One bad sum would otherwise stay in
// a running total through every later addition.
float ClampedFinite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// ---- Coefficients ----

bool ReadEconomyCoefs(TextReader& r, EconomyCoefs* out, std::string* error) {
  // Filled in full before it is copied out, so a failure halfway leaves the caller's coefficients
  // as they were.
  EconomyCoefs c;
  float* floats[] = {&c.maxPrice,    &c.minPrice,       &c.upSpeed,         &c.downSpeed,    &c.priceSpeed,
                     &c.numberSpeed, &c.priceStability, &c.numberStability, &c.longTermProd, &c.longTermStability};
  for (float* f : floats) {
    // The key is skipped without being compared, so values are matched by position alone. The
    // order of the array above must stay that of the file and of WriteEconomyCoefs.
    r.SkipToken();
    if (!EconomyTokenFloat(r.ReadToken(), f)) {
      if (error) *error = "a coefficient is missing or not a finite number";
      return false;
    }
  }
  r.SkipToken();
  if (!EconomyTokenInt(r.ReadToken(), &c.soldLimit)) {
    if (error) *error = "SOLD_ITEM_NUMBER_LIMIT is missing or not an integer";
    return false;
  }
  *out = c;
  return true;
}

void WriteEconomyCoefs(TextWriter& w, const EconomyCoefs& c) {
  // The order must match the pointer array in ReadEconomyCoefs, which does not look at the keys.
  const std::pair<const char*, float> floats[] = {
      {"MAX_PRICE_COEF", c.maxPrice},
      {"MIN_PRICE_COEF", c.minPrice},
      {"UP_ASS_CHANGING_SPEED", c.upSpeed},
      {"DOWN_ASS_CHANGING_SPEED", c.downSpeed},
      {"PRICE_CHANGING_SPEED", c.priceSpeed},
      {"NUMBER_CHANGING_SPEED", c.numberSpeed},
      {"PRICE_ASS_STABILITY_FACTOR", c.priceStability},
      {"NUMBER_ASS_STABILITY_FACTOR", c.numberStability},
      {"LONGTERM_NUMBER_PROD_MODIFIER", c.longTermProd},
      {"LONGTERM_NUMBER_STABILITY_FACTOR", c.longTermStability},
  };
  for (const auto& [key, value] : floats) {
    w.WriteKey(key);
    w.WriteFloat(value);
  }
  w.WriteKey("SOLD_ITEM_NUMBER_LIMIT");
  w.WriteInt(c.soldLimit);
  w.NewLine();
}

bool LoadEconomyCoefs(const char* path, EconomyCoefs* out) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "Economy: \"%s\" cannot be read", path);
    return false;
  }
  std::string error;
  if (!ReadEconomyCoefs(r, out, &error)) {
    LogMessage(5, "Economy: \"%s\": %s; the coefficients stay", path, error.c_str());
    return false;
  }
  return true;
}

bool SaveEconomyCoefs(const char* path, const EconomyCoefs& c) {
  TextWriter w(path, true);
  WriteEconomyCoefs(w, c);
  return w.Close();
}

// ---- Market ----

Market::Market(Economy* owner) : owner_(owner) {
  // Counts a market as soon as it exists, even before it is linked into the chain; the weekly
  // averaging divides by this count.
  ++owner_->markets_;
  for (int i = 0; i < kEconomyItems; ++i) {
    const std::size_t k = std::size_t(i);
    // Current price and target start equal, so nothing drifts until a trade or a weekly step moves
    // the target. An item without a price starts at 0.
    m_HighPrice[k] = m_HighTarget[k] = owner_->HighLevel(i);
    m_LowPrice[k] = m_LowTarget[k] = owner_->LowLevel(i);
  }
}

Market::~Market() {
  // The stock chain belongs to the market. The owner must still be alive here, because its count
  // is lowered next.
  DeleteItemChain(m_Stock);
  --owner_->markets_;
}

void Market::TakeUnit(int itemId, bool fromNumber) {
  if (itemId < 0 || itemId >= owner_->ItemCount()) return;
  const std::size_t i = std::size_t(itemId);
  if (fromNumber) m_Number[i] -= 1;
  // The target drops even when the number itself is left alone, so the daily step will later lower
  // the number too.
  m_NumberTarget[i] -= 1;
  if (!owner_->IsPriced(itemId)) return;
  const EconomyCoefs& c = owner_->coefs_;
  const float ab = owner_->m_BasePrice[i] * owner_->m_Rarity[i];
  // Buying makes an item dearer by a share of base price times rarity. With base 100, rarity 0.5,
  // maxPrice 2 and upSpeed 0.1 the high target rises by 1 * 50 * 0.1 = 5. With minPrice 0.4 and
  // downSpeed 0.1 the low target rises by 0.6 * 50 * 0.1 = 3.
  m_HighTarget[i] += (c.maxPrice - 1) * ab * c.upSpeed;
  m_LowTarget[i] += (1 - c.minPrice) * ab * c.downSpeed;
}

void Market::RecordSale(const Item* item, bool toNumber) {
  if (!item || !item->This) return;
  const int id = item->This->Index;
  if (id < 0 || id >= owner_->ItemCount()) return;
  const std::size_t i = std::size_t(id);
  // Only the player's own sales count towards the end of production: the
  // shop's stacks coming back at each close are its own. An item sent to the
  // desk by Shift-click from a pocket is sold as much as a dropped one.
  const bool soldByPlayer = item->State && (item->State->m_Sold() || item->State->m_OfferedFromPocket());
  if (toNumber) {
    m_Number[i] += 1;
    if (soldByPlayer) {
      // Puts the item on offer at once; the next weekly draw decides anew.
      m_Offered[i] = true;
      if (item->Family() == kFamilyKey) {
        char event[300];
        std::snprintf(event, sizeof event, "Key item %s sold", item->This->Name.c_str());
        RaiseQuestEvent(event);
      }
    }
  }
  m_NumberTarget[i] += 1;
  // The count stops at INT_MAX because adding one more would overflow a signed int.
  if (soldByPlayer && owner_->m_SoldCount[i] < INT_MAX) owner_->m_SoldCount[i] += 1;
  if (!owner_->IsPriced(id)) return;
  const EconomyCoefs& c = owner_->coefs_;
  const float a = owner_->m_BasePrice[i], ab = a * owner_->m_Rarity[i];
  // Takes back exactly what TakeUnit adds for one unit, so a purchase and a sale cancel out unless
  // a floor is reached. The high target stops at minPrice times the base price, 40 for base 100
  // and minPrice 0.4, and the low target stops at 0.
  m_HighTarget[i] -= (c.maxPrice - 1) * ab * c.upSpeed;
  m_HighTarget[i] = std::max(m_HighTarget[i], c.minPrice * a);
  m_LowTarget[i] -= (1 - c.minPrice) * ab * c.downSpeed;
  m_LowTarget[i] = std::max(m_LowTarget[i], 0.0f);
}

void Market::DailyUpdate() {
  const EconomyCoefs& c = owner_->coefs_;
  const std::size_t n = std::size_t(owner_->ItemCount());
  for (std::size_t i = 0; i < n; ++i) {
    // Each step closes a fixed share of the gap: a price of 100 with target 150 and priceSpeed 0.2
    // goes to 110, then to 118. The targets themselves don't change here.
    m_HighPrice[i] += (m_HighTarget[i] - m_HighPrice[i]) * c.priceSpeed;
    m_LowPrice[i] += (m_LowTarget[i] - m_LowPrice[i]) * c.priceSpeed;
    m_Number[i] += (m_NumberTarget[i] - m_Number[i]) * c.numberSpeed;
  }
}

void Market::WeeklyUpdate() {
  const EconomyCoefs& c = owner_->coefs_;
  const int n = owner_->ItemCount();
  // Draws come from this market's own random state while the scope lasts, so one shop's draws
  // don't depend on how many another has made.
  StreamRandomScope own(m_Random);
  for (int id = 0; id < n; ++id) {
    const std::size_t i = std::size_t(id);
    // The draw is made for every item so that the sequence does not depend on prices.
    const int r = RandomInt(100);
    const bool priced = owner_->IsPriced(id);
    // The chance is a fraction: 0.5 gives 50, so draws 0 to 49 put the item on offer and 50 does
    // not. An unpriced item is not offered whatever its chance.
    m_Offered[i] = priced && m_OfferChance[i] * 100 > float(r);
    if (priced) {
      m_HighTarget[i] += (owner_->HighLevel(id) - m_HighTarget[i]) * c.priceStability;
      m_LowTarget[i] += (owner_->LowLevel(id) - m_LowTarget[i]) * c.priceStability;
    }
    float v = m_LongTermNumber[i];
    // An item that is too rare, or that the player has sold more often than the limit, has its
    // number target pulled towards 0 instead of the long-term number.
    if (owner_->m_Rarity[i] > owner_->m_RarityLimit || owner_->m_SoldCount[i] > c.soldLimit) v = 0;
    // These three steps feed each other in this order. With target 4, long-term number 10,
    // production 10 and factors 0.5, 0.1 and 0.5, the target becomes 7, the long-term number 9.7
    // and then 9.85. Production is thus the anchor that the long-term number returns to.
    m_NumberTarget[i] += (v - m_NumberTarget[i]) * c.numberStability;
    m_LongTermNumber[i] += (m_NumberTarget[i] - m_LongTermNumber[i]) * c.longTermProd;
    m_LongTermNumber[i] += (m_Production[i] - m_LongTermNumber[i]) * c.longTermStability;
  }
}

void Market::UpdateTime(float dt) {
  m_WeekTimer += dt;
  m_DayTimer += dt;
  // The week comes before the day, so when both fall due together the daily step already follows
  // the new targets. Timers restart at 0 and one call makes at most one step of each sort.
  if (m_WeekTimer >= kEconomyWeek) {
    m_WeekTimer = 0;
    WeeklyUpdate();
  }
  if (m_DayTimer >= kEconomyDay) {
    m_DayTimer = 0;
    DailyUpdate();
  }
}

// ---- Economy ----

Economy::Economy(int items) : items_(std::clamp(items, 0, kEconomyItems)) {
  m_BasePrice.fill(kUnpricedValue);
  m_Rarity.fill(kUnpricedValue);
}

Economy::~Economy() { FreeMarkets(); }

void Economy::FreeMarkets() {
  while (Market* m = m_Markets) {
    // The head moves on before the delete, because the link is freed with the market.
    m_Markets = m->m_Next;
    delete m;
  }
}

bool Economy::IsPriced(int itemId) const {
  if (itemId < 0 || itemId >= kEconomyItems) return false;
  const float a = m_BasePrice[std::size_t(itemId)], b = m_Rarity[std::size_t(itemId)];
  // Negative values mark an item as having no price, which is how a bad line of the definition
  // file takes effect.
  if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0) return false;
  // Levels that overflow make no price either.
  return std::isfinite(a * (1 + (coefs_.maxPrice - 1) * b)) && std::isfinite(a * b * coefs_.maxPrice);
}

float Economy::HighLevel(int itemId) const {
  if (!IsPriced(itemId)) return 0;
  const std::size_t i = std::size_t(itemId);
  // With base 100, rarity 0.5 and maxPrice 2 this is 100 * (1 + 1 * 0.5) = 150. Rarity 0 gives the
  // base price itself.
  return m_BasePrice[i] * (1 + (coefs_.maxPrice - 1) * m_Rarity[i]);
}

float Economy::LowLevel(int itemId) const {
  if (!IsPriced(itemId)) return 0;
  const std::size_t i = std::size_t(itemId);
  // With base 100, rarity 0.5 and minPrice 0.4 this is 20.
  return m_BasePrice[i] * m_Rarity[i] * coefs_.minPrice;
}

void Economy::AddMoney(long long amount) {
  // Clamping the amount to the int range first means the sum of two such values always fits a long
  // long; the result is then held at the int limits instead of wrapping.
  const long long sum = (long long)m_Money + std::clamp<long long>(amount, INT_MIN, INT_MAX);
  m_Money = int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

int Economy::MoneyFromFloat(double amount) {
  if (std::isnan(amount)) return 0;
  // Converting a double outside the int range is undefined, so the limits are handled before the
  // cast. The cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
  if (amount >= double(INT_MAX)) return INT_MAX;
  if (amount <= double(INT_MIN)) return INT_MIN;
  return int(amount);
}

void Economy::AddCoefficient(int index, float amount) {
  // The index is a position in this list, so reordering it changes what callers adjust. Save and
  // Load write and read these six values in the same order.
  float* values[] = {&m_TradeBalance, &m_ScriptIncome, &m_SpareCounter, &m_ScriptExpenses, &m_WeekTimer, &m_DayTimer};
  if (index < 0 || index >= int(std::size(values))) {
    LogMessage(4, "Economy: coefficient %d does not exist", index);
    return;
  }
  *values[index] = ClampedFinite(*values[index] + amount);
}

void Economy::Update(float dt) {
  // A NaN or infinite step would spoil the timers for good, and the markets don't test dt
  // themselves.
  if (!std::isfinite(dt) || dt < 0) return;
  m_WeekTimer += dt;
  m_DayTimer += dt;
  if (m_WeekTimer >= kEconomyWeek) {
    m_WeekTimer = 0;
    WeeklyUpdate();
  }
  if (m_DayTimer >= kEconomyDay) m_DayTimer = 0;
  for (Market* m = m_Markets; m; m = m->m_Next) m->UpdateTime(dt);
}

void Economy::WeeklyUpdate() {
  // Guards the division by the market count.
  if (markets_ > 0) {
    for (int id = 0; id < items_; ++id) {
      const std::size_t i = std::size_t(id);
      float sum = 0;
      for (Market* m = m_Markets; m; m = m->m_Next) sum += m->m_Number[i];
      const float avg = sum / float(markets_);
      // Moves each shop 2% of the way to the average, as if goods travelled between them: 10 and
      // 30 become 10.2 and 29.8. The average is worked out before any number changes, so the total
      // stays the same apart from rounding.
      for (Market* m = m_Markets; m; m = m->m_Next) m->m_Number[i] += (avg - m->m_Number[i]) * 0.02f;
    }
  }
  m_TradeBalance = m_ScriptIncome = m_SpareCounter = m_ScriptExpenses = 0;
}

Market* Economy::FindMarket(std::string_view name) const {
  for (Market* m = m_Markets; m; m = m->m_Next)
    if (m->m_Name == name) return m;
  return nullptr;
}

int Economy::LoadDefinition(TextReader& r, const ItemDefTable& defs) {
  int problems = 0;
  m_BasePrice.fill(kUnpricedValue);
  m_Rarity.fill(kUnpricedValue);
  m_SoldCount.fill(0);
  // Applies fn to each definition with the name, since several may share one, and tells whether
  // there was any. Index 0 is left out, and so are definitions beyond the economy's item count.
  auto forEachDef = [&](const std::string& name, auto&& fn) {
    bool any = false;
    for (int id = 1; id < std::min(defs.Count(), items_); ++id)
      if (const ItemDef* d = defs.ByIndex(id); d && d->Name == name) {
        fn(id);
        any = true;
      }
    return any;
  };
  auto readTwo = [&](const std::string& name, float* first, float* second) {
    // Both tokens are taken before either is tested, so a bad number leaves the reader at the next
    // entry and loading can go on.
    const std::string a = r.ReadToken(), b = r.ReadToken();
    if (!EconomyTokenFloat(a, first) || !EconomyTokenFloat(b, second)) {
      LogMessage(5, "Economy: \"%s\": the numbers of \"%s\" are not finite numbers; skipped", r.Path().c_str(),
                 name.c_str());
      ++problems;
      return false;
    }
    return true;
  };

  while (r.IsKeyword("Item", true)) {
    const std::string name = r.ReadQuoted();
    float rarity = 0, price = 0;
    if (!readTwo(name, &rarity, &price)) continue;
    // Only reported here: the negative value is still stored below, and IsPriced then refuses the
    // item.
    if (rarity < 0 || price < 0) {
      LogMessage(5, "Economy: \"%s\" has a negative price or rarity: it has no price", name.c_str());
      ++problems;
    }
    const bool known = forEachDef(name, [&](int id) {
      m_Rarity[std::size_t(id)] = rarity;
      m_BasePrice[std::size_t(id)] = price;
    });
    if (!known) {
      LogMessage(4, "Economy: no item \"%s\"; its prices are skipped", name.c_str());
      ++problems;
    }
  }
  m_Money = 0;
  m_WeekTimer = m_DayTimer = 0;

  while (r.IsKeyword("Shop", true)) {
    // Made after the item loop has finished, because the constructor takes its starting prices
    // from the tables filled there.
    auto m = std::make_unique<Market>(this);
    r.SkipToken();  // "ID"
    if (!EconomyTokenInt(r.ReadToken(), &m->m_ShopId)) {
      LogMessage(5, "Economy: a shop's ID is not an integer");
      ++problems;
    }
    if (r.IsKeyword("Name", true)) m->m_Name = r.ReadQuoted();
    r.SkipToken();  // "Factory_Production"
    while (r.IsKeyword("Item", true)) {
      const std::string name = r.ReadQuoted();
      float production = 0, chance = 0;
      if (!readTwo(name, &production, &chance)) continue;
      const bool known = forEachDef(name, [&](int id) {
        const std::size_t i = std::size_t(id);
        // All four start equal, so the stock is at rest at its production level until trades
        // disturb it.
        m->m_Production[i] = m->m_LongTermNumber[i] = m->m_NumberTarget[i] = m->m_Number[i] = production;
        m->m_OfferChance[i] = chance;
      });
      if (!known) {
        LogMessage(4, "Economy: shop %d: no item \"%s\"; skipped", m->m_ShopId, name.c_str());
        ++problems;
      }
    }
    if (r.IsKeyword("Info", true)) m->m_Info = r.ReadQuoted().substr(0, 255);
    // The seed depends on the shop's ID as well as on the current random state. It must be set
    // before the weekly step below, which makes the first draws and so decides the opening offers.
    m->m_Random = KeyedSeed(RandomState(), std::uint32_t(m->m_ShopId));
    m->WeeklyUpdate();
    // Shops are put at the front, so the chain runs in the reverse of the file's order. Ownership
    // passes to the chain only now.
    m->m_Next = m_Markets;
    m_Markets = m.release();
  }
  if (const std::string rest = r.PeekToken(); !rest.empty()) {
    LogMessage(5, "Economy: \"%s\" line %llu: \"%s\" is neither an item nor a shop; the rest is not read",
               r.Path().c_str(), (unsigned long long)r.Line(), rest.c_str());
    ++problems;
  }
  int unpriced = 0;
  for (int id = 1; id < std::min(defs.Count(), items_); ++id)
    if (!IsPriced(id)) ++unpriced;
  if (unpriced > 0) LogMessage(3, "Economy: %d item kind(s) have no price and are never offered", unpriced);
  return problems;
}

int Economy::LoadDefinitionFile(const char* path, const ItemDefTable& defs) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "Economy: \"%s\" cannot be read; nothing has a price and no shop exists", path);
    // Loading from an empty reader clears the tables and the money by the same path as a real
    // file, so the economy stays usable without prices.
    TextReader empty(nullptr, 0, false);
    LoadDefinition(empty, defs);
    return 1;
  }
  return LoadDefinition(r, defs);
}

// Writes neither the item count nor the shops' names or IDs. The block can therefore be read back
// only into an economy with the same items and the same chain of shops, in the order and number of
// values that Load expects.
void Economy::Save(TextWriter& w) const {
  w.WriteInt(m_Money);
  for (float v : {m_TradeBalance, m_ScriptIncome, m_SpareCounter, m_ScriptExpenses, m_WeekTimer, m_DayTimer})
    w.WriteFloat(v);
  w.WriteKey("Items");
  for (std::size_t i = 0; i < std::size_t(items_); ++i) {
    w.WriteFloat(m_BasePrice[i]);
    w.WriteFloat(m_Rarity[i]);
    w.WriteInt(m_SoldCount[i]);
  }
  w.WriteKey("RarityLimit");
  w.WriteFloat(m_RarityLimit);
  for (const Market* m = m_Markets; m; m = m->m_Next) {
    w.WriteKey("[Shop]");
    w.WriteFloat(m->m_WeekTimer);
    w.WriteFloat(m->m_DayTimer);
    for (std::size_t i = 0; i < std::size_t(items_); ++i) {
      for (float v : {m->m_HighPrice[i], m->m_HighTarget[i], m->m_LowPrice[i], m->m_LowTarget[i], m->m_Number[i],
                      m->m_NumberTarget[i], m->m_LongTermNumber[i], m->m_OfferChance[i]})
        w.WriteFloat(v);
      w.WriteFloat(m->m_Offered[i] ? 1.0f : 0.0f);
    }
    w.WriteInt(ChainLength(m->m_Stock));
    for (const Item* it = m->m_Stock; it; it = it->next) it->Save(w);
  }
  w.NewLine();
}

// Works in two passes: the first reads the whole block into local copies, the second installs them
// and can no longer fail. Shops are matched by their position in the chain, so the definition must
// be loaded before a save is.
bool Economy::Load(TextReader& r, std::string* error) {
  // Read into copies: a refused block changes nothing.
  struct MarketValues {
    float week = 0, day = 0;
    std::vector<float> values;  // nine per item
    std::vector<Item*> stock;
  };
  EconomyBlockReader in{r, error};
  const int money = in.Int("the money");
  float counters[6];
  for (float& c : counters) c = in.Float("a weekly counter");
  in.Key("Items");
  std::vector<float> items(std::size_t(items_) * 3);
  std::vector<int> sold(static_cast<std::size_t>(items_));
  for (std::size_t i = 0; i < std::size_t(items_) && in.ok; ++i) {
    items[i * 3] = in.Float("a base price");
    items[i * 3 + 1] = in.Float("a rarity");
    sold[i] = in.Int("a sold count");
  }
  in.Key("RarityLimit");
  const float rarityLimit = in.Float("the rarity limit");
  std::vector<MarketValues> markets;
  // Items read so far have no other owner until the second pass links them in, so a refused block
  // must delete them here.
  auto freeStock = [&] {
    for (MarketValues& mv : markets)
      for (Item* it : mv.stock) delete it;
  };
  for (const Market* m = m_Markets; m && in.ok; m = m->m_Next) {
    MarketValues& mv = markets.emplace_back();
    in.Key("[Shop]");
    mv.week = in.Float("a shop's timer");
    mv.day = in.Float("a shop's timer");
    mv.values.resize(std::size_t(items_) * 9);
    for (std::size_t k = 0; k < mv.values.size() && in.ok; ++k) {
      if (k % 9 == 8)
        mv.values[k] = float(in.Int("an offered flag"));
      else
        mv.values[k] = in.Float("a shop's value");
    }
    const int count = in.Int("a stock count");
    if (in.ok && count < 0) in.Fail("a negative stock count");
    for (int k = 0; k < count && in.ok; ++k) {
      // Tests for the end of the text before each item, so that a count larger than the block
      // holds is reported as such and ends the loop.
      const bool ended = r.PeekToken().empty();
      r.Rewind();  // the peek is not taken
      if (ended) {
        in.Fail("the stock count runs past the end");
        break;
      }
      std::string why;
      Item* it = Item::Load(r, nullptr, &why);
      if (!it) {
        in.Fail("a stock item is refused: " + why);
        break;
      }
      mv.stock.push_back(it);
    }
  }
  if (!in.ok) {
    freeStock();
    LogMessage(5, "Economy: the saved block is refused (%s); the economy stays as it was",
               error ? error->c_str() : "bad layout");
    return false;
  }
  m_Money = money;
  float* counterFields[] = {&m_TradeBalance,   &m_ScriptIncome, &m_SpareCounter,
                            &m_ScriptExpenses, &m_WeekTimer,    &m_DayTimer};
  for (int k = 0; k < 6; ++k) *counterFields[k] = counters[k];
  for (std::size_t i = 0; i < std::size_t(items_); ++i) {
    m_BasePrice[i] = items[i * 3];
    m_Rarity[i] = items[i * 3 + 1];
    m_SoldCount[i] = sold[i];
  }
  m_RarityLimit = rarityLimit;
  std::size_t at = 0;
  for (Market* m = m_Markets; m; m = m->m_Next, ++at) {
    // There is one entry for each shop here, because the first pass walked this same chain to its
    // end.
    MarketValues& mv = markets[at];
    m->m_WeekTimer = mv.week;
    m->m_DayTimer = mv.day;
    for (std::size_t i = 0; i < std::size_t(items_); ++i) {
      const float* v = &mv.values[i * 9];
      m->m_HighPrice[i] = v[0];
      m->m_HighTarget[i] = v[1];
      m->m_LowPrice[i] = v[2];
      m->m_LowTarget[i] = v[3];
      m->m_Number[i] = v[4];
      m->m_NumberTarget[i] = v[5];
      m->m_LongTermNumber[i] = v[6];
      m->m_OfferChance[i] = v[7];
      m->m_Offered[i] = v[8] != 0;
    }
    // The stock keeps the order it was saved in.
    DeleteItemChain(m->m_Stock);
    m->m_Stock = nullptr;
    // Each item is put at the front, so going backwards restores the order: C, B, A pushed in turn
    // leaves A first.
    for (auto it = mv.stock.rbegin(); it != mv.stock.rend(); ++it) {
      (*it)->next = m->m_Stock;
      m->m_Stock = *it;
    }
  }
  return true;
}

// ---- The game's economy ----

Economy* EconomyIfMade() { return EconomySlot(); }

Economy* GetEconomy() {
  Economy*& slot = EconomySlot();
  if (!slot) {
    // The slot is filled only after loading, so EconomyIfMade answers null in the meantime. A
    // missing definition file still yields an economy, one without prices or shops, and it is not
    // tried again on each call.
    auto e = std::make_unique<Economy>(ItemDefs().Count());
    e->LoadDefinitionFile("INI\\Economy.ini", ItemDefs());
    slot = e.release();
  }
  return slot;
}

void FreeEconomy() { InstallEconomy(nullptr); }

void InstallEconomy(std::unique_ptr<Economy> economy) {
  Economy*& slot = EconomySlot();
  // Deletes the former economy with its markets, so pointers obtained from it earlier must not be
  // kept. After a null is installed, the next GetEconomy builds a fresh one.
  delete slot;
  slot = economy.release();
}

std::string FormatMoney(int amount) {
  // Zero has no digit from 1 to 9 for the scan below to stop at and would come out as empty text.
  if (amount == 0) return "0";
  // Negated as a long long, since the lowest int has no positive counterpart in an int.
  const long long a = amount < 0 ? -(long long)amount : amount;
  char text[64];
  std::snprintf(text, sizeof text, "%03lld %03lld %03lld %03lld", a / 1000000000, (a % 1000000000) / 1000000,
                (a % 1000000) / 1000, a % 1000);
  // Skips leading zeros and spaces up to the first digit that isn't 0: 1234567 is written as "000
  // 001 234 567" and becomes "1 234 567". Zeros after that digit stay, so 1050 gives "1 050".
  const char* start = text;
  while (*start && (*start < '1' || *start > '9')) ++start;
  return (amount < 0 ? "-" : "") + std::string(start);
}

// ---- Quest functions ----

namespace {

// The market and the definition's index the quest names; false (logged) when either is unknown.
bool FindShopItem(const Economy& e, const char* shop, const char* item, Market** market, int* id) {
  *market = e.FindMarket(shop ? shop : "");
  const ItemDef* def = FindItemDef(item ? item : "");
  // Index 0 counts as unknown, as it does when the definition is loaded. The id is written only on
  // success.
  if (!*market || !def || def->Index <= 0 || def->Index >= e.ItemCount()) {
    LogMessage(4, "Economy: no shop \"%s\" with an item \"%s\"", shop ? shop : "", item ? item : "");
    return false;
  }
  *id = def->Index;
  return true;
}

}  // namespace

void ChangeShopStock(Economy& e, const char* shop, const char* item, int amount, int mode) {
  Market* m = nullptr;
  int id = 0;
  if (!FindShopItem(e, shop, item, &m, &id)) return;
  if (mode == 1) {
    // Mode 1 puts a single new item at the head of the stock chain and does not use the amount.
    m->m_Stock = (new Item(0, 0, GetItemDef(id), m->m_Stock, 0))->InitSpecificData(0);
    return;
  }
  const std::size_t i = std::size_t(id);
  m->m_Number[i] = ClampedFinite(m->m_Number[i] + float(amount));
  // The target moves with the number; otherwise the daily step would pull the number back to where
  // it was.
  m->m_NumberTarget[i] = ClampedFinite(m->m_NumberTarget[i] + float(amount));
  m->m_OfferChance[i] = 1;
  m->m_Offered[i] = true;
}

int ShopValue(const Economy& e, const char* shop, const char* item) {
  Market* m = nullptr;
  int id = 0;
  if (!FindShopItem(e, shop, item, &m, &id)) return 0;
  return Economy::MoneyFromFloat(double(m->m_Number[std::size_t(id)]));
}

void SetShopItem(Economy& e, const char* shop, const char* item, int number, int percent) {
  Market* m = nullptr;
  int id = 0;
  if (!FindShopItem(e, shop, item, &m, &id)) return;
  const std::size_t i = std::size_t(id);
  // Production is set along with the long-term number, or the weekly step would draw the latter
  // back to the old production. The current number is left alone and follows over time. A percent
  // of 35 is stored as the chance 0.35.
  m->m_LongTermNumber[i] = m->m_Production[i] = float(number);
  m->m_OfferChance[i] = float(percent) * 0.01f;
}

bool PlayerSidePrices(const Market* m, int defIndex, float* sell, float* buy, float* sellFactor, float* buyFactor) {
  if (!m || defIndex < 0 || defIndex >= m->Owner()->ItemCount()) return false;
  // The sides swap from here on: the player sells at the shop's low price and buys at its high
  // one, so the shop's buying factor belongs to the player's sale. On failure the outputs are left
  // untouched.
  const std::size_t i = std::size_t(defIndex);
  *sell = m->m_LowPrice[i];
  *buy = m->m_HighPrice[i];
  *sellFactor = m->m_BuyFactor;
  *buyFactor = m->m_SellFactor;
  return true;
}
