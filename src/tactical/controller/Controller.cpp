/*
 * Turns mouse and key input on the tactical screen into orders, selections and interface presses
 * by way of a current cursor mode. Button edges arrive through OnLeftButton and OnRightButton,
 * input codes through HandleInput, and pointer movement through HandleMouse; each looks at m_Mode
 * to decide what happens. A mode carries m_Payload, and Push saves mode and payload on m_Stack so
 * that PopMode can bring them back. EnterModeWith is where a mode is entered: it runs LeaveMode on
 * the old one first, so markers, the menu pause and a held item are released before the new mode
 * sets itself up. The drawing methods read the same mode and cursor position and change neither.
 */
#include "tactical/controller/Controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "render/Overlay2D.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/ControllerInternal.h"
#include "tactical/controller/ControllerSprites.h"
#include "tactical/controller/ModelerLink.h"
#include "ui/Control.h"
#include "ui/ControlInput.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace win = plat::window;

namespace {

Controller* g_controller = nullptr;

bool Held(int vk) { return win::IsKeyDown(vk); }

// Modes whose payload survives a push: the rest start fresh on a pop.
bool KeepsPayload(int mode) { return mode != kModeIdle && mode != 13 && mode != kModeFrame && mode != 22; }

}  // namespace

Controller* TheController() { return g_controller; }
// Takes a plain pointer and no ownership. The destructor clears it again, but only while it still
// points to the controller being destroyed, so a replacement registered earlier stays in place.
void SetTheController(Controller* c) { g_controller = c; }

// Enters the idle mode directly instead of through SetMode, so no pointer handling runs during
// construction.
Controller::Controller(ControllerHost& host) : m_Host(host) { EnterModeWith(kModeIdle, nullptr); }

Controller::~Controller() {
  if (g_controller == this) g_controller = nullptr;
}

// ---- modes ----

const OrderPreview& Controller::RefreshPreview() {
  // Once a frame: the pointer's handler and the HUD both ask.
  const std::int64_t frame = m_Host.FrameNumber();
  // The result is cached by frame number: a second caller in the same frame gets m_LastPreview
  // without another PreviewOrder, and the stored view stamp is not touched twice.
  if (frame == m_PreviewFrame) return m_LastPreview;
  m_PreviewFrame = frame;
  // The preview waits for the camera to stand still.
  TacticalCamera* cam = m_Host.Camera();
  // Without a camera the stamp is a constant 0, which counts as a view that stands still. A stamp
  // that differs from the last refresh tells PreviewOrder that the view has moved since.
  const unsigned stamp = cam ? cam->m_ViewStamp : 0;
  PreviewOrder(&m_LastPreview, stamp != m_PreviewViewStamp);
  m_PreviewViewStamp = stamp;
  return m_LastPreview;
}

// Starts the mode with an empty payload and leaves the saved stack alone, so a later PopMode still
// returns to whatever was pushed before. The forced HandleMouse only refreshes the cursor
// position; it returns before any per-mode work.
void Controller::SetMode(int mode, void* /*payload*/, bool /*restore*/) {
  EnterModeWith(mode, nullptr);
  HandleMouse(true);
}

// A null restore means a fresh entry, otherwise it points to the payload saved by PushMode. The
// request can be refused by the lock or redirected to another mode, so callers that depend on the
// outcome must read m_Mode afterwards.
void Controller::EnterModeWith(int mode, const ControllerPayload* restore) {
  // Asking for the active mode does nothing and keeps its payload. Under a lock the mode is
  // entered anew instead, which resets the payload and markers.
  if (mode == m_Mode && !m_Locked) return;
  if (m_Locked && mode != -1) {
    // Modes 3, 4 and 8 form one group under a lock: locked to 3, the player may still go to 4 or
    // 8. A lock on another mode admits that mode alone. The control mode passes in both cases, so
    // the interface keeps working. A request for -1 is not checked against the lock.
    const bool aimLock = m_LockedMode == 3 || m_LockedMode == 4 || m_LockedMode == 8;
    const bool allowed = aimLock ? (mode == 3 || mode == 4 || mode == 8 || mode == kModeControl)
                                 : (mode == m_LockedMode || mode == kModeControl);
    if (!allowed) return;
  }
  // Remembered on the main selected actor, not on the controller. It is written before the switch
  // below, so a target mode that falls back to aiming has first stored its own number, and the
  // nested call then stores the number of the mode it enters if that is one of the three.
  if (ZMonster* main = MainSelected(); main && (mode == 2 || mode == 3 || mode == 4))
    main->m_RememberedInputMode = mode;
  LeaveMode();
  // Cleared after LeaveMode, which still needs the old payload to let go of a pressed control. A
  // negative mode ends here with no mode active.
  m_Payload = ControllerPayload{};
  if (mode < 0) return;
  m_Mode = mode;
  // Drags and the context menu hold the automatic camera still.
  if (mode == kModeItemOnCursor || mode == cmInventoryDrag || mode == cmGraphDrag || mode == kModeMenu)
    TheAutoCamera().Disable();
  else
    TheAutoCamera().Enable();
  if (restore && KeepsPayload(mode)) m_Payload = *restore;
  switch (mode) {
    case kModeTarget:
      // A restored subject wins; otherwise the hostile under the pointer is taken. With neither
      // there is nothing to target, so the aim mode is entered instead. The nested call leaves
      // this half-entered mode and spawns its own markers, hence the return before
      // SpawnModeMarkers.
      if (m_Payload.subject < 0)
        if (ZMonster* a = HostileUnderCursor()) m_Payload.subject = a->GUMID;
      if (m_Payload.subject < 0) {
        EnterModeWith(kModeAim, nullptr);
        return;
      }
      m_MarkersOnly = true;
      break;
    case kModeOwnActor:
      if (m_Payload.subject < 0)
        if (ZMonster* a = OwnActorUnderCursor(m_CursorX, m_CursorY)) m_Payload.subject = a->GUMID;
      m_MarkersOnly = m_Payload.subject >= 0;
      break;
    case kModeMove:
    case kModeSweep:
      m_MarkersOnly = true;
      break;
    case kModeAim:
      // Only a fresh entry picks a new aim height. Coming back by a pop, for example after
      // crossing a control, keeps the height the player had set.
      if (!restore) m_AimHeight = AimHeightOnEntry();
      break;
    case kModeLaunch: {
      ZMonster* main = MainSelected();
      // The launch height depends on the aiming type at the moment of entry: 0 for Snap, 1.5 for
      // other types or when nobody is selected. Whoever changes the aiming type must do so before
      // entering this mode.
      m_AimHeight = main && main->m_Aim.CursorAimingType == WeaponAim::Snap ? 0.0f : 1.5f;
      break;
    }
    case kModeMedikit:
      if (m_Payload.subject < 0)
        if (ZMonster* a = NonHostileActorUnderCursor(m_CursorX, m_CursorY)) m_Payload.subject = a->GUMID;
      break;
    case kModeHandToHand:
      // The state of Ctrl is noted at entry, so later code can tell whether the mode was begun
      // with the key down.
      m_Payload.ctrlAtEntry = Held(win::VK_CONTROL);
      if (ZMonster* a = OtherSideActorUnderCursor(m_CursorX, m_CursorY, nullptr)) m_Payload.subject = a->GUMID;
      break;
    case kModeMenu:
      // A menu is never reopened by a pop: the pointer is over a control.
      if (restore) {
        EnterModeWith(kModeControl, nullptr);
        return;
      }
      OpenContextMenu();
      break;
    case kModePlaceSecond:
      // The string's first peg: where the press was.
      PickWorldPoint(&m_Payload.start, 0.25f, false);
      // The second point starts from the first one, so the pair is defined before the pointer has
      // moved.
      m_Payload.current = PickGroundPoint(m_Payload.start, 0.0375f);
      break;
    case kModeDetonate:  // the options pointer, no world marker
    case kModeFrame:
    case kModeControl:
    case kModeIdle:
    case kModeOffLevel:
      m_MarkersOnly = false;
      break;
    default:
      break;
  }
  SpawnModeMarkers();
}

