// One pocket: a place where items are kept, either a grid of cells holding a
// list of items or a single slot holding one item whatever its size. It
// belongs to one PocketSet, which shows it, lays it out and knows the actor
// who owns its items. The pocket decides whether an item may lie where it is
// put (size, free cells, the containment rules), keeps the holder's body in
// step after every change (Put), and saves and loads its contents.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/PocketTypes.h"
#include "ui/Control.h"

class ControllerLink;
class Item;
class ItemDef;
class PocketSet;
class TextReader;
class TextWriter;
class ZMonster;

// An item's size in cells from its current picture (the alternative one when
// its flag asks and the definition has one), at least 1 x 1.
void ItemCells(const Item* item, int* cols, int* rows);

// The pocket types whose rules let the item in (none without a definition):
// asked once, it rules pockets out of a search before they are looked at.
PocketTypeMask PocketTypesFor(const Item* item);

// What a placement would do, without doing it.
enum class PlaceTest { kFree, kOccupied, kRefused };

// Nesting of containers inside containers is cut here (reads refuse deeper).
inline constexpr int kMaxPocketNesting = 8;

class PocketData : public ControlAttachment {
 public:
  explicit PocketData(int type);
  ~PocketData() override;
  PocketData(const PocketData&) = delete;
  PocketData& operator=(const PocketData&) = delete;

  // ---- The four overridable operations ----
  virtual bool Take(Item* item);
  // After every change of the pocket (null item after a removal).
  virtual void Put(Item* item, bool placed, int x, int y);
  void Draw(float dt) override;
  virtual void DrawHover();
  void OnHitTest() override { DrawHover(); }

  bool CanContain(const ItemDef* def) const;
  Control* CurrentWidget() const;
  ZMonster* OwnerActor() const;

  // The item when placed, the first item in the way when the cells are taken,
  // null when refused; testOnly changes nothing and answers null for a free place.
  Item* PlaceItem(Item* item, int x, int y, bool testOnly);
  // What PlaceItem would answer, with no side effect at all; `occupant` gets
  // the item in the way.
  PlaceTest TestPlace(const Item* item, int x, int y, Item** occupant = nullptr) const;
  // Whether the pocket takes the item at all (enabled, the rules, a pin's
  // containers only), whatever the cell.
  bool Takes(const Item* item) const;
  // The first cell, rows from the top, where TestPlace would answer free;
  // false when there is none. Small grids keep their taken cells between
  // searches (KeptCells).
  bool FindFreeCell(const Item* item, int* x, int* y) const;
  // The same with the item's cells already worked out (ItemCells), for a
  // search over many pockets.
  bool FindFreeCell(const Item* item, int cols, int rows, int* x, int* y) const;
  // True when the item (`cols` x `rows`) surely finds no free cell here,
  // told without a call: disabled, too small, a taken slot, every kept cell
  // taken. False says nothing: FindFreeCell answers.
  bool SurelyNoRoom(const Item* item, int cols, int rows) const;
  // Really places the item at the first free place, rows from the top.
  bool PlaceAnywhere(Item* item);
  bool PlaceAnywhere(Item* item, int cols, int rows);
  Item* RemoveItem(Item* item);
  // The item under a screen point in the current layout.
  Item* ItemAt(int x, int y) const;
  // The cell a held picture whose top-left corner is at (x, y) goes to over
  // the control: the nearest cell (halves up), kept so that an item of
  // cols x rows stays inside the grid.
  void SnapToCell(const Control* c, int x, int y, int cols, int rows, int* cellX, int* cellY) const;
  // Where the item's picture is drawn (its top-left corner) in the current layout.
  void ItemPictureAt(const Item* item, int* x, int* y) const;
  void SetHint(const char* text);
  // The item's description as the hint, made only when the hint is shown
  // (null: no hint).
  void SetItemHint(const Item* item);
  float Weight() const;
  void WearItems(float amount);
  void ConsumeItems(float amount);
  // The held item (the controller's, or without one the monster's pending
  // use) let go here: placed at the cell under its picture (with a
  // controller, else at x, y), combined with the item in the way or swapped
  // with it (that one rides the cursor then); freeOnly only places on free
  // cells. The owner is charged the move; true when done.
  bool Drop(ControllerLink* controller, int x, int y, ZMonster* monster, bool freeOnly);
  // The same at the cell given, whoever holds the item.
  bool DropAtCell(ControllerLink* controller, int x, int y, ZMonster* monster, bool atCursor, bool freeOnly);
  // The same with the trade screen's state asked by the caller (once for
  // many pockets: nothing in a drop opens or shuts it).
  bool DropAtCell(ControllerLink* controller, int x, int y, ZMonster* monster, bool atCursor, bool freeOnly,
                  bool trade);
  // Let go over the pocket's widget (the controller's drop); the move is
  // charged once, by the drop, for this pocket.
  bool DropHeld() override;
  // Deep copies of the items and the widget's place, kept to be restored.
  void Snapshot(bool withItems);
  // A plug or ammunition place gives a part off the window's item.
  bool TakeFromShownItem(Item* item);
  void Restore(bool withItems);
  // The deep copies are no longer wanted (the pockets keep what they hold).
  void DropSnapshot();

