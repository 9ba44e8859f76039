/*
 * Shows what lies around an actor as a scrolling column of tiles: ground items, downed bodies and
 * squad cars, with sub-windows for the contents of containers. FillFor makes the first list and
 * Fill later compares it with the world, adding what is new and dropping what has gone. Shown
 * tiles are what the player sees and picks; separate known tiles remember the world objects behind
 * them, even while an item rides the cursor. Picking moves an item to the cursor, DropHeld puts it
 * into the window or its container, and closing the top window makes the actor put down items that
 * have no ground object. Layout must run before a window can be drawn or hit, since it creates the
 * panel.
 */
#include "inventory/windows/GroundWindow.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "render/Texture.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

GroundCarHooks& GetGroundCarHooks() { return HookSlot<GroundCarHooks>::Get(); }
void SetGroundCarHooks(GroundCarHooks* hooks) { HookSlot<GroundCarHooks>::Set(hooks); }

namespace {

// Compared squared and strictly, so something exactly 3.0 away is out of reach. It applies only
// while EverythingInReach answers false.
constexpr float kReach = 3.0f;
constexpr float kTitleWidth = 105.46875f;
constexpr int kTitleFont = 6;
constexpr std::uint32_t kTitleColour = 0xff000000u;
// Height of one picture row before UI scaling. Tiles that are not plain items are given two rows
// by Push.
constexpr int kCellHeight = 23;
constexpr const char* kCorpsePicture = "Monsters\\Corpse.tga";

// The top-level window, created by OpenGroundWindow and deleted by CloseGroundWindow. Sub-windows
// are reached through the tiles that opened them.
GroundWindow* g_main = nullptr;

// Still in a side or among the dead (the level may have gone first).
bool IsListedActor(const ZMonster* a) {
  // The lists hold WorldObject addresses as void pointers, so the actor is converted to that base
  // before comparing; its ZMonster address need not be the same number.
  auto in = [a](SafeList* list) {
    for (SafeListNode* n = list ? list->Head() : nullptr; n; n = n->next)
      if (n->value == static_cast<const void*>(static_cast<const WorldObject*>(a))) return true;
    return false;
  };
  if (in(ActorNeighbours().DeadActors())) return true;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      if (GameSide* side = gMultiPlayer->Side(s); side && in(&side->m_Members)) return true;
  return false;
}

Texture* ShopPicture(const char* name) {
  static TextureSlot fits, locked;
  // The first letter picks the slot: names starting with F use one, all others the second. A third
  // picture would share a slot with one of the two in use and needs a slot of its own.
  return (name[0] == 'F' ? fits : locked).Get([name] { return UiRender().LoadBmpTexture(name, "HUD\\NewShop\\"); });
}

Texture* ItemPicture(const Item* item) {
  return item && item->This ? item->This->GetPicture(item->AltMode != 0) : nullptr;
}

Texture* TilePicture(const GroundTile& t) {
  switch (t.kind) {
    case gtItem:
    case gtKnife:
      return ItemPicture(t.item);
    case gtBody:
      // A body without a face picture falls through to the common corpse picture.
      if (Texture* corpse = t.body ? CorpsePicture(t.body->m_Identity.Face) : nullptr) return corpse;
      return UiRender().LoadBmpTexture(kCorpsePicture, "HUD\\");
    case gtCar:
      return t.car ? t.car->Picture() : nullptr;
    case gtMarker:
      return ShopPicture("FitsFrame.sqb");
    default:
      return nullptr;
  }
}

// Tiles keep an object's id instead of its address, so an object that has left the list comes back
// as null rather than as a stale pointer.
GroundItem* GroundById(int id) {
  SafeList* list = LevelLists().ground;
  return id < 0 || !list ? nullptr : AsGroundItem(FindObjectById(*list, id));
}

// Lies on the ground, shown and not on its way out.
bool LiesOnGround(const GroundItem* g) { return g && !g->m_Removed && !g->Hidden && !g->m_PhysicsActive; }

bool IsDownedBody(const ZMonster* a) { return a && (a->IsDead() || a->IsIncapacitated()); }

GroundWindow* WindowOf(Control* c) {
  // Only the panel carries the window pointer; a press on a child such as the close button finds
  // it by climbing the parents.
  for (Control* p = c; p; p = p->m_Parent)
    if (p->m_GroundWindow) return static_cast<GroundWindow*>(p->m_GroundWindow);
  return nullptr;
}

void PanelPress(Control* c) {
  if (GroundWindow* w = WindowOf(c)) {
    ControllerLink& ui = UiController();
    w->PressAt(ui.CursorX(), ui.CursorY());
  }
}

void CloseRelease(Control* c) {
  Control::DefaultRelease(c);
  GroundWindow* w = WindowOf(c);
  if (!w) return;
  if (!w->m_Parent) {
    CloseGroundWindow();
  } else if (w->m_ContainerTile) {
    // A sub-window is closed through its parent so that the tile's link to it is cleared as well.
    // In both branches the window, its panel and the button c are deleted, so nothing may use them
    // afterwards.
    w->m_Parent->CloseSubWindow(w->m_ContainerTile);
  }
}

// Makes a child of the panel placed relative to it; the panel owns it.
template <class T, class... Args>
T* AddChildAt(Control* panel, Args&&... args) {
  T& child = panel->Add<T>(std::forward<Args>(args)...);
  child.m_OffsetX = child.m_X;
  child.m_OffsetY = child.m_Y;
  child.m_X += panel->m_X;
  child.m_Y += panel->m_Y;
  return &child;
}

// The put-downs' turns would make him face each spot in turn.
void RemoveTurns(ZMonster& a) {
  // link points at the pointer leading to the current action, so removing the head and removing
  // one from the middle work alike. The whole queue is gone through, so turns queued before the
  // put-downs go too.
  QueuedAction** link = &a.m_Queue.Actions;
  while (QueuedAction* n = *link) {
    if (n->WType == ActionKind::akTurn) {
      *link = n->next;
      // Cut from the chain first, so that destroying this action cannot reach the ones after it.
      n->next = nullptr;
      DestroyQueuedAction(n, true);
    } else {
      link = &n->next;
    }
  }
}

}  // namespace

