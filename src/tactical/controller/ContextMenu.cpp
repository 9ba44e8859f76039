// The context menu (mode 15): a right click on an item in a pocket or on a
// tile of the ground window opens a small list of actions at the cursor; the
// game pauses while it is open.
// Each entry keeps its action index; its text (a local string) is only shown.
#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"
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
  maInfo = 12,
  maAddonPlace7 = 10,
  maUnjam = 45,
  maDropHands = 50,
  // The ground window's tiles: a container item, a body, a car opened; an
  // open one closed.
  maOpenItem = 27,
  maOpenBody = 28,
  maOpenCar = 29,
  maCloseTile = 30,
};

bool IsTileAction(int action) { return action >= maOpenItem && action <= maCloseTile; }
constexpr int kAddonPlace7 = apBayonet, kLastPlainPlace = apILauncher;
constexpr int kLauncherHands = ahtGrenadeLauncher, kLauncherHands2 = ahtGrenadeLauncherUsed;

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

const char* TextOf(int action) { return GetLocalString(StringOf(action), "?"); }

float ScaleX() { return float(win::BackBufferWidth()) / 800.0f; }
float ScaleY() { return float(win::BackBufferHeight()) / 600.0f; }

}  // namespace

int Controller::FindMenuSubject(Item** item, Control** control, MenuTile* tile) {
  *item = nullptr;
  *control = ControlUnderCursor();
  Control* c = *control;
  if (!c) return 0;
  if (c->m_Pocket) {
    *item = m_Host.PocketItemAt(c, m_CursorX, m_CursorY);
    return *item ? 1 : 0;
  }
  if (!c->m_GroundWindow) return 0;
  const MenuTile t = m_Host.GroundTileAt(c, m_CursorX, m_CursorY);
  if (!t.tile) return 0;
  *item = t.item;
  if (tile) *tile = t;
  return 2;
}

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

std::vector<int> Controller::BuildItemMenu(ZMonster* a, Item* item, bool fromGround) {
  std::vector<int> out;
  if (!a || !item || !item->This || a->IsDead()) return out;
  const bool inHands = a->BodyInfo.GetItemInHands() == item;
  if (WeaponData* w = item->Weapon()) {
    const int hands = item->This->HandsType;
    if (hands != kLauncherHands && hands != kLauncherHands2 && w->Clip && w->Clip->GetRounds() > 0)
      out.push_back(maUnloadWeapon);
    // One entry a detachable add-on, by its place.
    for (int place = 0; place <= kAddonPlace7; ++place)
      if (item->GetAddonState(place) == 1 && (place <= kLastPlainPlace || place == kAddonPlace7))
        out.push_back(place == kAddonPlace7 ? maAddonPlace7 : maFirstAddon + place);
    if (w->Jammed) out.push_back(maUnjam);
  } else if (item->Clip() && item->GetRounds() > 0) {
    out.push_back(maUnloadClip);
  }
  // A container lying about opens beside the ground window.
  if (fromGround && item->Stuff) out.push_back(maOpenItem);
  if (inHands && !a->IsPlanningOrders() && ScreenManager::OpenScreen() != 5) out.push_back(maDropHands);
  return out;
}

void Controller::OpenContextMenu() {
  Item* item = nullptr;
  Control* control = nullptr;
  MenuTile tile;
  const int kind = FindMenuSubject(&item, &control, &tile);
  std::vector<int> actions = kind == 1   ? BuildItemMenu(MainSelected(), item)
                             : kind == 2 ? BuildTileMenu(MainSelected(), tile)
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
  const int height = int(float(m_Payload.menuActions.size()) * kRowHeight * ScaleY() + 2 * kBorder * ScaleY());
  m_Payload.menuX = std::max(0, std::min(m_CursorX, win::BackBufferWidth() - width));
  m_Payload.menuY = std::max(0, std::min(m_CursorY, win::BackBufferHeight() - height));
  if (!m_MenuPaused) {
    GetUiHooks().SetSystemPause(true);
    m_MenuPaused = true;
  }
}

int Controller::EntryUnderCursor() {
  if (m_Mode != kModeMenu) return -1;
  const float sx = ScaleX(), sy = ScaleY();
  int widest = 0;
  for (int a : m_Payload.menuActions) widest = std::max(widest, UiRender().GetTextWidth(TextOf(a), kMenuFont));
  const float menuWidth = kMenuWidth * sx;
  const float scale = float(widest) > menuWidth ? (float(widest) + kTextMargin * sx) / menuWidth : 1.0f;
  if (float(m_CursorX) < float(m_Payload.menuX) || float(m_CursorX) > float(m_Payload.menuX) + scale * menuWidth)
    return -1;
  const float row = (float(m_CursorY) - float(m_Payload.menuY) - kBorder * sy) / (kRowHeight * sy);
  // The top border counts as the first row.
  const int index = row < 0 && row > -kBorder / kRowHeight ? 0 : int(row);
  return row > -kBorder / kRowHeight && index >= 0 && index < int(m_Payload.menuActions.size()) ? index : -1;
}

