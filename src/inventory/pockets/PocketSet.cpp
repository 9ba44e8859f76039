/*
 * Builds and runs the pocket sets: the body doll of an actor and the sets of worn containers. A
 * set's kind picks a layout from one table, and the set makes its panels, pockets and pins from
 * it. Pockets hold chains of items; a pin holds one container, whose own set is the nested one, so
 * most operations handle the set's own pockets and then go down through the pins. The main and
 * alternative layouts share the same pockets, and m_AltLayout tells which is current, so a switch
 * takes the panels off the screen list before the flag changes. Saving and loading follow the
 * table's order, and a load fills a scratch set first so that bad data leaves the old items in
 * place.
 */
#include "inventory/pockets/PocketSet.h"

#include <cmath>
#include <cstdio>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "inventory/pockets/DollQuickBar.h"
#include "inventory/pockets/TradeHooks.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/ControllerLink.h"
#include "ui/HintPopup.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

// The next token, left unread.
std::string Peek(TextReader& r) {
  std::string t = r.PeekToken();
  r.Rewind();
  return t;
}

// One row of the layout table. Weights are in kilograms and positions are unscaled; NewPanel()
// applies the UI scale to them.
struct KindLayout {
  float ownWeight;
  std::vector<const char*> pockets, pins;
  const char* main;  // null: an empty panel
  int mainX, mainY;
  const char* quick;
  int quickX, quickY;
};

// The row number is the kind, so the rows must stay in the order of the kind constants. The names
// within a row fix the pocket indices and the order of the records in a save: adding, dropping or
// moving one changes both.
const KindLayout& LayoutOfKind(int kind) {
  static const KindLayout kKinds[kPocketSetKindCount] = {
      {0, {}, {}, nullptr, 0, 0, nullptr, 0, 0},
      {0,
       {"NameFrame", "Head", "Face", "Hands", "ShoulderLeft", "ShoulderRight", "Neck", "Back", "LegLeft", "LegRight",
        "BodyPic"},
       {"Waist", "VestPin", "BagPin"},
       "NewDoll\\Back.sqb",
       0,
       0,
       "Main\\FSlotsBack.sqb",
       203,
       536},
      {1.0f,
       {"VestPocket2x1_1", "VestPocket2x1_2", "VestPocket2x1_3", "VestPocket2x1_4", "VestPocketMain", "VestPocketLU1x1",
        "VestPocketLD1x1", "VestPocketRU1x1", "VestPocketRD1x1"},
       {},
       "NewDoll\\VestPocketContainer.sqb",
       240,
       200,
       "Main\\FVestCont.sqb",
       535,
       537},
      {1.0f,
       {"Vest2Pocket2x1_U", "Vest2Pocket2x1_D", "Vest2PocketMain", "Vest2PocketLU1x1", "Vest2PocketLD1x1",
        "Vest2PocketMU1x1", "Vest2PocketMD1x1", "Vest2PocketRU1x1", "Vest2PocketRD1x1"},
       {},
       "NewDoll\\Vest2Container.sqb",
       240,
       200,
       "Main\\FVest2Cont.sqb",
       535,
       537},
      {0.5f,
       {"BeltPocketL", "BeltPocketR", "BeltPocketM"},
       {"BeltPinR", "BeltPinL"},
       nullptr,
       0,
       0,
       "Main\\FBeltControl.sqb",
       460,
       537},
      {0.5f,
       {"Holster", "ClipPocket"},
       {"Belt2PinR"},
       "NewDoll\\Belt2Container.sqb",
       10,
       130,
       "Main\\FBelt2Control.sqb",
       460,
       537},
      {0.5f, {"CartridgeLeft"}, {}, nullptr, 0, 0, nullptr, 0, 0},
      {0.5f, {"CartridgeRight"}, {}, nullptr, 0, 0, nullptr, 0, 0},
      {0.5f,
       {"CartridgeVertLeft1", "CartridgeVertLeft2", "CartridgeVertLeft3"},
       {},
       "NewDoll\\CartridgeVertPockets.sqb",
       31,
       196,
       nullptr,
       0,
       0},
      {0.5f,
       {"CartridgeVertRight1", "CartridgeVertRight2", "CartridgeVertRight3"},
       {},
       "NewDoll\\CartridgeVertPockets.sqb",
       31,
       251,
       nullptr,
       0,
       0},
      {0.6f,
       {"CartridgeSmallLeftLU", "CartridgeSmallLeftLD", "CartridgeSmallLeftMU", "CartridgeSmallLeftMD",
        "CartridgeSmallLeftRU", "CartridgeSmallLeftRD"},
       {},
       "NewDoll\\CartridgeSmallPockets.sqb",
       31,
       196,
       nullptr,
       0,
       0},
      {0.6f,
       {"CartridgeSmallRightLU", "CartridgeSmallRightLD", "CartridgeSmallRightMU", "CartridgeSmallRightMD",
        "CartridgeSmallRightRU", "CartridgeSmallRightRD"},
       {},
       "NewDoll\\CartridgeSmallPockets.sqb",
       31,
       251,
       nullptr,
       0,
       0},
      {0.5f,
       {"BagPocketLT", "BagPocketLM", "BagPocketLB", "BagPocketRT", "BagPocketRM", "BagPocketRB", "BagPocketMain",
        "BagPocketM1", "BagPocketM2", "BagPocketM3", "BagPocketM4"},
       {},
       nullptr,
       0,
       0,
       nullptr,
       0,
       0},
      {0.5f, {"Bag2PocketMain"}, {}, nullptr, 0, 0, nullptr, 0, 0},
      {0,
       {"AmmoPlace", "PlugPlace", "PlugPlace", "PlugPlace", "PlugPlace", "PlugPlace", "PlugPlace", "PlugPlace",
        "PlugPlace"},
       {},
       "InfoScreen\\Back.sqb",
       0,
       0,
       nullptr,
       0,
       0},
  };
  // An unknown kind gets row 0, the empty layout, so callers can use the reference without a
  // check.
  return kKinds[IsPocketSetKind(kind) ? kind : 0];
}

