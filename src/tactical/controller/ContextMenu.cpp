// The context menu (mode 15): a right click on an item in a pocket or on a
// tile of the ground window opens a small list of actions at the cursor; the
// game pauses while it is open.
// Each entry keeps its action index; its text (a local string) is only shown.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "audio/SoundObject.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ModelerLink.h"
#include "ui/Control.h"
#include "ui/ControlInput.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace win = plat::window;

namespace {

// Design metrics (800 x 600), scaled by the screen.
constexpr float kMenuWidth = 98, kRowHeight = 18, kBorder = 7, kTextMargin = 8;
constexpr int kMenuFont = 2;
constexpr std::uint32_t kHovered = 0xFFFFFF00u, kPlain = 0xB4FFFFFFu;

// The action indices the menus offer now, and the local string of each.
enum MenuAction : int {
  maUnloadClip = 0,
  maUnloadWeapon = 1,
  maFirstAddon = 2,  // places 0..5: 2..7
  maLastAddon = 7,
  maTakeAim = 8,
  maUnplugRound = 9,
  maAddonPlace7 = 10,
  maInfo = 12,
  maRepair = 13,
  maQuickLayout = 15,
  maMainLayout = 16,
  maDragPanel = 17,
  maClipExchange = 26,
  // The ground window's tiles: a container item, a body, a car opened; an
  // open one closed.
  maOpenItem = 27,
  maOpenBody = 28,
  maOpenCar = 29,
  maCloseTile = 30,
  maUnbindMine = 38,
  maUntieWire = 39,
  maUseItem = 40,
  maUnjam = 45,
  maToBoxes = 46,
  maSecondModel = 47,
  maMainModel = 48,
  maDetachPlate = 49,
  maDropHands = 50,
  // A grenade's pin pulled: it is let go, armed, at the actor's feet.
  maArmGrenade = 51,
  maHolster = 53,
  // The item's damage beside the one the information window shows.
  maCompare = 55,
  // A toolkit's conversion into the definition of index (action - maConvert).
  maConvert = 1000,
};

// The range tests here and in IsPanelAction rely on the neighbouring values in MenuAction, so a
// new action placed inside either range would be routed as a tile or panel action by
// ContextAction.
bool IsTileAction(int action) { return action >= maOpenItem && action <= maCloseTile; }
bool IsPanelAction(int action) { return action >= maQuickLayout && action <= maDragPanel; }
constexpr int kAddonPlace7 = apBayonet, kLastPlainPlace = apILauncher;
constexpr int kLauncherHands = ahtGrenadeLauncher, kLauncherHands2 = ahtGrenadeLauncherUsed;
// The pocket set of the body doll.
constexpr int kDollSet = 1;
// How long smearing on camouflage takes.
constexpr float kCamoSeconds = 3.0f;

// The strings lie in several blocks, so the offset changes with the range: action 12 gives 716,
// action 38 gives 740, and 28 and 29 have strings of their own. Anything else gives -1, and TextOf
// then shows "?".
int StringOf(int action) {
  if (action >= 0 && action <= 27) return 704 + action;
  if (action == 28) return 907;
  if (action == 29) return 908;
  if (action >= 30 && action <= 52) return 732 + action - 30;
  if (action == 53) return 927;
  if (action == 54) return 986;
  if (action == 55) return 1004;
  return -1;
}

// The definition's index travels inside the action number: 1007 means definition 7. The test is
// strict, so 1000 itself converts to nothing.
ItemDef* ConversionOf(int action) { return action > maConvert ? GetItemDef(action - maConvert) : nullptr; }

// Conversions have no local string; they show the target item's display name, or its plain name
// when that is empty.
const char* TextOf(int action) {
  if (action >= maConvert) {
    const ItemDef* d = ConversionOf(action);
    return d ? (d->DisplayName.empty() ? d->Name.c_str() : d->DisplayName.c_str()) : "?";
  }
  return GetLocalString(StringOf(action), "?");
}

// Menu kind 4 (the action modeler's): command n is string 704 + n.
const char* MenuEntryText(int menuKind, int action) {
  return menuKind == 4 ? GetLocalString(704 + action, "?") : TextOf(action);
}

// The ammunition box a magazine's definition names as its linked clip.
ItemDef* BoxNamedBy(const Item* clip) {
  // PairedClip is an index into the clip table, so it is checked against both ends before use. The
  // entry must also be marked as a box, otherwise the magazine counts as having none.
  const ClipInfo* c = clip ? clip->ClipInfoOf() : nullptr;
  const auto& clips = Tables().clips;
  if (!c || c->PairedClip < 0 || std::size_t(c->PairedClip) >= clips.size()) return nullptr;
  const ClipInfo* box = clips[std::size_t(c->PairedClip)].get();
  return box && box->IsBox ? FindItemDefByInfo(box) : nullptr;
}

// A launcher add-on, alone or at a weapon's launcher place, with a round in it.
Item* LoadedLauncher(const Item* item) {
  // A weapon is searched at its launcher place, while any other item is tested as the launcher
  // itself. That lets BuildItemMenu and RunMenuAction treat a mounted and a loose launcher alike.
  const Item* launcher = item->Weapon() ? item->FindAddon(apILauncher) : item;
  const AddonInfo* info = launcher ? launcher->AddonInfoOf() : nullptr;
  const AddonData* d = launcher ? launcher->Addon() : nullptr;
  return info && info->Place == apILauncher && d && d->Loaded ? const_cast<Item*>(launcher) : nullptr;
}

bool HasPlate(const Item* item) {
  const ArmourData* a = item->Family() == ifBodyArmour ? item->Armour() : nullptr;
  if (!a) return false;
  for (const Item* p : a->Plates)
    if (p) return true;
  return false;
}

// The add-on's place indexes AllowedTypes, so it is range-checked first. A place whose set
// contains type 0 refuses every add-on here, even one whose own type is in the set.
bool AddonFits(const WeaponInfo* w, const AddonInfo* a) {
  return w && a && a->Place >= 0 && a->Place < kAddonPlaceCount && w->AllowedTypes[a->Place].Test(a->AttachType) &&
         !w->AllowedTypes[a->Place].Test(0);
}

bool ArmGrenade(ZMonster* a, Item* grenade) {
  // The checks are repeated here because a replayed order reaches this point without going through
  // BuildItemMenu.
  if (!grenade->Grenade || grenade->Grenade->Armed || !a->m_Queue.CanHandleItems()) return false;
  // While planning, the plan's record pulls the pin when the plan runs.
  if (a->m_Queue.IsPlanningOrders()) return true;
  // ItemUse is set before the give request goes out, so the queue already names the grenade when
  // the request is handled.
  a->m_Queue.ItemUse = grenade;
  ActorNeighbours().SendGiveItem(a, grenade, -1);
  return true;
}

// Both scales are relative to the 800 x 600 design: a back buffer 1024 wide gives 1.28, which
// turns the 98 of kMenuWidth into about 125 pixels.
float ScaleX() { return float(win::BackBufferWidth()) / 800.0f; }
float ScaleY() { return float(win::BackBufferHeight()) / 600.0f; }

}  // namespace

