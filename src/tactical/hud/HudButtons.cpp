// What the HUD's controls and portraits do when clicked, and the HUD's key
// handler: the keys become clicks on those controls, orders for the selected
// members, pause requests and time-scale steps.
#include <algorithm>
#include <cstdio>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "tactical/hud/FireTrigger.h"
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
  TheHudHost().RequestHardPause(false);
  c->m_Hidden = 1;
}

void ClearActionRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ZMonster* a = MainSelected()) a->m_Queue.ClearActions(false);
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

void LinkRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* link = static_cast<LinkButton*>(c);
  ControllerLink& ctl = UiController();
  if (!link->HitTest(ctl.CursorX(), ctl.CursorY(), false, true)) return;
  auto* a = static_cast<ZMonster*>(link->m_Actor);
  if (!a || a->IsDead() || a->SideIndex != LocalSide()) return;
  if (TheHudHost().ClickEventIcon(a, ctl.CursorX(), ctl.CursorY())) return;
  SelectOnly(a);
  TheHudHost().TutorialEvent("Link Pressed");
  if (MainHud* h = Hud()) h->RebuildLinks();
}

void SelectAll() {
  std::vector<ZMonster*> members = hud::LocalMembers();
  for (ZMonster* a : members) a->Selected = 1;
}

void SelectNextByPortrait() {
  MainHud* h = Hud();
  if (!h || h->Links().empty()) return;
  const auto& links = h->Links();
  std::size_t next = 0;
  for (std::size_t i = 0; i < links.size(); ++i)
    if (links[i]->m_Actor == MainSelected()) next = (i + 1) % links.size();
  SelectOnly(static_cast<ZMonster*>(links[next]->m_Actor));
  h->RebuildLinks();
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
  std::vector<ZMonster*> out;
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(LocalSide()) : nullptr;
  if (!s) return out;
  for (SafeListIter it(s->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>()); a && !a->IsDead()) out.push_back(a);
  return out;
}

std::vector<ZMonster*> hud::SelectedMembers(bool all) {
  std::vector<ZMonster*> out;
  for (ZMonster* a : LocalMembers())
    if (all || a->Selected) out.push_back(a);
  return out;
}

void hud::OrderPose(int pose, int walkType, bool all) {
  for (ZMonster* a : SelectedMembers(all))
    if (!a->IsIncapacitated()) a->m_Queue.SetPose(pose, walkType, false);
}

void hud::ClearOrders(bool all) {
  for (ZMonster* a : SelectedMembers(all)) a->m_Queue.ClearActions(false);
}

void hud::InstallCallbacks(MainHud& h) {
  auto set = [&](int id, ControlCallback release) {
    if (Control* c = h.Widget(id)) c->m_OnRelease = release;
  };
  set(MainHud::hwPause, PauseRelease);
  set(MainHud::hwEndTurnBtn, EndTurnRelease);
  set(MainHud::hwClearActionBtn, ClearActionRelease);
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
    l->m_OnRelease = LinkRelease;
  }
}

bool MainHud::OnKey(int key) {
  if (Window::OnKey(key)) return true;
  HudHost& host = TheHudHost();
  constexpr int kDoubleClick = 515;
  if (key == kDoubleClick && host.GroundWindowDoubleClick(UiController().CursorX(), UiController().CursorY()))
    return true;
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
  const int action = KeyBindings::ActionForKey(key);
  const bool all = AllMembersHeld();
  ZMonster* main = MainSelected();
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
    case -113:
      hud::ClearOrders(all);
      return true;
    case -166:
      if (main) host.HolsterHandsItem(main);
      return false;
    case -114:
      if (UiController().Mode() != cmItemOnCursor) SelectNextByPortrait();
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