void Controller::ContextAction() {
  const int entry = EntryUnderCursor();
  const ControllerPayload menu = m_Payload;
  PopMode();
  if (entry < 0) return;
  const int action = menu.menuActions[std::size_t(entry)];
  if (menu.menuKind == 2 && IsTileAction(action)) {
    RunTileAction(action, menu.menuTile, menu.menuControl);
    return;
  }
  ZMonster* a = MainSelected();
  Item* item = menu.menuItem;
  if (!a || !item) return;
  // While orders are planned the action is also recorded, to run again when
  // the plan runs (the item found by its pocket and cell then).
  ContextActionOrder record;
  record.Action = action;
  record.PocketType = m_Host.PocketTypeOf(a, item);
  record.CellX = item->CellX;
  record.CellY = item->CellY;
  RunMenuAction(a, action, item, menu.menuControl, false);
  if (a->IsPlanningOrders() && action != maInfo && record.PocketType >= 0) {
    QueuedAction* n = NewQueuedAction(akDeferred);
    ContextActionOrder* r = n ? NewPayload<ContextActionOrder>() : nullptr;
    if (!r) {
      FreeActionList(&n);
      return;
    }
    *r = record;
    n->Options = 2;
    n->Options1 = OwnedWord(r);
    a->QueueActions(n);
  }
}

void Controller::ReplayContextAction(ZMonster* a, const ContextActionOrder& order) {
  if (!a) return;
  Item* item = m_Host.ItemInPocket(a, order.PocketType, order.CellX, order.CellY);
  if (!item) {
    // What the plan meant to use is gone: the rest of it goes too.
    a->CancelOrdersFrom(nullptr);
    return;
  }
  RunMenuAction(a, order.Action, item, nullptr, true);
}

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

bool Controller::RunMenuAction(ZMonster* a, int action, Item* item, Control* control, bool replay) {
  Item* out = nullptr;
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
    case maUnjam:
      if (WeaponData* w = item->Weapon(); w && a->IsPlanningOrders()) {
        w->Jammed = false;
      } else if (a->BodyInfo.GetItemInHands() == item) {
        a->QueueWeaponCheck(false);
      }
      return false;
    case maDropHands:
      if (!a->IsPlanningOrders() && a->BodyInfo.GetItemInHands() == item) a->DropHandsItem();
      return true;
    default:
      if (action >= maFirstAddon && action <= maLastAddon) out = item->DetachAddon(action - maFirstAddon);
      break;
  }
  if (!out) return false;
  if (a->BodyInfo.GetItemInHands() == item) a->BodyInfo.RefreshHandsModel();
  if (replay) {
    // The plan's next step uses what came out.
    a->SetPendingUse(out, nullptr);
    return true;
  }
  // Onto the cursor, the pointer over the pocket the menu was opened on.
  if (control && IsLiveControl(control) && control->m_Pocket) {
    m_CursorX = control->m_X + control->m_Width / 2;
    m_CursorY = control->m_Y + control->m_Height / 2;
    win::SetCursorPos(m_CursorX, m_CursorY);
  }
  GetItemHooks().PlayAtActor(a, "unplug.wav");
  TakeItem(out, control);
  CentreHeldItem();
  return true;
}

void Controller::DrawContextMenu() {
  if (m_Mode != kModeMenu) return;
  UiRenderer& ui = UiRender();
  if (!m_MenuPicturesLoaded) {
    m_MenuPicturesLoaded = true;
    m_MenuTop = ui.LoadBmpTexture("Top.sqb", "hud\\ContextMenu\\");
    m_MenuMedium = ui.LoadBmpTexture("Medium.sqb", "hud\\ContextMenu\\");
    m_MenuBottom = ui.LoadBmpTexture("Bottom.sqb", "hud\\ContextMenu\\");
    m_MenuShader = ui.LoadBmpTexture("Shader.sqb", "hud\\ContextMenu\\");
  }
  const float sx = ScaleX(), sy = ScaleY();
  PictureInfo top{};
  const float topWidth = m_MenuTop && ui.Info(m_MenuTop, &top) && top.width > 0 ? top.width : kMenuWidth;
  int widest = 0, tallest = 0;
  for (int a : m_Payload.menuActions) {
    widest = std::max(widest, ui.GetTextWidth(TextOf(a), kMenuFont));
    tallest = std::max(tallest, ui.GetTextHeight(TextOf(a), kMenuFont));
  }
  const float e = float(widest) + 3 * sx;
  const float g = e > topWidth ? (e / topWidth) * (1 + 12 * sx / topWidth) : 1.0f;
  const float x = float(m_Payload.menuX);
  float y = float(m_Payload.menuY);
  if (m_MenuTop) ui.DrawSpriteScaled(m_MenuTop, x, y, g, 1);
  y += kBorder * sy;
  const int hovered = EntryUnderCursor();
  const int count = int(m_Payload.menuActions.size());
  for (int i = 0; i < count; ++i) {
    Texture* back = i == count - 1 ? m_MenuBottom : m_MenuMedium;
    if (back) ui.DrawSpriteScaled(back, x, y, g, 1);
    if (i != hovered && m_MenuShader) ui.DrawSpriteScaled(m_MenuShader, x + 5 * sx, y + 2 * sy, g * 1.03f, 1);
    const char* text = TextOf(m_Payload.menuActions[std::size_t(i)]);
    const float tx = x + (g * topWidth - float(ui.GetTextWidth(text, kMenuFont))) / 2;
    const float ty = y + (kRowHeight * sy - float(tallest)) / 2;
    ui.DrawText2D(int(tx), int(ty), text, i == hovered ? kHovered : kPlain, kMenuFont);
    y += kRowHeight * sy;
  }
}