// ---- construction ----

GroundWindow::GroundWindow(GroundWindow* parent, GroundTile* containerTile)
    : m_ContainerTile(containerTile), m_Parent(parent) {}

GroundWindow::~GroundWindow() {
  // The marker sits among the shown tiles but is owned through m_Marker; taking it out first keeps
  // the loop below from freeing it and leaving that pointer behind. Known tiles are separate
  // copies and are deleted on their own.
  RemoveMarker();
  for (GroundTile* t : m_Shown) FreeTile(t);
  m_Shown.clear();
  for (GroundTile* t : m_Known) delete t;
  m_Known.clear();
  ControllerLink& ui = UiController();
  // The item on the cursor may have come from this panel and outlives it, so its source must not
  // go on naming the panel.
  if (HeldItem* h = ui.Mode() == cmItemOnCursor ? ui.CursorItem() : nullptr; h && h->source == m_Panel)
    h->source = nullptr;
  // A window that never had Layout called, like the one in GroundWindowWouldList, has no panel to
  // unlink or free.
  if (m_Panel) {
    if (m_Screen) delete RemoveControl(m_Screen->m_Controls, m_Panel, false);
    m_Panel->m_GroundWindow = nullptr;
    delete m_Panel;
  }
}

// Creates the panel, close button and scroller but does not link the panel into a screen; the
// caller sets m_Screen and appends it. Called twice, it would lose the first panel.
void GroundWindow::Layout() {
  const float sx = UiScaleX(), sy = UiScaleY();
  m_LeftMargin = int(11 * sx);
  m_TopMargin = int(47 * sy);
  m_TileWidth = int(148 * sx);
  int x = int(100 * sx);
  const int y = int(30 * sy);
  // A sub-window starts at its parent's right edge: a parent at x 100 that is 160 wide puts it at
  // 260.
  if (m_Parent && m_Parent->m_Panel) x = m_Parent->m_Panel->m_X + m_Parent->m_Panel->m_Width;
  m_Panel = new Control(x, y, "Ground\\Back.sqb", nullptr, nullptr);
  m_Panel->m_GroundWindow = this;
  m_Panel->m_Owner = this;
  m_Panel->m_UserFlags[0] = 1;  // takes items from the cursor
  m_Panel->m_OnPress = PanelPress;
  m_Panel->m_OnRelease = Control::NoAction;
  m_CloseButton = AddChildAt<Control>(m_Panel, int(130 * sx), int(12 * sy), "Ground\\CloseBtn.sqb",
                                      "Ground\\CloseBtn_Sel.sqb", nullptr);
  m_CloseButton->m_OnPress = Control::DefaultPress;
  m_CloseButton->m_OnRelease = CloseRelease;
  m_Scroller =
      AddChildAt<Scroller>(m_Panel, int(131 * sx), int(60 * sy), "Ground\\Scroller.sqb", "Ground\\Scroller.sqb");
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Thumb = UiRender().LoadBmpTexture("Ground\\ScrollerPimpa.sqb", "HUD\\");
  m_Scroller->m_GrabbedThumb = m_Scroller->m_Thumb;
  m_Scroller->CreateArrows("Ground\\UpBtn.sqb", "Ground\\UpBtn_Sel.sqb", "Ground\\DownBtn.sqb",
                           "Ground\\DownBtn_Sel.sqb");
  UpdateScroller();
}

// ---- tiles ----

int GroundWindow::ItemTileHeight(const Item* item) {
  // The rows of its current picture (the alternative one when the item shows it).
  int cols = 1, rows = 1;
  if (item && item->This) ItemCells(item, &cols, &rows);
  // At least one row is counted, so a tile cannot collapse to nothing. An item of three rows gives
  // 69 pixels at scale 1.
  return int(float(std::max(1, rows) * kCellHeight) * UiScaleY());
}

int GroundWindow::TallTileHeight() { return int(float(2 * kCellHeight) * UiScaleY()); }

GroundTile* GroundWindow::NewTile(int kind) {
  auto* t = new GroundTile;
  t->kind = kind;
  t->owner = this;
  return t;
}

// New tiles go to the top, so pushing A, B and C shows C, B, A. From here on m_Shown owns the
// tile, and the height set here is what drawing, scrolling and hit tests rely on.
void GroundWindow::Push(GroundTile* tile) {
  tile->height = tile->kind == gtItem ? ItemTileHeight(tile->item) : TallTileHeight();
  m_Shown.insert(m_Shown.begin(), tile);
}

// Closes the sub-window before the tile goes, because the sub-window keeps a pointer to it as its
// container. The tile is not taken out of m_Shown here; RemoveShown does that first.
void GroundWindow::FreeTile(GroundTile* tile) {
  if (!tile) return;
  if (tile->sub) CloseSubWindow(tile);
  if (m_OpenTile == tile) m_OpenTile = nullptr;
  delete tile;
}

void GroundWindow::RemoveShown(GroundTile* tile) {
  auto it = std::find(m_Shown.begin(), m_Shown.end(), tile);
  if (it == m_Shown.end()) return;
  m_Shown.erase(it);
  FreeTile(tile);
}

void GroundWindow::RemoveMarker() {
  if (!m_Marker) return;
  auto it = std::find(m_Shown.begin(), m_Shown.end(), m_Marker);
  if (it != m_Shown.end()) m_Shown.erase(it);
  delete m_Marker;
  m_Marker = nullptr;
}