// The control list the sets go on, or null while no screen shows pockets.
// A layout switch moves the controls from under the pointer: the open
// screen's hover hint goes at once.
void HideScreenHint() {
  if (Window* screen = ScreenManager::Current(); screen && screen->m_HintPopup) screen->m_HintPopup->Reset();
}

// Sets built or changed while a sector is entered, a game started or a save
// read go onto the screen being made (attaching only: nothing is taken off).
ControlLink** InventoryScreenList(bool attaching = false) {
  Window* screen = ScreenManager::Current();
  if (!screen) return nullptr;
  const ScreenId open = ActorNeighbours().HudState();
  const bool shows = open == ScreenId::MainHud || open == ScreenId::PersonalInfo || open == ScreenId::Trade;
  // Taking widgets off needs one of the three screens to be open. Attaching is also let through
  // during a level change, when the current window may not yet count as one of them.
  if (!shows && !(attaching && GetUiHooks().IsLevelChanging())) return nullptr;
  return &screen->m_Controls;
}

// A press on the main panel starts dragging the set. The constructor gives a quick panel with a
// picture the default press instead, so that one stays put.
void PanelPress(Control* c) {
  Control::DefaultPress(c);
  if (auto* set = c ? static_cast<PocketSet*>(c->m_PocketSet) : nullptr) set->BeginDrag(&UiController());
}

// Without a picture the panel is a bare control that just carries the pocket widgets. The set that
// asks for the panel owns it and deletes it in its destructor.
Control* NewPanel(const char* picture, int x, int y, PocketSet* set) {
  const float sx = UiScaleX(), sy = UiScaleY();
  Control* c = picture ? new Control(int(float(x) * sx), int(float(y) * sy), picture, nullptr, nullptr) : new Control();
  c->m_Owner = set;
  c->m_PocketSet = set;
  c->m_UserFlags[0] = 1;  // a drop target for items on the cursor
  c->m_OnPress = PanelPress;
  c->m_OnRelease = Control::DefaultRelease;
  return c;
}

// The widget comes in with a position relative to the panel. That becomes its offset, and its
// position turns absolute: a widget at 30 on a panel at 240 keeps offset 30 and stands at 270.
// Linking it a second time would take 270 for the offset, so a widget is linked once.
void LinkWidget(Control* panel, Control* widget) {
  if (!panel || !widget) return;
  widget->m_OffsetX = widget->m_X;
  widget->m_OffsetY = widget->m_Y;
  widget->m_X = panel->m_X + widget->m_OffsetX;
  widget->m_Y = panel->m_Y + widget->m_OffsetY;
  panel->AddChild(widget, false);
}

// A pinned container is listed before its contents. Recursion goes through the pins alone: a
// container lying in an ordinary pocket is listed, but what it holds is not. With skipHands the
// hands pockets of nested sets are left out too.
void CollectInto(const PocketSet& set, bool skipHands, bool recurse, std::vector<Item*>& out) {
  for (const PocketData* p : set.m_Pockets) {
    if (skipHands && p->m_Type == ptHands) continue;
    for (Item* i = p->m_Items; i; i = i->next) out.push_back(i);
  }
  for (const PinPocket* pin : set.m_Pins) {
    if (!pin->m_Items) continue;
    out.push_back(pin->m_Items);
    if (recurse)
      if (const PocketSet* n = pin->Nested()) CollectInto(*n, skipHands, recurse, out);
  }
}

}  // namespace

// The table's kilograms in grams: 0.5 gives 500. An unknown kind weighs nothing.
float PocketSetKindWeight(int kind) { return IsPocketSetKind(kind) ? LayoutOfKind(kind).ownWeight * 1000.0f : 0.0f; }

// The caller owns the new set. The doll kind has to be made here as a DollPocketSet, because
// DollOf() casts to that class on the strength of the kind alone.
PocketSet* CreatePocketSet(int kind) {
  if (!IsPocketSetKind(kind) || kind == pkNone) return nullptr;
  if (kind == pkMonster) return new DollPocketSet();
  return new PocketSet(kind);
}

// ---- construction ----

PocketSet::PocketSet(int kind) : m_Kind(IsPocketSetKind(kind) ? kind : 0) {
  const KindLayout& k = LayoutOfKind(m_Kind);
  m_OwnWeight = k.ownWeight;
  m_Draggable = m_Kind == pkMonster || m_Kind == pkInfoScreen;
  if (k.main) m_MainPanel = NewPanel(k.main, k.mainX, k.mainY, this);
  if (k.quick) {
    m_QuickPanel = NewPanel(k.quick, k.quickX, k.quickY, this);
    m_QuickPanel->m_DisabledPic = m_QuickPanel->m_Normal;
    m_QuickPanel->m_OnPress = Control::DefaultPress;
  }
  if (m_Kind == pkMonster) return;  // the doll makes its buttons first, then its pockets
  // Pockets are added in table order, so a pocket's index is its place in the row.
  for (const char* name : k.pockets) AddPocket(new PocketData(PocketTypeByName(name)), false);
  for (const char* name : k.pins) AddPocket(new PinPocket(PocketTypeByName(name)), true);
  if (m_Kind == pkInfoScreen) {
    for (PocketData* p : m_Pockets) p->m_NotOwner = true;
  }
}

