/*
 * Connects the controller and the tactical camera with the rest of the game, in both directions.
 * AppControllerHost answers what the controller asks about screens, pockets, ground tiles and the
 * HUD, while the free functions and hooks below carry requests from the shell, actors, effects and
 * senses to the controller and camera. CreateController builds the single controller over the
 * static host and registers it, and FreeController undoes this. CameraUpdate gathers the input and
 * moves the camera, and UpdateViewMatrix must follow it for the move to reach the renderer. The
 * level whose bounds the camera last received is remembered between updates, so that bounds are
 * set again only after a change.
 */
#include "app/AppControllerHooks.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Monster/actions/Trajectory.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/LookAtViews.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppEffectsHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "console/ConsoleVariables.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "platform/d3d/Device.h"
#include "platform/window/Window.h"
#include "render/RenderContext.h"
#include "tactical/camera/CameraShake.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "world/World.h"

namespace win = plat::window;

namespace {

constexpr float kDegrees = kPi / 180.0f;
// Windows virtual key codes: 18 is Alt, handed to the camera update, and 0x5A is the Z key, which
// appends orders while it is held.
constexpr int kVkAlt = 18, kVkPlan = 0x5A;

// What the controller asks of the running game.
class AppControllerHost : public ControllerHost {
 public:
  bool OnTacticalScreen() override {
    return GameState == FrameMode::Tactical && HUDState == ScreenId::MainHud && CurrentCollisionWorld();
  }
  bool InMenus() override { return GameState == FrameMode::Menus; }
  TacticalCamera* Camera() override { return HasTacticalCamera() ? &TheTacticalCamera() : nullptr; }
  // Without a tactical camera the view comes from the renderer, so picking still has a matrix to
  // work with. The four outputs stay untouched when false is returned.
  bool PickView(Matrix4* view, Matrix4* projection, float* width, float* height) override {
    if (!gApp) return false;
    *view = HasTacticalCamera() ? TheTacticalCamera().ViewMatrix() : gRender.view;
    *projection = gApp->m_Projection;
    *width = float(gApp->m_BackBufferWidth);
    *height = float(gApp->m_BackBufferHeight);
    return true;
  }
  bool FastSave() override { return gApp && gApp->FastSave(); }
  bool FastLoad() override { return gApp && gApp->FastLoad(); }
  bool SaveScreenshot(const char* path) override {
    if (!gApp) return false;
    // The capture has to come first: SaveCaptureJpeg receives only a path and writes what was
    // captured here.
    gApp->CaptureBackBuffer(true, false);
    return gApp->SaveCaptureJpeg(path);
  }
  bool PrepareSaveScreen() override {
    // All refusals come before the capture, so a save that is not possible leaves the last
    // captured picture alone.
    if (!gApp || !gApp->CanSave() || !CurrentWorld() || !::LocalSideHasMembers()) return false;
    gApp->CaptureBackBuffer(true, true);
    return true;
  }
  int LocalSide() override { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1; }
  // Holding the key is one way to append; a main selected actor who is already planning appends
  // without it.
  bool AppendOrders() override { return win::IsKeyDown(kVkPlan) || IsMainSelectedPlanning(MainSelected()); }
  std::int64_t FrameNumber() override { return gTimeManager ? gTimeManager->m_FrameCount : 0; }
  float RealTimeStep() override { return gTimeManager ? gTimeManager->m_RealStep : 0; }
  Item* PocketItemAt(Control* c, int x, int y) override {
    // The cast is not checked at run time, so m_Pocket must be null or point to a PocketData. The
    // same rule holds for m_GroundWindow and m_PocketSet below.
    auto* pocket = c ? static_cast<PocketData*>(c->m_Pocket) : nullptr;
    return pocket ? pocket->ItemAt(x, y) : nullptr;
  }
  int PocketTypeOf(ZMonster* a, const Item* item) override {
    // The real inventory is searched before the planning one, so an item found in both reports its
    // real pocket. Either set may be null; -1 means that neither holds the item.
    for (PocketSet* set : {a ? a->Inventory : nullptr, a ? a->m_Queue.m_PlanningInventory : nullptr})
      if (PocketData* p = set ? set->FindPocketOf(item) : nullptr) return p->m_Type;
    return -1;
  }
  MenuTile GroundTileAt(Control* c, int x, int y) override {
    auto* w = c ? static_cast<GroundWindow*>(c->m_GroundWindow) : nullptr;
    GroundTile* t = w ? w->TileAt(x, y, false) : nullptr;
    if (!t) return {};
    // The tile's address travels in the result as an opaque handle, and RunGroundTile casts it
    // back to a GroundTile. Only a pointer obtained this way may be passed there.
    return {t, t->kind, t->item, t->sub != nullptr};
  }
  bool RunGroundTile(Control* c, const void* tile, bool close) override {
    auto* w = c ? static_cast<GroundWindow*>(c->m_GroundWindow) : nullptr;
    return w && w->RunTileEntry(static_cast<const GroundTile*>(tile), close);
  }
  bool HoldsOnPin(ZMonster* a, int pin) override {
    PocketSet* set = a ? a->Inventory : nullptr;
    // The order of the tests matters: the range is checked before Pin is called, and the pin
    // before its items are read. A pin without items counts as not held.
    return set && pin >= 0 && pin < set->PinCount() && set->Pin(pin) && set->Pin(pin)->m_Items;
  }
  // The leading :: picks the free function below; without it this method would call itself without
  // end.
  bool HolsterHandsItem(ZMonster* a, bool testOnly) override { return ::HolsterHandsItem(a, testOnly); }
  Control* TakeAimButton() override {
    MainHud* hud = MainHud::Instance();
    return hud ? hud->Widget(MainHud::hwTakeAimBtn) : nullptr;
  }
  bool PocketSetPanel(Control* c, MenuPanel* out) override {
    auto* set = c ? static_cast<PocketSet*>(c->m_PocketSet) : nullptr;
    if (!set) return false;
    out->kind = set->m_Kind;
    out->quickShown = set->m_AltLayout;
    // The quick panel counts only if it both exists and is allowed at the moment.
    out->hasQuick = set->m_QuickPanel && set->m_QuickPanelAllowed;
    out->tradeScreen = HUDState == ScreenId::Trade;
    return true;
  }
  bool RunPocketSetPanel(Control* c, int what) override {
    auto* set = c ? static_cast<PocketSet*>(c->m_PocketSet) : nullptr;
    if (!set) return false;
    // The values of what are 0 for the alternative layout, 1 for the main layout and 2 for
    // starting a drag. Any other value does nothing and returns false.
    if (what == 0) set->UseAltLayout(true);
    if (what == 1) set->UseMainLayout(true);
    if (what == 2) {
      // A drag is refused while the alternative layout is shown, even if the set is otherwise
      // draggable.
      if (!set->m_Draggable || set->m_AltLayout) return false;
      set->BeginDrag(&UiController());
    }
    return what >= 0 && what <= 2;
  }
  void ToggleFirePanel() override {
    if (MainHud* h = MainHud::Instance()) h->ToggleFireTrigger();
  }
  bool FirePanelShown() override {
    MainHud* h = MainHud::Instance();
    return h && h->IsFireTriggerOpen();
  }
  // The floor cut-away shows the floor of the man under the pointer.
  void FollowActorFloor(ZMonster* actor) override {
    if (World* w = CurrentWorld()) w->SetViewerActor(actor);
  }
  bool HudPanelOpen() override {
    MainHud* h = MainHud::Instance();
    return h && h->HasOpenPanel();
  }
  bool FirePanelMissedAt(int x, int y) override {
    MainHud* h = MainHud::Instance();
    // With the panel closed there is nothing to miss, so the answer is false and not true.
    if (!h || !h->IsFireTriggerOpen()) return false;
    const Control* panel = h->Widget(MainHud::hwFireTriggerBack);
    // Climbs from the control under the point through its parents. Meeting the panel's background
    // on the way means the point lies inside the panel; a point that hits no control at all skips
    // the loop and counts as a miss.
    for (const Control* c = h->HitTest(x, y, true, false); c; c = c->m_Parent)
      if (c == panel) return false;
    return true;
  }
  void HideFirePanel() override {
    if (MainHud* h = MainHud::Instance()) h->CloseFireTrigger(false);
  }
  bool TakeButtonOn() override {
    MainHud* h = MainHud::Instance();
    Control* take = h ? h->Widget(MainHud::hwTakeBtn) : nullptr;
    return take && take->m_On;
  }
  void ClearTakeButton() override {
    MainHud* h = MainHud::Instance();
    if (Control* take = h ? h->Widget(MainHud::hwTakeBtn) : nullptr) take->m_On = take->m_PressedLook = 0;
  }
  bool HudSliding() override {
    MainHud* h = MainHud::Instance();
    // The slide matters only while the HUD is the current screen; behind another screen an
    // unsettled slide is reported as false.
    return h && ScreenManager::Current() == h && !h->m_Slide.settled;
  }
  void PutHandsItemAgain(ZMonster* a, Item* item) override {
    PocketData* hands = a && a->Inventory ? a->Inventory->FindPocket(ptHands) : nullptr;
    // The item is put back at the cell it already has. The Contains test keeps an item that has
    // meanwhile left the hands from being pulled back into them.
    if (hands && hands->Contains(item)) hands->Put(item, true, item->CellX, item->CellY);
  }
  Item* ItemInPocket(ZMonster* a, int type, int x, int y) override {
    PocketData* p = a && a->Inventory ? a->Inventory->FindPocket(type) : nullptr;
    // Compares only the cell stored in the item, not the area it covers: an item stored at 2,1 is
    // found by 2,1 and not by 3,1, even if it is two cells wide.
    for (Item* i = p ? p->m_Items : nullptr; i; i = i->next)
      if (i->CellX == x && i->CellY == y) return i;
    return nullptr;
  }
};

// Must stay declared before g_controller. The controller is built with a reference to this host,
// and statics of one file are destroyed in reverse order, so the host outlives it.
AppControllerHost g_controllerHost;
std::unique_ptr<Controller> g_controller;
// One shared record, refilled by each successful call of ControllerCameraRecord.
CameraRecord g_cameraRecord;
// The level whose ceiling the camera was last given; forgotten whenever the
// camera's own bounds go back to their defaults (a level left, the camera
// freed), so that the next level there, the same one too, sets them again.
const CollisionWorld* g_cameraBoundsOf = nullptr;
// Compared together with the level's pointer, so a changed highest surface in the same level, or a
// new level at the old address, also renews the bounds.
float g_cameraBoundsTop = 0;

}  // namespace