// Makes a second tile rather than sharing the shown one: picking deletes the shown tile while the
// known one must live on. Ground items and bodies also enter a map, whose sizes Fill uses to
// notice losses; cars enter neither map.
GroundTile* GroundWindow::AddKnown(const GroundTile& tile) {
  auto* copy = new GroundTile;
  copy->kind = tile.kind;
  copy->owner = this;
  copy->item = tile.item;
  copy->body = tile.body;
  copy->car = tile.car;
  copy->locked = tile.locked;
  copy->groundId = tile.groundId;
  copy->seen = m_Frame;
  m_Known.push_back(copy);
  if (tile.kind == gtItem) m_KnownGround[tile.groundId] = copy;
  if (tile.kind == gtBody) m_KnownBodies[tile.body] = copy;
  return copy;
}

// With no hostile actors counted against the local side, distance is ignored and everything on the
// level is listed. Having no game manager or no local side counts as peaceful too.
bool GroundWindow::EverythingInReach() {
  if (!gMultiPlayer) return true;
  const int side = gMultiPlayer->LocalSideIndex();
  return side < 0 || gMultiPlayer->CountHostileActors(side) <= 0;
}

bool GroundWindow::InReach(const Vec3& a, const Vec3& b) {
  return EverythingInReach() || LengthSq(a - b) < kReach * kReach;
}

// Matches the level's ground list against the known tiles, adds tiles for new objects, and returns
// how many known objects, new ones included, are still there. Those not met again keep an old
// frame number in seen, by which DropVanished recognises them.
std::size_t GroundWindow::WalkGround(bool anywhere) {
  m_NextOrder.clear();
  SafeList* list = LevelLists().ground;
  if (!list) return 0;
  const Vec3 at = m_Actor->m_Position;
  std::size_t k = 0, seen = 0;
  for (SafeListNode* n = list->Head(); n; n = n->next) {
    GroundItem* g = AsGroundItem(static_cast<WorldObject*>(n->value));
    if (!g) continue;
    const bool lies = LiesOnGround(g) && g->m_Item && (anywhere || LengthSq(g->m_Position - at) < kReach * kReach);
    GroundTile* known = nullptr;
    // The list normally keeps its order, so the previous order is followed in step and no map
    // lookup is needed. With A, B, C before and B gone, A matches at 0; C does not match B at 1,
    // is found by its id with order 2, and k moves on to 3.
    if (k < m_Order.size() && m_Order[k].object == g && m_Order[k].id == g->m_Id) {
      known = m_Order[k++].tile;
    } else if (lies || !g->m_Item) {
      // Off last frame's order (something came or went before it): by its
      // id. An object neither lying here nor emptied by a take is not kept.
      if (auto it = m_KnownGround.find(g->m_Id); it != m_KnownGround.end()) {
        known = it->second;
        // k only moves forward, so an object that turns up earlier than before does not make the
        // walk match old entries again.
        k = std::max(k, known->order + 1);
      }
    }
    GroundTile* next = known;
    if (known) {
      // Taken onto the cursor: the emptied object waits hidden for the item.
      const bool stays = known->taken ? !g->m_Removed && !g->m_Item : lies && g->m_Item == known->item;
      if (!stays) continue;
      known->seen = m_Frame;
    } else if (lies) {
      GroundTile* t = NewTile(gtItem);
      t->item = g->m_Item;
      t->groundId = g->m_Id;
      // Locked tiles are shown with a backing and refused by PickTile. An object that may not be
      // taken and an armed item are both locked.
      t->locked = !g->TakeFromGround || IsItemArmed(g->m_Item, true);
      Push(t);
      next = AddKnown(*t);
    } else {
      continue;
    }
    ++seen;
    // The position in the new order is stored in the tile so that the next walk can jump to it
    // after a lookup by id.
    next->order = m_NextOrder.size();
    m_NextOrder.push_back({g, g->m_Id, next});
  }
  // Only tiles marked in this walk are in the new order, so those DropVanished frees afterwards
  // are not named by it.
  m_Order.swap(m_NextOrder);
  return seen;
}

std::size_t GroundWindow::WalkBodies(bool anywhere) {
  const Vec3 at = m_Actor->m_Position;
  std::size_t seen = 0;
  auto consider = [&](ZMonster* a) {
    // The actor himself may be downed and in his side's list, but he is not offered as a body in
    // his own window.
    if (!a || a == m_Actor) return;
    const bool down = IsDownedBody(a) && (anywhere || LengthSq(a->m_Position - at) < kReach * kReach);
    GroundTile* known = nullptr;
    if (auto it = m_KnownBodies.find(a); it != m_KnownBodies.end()) {
      known = it->second;
    } else if (down) {
      GroundTile* t = NewTile(gtBody);
      t->body = a;
      Push(t);
      known = AddKnown(*t);
      // AddKnown has just stamped the current frame, which the check below would read as already
      // counted. Setting it back by one lets the new body be counted exactly once.
      known->seen = m_Frame - 1;
    }
    // An actor both among the dead and in a side counts once.
    if (known && down && known->seen != m_Frame) {
      known->seen = m_Frame;
      ++seen;
    }
  };
  if (SafeList* dead = ActorNeighbours().DeadActors())
    for (SafeListNode* n = dead->Head(); n; n = n->next) consider(AsActor(static_cast<WorldObject*>(n->value)));
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      if (GameSide* side = gMultiPlayer->Side(s))
        for (SafeListNode* n = side->m_Members.Head(); n; n = n->next)
          consider(AsActor(static_cast<WorldObject*>(n->value)));
  return seen;
}

