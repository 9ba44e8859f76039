// The item on the cursor (mode 10) and the panels carried with it (mode 11):
// taking, drawing, and letting go over a control or the level.
#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "render/Texture.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "tactical/controller/ThrowArc.h"
#include "ui/Control.h"
#include "ui/ControlInput.h"
#include "ui/HeldItem.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

constexpr int kSystemPauseBit = 4;

Texture* PictureOf(const Item* item) {
  return item && item->This ? item->This->GetPicture(item->AltMode != 0) : nullptr;
}

// An item nobody placed when its mode ended: the main actor gets it back
// (hands, else at its feet); without one it is gone with the level.
void GiveBack(Item* item) {
  if (!item) return;
  ZMonster* main = MainSelected();
  if (main && main->BodyInfo.TakeInHands(item, true, 0, false)) return;
  if (main) {
    LogMessage(4, "Controller: the item on the cursor is put down at %s's feet", main->Name ? main->Name : "the actor");
    DropItemAt(main, item, main->m_Position, true);
    return;
  }
  delete item;
}

// The ground object that still lies under an item taken from the world
// (an armed explosive stays hidden there) goes when the item goes down.
void ForgetGroundObject(Item* item) {
  SafeList* ground = LevelLists().ground;
  GroundItem* g = ground ? FindGroundItemByItem(*ground, item) : nullptr;
  if (!g) return;
  g->TakeItem();
  RemoveGroundItem(g);
}

// A queued order goes on with the item: a put-down of it, or a move back
// into a pocket.
bool QueueUsesItem(const ZMonster& actor, const Item* item) {
  for (const QueuedAction* a = actor.m_Queue.Actions; a; a = a->next) {
    if (a->WType == ActionKind::akPutDown) {
      const auto* order = a->Options.AsRecord<PutDownOrder>();
      if (order && item && order->ItemId == item->m_Id) return true;
    } else if (a->WType == ActionKind::akPocketTransfer) {
      const auto* move = a->Options.AsRecord<PocketTransfer>();
      if (move && !move->Take) return true;
    }
  }
  return false;
}

}  // namespace

void Controller::TakeItem(Item* item, Control* source) {
  if (!item) return;
  if (m_Mode == kModeItemOnCursor) {
    // One item rides the cursor: one already there goes back first.
    if (m_Payload.held.item && m_Payload.held.item != item) GiveBack(m_Payload.held.item);
  } else {
    PushMode();
    EnterModeWith(kModeItemOnCursor, nullptr);
    if (m_Mode != kModeItemOnCursor) {
      // A locked mode refuses the item: it stays with its actor.
      if (!m_Stack.empty()) m_Stack.pop_back();
      GiveBack(item);
      return;
    }
    UiHooks& ui = GetUiHooks();
    m_Payload.savedPause = (ui.PauseBits() & kSystemPauseBit) ? 1 : 0;
    if (m_Host.OnTacticalScreen() && !IsMultiplayerGame()) ui.SetSystemPause(true);
  }
  HeldItem& h = m_Payload.held;
  h = HeldItem{};
  h.item = item;
  h.source = source;
  if (Texture* pic = PictureOf(item)) {
    h.width = int(PictureWidth(pic));
    h.height = int(PictureHeight(pic));
  }
  HandleMouse(true);
}

void Controller::CentreHeldItem() {
  if (m_Mode != kModeItemOnCursor) return;
  m_Payload.held.offsetX = -m_Payload.held.width / 2;
  m_Payload.held.offsetY = -m_Payload.held.height / 2;
}

bool Controller::HoldsItem(const Item* item) {
  if (!item) return false;
  if (m_Payload.held.item == item) return true;
  return std::any_of(m_Stack.begin(), m_Stack.end(), [item](const ModeNode& n) { return n.payload.held.item == item; });
}

void Controller::ForgetItem(const Item* item) {
  if (!item) return;
  if (m_Payload.held.item == item) m_Payload.held.item = nullptr;
  for (ModeNode& n : m_Stack)
    if (n.payload.held.item == item) n.payload.held.item = nullptr;
}

void Controller::LeaveHeldItem() {
  Item* item = m_Payload.held.item;
  m_Payload.held = HeldItem{};
  // Saved on the stack for a while (a press on a control): the item and the
  // pause come back with the pop.
  if (item && !m_Stack.empty() && m_Stack.back().payload.held.item == item) return;
  UiHooks& ui = GetUiHooks();
  if (m_Host.OnTacticalScreen() && !IsMultiplayerGame()) ui.SetSystemPause(m_Payload.savedPause != 0);
  if (item) GiveBack(item);
}

Control* Controller::FindDropTarget(ControlLink* list) {
  return ::FindDropTarget(list, m_Payload.held, m_CursorX, m_CursorY);
}

bool Controller::DropDraggedItem(Control* target) {
  if (m_Mode != kModeItemOnCursor || !m_Payload.held.item) return false;
  Window* w = ScreenManager::Current();
  if (!target && w) target = FindDropTarget(w->m_Controls);
  const int taken = DropHeldOnControl(target);
  if (taken >= 0) return taken > 0;
  return m_Host.OnTacticalScreen() && DropHeldOnWorld();
}

