#include "inventory/pockets/PocketData.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/ItemMoved.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "render/Texture.h"
#include "ui/ControllerLink.h"
#include "ui/HintPopup.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

void ItemCells(const Item* item, int* cols, int* rows) {
  int c = 0, r = 0;
  const ItemDef* def = item ? item->This : nullptr;
  if (def) {
    if (const Texture* pic = def->GetPicture(item->AltMode != 0)) {
      const ItemDefTable& t = ItemDefs();
      const CellLayout l = ComputeCellLayout(pic->displayWidth, pic->displayHeight, t.cellWidth, t.cellHeight);
      c = l.cellsX;
      r = l.cellsY;
    } else {
      c = def->CellsX;
      r = def->CellsY;
    }
  }
  // Every item takes at least one cell, whatever its picture says.
  *cols = std::max(c, 1);
  *rows = std::max(r, 1);
}

namespace {

// A press takes the item under the cursor onto it; the item keeps its place
// under the cursor while it is dragged.
void PocketPress(Control* c) {
  auto* pocket = c ? static_cast<PocketData*>(c->m_Pocket) : nullptr;
  if (!pocket) return;
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  Item* item = pocket->ItemAt(x, y);
  if (!item) return;
  if (TradeScreenShown() && GetItemHooks().IsShiftDown() && GetTradeHooks().TakeToDesk(pocket, item)) return;
  int px = 0, py = 0;
  pocket->ItemPictureAt(item, &px, &py);
  if (!pocket->Take(item)) return;
  item->SetOwner(pocket);
  pocket->SetItemHint(nullptr);
  ctl.TakeItem(item, c);
  if (HeldItem* h = ctl.CursorItem(); h && h->item == item) {
    h->offsetX = px - x;
    h->offsetY = py - y;
    if (const Texture* pic = item->This ? item->This->GetPicture(item->AltMode != 0) : nullptr) {
      h->width = int(PictureWidth(pic));
      h->height = int(PictureHeight(pic));
    }
  }
}

Control* MakeWidget(PocketData* pocket, WidgetKind kind, const char* picture, int x, int y) {
  if (kind == WidgetKind::kNone) return nullptr;
  const float sx = UiScaleX(), sy = UiScaleY();
  Control* c = nullptr;
  if (kind == WidgetKind::kPicture) {
    c = new Control(int(float(x) * sx), int(float(y) * sy), picture, nullptr, nullptr);
  } else {
    c = new Control();
    c->m_X = int(std::lround(float(x) * sx));
    c->m_Y = int(std::lround(float(y) * sy));
    c->m_Width = int(std::lround(float(pocket->m_Cols) * 23.0f * sx));
    c->m_Height = int(std::lround(float(pocket->m_Rows) * 23.0f * sy));
    c->m_HomeX = c->m_X;
    c->m_HomeY = c->m_Y;
  }
  c->m_Pocket = pocket;
  c->m_Owner = pocket;
  c->m_UserFlags[0] = 1;  // takes items let go over it
  c->m_OnPress = PocketPress;
  c->m_OnRelease = Control::NoAction;
  if (pocket->m_SingleItem) {
    pocket->m_GridOffsetX = pocket->m_GridOffsetY = 1;
  } else {
    pocket->m_GridOffsetX = int((float(c->m_Width) - float(pocket->m_Cols) * 23.0f * sx) * 0.5f);
    pocket->m_GridOffsetY = int((float(c->m_Height) - float(pocket->m_Rows) * 23.0f * sy) * 0.5f);
  }
  return c;
}

bool Overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

void DeleteChain(Item* head) {
  while (head) {
    Item* next = head->next;
    head->next = nullptr;
    delete head;
    head = next;
  }
}

}  // namespace

namespace {

// A grid of up to 8 x 8 cells as one word: row y in bits 8y .. 8y + 7,
// column x the row's bit x. Bit order is the scan order, rows from the top.
constexpr int kBoardSide = 8;

// Bits from .. to - 1 of one row (0 <= from <= to <= 8).
std::uint64_t RowBits(int from, int to) { return ((std::uint64_t(1) << to) - 1) & ~((std::uint64_t(1) << from) - 1); }

// The same row bits in rows 0 .. rows - 1 (0 <= rows <= 8): the row times a
// one in the lowest bit of each row, which never carries.
std::uint64_t BoardBits(int from, int to, int rows) {
  const std::uint64_t ones =
      rows >= kBoardSide ? 0x0101010101010101u : (std::uint64_t(1) << (kBoardSide * rows)) / 0xFF;
  return RowBits(from, to) * ones;
}

// The item's cells on the board, the part inside a grid of cols x rows.
std::uint64_t ItemBoardBits(const Item* i, int cols, int rows) {
  int c, r;
  ItemCells(i, &c, &r);
  const int x0 = std::max(i->CellX, 0), x1 = std::min(i->CellX + c, cols);
  const int y0 = std::max(i->CellY, 0), y1 = std::min(i->CellY + r, rows);
  return x0 < x1 && y0 < y1 ? BoardBits(x0, x1, y1 - y0) << (kBoardSide * y0) : 0;
}

}  // namespace