// A kind without a panel picture gets a bare panel with its first pocket, so a widget has
// something to hang on. Pass pin as true for a PinPocket and for nothing else, since the flag
// alone decides the cast.
void PocketSet::AddPocket(PocketData* pocket, bool pin) {
  if (!m_MainPanel) m_MainPanel = NewPanel(nullptr, 0, 0, this);
  LinkWidget(m_MainPanel, pocket->m_Widget);
  if (pocket->m_HudWidget) {
    if (!m_QuickPanel) m_QuickPanel = NewPanel(nullptr, 0, 0, this);
    LinkWidget(m_QuickPanel, pocket->m_HudWidget);
  }
  pocket->m_Owner = this;
  if (pin) {
    m_Pins.push_back(static_cast<PinPocket*>(pocket));
  } else {
    m_Pockets.push_back(pocket);
    // m_PocketTypes runs parallel to m_Pockets, and the searches read both with one index, so the
    // two must grow and shrink together. Pins have no entry in it.
    m_PocketTypes.push_back(std::uint8_t(pocket->m_Type));
  }
  // The designed place of the main panel. PinPocket::Put() measures against it how far a set has
  // been moved.
  m_MainHomeX = m_MainPanel->m_HomeX;
  m_MainHomeY = m_MainPanel->m_HomeY;
}

PocketSet::~PocketSet() {
  // Off whatever screen shows it (a set may outlive the game's hooks).
  if (Window* screen = ScreenManager::Current()) DetachWidgets(screen->m_Controls, false, true);
  for (PocketData* p : m_Pockets) delete p;
  for (PinPocket* p : m_Pins) delete p;
  m_Pockets.clear();
  m_PocketTypes.clear();
  m_Pins.clear();
  delete m_MainPanel;
  delete m_QuickPanel;
}

PocketData* PocketSet::Pocket(int index) const {
  return index >= 0 && index < PocketCount() ? m_Pockets[std::size_t(index)] : nullptr;
}

PinPocket* PocketSet::Pin(int index) const {
  return index >= 0 && index < PinCount() ? m_Pins[std::size_t(index)] : nullptr;
}

// A plain set has nothing to add; the doll overrides this with its texts and quick buttons.
void PocketSet::DrawExtras(float) {}

// ---- screen ----

void PocketSet::AttachWidgets(ControlLink*& list, bool topOnly, bool quick) {
  // A set whose owner is dead or missing goes on the list only on the personal and trade screens.
  // The info screen's set is exempt, and so is a topOnly call, which the layout switches and
  // Refresh() use.
  if (!topOnly && m_Kind != pkInfoScreen && IsOwnerGone()) {
    const ScreenId open = ActorNeighbours().HudState();
    if (open != ScreenId::PersonalInfo && open != ScreenId::Trade) return;
  }
  if (!m_QuickPanelAllowed) quick = false;
  Control* panel = CurrentPanel();
  // The main panel may always go on, the quick panel only when quick is still set. The search of
  // the list keeps a repeated call, as Refresh() makes, from adding the panel twice.
  if (panel && (panel == m_MainPanel || quick) && !FindControlNode(list, panel)) AppendControl(list, panel, false);
  if (topOnly) return;
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->AttachWidgets(list, false, quick);
}

// Unlike attaching, this does not ask which layout is current. The quick panel stays on the list
// when quick is false or the set does not allow its quick panel.
void PocketSet::DetachWidgets(ControlLink*& list, bool topOnly, bool quick) {
  if (!m_QuickPanelAllowed) quick = false;
  // Either panel may be on the list (a layout switch in between).
  if (m_MainPanel) RemoveControl(list, m_MainPanel, true);
  if (m_QuickPanel && quick) RemoveControl(list, m_QuickPanel, true);
  if (topOnly) return;
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->DetachWidgets(list, false, quick);
}

void PocketSet::AttachAll() {
  if (ControlLink** list = InventoryScreenList(true)) AttachWidgets(*list, false, true);
}

// The old panel must be off before the flag flips, and the new one goes on after it, because
// AttachWidgets() asks for the current panel. Both calls are topOnly, since each nested set makes
// the same switch for itself below.
void PocketSet::UseAltLayout(bool quick) {
  HideScreenHint();
  if (ControlLink** shown = InventoryScreenList()) DetachWidgets(*shown, true, true);
  m_AltLayout = true;
  // The cleared flag is also what the nested sets receive, so a set that does not allow its quick
  // panel keeps theirs off too.
  if (!m_QuickPanelAllowed) quick = false;
  if (ControlLink** list = InventoryScreenList(true)) AttachWidgets(*list, true, quick);
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->UseAltLayout(quick);
}

// The same steps as UseAltLayout() with the flag the other way; a change to the order in one
// belongs in the other.
void PocketSet::UseMainLayout(bool quick) {
  HideScreenHint();
  if (ControlLink** shown = InventoryScreenList()) DetachWidgets(*shown, true, true);
  m_AltLayout = false;
  if (!m_QuickPanelAllowed) quick = false;
  if (ControlLink** list = InventoryScreenList(true)) AttachWidgets(*list, true, quick);
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->UseMainLayout(quick);
}

// Only the set of the main selected actor puts its panel on the screen. Nested sets take over the
// layout flag before their own refresh, or they would attach the panel of the layout just left.
void PocketSet::Refresh() {
  ControlLink** list = InventoryScreenList();
  WorldObject* main = GetUiHooks().MainSelectedActor();
  if (list && m_Actor && static_cast<WorldObject*>(m_Actor) == main) AttachWidgets(*list, true, true);
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) {
      n->m_AltLayout = m_AltLayout;
      n->Refresh();
    }
}