// The hands item into the first free weapon slot of the doll that may take
// it: left shoulder, right shoulder, neck.
bool HolsterHandsItem(ZMonster* a, bool testOnly) {
  PocketSet* set = a ? a->Inventory : nullptr;
  Item* item = a ? a->BodyInfo.GetItemInHands() : nullptr;
  PocketData* hands = set ? set->FindPocket(ptHands) : nullptr;
  // The item reported by the body must really lie in the hands pocket, since it is removed from
  // there below. A non-null item also proves that the actor is not null, which makes the queue
  // test valid.
  if (!item || !item->This || !hands || !hands->Contains(item) || !a->m_Queue.CanHandleItems()) return false;
  for (int type : {ptShoulderLeft, ptShoulderRight, ptNeck}) {
    PocketData* slot = set->FindPocket(type);
    // A slot is passed over if it is occupied, does not take this item or has no free place at its
    // first cell. With the left shoulder occupied, for example, the right shoulder is tried next.
    if (!slot || slot->m_Items || !slot->Takes(item) || slot->TestPlace(item, 0, 0) != PlaceTest::kFree) continue;
    // The test answers before anything is moved. The real run can still fail, because PlaceItem
    // may refuse where TestPlace found the cell free.
    if (testOnly) return true;
    // The item leaves the hands before it enters the slot, so it never sits in two pockets at
    // once.
    hands->RemoveItem(item);
    if (slot->PlaceItem(item, 0, 0, false) == item) return true;
    // Refused after all: back into the hands.
    hands->PlaceItem(item, 0, 0, false);
    // A refusal ends the search; the slots after this one are not tried.
    return false;
  }
  return false;
}