// Meant for a window that has not been filled yet, since cars are pushed without checking whether
// they are already known. It also works without a panel, and its result tells whether anything was
// listed.
bool GroundWindow::FillFor(ZMonster* actor) {
  if (IsMultiplayerGame() || !actor) return false;
  m_Actor = actor;
  ++m_Frame;
  const bool anywhere = EverythingInReach();
  WalkGround(anywhere);
  WalkBodies(anywhere);
  std::vector<GroundCar*> cars;
  GetGroundCarHooks().ListSquadCars(&cars);
  for (GroundCar* car : cars) {
    // Cars are tested against the reach here and not again in Fill, so a listed car stays until
    // the window closes.
    if (!car || !InReach(actor->m_Position, car->Position())) continue;
    GroundTile* t = NewTile(gtCar);
    t->car = car;
    Push(t);
    AddKnown(*t);
  }
  UpdateScroller();
  return !m_Shown.empty();
}

// Finds the known tile of an item taken from the ground through this window; its emptied object
// may still be waiting for it.
GroundTile* GroundWindow::KnownTakenTileOf(const Item* item) const {
  for (GroundTile* k : m_Known)
    if (k->kind == gtItem && k->taken && k->item == item) return k;
  return nullptr;
}

// Taken or not, a known item counts here. DropRemaining uses this to leave out items that have a
// world object of their own.
bool GroundWindow::IsKnownItem(const Item* item) const {
  return std::any_of(m_Known.begin(), m_Known.end(),
                     [item](const GroundTile* k) { return k->kind == gtItem && k->item == item; });
}

void GroundWindow::Fill() {
  if (m_Parent || !m_Actor || IsMultiplayerGame()) return;
  // The frame number has to change before the walks, because a tile counts as present only when
  // its seen equals it.
  ++m_Frame;
  // One walk of the ground list and of the bodies adds what is new and marks
  // what is still there; only when something was not marked are the known
  // tiles gone through.
  const bool anywhere = EverythingInReach();
  const std::size_t seen = WalkGround(anywhere) + WalkBodies(anywhere);
  // New objects add one to both sides, so the sums match when nothing went. With six known and one
  // gone, seen is five and the clean-up runs; an item swapped for another in number is still
  // caught, as the old one remains in the map.
  if (seen < m_KnownGround.size() + m_KnownBodies.size()) DropVanished();
  UpdateScroller();
  FollowDoll();
}

void GroundWindow::DropVanished() {
  std::vector<GroundTile*> kept;
  kept.reserve(m_Known.size());
  for (GroundTile* k : m_Known) {
    if ((k->kind != gtItem && k->kind != gtBody) || k->seen == m_Frame) {
      kept.push_back(k);
      continue;
    }
    if (k->kind == gtItem) m_KnownGround.erase(k->groundId);
    if (k->kind == gtBody) m_KnownBodies.erase(k->body);
    // Shown and known tiles are different objects, so they are matched by ground id or body, not
    // by address. An item on the cursor has no shown tile, and then just the known one goes.
    auto same = [k](const GroundTile* t) {
      return t->kind == k->kind && (k->kind == gtItem ? t->groundId == k->groundId : t->body == k->body);
    };
    auto it = std::find_if(m_Shown.begin(), m_Shown.end(), same);
    // Comes before deleting k, which the matching above reads. Removing the shown tile also closes
    // a sub-window opened from it.
    if (it != m_Shown.end()) RemoveShown(*it);
    delete k;
  }
  m_Known.swap(kept);
}

void GroundWindow::FollowDoll() {
  ControllerLink& ui = UiController();
  // Goes from this window down the chain of open sub-windows. The parent is placed first, so a
  // sub-window docks to its position of this frame.
  for (GroundWindow* w = this; w && w->m_Panel;) {
    if (w->m_Follows && ui.Mode() == cmInventoryDrag && ui.PayloadControl() == w->m_Panel) {
      // Once the player drags a panel it stops docking, and nothing here turns that on again.
      w->m_Follows = false;
    } else if (w->m_Follows) {
      if (w->m_Parent && w->m_Parent->m_Panel) {
        w->m_Panel->m_X = w->m_Parent->m_Panel->m_X + w->m_Parent->m_Panel->m_Width;
        w->m_Panel->m_Y = w->m_Parent->m_Panel->m_Y;
      } else if (!w->m_Parent && w->m_Actor && w->m_Actor == MainSelected()) {
        PocketSet* doll = w->m_Actor->Inventory;
        if (doll && !doll->m_AltLayout && doll->m_MainPanel) {
          w->m_Panel->m_X = doll->m_MainPanel->m_X + doll->m_MainPanel->m_Width;
          w->m_Panel->m_Y = doll->m_MainPanel->m_Y;
        }
      }
    }
    GroundWindow* next = nullptr;
    // TakeTile closes the open sub-window before opening another, so the first tile with one is
    // the only one.
    for (GroundTile* t : w->m_Shown)
      if (t->sub) {
        next = t->sub;
        break;
      }
    w = next;
  }
}

// ---- scroller, drawing, hit tests ----

int GroundWindow::VisibleHeight() const { return m_Panel ? m_Panel->m_Height - 2 * m_TopMargin : 0; }

// The insertion marker counts as well while it is in m_Shown, so the scroll range grows by its
// height.
int GroundWindow::TotalHeight() const {
  int total = 0;
  for (const GroundTile* t : m_Shown) total += t->height;
  return total;
}