// Returns what kind of menu fits the cursor: 1 an item, 2 a ground tile, 3 a pocket set's panel, 4
// the modeler's commands, 0 none. The control is filled in even when the result is 0; the tile is
// written only for kind 2.
int Controller::FindMenuSubject(Item** item, Control** control, MenuTile* tile) {
  *item = nullptr;
  *control = ControlUnderCursor();
  Control* c = *control;
  if (!c) return 0;
  // The modeler is asked first, so a control it has commands for gets those even if it also
  // belongs to a pocket or a ground window.
  if (ModelerLink* modeler = TheModelerLink(); modeler && !modeler->MenuCommands(c).empty()) return 4;
  if (c->m_Children && c->m_PocketSet) return 3;
  if (c->m_Pocket) {
    *item = m_Host.PocketItemAt(c, m_CursorX, m_CursorY);
    return *item ? 1 : 0;
  }
  if (!c->m_GroundWindow) {
    // Over the trade desk: the stack under the cursor.
    const ScreenId screen = GetItemHooks().CurrentScreen();
    if (screen != ScreenId::Trade && screen != ScreenId::MainHud) return 0;
    *item = GetItemHooks().TradeDeskItemAt(m_CursorX, m_CursorY);
    return *item ? 1 : 0;
  }
  const MenuTile t = m_Host.GroundTileAt(c, m_CursorX, m_CursorY);
  if (!t.tile) return 0;
  *item = t.item;
  if (tile) *tile = t;
  return 2;
}

// Tiles of kind 1 and 2 stand for items and get the item menu; 3 is a body and 4 a car, which have
// just the one entry to open them.
std::vector<int> Controller::BuildTileMenu(ZMonster* a, const MenuTile& t) {
  std::vector<int> out;
  if (!t.tile) return out;
  if (t.kind == 1 || t.kind == 2) out = BuildItemMenu(a, t.item, true);
  if (t.kind == 3) out.push_back(maOpenBody);
  if (t.kind == 4) out.push_back(maOpenCar);
  // What is open beside the window offers to close instead.
  if (t.open)
    for (int& action : out)
      if (action == maOpenItem || action == maOpenBody || action == maOpenCar) action = maCloseTile;
  return out;
}

std::vector<int> Controller::BuildPanelMenu(const MenuPanel& panel) {
  // The quick layout offers only the way back.
  if (panel.quickShown) return {maMainLayout};
  if (panel.kind == kDollSet && panel.tradeScreen) return {};
  std::vector<int> out;
  if (panel.hasQuick) out.push_back(maQuickLayout);
  out.push_back(maDragPanel);
  return out;
}

