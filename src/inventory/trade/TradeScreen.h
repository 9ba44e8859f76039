// The trade screen (screen 5): the mercenaries standing near a trade point
// trade with one shop. The shop's offer and the player's offers lie on a
// desk sorted into six shelves; the current mercenary's pockets are shown
// beside it. Every item carries trade marks in its shared state; the signed
// prices of the marked items add up to the balance, which OK settles with
// the player's money before the desk goes back to the market. Cancel undoes
// the purchases. The stash mode trades without money with the shop's list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "ui/ItemGrid.h"
#include "ui/Window.h"

class Economy;
class Item;
struct HeldItem;
class Market;
class PocketData;
class PocketSet;
class Scroller;
class TextList;
class ZMonster;
class ItemInfoScreen;

enum TradeMode : int { tmMarket = 0, tmStash = 1 };

// What the next trade screen opens with (set before it opens, kept for the run).
struct TradeRequest {
  std::string shop;    // at most 51 characters are kept
  std::string trader;  // at most 255
  int mode = tmMarket;
  float buyFactor = 1.0f, sellFactor = 1.0f;
  Vec3 point;
};
TradeRequest& TheTradeRequest();
// A member at that place takes part in a trade at the point (closer than 15 units).
bool TradeReaches(const Vec3& member, const Vec3& point);

// The request's names, then screen 5 (the caller set the mode and the point).
void OpenTradeScreen(const char* shopName, const char* traderText);
void SetTradePriceFactors(float buyFactor, float sellFactor);
// Screen 5's factory goes to the screen switch.
void RegisterTradeScreen();

// A shelf of the desk: items placed at cells of a grid of 23 x 23 cells.
struct ShelfItem {
  Item* item = nullptr;   // a clone sharing its desk stack's state (owned)
  Item* stack = nullptr;  // the desk stack it shows
  int col = 0, row = 0, cols = 1, rows = 1;
};
class PocketGrid {
 public:
  PocketGrid(int cols, int rows) : m_Cols(cols), m_Rows(rows) {}
  ~PocketGrid();
  PocketGrid(const PocketGrid&) = delete;
  PocketGrid& operator=(const PocketGrid&) = delete;
  // Puts the item at the cell (by its cells, picture or not) unless it leaves the grid (anywhere skips that
  // test) or overlaps an item already there: the placed item, null when
  // refused, or the item in the way (the caller keeps the one it passed).
  Item* Place(int col, int row, Item* item, Item* stack, bool anywhere);
  // The entry whose cells hold the cell.
  const ShelfItem* At(int col, int row) const;
  void Clear();
  const std::vector<ShelfItem>& Items() const { return m_Items; }
  int m_Cols, m_Rows;

 private:
  std::vector<ShelfItem> m_Items;
};

// The desk's shelf of a stack (0 weapons, 1 ammunition, 2 gear, 3 other,
// 4 bought, 5 sold); `previous` is the shelf of the stack before it.
int ShelfOf(Item* stack, int previous);
// Whether two stacks of one shelf share a row (same family, class, calibre).
bool SameShelfGroup(const Item* a, const Item* b);

class TradeScreen : public Window {
 public:
  static constexpr int kShelves = 6;
  static constexpr int kShelfCols = 16, kShelfRows = 21;

  TradeScreen();
  ~TradeScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  // The shop of the request on the desk (also when a request comes while open).
  void LoadShop(const std::string& name);
  void AddShopItem(Item* item, int count);
  void AddToDesk(Item* item);
  void Refresh();
  void SelectTab(int list);
  // True when the player cannot pay the balance.
  bool RecomputeBalance();
  bool CanAfford(Item* item);
  void StorePrice(Item* item);
  void SelectMercenary(int index);
  void ShowMercPockets(bool nearCursor);
  void Blink(int counter);
  // The desk stack under the cursor this frame: after a rest of 0.1 s on one
  // stack it gives the desk its hint; leaving the stacks clears it at once.
  void HoverDesk(Item* stack, float dt);

  // The player's actions.
  // A press on the desk at a pixel (with Shift held: reserve / give back).
  void DeskPress(int x, int y, bool shift);
  // The held item let go over the desk or a portrait; false leaves it on the cursor.
  bool DropHeldOnDesk();
  bool DropHeldOnPortrait(int index);
  // A double click on the desk: one unit to the current mercenary.
  bool DeskDoubleClick(int x, int y);
  // One unit of the stack to the current mercenary's pockets (the cursor
  // when the last unit finds no place); false when none moved.
  bool GiveUnitToCurrent(Item* stack);
  // Shift-click on a shop stack: one unit reserved, or a reserved one back.
  bool ReserveUnit(Item* stack);
  // The mercenary's item laid on the desk for sale.
  bool SellFromMercenary(ZMonster* merc, Item* item);
  // A desk stack of that kind (shopOnly: the shop's own, not bought or reserved).
  Item* FindDeskStack(const std::string& name, bool shopOnly) const;
  // The desk's stack under a pixel of the current shelf, or null.
  Item* DeskItemAt(int x, int y) const;
  // The repair at the trader: its price (0: none offered) and the deal.
  int RepairPrice(const Item* item) const;
  void Repair(Item* item);
  // A new request while open: the mercenaries and the shop afresh.
  void Reopen();
  // The mercenaries and the shop of the request, once.
  void EnsureInit();
  // No current mercenary yet: the saved main selected actor's node.
  void EnsureCurrentMercenary();
  // Shift-click on an item of a mercenary's pocket: offered on the desk.
  bool DeskFromPocket(PocketData* pocket, Item* item);
  // After a drop into a pocket: prices, the pocket rule, balance, shelves.
  void AfterPocketDrop(Item* held);
  // OK: false with the reason shown when it refuses (money, a reservation).
  bool PressOk();
  // Cancel (asking when ask and a balance is open); false when kept open.
  bool PressCancel(bool ask);
  void Commit();
  // The stack under a desk pixel in the current shelf, or null.
  const ShelfItem* StackAt(int x, int y) const;