// Moves the pointer by a random offset and remembers where it was. GlideShakeHome then brings it
// back over the following frames, or UndoShake does so at once. Equal bounds give a fixed offset:
// minX 3 and maxX 3 always move it by 3.
void Controller::ShakeCursor(int minX, int minY, int maxX, int maxY) {
  // Looks only: the game's generator stays in step.
  const int dx = minX + (maxX > minX ? LooksRandomInt(maxX - minX) : 0);
  const int dy = minY + (maxY > minY ? LooksRandomInt(maxY - minY) : 0);
  m_ShakeHomeX = m_CursorX, m_ShakeHomeY = m_CursorY;
  m_ShakePending = true;
  m_CursorX += dx, m_CursorY += dy;
  win::SetCursorPos(m_CursorX, m_CursorY);
}

void Controller::UndoShake() {
  if (!m_ShakePending) return;
  m_ShakePending = false;
  m_CursorX = m_ShakeHomeX, m_CursorY = m_ShakeHomeY;
  win::SetCursorPos(m_CursorX, m_CursorY);
}

// Works on the freshly read system position and writes the corrected one back both to the caller
// and to the system, so the next read continues from there.
void Controller::GlideShakeHome(int* x, int* y) {
  if (!m_ShakePending) return;
  const int dx = m_ShakeHomeX - *x, dy = m_ShakeHomeY - *y;
  // Moved away by the player: the pointer is his again.
  if (dx * dx + dy * dy > 30 * 30) {
    *x = m_ShakeHomeX, *y = m_ShakeHomeY;
    m_ShakePending = false;
  } else {
    const float dt = m_Host.RealTimeStep();
    const auto toward = [dt](int at, int home) {
      if (at == home) return at;
      const int d = home - at, n = std::abs(d);
      // Covers a share of the remaining distance each frame, so the pointer slows as it nears
      // home. With 20 pixels left and a 0.016 s frame, 10 * 0.016 * 20 = 3.2 gives 3 pixels; with
      // 4 left the product is 0.64, which truncates to 0 and is raised to 1, or it would never
      // arrive. The cap at n stops a long frame from overshooting.
      const int step = std::min(n, std::max(1, int(10.0f * dt * float(n))));
      return at + (d > 0 ? step : -step);
    };
    *x = toward(*x, m_ShakeHomeX), *y = toward(*y, m_ShakeHomeY);
    if (*x == m_ShakeHomeX && *y == m_ShakeHomeY) m_ShakePending = false;
  }
  win::SetCursorPos(*x, *y);
}

// Undoes what the active mode set up. With no mode active it returns at once, so calling it twice
// in a row is harmless.
void Controller::LeaveMode() {
  if (m_Mode == -1) return;
  // The shaken pointer goes home before anything else, so the next mode looks under the place the
  // player was pointing at.
  UndoShake();
  FreeModeMarkers();
  m_ThrowArc.clear();
  if (m_Mode == kModeControl && ScreenManager::Current()) {
    Control* c = m_Payload.control;
    // The control may have been destroyed since the press, so IsLiveControl is asked before the
    // pointer is followed. Toggles keep their pressed state; ordinary buttons pop up again.
    if (IsLiveControl(c) && !c->m_Toggle) c->m_Held = 0;
  }
  if (m_Mode == kModeFrame) m_DragStartX = m_DragStartY = -1;
  // The pause is lifted only if the menu set it, so a pause from another source survives closing
  // the menu.
  if (m_Mode == kModeMenu && m_MenuPaused) {
    GetUiHooks().SetSystemPause(false);
    m_MenuPaused = false;
  }
  // Runs while m_Mode still names the held-item mode; the mode number is cleared last.
  if (m_Mode == kModeItemOnCursor) LeaveHeldItem();
  m_MarkersOnly = true;
  m_Mode = -1;
}

// Saves the current mode without leaving it. The stack never grows past kMaxStack: a full one
// loses its oldest entry at the front, so the most recent ways back are kept.
void Controller::PushMode() {
  if (m_Stack.size() >= kMaxStack) {
    // A push nobody popped: the oldest saved mode goes (said once a run).
    static bool told = false;
    if (!told)
      LogMessage(4, "Controller: more than %d saved modes; the oldest (mode %d) is dropped", int(kMaxStack),
                 m_Stack.front().mode);
    told = true;
    m_Stack.erase(m_Stack.begin());
  }
  m_Stack.push_back(ModeNode{m_Mode, m_Payload});
}

// Pushing the mode that is already active would save a copy of it and change nothing else, as
// EnterModeWith ignores the request. ChooseHoverMode and the button handlers compare modes first
// for that reason.
void Controller::Push(int mode) {
  PushMode();
  SetMode(mode, nullptr, false);
}

// False means the stack was empty and the mode is unchanged; many callers then go to the move mode
// themselves. True means a saved entry was used up.
bool Controller::PopMode() {
  if (m_Stack.empty()) return false;
  // Copied, not referenced: the entry is removed before EnterModeWith reads its payload through a
  // pointer.
  const ModeNode top = m_Stack.back();
  m_Stack.pop_back();
  EnterModeWith(top.mode, &top.payload);
  HandleMouse(true);
  return true;
}