// The order of the pushes is the order of the rows on the screen. An empty list means no menu: a
// dead actor, or a queue that cannot handle items, makes OpenContextMenu fall back to the control
// mode.
std::vector<int> Controller::BuildItemMenu(ZMonster* a, Item* item, bool fromGround) {
  std::vector<int> out;
  if (!a || !item || !item->This || a->BodyInfo.HP <= 0 || !a->m_Queue.CanHandleItems()) return out;
  const bool inHands = a->BodyInfo.GetItemInHands() == item;
  const ScreenId screen = GetItemHooks().CurrentScreen();
  const int family = item->Family();
  // On the desk: a trade-marked item on the trade screen (the shop's, or
  // one that changes hands at the deal).
  const auto marked = [](const Item* i) {
    const ItemState* st = i ? i->State.get() : nullptr;
    if (!st) return false;
    for (std::uint8_t f : st->TradeFlags)
      if (f) return true;
    return false;
  };
  const bool onDesk = screen == ScreenId::Trade && marked(item);
  if (WeaponData* w = item->Weapon()) {
    const WeaponInfo* info = item->WeaponInfoOf();
    const int hands = item->This->HandsType;
    // A magazine can carry a trade mark of its own, so it is tested apart from the weapon: an
    // unmarked weapon holding a marked magazine does not offer to unload it.
    if (hands != kLauncherHands && hands != kLauncherHands2 && w->Clip && w->Clip->GetRounds() > 0 && !onDesk &&
        !marked(w->Clip))
      out.push_back(maUnloadWeapon);
    if (screen == ScreenId::MainHud && !fromGround && item->Grenade && !item->Grenade->Armed && !item->Grenade->IsCase)
      out.push_back(maArmGrenade);
    if (screen == ScreenId::MainHud && hands == kLauncherHands) out.push_back(maTakeAim);
    // One entry a detachable add-on, by its place; a loaded launcher may
    // give up its round.
    for (int place = 0; place <= kAddonPlace7; ++place) {
      // Only places whose state is 1 give an entry. Places above the last plain one are skipped,
      // except kAddonPlace7, which has its own action number outside the maFirstAddon run.
      if (item->GetAddonState(place) != 1 || (place > kLastPlainPlace && place != kAddonPlace7)) continue;
      if (screen == ScreenId::Trade && marked(item->FindAddon(place))) continue;
      // The place is coded into the action: place 3 becomes action 5, and RunMenuAction subtracts
      // maFirstAddon to get 3 back.
      out.push_back(place == kAddonPlace7 ? maAddonPlace7 : maFirstAddon + place);
      if (place == apILauncher && LoadedLauncher(item)) out.push_back(maUnplugRound);
    }
    if (inHands && info) {
      if (info->FoldedFrom >= 0 && info->FoldedFrom != info->UnfoldTo) out.push_back(maMainModel);
      if (info->UnfoldTo >= 0 && info->UnfoldTo != info->FoldedFrom) out.push_back(maSecondModel);
    }
    // With true the host is only asked whether holstering is possible; RunMenuAction passes false
    // to carry it out.
    if (inHands && m_Host.HolsterHandsItem(a, true)) out.push_back(maHolster);
    if (w->Jammed && screen != ScreenId::Trade) out.push_back(maUnjam);
    // Each weapon the toolkit lists becomes an entry of its own, unless no definition is found for
    // it or it is the weapon already held.
    if (inHands && screen != ScreenId::Trade && !IsMultiplayerGame())
      if (Item* kit = FindActorToolkit(a); kit && kit->This->Stuff())
        for (const WeaponInfo* to : kit->This->Stuff()->ForWeapons)
          if (ItemDef* d = FindItemDefByInfo(to); d && d != item->This) out.push_back(maConvert + d->Index);
  } else if (family == ifBodyArmour) {
    if (HasPlate(item)) out.push_back(maDetachPlate);
  } else if (item->Clip()) {
    if (item->GetRounds() > 0 && !onDesk) out.push_back(maUnloadClip);
    // Exchanging needs a magazine that lies in one of the actor's pockets (a type of 0 or more)
    // and is barred while planning, since it opens a window instead of queueing an order.
    if (!a->m_Queue.IsPlanningOrders() && screen != ScreenId::Trade && item->ClipInfoOf()->MagazineType != 0 &&
        m_Host.PocketTypeOf(a, item) >= 0)
      out.push_back(maClipExchange);
    if (BoxNamedBy(item) && !onDesk) out.push_back(maToBoxes);
  } else if (family == ifAddon) {
    if (LoadedLauncher(item) && !onDesk) out.push_back(maUnplugRound);
  } else if (const MineInfo* mine = onDesk ? nullptr : item->This->Mine()) {
    // An item on the desk makes both this pointer and the one of the next branch null, so mines
    // and kits in a deal offer none of their own actions.
    if (mine->Type == mtString) out.push_back(maUntieWire);
    if (mine->Type == mtControlled && item->Mine() && item->Mine()->ControllerID >= 0) out.push_back(maUnbindMine);
  } else if (const StuffInfo* stuff = family == ifStuff && !onDesk ? item->This->Stuff() : nullptr) {
    if (((stuff->StuffKind == skMineController || stuff->StuffKind == skCamoKit) && item->GetConditionRatio() > 0) ||
        IsOneUseMedical(item))
      out.push_back(maUseItem);
  }
  // A container lying about opens beside the ground window.
  if (fromGround && item->Stuff) out.push_back(maOpenItem);
  // Repair appears only while there is both damage to mend and a price above zero for it.
  if (screen == ScreenId::Trade && item->HasCondition() && item->GetConditionRatio() < 1 &&
      GetItemHooks().TradeRepairPrice(item) > 0)
    out.push_back(maRepair);
  if (inHands && !a->m_Queue.IsPlanningOrders() && !onDesk && screen != ScreenId::Trade) out.push_back(maDropHands);
  out.push_back(maInfo);
  // Comparing needs the information window to show another item of the same family; the item shown
  // there is not compared with itself.
  if (const Item* shown = GetItemHooks().InfoWindowItem(); shown && shown != item && shown->Family() == family)
    out.push_back(maCompare);
  return out;
}