void GroundWindow::UpdateScroller() {
  if (!m_Scroller) return;
  const int total = TotalHeight(), visible = VisibleHeight();
  // A column that fits needs no scrolling, so the offset returns to the top. Otherwise, with 290
  // pixels of tiles and 200 visible, the range is 0 to 90 and an arrow step is 10.
  if (total <= visible) {
    m_Scroller->m_Hidden = 1;
    m_ScrollOffset = 0;
    return;
  }
  m_Scroller->m_Min = 0;
  m_Scroller->m_Max = float(total - visible);
  m_Scroller->UpdateLayout();
  m_Scroller->ClampPosition();
  m_Scroller->m_ArrowStep = (m_Scroller->m_Max - m_Scroller->m_Min) / 9.0f;
}

void GroundWindow::Draw(float) {
  if (!m_Panel) return;
  // The marker is rebuilt on each draw. It has to be gone before the hit test, or the tile under
  // the cursor would be judged with last frame's marker still pushing the column down.
  RemoveMarker();
  UpdateScroller();
  ControllerLink& ui = UiController();
  if (ui.Mode() == cmItemOnCursor)
    if (GroundTile* under = TileAt(ui.CursorX(), ui.CursorY(), false)) {
      m_Marker = NewTile(gtMarker);
      m_Marker->height = under->height;
      // The marker goes in above the tile under the cursor and takes its height, showing where
      // DropHeld would insert the item.
      m_Shown.insert(std::find(m_Shown.begin(), m_Shown.end(), under), m_Marker);
      UpdateScroller();
    }
  if (m_Scroller && !m_Scroller->m_Hidden && m_Scroller->m_Max > m_Scroller->m_Min) {
    const float range = m_Scroller->m_Max - m_Scroller->m_Min;
    // The scroller's maximum is the top of the column and its minimum the bottom. With 200 visible
    // of 290 and a range of 90, position 90 gives offset 0, position 30 gives -60 and position 0
    // gives -90.
    m_ScrollOffset = int(float(VisibleHeight() - TotalHeight()) * (m_Scroller->m_Max - m_Scroller->m_Pos) / range);
  }
  UiRenderer& r = UiRender();
  const int x = m_Panel->m_X + m_LeftMargin;
  const int clipTop = m_Panel->m_Y + m_TopMargin, clipBottom = m_Panel->m_Y + m_Panel->m_Height - m_TopMargin;
  const int clipRight = m_Panel->m_X + m_Panel->m_Width;
  int y = clipTop + m_ScrollOffset;
  for (GroundTile* t : m_Shown) {
    const int top = y, bottom = y + t->height;
    // y moves on before any of the skips below, so a tile that is hidden or has no picture still
    // takes up its place.
    y = bottom;
    if (bottom <= clipTop || top >= clipBottom) continue;
    Texture* pic = TilePicture(*t);
    if (!pic) continue;
    const float pw = PictureWidth(pic), ph = PictureHeight(pic);
    // Only the marker is stretched to its tile's height; other pictures keep their own size.
    const float scaleY = t->kind == gtMarker && ph > 0 ? float(t->height) / ph : 1.0f;
    const float drawnH = ph * scaleY;
    SpriteRect rect{0, std::min(pw, float(clipRight - x)), 0, ph};
    // The cuts are in screen pixels and are divided by the scale to get picture rows. A tile at 90
    // with the clip at 100 loses 10 rows at scale 1 and is drawn from 100.
    const float cutTop = float(std::max(0, clipTop - top)),
                cutBottom = std::max(0.0f, float(top) + drawnH - float(clipBottom));
    rect.top = cutTop / scaleY;
    rect.bottom = ph - cutBottom / scaleY;
    const bool whole = cutTop == 0 && cutBottom == 0 && rect.right >= pw;
    if (rect.bottom <= rect.top || rect.right <= 0) continue;
    const float dy = float(top) + cutTop;
    // Drawn before the picture so that it lies behind it, and stretched to exactly the part of the
    // picture that stays visible.
    if (t->locked)
      if (Texture* back = ShopPicture("TooExpensiveBack.sqb")) {
        const float bw = PictureWidth(back), bh = PictureHeight(back);
        if (bw > 0 && bh > 0)
          r.DrawSpriteScaled(back, float(x), dy, rect.right / bw, (rect.bottom - rect.top) * scaleY / bh);
      }
    if (t->kind == gtMarker) {
      r.DrawSpriteScaled(pic, float(x), float(top), std::min(1.0f, rect.right / std::max(pw, 1.0f)), scaleY);
      continue;
    }
    if (whole)
      r.DrawSprite(pic, float(x), float(top));
    else
      r.DrawSpriteRect(pic, rect, float(x), dy);
    // DrawItemIcon is given no clip rectangle, so a tile that is partly cut goes without its icon
    // rather than drawing over the frame.
    if (whole && t->kind == gtItem) DrawItemIcon(t->item, x, top, 1.0f, 1.0f, false);
  }
  if (m_Parent) {
    const std::string title = Title();
    if (!title.empty()) {
      const float sx = UiScaleX();
      const int width = int(kTitleWidth * sx);
      const std::string cut = r.EllipsizeText(title.c_str(), kTitleFont, width);
      const int tw = r.GetTextWidth(cut.c_str(), kTitleFont);
      // Centres the shortened title in its field: at scale 1 the field is 105 wide, so a 65 wide
      // text starts 20 pixels into it, 35 from the panel's edge.
      r.DrawText2D(m_Panel->m_X + int(15 * sx) + (width - tw) / 2, m_Panel->m_Y + int(16 * UiScaleY()), cut.c_str(),
                   kTitleColour, kTitleFont);
    }
  }
}

std::string GroundWindow::Title() const {
  const GroundTile* c = m_ContainerTile;
  if (!c) return {};
  if (c->kind == gtItem) return c->item && c->item->Stuff && c->item->This ? c->item->This->Name : std::string();
  if (c->kind == gtBody) return GetLocalString(909, "Body");
  if (c->kind == gtCar) return c->car ? c->car->Name() : std::string();
  return {};
}