void Controller::LockMode(int mode) {
  // The lock is set before the mode is entered, so the entry passes the lock's own test and
  // restarts the mode even if it was already active.
  m_Locked = true;
  m_LockedMode = mode;
  SetMode(mode, nullptr, false);
}

// Lifts the restriction only. The current mode goes on until something else changes it.
void Controller::Unlock() {
  m_Locked = false;
  m_LockedMode = -1;
}

void Controller::Shutdown() {
  // Leaving first releases the markers, the menu pause and a held item; the saved modes are
  // dropped afterwards without being entered.
  LeaveMode();
  m_Stack.clear();
}

void Controller::ClickWidget(Control* c) { ClickControlAt(c, &m_CursorX, &m_CursorY); }

// On the level the hot spot is the picture's corner, so both offsets are 0. On other screens
// ScreenCursorPicture supplies picture and offsets together.
Texture* Controller::CursorPicture(int* hotX, int* hotY) {
  if (m_Host.OnTacticalScreen()) {
    if (hotX) *hotX = 0;
    if (hotY) *hotY = 0;
    return ModeCursor();
  }
  return ScreenCursorPicture(hotX, hotY);
}

// ---- buttons ----

Control* Controller::ControlUnderCursor() {
  Window* w = ScreenManager::Current();
  if (!w) return nullptr;
  Control* c = w->HitTest(m_CursorX, m_CursorY, true, true);
  // The tactical screen's own backdrop is the level, not a control.
  if (c && c == w->m_Default && m_Host.OnTacticalScreen()) return nullptr;
  return c;
}

bool Controller::OverControl() { return ControlUnderCursor() != nullptr; }

// Not a pure query: it can hide the fire-trigger panel. While the HUD slides each press is used
// up. With the panel shown, a press beside the controls closes it and is used up, while a press on
// a control returns false and goes on to that control.
bool Controller::HudTakesPress() {
  if (!m_Host.OnTacticalScreen()) return false;
  if (m_Host.HudSliding()) return true;
  if (!m_Host.FirePanelShown() || OverControl()) return false;
  m_Host.HideFirePanel();
  return true;
}

// Acts only if the changed item is still the one in the actor's hands, and only in a multiplayer
// or recorded game.
void Controller::ShareHandsChange(ZMonster* a, Item* item, bool changed) {
  if (!changed || !a || !item || a->BodyInfo.GetItemInHands() != item) return;
  if (IsMultiplayerGame() || IsRecordingGame()) m_Host.PutHandsItemAgain(a, item);
}

void Controller::OnLeftButton(bool down) {
  // Either edge of the left button cancels a pending right click, so a mixed press is not taken
  // for a right click.
  m_RightClick = false;
  m_LeftHeld = down;
  if (!down) return;
  // Cleared at each new press, so a flag left from an earlier press cannot eat this one's click.
  m_LeftSwallowed = false;
  if (HudTakesPress()) {
    m_LeftSwallowed = true;
    return;
  }
  // A press on a control is the interface's, whatever the mode (menus have
  // no idle tick to enter mode 9 first).
  Control* c = ControlUnderCursor();
  if (c && m_Mode != kModeControl && m_Mode != kModeItemOnCursor && m_Mode != kModeMenu && m_Mode != cmGraphDrag)
    Push(kModeControl);
  // Reads m_Mode again after the possible push above. A press on a control in the move mode thus
  // lands in the control case in the same call and the control gets its press.
  switch (m_Mode) {
    case kModeMove:
    case kModeOffLevel:
      // Only the starting point is stored here. DragTest decides later whether the pointer has
      // gone far enough for a selection frame.
      m_DragStartX = m_CursorX;
      m_DragStartY = m_CursorY;
      break;
    case kModeControl:
      m_Payload.control = c;
      if (c) c->m_OnPress(c);
      break;
    case kModePlace:
      // A string mine needs two points. The press fixes the first by entering the second-point
      // mode; the left click code that PlaceSecondInput receives then gives the order.
      if (IsStringMineInHands(MainSelected())) SetMode(kModePlaceSecond, nullptr, false);
      break;
    case kModeTarget:
    case kModeAim:
      // The press only begins the sweep. A shot comes from the click code in TargetInput or
      // AimInput.
      BeginSweep();
      break;
    case kModeUseTarget: {
      CursorTarget t;
      if (ClassifyUnderCursor(m_CursorX, m_CursorY, &t) && t.kind == ckSwitch) OrderUseSwitch(t.normal, t.value);
      if (t.kind == ckLightSwitch) OrderUseLightSwitch(t.point, t.normal, t.value);
      if (t.kind == ckPassage) OrderPassThrough(t.value);
      if (t.kind == ckQuestObject && !m_Preview) UseQuestObject(t);
      break;
    }
    default:
      break;
  }
}

// The right button both turns the camera and clicks. The press notes the camera's angles, the
// release compares them, and m_RightClick is set only if the view hardly turned. The handlers use
// that flag up on a later ButtonRelease code.
void Controller::OnRightButton(bool down) {
  TacticalCamera* cam = m_Host.Camera();
  if (down) m_RightSwallowed = false;
  if (down && m_Mode != kModeControl && HudTakesPress()) {
    m_RightSwallowed = true;
    return;
  }
  // A press used up by the HUD takes its release with it, otherwise closing the fire-trigger panel
  // would also count as a right click.
  if (!down && m_RightSwallowed) {
    m_RightSwallowed = false;
    m_RightHeld = false;
    return;
  }
  if (down) {
    // An item on the cursor keeps its mode: its right click puts a desk item back.
    if (m_Mode == kModeControl || (m_Mode != kModeItemOnCursor && OverControl())) {
      if (m_Mode != kModeControl) Push(kModeControl);
      // Set here because this branch returns early. The angles are noted as well, so the release
      // over a control passes the same click test as one on the level.
      m_RightHeld = true;
      m_RightClick = false;
      if (cam) {
        m_RightAngles[0] = cam->m_Angles.pitch, m_RightAngles[1] = cam->m_Angles.yaw,
        m_RightAngles[2] = cam->m_Angles.roll;
      }
      Control* c = ControlUnderCursor();
      m_Payload.control = c;
      if (c) c->m_OnRightPress(c);
      return;
    }
    if (cam) {
      m_RightAngles[0] = cam->m_Angles.pitch, m_RightAngles[1] = cam->m_Angles.yaw,
      m_RightAngles[2] = cam->m_Angles.roll;
    }
    m_RightClick = false;
  } else if (cam) {
    const float dp = cam->m_Angles.pitch - m_RightAngles[0], dy = cam->m_Angles.yaw - m_RightAngles[1],
                dr = cam->m_Angles.roll - m_RightAngles[2];
    // Compares squared lengths to spare the root. Turning pitch and yaw by 0.03 each gives 0.0018,
    // below 0.0025, so it is a click; 0.04 each gives 0.0032, so it was a camera turn.
    m_RightClick = dp * dp + dy * dy + dr * dr < 0.05f * 0.05f;
  } else {
    // Without a camera nothing can have been turned, so a release that was not swallowed counts as
    // a click.
    m_RightClick = true;
  }
  m_RightHeld = down;
}