void PocketSet::MoveBy(int dx, int dy) {
  if (m_MainPanel) {
    m_MainPanel->m_X += dx;
    m_MainPanel->m_Y += dy;
    // Children are placed anew from panel position plus offset rather than shifted, so whatever
    // moved a child on its own is undone here.
    for (ControlLink* n = m_MainPanel->m_Children; n; n = n->next) {
      n->control->m_X = m_MainPanel->m_X + n->control->m_OffsetX;
      n->control->m_Y = m_MainPanel->m_Y + n->control->m_OffsetY;
    }
  }
  // Pinned containers move by the same distance, which keeps their panels where they were relative
  // to this one.
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->MoveBy(dx, dy);
}

void PocketSet::MoveTo(int x, int y) {
  if (m_MainPanel) MoveBy(x - m_MainPanel->m_X, y - m_MainPanel->m_Y);
}

void PocketSet::SaveLayoutPosition(bool withContents) {
  if (m_MainPanel) {
    m_SavedX = m_MainPanel->m_X;
    m_SavedY = m_MainPanel->m_Y;
  }
  for (PocketData* p : m_Pockets) p->Snapshot(withContents);
  for (PinPocket* p : m_Pins) p->Snapshot(withContents);
}

void PocketSet::RestoreLayoutPosition(bool withContents) {
  // A saved coordinate of -1 stands for no saved place, and the panel then stays where it is.
  if (m_MainPanel && m_SavedX != -1 && m_SavedY != -1) MoveTo(m_SavedX, m_SavedY);
  for (PocketData* p : m_Pockets) p->Restore(withContents);
  for (PinPocket* p : m_Pins) p->Restore(withContents);
  // Restoring may bring items back into the pockets, so the actor is handed again to the
  // containers among them.
  SetOwner(m_Actor);
}

// ---- items ----

bool PocketSet::AutoPlace(Item* item) {
  // The item's size and its permitted pocket types are worked out once here and passed down, so
  // the nested sets need not do it again.
  if (!item) return false;
  int cols, rows;
  ItemCells(item, &cols, &rows);
  return AutoPlaceSearch(item, cols, rows, PocketTypesFor(item));
}

// The order decides where an item ends up: the pins first, then the sets of pinned containers, and
// the set's own pockets last. An item that already lies in a pin counts as placed.
bool PocketSet::AutoPlaceSearch(Item* item, int cols, int rows, const PocketTypeMask& types) {
  // Pins take containers only: any other item is placed there only if it
  // already lies there.
  for (PinPocket* pin : m_Pins)
    if (item->Stuff ? pin->PlaceItem(item, 0, 0, false) == item : pin->Contains(item)) return true;
  // Nested sets belong to containers, never to a doll: the plain search.
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested())
      if (n->AutoPlaceSearch(item, cols, rows, types)) return true;
  // A pocket with a free cell always takes the item there; only pockets
  // whose rules let it in are looked at.
  for (std::size_t i = 0; i < m_Pockets.size(); ++i) {
    PocketData* p = m_Pockets[i];
    // The tests run from the cheap type lookup to the real attempt, so most pockets drop out
    // before PlaceAnywhere() has to look for cells.
    if (types.Has(m_PocketTypes[i]) && !p->SurelyNoRoom(item, cols, rows) && p->PlaceAnywhere(item, cols, rows))
      return true;
  }
  return false;
}

// Unlinks the item without deleting it; the caller has it afterwards. True means it was found in
// this set or in a pinned container.
bool PocketSet::RemoveItem(Item* item) {
  if (!item) return false;
  for (PocketData* p : m_Pockets)
    if (p->RemoveItem(item)) return true;
  for (PinPocket* pin : m_Pins) {
    if (PocketSet* n = pin->Nested(); n && n->RemoveItem(item)) return true;
    // A pinned container leaves through the pin, panels and owner with it.
    if (pin->m_Items == item) {
      pin->RemoveItem(item);
      item->SetStuffOwner(nullptr);
      return true;
    }
  }
  return false;
}

// The set's own pockets come first, then each pin followed by the container on it. The first match
// wins, so for a type that occurs several times in a row this gives the lowest index, and the
// result may belong to a nested set.
PocketData* PocketSet::FindPocket(int type) const {
  for (std::size_t i = 0; i < m_Pockets.size(); ++i)
    if (m_PocketTypes[i] == type) return m_Pockets[i];
  for (PinPocket* pin : m_Pins) {
    if (pin->m_Type == type) return pin;
    if (PocketSet* n = pin->Nested())
      if (PocketData* p = n->FindPocket(type)) return p;
  }
  return nullptr;
}

// For a pinned container the answer is its pin; for something inside that container it is the
// pocket of the nested set.
PocketData* PocketSet::FindPocketOf(const Item* item) const {
  if (!item) return nullptr;
  for (PocketData* p : m_Pockets)
    if (p->Contains(item)) return p;
  for (PinPocket* pin : m_Pins) {
    if (pin->m_Items == item) return pin;
    if (PocketSet* n = pin->Nested())
      if (PocketData* p = n->FindPocketOf(item)) return p;
  }
  return nullptr;
}

// The predicate gets the actor of the set the item lies in, which for a nested set is the one
// passed on by SetOwner(). A pinned container is tried before its contents.
Item* PocketSet::FindItem(const std::function<bool(Item*, ZMonster*)>& pred) const {
  for (PocketData* p : m_Pockets)
    for (Item* i = p->m_Items; i; i = i->next)
      if (pred(i, m_Actor)) return i;
  for (PinPocket* pin : m_Pins) {
    if (pin->m_Items && pred(pin->m_Items, m_Actor)) return pin->m_Items;
    if (PocketSet* n = pin->Nested())
      if (Item* i = n->FindItem(pred)) return i;
  }
  return nullptr;
}