// Builds the list that matches the subject under the cursor and stores it with its subject in
// m_Payload, from which EntryUnderCursor, DrawContextMenu and ContextAction all work. Nothing is
// stored and the game is not paused when the list is empty.
void Controller::OpenContextMenu() {
  Item* item = nullptr;
  Control* control = nullptr;
  MenuTile tile;
  const int kind = FindMenuSubject(&item, &control, &tile);
  MenuPanel panel;
  std::vector<int> actions = kind == 1                                             ? BuildItemMenu(MainSelected(), item)
                             : kind == 2                                           ? BuildTileMenu(MainSelected(), tile)
                             : kind == 3 && m_Host.PocketSetPanel(control, &panel) ? BuildPanelMenu(panel)
                             : kind == 4 && TheModelerLink() ? TheModelerLink()->MenuCommands(control)
                                                             : std::vector<int>{};
  if (actions.empty()) {
    // Nothing to offer: the pointer stays over the control.
    EnterModeWith(kModeControl, nullptr);
    return;
  }
  m_Payload.menuKind = kind;
  m_Payload.menuItem = item;
  m_Payload.menuTile = tile;
  m_Payload.menuControl = control;
  m_Payload.menuActions = std::move(actions);
  const int width = int(kMenuWidth * ScaleX());
  // One row an entry plus a border above and below: five entries at 800 x 600 give 5 * 18 + 14 =
  // 104 pixels.
  const int height = int(float(m_Payload.menuActions.size()) * kRowHeight * ScaleY() + 2 * kBorder * ScaleY());
  // The menu is pushed back from the right and bottom edges. With a 98 pixel menu on an 800 pixel
  // screen, a click at 780 opens it at 702; the outer max keeps the corner at 0 or above if the
  // menu is larger than the screen.
  m_Payload.menuX = std::max(0, std::min(m_CursorX, win::BackBufferWidth() - width));
  m_Payload.menuY = std::max(0, std::min(m_CursorY, win::BackBufferHeight() - height));
  // The flag keeps a second opening from asking for the pause again while the first request still
  // holds.
  if (!m_MenuPaused) {
    GetUiHooks().SetSystemPause(true);
    m_MenuPaused = true;
  }
}

// Gives the row of the entry the cursor is on, or -1 outside the list or outside the menu mode.
// DrawContextMenu uses it for the highlight and ContextAction for the choice, so the lit row is
// the one that runs.
int Controller::EntryUnderCursor() {
  if (m_Mode != kModeMenu) return -1;
  const float sx = ScaleX(), sy = ScaleY();
  int widest = 0;
  for (int a : m_Payload.menuActions)
    widest = std::max(widest, UiRender().GetTextWidth(MenuEntryText(m_Payload.menuKind, a), kMenuFont));
  const float menuWidth = kMenuWidth * sx;
  // Long texts widen the hit area: at scale 1, a text 120 wide gives (120 + 8) / 98, about 1.31,
  // and so an area 128 pixels wide.
  const float scale = float(widest) > menuWidth ? (float(widest) + kTextMargin * sx) / menuWidth : 1.0f;
  if (float(m_CursorX) < float(m_Payload.menuX) || float(m_CursorX) > float(m_Payload.menuX) + scale * menuWidth)
    return -1;
  // Measured in rows from below the top border: with the menu at y 100 and scale 1, a cursor at
  // 130 gives (130 - 100 - 7) / 18 = 1.28, which is row 1.
  const float row = (float(m_CursorY) - float(m_Payload.menuY) - kBorder * sy) / (kRowHeight * sy);
  // The top border counts as the first row.
  const int index = row < 0 && row > -kBorder / kRowHeight ? 0 : int(row);
  return row > -kBorder / kRowHeight && index >= 0 && index < int(m_Payload.menuActions.size()) ? index : -1;
}

