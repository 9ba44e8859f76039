// What the HUD's controls and portraits do when clicked, and the HUD's key
// handler: the keys become clicks on those controls, orders for the selected
// members, pause requests and time-scale steps.
#include <algorithm>
#include <cstdio>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "platform/window/Window.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/HudPortraits.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "ui/ControllerLink.h"
#include "ui/KeyBindings.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"

namespace {

constexpr int kVkShift = 16, kVkCtrl = 17, kVkEscape = 27, kVkMultiply = 106;
constexpr int kAllMembersAction = -129;

MainHud* Hud() { return MainHud::Instance(); }

int LocalSide() { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : kNoSide; }

bool AllMembersHeld() {
  const int key = KeyBindings::KeyForAction(kAllMembersAction);
  return key != kNoBoundKey && plat::window::IsKeyDown(key);
}

void Click(int id) {
  if (MainHud* h = Hud())
    if (Control* c = h->Widget(id)) UiController().ClickWidget(c);
}

void PauseRelease(Control* c) {
  Control::DefaultRelease(c);
  TheHudHost().RequestHardPause(true);
  if (MainHud* h = Hud()) h->Widget(MainHud::hwEndTurnBtn)->m_Hidden = 0;
}

void EndTurnRelease(Control* c) {
  Control::DefaultRelease(c);
  // Whoever has nothing to do holds his aim through the turn.
  hud::QueueAimForIdle();
  TheHudHost().RequestHardPause(false);
  c->m_Hidden = 1;
}

void ClearActionRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ZMonster* a = MainSelected()) a->m_Queue.ClearActions(false);
}

void WaitRelease(Control* c) {
  Control::DefaultRelease(c);
  hud::SetAimKindOrder(0);
}

void TakeAimRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ZMonster* a = MainSelected()) hud::TakeAim(*a);
}

// Only while the button is active (a firearm in hands).
void ReloadRelease(Control* c) {
  if (!c->m_Greyed)
    if (ZMonster* a = MainSelected()) hud::ReloadFromPockets(*a);
  Control::DefaultRelease(c);
}

// On: the controller aims the main actor at the next clicked point instead
// of firing; off: back to the move mode. Without a weapon it stays off.
void AimPointRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = MainSelected();
  Controller* ctl = TheController();
  Item* hands = a ? a->BodyInfo.GetItemInHands() : nullptr;
  if (!ctl || !hands || hands->Family() != ifWeapon) {
    c->m_On = c->m_PressedLook = 0;
    return;
  }
  if (c->m_On) {
    ctl->m_AimPointMode = true;
    if (ctl->Mode() != kModeAim) ctl->Push(kModeAim);
  } else {
    ctl->m_AimPointMode = false;
    ctl->SetMode(kModeMove, nullptr, false);
  }
}

void TakePress(Control* c) {
  Control::DefaultPress(c);
  c->m_PressedLook = 1;
}

void TakeRelease(Control* c) {
  Control::DefaultRelease(c);
  if (MainHud* h = Hud()) h->m_TakeLatch = c->m_On != 0;
}

void InvRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = MainSelected();
  if (!a) return;
  HudHost& host = TheHudHost();
  const bool open = host.IsInventoryOpen(a);
  host.TutorialEvent(open ? "Inventory Closed" : "Inventory Opened");
  host.SetInventoryOpen(a, !open);
  if (open && host.IsGroundWindowOpen()) host.CloseGroundWindow();
  if (!open && !a->m_Queue.IsPlanningOrders()) host.OpenGroundWindowWithDoll(a);
}

void CompRelease(Control* c) {
  Control::DefaultRelease(c);
  TheHudHost().OpenStrategicMap();
}

void LeaveRelease(Control* c) {
  Control::DefaultRelease(c);
  TheHudHost().LeaveSector();
}