PocketData::PocketData(int type) : m_Type(IsPocketType(type) ? type : 0) {
  const PocketLayout& l = PocketLayoutOf(m_Type);
  m_Cols = l.cols;
  m_Rows = l.rows;
  m_SingleItem = l.single;
  m_AccessTime = l.accessTime;
  if (m_Type == ptNone) return;
  m_Widget = MakeWidget(this, l.inventory, l.picture, l.x, l.y);
  m_HudWidget = MakeWidget(this, l.hud, l.hudPicture, l.hudX, l.hudY);
  // The widgets keep one lazy hint: drops and takes only count a change.
  m_PlainHint = true;
  SetItemHint(nullptr);
  if (l.back) {
    m_BackWidget = new Control(0, 0, l.back, nullptr, nullptr);
    m_BackWidget->m_HoverPic = m_BackWidget->m_Normal;
    m_BackWidget->m_PressedPic = m_BackWidget->m_Normal;
    m_BackWidget->m_OnPress = Control::DefaultPress;
    m_BackWidget->m_OnRelease = Control::DefaultRelease;
  }
}

PocketData::~PocketData() {
  if (!m_NotOwner) {
    DeleteChain(m_Items);
    DeleteChain(m_Snapshot);
  }
  m_Items = m_Snapshot = nullptr;
  // The set's panels link the widgets without owning them.
  delete m_Widget;
  delete m_HudWidget;
  delete m_BackWidget;
}

PocketTypeMask PocketTypesFor(const Item* item) {
  if (!item || !item->This) return {};
  ContainmentRules& rules = ContainmentRules::Game();
  if (!rules.Loaded()) rules.Load();
  return rules.TypesFor(item->This->Index);
}

bool PocketData::CanContain(const ItemDef* def) const {
  if (!def) return false;
  ContainmentRules& rules = ContainmentRules::Game();
  if (!rules.Loaded()) rules.Load();
  return rules.Allows(m_Type, def->Index);
}

Control* PocketData::CurrentWidget() const {
  return m_Owner && m_Owner->m_AltLayout && m_HudWidget ? m_HudWidget : m_Widget;
}

ZMonster* PocketData::OwnerActor() const { return m_Owner ? m_Owner->m_Actor : nullptr; }

int PocketData::ItemCount() const {
  int n = 0;
  for (const Item* i = m_Items; i; i = i->next) ++n;
  return n;
}

bool PocketData::Contains(const Item* item) const {
  for (const Item* i = m_Items; i; i = i->next)
    if (i == item) return true;
  return false;
}

bool PocketData::Takes(const Item* item) const {
  // A pin's test first: most items are no containers, and it costs no rule look-up.
  if (m_Disabled || !item || !item->This || (m_ContainersOnly && !item->Stuff)) return false;
  return CanContain(item->This);
}

PlaceTest PocketData::TestPlace(const Item* item, int x, int y, Item** occupant) const {
  if (occupant) *occupant = nullptr;
  if (!Takes(item)) return PlaceTest::kRefused;
  int cols, rows;
  ItemCells(item, &cols, &rows);
  if (m_SingleItem) {
    if (cols > m_Cols || rows > m_Rows) return PlaceTest::kRefused;
    if (m_Items && m_Items != item) {
      if (occupant) *occupant = m_Items;
      return PlaceTest::kOccupied;
    }
    return PlaceTest::kFree;
  }
  if (x < 0 || y < 0 || x + cols > m_Cols || y + rows > m_Rows) return PlaceTest::kRefused;
  for (Item* i = m_Items; i; i = i->next) {
    if (i == item) continue;
    int c, r;
    ItemCells(i, &c, &r);
    if (Overlaps(x, y, cols, rows, i->CellX, i->CellY, c, r)) {
      if (occupant) *occupant = i;
      return PlaceTest::kOccupied;
    }
  }
  return PlaceTest::kFree;
}