// Both vertical borders are exclusive, so the line between two tiles belongs to neither. On the
// marker the answer depends on withMarker: true gives the tile below it, which is the insertion
// point, and false gives null.
GroundTile* GroundWindow::TileAt(int x, int y, bool withMarker) {
  if (!m_Panel || !m_Panel->HitPicture(x, y, false, true)) return nullptr;
  const int left = m_Panel->m_X + m_LeftMargin;
  if (x < left || x > left + m_TileWidth) return nullptr;
  int top = m_Panel->m_Y + m_TopMargin + m_ScrollOffset;
  for (std::size_t i = 0; i < m_Shown.size(); ++i) {
    GroundTile* t = m_Shown[i];
    const int bottom = top + t->height;
    if (y > top && y < bottom) {
      if (t != m_Marker) return t;
      if (withMarker) return i + 1 < m_Shown.size() ? m_Shown[i + 1] : nullptr;
    }
    top = bottom;
  }
  return nullptr;
}

// The returned text lives in m_Hint, so the pointer holds until the next call changes it or the
// window goes.
const char* GroundWindow::HintAt(int x, int y) {
  GroundTile* t = TileAt(x, y, true);
  if (!t) return nullptr;
  // On the insertion marker the text stays.
  if (!TileAt(x, y, false)) return m_Hint.c_str();
  switch (t->kind) {
    case gtItem:
    case gtKnife:
      m_Hint = t->item ? t->item->GetDescription() : std::string();
      break;
    case gtBody:
      m_Hint = GetLocalString(909, "Body");
      break;
    case gtCar:
      m_Hint = t->car ? t->car->Name() : std::string();
      break;
    default:
      break;
  }
  return m_Hint.c_str();
}

// ---- taking and dropping ----

void GroundWindow::PressAt(int x, int y) {
  // Without the marker, a tile found here is one that can be picked. PickTile may free it, so it
  // is not used afterwards.
  if (GroundTile* t = TileAt(x, y, false)) {
    PickTile(t);
    return;
  }
  // The player moves it himself now: it stops docking for good. (The mode
  // 11 payload names no control, so the per-frame check cannot see it.)
  m_Follows = false;
  ControllerLink& ui = UiController();
  ui.PushMode();
  ui.SetMode(cmInventoryDrag, nullptr, false);
  ui.StartPanelDrag({m_Panel});
}

// Moves an item from its container or ground object to the cursor and returns what the cursor then
// holds. On success the tile is freed, so callers must not use it again; after a refusal it is
// still in place.
Item* GroundWindow::PickTile(GroundTile* tile) {
  if (!tile || (tile->kind != gtItem && tile->kind != gtKnife)) return nullptr;
  if (tile->locked) {
    MessageBoxWindow::Show(GetLocalString(496, "That item cannot be taken."), mbOk);
    return nullptr;
  }
  Item* item = tile->item;
  if (!item) return nullptr;
  const GroundTile* c = m_ContainerTile;
  if (c && c->kind == gtItem && c->item && c->item->Stuff) {
    c->item->Stuff->RemoveItem(item);
  } else if (c && c->kind == gtBody && c->body) {
    if (tile->kind == gtKnife) {
      // A stuck knife is held by the body's knife list, not its inventory. The item handed back
      // replaces the one the tile named, and null leaves the tile and the cursor untouched.
      item = c->body->m_Carried.RemoveKnife(tile->knife);
      if (!item) return nullptr;
    } else if (c->body->Inventory) {
      c->body->Inventory->RemoveItem(item);
    }
  } else if (c && c->kind == gtCar && c->car) {
    c->car->RemoveItem(item);
  } else if (!c) {
    // The object gives the item up while it rides the cursor (a combination
    // may free it); it waits hidden and keeps its place.
    if (GroundItem* g = GroundById(tile->groundId); g && g->m_Item == item) {
      g->TakeItem();
      g->SetVisible(false);
      g->Hide();
      // Marks the known tile so that WalkGround accepts the emptied, hidden object as present
      // instead of dropping it.
      for (GroundTile* k : m_Known)
        if (k->kind == gtItem && k->groundId == tile->groundId) k->taken = true;
    }
  }
  if (tile->sub) CloseSubWindow(tile);
  ControllerLink& ui = UiController();
  ui.TakeItem(item, m_Panel);
  if (HeldItem* h = ui.CursorItem(); h && h->item == item) {
    // Centres the picture on the cursor: a width of 60 gives an offset of -30.
    h->offsetX = -h->width / 2;
    h->offsetY = -h->height / 2;
  }
  RemoveShown(tile);
  UpdateScroller();
  HeldItem* h = ui.CursorItem();
  return h ? h->item : nullptr;
}

bool GroundWindow::DropHeld() { return DropHeld(UiController()); }