void GroundRelease(Control* c) {
  Control::DefaultRelease(c);
  HudHost& host = TheHudHost();
  if (IsMultiplayerGame() || !MainSelected()) return;
  if (host.IsGroundWindowOpen())
    host.CloseGroundWindow();
  else
    host.OpenGroundWindow();
}

// The sight and fire overlays exclude each other.
void FovRelease(Control* c) {
  Control::DefaultRelease(c);
  if (MainHud* h = Hud()) h->Widget(MainHud::hwFOFBtn)->m_On = h->Widget(MainHud::hwFOFBtn)->m_PressedLook = 0;
  hud::SetViewAreaMode(true, c->m_On != 0);
}

void FofRelease(Control* c) {
  Control::DefaultRelease(c);
  if (MainHud* h = Hud()) h->Widget(MainHud::hwFOVBtn)->m_On = h->Widget(MainHud::hwFOVBtn)->m_PressedLook = 0;
  hud::SetViewAreaMode(false, c->m_On != 0);
}

void PoseRelease(Control* c) {
  ZMonster* a = MainSelected();
  if (!a || a->IsStunned()) return;
  Scroller::Release(c);
  auto* s = static_cast<Scroller*>(c);
  const int p = std::clamp(int(s->m_Pos + 0.5f), 0, 5);
  s->m_Pos = float(p);
  int pose = 2, gait = 0;
  MainHud::PoseOfPosition(p, &pose, &gait);
  hud::OrderPose(pose, gait, false);
}

void SelectAll() {
  std::vector<ZMonster*> members = hud::LocalMembers();
  for (ZMonster* a : members) a->Selected = 1;
}

// One step along the pose slider's positions.
bool StepPose(int direction) {
  ZMonster* a = MainSelected();
  if (!a) return false;
  const int position = MainHud::PosePosition(a->m_Queue.GetQueuedEndPose(), a->m_Queue.GetQueuedEndWalkType());
  const int next = position + direction;
  if (next < 0 || next > 5) return true;
  int pose = 2, gait = 0;
  MainHud::PoseOfPosition(next, &pose, &gait);
  hud::OrderPose(pose, gait, false);
  return true;
}

void EventLinkRelease(Control* c) {
  Control::DefaultRelease(c);
  TheHudHost().JumpToEvent();
}

}  // namespace

std::vector<ZMonster*> hud::LocalMembers() {
  return senses::SideActors(gMultiPlayer ? gMultiPlayer->Side(LocalSide()) : nullptr, true);
}

std::vector<ZMonster*> hud::SelectedMembers(bool all) {
  std::vector<ZMonster*> out;
  for (ZMonster* a : LocalMembers())
    if (all || a->Selected) out.push_back(a);
  return out;
}

// The controller's pose order: the change cuts in at once unless planning.
void hud::OrderPose(int pose, int walkType, bool all) {
  if (Controller* c = TheController()) c->OrderPoseChange(pose, walkType, all);
}

std::vector<LinkButton*> hud::HostilePortraits() {
  std::vector<LinkButton*> out;
  if (!gMultiPlayer) return out;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side) {
    GameSide* s = gMultiPlayer->Side(side);
    if (!s || !gMultiPlayer->IsHostileToLocal(side)) continue;
    for (SafeListIter it(s->m_Members); it.Next();)
      if (LinkButton* b = EnemyPortrait(AsActor(it.As<WorldObject>())); b && !b->m_Hidden) out.push_back(b);
  }
  return out;
}