std::vector<Item*> PocketSet::CollectItems(bool skipHands, bool recurse) const {
  std::vector<Item*> out;
  CollectInto(*this, skipHands, recurse, out);
  return out;
}

void PocketSet::ForEachItem(const std::function<void(Item*)>& fn) const {
  for (PocketData* p : m_Pockets)
    for (Item* i = p->m_Items; i;) {
      // The next item is read before the call, so fn may unlink or delete the one it is given.
      Item* next = i->next;
      fn(i);
      i = next;
    }
  for (PinPocket* pin : m_Pins)
    if (pin->m_Items) fn(pin->m_Items);
}

// Goes into any item that has a set, in pockets as well as on pins, unlike CollectItems(), which
// follows the pins alone. The container is visited before its contents and looked at again after
// fn returns, so here fn must not delete it.
void PocketSet::ForEachItemDeep(const std::function<void(Item*)>& fn) const {
  ForEachItem([&](Item* i) {
    fn(i);
    if (i->Stuff) i->Stuff->ForEachItemDeep(fn);
  });
}

void PocketSet::SetOwner(ZMonster* actor) {
  m_Actor = actor;
  ForEachItem([actor](Item* i) { i->SetStuffOwner(actor); });
}

// The sum is in grams while m_OwnWeight is in kilograms: an own weight of 0.5 with 1200 g in the
// pockets gives 1700.
float PocketSet::TotalWeight() const {
  float w = m_OwnWeight * 1000.0f;
  for (const PocketData* p : m_Pockets) w += p->Weight();
  for (const PinPocket* p : m_Pins) w += p->Weight();
  return w;
}

void PocketSet::DisableRandomPockets(float keepShare) {
  // Clamping does not catch a NaN, and turning one into an int is undefined, so such a share is
  // turned away first.
  if (!std::isfinite(keepShare) || m_Pockets.empty()) return;
  keepShare = std::clamp(keepShare, 0.0f, 1.0f);
  // The number of draws, rounded down: 9 pockets with a share of 0.5 give int(4.5), so 4. A draw
  // may hit a pocket that is already disabled, so 4 is the upper limit of what gets disabled. Pins
  // are not drawn, and nothing is enabled here.
  const int n = int((1.0f - keepShare) * float(m_Pockets.size()));
  for (int k = 0; k < n; ++k) m_Pockets[std::size_t(RandomInt(int(m_Pockets.size())))]->m_Disabled = true;
}

void PocketSet::EnableAllPockets() {
  for (PocketData* p : m_Pockets) p->m_Disabled = false;
}

// Wears what lies in the pockets here and in the pinned containers' sets. The pinned containers
// themselves are passed over, as WearItems() is not called on the pins. ForEachItemB() walks the
// same way.
void PocketSet::ForEachItemA(float amount) {
  for (PocketData* p : m_Pockets) p->WearItems(amount);
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->ForEachItemA(amount);
}

void PocketSet::ForEachItemB(float amount) {
  for (PocketData* p : m_Pockets) p->ConsumeItems(amount);
  for (PinPocket* pin : m_Pins)
    if (PocketSet* n = pin->Nested()) n->ForEachItemB(amount);
}

// A set without an actor counts as one whose owner is dead.
bool PocketSet::IsOwnerGone() const { return !m_Actor || m_Actor->IsDead(); }

// ---- copies and saves ----

PocketSet* PocketSet::Clone(Item* containerItem) const {
  // The copy is made by kind, so it has the same pockets in the same order and they can be paired
  // by index. Its actor is not set here; that is left to the caller.
  PocketSet* copy = CreatePocketSet(m_Kind);
  if (!copy) return nullptr;
  copy->m_ContainerItem = containerItem;
  copy->m_AltLayout = m_AltLayout;
  auto copyPocket = [](const PocketData* from, PocketData* to) {
    to->m_Disabled = from->m_Disabled;
    to->ItemsChanged();
    // The tail pointer keeps the copies in the order of the originals. They are linked in directly
    // with their old cells, so no pocket rule is asked and no Put() runs.
    Item** tail = &to->m_Items;
    for (const Item* i = from->m_Items; i; i = i->next) {
      Item* c = i->Clone(0, true);
      // An item that cannot be copied is left out and the rest still follow, so a copy may hold
      // fewer items.
      if (!c) continue;
      c->CellX = i->CellX;
      c->CellY = i->CellY;
      c->next = nullptr;
      c->SetOwner(to);
      *tail = c;
      tail = &c->next;
    }
  };
  for (std::size_t k = 0; k < m_Pockets.size() && k < copy->m_Pockets.size(); ++k)
    copyPocket(m_Pockets[k], copy->m_Pockets[k]);
  for (std::size_t k = 0; k < m_Pins.size() && k < copy->m_Pins.size(); ++k) copyPocket(m_Pins[k], copy->m_Pins[k]);
  return copy;
}

// Hands over whole chains between pockets of equal index without copying an item. Cells stay as
// they are and Put() does not run, so the caller has to see to its effects, as Load() does.
void PocketSet::MoveItemsTo(PocketSet& to) {
  auto move = [](PocketData* from, PocketData* dest) {
    Item* items = from->m_Items;
    from->m_Items = nullptr;
    from->ItemsChanged();
    dest->ItemsChanged();
    // The moved chain goes behind whatever the target already holds.
    Item** tail = &dest->m_Items;
    while (*tail) tail = &(*tail)->next;
    *tail = items;
    for (Item* i = items; i; i = i->next) i->SetOwner(dest);
    dest->m_Disabled = from->m_Disabled;
  };
  for (std::size_t k = 0; k < m_Pockets.size() && k < to.m_Pockets.size(); ++k) move(m_Pockets[k], to.m_Pockets[k]);
  for (std::size_t k = 0; k < m_Pins.size() && k < to.m_Pins.size(); ++k) move(m_Pins[k], to.m_Pins[k]);
}