// Puts the held item into the container behind this window or, in the top window, merely into the
// list. An item that never lay on the ground gets no world object at this point; DropRemaining
// puts it down when the window closes.
bool GroundWindow::DropHeld(ControllerLink& controller) {
  HeldItem* held = controller.Mode() == cmItemOnCursor ? controller.CursorItem() : nullptr;
  Item* item = held ? held->item : nullptr;
  if (!item) return false;
  // Looked up before the item leaves the cursor and the list changes. It becomes the tile that the
  // new one is inserted above; with no tile there, the new one goes to the top.
  GroundTile* before = TileAt(controller.CursorX(), controller.CursorY(), true);
  const GroundTile* c = m_ContainerTile;
  if (c && c->kind == gtItem) {
    if (!c->item || !c->item->Stuff || !c->item->Stuff->AutoPut(&controller)) return false;
  } else if (c && c->kind == gtBody) {
    if (!c->body || !c->body->Inventory || !c->body->Inventory->AutoPut(&controller)) return false;
    // An armed item put on a body is credited to that body as its owner.
    if (IsItemArmed(item, true)) item->Grenade->OwnerGUMID = c->body->GUMID;
  } else if (c && c->kind == gtCar) {
    if (!c->car || !c->car->PutHeldItem(controller)) return false;
  } else {
    // Back where it lay: its object takes it again.
    if (GroundTile* k = KnownTakenTileOf(item)) {
      // The object is filled again only if it still exists and is empty, so an item it has
      // meanwhile received is not overwritten.
      if (GroundItem* g = GroundById(k->groundId); g && !g->m_Item) {
        g->m_Item = item;
        g->Show();
        g->SetVisible(true);
      }
      k->taken = false;
    }
    held->item = nullptr;
    controller.PopMode();
  }
  GroundTile* t = NewTile(gtItem);
  t->item = item;
  t->height = ItemTileHeight(item);
  // Restores the link to the ground object; without the id a later PickTile could not find the
  // object to empty and hide.
  if (!c)
    for (const GroundTile* k : m_Known)
      if (k->kind == gtItem && k->item == item) t->groundId = k->groundId;
  auto at = before ? std::find(m_Shown.begin(), m_Shown.end(), before) : m_Shown.begin();
  m_Shown.insert(at, t);
  UpdateScroller();
  return true;
}

void GroundWindow::TakeTile(GroundTile* tile) {
  if (!tile || tile->kind == gtMarker) return;
  const bool container =
      (tile->kind == gtItem && tile->item && tile->item->Stuff) || tile->kind == gtBody || tile->kind == gtCar;
  if (container) {
    // One sub-window per window: the earlier one is closed together with anything opened from it.
    if (m_OpenTile) CloseSubWindow(m_OpenTile);
    m_OpenTile = tile;
    auto* sub = new GroundWindow(this, tile);
    tile->sub = sub;
    sub->m_Actor = m_Actor;
    // Layout makes the panel that is linked into the screen in the next step, and the scroller
    // that FillSub sets up at its end.
    sub->Layout();
    if ((sub->m_Screen = m_Screen)) AppendControl(m_Screen->m_Controls, sub->m_Panel, false);
    sub->FillSub();
    return;
  }
  ZMonster* main = MainSelected();
  if (!main || tile->locked) return;
  // While hostile actors are about, the shortcut into the hands is refused; picking with the
  // cursor does not make this check.
  if (!EverythingInReach()) return;
  Item* item = PickTile(tile);
  if (!item) return;
  ControllerLink& ui = UiController();
  // The item goes over the cursor into the hands. When they accept it, the cursor is emptied
  // before its mode ends; when they refuse, it stays on the cursor.
  if (main->BodyInfo.TakeInHands(item, item->Family() == ifWeapon, 0, false)) {
    if (HeldItem* h = ui.CursorItem(); h && h->item == item) h->item = nullptr;
    ui.PopMode();
  }
}

bool GroundWindow::RunTileEntry(const GroundTile* tile, bool close) {
  // The pointer is searched for before it is read, so one naming a tile that has since been freed
  // is refused instead of followed. Opening an already open tile changes nothing and still answers
  // true.
  const auto it = std::find(m_Shown.begin(), m_Shown.end(), tile);
  if (!tile || tile == m_Marker || it == m_Shown.end()) return false;
  GroundTile* t = *it;
  if (close)
    CloseSubWindow(t);
  else if (!t->sub)
    TakeTile(t);
  return true;
}

// Lists the container once, without known tiles, since Fill does nothing for sub-windows. Contents
// take over the container's lock, so what lies in a locked container cannot be picked either.
void GroundWindow::FillSub() {
  const GroundTile* c = m_ContainerTile;
  if (!c) return;
  std::vector<Item*> items;
  if (c->kind == gtItem && c->item && c->item->Stuff) items = c->item->Stuff->CollectItems(false, false);
  if (c->kind == gtBody && c->body && c->body->Inventory) items = c->body->Inventory->CollectItems(false, false);
  if (c->kind == gtCar && c->car) items = c->car->CollectItems();
  for (Item* i : items) {
    GroundTile* t = NewTile(gtItem);
    t->item = i;
    t->locked = c->locked;
    Push(t);
  }
  // Knives stuck in the body are world objects outside its inventory, so they are gathered
  // separately. Being pushed last, they appear above the carried items.
  if (c->kind == gtBody && c->body && c->body->m_Carried.Knives)
    c->body->m_Carried.Knives->ForEach([&](void* v) {
      auto* stuck = static_cast<StuckKnife*>(v);
      GroundItem* g = AsGroundItem(stuck ? stuck->object : nullptr);
      if (!g || !g->m_Item) return;
      GroundTile* t = NewTile(gtKnife);
      t->item = g->m_Item;
      t->knife = g;
      t->locked = c->locked;
      Push(t);
    });
  UpdateScroller();
}

void GroundWindow::CloseSubWindow(GroundTile* tile) {
  if (!tile || !tile->sub) return;
  GroundWindow* sub = tile->sub;
  // Cleared before the deletion, so a call that comes back to this tile meanwhile finds nothing
  // left to close.
  tile->sub = nullptr;
  // The tile may belong to another window than the one called, so its owner's note of the open
  // tile is the one cleared.
  if (tile->owner && tile->owner->m_OpenTile == tile) tile->owner->m_OpenTile = nullptr;
  if (sub->m_OpenTile) sub->CloseSubWindow(sub->m_OpenTile);
  delete sub;
}