Item* PocketData::Insert(Item* item, int x, int y) {
  const bool kept = !m_SingleItem && TakenCellsKept();
  item->CellX = x;
  item->CellY = y;
  item->next = m_Items;
  m_Items = item;
  ++m_Changes;
  // A new item on a kept board adds its cells; the rest stays good.
  if (kept) {
    m_Kept.bits |= ItemBoardBits(item, m_Cols, m_Rows);
    m_Kept.members |= MemberBit(item);
    m_Kept.changes = m_Changes;
    m_Kept.head = m_Items;
  }
  item->SetOwner(this);
  item->SetStuffOwner(OwnerActor());
  Put(item, true, x, y);
  return item;
}

Item* PocketData::PlaceItem(Item* item, int x, int y, bool testOnly) {
  // Already here: linking it again would make a ring of the list.
  if (item && Contains(item)) return testOnly ? nullptr : item;
  Item* occupant = nullptr;
  const PlaceTest t = TestPlace(item, x, y, &occupant);
  if (t == PlaceTest::kRefused) return nullptr;
  if (testOnly) return t == PlaceTest::kOccupied ? occupant : nullptr;
  if (t == PlaceTest::kOccupied) {
    GrenadeTutorialEvent(item);
    return occupant;
  }
  return PlaceFree(item, x, y);
}

void PocketData::GrenadeTutorialEvent(const Item* item) const {
  ZMonster* actor = OwnerActor();
  if (actor && actor->IsOnLocalSide() && item->This->Family == ifWeapon) {
    const WeaponInfo* w = item->This->Weapon();
    if (w && w->Class == 7) ActorNeighbours().RaiseTutorialEvent("Has Grenade");
  }
}

Item* PocketData::PlaceFree(Item* item, int x, int y) {
  GrenadeTutorialEvent(item);
  if (m_SingleItem) {
    // Putting a weapon on a shoulder or the neck shows that slot's tab.
    if (m_Owner && m_Owner->m_Kind == pkMonster &&
        (m_Type == ptNeck || m_Type == ptShoulderLeft || m_Type == ptShoulderRight))
      static_cast<DollPocketSet*>(m_Owner)->SelectTab(m_Type == ptShoulderLeft ? 0 : m_Type == ptShoulderRight ? 1 : 2);
    // A pouch on a belt pin takes the pin's side.
    if (m_Type == ptBeltPinL || m_Type == ptBeltPinR) item->CreateStuff(m_Type);
    return Insert(item, 0, 0);
  }
  return Insert(item, x, y);
}

bool PocketData::FindFreeCell(const Item* item, int* x, int* y) const {
  if (!item) return false;
  int cols, rows;
  ItemCells(item, &cols, &rows);
  return FindFreeCell(item, cols, rows, x, y);
}

bool PocketData::FindFreeCell(const Item* item, int cols, int rows, int* x, int* y) const {
  // The cheap answers first: a full slot or a grid too small says no before
  // the rules are asked.
  if (m_Disabled || !item) return false;
  if (cols > m_Cols || rows > m_Rows) return false;
  if (m_SingleItem) {
    if (m_Items && m_Items != item) return false;
    if (!Takes(item)) return false;
    *x = *y = 0;
    return true;
  }
  if (m_Cols <= 0 || m_Rows <= 0) return false;
  if (m_Cols > kBoardSide || m_Rows > kBoardSide) return Takes(item) && FindFreeCellByBytes(item, cols, rows, x, y);
  if (!TakenCellsKept()) KeepTakenCells();
#ifndef NDEBUG
  if (const std::uint64_t now = TakenCells(nullptr); now != m_Kept.bits) {
    LogMessage(2, "Pockets: the kept cells of %s missed a change of an item's size", PocketTypeName(m_Type));
    m_Kept.bits = now;
  }
#endif
  std::uint64_t taken = m_Kept.bits;
  // The item itself, when it lies here, leaves its cells free.
  if ((m_Kept.members & MemberBit(item)) && Contains(item)) taken = TakenCells(item);
  if (taken == m_Kept.grid) return false;
  // Where `cols` free cells in a row begin, then where `rows` such rows stack,
  // at the places the item may start: the lowest bit is the first free place.
  const std::uint64_t free = ~taken & m_Kept.grid;
  std::uint64_t runs = free;
  for (int k = 1; k < cols; ++k) runs &= free >> k;
  std::uint64_t starts = runs;
  for (int k = 1; k < rows; ++k) starts &= runs >> (kBoardSide * k);
  starts &= BoardBits(0, m_Cols - cols + 1, m_Rows - rows + 1);
  // The rules last: most pockets a search passes have no room.
  if (!starts || !Takes(item)) return false;
  const int at = std::countr_zero(starts);
  *x = at % kBoardSide;
  *y = at / kBoardSide;
  return true;
}