// ---- the shell's entries ----

void controller_shell::CreateController() {
  // A second call keeps the existing controller, with its mode and state.
  if (g_controller) return;
  g_controller = std::make_unique<Controller>(g_controllerHost);
  SetTheController(g_controller.get());
  SetUiController(g_controller.get());
}

void controller_shell::FreeController() {
  if (!g_controller) return;
  // Both registered pointers are cleared before the controller is destroyed, so nobody can reach
  // it through them during or after its destruction.
  SetUiController(nullptr);
  SetTheController(nullptr);
  g_controller.reset();
}

// This and the forwarding calls after it, down to ResetCursorPicking, do nothing while no
// controller exists, so they may come before CreateController or after FreeController.
void controller_shell::ControllerSetMode(int mode) {
  if (g_controller) g_controller->SetMode(mode, nullptr, false);
}
void controller_shell::CopySelectedPosition() {
  if (g_controller) g_controller->CopySelectedPosition();
}
void controller_shell::ControllerShutdown() {
  if (g_controller) g_controller->Shutdown();
}
void controller_shell::ControllerSetLastKey(int key) {
  if (g_controller) g_controller->SetHeldKey(key);
}
void controller_shell::ControllerMiddleButton(bool down) {
  if (g_controller) g_controller->OnMiddleButton(down);
}
void controller_shell::ControllerCapture(bool on) {
  if (g_controller) g_controller->CaptureCursor(on);
}
// The tactical frame draws the cursor after the level (its lines would go
// with the level's batches); the other frames after their screens.
void controller_shell::DrawSelectionFrame() {
  if (g_controller && GameState != FrameMode::Tactical) g_controller->DrawCursor();
}
// Does not test GameState as DrawSelectionFrame does. Calling both in a frame that is not tactical
// would draw the cursor twice.
void controller_shell::DrawSelectionOverlays() {
  if (g_controller) g_controller->DrawCursor();
}
void controller_shell::StepThrowArc(float real) {
  if (g_controller) g_controller->StepThrowArc(real);
}
void controller_shell::QueueThrowArc() {
  if (g_controller) g_controller->QueueThrowArc();
}
void controller_shell::CursorPicking() {
  // The point itself is not wanted here, hence the null; the pick is run for what the controller
  // keeps of it, which ForgetPick drops.
  if (g_controller) g_controller->PickWorldPoint(nullptr, 0, false);
}
void controller_shell::ResetCursorPicking() {
  if (g_controller) g_controller->ForgetPick();
}