void Controller::ContextAction() {
  // The entry must be read before PopMode, because EntryUnderCursor answers -1 once the mode is no
  // longer the menu's.
  const int entry = EntryUnderCursor();
  // A full copy, so that the choice and its subject outlive whatever PopMode or the action does to
  // m_Payload.
  const ControllerPayload menu = m_Payload;
  PopMode();
  if (entry < 0) return;
  const int action = menu.menuActions[std::size_t(entry)];
  // Only opening and closing go to the tile. Other entries of a ground item's menu, such as
  // unloading, fall through to the item path below, with the tile's item as menuItem.
  if (menu.menuKind == 2 && IsTileAction(action)) {
    RunTileAction(action, menu.menuTile, menu.menuControl);
    return;
  }
  if (menu.menuKind == 4) {
    if (ModelerLink* modeler = TheModelerLink()) modeler->RunMenuCommand(action);
    return;
  }
  if (menu.menuKind == 3) {
    // The panel may have left the screen while the menu was open.
    if (IsPanelAction(action) && IsLiveControl(menu.menuControl))
      m_Host.RunPocketSetPanel(menu.menuControl, action - maQuickLayout);
    return;
  }
  ZMonster* a = MainSelected();
  Item* item = menu.menuItem;
  if (!a || !item) return;
  // While orders are planned the action is also recorded, to run again when
  // the plan runs (the item found by its pocket and cell then).
  ContextActionOrder record;
  record.Action = action;
  // Pocket and cell are noted before RunMenuAction, which may take the item apart or move it; the
  // replay needs the place where the item was when the order was given.
  record.PocketType = m_Host.PocketTypeOf(a, item);
  record.CellX = item->CellX;
  record.CellY = item->CellY;
  ShareHandsChange(a, item, RunMenuAction(a, action, item, menu.menuControl, false));
  // Information and comparison only show something, so they are not recorded. An item outside the
  // actor's pockets is not either, since ReplayContextAction could not find it again.
  if (a->m_Queue.IsPlanningOrders() && action != maInfo && action != maCompare && record.PocketType >= 0) {
    QueuedAction* n = NewQueuedAction(ActionKind::akDeferred);
    // If either allocation fails the action itself has already run; only the record is given up,
    // and the node is freed so that it does not leak.
    ContextActionOrder* r = n ? NewPayload<ContextActionOrder>() : nullptr;
    if (!r) {
      FreeActionList(&n);
      return;
    }
    *r = record;
    n->Options = 2;
    n->Options1 = OwnedWord(r);
    a->m_Queue.QueueActions(n);
  }
}

void Controller::ReplayContextAction(ZMonster* a, const ContextActionOrder& order) {
  if (!a) return;
  Item* item = m_Host.ItemInPocket(a, order.PocketType, order.CellX, order.CellY);
  if (!item) {
    // What the plan meant to use is gone: the rest of it goes too.
    a->m_Queue.CancelOrdersFrom(nullptr);
    return;
  }
  // No control is passed, as no menu is open now, and replay is true, so GiveOut hands what comes
  // out to the queue and leaves the cursor alone.
  ShareHandsChange(a, item, RunMenuAction(a, order.Action, item, nullptr, true));
}

// Returns true only when the host carried it out. The control is tested for being alive before any
// of its fields are read, because it was remembered from when the menu opened.
bool Controller::RunTileAction(int action, const MenuTile& tile, Control* control) {
  if (!IsTileAction(action) || !tile.tile) return false;
  // The window may have closed while the menu was open.
  if (!IsLiveControl(control) || !control->m_GroundWindow ||
      !m_Host.RunGroundTile(control, tile.tile, action == maCloseTile)) {
    LogMessage(4, "Context menu: the ground window's tile is gone; nothing done");
    return false;
  }
  return true;
}