std::uint64_t PocketData::TakenCells(const Item* skip) const {
  std::uint64_t taken = 0;
  for (const Item* i = m_Items; i; i = i->next)
    if (i != skip) taken |= ItemBoardBits(i, m_Cols, m_Rows);
  return taken;
}

void PocketData::KeepTakenCells() const {
  KeptCells& k = m_Kept;
  k.bits = k.members = 0;
  for (const Item* i = m_Items; i; i = i->next) {
    k.bits |= ItemBoardBits(i, m_Cols, m_Rows);
    k.members |= MemberBit(i);
  }
  k.grid = BoardBits(0, m_Cols, m_Rows);
  k.changes = m_Changes;
  k.epoch = ItemSizesEpoch();
  k.head = m_Items;
  k.cols = m_Cols;
  k.rows = m_Rows;
  k.known = true;
}

bool PocketData::TakenCellsKept() const {
  const KeptCells& k = m_Kept;
  return k.known && k.changes == m_Changes && k.head == m_Items && k.epoch == ItemSizesEpoch() && k.cols == m_Cols &&
         k.rows == m_Rows;
}

// Grids over 8 x 8 cells: the taken cells as bytes.
bool PocketData::FindFreeCellByBytes(const Item* item, int cols, int rows, int* x, int* y) const {
  const std::size_t cells = std::size_t(m_Cols) * std::size_t(m_Rows);
  std::vector<std::uint8_t> taken(cells, 0);
  for (const Item* i = m_Items; i; i = i->next) {
    if (i == item) continue;
    int c, r;
    ItemCells(i, &c, &r);
    for (int yy = std::max(i->CellY, 0); yy < std::min(i->CellY + r, m_Rows); ++yy)
      for (int xx = std::max(i->CellX, 0); xx < std::min(i->CellX + c, m_Cols); ++xx)
        taken[std::size_t(yy) * std::size_t(m_Cols) + std::size_t(xx)] = 1;
  }
  for (int r0 = 0; r0 + rows <= m_Rows; ++r0)
    for (int c0 = 0; c0 + cols <= m_Cols; ++c0) {
      bool free = true;
      for (int yy = r0; yy < r0 + rows && free; ++yy)
        for (int xx = c0; xx < c0 + cols && free; ++xx)
          free = !taken[std::size_t(yy) * std::size_t(m_Cols) + std::size_t(xx)];
      if (free) {
        *x = c0, *y = r0;
        return true;
      }
    }
  return false;
}

bool PocketData::PlaceAnywhere(Item* item) {
  if (!item) return false;
  int cols, rows;
  ItemCells(item, &cols, &rows);
  return PlaceAnywhere(item, cols, rows);
}

bool PocketData::PlaceAnywhere(Item* item, int cols, int rows) {
  int x, y;
  if (!item || !FindFreeCell(item, cols, rows, &x, &y)) return false;
  // The free cell found is all PlaceItem would test again.
  return Contains(item) || PlaceFree(item, x, y) == item;
}

Item* PocketData::RemoveItem(Item* item) {
  if (!item) return nullptr;
  Item** link = &m_Items;
  while (*link && *link != item) link = &(*link)->next;
  if (!*link) return nullptr;
  if (item == m_HintItem) ResolveHints();
  if (item->Stuff) {
    if (Window* screen = ScreenManager::Current()) item->Stuff->DetachWidgets(screen->m_Controls, false, true);
  }
  *link = item->next;
  item->next = nullptr;
  ++m_Changes;
  Put(nullptr, false, item->CellX, item->CellY);
  return item;
}

bool PocketData::Take(Item* item) {
  if (!item || !Contains(item)) return false;
  // An actor in the middle of something it may not break off keeps its kit.
  if (const ZMonster* actor = OwnerActor(); actor && !actor->m_Queue.CanHandleItems()) return false;
  if (m_Type == ptPlugPlace || m_Type == ptAmmoPlace) return TakeFromShownItem(item);
  RecordPlannedTransfer(*this, item->CellX, item->CellY, true);
  RemoveItem(item);
  item->SetStuffOwner(nullptr);
  return true;
}