void Controller::OnMiddleButton(bool down) {
  m_RightClick = false;
  m_MiddleHeld = down;
}

void Controller::CaptureCursor(bool on) {
  // A repeated call must stop here: a second capture would overwrite the saved position with the
  // screen's centre, and the pointer could not return to where it was.
  if (on == m_Captured) return;
  m_Captured = on;
  win::CaptureCursor(on);
  if (on) {
    win::GetCursorPos(&m_SavedCursorX, &m_SavedCursorY);
    win::SetCursorPos(win::BackBufferWidth() / 2, win::BackBufferHeight() / 2);
  } else {
    win::SetCursorPos(m_SavedCursorX, m_SavedCursorY);
    // The controller's own position is set along with the system's, so the next HandleMouse sees
    // no jump and does not take the restore for a movement.
    m_CursorX = m_SavedCursorX;
    m_CursorY = m_SavedCursorY;
  }
  UpdateModeMarkers();
}

// ---- input ----

int Controller::HandleInput(InputCode code) {
  // Offers the code to one taker after another and returns nonzero as soon as it is used: the
  // fire-trigger panel and take button, the console, Escape for an open menu, the window, the
  // mode's handler and last the global keys. The order matters, since an earlier taker hides the
  // code from later ones.
  Window* w = ScreenManager::Current();
  if (!w) return 0;
  if (m_Host.OnTacticalScreen() && m_Host.HudSliding()) return 0;
  // The press already closed the fire-trigger panel or met a sliding HUD, so the click that
  // follows is dropped once and gives no order.
  if (code == InputCode::LeftClick && m_LeftSwallowed) {
    m_LeftSwallowed = false;
    return 1;
  }
  if (code == InputCode::LeftClick && m_Host.OnTacticalScreen() && m_Host.FirePanelMissedAt(m_CursorX, m_CursorY)) {
    m_Host.HideFirePanel();
    return 1;
  }
  // A right click while the pick-up button is held only lets go of it (or of
  // a fire-trigger panel beside the pointer first).
  if (code == InputCode::RightClick && m_Host.OnTacticalScreen() && m_Host.TakeButtonOn()) {
    m_RightClick = false;  // used up here: no aim mode follows
    if (m_Host.FirePanelMissedAt(m_CursorX, m_CursorY))
      m_Host.HideFirePanel();
    else
      m_Host.ClearTakeButton();
    return 1;
  }
  // Focus goes to the pressed control and is taken from the others in the window; a click beside
  // the controls clears it. This must precede ModeHandler, because ControlInput forgets the
  // pressed control once it is released.
  if (code == InputCode::LeftClick)
    for (ControlLink* n = w->m_Controls; n; n = n->next) n->control->SetFocus(n->control == m_Payload.control);
  if (ConsoleHandleKey(code)) return 1;
  // Tested before the window's key handler, so Escape closes only the menu and does not reach the
  // screen beneath it.
  if (m_Mode == kModeMenu && code == KeyCode(win::VK_ESCAPE)) {
    PopMode();
    return 1;
  }
  if (w->OnKey(code)) return 1;
  if (int r = ModeHandler(code)) return r;
  return GlobalAction(code);
}

// True means the thing under the pointer has a mode of its own, which is now active. False leaves
// the mode as it was, and MoveInput goes on to treat the spot as ground.
bool Controller::ChooseHoverMode() {
  CursorTarget t;
  if (!ClassifyUnderCursor(m_CursorX, m_CursorY, &t)) return false;
  int mode = -1;
  switch (t.kind) {
    case ckOwnActor: {
      ZMonster* main = MainSelected();
      bool othersSelected = false;
      senses::ForEachActor([&](ZMonster* a) {
        if (a != main && a->Selected && a->SideIndex == m_Host.LocalSide()) othersSelected = true;
      });
      // Pointing at the main actor when nobody else of the local side is selected offers nothing
      // to choose, so the move mode stays. With others selected the mode is entered, since a click
      // can then reduce the selection to him.
      if (t.actor == main && !othersSelected) {
        m_Host.FollowActorFloor(main);
        return false;
      }
      mode = kModeOwnActor;
      break;
    }
    case ckSwitch:
    case ckLightSwitch:
    case ckPassage:
    case ckQuestObject:
      mode = kModeUseTarget;
      break;
    case ckFriendlyActor:
      mode = kModeTalk;
      break;
    case ckHostileActor: {
      ZMonster* main = MainSelected();
      if (!main) return false;
      Item* hands = main->BodyInfo.GetItemInHands();
      const bool knife = hands && ActorHandsType(*main) == ahtKnife;
      // Order decides here. A knife with CurrentPose other than 0 gives the knife mode. With
      // CurrentPose 0 it fails that test, and unless the launcher or bayonet settings apply it
      // ends in the target mode, because the hand-to-hand test below leaves knives out.
      if (knife && main->CurrentPose != 0) {
        mode = kModeKnife;
      } else if (hands && hands->GetRounds() > 0 &&
                 (main->m_Aim.CursorAimingType == WeaponAim::Launcher || main->m_Aim.CursorBurstType == fkLauncher)) {
        mode = kModeLaunch;
      } else {
        // Bare hands (or a thing that is neither weapon nor knife) fight hand to hand.
        const bool handToHand =
            main->m_Aim.CursorBurstType == fkBayonet || !hands || (hands->Family() != ifWeapon && !knife);
        mode = handToHand ? kModeHandToHand : kModeTarget;
      }
      break;
    }
    default:
      // Targets, light switches and usable things wait for their orders.
      return false;
  }
  // Already in that mode: nothing is pushed, or the stack would gain an entry on each pass while
  // the pointer rests on the same thing.
  if (mode == m_Mode) return true;
  Push(mode);
  return true;
}

// Without a collision world nothing counts as outside. A ray that hits nothing does, and so does a
// hit beyond the extent on x or z: with an extent of 50, x = -51 is off the level. Height is not
// tested, and an extent of 0 means no limit.
bool Controller::PointerOffLevel() {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world) return false;
  Vec3 p;
  if (!PickWorldPoint(&p, 0, false)) return true;
  const float e = world->m_Extent;
  return e > 0 && (std::fabs(p.x) > e || std::fabs(p.z) > e);
}

ZMonster* Controller::HostileUnderCursor() {
  CursorTarget t;
  return ClassifyUnderCursor(m_CursorX, m_CursorY, &t) && t.kind == ckHostileActor ? t.actor : nullptr;
}