void hud::PortraitRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* link = static_cast<LinkButton*>(c);
  ControllerLink& ctl = UiController();
  if (!link->HitTest(ctl.CursorX(), ctl.CursorY(), false, true)) return;
  auto* a = static_cast<ZMonster*>(link->m_Actor);
  if (!a || a->IsDead()) return;
  ZMonster* main = MainSelected();
  if (a->SideIndex != LocalSide()) {
    // An enemy's portrait: the camera frames him with the main selected
    // actor; the click gives no order.
    if (main && gMultiPlayer && gMultiPlayer->IsHostileToLocal(a->SideIndex)) {
      const BoundBox* box = a->GetCollisionBox();
      const float middle = box ? (box->max.y - box->min.y) * 0.5f : 0.9f;
      main->m_Perception.FrameWith(a->m_Position + Vec3(0, middle, 0), false, a, true);
    }
    return;
  }
  if (TheHudHost().ClickEventIcon(a, ctl.CursorX(), ctl.CursorY())) return;
  SelectOnly(a);
  TheHudHost().TutorialEvent("Link Pressed");
  if (MainHud* h = Hud()) h->RebuildLinks();
}

void hud::InstallCallbacks(MainHud& h) {
  auto set = [&](int id, ControlCallback release) {
    if (Control* c = h.Widget(id)) c->m_OnRelease = release;
  };
  set(MainHud::hwPause, PauseRelease);
  set(MainHud::hwEndTurnBtn, EndTurnRelease);
  set(MainHud::hwClearActionBtn, ClearActionRelease);
  set(MainHud::hwWaitBtn, WaitRelease);
  set(MainHud::hwTakeAimBtn, TakeAimRelease);
  set(MainHud::hwReloadBtn, ReloadRelease);
  set(MainHud::hwAimPointBtn, AimPointRelease);
  set(MainHud::hwTakeBtn, TakeRelease);
  set(MainHud::hwInvBtn, InvRelease);
  set(MainHud::hwEventLink, EventLinkRelease);
  set(MainHud::hwCompBtn, CompRelease);
  set(MainHud::hwGroundBtn, GroundRelease);
  set(MainHud::hwFOVBtn, FovRelease);
  set(MainHud::hwFOFBtn, FofRelease);
  set(MainHud::hwPoseSlider, PoseRelease);
  set(MainHud::hwLeaveButton, LeaveRelease);
  if (Control* c = h.Widget(MainHud::hwTakeBtn)) c->m_OnPress = TakePress;
  if (Control* c = h.Widget(MainHud::hwPoseSlider)) c->m_OnPress = Scroller::Grab;
  for (LinkButton* l : h.Links()) {
    l->m_OnPress = Control::DefaultPress;
    l->m_OnRelease = hud::PortraitRelease;
  }
}