// Runs one entry and tells whether the item or the hands were changed; both callers pass that on
// to ShareHandsChange. Cases that take something out leave it in out and share the ending after
// the switch, while the others return at once.
bool Controller::RunMenuAction(ZMonster* a, int action, Item* item, Control* control, bool replay) {
  Item* out = nullptr;
  bool changed = false;
  const bool inHands = a->BodyInfo.GetItemInHands() == item;
  switch (action) {
    case maUnloadClip:
      if (item->Clip()) out = item->TakeOutAmmo();
      break;
    case maUnloadWeapon:
      if (WeaponData* w = item->Weapon(); w && w->Clip) out = item->TakeOutClip();
      break;
    case maAddonPlace7:
      out = item->DetachAddon(kAddonPlace7);
      break;
    case maDetachPlate:
      if (item->Family() == ifBodyArmour) out = item->DetachAddon(0);
      break;
    case maUnplugRound:
      // The launcher may be mounted on the weapon, but the round is unplugged through the item the
      // menu was opened on, which covers both cases.
      if (Item* launcher = LoadedLauncher(item)) out = item->Unplug(launcher->Addon()->Loaded);
      break;
    case maTakeAim:
      if (Control* button = m_Host.TakeAimButton()) ClickWidget(button);
      return false;
    case maInfo:
      GetItemHooks().OpenInfoWindow(item);
      return false;
    case maCompare:
      GetItemHooks().CompareInInfoWindow(item);
      return false;
    case maRepair:
      GetItemHooks().TradeRepair(item);
      return false;
    case maClipExchange:
      GetItemHooks().OpenClipExchange(item);
      return false;
    case maUnbindMine:
      // -1 means no controller, which is also what BuildItemMenu tests, so the entry is gone the
      // next time the menu opens.
      if (MineData* m = item->Mine()) m->ControllerID = -1;
      return true;
    case maUntieWire:
      out = UntieWire(item);
      // Set apart from out, because a wire that held no grenade still turns into a string although
      // nothing comes out.
      changed = true;
      break;
    case maUseItem:
      return UseItem(a, item);
    case maToBoxes:
      if (GetItemHooks().CurrentScreen() != ScreenId::MainHud) return false;
      out = SplitIntoBoxes(item);
      break;
    case maSecondModel:
    case maMainModel:
      // Checked again because the item may have left the hands since the menu was built or, in a
      // replay, since the order was planned.
      if (!inHands) return false;
      if (action == maSecondModel)
        item->SwitchToAltModel(nullptr);
      else
        item->SwitchToMainModel(nullptr);
      a->BodyInfo.RefreshHandsModel();
      return true;
    case maHolster:
      return m_Host.HolsterHandsItem(a, false);
    case maUnjam:
      // During planning the jam is cleared on the spot; otherwise a weapon check is queued, and
      // only for the weapon in the hands on the main screen. Both ways return false, so no hands
      // change is reported from here.
      if (WeaponData* w = item->Weapon(); w && a->m_Queue.IsPlanningOrders()) {
        w->Jammed = false;
      } else if (inHands && GetItemHooks().CurrentScreen() == ScreenId::MainHud) {
        a->m_Queue.QueueWeaponCheck(false);
      }
      return false;
    case maDropHands:
      if (!a->m_Queue.IsPlanningOrders() && inHands) a->m_Carried.DropHandsItem();
      return true;
    case maArmGrenade:
      return ArmGrenade(a, item);
    default:
      // The two tests cannot both hold: add-on actions are 2 to 7, conversions lie above 1000.
      // Action 5 detaches place 3, while 1007 converts to definition 7 and may bring out a
      // magazine that no longer fits.
      if (action >= maFirstAddon && action <= maLastAddon) out = item->DetachAddon(action - maFirstAddon);
      if (ItemDef* to = ConversionOf(action)) out = ConvertWeapon(a, item, to, &changed);
      break;
  }
  // With nothing taken out, the result rests on changed alone, which a conversion sets even when
  // the magazine stays in.
  if (!out) return changed;
  if (inHands) a->BodyInfo.RefreshHandsModel();
  GiveOut(a, out, control, replay);
  return true;
}

// Decides where a removed part goes: in a replay it becomes the queue's pending item, otherwise it
// ends up held on the cursor.
void Controller::GiveOut(ZMonster* a, Item* out, Control* control, bool replay) {
  if (replay) {
    // The plan's next step uses what came out.
    a->m_Queue.SetPendingUse(out, nullptr);
    return;
  }
  // Onto the cursor, the pointer over the pocket the menu was opened on.
  if (control && IsLiveControl(control) && control->m_Pocket) {
    // The pointer jumps to the middle of the pocket, so that the part is held over the place it
    // came from and not where the menu row was clicked.
    m_CursorX = control->m_X + control->m_Width / 2;
    m_CursorY = control->m_Y + control->m_Height / 2;
    win::SetCursorPos(m_CursorX, m_CursorY);
  }
  if (a) PlaySoundAt("unplug.wav", a->m_Position, 15.0f, 5.0f, a);
  TakeItem(out, control);
  CentreHeldItem();
}

// Turns the wire item itself into a plain string, so it keeps its place in the pocket, and returns
// the grenade that was tied to it, or null if there was none or the wire could not be untied.
Item* Controller::UntieWire(Item* wire) {
  MineData* m = wire->Mine();
  const MineInfo* info = wire->This->Mine();
  if (!m || !info || info->Type != mtString) return nullptr;
  // The plain string every trip wire is tied from: the first of its kind.
  ItemDef* string = nullptr;
  for (const auto& d : ItemDefs().defs)
    if (d && d->Family == ifStuff && d->Stuff() && d->Stuff()->StuffKind == skStringTemplate) {
      string = d.get();
      break;
    }
  // The string is looked up before anything is altered, so a failure here leaves the wire and its
  // grenade as they were.
  if (!string) {
    LogMessage(4, "Context menu: no string item to untie \"%s\" into; nothing done", wire->This->Name.c_str());
    return nullptr;
  }
  // The grenade is taken out of the mine data first, because FreeSpecificData ends that data and m
  // must not be read after it. The definition is switched between freeing and setting up, so that
  // the new data is made for the string.
  Item* tied = m->Grenade;
  m->Grenade = nullptr;
  wire->FreeSpecificData();
  wire->This = string;
  wire->InitSpecificData(0);
  return tied;
}