// A right click in the move mode: the item in hands chooses what comes
// next; with Shift the fire-trigger panel opens or closes.
void Controller::RightClickChoice() {
  // Used up at the start, so the click acts once even if no mode follows from it.
  m_RightClick = false;
  if (Held(win::VK_SHIFT)) {
    m_Host.ToggleFirePanel();
    return;
  }
  ZMonster* main = MainSelected();
  if (!main) return;
  // The tests run from special items to ordinary weapons and the first match wins. What remains
  // after them must be of the weapon family, or the click does nothing.
  if (MineInHands(main)) return Push(kModePlace);
  if (IsHoldingGrenade(*main)) return Push(kModeThrow);
  if (main->m_Queue.IsHoldingUsableMedikit()) return Push(kModeMedikitAim);
  if (MineControllerInHands(main)) return Push(kModeDetonate);
  Item* hands = main->BodyInfo.GetItemInHands();
  if (!hands || hands->Family() != ifWeapon) return;
  if (ActorLauncherFiresWave(main)) {
    // The aiming type has to change before SetMode, since entering the launch mode reads it. Were
    // it still Snap, the height would start at 0 instead of 1.5.
    PushMode();
    main->m_Aim.CursorAimingType = WeaponAim::Launcher;
    SetMode(kModeLaunch, nullptr, false);
    return;
  }
  if (main->m_Aim.CursorAimingType == WeaponAim::Launcher || main->m_Aim.CursorBurstType == fkLauncher)
    return Push(kModeLaunch);
  // Hand to hand keeps the move mode (nothing is saved that nobody pops).
  if (main->m_Aim.CursorBurstType != fkBayonet) Push(kModeAim);
}

void Controller::DragTest() {
  // A negative start means no drag is under way; leaving the frame mode sets it so.
  if (!m_LeftHeld || m_DragStartX < 0) return;
  // The threshold scales with the window, so a drag takes the same share of the screen at each
  // size. At 800x600 it is 8 pixels, at 1600x1200 it is 16, and the pointer must go beyond it on
  // at least one axis.
  const float sx = float(win::BackBufferWidth()) / 800.0f, sy = float(win::BackBufferHeight()) / 600.0f;
  if (float(std::abs(m_CursorX - m_DragStartX)) > 8 * sx || float(std::abs(m_CursorY - m_DragStartY)) > 8 * sy) {
    const int x = m_DragStartX, y = m_DragStartY;
    SetMode(kModeFrame, nullptr, false);
    // The press point is written back after the mode change, since the frame is drawn and
    // evaluated from it.
    m_DragStartX = x, m_DragStartY = y;
  }
}

// One handler per mode; a mode without one only hands the pointer to a
// control it moves over.
const Controller::ModeInput* Controller::ModeInputs() {
  // Built once, on the first call. The fill comes first, so a mode without its own line still has
  // a handler and ModeHandler never calls through a null pointer.
  static const auto table = [] {
    std::array<ModeInput, kModeCount> t{};
    t.fill(&Controller::OtherModeInput);
    t[kModeIdle] = &Controller::IdleInput;
    t[kModeOwnActor] = &Controller::OwnActorInput;
    t[kModeMove] = &Controller::MoveInput;
    t[kModeTarget] = &Controller::TargetInput;
    t[kModeAim] = &Controller::AimInput;
    for (int m : {kModePlace, kModeDetonate, kModeThrow, kModeLaunch, kModeKnife}) t[m] = &Controller::ItemModeInput;
    t[kModePlaceSecond] = &Controller::PlaceSecondInput;
    t[kModeSweep] = &Controller::SweepMode;
    t[kModeControl] = &Controller::ControlInput;
    t[kModeItemOnCursor] = &Controller::HeldItemMode;
    t[cmInventoryDrag] = &Controller::PanelDragMode;
    t[cmGraphDrag] = &Controller::GraphDragMode;
    t[kModeUse] = &Controller::UseInput;
    t[kModeUseTarget] = &Controller::UseTargetInput;
    t[kModeMenu] = &Controller::MenuInput;
    for (int m : {kModeMedikitAim, kModeMedikit, kModeHandToHand, kModeTalk, kModeLink})
      t[m] = &Controller::TargetModeHandler;
    t[kModeFrame] = &Controller::FrameInput;
    t[kModeOffLevel] = &Controller::OffLevelInput;
    return t;
  }();
  return table.data();
}

int Controller::ModeHandler(InputCode code) {
  // m_Mode is -1 when no mode is active, which would index before the table.
  if (m_Mode < 0 || m_Mode >= kModeCount) return 0;
  return (this->*ModeInputs()[m_Mode])(code);
}

int Controller::OtherModeInput(InputCode code) {
  if (code == InputCode::ButtonRelease && OverControl()) Push(kModeControl);
  return 0;
}

// As in the other handlers, ButtonRelease is the code on which the mode looks at what lies under
// the pointer. Controls are asked first, so the interface hides whatever stands behind it.
int Controller::IdleInput(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  if (code != InputCode::ButtonRelease) return 0;
  if (OverControl()) {
    Push(kModeControl);
  } else if (tactical && OwnActorUnderCursor(m_CursorX, m_CursorY)) {
    Push(kModeOwnActor);
  } else if (tactical && MainSelected()) {
    // A level with a squad: the move mode is the home of the cursor.
    SetMode(kModeMove, nullptr, false);
  }
  return 0;
}

int Controller::OwnActorInput(InputCode code) {
  // The payload holds an id, not a pointer, and the actor is looked up on each call. One that no
  // longer exists gives null, which pops the mode below.
  ZMonster* subject = FindMonsterByGUMID(m_Payload.subject, false);
  if (code == InputCode::ButtonRelease) {
    if (OverControl())
      Push(kModeControl);
    else if (!subject || OwnActorUnderCursor(m_CursorX, m_CursorY) != subject)
      PopMode();
    return 0;
  }
  if (code != InputCode::LeftClick || !subject) return 0;
  ZMonster* main = MainSelected();
  if (Held(win::VK_CONTROL) || Held(win::VK_SHIFT)) {
    // Ctrl or Shift adds an unselected actor and removes a selected one, except that Ctrl leaves
    // the main actor selected. If nobody is main afterwards, the clicked actor becomes main. Alt
    // only removes, and never the main actor.
    if (!subject->Selected)
      subject->Select(true);
    else if (subject != main || Held(win::VK_SHIFT))
      subject->Deselect();
    if (!MainSelected()) SetMainSelected(subject);
  } else if (Held(win::VK_MENU)) {
    if (subject != main) subject->Deselect();
  } else {
    SelectOnlyKeepView(subject);
  }
  // A click settles the choice, so the saved modes are dropped and the move mode becomes the base
  // with nothing beneath it.
  m_Stack.clear();
  SetMode(kModeMove, nullptr, false);
  return 1;
}