// No count and no pocket names are written: after each keyword comes one record per pocket in
// index order. Load() therefore relies on the kind having the same layout as when it was saved.
void PocketSet::Save(TextWriter& w) const {
  w.WriteInt(m_Kind);
  w.WriteKey("Pockets");
  for (const PocketData* p : m_Pockets) p->Save(w);
  w.WriteKey("Pins");
  for (const PinPocket* p : m_Pins) p->Save(w);
}

// True when the whole block was read; on false this set still has its old items, but the reader
// stays where it stopped. The error text may be null.
bool PocketSet::Load(TextReader& r, std::string* error, int depth) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The depth is passed on to the pockets' own loading, so data that nests containers without end
  // is stopped here instead of using up the stack.
  if (depth > kMaxPocketNesting) return fail("containers nested too deep");
  const int kind = r.ReadInt();
  if (kind != m_Kind)
    return fail("a block of kind " + std::to_string(kind) + " for a set of kind " + std::to_string(m_Kind));
  if (!r.IsKeyword("Pockets", true)) return fail("no \"Pockets\"");
  // Read into a scratch set; this one changes only when the whole block was good.
  PocketSet* scratch = CreatePocketSet(m_Kind);
  if (!scratch) return fail("no set of that kind");
  // The actor is lent to the scratch set for the reading and taken back before it is deleted, so
  // its destructor has no way to the actor through m_Actor.
  scratch->m_Actor = m_Actor;
  // Looks at the type number without consuming it, because PocketData::Load() starts its record
  // there. A record of another type means the data is out of step with the layout, and reading
  // stops.
  auto readRecord = [&](PocketData* p, PocketData* mine) {
    const std::string next = Peek(r);
    int type = -1;
    if (next.empty() || std::sscanf(next.c_str(), "%d", &type) != 1 || type != mine->m_Type) {
      if (error)
        *error = std::string("a record of type \"") + next + "\" where " + PocketTypeName(mine->m_Type) + " belongs";
      return false;
    }
    return p->Load(r, error, depth);
  };
  bool ok = true;
  for (std::size_t k = 0; ok && k < m_Pockets.size(); ++k) ok = readRecord(scratch->m_Pockets[k], m_Pockets[k]);
  if (ok && !r.IsKeyword("Pins", true)) ok = fail("no \"Pins\"");
  for (std::size_t k = 0; ok && k < m_Pins.size(); ++k) {
    ok = readRecord(scratch->m_Pins[k], m_Pins[k]);
    PocketData* pin = scratch->m_Pins[k];
    // What hangs on a pin must have a set of its own, or the pin would hold something without a
    // nested set.
    if (ok && pin->m_Items && !pin->m_Items->Stuff) ok = fail("a pin holding no container");
  }
  if (!ok) {
    scratch->m_Actor = nullptr;
    delete scratch;
    return false;
  }
  // From here on nothing can fail, so the old items go now and not earlier.
  for (PocketData* p : m_Pockets) {
    DeleteItemChain(p->m_Items);
    p->m_Items = nullptr;
    p->ItemsChanged();
  }
  for (PinPocket* p : m_Pins) {
    DeleteItemChain(p->m_Items);
    p->m_Items = nullptr;
    p->ItemsChanged();
  }
  scratch->MoveItemsTo(*this);
  scratch->m_Actor = nullptr;
  delete scratch;
  // The items were only relinked, so Put() now runs on each for its effects; at a pin this gives
  // the nested set its owner, layout and position. The loop reads i->next afterwards, so Put()
  // must leave the chain alone.
  for (PocketData* p : m_Pockets)
    for (Item* i = p->m_Items; i; i = i->next) p->Put(i, false, -1, -1);
  for (PinPocket* p : m_Pins)
    if (p->m_Items) p->Put(p->m_Items, false, -1, -1);
  return true;
}

// ---- pins ----

PocketSet* PinPocket::Nested() const { return m_Items ? m_Items->Stuff : nullptr; }

// The nested set gets its owner first, since Refresh() compares that actor with the selected one,
// and its layout flag next. With a dead or missing owner it stops after the owner.
void PinPocket::Put(Item* item, bool placed, int x, int y) {
  PocketData::Put(item, placed, x, y);
  if (!item || !m_Owner) return;
  PocketSet* n = item->Stuff;
  if (!n) return;
  n->SetOwner(m_Owner->m_Actor);
  if (m_Owner->IsOwnerGone()) return;
  n->m_AltLayout = m_Owner->m_AltLayout;
  n->Refresh();
  // A nested set is displaced from its designed place as much as its parent
  // (on the screens that show the sets: the tactical, personal and trade ones).
  const ScreenId open = ActorNeighbours().HudState();
  if (open != ScreenId::MainHud && open != ScreenId::PersonalInfo && open != ScreenId::Trade) return;
  Control* pp = m_Owner->m_MainPanel;
  Control* np = n->m_MainPanel;
  // Parent's displacement minus the nested set's own. A parent moved from 0 to 50 and a nested
  // panel still at its home of 240 give a move of 50, to 290; a second call gives 50 - 50 = 0, so
  // repeating Put() does no harm.
  if (pp && np)
    n->MoveBy((pp->m_X - m_Owner->m_MainHomeX) - (np->m_X - n->m_MainHomeX),
              (pp->m_Y - m_Owner->m_MainHomeY) - (np->m_Y - n->m_MainHomeY));
}

