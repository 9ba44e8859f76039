// What the HUD's controls and portraits do when clicked, and the HUD's key
// handler: the keys become clicks on those controls, orders for the selected
// members, pause requests and time-scale steps.
#include <algorithm>
#include <cstdio>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "platform/window/Keys.h"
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

namespace win = plat::window;
constexpr int kVkShift = win::VK_SHIFT, kVkCtrl = win::VK_CONTROL, kVkEscape = win::VK_ESCAPE,
              kVkMultiply = win::VK_MULTIPLY, kVkReturn = win::VK_RETURN;

MainHud* Hud() { return MainHud::Instance(); }

// With no key bound to WholeSquad the answer is false, and the key state is not asked for
// kNoBoundKey.
bool AllMembersHeld() {
  const int key = KeyBindings::KeyForAction(BoundAction::WholeSquad);
  return key != kNoBoundKey && plat::window::IsKeyDown(key);
}

// Sends a key through the controller's widget click, so that it takes the same route as the mouse.
// A missing HUD or control is ignored.
void Click(int id) {
  if (MainHud* h = Hud())
    if (Control* c = h->Widget(id)) UiController().ClickWidget(c);
}

// Pausing reveals the end-turn button, and EndTurnRelease hides it again, so the button is visible
// only during a pause asked for here.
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
  hud::SetAimKindOrder(WeaponAim::None);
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
  // Clears both the state and the pressed look, so a click without a weapon in hands does not
  // leave the button lit.
  if (!ctl || !hands || hands->Family() != ifWeapon) {
    c->m_On = c->m_PressedLook = 0;
    return;
  }
  if (c->m_On) {
    ctl->m_AimPointMode = true;
    // Aim mode is pushed only when it is not already current, which avoids stacking it twice.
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

// The latch copies the button's state after the default release. TakeKey sets the same latch and
// button fields directly.
void TakeRelease(Control* c) {
  Control::DefaultRelease(c);
  if (MainHud* h = Hud()) h->m_TakeLatch = c->m_On != 0;
}

void InvRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = MainSelected();
  if (!a) return;
  HudHost& host = TheHudHost();
  // Read before anything changes, because both the event name and the actions below depend on the
  // state before the click.
  const bool open = host.IsInventoryOpen(a);
  host.TutorialEvent(open ? "Inventory Closed" : "Inventory Opened");
  host.SetInventoryOpen(a, !open);
  // Closing the inventory takes the ground window with it. Opening brings the ground window up
  // too, except while the actor is planning orders.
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
  // Only the other button's look is cleared; its release handler does not run. The SetViewAreaMode
  // call then carries the switch, with true for sight and false for fire.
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
  // Rounds to the nearest of the six positions and snaps the thumb there: 3.6 becomes 4. The clamp
  // guards the ends before PoseOfPosition is asked.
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
  // Starts from the pose at the end of the queue, not the present one, so repeated presses keep
  // stepping while earlier changes are still waiting.
  const int position = MainHud::PosePosition(a->m_Queue.GetQueuedEndPose(), a->m_Queue.GetQueuedEndWalkType());
  const int next = position + direction;
  // A step past either end gives no order but still uses up the key. Only a missing main actor
  // returns false.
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

std::vector<ZMonster*> hud::LocalMembers() { return SideMembers(LocalSideIndex()); }

// Members of the local side in list order; with all set, the Selected flag is not looked at.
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

// Collects the visible portraits of members on each side hostile to the local one. The list is
// empty outside multiplayer; empty side slots and hidden portraits are skipped.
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
  // A press that began on the portrait but was released elsewhere does nothing.
  if (!link->HitTest(ctl.CursorX(), ctl.CursorY(), false, true)) return;
  auto* a = static_cast<ZMonster*>(link->m_Actor);
  if (!a || a->IsDead()) return;
  // Taken before SelectOnly changes the selection; otherwise the second-click test below would be
  // true on the first click as well.
  ZMonster* main = MainSelected();
  const bool shift = plat::window::IsKeyDown(kVkShift);
  if (a->SideIndex != LocalSideIndex()) {
    // An enemy's portrait: the camera frames him with the main selected
    // actor; the click gives no order.
    if (main && gMultiPlayer && gMultiPlayer->IsHostileToLocal(a->SideIndex)) {
      const BoundBox* box = a->GetCollisionBox();
      // Half the box's height, added to the actor's position to aim at his middle: a box from 0 to
      // 1.8 gives 0.9, the same as the value used without a box.
      const float middle = box ? (box->max.y - box->min.y) * 0.5f : 0.9f;
      main->m_Perception.FrameWith(a->m_Position + Vec3(0, middle, 0), false, a, true);
    }
    return;
  }
  // An event icon under the cursor takes the click, and the selection then stays as it is.
  if (TheHudHost().ClickEventIcon(a, ctl.CursorX(), ctl.CursorY())) return;
  SelectOnly(a);
  TheHudHost().TutorialEvent("Link Pressed");
  // A second click on the main man's face (or one with Shift) brings the
  // camera to him.
  if (shift || a == main) a->m_Perception.UpdateLookAtMe();
  if (MainHud* h = Hud()) h->RebuildLinks();
}