bool MainHud::OnKey(int key) {
  if (Window::OnKey(key)) return true;
  HudHost& host = TheHudHost();
  constexpr int kDoubleClick = 515;
  if (key == kDoubleClick) {
    const int x = UiController().CursorX(), y = UiController().CursorY();
    // Over a pocket the double click is the pocket's own (its item's action).
    if (Control* over = HitTest(x, y, true, false); over && over->m_Pocket) return true;
    if (host.GroundWindowDoubleClick(x, y)) return true;
  }
  const bool ctrl = plat::window::IsKeyDown(kVkCtrl);
  if (key >= 'A' && key <= 'Z') {
    char event[] = "? Key Pressed";
    event[0] = char(key);
    host.TutorialEvent(event);
    if (key == 'A' && ctrl) {
      SelectAll();
      return true;
    }
  }
  if (key == kVkEscape && !m_W[hwFireTriggerBack]->m_Hidden) {
    CloseFireTrigger(false);
    return true;
  }
  ZMonster* main = MainSelected();
  if ((key == 'Z' || (key == 'R' && plat::window::IsKeyDown(kVkShift))) && main &&
      UiController().Mode() != cmItemOnCursor) {
    hud::ToggleOrderPlanning(*main);
    return true;
  }
  const int action = KeyBindings::ActionForKey(key);
  const bool all = AllMembersHeld();
  switch (action) {
    case kVkEscape:
      if (main && host.IsInventoryOpen(main))
        Click(hwInvBtn);
      else if (host.IsGroundWindowOpen())
        host.CloseGroundWindow();
      else
        host.OpenMainMenu();
      return true;
    case kVkMultiply:
      m_Hidden = !m_Hidden;
      return true;
    case -106:
      if (m_W[hwFOVBtn]->m_On)
        Click(hwFOFBtn);
      else if (m_W[hwFOFBtn]->m_On)
        Click(hwFOFBtn);
      else
        Click(hwFOVBtn);
      return true;
    case -107:
      hud::OrderPose(2, 0, all);
      return true;
    case -108:
      hud::OrderPose(1, 0, all);
      return true;
    case -109:
      hud::OrderPose(2, 1, all);
      return true;
    case -110:
      hud::OrderPose(0, 0, all);
      return true;
    case -112:
      if (ctrl)
        host.RequestHardPause(true);
      else
        host.PauseKey();
      return true;
    case -111:
      hud::RaiseWeaponsOrder(all);
      return true;
    case -113:
      hud::StopOrders(all);
      return true;
    case -150:
      hud::CreepOrRaiseOrder(all);
      return false;
    case -164:
      if (main) main->m_Carried.DropHandsItem();
      return false;
    case -173:
      host.ReturnToSavedView();
      return true;
    case -166:
      if (main) host.HolsterHandsItem(main);
      return false;
    case -114:
      if (Controller* c = TheController()) c->SelectNextMember();
      host.TutorialEvent("TAB Key Pressed");
      return true;
    case -116:
      if (UiController().Mode() != cmItemOnCursor) Click(hwCompBtn);
      return false;
    case -117:
      Click(hwInvBtn);
      return true;
    case 13:
      host.JumpToEvent();
      host.TutorialEvent("ENTER Key Pressed");
      return true;
    case -139:
      hud::OrderPose(2, 2, all);
      return false;
    case -140:
      hud::OrderPose(1, 2, all);
      return false;
    case -141:
    case -142:
    case -143:
    case -144:
    case -145:
      hud::SetAimOrFireKindByKey(action, all);
      return false;
    case -151:
    case -152:
    case -153:
    case -154:
    case -155:
    case -156: {
      static const int kFire[3] = {0, 1, 3};
      const int i = -151 - action;
      hud::SetAimAndFireKind(i < 3 ? 1 : 2, kFire[i % 3]);
      return false;
    }
    case -157:
    case -158:
      if (!hud::SetAimAndFireKind(4, -157 - action)) hud::SetAimAndFireKind(3, -157 - action);
      return false;
    case -159:
      hud::SetAimAndFireKind(3, 3);
      return false;
    case -160:
    case -161:
      hud::SetAimAndFireKind(4, -160 - action);
      return false;
    case -162:
      hud::CycleFireKind(+1);
      return false;
    case -163:
      hud::CycleFireKind(-1);
      return false;
    case -147:
      Click(hwAimPointBtn);
      return false;
    case -148: {
      const int mode = UiController().Mode();
      if (ScreenManager::OpenScreen() == ScreenId::MainHud && mode != 24 && mode != 25) {
        Control* take = m_W[hwTakeBtn];
        take->m_On = take->m_PressedLook = 1;
        m_TakeLatch = true;
      }
      return true;
    }
    case -149:
      Click(hwGroundBtn);
      return false;
    case -165:
      SelectAll();
      return false;
    case -169:
      return StepPose(+1);
    case -170:
      return StepPose(-1);
    case -171:
      if (IsMultiplayerGame()) return false;
      if (host.TimeScale() < 5) host.SetTimeScale(host.TimeScale() * 1.5f);
      return true;
    case -172:
      if (IsMultiplayerGame()) return false;
      if (host.TimeScale() > 0.2f) host.SetTimeScale(host.TimeScale() * (2.0f / 3.0f));
      return true;
    case -174:
      host.RequestHardPause(true);
      return true;
    case -175:
      host.RequestHardPause(false);
      return true;
    default:
      return false;
  }
}