void PocketData::Put(Item* item, bool placed, int x, int y) {
  ZMonster* actor = OwnerActor();
  if (actor && m_Type == ptHands) {
    actor->BodyInfo.UpdateHandsModel(item);
    const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
    // A launcher taken up in its firing form: a lying man sits up, nobody
    // runs with it, and the one played here brings it up to aim.
    if (placed && w && w->Class == wcLauncher && item->AltMode != 0) {
      const bool here = IsControlledHere(actor);
      QueuedAction* sit = here && actor->CurrentPose == 0 ? NewPoseChange(actor, 1, actor->m_CurWalkType) : nullptr;
      if (actor->m_CurWalkType == 1 || actor->m_CurWalkType == 2) actor->m_CurWalkType = 0;
      if (here) RaiseWeapon(*actor);
      // The sit goes in front of the raise (queued after it, the raise's
      // fitting would take it out again).
      if (sit) {
        sit->next = actor->m_Queue.Actions;
        actor->m_Queue.Actions = sit;
      }
    }
  }
  if (item) item->SetStuffOwner(actor);
  SendItemMoved(*this, item, x, y);
}

void PocketData::SnapToCell(const Control* c, int x, int y, int cols, int rows, int* cellX, int* cellY) const {
  const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
  const float fx = float(x - (c ? c->m_X : 0)) - (float(c ? c->m_Width : 0) - float(m_Cols) * cw) * 0.5f;
  const float fy = float(y - (c ? c->m_Y : 0)) - (float(c ? c->m_Height : 0) - float(m_Rows) * ch) * 0.5f;
  *cellX = std::min(std::max(int(std::floor(fx / cw + 0.5f)), 0), m_Cols - cols);
  *cellY = std::min(std::max(int(std::floor(fy / ch + 0.5f)), 0), m_Rows - rows);
}

Item* PocketData::ItemAt(int x, int y) const {
  const Control* c = CurrentWidget();
  if (!c) return nullptr;
  if (m_SingleItem) {
    const bool inside = x >= c->m_X && y >= c->m_Y && x < c->m_X + c->m_Width && y < c->m_Y + c->m_Height;
    return inside ? m_Items : nullptr;
  }
  const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
  const float fx = float(x - c->m_X - m_GridOffsetX), fy = float(y - c->m_Y - m_GridOffsetY);
  if (fx < 0 || fy < 0) return nullptr;
  const int col = int(fx / cw), row = int(fy / ch);
  for (Item* i = m_Items; i; i = i->next) {
    int w, h;
    ItemCells(i, &w, &h);
    if (col >= i->CellX && col < i->CellX + w && row >= i->CellY && row < i->CellY + h) return i;
  }
  return nullptr;
}

void PocketData::SetItemHint(const Item* item) {
  m_HintItem = item;
  ++m_HintVersion;
  if (m_PlainHint) {
    m_PlainHint = false;
    for (Control* c : {m_Widget, m_HudWidget})
      if (c) c->SetLazyHint(&PocketData::HintOfItem, this, &m_HintVersion);
    return;
  }
  // The widgets' hints follow m_HintVersion; one on screen is made again now
  // (the popup starts over when its text changed).
  Window* screen = ScreenManager::Current();
  const HintText* shown = screen && screen->m_HintPopup ? screen->m_HintPopup->CurrentHint() : nullptr;
  if (!shown || shown->m_Source != this || shown->m_Make != &PocketData::HintOfItem) return;
  for (Control* c : {m_Widget, m_HudWidget})
    if (c && c->m_Hint.get() == shown) c->SetLazyHint(&PocketData::HintOfItem, this, &m_HintVersion);
}

std::string PocketData::HintOfItem(const void* pocket) {
  const auto* p = static_cast<const PocketData*>(pocket);
  // Gone from here without the pocket knowing (a whole list replaced): no hint.
  return p->m_HintItem && p->Contains(p->m_HintItem) ? p->m_HintItem->GetDescription() : std::string();
}

// The hint item leaves: its text is made while it is still here.
void PocketData::ResolveHints() {
  for (Control* c : {m_Widget, m_HudWidget})
    if (c && c->m_Hint && c->m_Hint->m_Make == &PocketData::HintOfItem && c->m_Hint->m_Source == this)
      c->m_Hint->Resolve();
  m_HintItem = nullptr;
}

void PocketData::SetHint(const char* text) {
  m_PlainHint = true;
  if (m_Widget) m_Widget->SetHint(text);
  if (m_HudWidget) m_HudWidget->SetHint(text);
}

float PocketData::Weight() const {
  float w = 0;
  for (const Item* i = m_Items; i; i = i->next) w += i->GetWeight();
  return w;
}

void PocketData::WearItems(float amount) {
  for (Item* i = m_Items; i; i = i->next) i->Wear(amount, true);
}

void PocketData::ConsumeItems(float amount) {
  for (Item* i = m_Items; i; i = i->next) i->Consume(amount);
}