int Controller::MoveInput(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  if (code == InputCode::ButtonRelease) {
    if (OverControl()) {
      Push(kModeControl);
      return 0;
    }
    // A drag that began here frames, whatever the hover chose meanwhile.
    const bool dragging = m_LeftHeld && m_DragStartX >= 0;
    if (tactical) ChooseHoverMode();
    // m_Mode is tested again because ChooseHoverMode may have pushed another mode. The right click
    // is then left pending for that mode's handler.
    if (tactical && m_Mode == kModeMove && m_RightClick && MainSelected())
      RightClickChoice();
    else if (tactical && m_Mode == kModeMove && MainSelected() && m_Host.TakeButtonOn())
      Push(kModeUse);  // the take button held: what is under the pointer is taken
    if (dragging) DragTest();
    return 0;
  }
  if (!tactical) return 0;
  // Modifiers are tested before the plain click, which would otherwise take them too. An order
  // that was not given returns 0, so the code goes on to the global keys.
  if (code == InputCode::LeftClick && Held(win::VK_SHIFT)) return OrderTurn() ? 1 : 0;
  if (code == InputCode::LeftClick && Held(win::VK_MENU)) return OrderStanceStep(false) ? 1 : 0;
  if (code == InputCode::LeftClick) return OrderMove(false) ? 1 : 0;
  if (code == InputCode::DoubleClick) return OrderMove(true) ? 1 : 0;
  return 0;
}

int Controller::ControlInput(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  Control* c = m_Payload.control;
  if (code == InputCode::ButtonRelease) {
    // Sliding off a pressed control keeps the mode while the left button is down, so the release
    // still reaches that control. With no control pressed, or the button up, leaving the controls
    // pops the mode.
    if (!OverControl() && !(c && m_LeftHeld)) {
      PopMode();
    } else if (m_RightClick) {
      // A right click on an item opens its menu; on the HUD with the
      // fire-trigger panel shown it closes the panel instead.
      m_RightClick = false;
      Item* item = nullptr;
      Control* over = nullptr;
      if (tactical && m_Host.FirePanelShown())
        m_Host.ToggleFirePanel();
      else if (FindMenuSubject(&item, &over))
        Push(kModeMenu);
    }
    return 0;
  }
  if (code != InputCode::LeftClick && code != InputCode::RightClick) return 0;
  // The control may have vanished between press and release; a stale pointer must not reach
  // ReleaseControl.
  if (!IsLiveControl(c)) m_Payload.control = nullptr;
  if (!ReleaseControl(m_Payload.control, code, m_CursorX, m_CursorY)) return 0;
  // The control's action may have entered another mode. The payload is then that mode's, so it is
  // cleared only if this mode is still active.
  if (m_Mode == kModeControl) m_Payload.control = nullptr;
  return 1;
}

// Mode 12: the action modeler's node rides the cursor until a drop takes it.
int Controller::GraphDragMode(InputCode code) {
  if (code != InputCode::LeftClick) return 0;
  ModelerLink* modeler = TheModelerLink();
  // A drop the modeler does not accept keeps the node on the cursor, but the click is still used
  // up. Without a modeler the mode simply ends.
  if (modeler && !modeler->EndModelerDrag()) return 1;
  if (!PopMode()) SetMode(kModeIdle, nullptr, false);
  return 1;
}

int Controller::MenuInput(InputCode code) {
  // A second right click closes the menu without choosing anything; the left click carries out the
  // entry.
  if (code == InputCode::ButtonRelease && m_RightClick) {
    m_RightClick = false;
    PopMode();
    return 0;
  }
  if (code != InputCode::LeftClick) return 0;
  ContextAction();
  return 1;
}

int Controller::FrameInput(InputCode code) {
  if (code != InputCode::LeftClick) return 0;
  // The selection is made before the mode changes, because leaving the frame mode resets the
  // starting point to -1.
  SelectInFrame(m_DragStartX, m_DragStartY, m_CursorX, m_CursorY);
  m_Stack.clear();
  SetMode(kModeMove, nullptr, false);
  return 1;
}

int Controller::TargetInput(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  ZMonster* target = FindMonsterByGUMID(m_Payload.subject, false);
  if (code == InputCode::ButtonRelease) {
    if (OverControl()) {
      Push(kModeControl);
    } else if (m_RightClick) {
      m_RightClick = false;
      if (tactical) m_Host.ToggleFirePanel();
    } else if (!tactical || HostileUnderCursor() != target) {
      PopMode();
    } else if (Held(win::VK_CONTROL)) {
      Push(kModeHandToHand);
    }
    return 0;
  }
  // If OrderFire gives no order the click is reported as unused. The mode stays either way; it
  // ends when the pointer leaves the target.
  if (code == InputCode::LeftClick && tactical) return OrderFire(target) ? 1 : 0;
  return 0;
}

int Controller::AimInput(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  // Aiming at a point looks past the hostiles under the pointer.
  if (tactical && code != InputCode::LeftClick && code != InputCode::RightClick && !m_AimPointMode) {
    if (ZMonster* hostile = HostileUnderCursor()) {
      // Replaces the aim mode instead of pushing over it, so moving off the hostile pops to
      // whatever preceded aiming. The subject is set afterwards, as entering a mode clears the
      // payload.
      SetMode(kModeTarget, nullptr, false);
      m_Payload.subject = hostile->GUMID;
      return 0;
    }
  }
  if (code == InputCode::ButtonRelease) {
    if (OverControl()) {
      Push(kModeControl);
    } else if (m_RightClick) {
      m_RightClick = false;
      m_AimPointMode = false;
      PopMode();
    }
    return 0;
  }
  if (code != InputCode::LeftClick || !tactical) return 0;
  if (m_AimPointMode)
    OrderAimAtPoint();
  else if (Held(win::VK_MENU))
    OrderCornerShot();
  else
    OrderFire(nullptr);
  // With m_Preview set, the mode and the choice to aim at a point stay in force after the click.
  // Otherwise one click ends both.
  if (!m_Preview) {
    m_AimPointMode = false;
    PopMode();
  }
  return 1;
}

int Controller::UseTargetInput(InputCode code) {
  if (code == InputCode::ButtonRelease) {
    CursorTarget t;
    if (OverControl())
      Push(kModeControl);
    else if (!m_Host.OnTacticalScreen() || !ClassifyUnderCursor(m_CursorX, m_CursorY, &t) ||
             (t.kind != ckSwitch && t.kind != ckLightSwitch && t.kind != ckPassage && t.kind != ckQuestObject))
      PopMode();
  }
  // The click is used up here and nothing more: OnLeftButton already gave the order on the press.
  return code == InputCode::LeftClick ? 1 : 0;
}