// Connects the controls to the handlers above; ids without a control are skipped. The fire-trigger
// and action buttons are not set here, since MainHud::MakeFireTrigger gives them their own
// handlers.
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
  // The take button and the pose slider need their own press handlers as well: one to show the
  // pressed look at once, the other to grab the thumb.
  if (Control* c = h.Widget(MainHud::hwTakeBtn)) c->m_OnPress = TakePress;
  if (Control* c = h.Widget(MainHud::hwPoseSlider)) c->m_OnPress = Scroller::Grab;
  for (LinkButton* l : h.Links()) {
    l->m_OnPress = Control::DefaultPress;
    l->m_OnRelease = hud::PortraitRelease;
  }
}

namespace {

// What a key's handler is given: the key's own state.
struct HudKeyState {
  MainHud& hud;
  BoundAction action;  // None for a key bound to nothing
  ZMonster* main;
  bool all;  // the all-members key is held
  bool ctrl;
};

using HudKeyHandler = bool (*)(const HudKeyState&);

// The pose keys: stance and gait for the selected members (all with the
// modifier). The walking ones are used up; the fast ones go on.
bool PoseKey(const HudKeyState& k) {
  struct PoseOfKey {
    BoundAction action;
    int pose, gait;
    bool usedUp;
  };
  static constexpr PoseOfKey kPoses[] = {
      {BoundAction::Walk, 2, 0, true},    {BoundAction::Crouch, 1, 0, true},  {BoundAction::Run, 2, 1, true},
      {BoundAction::LieDown, 0, 0, true}, {BoundAction::Sprint, 2, 2, false}, {BoundAction::Sneak, 1, 2, false},
  };
  for (const PoseOfKey& p : kPoses)
    if (p.action == k.action) {
      hud::OrderPose(p.pose, p.gait, k.all);
      return p.usedUp;
    }
  return false;
}

// The aim and fire kinds of the fire-trigger panel's keys.
bool AimFireKey(const HudKeyState& k) {
  const BoundAction a = k.action;
  // ActionsAfter gives an action's distance from the first of a group, so the tests in this
  // function depend on the actions of a group being numbered in a row. A negative distance lies
  // before the group.
  const int single = ActionsAfter(BoundAction::AimAimed, a);
  const int pair = ActionsAfter(BoundAction::SnapSingle, a);
  if (single >= 0 && single <= ActionsAfter(BoundAction::AimAimed, BoundAction::FireAutomatic)) {
    hud::SetAimOrFireKindByKey(a, k.all);
  } else if (pair >= 0 && pair <= ActionsAfter(BoundAction::SnapSingle, BoundAction::QuickLongBurst)) {
    // The six pair keys are two groups of three: the first three use aim 1, the rest aim 2, and
    // the remainder picks the fire kind. Distance 4 gives aim 2 with kFire[1], which is 1.
    static const int kFire[3] = {0, 1, 3};
    hud::SetAimAndFireKind(pair < 3 ? 1 : 2, kFire[pair % 3]);
  } else if (a == BoundAction::CarefulSingle || a == BoundAction::CarefulBurst) {
    const int fire = ActionsAfter(BoundAction::CarefulSingle, a);
    // Aim 4 is tried first, and aim 3 only when the weapon or actor does not allow it with this
    // fire kind.
    if (!hud::SetAimAndFireKind(4, fire)) hud::SetAimAndFireKind(3, fire);
  } else if (a == BoundAction::CarefulLongBurst) {
    hud::SetAimAndFireKind(3, 3);
  } else if (a == BoundAction::OpticSingle || a == BoundAction::OpticBurst) {
    hud::SetAimAndFireKind(4, ActionsAfter(BoundAction::OpticSingle, a));
  } else if (a == BoundAction::NextFireMode || a == BoundAction::PreviousFireMode) {
    hud::CycleFireKind(a == BoundAction::NextFireMode ? +1 : -1);
  }
  // These keys are never used up, whether or not a pair was taken.
  return false;
}

// Clicks on the HUD's own controls, as the mouse would give them.
bool ClickKey(const HudKeyState& k) {
  switch (k.action) {
    case BoundAction::ViewArea:  // sight overlay, then fire overlay, then off
      // With both buttons off the click goes to the sight button. With sight on it goes to the
      // fire button, whose handler clears the sight one. With fire on it goes to the fire button
      // again, which switches it off.
      Click(k.hud.Widget(MainHud::hwFOVBtn)->m_On || k.hud.Widget(MainHud::hwFOFBtn)->m_On ? MainHud::hwFOFBtn
                                                                                           : MainHud::hwFOVBtn);
      return true;
    case BoundAction::Map:
      // An item held on the cursor blocks the strategic map.
      if (UiController().Mode() != cmItemOnCursor) Click(MainHud::hwCompBtn);
      return false;
    case BoundAction::Inventory:
      Click(MainHud::hwInvBtn);
      return true;
    case BoundAction::AimPoint:
      Click(MainHud::hwAimPointBtn);
      return false;
    case BoundAction::GroundItems:
      Click(MainHud::hwGroundBtn);
      return false;
    default:
      return false;
  }
}

// Orders for the squad that are no pose.
bool SquadKey(const HudKeyState& k) {
  HudHost& host = TheHudHost();
  switch (k.action) {
    case BoundAction::RaiseWeapons:
      hud::RaiseWeaponsOrder(k.all);
      return true;
    case BoundAction::CancelOrders:
      hud::StopOrders(k.all);
      return true;
    case BoundAction::StopCrawling:
      hud::CreepOrRaiseOrder(k.all);
      return false;
    case BoundAction::DropItem:
      if (k.main) k.main->m_Carried.DropHandsItem();
      return false;
    case BoundAction::PutItemAway:
      if (k.main) host.HolsterHandsItem(k.main);
      return false;
    case BoundAction::PoseUp:
      return StepPose(+1);
    case BoundAction::PoseDown:
      return StepPose(-1);
    default:
      return false;
  }
}

// Who is selected.
bool SelectionKey(const HudKeyState& k) {
  if (k.action == BoundAction::NextMember) {
    if (Controller* c = TheController()) c->SelectNextMember();
    TheHudHost().TutorialEvent("TAB Key Pressed");
    return true;
  }
  SelectAll();  // SelectSquad
  return false;
}

// The pause and the clock's speed.
bool TimeKey(const HudKeyState& k) {
  HudHost& host = TheHudHost();
  switch (k.action) {
    case BoundAction::Pause:
      if (k.ctrl)
        host.RequestHardPause(true);
      else
        host.PauseKey();
      return true;
    case BoundAction::Faster:
      // In multiplayer the speed stays as it is and the key is not used up.
      if (IsMultiplayerGame()) return false;
      // The limit is tested before the step, so the last step can pass it: from 1 the speeds are
      // 1.5, 2.25, 3.375 and 5.0625, and then it stops.
      if (host.TimeScale() < 5) host.SetTimeScale(host.TimeScale() * 1.5f);
      return true;
    case BoundAction::Slower:
      if (IsMultiplayerGame()) return false;
      // The inverse of the faster step, so one of each returns to the same speed. From 1 it goes
      // down to 0.667, 0.444, 0.296 and 0.198, the first value under the limit.
      if (host.TimeScale() > 0.2f) host.SetTimeScale(host.TimeScale() * (2.0f / 3.0f));
      return true;
    case BoundAction::HardPauseOn:
    case BoundAction::HardPauseOff:
      host.RequestHardPause(k.action == BoundAction::HardPauseOn);
      return true;
    default:
      return false;
  }
}

// Enter (unbound): the camera to the latest event.
bool EnterKey(const HudKeyState&) {
  HudHost& host = TheHudHost();
  host.JumpToEvent();
  host.TutorialEvent("ENTER Key Pressed");
  return true;
}

// Where the camera looks.
bool CameraViewKey(const HudKeyState& k) {
  HudHost& host = TheHudHost();
  switch (k.action) {
    case BoundAction::CameraToSavedView:
      host.ReturnToSavedView();
      return true;
    case BoundAction::LineOfFire:
      if (k.main) hud::ShowLineOfFire(*k.main);
      return true;
    default:
      return false;
  }
}

// Escape: the inventory shut, else the ground window, else the main menu.
bool EscapeKey(const HudKeyState& k) {
  HudHost& host = TheHudHost();
  // The inventory is closed by a click on its button, so InvRelease also shuts the ground window
  // and sends the tutorial event.
  if (k.main && host.IsInventoryOpen(k.main))
    Click(MainHud::hwInvBtn);
  else if (host.IsGroundWindowOpen())
    host.CloseGroundWindow();
  else
    host.OpenMainMenu();
  return true;
}

// Q (unbound) in a skirmish: the trade test; the key goes on.
bool TradeTestKey(const HudKeyState& k) {
  if (GameType() == GameKind::Skirmish && k.main) TheHudHost().OpenTestTrade(k.main);
  return false;
}

bool HideHudKey(const HudKeyState& k) {
  k.hud.m_Hidden = !k.hud.m_Hidden;
  return true;
}

// The take toggle: the pick-up button held on (not over a fist or knife).
bool TakeKey(const HudKeyState& k) {
  const int mode = UiController().Mode();
  if (ScreenManager::OpenScreen() == ScreenId::MainHud && mode != 24 && mode != 25) {
    Control* take = k.hud.Widget(MainHud::hwTakeBtn);
    // The button is set directly instead of clicked, so repeated key events keep it on where a
    // click could switch it off.
    take->m_On = take->m_PressedLook = 1;
    k.hud.m_TakeLatch = true;
  }
  return true;
}

// A range of bound actions, first to last in their numbering.
struct HudKeyEntry {
  BoundAction first, last;
  HudKeyHandler handler;
};

// Searched from the top, and the first range holding the action gets it. A range covers each
// action numbered between its ends, so a new action inserted into the numbering there goes to that
// range's handler, which must cope with it.
constexpr HudKeyEntry kHudKeys[] = {
    {BoundAction::ViewArea, BoundAction::ViewArea, &ClickKey},
    {BoundAction::Walk, BoundAction::LieDown, &PoseKey},
    {BoundAction::RaiseWeapons, BoundAction::RaiseWeapons, &SquadKey},
    {BoundAction::Pause, BoundAction::Pause, &TimeKey},
    {BoundAction::CancelOrders, BoundAction::CancelOrders, &SquadKey},
    {BoundAction::NextMember, BoundAction::NextMember, &SelectionKey},
    {BoundAction::Map, BoundAction::Inventory, &ClickKey},
    {BoundAction::Sprint, BoundAction::Sneak, &PoseKey},
    {BoundAction::AimAimed, BoundAction::FireAutomatic, &AimFireKey},
    {BoundAction::AimPoint, BoundAction::AimPoint, &ClickKey},
    {BoundAction::Take, BoundAction::Take, &TakeKey},
    {BoundAction::GroundItems, BoundAction::GroundItems, &ClickKey},
    {BoundAction::StopCrawling, BoundAction::StopCrawling, &SquadKey},
    {BoundAction::SnapSingle, BoundAction::PreviousFireMode, &AimFireKey},
    {BoundAction::DropItem, BoundAction::DropItem, &SquadKey},
    {BoundAction::SelectSquad, BoundAction::SelectSquad, &SelectionKey},
    {BoundAction::PutItemAway, BoundAction::PutItemAway, &SquadKey},
    {BoundAction::LineOfFire, BoundAction::LineOfFire, &CameraViewKey},
    {BoundAction::PoseUp, BoundAction::PoseDown, &SquadKey},
    {BoundAction::Faster, BoundAction::Slower, &TimeKey},
    {BoundAction::CameraToSavedView, BoundAction::CameraToSavedView, &CameraViewKey},
    {BoundAction::HardPauseOn, BoundAction::HardPauseOff, &TimeKey},
};

// Keys bound to no action act as themselves.
struct HudPlainKey {
  int key;
  HudKeyHandler handler;
};

// Consulted only when the key has no bound action; binding Q or Enter to something else turns off
// its entry here.
constexpr HudPlainKey kHudPlainKeys[] = {
    {kVkReturn, &EnterKey},
    {kVkEscape, &EscapeKey},
    {kVkMultiply, &HideHudKey},
    {'Q', &TradeTestKey},
};

}  // namespace