void controller_shell::FreeTacticalCamera() {
  // The shakes are cleared while the camera still exists.
  TheCameraShake().Clear();
  ::FreeTacticalCamera();
  g_cameraBoundsOf = nullptr;
}

void controller_shell::CameraTurnStart() {
  // The orbit pivot: the point under the cursor, picked afresh.
  if (!g_controller || !::HasTacticalCamera()) return;
  // The cursor is brought up to date first, then the old pick is dropped; otherwise the pivot
  // could come from an earlier position.
  g_controller->FollowCursor();
  g_controller->ForgetPick();
  Vec3 p;
  // If the pick hits nothing, the camera keeps its previous pivot.
  if (g_controller->PickWorldPoint(&p, 0, false)) TheTacticalCamera().m_OrbitPivot = p;
}

void controller_shell::CameraZoom(float amount) {
  if (!g_controller || !::HasTacticalCamera()) return;
  const int mode = g_controller->Mode();
  // Only the listed controller modes allow zooming: mode 5 does, mode 7 does not. Mode 9 zooms
  // just on the three screens named, so on the main HUD it is refused.
  const bool zooms = (mode >= 1 && mode <= 6) || mode == 10 || mode == 13 || mode == 14 || mode == 18 ||
                     (mode >= 20 && mode <= 22) || mode == 24 || mode == 0 ||
                     (mode == 9 && (HUDState == ScreenId::MultiplayerWait || HUDState == ScreenId::TimedMessage ||
                                    HUDState == ScreenId::RecorderPanel));
  if (!zooms) return;
  g_controller->FollowCursor();
  Vec3 p;
  // The zoom needs a target point, so it does nothing when the cursor meets no surface.
  if (g_controller->PickWorldPoint(&p, 0, false)) TheTacticalCamera().ZoomTo(p, amount);
}

