/*
 * Runs a deal between a shop and the player's mercenaries standing near the request's point. An
 * opening request is stored first; the screen reads it at its first frame or on a reopening, takes
 * the offered units out of the market and lays them on the desk as counted stacks. The desk list
 * owns those stacks, while the shelves hold clones that share the stacks' states, so a change to
 * the desk needs a refresh before the shelves are read again. OK and Cancel both end in a commit
 * that hands what lies on the desk back to the market or stash; Cancel first reverses the
 * purchases and offers. The free functions at the end answer other layers through the one current
 * screen.
 */
#include "inventory/trade/TradeScreen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/trade/Economy.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/HintPopup.h"
#include "ui/KeyBindings.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace {

constexpr float kTradeReach = 15.0f;
// Side of a shelf cell in design units, scaled separately across and down. The desk's 368 by 484
// units therefore hold 16 columns and, as 484 / 23 = 21.04, 21 whole rows.
constexpr float kTradeCell = 23.0f;
constexpr int kDeskX = 40, kDeskY = 15, kDeskW = 368, kDeskH = 484;
constexpr float kBlinkSeconds = 3.0f, kBlinkPeriod = 0.2f;
constexpr std::uint32_t kTradeWhite = 0xFFFFFFFFu;

// The screen that the control callbacks and the free functions work on. The constructor sets it,
// and Leave or the destructor clears it, so null is an ordinary value here and each user has to
// test for it.
TradeScreen* gTradeScreen = nullptr;

float TradeSx() { return UiScaleX(); }
float TradeSy() { return UiScaleY(); }

std::string TradeLocal(int id, const char* fallback) { return GetLocalString(id, fallback); }

// A button of the "HUD\" folder at design coordinates.
std::unique_ptr<Control> TradeButton(int x, int y, const char* normal, const char* pressed) {
  auto c = std::make_unique<Control>(int(float(x) * TradeSx()), int(float(y) * TradeSy()), normal, pressed, nullptr);
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = Control::DefaultRelease;
  return c;
}

// A control without a picture covering a design rectangle.
std::unique_ptr<Control> TradeArea(int x, int y, int w, int h) {
  auto c = std::make_unique<Control>();
  c->m_X = c->m_HomeX = int(float(x) * TradeSx());
  c->m_Y = c->m_HomeY = int(float(y) * TradeSy());
  // The size is kept at one pixel or more, as a small scale could cut a thin area down to zero.
  c->m_Width = std::max(1, int(float(w) * TradeSx()));
  c->m_Height = std::max(1, int(float(h) * TradeSy()));
  return c;
}

// The stack's sort key on the desk.
int DefIndex(const Item* i) { return i && i->This ? i->This->Index : INT_MAX; }

// ReserveUnit takes a reservation back with this. Once the marks equal those of the untouched
// stack, Refresh can merge the unit into it again.
void PlainShopState(Item* item) {
  if (!item) return;
  item->SetTradeMarks(0, 0, 0, 0, 1);
}

// Fresh trade states on every item a set carries (prices stored).
void FreshStates(PocketSet* set, Market* market) {
  if (!set) return;
  set->ForEachItemDeep([&](Item* i) {
    // The state comes before the price, because the stored price is kept in the state, where
    // CanAfford reads it.
    i->CreateState(false);
    i->UpdateTradePrice(market);
  });
}

// The desk's drop target and the portraits': the held item goes to the screen.
class TradeDeskDrop : public ControlAttachment {
 public:
  void Draw(float) override {}
  bool DropHeld() override { return gTradeScreen && gTradeScreen->DropHeldOnDesk(); }
};
// The object holds no data and looks the current screen up at each drop, so one address serves one
// trade screen after another.
TradeDeskDrop& TheDeskDrop() {
  static TradeDeskDrop d;
  return d;
}

class TradePortraitDrop : public ControlAttachment {
 public:
  void Draw(float) override {}
  bool DropHeld() override {
    if (!gTradeScreen) return false;
    Control* over = nullptr;
    ControllerLink& ui = UiController();
    // DropHeld is not told which control was hit, so the portrait is found again from the cursor.
    // Left and top edges count as inside, right and bottom as outside. Portraits stand 56 units
    // apart and are 35 wide, so at most one matches; without a match the index is -1 and the drop
    // is refused.
    for (const TradeScreen::Mercenary& m : gTradeScreen->m_Mercs)
      if (m.portrait && ui.CursorX() >= m.portrait->m_X && ui.CursorX() < m.portrait->m_X + m.portrait->m_Width &&
          ui.CursorY() >= m.portrait->m_Y && ui.CursorY() < m.portrait->m_Y + m.portrait->m_Height)
        over = m.portrait;
    const int index = gTradeScreen->MercenaryIndexOf(over);
    return index >= 0 && gTradeScreen->DropHeldOnPortrait(index);
  }
};
TradePortraitDrop& ThePortraitDrop() {
  static TradePortraitDrop d;
  return d;
}

void DeskPressed(Control* c) {
  Control::DefaultPress(c);
  if (!gTradeScreen) return;
  ControllerLink& ui = UiController();
  gTradeScreen->DeskPress(ui.CursorX(), ui.CursorY(), GetItemHooks().IsShiftDown());
}

void PortraitPressed(Control* c) {
  if (gTradeScreen) gTradeScreen->SelectMercenary(gTradeScreen->MercenaryIndexOf(c));
}

void TabPressed(Control* c) {
  Control::DefaultPress(c);
  if (!gTradeScreen) return;
  // Every tab is visited, not just the pressed one, so that the former tab comes up when the new
  // one goes down. The tabs' release handler does nothing, which is why the look set here lasts.
  for (int list = 0; list < TradeScreen::kShelves; ++list) {
    Control* tab = gTradeScreen->m_Tabs[list];
    if (!tab) continue;
    tab->m_PressedLook = tab == c ? 1 : 0;
    tab->m_On = tab == c ? 1 : 0;
    if (tab == c) gTradeScreen->SelectTab(list);
  }
}

void OkReleased(Control* c) {
  Control::DefaultRelease(c);
  if (gTradeScreen) gTradeScreen->PressOk();
}

void CancelReleased(Control* c) {
  Control::DefaultRelease(c);
  if (gTradeScreen) gTradeScreen->PressCancel(true);
}

void BalanceReleased(Control* c) {
  Control::DefaultRelease(c);
  const Economy* e = EconomyIfMade();
  if (!gTradeScreen || !e) return;
  std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
  if (TextList* text = box->Text())
    for (const BalanceLine& line : BalanceDetailLines(*e))
      text->AddLine(line.text.c_str(), line.colour, text->m_Font, 0);
  MessageBoxWindow::RunModal(std::move(box));
}

std::unique_ptr<Window> CreateTradeScreen() { return std::make_unique<TradeScreen>(); }

// The pieces the screen's controls draw after their pictures.
void TradeShelfAfterDraw(Control*, float) {
  if (gTradeScreen) gTradeScreen->DrawShelf();
}
void TradeNamesAfterDraw(Control*, float) {
  if (gTradeScreen) gTradeScreen->DrawNames();
}
void TradeBalanceAfterDraw(Control*, float) {
  if (gTradeScreen) gTradeScreen->DrawBalance();
}
void TradeTraderAfterDraw(Control*, float) {
  if (gTradeScreen) gTradeScreen->DrawTrader();
}
void TradeTraderTextAfterDraw(Control*, float) {
  if (gTradeScreen) gTradeScreen->DrawTraderText();
}

}  // namespace

// ---- the request ----

TradeRequest& TheTradeRequest() {
  static TradeRequest r;
  return r;
}

void OpenTradeScreen(const char* shopName, const char* traderText) {
  TradeRequest& r = TheTradeRequest();
  // Null becomes an empty string and longer texts are cut, so LoadShop looks the shop up by at
  // most 51 characters. The mode, the point and the price factors are not touched here: they stay
  // as last written in the request and must be set before the screen loads it.
  r.shop = std::string(shopName ? shopName : "").substr(0, 51);
  r.trader = std::string(traderText ? traderText : "").substr(0, 255);
  if (TradeScreen* s = TheTradeScreen()) {
    // Opened already (the end of a talk): the request's mercenaries and shop.
    s->Reopen();
    return;
  }
  // The request is not read at this point but later, in Init, so its fields have to keep their
  // values until then.
  GetUiHooks().PostOpenScreen(ScreenId::Trade);
}

// The factors just wait in the request. LoadShop copies them into the market, so a call while a
// shop is already loaded changes no price until the next load.
void SetTradePriceFactors(float buyFactor, float sellFactor) {
  TradeRequest& r = TheTradeRequest();
  r.buyFactor = buyFactor;
  r.sellFactor = sellFactor;
}

void RegisterTradeScreen() { ScreenManager::RegisterScreen(ScreenId::Trade, &CreateTradeScreen); }

TradeScreen* TheTradeScreen() { return gTradeScreen; }

// ---- the shelves ----

PocketGrid::~PocketGrid() { Clear(); }

void PocketGrid::Clear() {
  // A shelf owns the clones in `item`; `stack` points into the desk list and is not its to delete.
  for (ShelfItem& s : m_Items) delete s.item;
  m_Items.clear();
}