void PocketData::Snapshot(bool withItems) {
  if (withItems) {
    if (!m_NotOwner) DeleteChain(m_Snapshot);
    m_Snapshot = nullptr;
    Item** tail = &m_Snapshot;
    for (const Item* i = m_Items; i; i = i->next) {
      Item* copy = i->Clone(0, true);
      if (!copy) continue;
      copy->CellX = i->CellX;
      copy->CellY = i->CellY;
      copy->next = nullptr;
      copy->SetOwner(this);
      *tail = copy;
      tail = &copy->next;
    }
  }
  if (m_Widget) {
    m_SavedX = m_Widget->m_X;
    m_SavedY = m_Widget->m_Y;
  }
}

void PocketData::DropSnapshot() {
  if (!m_NotOwner) DeleteChain(m_Snapshot);
  m_Snapshot = nullptr;
}

void PocketData::Restore(bool withItems) {
  if (withItems) {
    if (!m_NotOwner) DeleteChain(m_Items);
    m_Items = nullptr;
    ++m_Changes;
    Put(nullptr, false, 0, 0);
    m_Items = m_Snapshot;
    m_Snapshot = nullptr;
    ++m_Changes;
    for (Item* i = m_Items; i; i = i->next) {
      i->SetOwner(this);
      i->SetStuffOwner(OwnerActor());
    }
    if (m_Items) Put(m_Items, false, 0, 0);
  }
  if (m_Widget) {
    m_Widget->m_X = m_SavedX;
    m_Widget->m_Y = m_SavedY;
  }
}

void PocketData::Save(TextWriter& w) const {
  w.NewLine();
  w.WriteInt(m_Type);
  if (m_Disabled) w.WriteKey("Disabled");
  // In list order; reading keeps it.
  for (const Item* i = m_Items; i; i = i->next) {
    w.WriteKey("Item");
    i->Save(w);
  }
}

bool PocketData::Load(TextReader& r, std::string* error, int depth) {
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string(PocketTypeName(m_Type)) + ": " + why;
    return false;
  };
  if (depth > kMaxPocketNesting) return fail("containers nested too deep");
  r.ReadInt();  // the type as written; the pocket keeps its own
  const bool disabled = r.IsKeyword("Disabled", true);
  // Read into a scratch pocket of the same type first: the pocket changes
  // only when every item was read and fits.
  std::vector<Item*> read;
  auto dropAll = [&]() {
    for (Item* i : read) delete i;
  };
  while (r.IsKeyword("Item", true)) {
    std::string why;
    Item* item = Item::Load(r, nullptr, &why);
    if (!item) {
      dropAll();
      return fail("an item is refused: " + why);
    }
    item->next = nullptr;
    read.push_back(item);
    if (read.size() > 4096) {
      dropAll();
      return fail("too many items");
    }
  }
  std::string why;
  if (!Accept(read, &why)) {
    dropAll();
    return fail(why);
  }
  m_Disabled = disabled;
  return true;
}