// The vertical angle is fixed at 45 degrees and the horizontal one is that angle times the aspect
// ratio: 1920 by 1080 gives 45 * 1.778, or 80 degrees. The max with 1 prevents a division by zero
// when the back buffer has no height. ControllerCameraRecord repeats the formula, so change both
// together.
bool controller_shell::CameraFieldOfView(float* horizontal, float* vertical) {
  if (!::HasTacticalCamera() || !gApp) return false;
  *vertical = kPi / 4;
  *horizontal = kPi / 4 * float(gApp->m_BackBufferWidth) / float(std::max(1, gApp->m_BackBufferHeight));
  return true;
}

void controller_shell::UpdateViewMatrix() {
  if (!::HasTacticalCamera()) return;
  const TacticalCamera& c = TheTacticalCamera();
  gRender.view = c.ViewMatrix();
  gRender.cameraPosition = c.m_Position;
  // The renderer's own copy is updated even without a device; only the device's transform is
  // skipped then.
  if (gRender.device) gRender.device->SetTransform(plat::d3d::D3DTS_VIEW, &gRender.view);
}

bool controller_shell::GetViewMatrix(Matrix4* out) {
  if (!::HasTacticalCamera() || !out) return false;
  *out = TheTacticalCamera().ViewMatrix();
  return true;
}

void controller_shell::ResetCamera() {
  if (::HasTacticalCamera()) TheTacticalCamera().Reset();
  g_cameraBoundsOf = nullptr;
}

bool controller_shell::CameraUpdate(float real) {
  // With no camera to move, the answer is the same as for a camera at rest.
  if (!::HasTacticalCamera() || !gApp) return true;
  TacticalCamera& cam = TheTacticalCamera();
  // A new level sets the camera's ceiling above its highest surface.
  if (CollisionWorld* w = CurrentCollisionWorld(); w && (w != g_cameraBoundsOf || w->m_HighestY != g_cameraBoundsTop)) {
    g_cameraBoundsOf = w;
    g_cameraBoundsTop = w->m_HighestY;
    cam.SetBounds(w->m_HighestY);
    // The camera may stand outside the new bounds, so it is brought inside them before this update
    // moves it.
    cam.ClampSelf();
  }
  CameraFrameInput in;
  in.rightHeld = g_controller && g_controller->RightHeld();
  in.middleHeld = g_controller && g_controller->MiddleHeld();
  // While the console is open or a modal screen is up, the keys belong to them and must not move
  // the camera.
  in.keysTaken = IsConsoleOpen() || ScreenManager::IsModal();
  // The focus test keeps the view from scrolling when the pointer has gone to another window.
  in.edgeScroll = HUDState == ScreenId::MainHud && win::PointerInFocusedWindow();
  in.screenWidth = gApp->m_BackBufferWidth;
  in.screenHeight = gApp->m_BackBufferHeight;
  in.sensitivity = gApp->m_MouseSensitivity;
  in.alternativeControl = gConfig.AlternativeControl != 0;
  in.freeFlight = gConsoleSwitches.FreeCamera;
  int x = 0, y = 0, dx = 0, dy = 0;
  win::GetCursorPos(&x, &y);
  // Both a held button and a captured cursor are required. Otherwise dx and dy stay 0 and the
  // pointer is left where the player put it.
  if ((in.rightHeld || in.middleHeld) && win::IsCursorCaptured()) {
    // The cursor is held at the centre while the camera turns.
    const int cx = in.screenWidth / 2, cy = in.screenHeight / 2;
    // The difference runs from the cursor to the centre, so a move to the right is negative: on a
    // screen 1920 wide, a cursor at 970 gives 960 - 970 = -10.
    dx = cx - x, dy = cy - y;
    // Putting the cursor back makes the next difference start from the centre again. Without this
    // the same offset would be counted in each update and the camera would go on turning.
    win::SetCursorPos(cx, cy);
  }
  const int cursorX = g_controller ? g_controller->CursorX() : x, cursorY = g_controller ? g_controller->CursorY() : y;
  const bool still = cam.Update(real, in, cursorX, cursorY, dx, dy, win::IsKeyDown(kVkAlt));
  // The shake acts on the camera after its regular move. The result was taken before it, so
  // shaking alone does not make a resting camera count as moving.
  TheCameraShake().Step(real, &cam);
  return still;
}