Item* PocketGrid::Place(int col, int row, Item* item, Item* stack, bool anywhere) {
  // An item whose picture is missing still takes its cells: its units are
  // on the desk and must stay within the player's reach.
  if (!item || !item->This) return nullptr;
  // The result tells three cases apart: the item itself when it was placed and now belongs to the
  // shelf, the item already lying there on an overlap, or null when it has no definition or does
  // not fit. In the last two cases the caller still owns the item and must free it.
  int cols, rows;
  ItemCells(item, &cols, &rows);
  // `anywhere` lifts the bounds test but not the overlap test. Refresh relies on this to let a
  // shelf grow below its nominal row count.
  if (!anywhere && (col < 0 || row < 0 || col + cols > m_Cols || row + rows > m_Rows)) return nullptr;
  for (const ShelfItem& s : m_Items)
    if (col < s.col + s.cols && s.col < col + cols && row < s.row + s.rows && s.row < row + rows) return s.item;
  // New entries go to the front, so the shelf's list runs from the last placed item to the first.
  m_Items.insert(m_Items.begin(), ShelfItem{item, stack, col, row, cols, rows});
  return item;
}

const ShelfItem* PocketGrid::At(int col, int row) const {
  for (const ShelfItem& s : m_Items)
    if (col >= s.col && col < s.col + s.cols && row >= s.row && row < s.row + s.rows) return &s;
  return nullptr;
}