bool PocketData::Accept(std::vector<Item*>& read, std::string* why) {
  auto fail = [&](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  // Test the whole list against the grid before anything changes.
  std::vector<std::array<int, 4>> boxes;
  for (Item* i : read) {
    if (!i->This || !CanContain(i->This))
      return fail("\"" + (i->This ? i->This->Name : std::string("?")) + "\" does not belong in " +
                  PocketTypeName(m_Type));
    int c, rr;
    ItemCells(i, &c, &rr);
    const int x = m_SingleItem ? 0 : i->CellX, y = m_SingleItem ? 0 : i->CellY;
    if (m_SingleItem ? (c > m_Cols || rr > m_Rows || read.size() > 1)
                     : (x < 0 || y < 0 || x + c > m_Cols || y + rr > m_Rows))
      return fail(std::string("an item lies off ") + PocketTypeName(m_Type) + " or is one too many");
    for (const auto& b : boxes)
      if (Overlaps(x, y, c, rr, b[0], b[1], b[2], b[3]))
        return fail(std::string("two items overlap in ") + PocketTypeName(m_Type));
    boxes.push_back({x, y, c, rr});
  }
  if (!m_NotOwner) DeleteChain(m_Items);
  m_Items = nullptr;
  ++m_Changes;
  Item** tail = &m_Items;
  for (Item* i : read) {
    if (m_Type == ptBeltPinL || m_Type == ptBeltPinR) i->CreateStuff(m_Type);
    *tail = i;
    tail = &i->next;
    if (m_SingleItem) i->CellX = i->CellY = 0;
    i->SetOwner(this);
    Put(i, false, -1, -1);
  }
  read.clear();
  return true;
}

void PocketData::ItemPictureAt(const Item* i, int* px, int* py) const {
  float x = 0, y = 0;
  ItemPictureCorner(CurrentWidget(), i, &x, &y);
  *px = int(x);
  *py = int(y);
}

// Where an item's picture goes on the control: centred in a single-item
// pocket, else at its cell from the centred grid (plus the inset).
void PocketData::ItemPictureCorner(const Control* c, const Item* i, float* x, float* y) const {
  *x = *y = 0;
  if (!c || !i) return;
  const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
  if (m_SingleItem) {
    Texture* pic = i->This ? i->This->GetPicture(i->AltMode != 0) : nullptr;
    int cols, rows;
    ItemCells(i, &cols, &rows);
    const float pw = pic ? PictureWidth(pic) : float(cols) * cw, ph = pic ? PictureHeight(pic) : float(rows) * ch;
    *x = float(c->m_X) + (float(c->m_Width) - pw) * 0.5f;
    *y = float(c->m_Y) + (float(c->m_Height) - ph) * 0.5f;
    return;
  }
  const int inset = int(2 * UiScaleX());
  *x = float(c->m_X + inset) + float(i->CellX) * cw + (float(c->m_Width) - float(m_Cols) * cw) * 0.5f;
  *y = float(c->m_Y + inset) + float(i->CellY) * ch + (float(c->m_Height) - float(m_Rows) * ch) * 0.5f;
}

void PocketData::DrawItems(Control* c) {
  UiRenderer& r = UiRender();
  // A single slot shows its one item (a place of the information window
  // lends a part whose `next` belongs to its host).
  for (Item* i = m_Items; i; i = m_SingleItem ? nullptr : i->next) {
    Texture* pic = i->This ? i->This->GetPicture(i->AltMode != 0) : nullptr;
    float x, y;
    if (m_Type == ptPlugPlace || m_Type == ptAmmoPlace) {
      // Shrunk to fit the place.
      int cols, rows;
      ItemCells(i, &cols, &rows);
      const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
      const float scale =
          std::min({1.0f, float(c->m_Height) / (float(rows) * ch), float(c->m_Width) / (float(cols) * cw)});
      const float pw = pic ? PictureWidth(pic) * scale : 0, ph = pic ? PictureHeight(pic) * scale : 0;
      x = float(c->m_X) + (float(c->m_Width) - pw) * 0.5f;
      y = float(c->m_Y) + (float(c->m_Height) - ph) * 0.5f;
      if (pic) r.DrawSpriteScaled(pic, x, y, scale, scale);
      DrawItemIcon(i, int(x), int(y), scale, scale, false);
      continue;
    }
    ItemPictureCorner(c, i, &x, &y);
    if (pic) r.DrawSprite(pic, x, y);
    if (m_SingleItem) {
      const bool hud = m_Type == ptHands && m_Owner && m_Owner->m_AltLayout;
      if (!m_NoOverlay) DrawItemIcon(i, int(x), int(y), 1, 1, hud);
    } else {
      DrawItemIcon(i, int(x), int(y), 1, 1, false);
    }
  }
}

void PocketData::Draw(float dt) {
  (void)dt;
  Control* c = CurrentWidget();
  if (!c || c->IsHidden()) return;
  UiRenderer& r = UiRender();
  const int inset = int(2 * UiScaleX());
  if (!m_Items && m_BackWidget && m_BackWidget->m_Normal)
    r.DrawSprite(m_BackWidget->m_Normal, float(c->m_X), float(c->m_Y));
  if (m_Disabled) {
    if (Texture* t = r.LoadBmpTexture("PocketDisabled.sqb", "HUD\\NewShop\\")) {
      const float w = PictureWidth(t), h = PictureHeight(t);
      if (w > 0 && h > 0)
        r.DrawSpriteScaled(t, float(c->m_X + inset), float(c->m_Y + inset), float(c->m_Width) / w,
                           float(c->m_Height) / h);
    }
  }
  DrawDropMark(c, inset);
  DrawItems(c);
  // A busy owner's pockets are shaded (not the name frame's): he may not
  // reach into them now.
  if (const ZMonster* a = OwnerActor(); a && m_Type != 2 && !a->m_Queue.CanHandleItems())
    if (Texture* t = r.LoadBmpTexture("PocketShader.sqb", "HUD\\NewDoll\\")) {
      const float w = float(c->m_Width - 2 * inset), h = float(c->m_Height - 2 * inset);
      const float pw = PictureWidth(t), ph = PictureHeight(t);
      if (w > 0 && h > 0 && pw > 0 && ph > 0)
        r.DrawSpriteScaled(t, float(c->m_X + inset), float(c->m_Y + inset), w / pw, h / ph);
    }
}

// Over this pocket with an item on the cursor: where it would go and what
// the move costs.
void PocketData::DrawDropMark(Control* c, int inset) {
  ControllerLink& ctl = UiController();
  const HeldItem* h = ctl.CursorItem();
  if (!h || !h->item || m_Disabled) return;
  const int mx = ctl.CursorX(), my = ctl.CursorY();
  if (mx < c->m_X || my < c->m_Y || mx >= c->m_X + c->m_Width || my >= c->m_Y + c->m_Height) return;
  auto* source = h->source ? static_cast<PocketData*>(h->source->m_Pocket) : nullptr;
  float seconds = 0;
  if (ZMonster* a = OwnerActor()) seconds += a->m_Queue.GetPocketAccessTime(this, h->item);
  if (ZMonster* a = source ? source->OwnerActor() : nullptr) seconds += a->m_Queue.GetPocketAccessTime(source, h->item);
  const std::string text =
      source == this ? std::string(GetLocalString(499, "No time")) : FormatLocal(498, "%.1f s", double(seconds));
  int cols, rows;
  ItemCells(h->item, &cols, &rows);
  if (cols > m_Cols || rows > m_Rows || !CanContain(h->item->This)) return;
  UiRenderer& r = UiRender();
  const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
  float x0, y0, w, hgt;
  if (m_SingleItem) {
    x0 = float(c->m_X + inset), y0 = float(c->m_Y + inset);
    w = float(c->m_Width - 2 * inset), hgt = float(c->m_Height - 2 * inset);
  } else {
    int cx, cy;
    SnapToCell(c, mx + h->offsetX, my + h->offsetY, cols, rows, &cx, &cy);
    x0 = float(c->m_X + inset) + float(cx) * cw + (float(c->m_Width) - float(m_Cols) * cw) * 0.5f;
    y0 = float(c->m_Y + inset) + float(cy) * ch + (float(c->m_Height) - float(m_Rows) * ch) * 0.5f;
    w = float(cols) * cw, hgt = float(rows) * ch;
  }
  if (Texture* t = r.LoadBmpTexture("PocketLightning.sqb", "HUD\\NewDoll\\")) {
    const float pw = PictureWidth(t), ph = PictureHeight(t);
    if (pw > 0 && ph > 0 && w > 0 && hgt > 0) r.DrawSpriteScaled(t, x0, y0, w / pw, hgt / ph);
  }
  if (TradeScreenShown()) return;
  const int tw = r.GetTextWidth(text.c_str(), 0);
  r.DrawText2D(int(x0 + w) - tw, int(y0 + hgt) - r.GetTextHeight(text.c_str(), 0), text.c_str(), 0xFFFFFFFFu, 0);
}

void PocketData::DrawHover() {
  Control* c = CurrentWidget();
  if (!c || !ScreenManager::Current()) return;
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  if (x < c->m_X || y < c->m_Y || x >= c->m_X + c->m_Width || y >= c->m_Y + c->m_Height) return;
  GetTradeHooks().ShowItemInfo(ItemAt(x, y), this, false);
}

// A part of the item the information window shows comes off it (the
// place's item is the window's, lent to the place).
bool PocketData::TakeFromShownItem(Item* item) {
  // Rounds stay in what they load.
  if (item->This && item->This->Family == ifAmmo) return false;
  if (m_Widget && m_Widget->m_Locked) {
    MessageBoxWindow::Show(GetLocalString(500, "That part is locked in place."), mbOk);
    return false;
  }
  if (TradeScreenShown() && GetTradeHooks().IsTradersPart(this, item)) {
    MessageBoxWindow::Show(GetLocalString(501, "That part came with the item and stays with it."), mbOk);
    return false;
  }
  Item* host = m_Owner ? m_Owner->ShownItem() : nullptr;
  if (!host) return false;
  Item* off = nullptr;
  switch (item->Family()) {
    case ifAddon:
      if (const AddonInfo* a = item->AddonInfoOf())
        off = host->FindAddon(a->Place) == item ? host->DetachAddon(a->Place) : nullptr;
      break;
    case ifClip:
      off = host->Weapon() && host->Weapon()->Clip == item ? host->UnloadClip() : nullptr;
      break;
    case ifArmourPlate:
      off = host->Family() == ifBodyArmour ? host->DetachAddon(0) : nullptr;
      if (off) GetItemHooks().PlayAtSelectedActor("unplug.wav");
      break;
    default:
      break;
  }
  if (off != item) {
    LogMessage(4, "Pockets: %s is not a part of the item shown; not taken",
               item->This ? item->This->Name.c_str() : "?");
    return false;
  }
  m_Items = nullptr;
  ++m_Changes;
  m_Owner->ShowAgain();
  return true;
}