// The player's way of taking a container off, refused while the actor's queue cannot handle items;
// without an actor there is no such check. RemoveItem() on the set does not ask the queue.
bool PinPocket::Take(Item* item) {
  if (!item || m_Items != item) return false;
  if (const ZMonster* actor = OwnerActor(); actor && !actor->m_Queue.CanHandleItems()) return false;
  // Recorded before the removal, while the item still lies in the cell it is leaving.
  RecordPlannedTransfer(*this, item->CellX, item->CellY, true);
  RemoveItem(item);
  item->SetStuffOwner(nullptr);
  return true;
}

void PinPocket::Draw(float dt) {
  PocketData::Draw(dt);
  if (PocketSet* n = Nested()) n->DrawExtras(dt);
}

// ---- the doll ----

namespace {

// From a button to its panel to the set. The check of the kind is what makes the cast to the doll
// valid.
DollPocketSet* DollOf(Control* c) {
  Control* panel = c ? c->m_Parent : nullptr;
  auto* set = panel ? static_cast<PocketSet*>(panel->m_PocketSet) : nullptr;
  return set && set->m_Kind == pkMonster ? static_cast<DollPocketSet*>(set) : nullptr;
}

void TabRelease(Control* c) {
  Control::DefaultRelease(c);
  DollPocketSet* doll = DollOf(c);
  if (!doll) return;
  for (int t = 0; t < 3; ++t)
    if (doll->m_Buttons[DollPocketSet::kLeftTab + t] == c) doll->SelectTab(t);
}

void CloseRelease(Control* c) {
  Control::DefaultRelease(c);
  DollPocketSet* doll = DollOf(c);
  if (!doll) return;
  // Closing the doll is a switch to the alternative layout: the pockets and their items stay as
  // they are.
  doll->UseAltLayout(true);
  ActorHooks& h = ActorNeighbours();
  // A window the player opened on his own stays.
  if (h.IsGroundWindowOpen() && h.IsGroundWindowOpenedWithDoll()) h.CloseGroundWindow();
  h.RaiseTutorialEvent("Inventory Closed");
}

}  // namespace

DollPocketSet::DollPocketSet() : PocketSet(pkMonster) {
  struct ButtonSpec {
    bool quick;
    const char* normal;
    const char* pressed;
    float x, y;
  };
  // The rows are in the order of the button constants, since each button is stored under its row
  // number and gets its callback from it.
  static const ButtonSpec kButtons[kButtonCount] = {
      {false, "InfoScreen\\CloseButton.sqb", "InfoScreen\\CloseButton_Pressed.sqb", 326, 9},
      {false, "NewDoll\\LeftShoulderBtn_Pressed.sqb", "NewDoll\\LeftShoulderBtn.sqb", 224, 68},
      {false, "NewDoll\\RightShoulderBtn_Pressed.sqb", "NewDoll\\RightShoulderBtn.sqb", 271, 68},
      {false, "NewDoll\\NeckBtn_Pressed.sqb", "NewDoll\\NeckBtn.sqb", 314, 68},
      {true, "Main\\Shutter.sqb", "Main\\Shutter_Sel.sqb", 34, 53.5f},
      {true, "Main\\LAMBtn.sqb", "Main\\LAMBtn_Sel.sqb", 87, 53.5f},
      {true, "Main\\TLBtn.sqb", "Main\\TLBtn_Sel.sqb", 112, 53.5f},
      {true, "Main\\NWG.sqb", "Main\\NWG_Sel.sqb", 127, 53.5f},
  };
  const float sx = UiScaleX(), sy = UiScaleY();
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonSpec& s = kButtons[b];
    auto* c = new Control(int(s.x * sx), int(s.y * sy), s.normal, s.pressed, nullptr);
    c->m_OnPress = Control::DefaultPress;
    static const ControlCallback kQuick[] = {DollShutterRelease, DollLaserRelease, DollLightRelease,
                                             DollNightVisionRelease};
    // The close button and the tabs come first; the rest index kQuick from kShutter on, so the
    // shutter button takes entry 0. A new quick button needs its entry here at the same position.
    c->m_OnRelease = b == kClose ? CloseRelease : b <= kNeckTab ? TabRelease : kQuick[b - kShutter];
    m_Buttons[b] = c;
    Control* panel = s.quick ? m_QuickPanel : m_MainPanel;
    if (!panel) continue;
    c->m_OffsetX = c->m_X;
    c->m_OffsetY = c->m_Y;
    c->m_X += panel->m_X;
    c->m_Y += panel->m_Y;
    panel->AddChild(c, true);
  }
  const KindLayout& k = LayoutOfKind(pkMonster);
  for (const char* name : k.pockets) AddPocket(new PocketData(PocketTypeByName(name)), false);
  for (const char* name : k.pins) AddPocket(new PinPocket(PocketTypeByName(name)), true);
  // The body picture area takes drops only once it shows a picture.
  for (PocketData* p : m_Pockets)
    if (p->m_Type == ptBodyPic && p->CurrentWidget() && !p->CurrentWidget()->m_Normal)
      p->CurrentWidget()->m_UserFlags[0] = 0;
  m_AltLayout = true;
  // Has to come after the buttons and pockets are made, because it sets the look of the tabs and
  // hides two of the three tabbed pockets.
  SelectTab(0);
  for (int b : {kLaser, kLight, kNightVision}) m_Buttons[b]->m_Toggle = 1;
  for (int b : {kShutter, kLaser, kLight, kNightVision}) m_Buttons[b]->Hide();
}

// Runs before the base destructor deletes the pockets, so the body widget still exists when its
// picture pointer is cleared.
DollPocketSet::~DollPocketSet() {
  if (PocketData* body = FindPocket(ptBodyPic); body && body->m_Widget) body->m_Widget->m_Normal = nullptr;
}