  // The record inside a pocket set's block: the type, "Disabled", one "Item"
  // block per item. Load keeps the written order; false (pocket unchanged)
  // when a block is refused or an item does not fit.
  void Save(TextWriter& w) const;
  bool Load(TextReader& r, std::string* error, int depth = 0);

  // Takes the items (in this order, with their cells) when every one belongs
  // here, fits and overlaps no other; otherwise false with `why`, the pocket
  // unchanged and the items still the caller's.
  bool Accept(std::vector<Item*>& items, std::string* why);

  int ItemCount() const;
  bool Contains(const Item* item) const;
  // Code outside the pocket linked or unlinked items of m_Items itself (a
  // whole set read, moved or copied): the pocket works out its taken cells
  // again.
  void ItemsChanged() { ++m_Changes; }

  const int m_Type = 0;  // fixed: sets keep a copy for their searches
  Control* m_Widget = nullptr;
  Control* m_HudWidget = nullptr;
  Control* m_BackWidget = nullptr;
  PocketSet* m_Owner = nullptr;
  int m_Cols = 0, m_Rows = 0;
  float m_AccessTime = 0;
  bool m_SingleItem = false;
  int m_GridOffsetX = 0, m_GridOffsetY = 0;
  bool m_NotOwner = false;
  bool m_Disabled = false;
  bool m_NoOverlay = false;
  // A pin: it holds one container (a belt, vest or bag) and nothing else.
  bool m_ContainersOnly = false;
  Item* m_Items = nullptr;
  Item* m_Snapshot = nullptr;
  int m_SavedX = 0, m_SavedY = 0;

 protected:
  // Links the item at the head of the list at its cell and tells the holder.
  Item* Insert(Item* item, int x, int y);
  // PlaceItem once the place was found free and the item is not here yet.
  Item* PlaceFree(Item* item, int x, int y);
  void GrenadeTutorialEvent(const Item* item) const;
  bool FindFreeCellByBytes(const Item* item, int cols, int rows, int* x, int* y) const;
  // The cells every item takes on a grid up to 8 x 8, but `skip`'s.
  std::uint64_t TakenCells(const Item* skip) const;
  bool TakenCellsKept() const;
  void KeepTakenCells() const;
  void DrawItems(Control* c);
  void ItemPictureCorner(const Control* c, const Item* item, float* x, float* y) const;
  void DrawDropMark(Control* c, int inset);

 private:
  // The taken cells of a small grid kept between searches: good while
  // nothing was put here or taken out (m_Changes, the list's head), no item
  // changed its size anywhere (ItemSizesEpoch) and the grid is the same.
  // A bit from the item's address for KeptCells::members.
  static std::uint64_t MemberBit(const Item* i) {
    return std::uint64_t(1) << ((std::uintptr_t(i) >> 4) * 0x9E3779B97F4A7C15u >> 58);
  }
  struct KeptCells {
    std::uint64_t bits = 0;
    std::uint64_t grid = 0;     // the grid's own cells
    std::uint64_t members = 0;  // a bit from each item's address: a clear one says "not here"
    std::uint32_t changes = 0, epoch = 0;
    const Item* head = nullptr;
    int cols = 0, rows = 0;
    bool known = false;
  };
  mutable KeptCells m_Kept;
  std::uint32_t m_Changes = 0;
  // The item whose description the widgets' hints show, made when asked;
  // its changes are counted for the hints to see.
  const Item* m_HintItem = nullptr;
  std::uint32_t m_HintVersion = 0;
  // The widgets show a plain text (SetHint), not the item's.
  bool m_PlainHint = false;
  static std::string HintOfItem(const void* pocket);
  void ResolveHints();
};

// Orders planned in hard pause replay a pocket move later: the main
// selected actor's queue gets an item transfer (kind 36) for the cell of
// the pocket, taken out (taken) or put in.
void RecordPlannedTransfer(const PocketData& p, int x, int y, bool taken);

namespace item_sizes {
extern std::uint32_t epoch;
}

inline bool PocketData::SurelyNoRoom(const Item* item, int cols, int rows) const {
  if (m_Disabled || cols > m_Cols || rows > m_Rows) return true;
  if (m_SingleItem) return m_Items && m_Items != item;
  const KeptCells& k = m_Kept;
  return k.known && k.bits == k.grid && k.changes == m_Changes && k.head == m_Items && k.epoch == item_sizes::epoch &&
         k.cols == m_Cols && k.rows == m_Rows && !(k.members & MemberBit(item));
}
