// The ground window: a column of tiles beside the doll listing what the main
// mercenary can reach (items on the ground, bodies and their knives, the
// squad's cars). Tiles are taken onto the cursor, items are dropped in, and
// containers open in sub-windows beside it. What the player dropped into the
// main window is put down round the mercenary when it closes.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "core/HookTable.h"
#include "core/MathTypes.h"
#include "ui/Control.h"

class ControllerLink;
class GroundItem;
class Item;
class Scroller;
class Texture;
class Window;
class WorldObject;
class ZMonster;

// A squad car standing in the sector: its trunk as the ground window sees it.
class GroundCar {
 public:
  virtual ~GroundCar() = default;
  virtual Vec3 Position() = 0;
  virtual std::string Name() = 0;
  virtual Texture* Picture() = 0;
  virtual std::vector<Item*> CollectItems() = 0;
  // The held item into the trunk; false when it is full.
  virtual bool PutHeldItem(ControllerLink& controller) = 0;
  virtual bool RemoveItem(Item* item) = 0;
};

// The cars come with the strategic part of the game; until then none are listed.
class GroundCarHooks : public HookTable {
 public:
  GroundCarHooks() : HookTable("GroundCarHooks") {}
  // The player's cars in the current sector that have a model (owned by the caller's game).
  SQ_HOOK(Strategic, ListSquadCars, (std::vector<GroundCar*>*))
};
GroundCarHooks& GetGroundCarHooks();
void SetGroundCarHooks(GroundCarHooks* hooks);

enum : int { gtItem = 1, gtKnife = 2, gtBody = 3, gtCar = 4, gtMarker = 5 };

class GroundWindow;

struct GroundTile {
  int kind = 0;
  int height = 0;
  bool locked = false;
  GroundWindow* owner = nullptr;
  GroundWindow* sub = nullptr;   // owned; null when closed
  Item* item = nullptr;          // kinds 1 and 2 (a knife's item)
  WorldObject* knife = nullptr;  // kind 2
  ZMonster* body = nullptr;      // kind 3
  GroundCar* car = nullptr;      // kind 4
  // Kind 1 listed from the ground: the object it lay in. The object gives the
  // item up while it rides the cursor and stays hidden and empty meanwhile.
  int groundId = -1;
  bool taken = false;
  // Known tiles: the frame of the window's last walk that found the object
  // still there, and its place in that walk's order of the ground list.
  unsigned seen = 0;
  std::size_t order = 0;
};

class GroundWindow : public ControlAttachment {
 public:
  // A main window (parent null) or the sub-window of a parent's tile.
  explicit GroundWindow(GroundWindow* parent = nullptr, GroundTile* containerTile = nullptr);
  ~GroundWindow() override;
  GroundWindow(const GroundWindow&) = delete;
  GroundWindow& operator=(const GroundWindow&) = delete;

  // Panel, close button and scroller at the default place (a sub-window at
  // its parent's right edge).
  void Layout();
  // First fill for the actor; true when anything was listed.
  bool FillFor(ZMonster* actor);
  // The per-frame update (main window only), then the docking.
  void Fill();
  void FollowDoll();
  void Draw(float dt) override;
  bool DropHeld() override;
  void EndPanelDrag() override {}

  GroundTile* TileAt(int x, int y, bool withMarker);
  // The hover text of the tile under the point; null off the tiles.
  const char* HintAt(int x, int y);
  Item* PickTile(GroundTile* tile);
  bool DropHeld(ControllerLink& controller);
  void TakeTile(GroundTile* tile);
  void CloseSubWindow(GroundTile* tile);
  // A context-menu entry on a tile: its contents open (close), or a plain
  // item goes into the hands as on a double click. False when the tile is
  // no longer shown here.
  bool RunTileEntry(const GroundTile* tile, bool close);
  void DropRemaining();
  void RemoveGroundItem(GroundItem* ground);
  void UpdateScroller();
  // A press on the panel: a tile goes to the cursor, else the panel is dragged.
  void PressAt(int x, int y);

  static bool InReach(const Vec3& a, const Vec3& b);
  // No hostile actor in the sector: all of it is within reach.
  static bool EverythingInReach();

  // Tile height of an item and of the other kinds, in pixels.
  static int ItemTileHeight(const Item* item);
  static int TallTileHeight();

  ZMonster* m_Actor = nullptr;
  std::vector<GroundTile*> m_Known;
  std::vector<GroundTile*> m_Shown;  // top first
  GroundTile* m_OpenTile = nullptr;
  GroundTile* m_ContainerTile = nullptr;
  GroundTile* m_Marker = nullptr;
  GroundWindow* m_Parent = nullptr;
  bool m_OpenedWithInventory = false;
  bool m_Follows = true;
  Control* m_Panel = nullptr;
  Window* m_Screen = nullptr;  // the screen whose list shows the panel
  Control* m_CloseButton = nullptr;
  Scroller* m_Scroller = nullptr;
  int m_LeftMargin = 0, m_TopMargin = 0, m_TileWidth = 0;
  int m_ScrollOffset = 0;
  std::string m_Hint;

 private:
  GroundTile* NewTile(int kind);
  void Push(GroundTile* tile);
  void FreeTile(GroundTile* tile);
  void RemoveShown(GroundTile* tile);
  void RemoveMarker();
  int VisibleHeight() const;
  int TotalHeight() const;
  GroundTile* AddKnown(const GroundTile& tile);
  // New things get tiles, the known ones still there are marked seen; the
  // result counts both.
  std::size_t WalkGround(bool anywhere);
  std::size_t WalkBodies(bool anywhere);
  void DropVanished();
  GroundTile* KnownTakenTileOf(const Item* item) const;
  bool IsKnownItem(const Item* item) const;
  void FillSub();
  std::string Title() const;

  // Known objects: ground object ids and bodies, for the per-frame look-up.
  std::unordered_map<int, GroundTile*> m_KnownGround;
  std::unordered_map<const ZMonster*, GroundTile*> m_KnownBodies;
  // The known ground objects in the ground list's order at the last walk:
  // the next walk meets them in the same order and looks up only the rest.
  struct Listed {
    const GroundItem* object;
    int id;
    GroundTile* tile;
  };
  std::vector<Listed> m_Order, m_NextOrder;
  unsigned m_Frame = 0;
};

// ---- the tactical HUD's ground window ----
// Opens the main window for the actor (nothing in a network game or while he
// plans orders); closing drops what was put in round him.
void OpenGroundWindow(ZMonster* actor);
void CloseGroundWindow();
bool IsGroundWindowOpen();
GroundWindow* TheGroundWindow();
// A double click at the point: the tile there (in the main window or an
// open sub-window) gets its double-click action; false off every tile.
bool GroundWindowDoubleClick(int x, int y);
// The HUD's per-frame call while it draws.
void FillGroundWindow();
// Whether a window filled for the actor would list anything (the inventory
// button opens it only then).
bool GroundWindowWouldList(ZMonster* actor);
// The inventory button opened the actor's doll: opens the window beside it
// when nothing is open and it would list something (marked as opened with the
// inventory), and moves the doll left to make room for an open window.
void OpenGroundWindowWithDoll(ZMonster* actor);
// The panel of the main window or an open sub-window under the point (the
// top one; null off every panel) and its tile's hover text (null off tiles).
Control* GroundWindowHintAt(int x, int y, const char** text);