bool Controller::UseItem(ZMonster* a, Item* item) {
  const StuffInfo* stuff = item->Family() == ifStuff ? item->This->Stuff() : nullptr;
  // Written as a negated comparison, so that a ratio that is not a number is refused along with
  // zero. Planned orders are refused as well, whatever the kind of item.
  if (!stuff || a->m_Queue.IsPlanningOrders() || !(item->GetConditionRatio() > 0)) return false;
  if (stuff->StuffKind == skMineController) {
    a->m_Queue.TriggerRemoteMines(item);
    return true;
  }
  if (IsOneUseMedical(item)) {
    if (!a->m_Queue.CanHandleItems()) return false;
    // Player 0's machine applies the use and tells the others.
    ActorNeighbours().SendItemUse(a, item, false);
    return true;
  }
  if (stuff->StuffKind != skCamoKit) return false;
  QueuedAction* n = NewQueuedAction(ActionKind::akUseKit);
  if (!n) return false;
  n->Options = 1;
  // Origin and destination are both the actor's position: the action takes its kCamoSeconds
  // without moving him.
  n->Origin = n->Destination = a->m_Position;
  n->Time = n->InitTime = kCamoSeconds;
  a->m_Queue.QueueActions(n);
  // The usage record may not exist before the first use, so it is made on demand; the use is
  // counted when the action is queued, not when it ends.
  if (!item->Usage()) item->InitSpecificData(0);
  if (ItemUsage* u = item->Usage()) u->NumOfUsages += 1;
  return true;
}

// Turns the magazine itself into the first box and returns a second one with the rounds above the
// box's capacity. With 30 rounds and a capacity of 20, the magazine becomes a box of 20 and the
// new box gets 10. With 20 or fewer, the second box is returned empty.
Item* Controller::SplitIntoBoxes(Item* clip) {
  ItemDef* boxDef = BoxNamedBy(clip);
  const ClipInfo* box = boxDef ? boxDef->Clip() : nullptr;
  if (!box || !clip->Clip()) return nullptr;
  // The magazine keeps its place: a box needing more cells would overlap
  // its neighbours there.
  if (boxDef->CellsX > clip->This->CellsX || boxDef->CellsY > clip->This->CellsY) {
    LogMessage(4, "Context menu: \"%s\" is larger than \"%s\"; the magazine is not emptied into boxes",
               boxDef->Name.c_str(), clip->This->Name.c_str());
    return nullptr;
  }
  std::unique_ptr<Item> second = MakeItem(boxDef);
  // A new box comes full: this one starts empty.
  if (!second->Clip()) second->NewSpecificData<ClipData>();
  DeleteItemChain(second->Clip()->Ammo);
  second->Clip()->Ammo = nullptr;
  // The rounds above a box's capacity, top first, go in their order.
  std::vector<ItemDef*> over;
  while (clip->GetRounds() > box->Capacity) {
    // The definition is read before TakeRound removes the round. Stopping when either fails keeps
    // the loop from running forever on a count that no longer falls.
    ItemDef* round = clip->GetAmmoDef();
    if (!round || !clip->TakeRound()) break;
    over.push_back(round);
  }
  // The rounds were collected from the top down, so they are added from the last to the first: the
  // one that lay on top ends on top again.
  for (auto it = over.rbegin(); it != over.rend(); ++it) second->AddRound(*it);
  // Only the definition changes; the item keeps its clip data, and with it the rounds still
  // inside.
  clip->This = boxDef;
  return second.release();  // the caller puts it in a pocket
}

// Rebuilds the weapon in place as another model, keeping the item, its wear and the player's
// add-ons. Returns a magazine the new model does not take, or null; since null also stands for a
// refusal, success is reported through changed.
Item* Controller::ConvertWeapon(ZMonster* a, Item* weapon, ItemDef* to, bool* changed) {
  WeaponData* w = weapon->Weapon();
  const WeaponInfo* from = weapon->WeaponInfoOf();
  const WeaponInfo* next = to->Weapon();
  if (!w || !from || !next || IsMultiplayerGame() || GetItemHooks().CurrentScreen() == ScreenId::Trade ||
      a->BodyInfo.GetItemInHands() != weapon || !FindActorToolkit(a))
    return nullptr;
  // Add-ons of the player's own that the new weapon cannot take: nothing changes.
  std::string misfits;
  // All add-ons are checked before the first change, so one misfit leaves the weapon whole and the
  // message can list every one of them. Type 0 add-ons are left out, as they are replaced below.
  for (const Item* i = w->Addons; i; i = i->next)
    if (const AddonInfo* ai = i->AddonInfoOf(); ai && ai->AttachType != 0 && !AddonFits(next, ai))
      misfits += "^ - " + i->This->DisplayName;
  if (!misfits.empty()) {
    GetItemHooks().ShowMessage(
        (std::string(GetLocalString(857, "Strip these first, they will not fit the new frame:")) + misfits).c_str());
    return nullptr;
  }
  // Keeps the share of the maximum, not the amount: 50 of 100 becomes 100 of 200. Without a
  // maximum above zero on both sides the value stays as it is, which also avoids a division by
  // zero.
  auto rescale = [](float value, float oldMost, float newMost) {
    return oldMost > 0 && newMost > 0 ? value / oldMost * newMost : value;
  };
  w->Resource = rescale(w->Resource, from->Resource, next->Resource);
  w->Dirt = rescale(w->Dirt, from->DirtResource, next->DirtResource);
  // The old weapon's built-in parts stay with it; the new one's come from a
  // fresh weapon of that kind.
  Item* kept = nullptr;
  while (Item* i = w->Addons) {
    // The part is unlinked before it is moved or deleted; a next pointer left in place would drag
    // the rest of the chain along.
    w->Addons = i->next;
    i->next = nullptr;
    i->DetachModels();
    if (i->AddonInfoOf() && i->AddonInfoOf()->AttachType != 0)
      kept = AppendToChain(kept, i);
    else
      delete i;
  }
  // This weapon exists only to supply its built-in parts: they are moved over, its other add-ons
  // are deleted, and then it is deleted itself.
  Item* fresh = (new Item(0, 0, to, nullptr, 0))->InitSpecificData(0);
  for (WeaponData* f = fresh->Weapon(); f && f->Addons;) {
    Item* i = f->Addons;
    f->Addons = i->next;
    i->next = nullptr;
    if (i->AddonInfoOf() && i->AddonInfoOf()->AttachType == 0)
      weapon->PlugIn(i);
    else
      delete i;
  }
  delete fresh;
  weapon->This = to;
  // The player's add-ons go back after the definition is switched, so they are plugged into the
  // new model, the one they were checked against.
  while (Item* i = kept) {
    kept = i->next;
    i->next = nullptr;
    if (!weapon->PlugIn(i)) delete i;
  }
  // A magazine the new weapon does not take comes out rather than stay in
  // a weapon it does not fit.
  Item* clip = w->Clip;
  const ClipInfo* ci = clip ? clip->ClipInfoOf() : nullptr;
  // Calibre and magazine type must both match for the magazine to stay. One that stays sets clip
  // to null, so that it is not returned and owned twice.
  if (ci && (ci->Calibre != next->Caliber || !next->AllowedMagazines.Test(ci->MagazineType)))
    w->Clip = nullptr;
  else
    clip = nullptr;
  a->BodyInfo.RefreshHandsModel();
  *changed = true;
  return clip;
}