int Controller::PlaceSecondInput(InputCode code) {
  if (code != InputCode::LeftClick || !m_Host.OnTacticalScreen()) return 0;
  OrderPlaceItem();
  return 1;
}

int Controller::UseInput(InputCode code) {
  // Mode 13 lasts while the take button is held on.
  if (code == InputCode::ButtonRelease) {
    if (OverControl())
      Push(kModeControl);
    else if (!m_Host.TakeButtonOn() && !PopMode())
      SetMode(kModeMove, nullptr, false);
    return 0;
  }
  if (code != InputCode::LeftClick || !m_Host.OnTacticalScreen()) return 0;
  return OrderUse() ? 1 : 0;
}

int Controller::ItemModeInput(InputCode code) {
  if (code == InputCode::ButtonRelease) {
    if (OverControl()) {
      Push(kModeControl);
    } else if (m_RightClick) {
      // A right click puts the item mode away.
      m_RightClick = false;
      // An empty stack has nothing to return to, so the move mode serves as the fallback.
      if (!PopMode()) SetMode(kModeMove, nullptr, false);
    }
    return 0;
  }
  if (code != InputCode::LeftClick || !m_Host.OnTacticalScreen()) return 0;
  return ItemModeOrder() ? 1 : 0;
}

int Controller::OffLevelInput(InputCode code) {
  if (code != InputCode::ButtonRelease) return 0;
  if (OverControl()) {
    Push(kModeControl);
    return 0;
  }
  // Whoever stands against the sky is still pointed at.
  CursorTarget t;
  if (m_Host.OnTacticalScreen() && ClassifyUnderCursor(m_CursorX, m_CursorY, &t)) {
    // The main actor himself is left out, as in ChooseHoverMode, so pointing at him against the
    // sky changes nothing.
    const int mode = t.kind == ckOwnActor && t.actor != MainSelected() ? kModeOwnActor
                     : t.kind == ckHostileActor                        ? kModeTarget
                     : t.kind == ckFriendlyActor                       ? kModeTalk
                                                                       : -1;
    if (mode >= 0) {
      Push(mode);
      return 0;
    }
  }
  // A press beyond the level's edge also stores a starting point, so a selection frame can begin
  // here too.
  DragTest();
  return 0;
}

// Chooses the order from the mode alone. False, also for a mode without an order, makes the caller
// report the click as unused.
bool Controller::ItemModeOrder() {
  switch (m_Mode) {
    case kModePlace:
    case kModePlaceSecond:
      return OrderPlaceItem();
    case kModeDetonate:
      return OrderDetonate();
    case kModeUse:
      return OrderUse();
    case kModeThrow:
      return OrderThrow();
    case kModeLaunch:
      return OrderLaunch();
    case kModeMedikit:
      return OrderTreat();
    case kModeHandToHand:
      return OrderHandToHand();
    case kModeKnife:
      return OrderKnifeThrow();
    default:
      return false;
  }
}

int Controller::GlobalAction(InputCode code) {
  const BoundAction action = KeyBindings::ActionForKey(VirtualKey(code));
  // The distance from the first member action serves as a zero-based slot, and a negative one lies
  // before the range. The third member action gives 2 and selects member 3.
  const int slot = ActionsAfter(BoundAction::SelectMember1, action);
  if (!m_Host.InMenus() && slot >= 0 && slot <= ActionsAfter(BoundAction::SelectMember1, BoundAction::SelectMember9)) {
    SelectMemberBySlot(slot + 1);
    return 1;
  }
  // The HUD's key handler selects the next member; until the HUD exists the
  // controller does.
  if (!m_Host.InMenus() && action == BoundAction::NextMember) {
    SelectNextMember();
    return 1;
  }
  if (action == BoundAction::Screenshot) return Screenshot() ? 1 : 0;
  // F2 and F3: the fast save and the newest fast save back.
  if (action == BoundAction::QuickSave) return m_Host.FastSave() ? 1 : 0;
  if (action == BoundAction::QuickLoad) return m_Host.FastLoad() ? 1 : 0;
  // F5 and F6: the save and the load screen, from the game.
  if (action == BoundAction::SaveGame && !m_Host.InMenus()) {
    // The screen opens only if the host could prepare it, but the key counts as used in both
    // cases.
    if (m_Host.PrepareSaveScreen()) ScreenManager::Open(ScreenId::Save);
    return 1;
  }
  if (action == BoundAction::LoadGame && !m_Host.InMenus()) {
    ScreenManager::Open(ScreenId::Load);
    return 1;
  }
  return 0;
}

// "Shots\Shot_HH_MM_SS.jpg"; a second one within the same second gets "_2", "_3" ...
bool Controller::Screenshot() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char base[64];
  std::snprintf(base, sizeof base, "Shots\\Shot_%02d_%02d_%02d", local.tm_hour, local.tm_min, local.tm_sec);
  std::string path = std::string(base) + ".jpg";
  for (int n = 2; plat::fs::Exists(path) && n < 1000; ++n) path = std::string(base) + "_" + std::to_string(n) + ".jpg";
  // After 999 the search gives up. The last name tried may still be taken, and an existing picture
  // is not overwritten.
  if (plat::fs::Exists(path)) return false;
  const bool ok = m_Host.SaveScreenshot(path.c_str());
  if (ok) LogMessage(4, "Screenshot %s written", path.c_str());
  return ok;
}

// ---- the mouse between clicks ----