// Shows one of the left shoulder, right shoulder and neck pockets and hides the other two; hidden
// pockets keep their items. A tab outside 0 to 2 changes nothing.
void DollPocketSet::SelectTab(int tab) {
  if (tab < 0 || tab > 2) return;
  m_Tab = tab;
  static const int kTypes[3] = {ptShoulderLeft, ptShoulderRight, ptNeck};
  for (int t = 0; t < 3; ++t) {
    // Only the doll's own pockets: a pinned container has no weapon slots.
    for (std::size_t i = 0; i < m_Pockets.size(); ++i)
      if (m_PocketTypes[i] == kTypes[t] && m_Pockets[i]->m_Widget) m_Pockets[i]->m_Widget->SetVisible(t == tab);
    if (Control* b = m_Buttons[kLeftTab + t]) {
      b->m_On = t == tab ? 1 : 0;
      b->m_PressedLook = t == tab ? 1 : 0;
    }
  }
}

void DollPocketSet::SetBodyPicture(const char* path) {
  PocketData* body = FindPocket(ptBodyPic);
  if (!body || !body->m_Widget || !path) return;
  Texture* t = UiRender().LoadTexture(path, nullptr, true, 0);
  body->m_Widget->SetPicture(t);
  // If the picture could not be loaded, the area stops taking drops.
  body->m_Widget->m_UserFlags[0] = t ? 1 : 0;
}

// Body armour tries the back pocket first, head armour the head pocket, anything else the face
// pocket, and that last one only if its rules admit the item. If the favoured pocket does not take
// it, the general search follows, starting with the pins.
bool DollPocketSet::AutoPlace(Item* item) {
  if (!item || !item->This) return false;
  const int family = item->This->Family;
  PocketData* preferred = family == ifBodyArmour   ? FindPocket(ptBack)
                          : family == ifHeadArmour ? FindPocket(ptHead)
                                                   : FindPocket(ptFace);
  if (preferred && (family == ifBodyArmour || family == ifHeadArmour || preferred->CanContain(item->This)) &&
      preferred->PlaceItem(item, 0, 0, false) == item)
    return true;
  return PocketSet::AutoPlace(item);
}

void DollPocketSet::DrawExtras(float) {
  if (m_AltLayout) return UpdateDollQuickButtons(*this);
  if (!m_MainPanel || !m_Actor) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  const int font = UiScreenWidth() > 800 ? 6 : 0;
  const int x = m_MainPanel->m_X + int(26 * sx);
  const int y = m_MainPanel->m_Y;
  // Above 1.5 red, above 1.0 yellow, otherwise black: a load ratio of 1.2 is drawn yellow.
  auto colour = [](float v) -> std::uint32_t { return v > 1.5f ? 0xffff0000u : v > 1.0f ? 0xffffff00u : 0xff000000u; };
  if (std::string money; !TradeScreenShown() && GetTradeHooks().MoneyText(&money))
    r.DrawText2D(x, y + int(360 * sy), FormatLocal(491, "Money: %s", money.c_str()).c_str(), 0xff000000u, font);
  const double kg = TotalWeight() * 0.001;
  r.DrawText2D(x, y + int(422 * sy), FormatLocal(492, "Weight: %.1f kg", kg).c_str(), 0xff000000u, font);
  const double cap = m_Actor->SkillInfo.CarryCapacity() * 0.001;
  r.DrawText2D(x, y + int(437 * sy), FormatLocal(493, "Capacity: %.1f kg", cap).c_str(), 0xff000000u, font);
  const float ratio = m_Actor->SkillInfo.LoadRatio();
  r.DrawText2D(x, y + int(452 * sy), FormatLocal(494, "Load: %d%%", int(ratio * 100)).c_str(), colour(ratio), font);
  const float f = m_Actor->SkillInfo.LoadFactor(m_Actor->BodyInfo.GetLoad());
  // A factor of 1 means no slowdown, so 100 is taken off for display: 1.25 shows as 25%. The
  // colour goes by the factor itself.
  r.DrawText2D(x, y + int(467 * sy), FormatLocal(495, "Slowed: %d%%", int(f * 100 - 100)).c_str(), colour(f), font);
  for (PocketData* p : m_Pockets) {
    Control* w = p->CurrentWidget();
    if (p->m_Type != ptNameFrame || !w || w->IsHidden()) continue;
    const char* name = m_Actor->Name ? m_Actor->Name : "";
    const int tw = r.GetTextWidth(name, font);
    // Centres the name in its frame: a text 120 wide in a frame of 200 starts 40 in.
    r.DrawText2D(w->m_X + (w->m_Width - tw) / 2, w->m_Y + int(6 * sy), name, 0xff000000u, font);
    break;
  }
}

// ---- description ----

std::string DescribePocketSet(const PocketSet& set, int indent) {
  // Gives one line per item, indented two spaces per level. A container's contents follow its own
  // line one level deeper, whether it lies in a pocket or on a pin.
  std::string out;
  const std::string pad(std::size_t(indent) * 2, ' ');
  auto describe = [&](const PocketData* p) {
    for (const Item* i = p->m_Items; i; i = i->next) {
      int c, r;
      ItemCells(i, &c, &r);
      char line[256];
      std::snprintf(line, sizeof line, "%s%s: %s [%d,%d %dx%d] %d g%s\n", pad.c_str(), PocketTypeName(p->m_Type),
                    i->This ? i->This->Name.c_str() : "?", i->CellX, i->CellY, c, r, int(i->GetWeight()),
                    p->m_Disabled ? " (disabled pocket)" : "");
      out += line;
      if (i->Stuff) out += DescribePocketSet(*i->Stuff, indent + 1);
    }
  };
  for (const PocketData* p : set.m_Pockets) describe(p);
  for (const PinPocket* p : set.m_Pins) describe(p);
  return out;
}