void AppEffectsHooks::ShakeCamera(const Vec3& centre, float amplitude, float duration, int id) {
  // A shake can be requested without a tactical camera; Add then receives null in its place.
  TheCameraShake().Add(centre, amplitude, duration, id, ::HasTacticalCamera() ? &TheTacticalCamera() : nullptr);
}

bool AppEffectsHooks::IsModeSubject(EffItem* item) {
  const Controller* c = TheController();
  return c && c->IsModeSubject(item);
}

bool controller_shell::CameraPathStep(CameraPath* path, float real) {
  // A null path gives false. The option for immediate positioning is read on each step, so a
  // change applies to a path already running.
  return path && path->Step(real, gConfig.PositionCameraImmediately != 0);
}

// ---- what actors ask ----

int AppActorHooks::ControllerMode() { return g_controller ? g_controller->Mode() : -1; }
bool AppActionHooks::ControllerInputLocked() { return g_controller && g_controller->IsLocked(); }
void AppActorHooks::PushControllerMode() {
  if (g_controller) g_controller->PushMode();
}
void AppActorHooks::SetControllerMode(int mode) {
  if (g_controller) g_controller->SetMode(mode, nullptr, false);
}
// An item pushed out of the hands or the equipment falls beside the actor.
void AppActorHooks::DropItemFromCursor(ZMonster* actor, Item* item) {
  if (g_controller) g_controller->DropItemFromCursor(actor, item, false);
}

// The throw cursor's apex: the one Shift set in the throw or held-item mode.
float AppActorHooks::ControllerThrowApex() { return g_controller ? g_controller->ThrowArcParameter() : kNoApexWanted; }

// An order preview computes orders without their side effects.
bool AppActorHooks::ControllerEventsSuppressed() { return ControllerPlanningNow(); }

// The controller's pick and the HUD's hovered pocket and item: both were
// about the selection before.
void AppActorHooks::ClearHoverTarget() {
  if (g_controller) g_controller->ForgetPick();
  if (MainHud* h = MainHud::Instance()) h->ForgetHover();
}

// Kept only while the camera sees him from within 30 m.
void AppActorHooks::RememberSelectionView(ZMonster* actor) {
  if (actor && ::HasTacticalCamera()) actor->m_Perception.RememberSelectionView();
}

bool PickCursorWorldPoint(Vec3* out) {
  if (!g_controller || !out) return false;
  // The controller's cursor is brought up to date before the pick, so the point belongs to where
  // the pointer is now.
  g_controller->FollowCursor();
  return g_controller->PickWorldPoint(out, 0, false);
}

bool TacticalCameraPosition(Vec3* out) {
  // Also requires a loaded collision world, unlike TacticalCameraView, which is content with a
  // camera.
  if (!out || !::HasTacticalCamera() || !CurrentCollisionWorld()) return false;
  *out = TheTacticalCamera().m_Position;
  return true;
}

bool AppActorHooks::PickWorldPoint(Vec3* out) { return PickCursorWorldPoint(out); }
bool AppActorHooks::CameraPosition(Vec3* out) { return TacticalCameraPosition(out); }