void Controller::HandleMouse(bool force) {
  // A forced call comes from a mode change, not from a new frame, so it must not advance the timer
  // a second time.
  if (!force) m_FireLineTimer += m_Host.RealTimeStep();
  int x = m_CursorX, y = m_CursorY;
  win::GetCursorPos(&x, &y);
  GlideShakeHome(&x, &y);
  const bool moved = force || x != m_CursorX || y != m_CursorY;
  if (m_Captured) return;  // the camera turns; the cursor stays where it was
  // Shift moves the throw's apex, not the pointer.
  if (moved && !force && m_CursorY >= 0 && (ShiftThrowArc(m_CursorY, y) || ShiftAimHeight(m_CursorY, y))) {
    // When Shift turned the vertical movement into a height change, the pointer is put back where
    // it was. Otherwise it would drift, and the next call would measure from the wrong place.
    x = m_CursorX, y = m_CursorY;
    win::SetCursorPos(x, y);
  }
  m_CursorX = x, m_CursorY = y;
  // Any movement cancels a right click that no handler has used yet.
  if (moved && !force) m_RightClick = false;
  // SetMode and PopMode call this with force, also from the code below. Returning here keeps those
  // calls from nesting further.
  if (force) return;
  UpdateUnderSelectedMarker();
  switch (m_Mode) {
    case kModeMove:
    case kModeAim:
    case kModePlace:
    case kModeThrow:
    case kModeLaunch:
    case kModeLink:
      // Pointing past the level's edge: no marker, the default pointer.
      if (m_Host.OnTacticalScreen() && PointerOffLevel()) {
        Push(kModeOffLevel);
        return;
      }
      break;
    case kModeOffLevel:
      // The conditions run from left to right, so PopMode is called only once the pointer is back
      // on the level and off the controls. SetMode follows only if there was nothing to pop.
      if (!PointerOffLevel() && !OverControl() && !PopMode()) SetMode(kModeMove, nullptr, false);
      return;
    default:
      break;
  }
  switch (m_Mode) {
    case kModeOwnActor:
    case kModeTarget:
    case kModeHandToHand:
    case kModeKnife:
      // The floor cut-away shows the floor of the man the pointer is on.
      if (ZMonster* s = FindMonsterByGUMID(m_Payload.subject, false)) m_Host.FollowActorFloor(s);
      break;
    case kModeAim: {
      // Nothing to aim with any more (put away, dropped): back to what was before.
      ZMonster* main = MainSelected();
      Item* hands = main ? main->BodyInfo.GetItemInHands() : nullptr;
      // PopMode is part of the condition: it runs only when the weapon is gone, and the move mode
      // is the fallback for an empty stack.
      if ((!hands || hands->Family() != ifWeapon) && !PopMode()) SetMode(kModeMove, nullptr, false);
      break;
    }
    case kModePlace:
      // The mine was put away or laid: the place mode ends.
      if (!MineInHands(MainSelected()) && !PopMode()) SetMode(kModeMove, nullptr, false);
      break;
    case kModeDetonate:
      // The detonator put away (or the actor gone): back to what was before.
      if (!MineControllerInHands(MainSelected()) && !PopMode()) SetMode(kModeMove, nullptr, false);
      break;
    case kModeThrow:
      UpdateThrowArc();
      break;
    case kModeLaunch:
      UpdateLaunchArc();
      break;
    case kModeItemOnCursor:
      UpdateHeldThrowArc();
      break;
    case kModeSweep:
      FollowSweep();
      break;
    case cmInventoryDrag:
      FollowPanels();
      break;
    case kModeMove:
      RefreshPreview();
      break;
    default:
      break;
  }
  // Runs after the switch, so if a mode ended above, the markers updated are those of the mode now
  // active.
  UpdateModeMarkers();
}

// While throwing or launching the arc is wanted at once; with an item on the cursor only when an
// arc has been computed. A captured cursor hides it, since HandleMouse does not update it then.
bool Controller::ShowsThrowArc() const {
  return (m_Mode == kModeThrow || m_Mode == kModeLaunch || (m_Mode == kModeItemOnCursor && !m_ThrowArc.empty())) &&
         !m_Captured;
}

void Controller::StepThrowArc(float real) {
  if (ShowsThrowArc()) StepTrajectoryRibbon(real);
}

void Controller::QueueThrowArc() const {
  if (ShowsThrowArc()) DrawTrajectoryRibbon(m_ThrowArc);
}

// Takes over the system position without the movement checks and mode work of HandleMouse.
void Controller::FollowCursor() {
  if (!m_Captured) win::GetCursorPos(&m_CursorX, &m_CursorY);
}

void Controller::DrawCursor() {
  if (!m_Captured && m_Mode == kModeFrame && m_DragStartX >= 0) {
    // The selection frame between the press and the cursor.
    const int x0 = m_DragStartX, y0 = m_DragStartY, x1 = m_CursorX, y1 = m_CursorY;
    const std::uint32_t amber = 0xE0E0B040u;
    DrawLine2D(x0, y0, x1, y0, amber, amber);
    DrawLine2D(x1, y0, x1, y1, amber, amber);
    DrawLine2D(x1, y1, x0, y1, amber, amber);
    DrawLine2D(x0, y1, x0, y0, amber, amber);
  }
  DrawContextMenu();
  DrawHeld();
  if (ModelerLink* modeler = TheModelerLink(); modeler && m_Mode == cmGraphDrag && !m_Captured)
    modeler->DrawDragged(m_CursorX, m_CursorY);
  // The game's own pointer on the level; the system one hides meanwhile.
  const bool own = m_Host.OnTacticalScreen() && !m_Captured;
  // The system pointer is switched only when the state changes, not on each frame.
  if (own != m_SystemCursorHidden) {
    win::ShowCursor(!own);
    m_SystemCursorHidden = own;
  }
  if (!own) return;
  int hx = 0, hy = 0;
  // Drawn last, so the pointer lies above the frame, the menu and the held item. A null picture
  // draws nothing, as when the held item itself serves as the pointer.
  if (Texture* t = CursorPicture(&hx, &hy)) UiRender().DrawSprite(t, float(m_CursorX - hx), float(m_CursorY - hy));
}

Texture* Controller::ModeCursor() {
  if (!m_CursorsLoaded) {
    // Set before loading, so a picture that fails to load is not tried again on each frame. The
    // modes below fall back to the default picture instead.
    m_CursorsLoaded = true;
    m_DefaultCursor = UiRender().LoadBmpTexture("Options.sqb", "NewController\\");
    m_HandCursor = UiRender().LoadBmpTexture("Hand.sqb", "NewController\\");
    m_HandSelectCursor = UiRender().LoadBmpTexture("HandSelect.sqb", "NewController\\");
    m_FrameCursor = UiRender().LoadBmpTexture("MultipleSelection.tga", "Controller\\");
    m_TalkCursor = UiRender().LoadTexture("bmp\\HUD\\TalkingCursor.bmp", "", false, 0);
    m_GiveCursor = UiRender().LoadBmpTexture("GiveItem.ifl", "Controller\\");
  }
  switch (m_Mode) {
    case kModeUse:
      return m_HandSelectCursor ? m_HandSelectCursor : m_DefaultCursor;
    case kModeUseTarget:
      return m_HandCursor ? m_HandCursor : m_DefaultCursor;
    case kModeFrame:
      return m_FrameCursor ? m_FrameCursor : m_DefaultCursor;
    case kModeTalk:
      return m_TalkCursor ? m_TalkCursor : m_DefaultCursor;
    case kModeItemOnCursor:
      // The held item is the pointer; over a member near enough, the give sign.
      return m_GiveCursor && GiveTargetUnderCursor() ? m_GiveCursor : nullptr;
    default:
      return m_DefaultCursor;
  }
}