void Controller::DrawContextMenu() {
  if (m_Mode != kModeMenu) return;
  UiRenderer& ui = UiRender();
  // The flag is set before loading, so a picture that fails to load is not tried again on each
  // frame; the drawing below skips it.
  if (!m_MenuPicturesLoaded) {
    m_MenuPicturesLoaded = true;
    m_MenuTop = ui.LoadBmpTexture("Top.sqb", "hud\\ContextMenu\\");
    m_MenuMedium = ui.LoadBmpTexture("Medium.sqb", "hud\\ContextMenu\\");
    m_MenuBottom = ui.LoadBmpTexture("Bottom.sqb", "hud\\ContextMenu\\");
    m_MenuShader = ui.LoadBmpTexture("Shader.sqb", "hud\\ContextMenu\\");
  }
  const float sx = ScaleX(), sy = ScaleY();
  PictureInfo top{};
  // The width comes from the top picture, with the design width as a fallback, so the layout and
  // the divisions below still work without it.
  const float topWidth = m_MenuTop && ui.Info(m_MenuTop, &top) && top.width > 0 ? top.width : kMenuWidth;
  int widest = 0, tallest = 0;
  for (int a : m_Payload.menuActions) {
    widest = std::max(widest, ui.GetTextWidth(MenuEntryText(m_Payload.menuKind, a), kMenuFont));
    // One height for the whole list, so the texts sit at the same level in every row.
    tallest = std::max(tallest, ui.GetTextHeight(MenuEntryText(m_Payload.menuKind, a), kMenuFont));
  }
  const float e = float(widest) + 3 * sx;
  // Pictures are stretched when the text is wider than they are, with some extra room: at scale 1,
  // a top 98 wide and a text 120 wide give 123 / 98 * (1 + 12 / 98), about 1.41.
  const float g = e > topWidth ? (e / topWidth) * (1 + 12 * sx / topWidth) : 1.0f;
  const float x = float(m_Payload.menuX);
  float y = float(m_Payload.menuY);
  if (m_MenuTop) ui.DrawSpriteScaled(m_MenuTop, x, y, g, 1);
  y += kBorder * sy;
  const int hovered = EntryUnderCursor();
  const int count = int(m_Payload.menuActions.size());
  for (int i = 0; i < count; ++i) {
    // The last row uses the bottom picture, which closes the frame; a single entry therefore has
    // no middle piece.
    Texture* back = i == count - 1 ? m_MenuBottom : m_MenuMedium;
    if (back) ui.DrawSpriteScaled(back, x, y, g, 1);
    // The shader goes over the rows the cursor is not on, and before the text is drawn, so that it
    // covers the background and not the letters.
    if (i != hovered && m_MenuShader) ui.DrawSpriteScaled(m_MenuShader, x + 5 * sx, y + 2 * sy, g * 1.03f, 1);
    const char* text = MenuEntryText(m_Payload.menuKind, m_Payload.menuActions[std::size_t(i)]);
    const float tx = x + (g * topWidth - float(ui.GetTextWidth(text, kMenuFont))) / 2;
    const float ty = y + (kRowHeight * sy - float(tallest)) / 2;
    ui.DrawText2D(int(tx), int(ty), text, i == hovered ? kHovered : kPlain, kMenuFont);
    y += kRowHeight * sy;
  }
}