// Offers the key to one taker after another, and the first to use it ends the search: child
// windows, double clicks, fixed keys, then the bindings. The fixed keys therefore win over
// whatever the player has bound to them. True means the key was used up.
bool MainHud::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (Window::OnKey(code)) return true;
  HudHost& host = TheHudHost();
  if (code == InputCode::DoubleClick) {
    const int x = UiController().CursorX(), y = UiController().CursorY();
    // Over a pocket the double click is the pocket's own (its item's action).
    if (Control* over = HitTest(x, y, true, false); over && over->m_Pocket) return true;
    // A double click that the ground window does not take goes on as an ordinary key.
    if (host.GroundWindowDoubleClick(x, y)) return true;
  }
  const bool ctrl = plat::window::IsKeyDown(kVkCtrl);
  if (key >= 'A' && key <= 'Z') {
    // A writable copy whose first character is replaced, so the Z key reports "Z Key Pressed".
    // Virtual key codes for letters equal their capital ASCII letters. The event is sent even if
    // the key later does nothing.
    char event[] = "? Key Pressed";
    event[0] = char(key);
    host.TutorialEvent(event);
    if (key == 'A' && ctrl) {
      SelectAll();
      return true;
    }
  }
  // Tested ahead of the bindings, so that Escape closes an open fire-trigger panel before
  // EscapeKey can close a window or open the main menu.
  if (key == kVkEscape && !m_W[hwFireTriggerBack]->m_Hidden) {
    CloseFireTrigger(false);
    return true;
  }
  if (key == 'Q' && !ctrl && IsMultiplayerGame()) {
    host.ShowMatchStats();
    return true;
  }
  ZMonster* main = MainSelected();
  // Z or Shift+R switches order planning. Without a main actor, or with an item on the cursor, the
  // key falls through to its binding instead.
  if ((key == 'Z' || (key == 'R' && plat::window::IsKeyDown(kVkShift))) && main &&
      UiController().Mode() != cmItemOnCursor) {
    hud::ToggleOrderPlanning(*main);
    return true;
  }
  const BoundAction action = KeyBindings::ActionForKey(key);
  const HudKeyState state{*this, action, main, AllMembersHeld(), ctrl};
  if (action == BoundAction::None) {
    // A plain key's handler decides whether the key is used up; an unbound key that is not in the
    // list is passed on.
    for (const HudPlainKey& e : kHudPlainKeys)
      if (key == e.key) return e.handler(state);
    return false;
  }
  for (const HudKeyEntry& e : kHudKeys) {
    // Both distances are measured from the entry's first action, so a single-action entry matches
    // only a distance of 0.
    const int after = ActionsAfter(e.first, action);
    if (after >= 0 && after <= ActionsAfter(e.first, e.last)) return e.handler(state);
  }
  return false;
}