bool Controller::DropHeldOnWorld() {
  if (m_Mode != kModeItemOnCursor || !m_Payload.held.item || OverControl()) return false;
  ZMonster* main = MainSelected();
  Item* item = m_Payload.held.item;
  if (!main) return false;
  // Handed over: the member under the cursor within 2 m takes it onto his cursor.
  if (ZMonster* other = GiveTargetUnderCursor()) {
    m_Payload.held.item = nullptr;
    PopMode();
    SelectOnly(other);
    SetMainSelected(other);
    TakeItem(item, nullptr);
    CentreHeldItem();
    if (item->Grenade) item->Grenade->OwnerGUMID = other->GUMID;
    return false;
  }
  Vec3 point;
  if (!PickWorldPoint(&point, 0, false)) return false;
  ForgetGroundObject(item);
  m_Payload.held.item = nullptr;
  if (!DropItemFromCursor(main, item, true)) {
    m_Payload.held.item = item;
    return false;
  }
  PopMode();
  return true;
}

void Controller::PickUpToCursor(ZMonster* actor, GroundItem* ground) {
  Item* item = ground ? ground->GetItem() : nullptr;
  if (!item) return;
  if (IsItemArmed(item, true)) {
    // It keeps ticking in the world; the cursor only carries it.
    ground->Hide();
  } else {
    ground->TakeItem();
    RemoveGroundItem(ground);
  }
  (void)actor;
  ZMonster* main = MainSelected();
  if (main && !main->m_Queue.IsPlanningOrders() && QueueUsesItem(*main, item)) {
    // The queued order takes it from here; the cursor stays free.
    SetMode(kModeMove, nullptr, false);
    main->m_Queue.SetPendingUse(item, nullptr);
    return;
  }
  TakeItem(item, nullptr);
  CentreHeldItem();
}

void Controller::UpdateHeldThrowArc() {
  m_ThrowArc.clear();
  ZMonster* a = MainSelected();
  Item* item = m_Payload.held.item;
  Vec3 target;
  // Over a control or a member to hand it to, nothing is put down.
  if (!a || !item || !plat::window::IsKeyDown(plat::window::VK_SHIFT) || OverControl() || GiveTargetUnderCursor() ||
      !PickWorldPoint(&target, kSpotLift, false))
    return;
  BuildThrowArc(*a, item, target, nullptr);
}

int Controller::HeldItemMode(InputCode code) {
  if (code == InputCode::ButtonRelease) {
    if (m_RightClick) {
      m_RightClick = false;
      // On the trade screen an item taken from the desk goes back to it: the
      // desk is the one source there without a pocket that takes drops.
      Control* from = m_Payload.held.source;
      Window* w = ScreenManager::Current();
      if (m_Payload.held.item && from && w && w->m_ScreenNumber == ScreenId::Trade && IsLiveControl(from) &&
          from->m_DropBox && !from->m_Pocket && !from->m_PocketSet && !from->m_GroundWindow)
        DropHeldOnControl(from);
    }
    return 0;
  }
  if (code != InputCode::LeftClick) return 0;
  DropDraggedItem(nullptr);
  return 1;
}

void Controller::DrawHeld() {
  if (m_Mode != kModeItemOnCursor || m_Captured) return;
  if (Texture* pic = PictureOf(m_Payload.held.item))
    UiRender().DrawSprite(pic, float(m_CursorX + m_Payload.held.offsetX), float(m_CursorY + m_Payload.held.offsetY));
}

// ---- mode 11 ----

void Controller::StartPanelDrag(std::vector<Control*> panels) {
  m_Payload.panels = std::move(panels);
  Control* lead = m_Payload.panels.empty() ? nullptr : m_Payload.panels.front();
  m_Payload.panelOffsetX = lead ? lead->m_X - m_CursorX : 0;
  m_Payload.panelOffsetY = lead ? lead->m_Y - m_CursorY : 0;
}

void Controller::FollowPanels() {
  if (m_Payload.panels.empty()) return;
  Control* lead = m_Payload.panels.front();
  const int dx = m_CursorX + m_Payload.panelOffsetX - lead->m_X, dy = m_CursorY + m_Payload.panelOffsetY - lead->m_Y;
  for (Control* p : m_Payload.panels) p->m_X += dx, p->m_Y += dy;
}

int Controller::PanelDragMode(InputCode code) {
  if (code != InputCode::LeftClick && code != InputCode::RightClick) return 0;
  Control* lead = m_Payload.panels.empty() ? nullptr : m_Payload.panels.front();
  m_Payload.panels.clear();
  if (lead && lead->m_PocketSet) lead->m_PocketSet->EndPanelDrag();
  if (lead && lead->m_GroundWindow) lead->m_GroundWindow->EndPanelDrag();
  if (!PopMode()) SetMode(kModeIdle, nullptr, false);
  return 1;
}