// ---- the senses ----

bool ControllerPlanningNow() { return g_controller && g_controller->m_Preview; }
// Without a controller this gives 0, which CameraZoom also treats as a real mode, whereas
// AppActorHooks::ControllerMode gives -1. Use the latter where the two cases must be told apart.
int ControllerModeNow() { return g_controller ? g_controller->Mode() : 0; }

// Fills the shared record and returns its address, or null without a camera or application. The
// next call overwrites the contents, so a caller that needs to keep a view must copy it.
CameraRecord* ControllerCameraRecord() {
  if (!::HasTacticalCamera() || !gApp) return nullptr;
  const TacticalCamera& c = TheTacticalCamera();
  CameraRecord& r = g_cameraRecord;
  r.position = c.m_Position;
  r.angles = Vec3(c.m_Angles.pitch, c.m_Angles.yaw, c.m_Angles.roll);
  r.view = c.ViewMatrix();
  r.fovV = kPi / 4;
  r.fovH = kPi / 4 * float(gApp->m_BackBufferWidth) / float(std::max(1, gApp->m_BackBufferHeight));
  r.viewportWidth = float(gApp->m_BackBufferWidth);
  r.viewportHeight = float(gApp->m_BackBufferHeight);
  // The two diagonal terms of the projection are its horizontal and vertical scale.
  r.projX = gApp->m_Projection.m[0][0];
  r.projY = gApp->m_Projection.m[1][1];
  r.highest = c.m_BoundsMax.y;
  r.boundsMin = c.m_BoundsMin;
  r.boundsMax = c.m_BoundsMax;
  return &r;
}

void SetTacticalCameraView(const Vec3& position, float yawDegrees, float pitchDegrees) {
  TacticalCamera& c = TheTacticalCamera();
  c.SetPosition(position, true);
  CameraAngles a;
  // Yaw has the opposite sign outside the camera: 90 degrees is stored as -pi/2, and
  // TacticalCameraView negates it again on the way out. A value that is not finite becomes 0.
  a.yaw = std::isfinite(yawDegrees) ? -yawDegrees * kDegrees : 0.0f;
  // The finite test is needed besides the clamp, because std::clamp lets a NaN through. Pitch
  // keeps its sign and is limited to the range allowed for the mouse.
  a.pitch = std::clamp(std::isfinite(pitchDegrees) ? pitchDegrees * kDegrees : 0.0f, -TacticalCamera::kMaxMousePitch,
                       TacticalCamera::kMaxMousePitch);
  c.SetAngles(a);
}

bool TacticalCameraView(Vec3* position, float* yawDegrees, float* pitchDegrees) {
  if (!::HasTacticalCamera()) return false;
  const TacticalCamera& c = TheTacticalCamera();
  *position = c.m_Position;
  // Brings the yaw into the range above -180 up to and including 180. The remainder lies strictly
  // between -360 and 360, so one correction is enough: a stored yaw of -1.5 pi gives 270, which
  // becomes -90, and -180 becomes 180.
  float yaw = std::fmod(-c.m_Angles.yaw / kDegrees, 360.0f);
  if (yaw <= -180.0f) yaw += 360.0f;
  if (yaw > 180.0f) yaw -= 360.0f;
  *yawDegrees = yaw;
  *pitchDegrees = c.m_Angles.pitch / kDegrees;
  return true;
}

// Here -1 says that there is no controller to do the teleport.
int AppConsoleHost::TeleportSelected() { return g_controller ? g_controller->TeleportSelected() : -1; }

// Ground items show highlighted while the take key is held or a use mode runs.
bool HighlightGroundItemsNow() {
  const int mode = g_controller ? g_controller->Mode() : -1;
  // The key test does not depend on the controller, so holding the take key highlights the items
  // even when none exists.
  return mode == 13 || mode == kModeUseTarget || win::IsKeyDown(KeyBindings::KeyForAction(BoundAction::Take));
}