  int MercenaryIndexOf(const Control* portrait) const;
  ZMonster* CurrentMercenary() const;

  struct Mercenary {
    ZMonster* member = nullptr;
    int id = 0;
    Control* portrait = nullptr;
  };

  Market* m_Market = nullptr;
  std::vector<Item*> m_Desk;  // owned, front first
  std::unique_ptr<PocketGrid> m_Shelves[kShelves];
  int m_CurrentTab = 0;
  int m_FirstRowHeight[kShelves] = {};
  float m_Balance = 0;
  int m_Mode = tmMarket;
  std::vector<Mercenary> m_Mercs;
  int m_CurrentMerc = -1;
  ZMonster* m_SavedMain = nullptr;
  std::string m_TraderName;
  int m_TraderId = -1;  // the trader actor's GUMID, -1 none
  bool m_Closing = false;
  bool m_Inited = false;
  ItemInfoScreen* m_Info = nullptr;
  Control* m_Desk_ = nullptr;
  std::unique_ptr<Control> m_CounterBack;  // drawn by hand, under the counter
  Control* m_OkButton = nullptr;
  Control* m_CancelButton = nullptr;
  Control* m_BalanceButton = nullptr;
  Control* m_TraderBox = nullptr;
  Control* m_TraderTextBox = nullptr;
  Control* m_BottomFrame = nullptr;
  Control* m_RightTopFrame = nullptr;
  Control* m_Tabs[kShelves] = {};  // by shelf
  Scroller* m_Scroller = nullptr;
  std::unique_ptr<TextList> m_TraderText;
  Texture* m_GiveCursor = nullptr;
  Texture* m_OptionsCursor = nullptr;
  Item* m_HoverItem = nullptr;
  // The stack resting under the cursor before it becomes the hover record.
  Item* m_HoverCandidate = nullptr;
  float m_HoverRest = 0;
  // The desk's smooth scroll: the scroller picks the first visible row, and
  // the shown offset glides from the last row's offset to the new one.
  struct DeskScroll {
    int row = 0;
    float from = 0, to = 0, shown = 0;  // pixels of the shelf above the desk
    PingPongCounter glide;              // 0..150: how far the glide went
  } m_Scroll;
  static constexpr float kGlideRate = 1500.0f;  // a row change in 0.1 s

  // The first row the scroller selects (the nearest whole row).
  int FirstVisibleRow() const;
  // The glide toward the selected row, once a frame.
  void StepScroll(float dt);
  // Drawn by their controls, in the controls' order (an open information
  // window over them hides them).
  void DrawShelf();
  void DrawNames();
  void DrawBalance();
  void DrawTrader();
  void DrawTraderText();

 private:
  void Init();
  void BuildWidgets();
  void PrepareMercenary(ZMonster* member);
  void RestoreMercenaries();
  // The pockets back in their own layout, the portraits gone.
  void ReleaseMercenaries();
  // Cancel's work: bought items back on the desk, the pockets as they were,
  // the desk given back to the market (and emptied).
  void UndoPurchases();
  // After OK or Cancel: back to the screen that opened this one.
  void Leave();
  Item* TakeUnit(Item* stack);
  void DrawPortraits();
  bool PutIntoCurrent(Item* unit);
  // The held item let go on the screen: the information window shows it,
  // unless it came out of one of that window's places.
  void ShowDropped(const HeldItem* held);
};

// The open trade screen, or null.
TradeScreen* TheTradeScreen();
// What the lower layers ask of the open screen (answers of their hooks).
bool TradeCanAfford(const Item* item);
// The market the prices are taken from while screen 5 is open.
Market* TradeMarket();
// Both price switches off: the screen exists and does not trade at market prices.
bool TradePricesOff();
void TradeRecordSale(const Item* item, int count);
void TradeInitItem(Item* item);
void TradeRefreshValue(Item* item);
bool TradeIsTradersPart(const Item* part);

// The week's money as the balance button lists it: a heading, the income,
// expenses and trade in a softer colour, and the total.
struct BalanceLine {
  std::string text;
  std::uint32_t colour = 0;
};
std::vector<BalanceLine> BalanceDetailLines(const Economy& e);