int ShelfOf(Item* stack, int previous) {
  ItemState* st = stack ? stack->State.get() : nullptr;
  // The trade marks are tested before the family: a reserved rifle lies under Bought (4) and an
  // offered one under Sold (5), not under Weapons (0). Unmarked stacks go by family, and a weapon
  // of the grenade class joins Gear (2).
  if (st && (st->m_Bought() || st->m_Reserved())) return 4;
  if (st && (st->m_Sold() || st->m_OfferedFromPocket())) return 5;
  switch (stack ? stack->Family() : -1) {
    case ifWeapon: {
      const WeaponInfo* w = stack->WeaponInfoOf();
      return w && w->Class == wcGrenade ? 2 : 0;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifFaceArmour:
    case ifArmourPlate:
    case ifStuff:
    case ifKeyItem:
      return 3;
    case ifAmmo:
    case ifClip:
      return 1;
    case ifAddon:
    case ifMine:
      return 2;
    default:
      // A family without a shelf goes with the stack before it; the first
      // stack of the desk goes to Other.
      return previous >= 0 ? previous : 3;
  }
}

// Decides whether two neighbours may share a shelf row: weapons need the same class, clips the
// same calibre, other families just the same family. When the weapon or clip data is missing on
// either side the answer is false, which starts a new row.
bool SameShelfGroup(const Item* a, const Item* b) {
  if (!a || !b || a->Family() != b->Family()) return false;
  if (a->Family() == ifWeapon) {
    const WeaponInfo *wa = a->WeaponInfoOf(), *wb = b->WeaponInfoOf();
    return wa && wb && wa->Class == wb->Class;
  }
  if (a->Family() == ifClip) {
    const ClipInfo *ca = a->ClipInfoOf(), *cb = b->ClipInfoOf();
    return ca && cb && ca->Calibre == cb->Calibre;
  }
  return true;
}

// ---- the screen ----

TradeScreen::TradeScreen() {
  m_ScreenNumber = ScreenId::Trade;
  if (gTradeScreen) LogMessage(4, "Trade screen: a second one replaces the first");
  gTradeScreen = this;
  // Paired with the Back call in Leave, which returns to the screen remembered here.
  gScreenStack.PushCurrent();
  BuildWidgets();
  // Called for its effect, not its result: it makes the economy if there is none, so that the
  // later EconomyIfMade calls of this screen find one.
  GetEconomy();
  // Laid out at the first frame or by the request that follows the switch
  // (the end of a talk opens the screen before it names the shop).
}

void TradeScreen::EnsureInit() {
  if (!m_Inited) Init();
}

void TradeScreen::BuildWidgets() {
  const float sx = TradeSx(), sy = TradeSy();
  for (auto& s : m_Shelves) s = std::make_unique<PocketGrid>(kShelfCols, kShelfRows);
  // This picture is not added to the window's controls. Draw paints it by hand before everything
  // else, and the destructor frees it.
  m_CounterBack = std::make_unique<Control>(0, 0, "NewShop\\CounterBack.sqb", "NewShop\\CounterBack.sqb", nullptr);
  m_CounterBack->m_Width = std::max(m_CounterBack->m_Width, int(800 * sx));
  Add(TradeButton(788, 78, "NewShop\\RM_Frame.sqb", nullptr));
  m_BottomFrame = Add(TradeButton(437, 592, "NewShop\\RB_Frame.sqb", nullptr));
  m_BottomFrame->m_AfterDraw = TradeNamesAfterDraw;
  m_TraderBox = Add(TradeArea(14, 515, 65, 70));
  m_TraderBox->m_AfterDraw = TradeTraderAfterDraw;
  m_TraderTextBox = Add(TradeArea(96, 516, 181, 70));
  m_TraderTextBox->m_AfterDraw = TradeTraderTextAfterDraw;
  SetControlHint(m_TraderTextBox, TradeLocal(473, "The trader").c_str());
  m_TraderText =
      std::make_unique<TextList>(m_TraderTextBox->m_Width - int(7 * sx), m_TraderTextBox->m_Height - int(4 * sy),
                                 m_TraderTextBox->m_X + int(7 * sx), m_TraderTextBox->m_Y + int(4 * sy), 2);
  m_Desk_ = Add(TradeArea(kDeskX, kDeskY, kDeskW, kDeskH));
  m_Desk_->m_OnPress = DeskPressed;
  m_Desk_->m_OnRelease = Control::DefaultRelease;
  m_Desk_->m_UserFlags[0] = 1;  // takes the item on the cursor
  m_Desk_->m_DropBox = &TheDeskDrop();
  m_Scroller = &Add<Scroller>(int(406.5f * sx), int(27 * sy), "NewShop\\DeskScr.sqb", nullptr);
  m_Scroller->m_Thumb = UiRender().LoadBmpTexture("NewShop\\DeskScrPimpa.sqb", "hud\\");
  m_Scroller->m_Vertical = 1;
  // An arrow step is 25 units against a row of 23, and FirstVisibleRow rounds to whole rows. One
  // step from the top gives 25 / 23 = 1.09, row 1; six steps give 150 / 23 = 6.52, row 7.
  m_Scroller->m_ArrowStep = 25 * sy;
  m_Scroller->CreateArrows("NewShop\\DeskScrBtnUp.sqb", "NewShop\\DeskScrBtnUp_Pressed.sqb",
                           "NewShop\\DeskScrBtnDown.sqb", "NewShop\\DeskScrBtnDown_Pressed.sqb");
  m_Scroller->UpdateLayout();
  m_BalanceButton = Add(TradeButton(293, 515, "NewShop\\BalanceBtn.sqb", "NewShop\\BalanceBtn_Pressed.sqb"));
  m_BalanceButton->m_OnRelease = BalanceReleased;
  m_BalanceButton->m_AfterDraw = TradeBalanceAfterDraw;
  SetControlHint(m_BalanceButton, TradeLocal(474, "Money after the deal").c_str());
  m_OkButton = Add(TradeButton(293, 540, "NewShop\\OkBtn.sqb", "NewShop\\OkBtn_Pressed.sqb"));
  m_OkButton->m_OnRelease = OkReleased;
  SetControlHint(m_OkButton, TradeLocal(475, "OK").c_str());
  m_CancelButton = Add(TradeButton(293, 565, "NewShop\\CancelBtn.sqb", "NewShop\\CancelBtn_Pressed.sqb"));
  m_CancelButton->m_OnRelease = CancelReleased;
  SetControlHint(m_CancelButton, TradeLocal(476, "Cancel").c_str());
  struct Tab {
    const char* name;
    int y, list, hint;
  };
  // The `list` column is the shelf number that ShelfOf returns, and it does not follow the order
  // on the screen: Sold stands above Bought although it is shelf 5 and Bought is shelf 4.
  const Tab tabs[] = {{"Weapons", 8, 0, 477}, {"Ammo", 89, 1, 478},  {"Gear", 167, 2, 479},
                      {"Other", 244, 3, 480}, {"Sold", 321, 5, 481}, {"Bought", 399, 4, 482}};
  for (const Tab& t : tabs) {
    const std::string normal = std::string("NewShop\\") + t.name + "BM.sqb";
    const std::string pressed = std::string("NewShop\\") + t.name + "BM_Pressed.sqb";
    const std::string blink = std::string("NewShop\\") + t.name + "BM_Blink.sqb";
    Control* c = Add(TradeButton(10, t.y, normal.c_str(), pressed.c_str()));
    c->m_BlinkPic = UiRender().LoadBmpTexture(blink.c_str(), "hud\\");
    c->m_OnPress = TabPressed;
    // Releasing must not restore the normal picture, since TabPressed uses the pressed look to
    // show the chosen tab.
    c->m_OnRelease = Control::NoAction;
    SetControlHint(c, TradeLocal(t.hint, t.name).c_str());
    m_Tabs[t.list] = c;
  }
  m_Tabs[0]->m_PressedLook = m_Tabs[0]->m_On = 1;
  Add(TradeButton(36, 0, "NewShop\\LT_Frame.sqb", nullptr));
  Add<Control>(int(33.5f * sx), int(498.5f * sy), "NewShop\\LB_Frame.sqb", nullptr, nullptr);
  m_RightTopFrame = Add(TradeButton(435, 0, "NewShop\\RT_Frame.sqb", nullptr));
  m_RightTopFrame->m_AfterDraw = TradeShelfAfterDraw;
  m_GiveCursor = UiRender().LoadBmpTexture("GiveItem.sqb", "NewController\\");
  m_OptionsCursor = UiRender().LoadBmpTexture("Options.sqb", "NewController\\");
  if (!m_HintPopup) m_HintPopup = std::make_unique<HintPopup>(1, &Window::HintAt);
}

void TradeScreen::Init() {
  m_Inited = true;
  m_Cursor = m_OptionsCursor;
  m_CurrentMerc = -1;
  const TradeRequest& r = TheTradeRequest();
  m_Mode = r.mode;
  const float sx = TradeSx(), sy = TradeSy();
  const int local = senses::LocalSide();
  // Without a session or a valid local side no mercenary takes part; the shop is still loaded and
  // shown.
  if (gMultiPlayer && local >= 0 && local < gMultiPlayer->SideCount())
    for (ZMonster* a : senses::SideActors(gMultiPlayer->Side(local))) {
      if (!TradeReaches(a->m_Position, r.point)) continue;
      Mercenary m;
      m.member = a;
      m.id = a->GUMID;
      a->m_Queue.ClearActions(true);
      // The portrait is placed before the entry is appended, so the list's size is the new index:
      // the left edges are 449, 505, 561 and so on. The window's control list holds the portrait
      // and the entry merely points to it.
      m.portrait = Add(TradeArea(449 + 56 * int(m_Mercs.size()), 12, 35, 50));
      m.portrait->m_OnPress = PortraitPressed;
      m.portrait->m_UserFlags[0] = 1;
      m.portrait->m_DropBox = &ThePortraitDrop();
      SetControlHint(m.portrait, TradeLocal(483, "Mercenary").c_str());
      m_Mercs.push_back(m);
      PrepareMercenary(a);
    }
  (void)sx;
  (void)sy;
  m_Info = InfoScreenOf(this);
  m_Scroller->m_Min = m_Scroller->m_Max = m_Scroller->m_Pos = 0;
  m_CurrentTab = 0;
  // Remembered before SelectMercenary can change the main selection; ReleaseMercenaries puts it
  // back, and EnsureCurrentMercenary uses it to choose who is shown first.
  m_SavedMain = MainSelected();
  // Comes after the mercenaries are gathered, because LoadShop also gives their carried items
  // fresh trade states and prices for this market.
  LoadShop(r.shop);
  SelectTab(0);
}

void TradeScreen::PrepareMercenary(ZMonster* member) {
  PocketSet* set = member ? member->Inventory : nullptr;
  if (!set) return;
  // RestoreMercenaries undoes the changes made from here on: layout, position, quick panel,
  // dragging, doll and close button. A further change to the set needs its counterpart there, or
  // it would outlast the trade.
  set->m_SavedAltLayout = set->m_AltLayout;
  set->m_QuickPanelAllowed = false;
  // The doll stays where the screen puts it.
  set->m_Draggable = false;
  if (!set->m_AltLayout) set->m_AltLayout = true;
  set->SaveLayoutPosition(true);
  set->MoveTo(int(437 * TradeSx()), int(79 * TradeSy()));
  if (PocketData* doll = set->FindPocket(1); doll && doll->m_Widget) doll->m_Widget->Hide();
  if (auto* d = dynamic_cast<DollPocketSet*>(set); d && d->m_Buttons[DollPocketSet::kClose])
    d->m_Buttons[DollPocketSet::kClose]->Hide();
}

void TradeScreen::RestoreMercenaries() {
  for (const Mercenary& m : m_Mercs) {
    PocketSet* set = m.member ? m.member->Inventory : nullptr;
    if (!set) continue;
    // The pocket set belongs to the mercenary and lives on after the window, so its widgets have
    // to leave the window's control list.
    set->DetachWidgets(m_Controls, false, true);
    set->m_AltLayout = set->m_SavedAltLayout;
    set->RestoreLayoutPosition(false);
    if (PocketData* doll = set->FindPocket(1); doll && doll->m_Widget) doll->m_Widget->SetVisible(true);
    if (auto* d = dynamic_cast<DollPocketSet*>(set); d && d->m_Buttons[DollPocketSet::kClose])
      d->m_Buttons[DollPocketSet::kClose]->SetVisible(true);
    set->m_QuickPanelAllowed = true;
    set->m_Draggable = true;
    // Trade marks and prices mean something during a deal and are dropped at its end. Anything
    // that still needs them, such as the search for bought items, has to run before this.
    set->ForEachItemDeep([](Item* i) { i->DropState(); });
  }
}

TradeScreen::~TradeScreen() {
  // Left by another way than OK or Cancel: what Cancel undoes is undone.
  if (!m_Closing && m_Inited) UndoPurchases();
  m_Closing = true;
  ReleaseMercenaries();
  m_HoverItem = m_HoverCandidate = nullptr;
  for (auto& s : m_Shelves) s->Clear();
  // Committing a deal does not delete the desk's stacks: the market is told about them and a stash
  // gets copies. After OK they are still in the list and are freed here.
  for (Item* i : m_Desk) delete i;
  m_Desk.clear();
  m_CounterBack.reset();
  m_InfoPart.reset();
  if (gTradeScreen == this) gTradeScreen = nullptr;
}

void TradeScreen::ReleaseMercenaries() {
  // The information window lets go of its item first, before the trade states and the portraits
  // disappear.
  if (m_Info) m_Info->ShowItem(nullptr, true);
  RestoreMercenaries();
  // The portraits must go before the list is cleared, as the list holds the pointers by which they
  // are found.
  for (const Mercenary& m : m_Mercs)
    if (m.portrait) RemoveControl(m_Controls, m.portrait, true);
  m_Mercs.clear();
  if (m_SavedMain) SetMainSelected(m_SavedMain);
  m_CurrentMerc = -1;
}

void TradeScreen::Leave() {
  m_Closing = true;
  ReleaseMercenaries();
  // The window lives on until the next frame: a new trade screen may be
  // made meanwhile, and this one answers nothing any more.
  if (gTradeScreen == this) gTradeScreen = nullptr;
  gScreenStack.Back();
  GetUiHooks().RequestSystemPause(false);
}

void TradeScreen::Reopen() {
  if (!m_Inited) return Init();
  // The first request's desk goes back untouched before the new one loads.
  UndoPurchases();
  // Must follow UndoPurchases, which reaches the pockets through m_Mercs and knows bought items by
  // the marks in their states. This call drops both.
  ReleaseMercenaries();
  Init();
}

ZMonster* TradeScreen::CurrentMercenary() const {
  return m_CurrentMerc >= 0 && m_CurrentMerc < int(m_Mercs.size()) ? m_Mercs[std::size_t(m_CurrentMerc)].member
                                                                   : nullptr;
}

int TradeScreen::MercenaryIndexOf(const Control* portrait) const {
  // A null portrait matches nothing and gives -1, as does a control that is no portrait; callers
  // take -1 as nobody.
  for (std::size_t i = 0; i < m_Mercs.size(); ++i)
    if (portrait && m_Mercs[i].portrait == portrait) return int(i);
  return -1;
}

// ---- the shop ----

void TradeScreen::LoadShop(const std::string& name) {
  for (auto& s : m_Shelves) s->Clear();
  for (Item* i : m_Desk) delete i;
  m_Desk.clear();
  Economy* e = GetEconomy();
  const TradeRequest& r = TheTradeRequest();
  m_Mode = r.mode;
  m_Market = e ? e->FindMarket(name) : nullptr;
  if (!m_Market) LogMessage(4, "Trade screen: no shop \"%s\"; the desk stays empty", name.c_str());
  if (m_Market) {
    // Set before any price is worked out, so the shop's stacks and the mercenaries' items are
    // priced with this visit's factors.
    m_Market->m_BuyFactor = r.buyFactor;
    m_Market->m_SellFactor = r.sellFactor;
  }
  std::vector<std::pair<Item*, int>> offer;
  if (m_Market && m_Mode == tmMarket) {
    for (int id = 0; id < e->ItemCount(); ++id) {
      const float number = m_Market->m_Number[std::size_t(id)];
      // Fractions of a unit are not for sale: 3.7 gives 3 units, and 0.9 gives none. The
      // comparison is also false for NaN, and the cap of 100000 bounds both the cast and the loop
      // that takes the units.
      const int n = number >= 1 ? int(std::min(number, 100000.0f)) : 0;
      if (n < 1) continue;
      ItemDef* def = GetItemDef(id);
      if (!def || !m_Market->m_Offered[std::size_t(id)]) continue;
      // A sale, a quest or a save can mark an item without a price as offered: it would go for nothing.
      if (!e->IsPriced(id)) continue;
      if (const AddonInfo* a = def->Addon(); a && a->AttachType == 0) continue;
      if (const ClipInfo* c = def->Clip(); c && c->MagazineType == 0) continue;
      if (const AmmoInfo* a = def->Ammo(); a && !a->Grenade) continue;
      // Only units that lie on the desk leave the market: they come back at
      // the commit, so what is not offered is not drained by each visit.
      for (int k = 0; k < n; ++k) m_Market->TakeUnit(id, true);
      // One item stands for all `n` units; the number travels beside it and becomes the Count of
      // its state in AddShopItem.
      Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
      // A box that came out of InitSpecificData empty is filled with one entry of its default
      // ammunition, holding as many rounds as the box's capacity. A box that already has an entry
      // is left alone.
      if (const ClipInfo* c = def->Clip(); c && c->IsBox && item->Clip() && !item->Clip()->Ammo)
        if (ItemDef* ammo = FindItemDef(c->DefaultAmmo); ammo && ammo->Ammo()) {
          Item* entry = (new Item(0, 0, ammo, nullptr, 0))->InitSpecificData(0);
          if (entry->Ammo()) entry->Ammo()->RoundsLeft = c->Capacity;
          item->Clip()->Ammo = entry;
        }
      offer.emplace_back(item, n);
    }
  } else if (m_Market && m_Mode == tmStash) {
    // The stash is copied and its own chain stays untouched until Commit replaces it. Each copy
    // counts 1, and Refresh merges the equal ones into stacks.
    for (const Item* i = m_Market->m_Stock; i; i = i->next)
      if (Item* copy = i->Clone(0, false)) {
        copy->next = nullptr;
        offer.emplace_back(copy, 1);
      }
  }
  for (auto& [item, count] : offer) {
    // The state has to be there before Refresh runs, because Refresh deletes desk items that have
    // no state or a count of zero.
    AddShopItem(item, count);
    m_Desk.push_back(item);
  }
  for (const Mercenary& m : m_Mercs) FreshStates(m.member ? m.member->Inventory : nullptr, m_Market);
  Refresh();
  // A trader text that names an actor (a talk, the quests) is the trader:
  // his portrait and name show, and the box tells the shop's own words.
  m_TraderId = -1;
  if (!r.trader.empty())
    senses::ForEachActor([&](ZMonster* a) {
      if (m_TraderId < 0 && a->Name && r.trader == a->Name) m_TraderId = a->GUMID;
    });
  m_TraderName = m_TraderId >= 0 ? r.trader : std::string();
  m_TraderText->Clear();
  // The shop's own text is used when the request has no trader text or when that text turned out
  // to be an actor's name. Otherwise the request's text is itself what the box says.
  const std::string& text = (r.trader.empty() || m_TraderId >= 0) && m_Market ? m_Market->m_Info : r.trader;
  if (!text.empty()) m_TraderText->AddLine(text.c_str(), kTradeWhite, 2, -1);
}

void TradeScreen::AddShopItem(Item* item, int count) {
  if (!item) return;
  auto part = [&](Item* p) {
    if (!p) return;
    p->CreateState(true);
    // This marks the parts that came with a shop item; TradeIsTradersPart reads it later. The
    // stack around them is marked as shop owned instead.
    p->State->m_ShopPart() = 1;
    p->UpdateTradePrice(m_Market);
  };
  // The magazine first: its own state reaches its entries, which then get theirs.
  if (WeaponData* w = item->Weapon()) {
    if (w->Clip) {
      part(w->Clip);
      if (ClipData* c = w->Clip->Clip())
        for (Item* e = c->Ammo; e; e = e->next) part(e);
    }
    for (Item* a = w->Addons; a; a = a->next) part(a);
  }
  if (ClipData* c = item->Clip())
    for (Item* e = c->Ammo; e; e = e->next) part(e);
  // The stack's own state, its parts keeping theirs.
  item->State = std::make_shared<ItemState>();
  item->State->m_ShopOwned() = 1;
  item->State->Count = count;
  item->UpdateTradePrice(m_Market);
}

void TradeScreen::StorePrice(Item* item) {
  if (item) item->UpdateTradePrice(m_Market);
}

void TradeScreen::AddToDesk(Item* item) {
  if (!item) return;
  item->next = nullptr;
  // The desk takes ownership. At the front, the item comes before older stacks of the same
  // definition, as the sort is stable, so it is the one that equal stacks merge into. Refresh may
  // then delete those older stacks, and pointers to them must not be kept across this call.
  m_Desk.insert(m_Desk.begin(), item);
  StorePrice(item);
  Refresh();
}

void TradeScreen::Refresh() {
  // Everything the screen shows is rebuilt here after a change to the desk: order, merged stacks,
  // shelves, balance and scroll range. Stacks can be deleted and all shelf entries are replaced,
  // so the hover pointers are dropped first, and callers must not use earlier stack or entry
  // pointers afterwards without checking that they survive.
  m_HoverItem = m_HoverCandidate = nullptr;
  std::stable_sort(m_Desk.begin(), m_Desk.end(),
                   [](const Item* a, const Item* b) { return DefIndex(a) < DefIndex(b); });
  // Equal stacks merge into the earlier one.
  for (std::size_t a = 0; a < m_Desk.size(); ++a) {
    Item* A = m_Desk[a];
    if (!A->State || A->State->Count <= 0 || A->Stuff) continue;
    // After the sort equal definitions are neighbours, so the search may end at the first
    // different index.
    for (std::size_t b = a + 1; b < m_Desk.size() && DefIndex(m_Desk[b]) == DefIndex(A); ++b) {
      Item* B = m_Desk[b];
      if (!B->State || B->State->Count <= 0 || B->Stuff) continue;
      if (A->GetConditionRatio() != B->GetConditionRatio()) continue;
      // All five trade marks must agree, which keeps a reserved or sold unit from melting into the
      // shop's plain stock of the same item.
      if (!std::equal(A->State->TradeFlags, A->State->TradeFlags + 5, B->State->TradeFlags)) continue;
      if (!A->IsSameAs(B, false) || !B->IsSameAs(A, false)) continue;
      // Counts of 3 and 2 become 5 and 0. The emptied stack stays in the list for now, so the
      // indices of both loops remain valid, and is erased below.
      A->State->Count += B->State->Count;
      B->State->Count = 0;
    }
  }
  // The shelves go before the stacks are deleted, since their entries point to them.
  for (auto& s : m_Shelves) s->Clear();
  std::erase_if(m_Desk, [](Item* i) {
    if (i->State && i->State->Count > 0) return false;
    delete i;
    return true;
  });
  // Shelves: a row goes on while the group stays the same and the width lasts.
  struct Cursor {
    int col = 0, row = 0, rowBottom = 0;
    const Item* last = nullptr;
  } at[kShelves];
  int previous = -1;
  for (Item* stack : m_Desk) {
    const int list = ShelfOf(stack, previous);
    previous = list;
    Cursor& c = at[list];
    int cols, rows;
    ItemCells(stack, &cols, &rows);
    // The stack stays in the row when it fits the width and belongs to the group of the stack
    // before it on the same shelf. Otherwise it starts at column 0 below the tallest item so far:
    // after items 2 and 3 rows high starting at row 0, the next row begins at row 3.
    const bool sameRow = c.last && c.col + cols <= kShelfCols && SameShelfGroup(c.last, stack);
    if (!sameRow && c.last) {
      c.col = 0;
      c.row = c.rowBottom;
    }
    Item* clone = stack->Clone(0, false);
    clone->next = nullptr;
    // Clone and stack share one state, so a changed count or mark shows on the shelf without
    // copying it over.
    clone->SetState(stack->State);
    if (m_Shelves[list]->Place(c.col, c.row, clone, stack, true) != clone) delete clone;
    c.rowBottom = std::max(c.rowBottom, c.row + rows);
    // An item one cell wide is followed by an empty column, so it moves the cursor by 2; an item
    // three cells wide moves it by 3.
    c.col += cols + (cols == 1 ? 1 : 0);
    c.last = stack;
  }
  for (int list = 0; list < kShelves; ++list) {
    int h = 0;
    for (const ShelfItem& s : m_Shelves[list]->Items())
      if (s.row == 0) h = std::max(h, s.rows);
    m_FirstRowHeight[list] = h;
  }
  RecomputeBalance();
  SelectTab(m_CurrentTab);
}

void TradeScreen::SelectTab(int list) {
  if (list < 0 || list >= kShelves) return;
  m_CurrentTab = list;
  int bottom = 0, top = 0;
  for (const ShelfItem& s : m_Shelves[list]->Items()) {
    bottom = std::max(bottom, s.row + s.rows);
    top = std::min(top, s.row);
  }
  const float cell = kTradeCell * TradeSy();
  // At scale 1 a shelf of 30 rows is 690 high against a desk of 484, so the scroller gets a range
  // of 206. A shelf that fits hides the scroller instead.
  const float content = float(bottom - top) * cell, desk = float(kDeskH) * TradeSy();
  m_Scroller->m_Hidden = content > desk ? 0 : 1;
  if (content > desk) {
    const float max = content - desk;
    // The position is reset just when the range changes, so a purchase that leaves the shelf
    // equally high does not throw the view back. The scroller counts from the bottom: its maximum
    // is the top of the shelf.
    if (max != m_Scroller->m_Max) {
      m_Scroller->m_Max = max;
      m_Scroller->m_Pos = max;
    }
  } else {
    m_Scroller->m_Max = m_Scroller->m_Pos = 0;
  }
  // The smooth scroll starts afresh at the row the scroller selects.
  m_Scroll = DeskScroll();
  m_Scroll.row = FirstVisibleRow();
  m_Scroll.from = m_Scroll.to = m_Scroll.shown = float(m_Scroll.row) * cell;
  m_HoverItem = m_HoverCandidate = nullptr;
}

int TradeScreen::FirstVisibleRow() const {
  const float cell = kTradeCell * TradeSy();
  // The position is turned round into a distance from the top. With a range of 206 and the
  // scroller at 0, 206 / 23 = 8.96 rounds to row 9, and the 21 visible rows then end at row 30,
  // the shelf's last.
  const float above = m_Scroller->m_Max - m_Scroller->m_Pos;
  // The nearest whole row: the scroller's far end then shows the shelf's last row.
  return above > 0 && cell > 0 ? int(std::lround(above / cell)) : 0;
}

void TradeScreen::StepScroll(float dt) {
  const float cell = kTradeCell * TradeSy();
  if (const int row = FirstVisibleRow(); row != m_Scroll.row) {
    m_Scroll.row = row;
    // A new glide begins at the height shown now, not at the old target, so turning the scroller
    // again in mid-glide causes no jump.
    m_Scroll.from = m_Scroll.shown;
    m_Scroll.to = float(row) * cell;
    m_Scroll.glide = PingPongCounter();
    m_Scroll.glide.rate = kGlideRate;
  }
  if (m_Scroll.glide.rate <= 0) return;
  m_Scroll.glide.Step(dt);
  // The bounce at the top ends the glide.
  if (m_Scroll.glide.rate < 0) {
    m_Scroll.glide = PingPongCounter();
    m_Scroll.shown = m_Scroll.to;
    return;
  }
  const float part = float(m_Scroll.glide.value) / float(PingPongCounter::kTop);
  m_Scroll.shown = m_Scroll.from + (m_Scroll.to - m_Scroll.from) * part;
}

// ---- money ----

bool TradeScreen::RecomputeBalance() {
  // The items in the pockets are cut to whole money one by one, 10.9 to 10 and -10.9 to -10, while
  // the desk's stacks are added uncut. The sum is kept in double until it is stored.
  double sum = 0;
  for (Item* stack : m_Desk) sum += stack->GetSignedTradePrice(m_Market);
  for (const Mercenary& m : m_Mercs)
    if (PocketSet* set = m.member ? m.member->Inventory : nullptr)
      set->ForEachItem([&](Item* i) { sum += std::trunc(i->GetSignedTradePrice(m_Market)); });
  m_Balance = float(sum);
  const Economy* e = EconomyIfMade();
  const double money = e ? double(e->GetMoney()) : 0;
  // Reaching exactly zero is allowed: with 100 in the purse a balance of -100 passes and one of
  // -101 disables the OK button. The result is true when the deal is refused.
  const bool refused = money + double(m_Balance) < 0;
  m_OkButton->m_Disabled = refused ? 1 : 0;
  return refused;
}

bool TradeScreen::CanAfford(Item* item) {
  if (!item || !item->State) return true;
  // This question also writes: in a stash the stored price is set to 0, so the test below judges
  // the running balance alone.
  if (m_Mode == tmStash) item->State->m_Price() = 0;
  const Economy* e = EconomyIfMade();
  const double money = e ? double(e->GetMoney()) : 0;
  // The price counts on top of what the deal already costs. With 100 in the purse and a balance of
  // -60, an item at 40 can be had and one at 41 cannot.
  return money + (double(m_Balance) - double(item->State->m_Price())) >= 0;
}

void TradeScreen::Blink(int counter) {
  // Counter 0 blinks the Bought tab, any other value the Sold tab.
  Control* tab = m_Tabs[counter == 0 ? 4 : 5];
  if (!tab) return;
  tab->m_BlinkPeriod = kBlinkPeriod;
  tab->m_BlinkTimeLeft = kBlinkSeconds;
}

// ---- the player's actions ----

const ShelfItem* TradeScreen::StackAt(int x, int y) const {
  const float cw = kTradeCell * TradeSx(), ch = kTradeCell * TradeSy();
  const int dx = x - m_Desk_->m_X, dy = y - m_Desk_->m_Y;
  if (dx < 0 || dy < 0 || dx >= m_Desk_->m_Width || dy >= m_Desk_->m_Height) return nullptr;
  // What the player sees: the shelf as far as it glided.
  return m_Shelves[m_CurrentTab]->At(int(float(dx) / cw), int(std::floor((float(dy) + m_Scroll.shown) / ch)));
}

// One unit of a stack: a copy of count 1 when more remain (the stack one
// fewer), else the stack itself off the desk.
Item* TradeScreen::TakeUnit(Item* stack) {
  if (!stack || !stack->State) return nullptr;
  if (stack->State->Count > 1) {
    Item* copy = stack->Clone(0, true);
    copy->next = nullptr;
    copy->State->Count = 1;
    --stack->State->Count;
    return copy;
  }
  // The last unit is the stack itself. It leaves the desk list and belongs to the caller, but the
  // shelf still points to it until the caller runs Refresh.
  std::erase(m_Desk, stack);
  return stack;
}

void TradeScreen::DeskPress(int x, int y, bool shift) {
  const ShelfItem* under = StackAt(x, y);
  if (!under) return;
  Item* stack = under->stack;
  ItemState* st = stack->State.get();
  if (!st) return;
  const bool shop = st->m_ShopOwned() != 0;
  if (shift) {
    // For a shop stack, shift toggles a reservation of one unit. For an item the player put on the
    // desk, it sends one unit back to the pocket and cell it came from. If neither applies, the
    // press goes on as a plain one.
    if (shop && ReserveUnit(stack)) return;
    // Taking back an offered item gives up its proceeds, so the player must be able to do without
    // them.
    if (!shop && (st->m_OfferedFromPocket() || st->m_Sold()) && CanAfford(stack)) {
      auto* pocket = static_cast<PocketData*>(stack->OwnerPocket);
      if (!pocket || pocket->m_Type == ptPlugPlace || pocket->m_Type == ptAmmoPlace) return;
      Item* unit = st->Count > 1 ? stack->Clone(0, true) : stack;
      if (unit != stack) unit->State->Count = 1;
      unit->next = nullptr;
      // The count is lowered after the pocket has accepted the unit. When the old cells are
      // occupied, deleting the copy is enough to leave the desk as it was.
      if (pocket->PlaceItem(unit, stack->OwnerCellX, stack->OwnerCellY, false) != unit) {
        if (unit != stack) delete unit;
        MessageBoxWindow::Show(TradeLocal(944, "There is no room for it there.").c_str(), mbOk);
        return;
      }
      if (unit != stack) {
        --st->Count;
      } else {
        std::erase(m_Desk, stack);
      }
      unit->SetTradeMarks(-1, 0, -1, 0, -1);
      Refresh();
      return;
    }
  }
  // PressOk refuses while reserved units lie on the desk, so these may be picked up even when the
  // money does not reach for another purchase.
  if (CanAfford(stack) || st->m_Reserved()) {
    ControllerLink& ui = UiController();
    // The offset runs from the cursor to the item's top left corner, so the picture stays where it
    // was gripped: a corner at 86 with the cursor at 100 gives -14. It has to be worked out before
    // Refresh, which destroys the shelf entry.
    const int offX = m_Desk_->m_X + int(float(under->col) * kTradeCell * TradeSx()) - x;
    const int offY = m_Desk_->m_Y + int(float(under->row) * kTradeCell * TradeSy() - m_Scroll.shown) - y;
    Item* unit = TakeUnit(stack);
    ui.TakeItem(unit, m_Desk_);
    if (HeldItem* held = ui.CursorItem()) {
      held->offsetX = offX;
      held->offsetY = offY;
    }
    unit->MarkTakenByMerc();
    StorePrice(unit);
    Refresh();
    return;
  }
  // A stack the player cannot pay for stays on the desk; the press opens the
  // information window on it beside the cursor, so it is answered.
  if (!m_Info) return;
  ShowMercPockets(true);
  m_Info->m_HoverItem = stack;
  m_Info->m_HoverPocket = nullptr;
  m_Info->m_Source = nullptr;
  m_Info->ShowItem(stack, true);
}

bool TradeScreen::DropHeldOnDesk() {
  ControllerLink& ui = UiController();
  HeldItem* held = ui.Mode() == cmItemOnCursor ? ui.CursorItem() : nullptr;
  if (!held || !held->item) return false;
  Item* item = held->item;
  // Has to run while the cursor still holds the item, because it reads both the item and the place
  // it was lifted from.
  ShowDropped(held);
  // The cursor gives the item up before its mode ends, so that the desk alone holds it from here
  // on.
  held->item = nullptr;
  ui.PopMode();
  if (!item->State) item->CreateState(false);
  // The marks are set before AddToDesk, since the Refresh inside it picks the shelf and merges
  // stacks by them.
  item->MarkPutOnDesk();
  AddToDesk(item);
  return true;
}

void TradeScreen::ShowDropped(const HeldItem* held) {
  const auto* from = static_cast<PocketData*>(held->source ? held->source->m_Pocket : nullptr);
  // An item lifted from a plug or ammunition place does not replace what the information window is
  // showing.
  if (!from || (from->m_Type != ptPlugPlace && from->m_Type != ptAmmoPlace)) ShowItemInfo(held->item, nullptr, true);
}

void TradeScreen::EnsureCurrentMercenary() {
  if (m_CurrentMerc >= 0 || m_Mercs.empty()) return;
  // The mercenary who was the main selection before the trade is preferred; if he is not among
  // those in reach, the first one is taken.
  int index = 0;
  for (std::size_t i = 0; i < m_Mercs.size(); ++i)
    if (m_Mercs[i].member == m_SavedMain) index = int(i);
  m_CurrentMerc = index;
  if (ZMonster* m = CurrentMercenary(); m && m->Inventory) m->Inventory->UseMainLayout(false);
}

bool TradeScreen::PutIntoCurrent(Item* unit) {
  // A deal before the first frame goes to the mercenary the first frame shows.
  EnsureCurrentMercenary();
  ZMonster* merc = CurrentMercenary();
  // On false the unit was placed nowhere and still belongs to the caller.
  return merc && merc->Inventory && merc->Inventory->AutoPlace(unit);
}

bool TradeScreen::DropHeldOnPortrait(int index) {
  ControllerLink& ui = UiController();
  HeldItem* held = ui.Mode() == cmItemOnCursor ? ui.CursorItem() : nullptr;
  if (!held || !held->item) return false;
  Item* item = held->item;
  ShowDropped(held);
  SelectMercenary(index);
  // Without room the item stays on the cursor, though the clicked mercenary is already the
  // selected one by then.
  if (!PutIntoCurrent(item)) return false;
  held->item = nullptr;
  ui.PopMode();
  item->MarkTakenByMerc();
  RecomputeBalance();
  Refresh();
  return true;
}

bool TradeScreen::DeskDoubleClick(int x, int y) {
  const ShelfItem* under = StackAt(x, y);
  return under && GiveUnitToCurrent(under->stack);
}

bool TradeScreen::GiveUnitToCurrent(Item* stack) {
  if (!stack || !stack->State || !CanAfford(stack)) return false;
  if (stack->State->Count > 1) {
    Item* copy = stack->Clone(0, true);
    copy->next = nullptr;
    copy->State->Count = 1;
    // The count is lowered before the copy is placed and raised again when no pocket takes it, so
    // a failed attempt leaves the stack as it was.
    --stack->State->Count;
    if (!PutIntoCurrent(copy)) {
      delete copy;
      ++stack->State->Count;
      return false;
    }
    copy->MarkTakenByMerc();
  } else {
    std::erase(m_Desk, stack);
    // The last unit has already left the desk list, so it needs a new holder: when no pocket has
    // room it goes to the cursor. This path therefore reports success either way, unlike the one
    // with a copy.
    if (!PutIntoCurrent(stack)) UiController().TakeItem(stack, m_Desk_);
    stack->MarkTakenByMerc();
  }
  RecomputeBalance();
  Refresh();
  return true;
}

bool TradeScreen::ReserveUnit(Item* stack) {
  ItemState* st = stack ? stack->State.get() : nullptr;
  if (!st) return false;
  const bool marked = st->m_Bought() || st->m_Sold() || st->m_Reserved() || st->m_OfferedFromPocket();
  if (st->m_ShopOwned() && !marked && CanAfford(stack)) {
    Item* unit = TakeUnit(stack);
    // The unit lies on the desk as a stack of its own until Refresh merges it by its marks. From a
    // stack of 5, the first call leaves 4 and 1 reserved, the second 3 and 2. When it was the last
    // unit, the same item is simply put back into the list.
    m_Desk.push_back(unit);
    unit->MarkReserved();
    Refresh();
    return true;
  }
  if (st->m_ShopOwned() && st->m_Reserved()) {
    Item* unit = TakeUnit(stack);
    m_Desk.push_back(unit);
    PlainShopState(unit);
    Refresh();
    return true;
  }
  return false;
}

bool TradeScreen::SellFromMercenary(ZMonster* merc, Item* item) {
  PocketSet* set = merc ? merc->Inventory : nullptr;
  // The item must really leave the set before the desk takes it over; otherwise both would hold
  // the same pointer.
  if (!set || !item || !set->RemoveItem(item)) return false;
  if (!item->State) item->CreateState(false);
  item->MarkPutOnDesk();
  AddToDesk(item);
  return true;
}

Item* TradeScreen::FindDeskStack(const std::string& name, bool shopOnly) const {
  for (Item* i : m_Desk)
    if (i->This && i->This->Name == name && i->State &&
        (!shopOnly || (i->State->m_ShopOwned() && !i->State->m_Bought() && !i->State->m_Reserved())))
      return i;
  return nullptr;
}

bool TradeScreen::DeskFromPocket(PocketData* pocket, Item* item) {
  if (!pocket || !item || pocket->m_Type == ptPlugPlace || pocket->m_Type == ptAmmoPlace) return false;
  if (!item->State) item->CreateState(false);
  // The cells are read while the item still lies in the pocket, before RemoveItem takes it out.
  const int cellX = item->CellX, cellY = item->CellY;
  PocketSet* set = pocket->m_Owner;
  if (!set || !set->RemoveItem(item)) return false;
  // Where it goes back to when the offer is taken back.
  item->OwnerPocket = pocket;
  item->OwnerCellX = cellX;
  item->OwnerCellY = cellY;
  item->MarkOfferedFromPocket();
  AddToDesk(item);
  return true;
}

Item* TradeScreen::DeskItemAt(int x, int y) const {
  const ShelfItem* under = StackAt(x, y);
  return under ? under->stack : nullptr;
}

int TradeScreen::RepairPrice(const Item* item) const {
  if (!item || !item->HasCondition() || !m_Market || m_Mode != tmMarket) return 0;
  const float condition = item->GetConditionRatio();
  if (condition >= 1) return 0;
  float price = const_cast<Item*>(item)->GetTradePrice(m_Market, 1);
  // The price is cut before the missing condition is applied, and the product is cut again: 250.8
  // at condition 0.75 gives 250 x 0.25 = 62.5, so 62. A result of 0 makes Repair do nothing.
  if (price > 1) price = std::trunc(price);
  return Economy::MoneyFromFloat(double(price) * (1.0 - double(condition)));
}

void TradeScreen::Repair(Item* item) {
  Economy* e = GetEconomy();
  if (!item || !item->This || !e) return;
  const int id = item->This->Index;
  // The trader's repair counter of a kind rarer than the limit is used up.
  if (id >= 0 && id < e->ItemCount() && e->m_Rarity[std::size_t(id)] > e->m_RarityLimit) {
    MessageBoxWindow::Show(TradeLocal(42, "The trader does not repair that kind of item.").c_str(), mbOk);
    return;
  }
  const int price = RepairPrice(item);
  if (price <= 0) return;
  if (price > e->GetMoney()) {
    MessageBoxWindow::Show(TradeLocal(43, "You cannot pay for the repair.").c_str(), mbOk);
    return;
  }
  const std::string ask = FormatLocal(44, "Repair the %s for %d$?", item->This->DisplayName.c_str(), price);
  if (MessageBoxWindow::Show(ask.c_str(), mbYes | mbNo) != mbYes) return;
  // The repair is paid at once and is not part of m_Balance, so closing the deal does not charge
  // it a second time.
  e->AddMoney(-(long long)price);
  item->RestoreCondition();
  StorePrice(item);
  // The purse has shrunk and the item's price is worked out anew, and whether OK is enabled
  // depends on both.
  RecomputeBalance();
  Refresh();
}

void TradeScreen::AfterPocketDrop(Item* held) {
  if (held) {
    StorePrice(held);
    held->MarkTakenByMerc();
  }
  RecomputeBalance();
  Refresh();
}

bool TradeScreen::PressOk() {
  Economy* e = GetEconomy();
  if (double(e->GetMoney()) + double(m_Balance) < 0) {
    MessageBoxWindow::Show(TradeLocal(945, "Not enough money.").c_str(), mbOk);
    return false;
  }
  for (const Item* i : m_Desk)
    if (i->State && i->State->m_Reserved()) {
      MessageBoxWindow::Show(TradeLocal(946, "Take the reserved items first.").c_str(), mbOk);
      return false;
    }
  // The balance used below is the one from before the commit; it is not worked out again after
  // Commit has split add-ons off the desk's weapons.
  Commit();
  // The purse gets the balance cut towards zero, -120.7 as -120, while the week's trade figure
  // takes the uncut value.
  e->AddMoney((long long)std::trunc(double(m_Balance)));
  e->m_TradeBalance += m_Balance;
  // The pockets keep what they hold now: the snapshots go.
  for (const Mercenary& m : m_Mercs)
    if (PocketSet* set = m.member ? m.member->Inventory : nullptr) {
      for (int p = 0; p < set->PocketCount(); ++p) set->Pocket(p)->DropSnapshot();
      for (int p = 0; p < set->PinCount(); ++p) set->Pin(p)->DropSnapshot();
    }
  Leave();
  return true;
}

bool TradeScreen::PressCancel(bool ask) {
  if (ask && std::fabs(m_Balance) > 0.00001f) {
    const std::string q = TradeLocal(476, "Cancel") + "?";
    if (MessageBoxWindow::Show(q.c_str(), mbYes | mbNo) != mbYes) return false;
  }
  UndoPurchases();
  Leave();
  return true;
}

void TradeScreen::UndoPurchases() {
  // The bought items go back to the desk, the pockets to what they held.
  for (const Mercenary& m : m_Mercs) {
    PocketSet* set = m.member ? m.member->Inventory : nullptr;
    if (!set) continue;
    // Bought items are collected first and removed afterwards, as RemoveItem changes the pockets
    // the search walks through. They have to be out before the pockets are restored to what they
    // held.
    std::vector<Item*> bought;
    for (Item* i : set->CollectItems(false, true))
      if (i->State && i->State->m_Bought()) bought.push_back(i);
    for (Item* i : bought)
      if (set->RemoveItem(i)) {
        i->next = nullptr;
        m_Desk.insert(m_Desk.begin(), i);
      }
    set->RestoreLayoutPosition(true);
  }
  // A cancelled offer is no sale: the player's copies were restored.
  std::erase_if(m_Desk, [](Item* i) {
    if (i->State && !i->State->m_ShopOwned() && (i->State->m_Sold() || i->State->m_OfferedFromPocket())) {
      delete i;
      return true;
    }
    return false;
  });
  // Must run once for each load of a shop: in a stash Commit replaces the stock with what lies on
  // the desk, and a second run over the emptied desk would leave no stock. PressCancel therefore
  // goes straight on to Leave, whose m_Closing keeps the destructor from undoing again.
  Commit();
  for (Item* i : m_Desk) delete i;
  m_Desk.clear();
  for (auto& s : m_Shelves) s->Clear();
}

void TradeScreen::Commit() {
  if (!m_Market) return;
  if (m_Mode == tmMarket) {
    // The split-off add-ons wait in a list of their own, because adding them to m_Desk inside the
    // loop would invalidate its iterators. Afterwards they are on the desk too, so each is
    // committed as a separate item and deleted with the rest.
    std::vector<Item*> parts;
    for (Item* i : m_Desk)
      if (i->State && (i->State->m_Sold() || i->State->m_OfferedFromPocket()) && i->Weapon())
        if (Item* split = i->SplitOffAddons())
          for (Item* a = split; a;) {
            Item* next = a->next;
            a->next = nullptr;
            parts.push_back(a);
            a = next;
          }
    m_Desk.insert(m_Desk.end(), parts.begin(), parts.end());
    for (Item* i : m_Desk) i->CommitToMarket();
  } else if (m_Mode == tmStash) {
    Item* chain = nullptr;
    // The tail pointer keeps the desk's order in the new chain. A stack of 3 becomes three single
    // items without trade state, and an item with no state counts as one. They are copies, so the
    // desk still owns its own items.
    Item** tail = &chain;
    for (const Item* i : m_Desk)
      for (int n = 0; n < (i->State ? i->State->Count : 1); ++n)
        if (Item* copy = i->Clone(0, false)) {
          copy->DropState();
          copy->next = nullptr;
          *tail = copy;
          tail = &copy->next;
        }
    // The old stock can go now: LoadShop put clones on the desk, so nothing there points into this
    // chain.
    for (Item* i = m_Market->m_Stock; i;) {
      Item* next = i->next;
      delete i;
      i = next;
    }
    m_Market->m_Stock = chain;
  }
}

void TradeScreen::SelectMercenary(int index) {
  if (index < 0 || index >= int(m_Mercs.size())) return;
  if (ZMonster* prev = CurrentMercenary(); prev && prev->Inventory) prev->Inventory->UseAltLayout(false);
  // The item, its source and the window's visibility are noted first, because the information
  // window is emptied before the switch and shown again for the new mercenary.
  Item* shown = m_Info ? m_Info->m_Item : nullptr;
  PocketData* source = m_Info ? m_Info->m_Source : nullptr;
  const bool visible = m_Info && m_Info->IsShown();
  if (m_Info) ShowItemInfo(nullptr, nullptr, true);
  m_CurrentMerc = index;
  ZMonster* merc = m_Mercs[std::size_t(index)].member;
  if (merc && merc->Inventory) merc->Inventory->UseMainLayout(false);
  if (merc) SetMainSelected(merc);
  if (shown) {
    if (visible) ShowMercPockets(false);
    ShowItemInfo(shown, source, true);
  }
}

void TradeScreen::ShowMercPockets(bool nearCursor) {
  if (!m_Info) return;
  m_Info->Open();
  if (nearCursor) {
    ControllerLink& ui = UiController();
    const int w = m_Info->m_MainPanel->m_Width, h = m_Info->m_MainPanel->m_Height;
    // The window opens 20 units beside the cursor but is held inside the screen: with the cursor
    // at 900, a screen of 1024 and a window 300 wide, x is 724 instead of 920. The later limit of
    // 0 keeps the left and top edges visible when the window is larger than the screen.
    const int x = std::min(ui.CursorX() + int(20 * TradeSx()), UiScreenWidth() - w);
    const int y = std::min(ui.CursorY() + int(20 * TradeSy()), UiScreenHeight() - h);
    m_Info->MoveTo(std::max(0, x), std::max(0, y));
  }
  m_Info->SetOwner(CurrentMercenary());
}

// ---- input ----

bool TradeScreen::OnKey(InputCode code) {
  ControllerLink& ui = UiController();
  if (code == InputCode::DoubleClick) {
    Window* w = this;
    Control* over = w->HitTest(ui.CursorX(), ui.CursorY(), true, true);
    if (over && over->m_Pocket) {
      // The item under the cursor is the information window's hover item.
      auto* pocket = static_cast<PocketData*>(over->m_Pocket);
      if (pocket->m_Type == ptPlugPlace || pocket->m_Type == ptAmmoPlace || !m_Info) return true;
      // The item moves when it is the hover item, the hover belongs to this pocket and the pocket
      // still lists it. A hover pointer left from elsewhere thus moves nothing.
      for (Item* i = pocket->m_Items; i; i = i->next)
        if (i == m_Info->m_HoverItem && m_Info->m_HoverPocket == pocket) return DeskFromPocket(pocket, i), true;
      return true;
    }
    if (over == m_Desk_) DeskDoubleClick(ui.CursorX(), ui.CursorY());
    return true;
  }
  // No quick save or quick load in the middle of a deal.
  if (const BoundAction a = KeyBindings::ActionForKey(VirtualKey(code));
      a == BoundAction::QuickSave || a == BoundAction::QuickLoad)
    return true;
  switch (VirtualKey(code)) {
    case 9:
      // With nobody selected the index is -1, so Tab picks the first mercenary; after the last one
      // the remainder leads back to 0.
      if (!m_Mercs.empty()) SelectMercenary((m_CurrentMerc + 1) % int(m_Mercs.size()));
      return true;
    case 27:
      // With an item on the cursor Escape is left to the base window; the deal is not cancelled.
      if (ui.Mode() == cmItemOnCursor) return Window::OnKey(code);
      PressCancel(true);
      return true;
    case 38:
      // Up adds to the position, because the scroller's maximum is the top of the shelf.
      m_Scroller->ScrollBy(m_Scroller->m_ArrowStep);
      return true;
    case 40:
      m_Scroller->ScrollBy(-m_Scroller->m_ArrowStep);
      return true;
    default:
      break;
  }
  return Window::OnKey(code);
}

void TradeScreen::OnWheel(float delta) {
  if (m_Info && m_Info->IsShown()) return;
  if (m_Scroller->IsHidden()) return;
  m_Scroller->ScrollBy(delta * m_Scroller->m_ArrowStep);
}

// ---- drawing ----

namespace {
constexpr float kDeskHoverRest = 0.1f;
}

void TradeScreen::HoverDesk(Item* stack, float dt) {
  if (!stack) {
    m_HoverItem = m_HoverCandidate = nullptr;
    m_Desk_->SetHint("");
    return;
  }
  if (stack == m_HoverItem) return;
  // A new stack restarts the rest; the hint waits until it runs out.
  if (stack != m_HoverCandidate) {
    // Stacks are compared by address, which works because Refresh and SelectTab clear both
    // pointers. At 0.04 seconds a frame the rest of 0.1 falls to 0.06, 0.02 and -0.02, so the hint
    // appears on the fourth frame over the same stack.
    m_HoverCandidate = stack;
    m_HoverRest = kDeskHoverRest;
    return;
  }
  m_HoverRest -= dt;
  if (m_HoverRest > 0) return;
  m_HoverRest = kDeskHoverRest;
  m_HoverItem = stack;
  m_Desk_->SetHint(stack->GetDescription().c_str());
}

void TradeScreen::Draw(float dt) {
  if (m_Closing || m_Hidden) return;
  EnsureInit();
  EnsureCurrentMercenary();
  ControllerLink& ui = UiController();
  const ShelfItem* under = StackAt(ui.CursorX(), ui.CursorY());
  m_Desk_->m_HoverCursor = under && GetItemHooks().IsShiftDown() ? m_GiveCursor : m_OptionsCursor;
  // The counter's background is painted first, then the portraits, then the window's own controls
  // over both.
  m_CounterBack->Draw(dt);
  HoverDesk(under ? under->stack : nullptr, dt);
  StepScroll(dt);
  DrawPortraits();
  Window::Draw(dt);
  if (m_HintPopup) m_HintPopup->Update(dt);
}

void TradeScreen::DrawShelf() {
  const float ch = kTradeCell * TradeSy();
  const std::vector<ShelfItem>& items = m_Shelves[m_CurrentTab]->Items();
  // The list is created at its full size at once: the entries are linked by pointers to one
  // another, and growing it would move them. It lives just for this one drawing call.
  std::vector<ItemEntry> entries(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    ItemEntry& e = entries[i];
    e.def = items[i].item->This;
    e.alternative = items[i].item->AltMode != 0;
    e.column = items[i].col;
    e.row = items[i].row;
    e.item = items[i].item;
    e.next = i + 1 < items.size() ? &entries[i + 1] : nullptr;
  }
  const int visibleRows = ch > 0 ? int(float(m_Desk_->m_Height) / ch) : 0;
  DrawClippedItemList(m_Desk_, entries.empty() ? nullptr : &entries[0], visibleRows, -m_Scroll.shown);
}

void TradeScreen::DrawPortraits() {
  UiRenderer& r = UiRender();
  for (std::size_t i = 0; i < m_Mercs.size(); ++i) {
    const Mercenary& m = m_Mercs[i];
    if (!m.member || !m.portrait) continue;
    const ActorFace& names = m.member->m_Identity.Face;
    Texture* face = FacePicture(names, int(i) == m_CurrentMerc ? FaceKind::Face : FaceKind::Disabled);
    // A mercenary without a picture for the unselected state is shown with his normal face.
    if (!face) face = FacePicture(names, FaceKind::Face);
    if (face && PictureWidth(face) > 0 && PictureHeight(face) > 0)
      r.DrawSpriteScaled(face, float(m.portrait->m_X), float(m.portrait->m_Y),
                         float(m.portrait->m_Width) / PictureWidth(face),
                         float(m.portrait->m_Height) / PictureHeight(face));
  }
}

void TradeScreen::DrawNames() {
  UiRenderer& r = UiRender();
  for (const Mercenary& m : m_Mercs) {
    if (!m.member || !m.portrait) continue;
    const char* name = m.member->Name ? m.member->Name : "";
    r.DrawText2D(m.portrait->m_X + (m.portrait->m_Width - r.GetTextWidth(name, 0)) / 2,
                 m.portrait->m_Y + m.portrait->m_Height + 2, name, kTradeWhite, 0);
  }
}

void TradeScreen::DrawBalance() {
  UiRenderer& r = UiRender();
  const Economy* e = EconomyIfMade();
  const std::string money =
      FormatMoney(Economy::MoneyFromFloat(double(e ? e->GetMoney() : 0) + double(m_Balance))) + " $";
  const int font = UiScreenWidth() <= 800 ? 0 : 2;
  r.DrawText2D(
      m_BalanceButton->m_X + (m_BalanceButton->m_Width - r.GetTextWidth(money.c_str(), font)) / 2 + int(6 * TradeSx()),
      m_BalanceButton->m_Y + int(5 * TradeSy()), money.c_str(), kTradeWhite, font);
}

void TradeScreen::DrawTrader() {
  UiRenderer& r = UiRender();
  // His large portrait at 0.6 (else his face at 1.2), cut to the box, and his name.
  if (ZMonster* trader = m_TraderId >= 0 ? FindMonsterByGUMID(m_TraderId, true) : nullptr) {
    Texture* big = FacePicture(trader->m_Identity.Face, FaceKind::Large);
    Texture* face = big ? big : FacePicture(trader->m_Identity.Face, FaceKind::Face);
    // The picture's display size already follows the screen's scale: scaling
    // it again cut it to his forehead at large resolutions.
    const float kx = big ? 0.6f : 1.2f, ky = kx;
    const float w = PictureWidth(face), h = PictureHeight(face);
    if (face && w > 0 && h > 0) {
      const float boxX = float(m_TraderBox->m_X), boxW = float(m_TraderBox->m_Width);
      const float top = float(m_TraderBox->m_Y) + 2 * TradeSy(),
                  bottom = float(m_TraderBox->m_Y + m_TraderBox->m_Height);
      const float x = boxX + (boxW - w * kx) / 2;
      SpriteRect rect{0, w, 0, h};
      // The overhang is cut in the picture's own pixels. A picture 150 wide at 0.6 covers 90 of a
      // box of 65 and starts 12.5 before it, so 12.5 / 0.6 = 20.8 pixels go on each side. In
      // height the cut is made at the bottom, so the top of the picture stays visible.
      if (x < boxX) rect.left = (boxX - x) / kx;
      if (x + w * kx > boxX + boxW) rect.right = w - (x + w * kx - boxX - boxW) / kx;
      if (top + h * ky > bottom) rect.bottom = std::max(0.0f, (bottom - top) / ky);
      if (rect.right > rect.left && rect.bottom > rect.top)
        r.DrawSpriteRectScaled(face, rect, std::max(x, boxX), top, kx, ky);
    }
  }
  if (!m_TraderName.empty()) {
    const int w = r.GetTextWidth(m_TraderName.c_str(), 2);
    r.DrawText2D(m_TraderBox->m_X + (m_TraderBox->m_Width - w) / 2,
                 m_TraderBox->m_Y + m_TraderBox->m_Height - r.GetTextHeight(m_TraderName.c_str(), 2) / 2,
                 m_TraderName.c_str(), kTradeWhite, 2);
  }
}

void TradeScreen::DrawTraderText() {
  if (m_Market) m_TraderText->Draw(0);
}

// ---- the lower layers' questions ----

bool TradeCanAfford(const Item* item) { return !gTradeScreen || gTradeScreen->CanAfford(const_cast<Item*>(item)); }

// Null has two meanings here: no trade screen is open, or the open one found no shop by the
// requested name.
Market* TradeMarket() { return gTradeScreen ? gTradeScreen->m_Market : nullptr; }

// Without a trade screen the answer is false; it is true just while one is open in a mode other
// than the market.
bool TradePricesOff() { return gTradeScreen && gTradeScreen->m_Mode != tmMarket; }

void TradeRecordSale(const Item* item, int count) {
  Market* m = TradeMarket();
  if (!m || !item) return;
  // The market records one unit at a time. The number is capped at 100000, the same bound LoadShop
  // uses, and a zero or negative count records nothing.
  for (int n = 0; n < std::min(count, 100000); ++n) m->RecordSale(item, true);
}

void TradeInitItem(Item* item) {
  if (!gTradeScreen || !item) return;
  // StorePrice needs a state to keep the price in, so an item that has none gets one first.
  if (!item->State) item->CreateState(false);
  gTradeScreen->StorePrice(item);
}

void TradeRefreshValue(Item* item) {
  if (gTradeScreen && item) gTradeScreen->StorePrice(item);
}

bool TradeReaches(const Vec3& member, const Vec3& point) {
  // Exactly at the reach takes no part.
  return LengthSq(member - point) < kTradeReach * kTradeReach;
}

std::vector<BalanceLine> BalanceDetailLines(const Economy& e) {
  // The box's paper is light: the heading and the total in its own black,
  // the three figures under them softer.
  constexpr std::uint32_t kStrong = 0xFF000000u, kFigure = 0xFF505050u;
  std::vector<BalanceLine> out;
  out.push_back({TradeLocal(484, "This week:"), kStrong});
  auto add = [&](int id, const char* fallback, int value, std::uint32_t colour) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %d$", TradeLocal(id, fallback).c_str(), value);
    out.push_back({line, colour});
  };
  add(485, "Income", Economy::MoneyFromFloat(e.m_ScriptIncome), kFigure);
  add(486, "Expenses", Economy::MoneyFromFloat(e.m_ScriptExpenses), kFigure);
  add(487, "Trade", Economy::MoneyFromFloat(e.m_TradeBalance), kFigure);
  // The total is formed from the uncut figures and then cut, so it can differ from the sum of the
  // lines above it: an income of 10.6 and a trade figure of 10.6 are shown as 10 and 10, but total
  // 21.
  add(488, "Total", Economy::MoneyFromFloat(double(e.m_ScriptIncome) + e.m_TradeBalance - e.m_ScriptExpenses), kStrong);
  return out;
}

bool TradeIsTradersPart(const Item* part) { return part && part->State && part->State->m_ShopPart(); }
