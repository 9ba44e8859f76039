// The economy: the player's money, a base price and a rarity per item
// definition, and the markets of the world's shops with their prices,
// numbers and stock. Prices and numbers drift daily towards targets, the
// targets weekly towards the levels the base price and rarity give; units the
// trade screen takes raise a market's targets, units given back lower them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Item;
class ItemDefTable;
class TextReader;
class TextWriter;
class Economy;

inline constexpr int kEconomyItems = 2048;
inline constexpr float kUnpricedValue = -10000.0f;
inline constexpr float kEconomyWeek = 604800.0f;
inline constexpr float kEconomyDay = 86400.0f;

// The tuning values of the markets, in the order of "Coefs.ini".
struct EconomyCoefs {
  float maxPrice = 2.0f;            // MAX_PRICE_COEF
  float minPrice = 0.7f;            // MIN_PRICE_COEF
  float upSpeed = 0.1f;             // UP_ASS_CHANGING_SPEED
  float downSpeed = 0.05f;          // DOWN_ASS_CHANGING_SPEED
  float priceSpeed = 0.1f;          // PRICE_CHANGING_SPEED
  float numberSpeed = 0.1f;         // NUMBER_CHANGING_SPEED
  float priceStability = 0.03f;     // PRICE_ASS_STABILITY_FACTOR
  float numberStability = 0.03f;    // NUMBER_ASS_STABILITY_FACTOR
  float longTermProd = 0.01f;       // LONGTERM_NUMBER_PROD_MODIFIER
  float longTermStability = 0.01f;  // LONGTERM_NUMBER_STABILITY_FACTOR
  int soldLimit = 15;               // SOLD_ITEM_NUMBER_LIMIT
};

// The tuning file: the eleven keys in order, each followed by its value (the
// keys are not compared). False, with `error`, when a value is missing or
// not a finite number; `out` is then left as it was.
bool ReadEconomyCoefs(TextReader& r, EconomyCoefs* out, std::string* error = nullptr);
void WriteEconomyCoefs(TextWriter& w, const EconomyCoefs& c);
// "Coefs.ini" of the game folder (scrambled).
bool LoadEconomyCoefs(const char* path, EconomyCoefs* out);
bool SaveEconomyCoefs(const char* path, const EconomyCoefs& c);

class Market {
 public:
  explicit Market(Economy* owner);
  ~Market();
  Market(const Market&) = delete;
  Market& operator=(const Market&) = delete;

  int m_ShopId = 0;
  std::string m_Name;
  Item* m_Stock = nullptr;
  float m_BuyFactor = 1.0f;
  float m_SellFactor = 1.0f;
  float m_WeekTimer = 0, m_DayTimer = 0;
  std::string m_Info;
  std::array<float, kEconomyItems> m_HighPrice{}, m_HighTarget{}, m_LowPrice{}, m_LowTarget{};
  std::array<float, kEconomyItems> m_Number{}, m_NumberTarget{}, m_LongTermNumber{}, m_Production{}, m_OfferChance{};
  std::array<bool, kEconomyItems> m_Offered{};
  // The market's own draws (one a week for every item): the length of the
  // item table moves nothing else the game draws.
  std::uint32_t m_Random = 1;
  Market* m_Next = nullptr;

  // One unit leaves for the trade screen's shelf.
  void TakeUnit(int itemId, bool fromNumber);
  // One unit of the item comes back (the contents are the caller's).
  void RecordSale(const Item* item, bool toNumber);
  void DailyUpdate();
  void WeeklyUpdate();
  // The timers advance; the weekly, then the daily update when due.
  void UpdateTime(float dt);
  Economy* Owner() const { return owner_; }

 private:
  Economy* owner_;
};

class Economy {
 public:
  // `items`: how many definitions the per-item arrays serve (at most 2048).
  explicit Economy(int items);
  ~Economy();
  Economy(const Economy&) = delete;
  Economy& operator=(const Economy&) = delete;

  int m_Money = 0;
  float m_TradeBalance = 0, m_ScriptIncome = 0, m_SpareCounter = 0, m_ScriptExpenses = 0;
  float m_WeekTimer = 0, m_DayTimer = 0;
  std::array<float, kEconomyItems> m_BasePrice{}, m_Rarity{};
  std::array<int, kEconomyItems> m_SoldCount{};
  float m_RarityLimit = 1.0f;
  Market* m_Markets = nullptr;

  int ItemCount() const { return items_; }
  int MarketCount() const { return markets_; }
  const EconomyCoefs& Coefs() const { return coefs_; }
  void SetCoefs(const EconomyCoefs& c) { coefs_ = c; }

  // "INI\Economy.ini" read whole: prices, rarities and the shops. Returns the
  // count of problems logged (unknown names, unusable numbers).
  int LoadDefinition(TextReader& r, const ItemDefTable& defs);
  int LoadDefinitionFile(const char* path, const ItemDefTable& defs);

  int GetMoney() const { return m_Money; }
  void SetMoney(int money) { m_Money = money; }
  // Saturates at the int32 limits.
  void AddMoney(long long amount);
  // A float sum of money: NaN counts 0, the rest is cut and saturated.
  static int MoneyFromFloat(double amount);

  void Update(float dt);
  void WeeklyUpdate();
  void FreeMarkets();

  // The six weekly counters and timers by 0-based number (quest functions).
  void AddCoefficient(int index, float amount);

  // An item whose base price and rarity make no price (unlisted, negative
  // or not finite): it costs 0, its targets stay and it is never offered.
  bool IsPriced(int itemId) const;
  // The base levels P (high) and Q (low); 0 for an unpriced item.
  float HighLevel(int itemId) const;
  float LowLevel(int itemId) const;

  Market* FindMarket(std::string_view name) const;

  // The "Economy" save block. Load refuses the whole block (false, `error`,
  // a log line, nothing changed) unless it has exactly the layout Save
  // writes for this economy's items and markets.
  void Save(TextWriter& w) const;
  bool Load(TextReader& r, std::string* error = nullptr);

 private:
  int items_;
  int markets_ = 0;
  EconomyCoefs coefs_;
  friend class Market;
};

// The game's economy, made and read from "INI\Economy.ini" on first use.
Economy* GetEconomy();
// Whether the economy exists now (it is not made by asking).
Economy* EconomyIfMade();
// The game is reset: the markets and the economy go; the next game reads the file again.
void FreeEconomy();
// Puts a made economy in place of the game's (tools and tests); null frees it.
void InstallEconomy(std::unique_ptr<Economy> economy);

// The prices of a definition named from the player's side: he sells at the
// low price times the buy factor, he buys at the high price times the sell
// factor. False without a market or for an id outside the tables.
bool PlayerSidePrices(const Market* m, int defIndex, float* sell, float* buy, float* sellFactor, float* buyFactor);

// "1 234 567", "0", "-1 234"; INT_MIN too.
std::string FormatMoney(int amount);

// The quest functions' reach into the markets; an unknown shop or item is
// logged and changes nothing.
// mode 1: a new item of that kind in front of the shop's stock; otherwise
// `amount` units more (number and target), offered this week and always.
void ChangeShopStock(Economy& e, const char* shop, const char* item, int amount, int mode);
// The shop's number of units of the item, cut to an integer (0 when unknown).
int ShopValue(const Economy& e, const char* shop, const char* item);
// The shop's long-term number and production become `number`, its offer
// chance `percent` x 0.01.
void SetShopItem(Economy& e, const char* shop, const char* item, int number, int percent);