// Forgets an object that leaves the world, in both the shown and the known tiles. The match goes
// by id or, when the object still holds an item, by that item, which also finds a shown tile
// without an id.
void GroundWindow::RemoveGroundItem(GroundItem* ground) {
  if (!ground) return;
  auto match = [ground](const GroundTile* t) {
    return t->kind == gtItem &&
           ((t->groundId >= 0 && t->groundId == ground->m_Id) || (ground->m_Item && t->item == ground->m_Item));
  };
  if (auto it = std::find_if(m_Shown.begin(), m_Shown.end(), match); it != m_Shown.end()) RemoveShown(*it);
  if (auto it = std::find_if(m_Known.begin(), m_Known.end(), match); it != m_Known.end()) {
    m_KnownGround.erase((*it)->groundId);
    delete *it;
    m_Known.erase(it);
    // Last frame's order names the freed tile: the next walk goes by ids.
    m_Order.clear();
  }
}

void GroundWindow::DropRemaining() {
  if (m_Parent || !m_Actor || IsMultiplayerGame()) return;
  // The pointer is only looked up in the lists until this check passes; the actor may have been
  // destroyed while the window was open, and nothing of him may be read before it.
  if (!IsListedActor(m_Actor)) {
    LogMessage(4, "Ground window: its mercenary is gone; nothing is put down");
    return;
  }
  ZMonster& a = *m_Actor;
  const float angle = a.m_Angles.y + 0.9424779f * (RandomFloat() - 1.0f);
  // One heading serves all items, and each gets its own random distance along it, so they end up
  // in a line rather than on one spot.
  const Vec3 dir = HeadingDirection(angle);
  const bool living = !IsDownedBody(&a);
  bool first = true;
  for (GroundTile* t : m_Shown) {
    // Items known from the ground still have their object there, so putting them down again would
    // double them.
    if (t->kind != gtItem || !t->item || IsKnownItem(t->item)) continue;
    Item* item = t->item;
    const float d = 2.0f * RandomFloat();
    const Vec3 point = a.m_Position + dir * d;
    if (!living) {
      // A downed owner's queue is cleared every frame: down at once.
      DropItemAt(&a, item, point, true);
      t->item = nullptr;
      continue;
    }
    const int before = CountActions(a.m_Queue.Actions);
    a.m_Queue.QueuePutItem(item, point, !first, false);
    first = false;
    // An unchanged count is how a refused put-down shows itself. The item is then dropped
    // directly, since the tile lets go of it below and it would otherwise be lost.
    if (CountActions(a.m_Queue.Actions) == before) {
      LogMessage(4, "Ground window: %s cannot toss an item there; it is put down at once",
                 a.Name ? a.Name : "the actor");
      DropItemAt(&a, item, point, true);
    }
    t->item = nullptr;
    RemoveTurns(a);
  }
  // What the player took from the ground leaves the world with its object
  // (gathered first: each removal takes its tile from the known list).
  std::vector<GroundItem*> gone;
  // Covers items that went into hands, an inventory or a container. An object whose item has come
  // back is no longer empty and stays.
  for (GroundTile* k : m_Known)
    if (k->kind == gtItem && k->taken)
      if (GroundItem* g = GroundById(k->groundId); g && !g->m_Item) gone.push_back(g);
  // The leading colons choose the global function; without them the member of the same name would
  // be called.
  for (GroundItem* g : gone) ::RemoveGroundItem(g);
}

// ---- the HUD's window ----

void OpenGroundWindow(ZMonster* actor) {
  if (IsMultiplayerGame() || !actor || actor->m_Queue.IsPlanningOrders()) return;
  // Only the tactical HUD shows it (and closes it when it goes).
  if (ActorNeighbours().HudState() != ScreenId::MainHud) return;
  // Reopened for another actor, it still belongs to the doll that opened it.
  const bool withDoll = g_main && g_main->m_OpenedWithInventory;
  // Closing deletes the old window, which is why its flag was read beforehand. It also puts down
  // what the previous actor had left in it.
  if (g_main) CloseGroundWindow();
  auto* w = new GroundWindow();
  w->m_OpenedWithInventory = withDoll;
  w->Layout();
  if ((w->m_Screen = ScreenManager::Current())) AppendControl(w->m_Screen->m_Controls, w->m_Panel, false);
  g_main = w;
  // The result is ignored, so the window opens even when nothing is in reach. Filling needs the
  // scroller from Layout, and docking comes last.
  w->FillFor(actor);
  w->FollowDoll();
}

void CloseGroundWindow() {
  if (IsMultiplayerGame() || !g_main) return;
  GroundWindow* w = g_main;
  // g_main still names the window while items are put down, so code asking for it meanwhile
  // reaches its tiles. It is cleared before the deletion, so nothing can get hold of a window
  // being destroyed.
  w->DropRemaining();
  g_main = nullptr;
  delete w;
  ActorNeighbours().RaiseTutorialEvent("Inventory Closed");
}

bool GroundWindowDoubleClick(int x, int y) {
  std::vector<GroundWindow*> chain;
  // Collected from the top window inwards and searched backwards, so where panels overlap the
  // innermost one gets the click.
  for (GroundWindow* w = g_main; w; w = w->m_OpenTile ? w->m_OpenTile->sub : nullptr) chain.push_back(w);
  // Sub-windows lie over their parents.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (GroundTile* t = (*it)->TileAt(x, y, false)) {
      (*it)->TakeTile(t);
      return true;
    }
  return false;
}

bool IsGroundWindowOpen() { return g_main != nullptr; }
GroundWindow* TheGroundWindow() { return g_main; }

void FillGroundWindow() {
  if (g_main) g_main->Fill();
}

bool GroundWindowWouldList(ZMonster* actor) {
  // A throwaway window without panel or screen is filled just to see whether it would list
  // anything. Its destructor frees the tiles, and the open window is not touched.
  GroundWindow trial;
  return trial.FillFor(actor);
}
