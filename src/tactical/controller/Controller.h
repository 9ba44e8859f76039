// The tactical input controller: the one object that turns the player's
// mouse and keys into orders on the tactical screen and routes them to the
// controls of every other screen. Everything depends on the current input
// mode (0..27); a mode left only for a while is pushed with its payload on a
// stack and restored by popping it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actions/OrderPreview.h"
#include "core/MathTypes.h"
#include "ui/ControllerLink.h"
#include "ui/InputCode.h"

class Control;
struct ControlLink;
class Texture;
class Item;
class ItemDef;
class GroundItem;
class ZMonster;
class WorldObject;
class TacticalCamera;
struct EffItem;
class CollisionObject;
class MeshObject;
struct ContextActionOrder;

// Modes named by the code that enters them.
enum ControllerMode : int {
  kModeIdle = 0,
  kModeOwnActor = 1,
  kModeMove = 2,
  kModeTarget = 3,
  kModeAim = 4,
  kModePlace = 5,
  kModeDetonate = 6,
  kModePlaceSecond = 7,
  kModeSweep = 8,
  kModeUse = 13,
  kModeThrow = 16,
  kModeLaunch = 17,
  kModeMedikitAim = 18,
  kModeMedikit = 19,
  kModeHandToHand = 24,
  kModeKnife = 25,
  kModeControl = 9,
  kModeUseTarget = 14,
  kModeItemOnCursor = 10,
  kModeMenu = 15,
  kModeFrame = 20,
  kModeTalk = 21,
  kModeOffLevel = 22,
  kModeLink = 23,
  kModePathEnd = 26,
  kModeMeasure = 27,
};

// What lies under the cursor (ClassifyUnderCursor).
enum CursorKind : int {
  ckNothing = 0,
  ckSwitch = 2,
  ckLightSwitch = 3,
  ckPassage = 4,
  ckOwnActor = 5,
  ckHostileActor = 6,
  ckFriendlyActor = 7,
  ckDeadActor = 8,
  ckQuestObject = 9,
};

struct CursorTarget {
  int kind = ckNothing;
  int value = 0;                       // switch index, light group, passage (the level's ladder index)
  ZMonster* actor = nullptr;           // kinds 5..8
  Vec3 point, normal;                  // where the pick met the level object
  const MeshObject* object = nullptr;  // that level object (kinds 2, 3, 4, 9)
  std::string event;                   // kind 9: the quest event its use raises
};

// A tile of the ground window as the context menu sees it (the window lies
// above the controller).
struct MenuTile {
  const void* tile = nullptr;  // the window's tile, for its action
  int kind = 0;                // 1 item, 2 knife, 3 body, 4 car
  Item* item = nullptr;        // kinds 1 and 2
  bool open = false;           // its contents are open beside it
};

// A pocket set's panel as the context menu sees it.
struct MenuPanel {
  int kind = 0;
  bool quickShown = false;  // the set shows its quick layout
  bool hasQuick = false;
  bool tradeScreen = false;
};

// The data of a mode. Actors are kept by GUMID; points and the cursor
// record by value, so that a push and a pop copy them and nothing is shared.
struct ControllerPayload {
  int subject = -1;             // GUMID of the actor the mode is about (modes 1, 3, 19, 21, 24, 25)
  Control* control = nullptr;   // mode 9: the pressed control
  Vec3 start, current;          // modes 7, 8, 27
  bool secondMarker = false;    // modes 2, 23: the disabled sprite shows instead of the path end
  bool ctrlAtEntry = false;     // mode 24
  std::uint8_t savedPause = 0;  // mode 10
  float throwArc = 1000000.0f;
  // Mode 15, the context menu: where it stands, its item and the control it
  // was opened over, and each entry's action index (its text is only shown).
  int menuX = 0, menuY = 0, menuKind = 0;
  Item* menuItem = nullptr;
  MenuTile menuTile;  // kind 2
  Control* menuControl = nullptr;
  std::vector<int> menuActions;
  HeldItem held;                 // mode 10
  std::vector<Control*> panels;  // mode 11: the carried panels, the first leads
  int panelOffsetX = 0, panelOffsetY = 0;
};

struct ModeNode {
  int mode;
  ControllerPayload payload;
};

// What the controller asks of the shell: the screen and game state, the
// camera, the fire-and-forget actions of the global keys.
class ControllerHost {
 public:
  virtual ~ControllerHost() = default;
  // A level is shown on the tactical screen (screen 0, the tactical game state).
  virtual bool OnTacticalScreen() = 0;
  virtual bool InMenus() = 0;
  // The camera (null without a level) and its view for picking.
  virtual TacticalCamera* Camera() = 0;
  virtual bool PickView(Matrix4* view, Matrix4* projection, float* width, float* height) = 0;
  // A full-size picture of the back buffer written as JPEG.
  virtual bool SaveScreenshot(const char* path) = 0;
  // F5: when saving is allowed, a level is loaded and the player's side has
  // members, the game's picture is kept for the save's thumbnail; false: the
  // save screen stays shut.
  virtual bool PrepareSaveScreen() { return false; }
  // The fast-save and fast-load keys (the saves lie above the controller);
  // false when nothing was done.
  virtual bool FastSave() { return false; }
  virtual bool FastLoad() { return false; }
  virtual int LocalSide() = 0;
  // The floor cut-away follows the actor for a while.
  virtual void FollowActorFloor(ZMonster*) {}
  // The selection's speech and the orders' answers (sound).
  virtual void ConfirmOrder(ZMonster*) {}
  virtual void SayImpossible(ZMonster*, int) {}
  // The planning key Z and graph test runs: orders are appended.
  virtual bool AppendOrders() = 0;
  virtual std::int64_t FrameNumber() = 0;
  // The frame's real time step (the arc ribbon's clock).
  virtual float RealTimeStep() { return 0; }
  // The item under the point in a control that shows a pocket (the pockets
  // lie above the controller).
  virtual Item* PocketItemAt(Control* /*control*/, int /*x*/, int /*y*/) { return nullptr; }
  // The type of the actor's pocket that holds the item (-1: none), and the
  // item in the actor's pocket of a type at a cell.
  virtual int PocketTypeOf(ZMonster* /*actor*/, const Item* /*item*/) { return -1; }
  virtual Item* ItemInPocket(ZMonster* /*actor*/, int /*type*/, int /*x*/, int /*y*/) { return nullptr; }
  // An item hangs on the actor's doll pin of that index.
  virtual bool HoldsOnPin(ZMonster* /*actor*/, int /*pin*/) { return false; }
  // The ground window's tile under the point in a control that shows the
  // window (tile null: none), and its menu entries: its contents open (or
  // close), or its item goes into the hands. False when the tile is gone.
  virtual MenuTile GroundTileAt(Control* /*control*/, int /*x*/, int /*y*/) { return {}; }
  virtual bool RunGroundTile(Control* /*control*/, const void* /*tile*/, bool /*close*/) { return false; }
  // The hands item goes into the first free weapon slot of the actor's doll
  // that may take it (left shoulder, right shoulder, neck); testOnly only
  // asks whether one would. False when none does or the actor is busy.
  virtual bool HolsterHandsItem(ZMonster* /*actor*/, bool /*testOnly*/) { return false; }
  // The main HUD's raise-or-lower-weapon button (null without a HUD).
  virtual Control* TakeAimButton() { return nullptr; }
  // The pocket set whose panel the control is (menu subject 3): its kind,
  // whether it shows its quick layout and whether it has one.
  virtual bool PocketSetPanel(Control* /*control*/, MenuPanel* /*out*/) { return false; }
  // 0 the quick layout, 1 the main one, 2 the panel rides the cursor.
  virtual bool RunPocketSetPanel(Control* /*control*/, int /*what*/) { return false; }
  // A panel of the HUD is open (the inventory, the fire-trigger panel ...):
  // an empty weapon is then not reloaded by a click.
  virtual bool HudPanelOpen() { return false; }
  // The HUD's fire-trigger panel opens, or closes when open (the HUD lies
  // above the controller).
  virtual void ToggleFirePanel() {}
  // The panel is shown; the HUD's control at the point is neither the panel
  // nor one of its rows (a click there closes it).
  virtual bool FirePanelShown() { return false; }
  virtual bool FirePanelMissedAt(int /*x*/, int /*y*/) { return false; }
  virtual void HideFirePanel() {}
  // The HUD's pick-up button is held on (by its key or a press); clearing it
  // drops its on-state and pressed look.
  virtual bool TakeButtonOn() { return false; }
  virtual void ClearTakeButton() {}
  // The main HUD is the current screen and its controls still slide in:
  // input waits.
  virtual bool HudSliding() { return false; }
  // The hands pocket puts its item again, so that a change made to it in
  // place goes out to the other players or into the recording.
  virtual void PutHandsItemAgain(ZMonster* /*actor*/, Item* /*item*/) {}
};

class Controller : public ControllerLink {
 public:
  static constexpr std::size_t kMaxStack = 64;

  explicit Controller(ControllerHost& host);
  ~Controller() override;

  // ---- ControllerLink ----
  int CursorX() override { return m_CursorX; }
  int CursorY() override { return m_CursorY; }
  bool LeftButtonDown() override { return m_LeftHeld; }
  bool IsCursorCaptured() override { return m_Captured; }
  int Mode() override { return m_Mode; }
  void SetMode(int mode, void* payload, bool restore) override;
  void PushMode() override;
  bool PopMode() override;
  bool HasSavedModes() override { return !m_Stack.empty(); }
  Control* PayloadControl() override { return m_Payload.control; }
  void ClearPayloadControl() override { m_Payload.control = nullptr; }
  void ClickWidget(Control* c) override;
  Texture* CursorPicture(int* hotX, int* hotY) override;
  HeldItem* CursorItem() override { return m_Mode == kModeItemOnCursor ? &m_Payload.held : nullptr; }
  bool HoldsItem(const Item* item) override;
  void ForgetItem(const Item* item) override;
  void TakeItem(Item* item, Control* source) override;
  bool DropDraggedItem(Control* target) override;
  void StartPanelDrag(std::vector<Control*> panels) override;

  // ---- the item on the cursor ----
  // The control of the list the held item's picture covers most.
  Control* FindDropTarget(ControlLink* list);
  // The held item goes down at the point under the cursor, or to the member
  // under it; false over a control or when nothing was queued.
  bool DropHeldOnWorld();
  // The item the actor picked up from the ground rides the cursor.
  void PickUpToCursor(ZMonster* actor, GroundItem* ground);
  // The grab point at the middle of the held item's picture.
  void CentreHeldItem();

  // Enters the mode with a payload to restore (a pop), or fresh.
  void EnterModeWith(int mode, const ControllerPayload* restore);
  // Saves the current mode and enters another.
  void Push(int mode);
  std::size_t StackDepth() const { return m_Stack.size(); }
  void LockMode(int mode);
  // Locks the mode the controller is in.
  void LockCurrentMode() { LockMode(m_Mode); }
  void Unlock();
  // A mode locked by the game (a scripted scene): no item work meanwhile.
  bool IsLocked() const { return m_Locked; }
  void Shutdown();

  // ---- input from the window procedure ----
  void OnLeftButton(bool down);
  void OnRightButton(bool down);
  void OnMiddleButton(bool down);
  void CaptureCursor(bool on);
  void SetHeldKey(int key) { m_HeldKey = key; }
  bool RightHeld() const { return m_RightHeld; }
  bool MiddleHeld() const { return m_MiddleHeld; }
  // The cursor follows the system cursor (not while captured).
  void FollowCursor();
  // An input event (a button let go also comes as the idle tick's release).
  // Nonzero when consumed.
  int HandleInput(InputCode code);
  // Once a frame (force false) and after every SetMode (force true).
  void HandleMouse(bool force);
  void DrawCursor();
  // The throw's arc ribbon while a throw or launch is aimed: its clock runs
  // with the simulation's real time, the drawing queues it as it stands.
  bool ShowsThrowArc() const;
  void StepThrowArc(float real);
  void QueueThrowArc() const;
  // The menu buttons kick the pointer by minX + [0, maxX - minX) and
  // minY + [0, maxY - minY) pixels; it glides back home over the next frames
  // (at once when the player moves it more than 30 pixels away) and goes
  // straight home when the mode is left or UndoShake is called.
  void ShakeCursor(int minX, int minY, int maxX, int maxY) override;
  void UndoShake();
  bool CursorShaken() const { return m_ShakePending; }

  // ---- picking ----
  // The world point under the cursor; with absolute its y is `height`,
  // else raised by it. Returns whether a surface was hit.
  bool PickWorldPoint(Vec3* out, float height, bool absolute);
  // Forces a new pick on the next call (the camera's orbit pivot).
  void ForgetPick() { m_PickStamp = m_ActorRayStamp = ~0ull; }
  Vec3 PickGroundPoint(const Vec3& point, float height);
  bool ScreenRay(int x, int y, Vec3* from, Vec3* direction);
  ZMonster* OwnActorUnderCursor(int x, int y);
  // `hit` (optional) receives where the ray met the actor's body.
  ZMonster* ActorUnderCursor(int x, int y, bool (*accept)(ZMonster*, void*), void* ctx, Vec3* hit = nullptr);
  // Any side not hostile to the player's (none while force-attack is held).
  ZMonster* NonHostileActorUnderCursor(int x, int y);
  // Another side's actor that the player's side sees or that is visible.
  ZMonster* OtherSideActorUnderCursor(int x, int y, Vec3* hit);
  bool ClassifyUnderCursor(int x, int y, CursorTarget* out);
  // A ground item under the pixel that the squad may pick up (null: none).
  WorldObject* UsableObjectUnderCursor(int x, int y);
  // The point on the screen of a world point; false behind the camera.
  bool ProjectToScreen(const Vec3& p, float* x, float* y);

  // ---- selection ----
  void SelectMemberBySlot(int slot);
  void SelectNextMember();
  void SelectInFrame(int x0, int y0, int x1, int y1);
  // The selected members stand under the cursor (the console's "tele").
  int TeleportSelected();

  // ---- orders ----
  // The selected members walk to the point under the cursor (run: a double click).
  bool OrderMove(bool run);
  // The selected members turn to face the point under the cursor.
  bool OrderTurn();
  // The main selected actor fires at the actor (or at the point under the
  // cursor when there is none); an empty weapon is reloaded instead.
  bool OrderFire(ZMonster* target);
  // The main selected actor walks up to the door (switch object) and uses it.
  bool OrderUseSwitch(const Vec3& hitNormal, int switchIndex);
  // The main selected actor walks up to the light switch and works it (its
  // lamps change over when he gets there).
  bool OrderUseLightSwitch(const Vec3& hitPoint, const Vec3& hitNormal, int switchIndex);
  // Use mode over a passage (a ladder or stair with a mark at each end):
  // the main selected actor walks to its far end, the one with the longer
  // path. False when neither end is reached or in a preview.
  bool OrderPassThrough(int ladder);
  // Alt + click: a side step, a roll or a step back toward the cursor
  // (cornerOnly: only the step round a corner). False when nothing fits.
  bool OrderStanceStep(bool cornerOnly);
  // Aim mode, Alt + click: the step round the corner, then a shot at the
  // point under the cursor. False when no corner step fits.
  bool OrderCornerShot();
  // Aim-point mode: the main selected actor turns and aims at the point
  // under the cursor at the aim height; false outside its aiming arc.
  bool OrderAimAtPoint();
  // The selected (or all) members take the pose and gait.
  void OrderPoseChange(int pose, int walkType, bool allMembers);
  // The item orders of the throw, launch, place, use, medikit,
  // hand-to-hand and knife modes; false when nothing was queued.
  bool OrderThrow();
  bool OrderLaunch();
  bool OrderPlaceItem();
  bool OrderUse();
  // A quest object within reach and sight of the main man raises its event.
  bool UseQuestObject(const CursorTarget& t);
  bool OrderTreat();
  bool OrderHandToHand();
  bool OrderKnifeThrow();
  // Mode 6: every placed charge bound to the detonator in the main actor's
  // hands goes off; never in a preview.
  bool OrderDetonate();
  // Mode 8: the burst swept from the pressed point to the one under the cursor.
  bool OrderFireSweep();
  // A press in the target or aim mode with the full-automatic fire kind:
  // the sweep's line starts there. False when it does not apply.
  bool BeginSweep();
  // The item goes down at the cursor's drop point (withCursor) or beside
  // the actor, or to the member under the cursor within 2 m.
  bool DropItemFromCursor(ZMonster* actor, Item* item, bool withCursor);
  // Mode 21: the main selected actor walks up to the actor under the cursor
  // and talks to it once there (the talk action does both).
  bool OrderTalk();
  // ---- the context menu (mode 15) ----
  // The subject under the cursor for a menu: 1 an item in a pocket, 2 a
  // tile of the ground window (0 none).
  int FindMenuSubject(Item** item, Control** control, MenuTile* tile = nullptr);
  // The entries' action indices of an item's menu for the main selected
  // actor; an item lying in the ground window (fromGround) may be opened.
  // A toolkit's conversion is 1000 + the new definition's index.
  std::vector<int> BuildItemMenu(ZMonster* actor, Item* item, bool fromGround = false);
  // A ground window tile's menu: open or close a container, a body or a car;
  // an item's own menu.
  std::vector<int> BuildTileMenu(ZMonster* actor, const MenuTile& tile);
  // A pocket set's panel: its other layout, or carrying it about.
  static std::vector<int> BuildPanelMenu(const MenuPanel& panel);
  // The entry under the cursor, or -1; the open menu's entries (none
  // outside mode 15).
  int EntryUnderCursor();
  std::vector<int> MenuEntries() const { return m_Mode == kModeMenu ? m_Payload.menuActions : std::vector<int>{}; }
  // The open menu's top left corner (moved inside the screen at its edges).
  int MenuX() const { return m_Payload.menuX; }
  int MenuY() const { return m_Payload.menuY; }
  // Runs the entry under the cursor and closes the menu (recorded while
  // planning).
  void ContextAction();
  // A recorded menu action when the plan runs: the item by its pocket and
  // cell; gone, the rest of the plan is cancelled.
  void ReplayContextAction(ZMonster* a, const ContextActionOrder& order);
  // The action on the item; what came out rides the cursor (a replay: the
  // actor's pending use). True when something changed.
  bool RunMenuAction(ZMonster* a, int action, Item* item, Control* control, bool replay);
  // A ground window tile's own entry (open, close) on the tile the menu was
  // opened over; false when it is gone.
  bool RunTileAction(int action, const MenuTile& tile, Control* control);
  void DrawContextMenu();
  // What the item actions do beyond the item rules (ContextMenu.cpp): what
  // came out goes to the cursor (a replay: the actor's pending use); a trip
  // wire gives up its grenade and is string again; a detonator fires, a camo
  // kit is put on; a magazine is poured into ammunition boxes (the second
  // box returned); a toolkit makes the hands weapon another kind (a magazine
  // it no longer takes returned).
  void GiveOut(ZMonster* a, Item* out, Control* control, bool replay);
  static Item* UntieWire(Item* wire);
  static bool UseItem(ZMonster* a, Item* item);
  static Item* SplitIntoBoxes(Item* clip);
  static Item* ConvertWeapon(ZMonster* a, Item* weapon, ItemDef* to, bool* changed);
  // The world markers of the current mode (ModeMarkers.cpp): the main one
  // (path end, aim, cross, fist), the disabled sign, the ground spot.
  enum MarkerSlot : int { mkMain = 0, mkDisabled = 1, mkSpot = 2, mkNoAmmo = 3, kMarkerSlots = 4 };
  EffItem* ModeMarker(int slot) const;
  // The effect is a marker of the current mode: it outlives a level change
  // (the effects' reset keeps it).
  bool IsModeSubject(const EffItem* item) const;
  // Mode 10: the member under the cursor within 2 m of the main actor, who
  // would be handed the item (the give cursor shows).
  ZMonster* GiveTargetUnderCursor();
  // The ring under the main selected merc follows him (once a tactical frame).
  void UpdateUnderSelectedMarker();
  // The main actor's weapon changed (a reload): the aim height and the aim
  // picture of mode 4, the target marker of mode 3, made again.
  void RefreshAimMarkers();
  // Mode 23, a click on an own actor: the link marker goes over it (one at a time).
  bool PlaceLinkMarker();
  EffItem* LinkMarker() const;
  // The own actor linked in mode 25 (GUMID, -1 for none), also while a
  // control over it holds the mode aside (the HUD's Done button).
  int LinkedActor() const;
  // Mode 4's aim height on entry: the hostile actor's middle under the
  // cursor, else the muzzle's, never closer than 0.2 to the ground.
  float AimHeightOnEntry();
  EffItem* UnderSelectedMarker() const;
  // The main selected actor's position as the frame's simulation left it
  // (copied once a frame after the world tick); the last one stays while
  // nobody is selected. The selection's sounds are placed there.
  void CopySelectedPosition();
  const Vec3& SelectedPosition() const { return m_SelectedPosition; }

  // ---- preview ----
  // Runs the order of the current mode for the main selected actor without
  // leaving a trace and fills the record; cameraMoved blanks it.
  void PreviewOrder(OrderPreview* record, bool cameraMoved);
  const OrderPreview& LastPreview() const { return m_LastPreview; }
  // The preview of the current mode brought up to date (the HUD's cursor
  // info asks every frame, whatever the mode).
  const OrderPreview& RefreshPreview();
  // GUMID of the actor the current mode is about (the hostile one a shot
  // would go to in fire mode), -1 for none.
  int SubjectId() const { return m_Payload.subject; }
  // The arc of a throw from the main actor to the cursor (mode 16).
  const std::vector<Vec3>& ThrowArc() const { return m_ThrowArc; }
  // The apex above the hand the throw of modes 10 and 16 aims for, as Shift
  // set it; 1,000,000 until it did.
  float ThrowArcParameter() const { return m_Payload.throwArc; }

  bool m_Preview = false;
  // The HUD's aim-point button is on: a click in modes 4 and 8 aims at the
  // point instead of firing.
  bool m_AimPointMode = false;
  float m_PreviewPathDelay = 0;
  int m_HeldKey = -1;
  float m_AimHeight = 0;
  // Real seconds since a member's key selected him; his key again within
  // kFireLineRepeat brings the camera to him.
  static constexpr float kFireLineRepeat = 0.5f;
  float m_FireLineTimer = 1000;

 private:
  // A previewed fire chain: its target, aim point and where it would strike.
  void PreviewShot(OrderPreview* record, ZMonster& actor);
  // The input of the current mode: one handler per mode, in a table.
  using ModeInput = int (Controller::*)(InputCode code);
  static constexpr int kModeCount = 28;
  static const ModeInput* ModeInputs();
  int ModeHandler(InputCode code);
  int IdleInput(InputCode code);
  int OwnActorInput(InputCode code);
  int MoveInput(InputCode code);
  int ControlInput(InputCode code);
  int MenuInput(InputCode code);
  int FrameInput(InputCode code);
  int TargetInput(InputCode code);
  int AimInput(InputCode code);
  int UseTargetInput(InputCode code);
  int PlaceSecondInput(InputCode code);
  int UseInput(InputCode code);
  // Modes 5, 6, 16, 17 and 25: a click gives the item's order.
  int ItemModeInput(InputCode code);
  int OffLevelInput(InputCode code);
  // Modes without input of their own: only the pointer over a control.
  int OtherModeInput(InputCode code);
  // Modes 18, 19, 21 and 24: an actor under the cursor is the subject.
  int TargetModeHandler(InputCode code);
  int GlobalAction(InputCode code);
  bool OverControl();
  // On the tactical screen: a press that the HUD's state takes (sliding in,
  // or the fire-trigger panel closed by a press beside it).
  bool HudTakesPress();
  // After a menu action changed the item in place (shared games only).
  void ShareHandsChange(ZMonster* a, Item* item, bool changed);
  bool ChooseHoverMode();
  // A shaken pointer read from the system moves toward home.
  void GlideShakeHome(int* x, int* y);
  // The point under the cursor lies off the level: the pick meets nothing,
  // or its x or z is beyond the level's extent.
  bool PointerOffLevel();
  void RightClickChoice();
  ZMonster* HostileUnderCursor();
  void DragTest();
  void LeaveMode();
  Control* ControlUnderCursor();
  bool Screenshot();
  // The order's answer in speech (sound's), never in a preview.
  void Confirm(int kind, ZMonster* a, const Vec3* target);
  void Refuse(int kind, ZMonster* a);
  void UpdateThrowArc();
  // Shift with the pointer moved up or down in modes 10 and 16 raises or
  // lowers the throw's apex; true when it did (the pointer then stays).
  bool ShiftThrowArc(int previousY, int y);
  // Shift with the pointer moved up or down in modes 4, 8 and 17 raises or
  // lowers the aim height (0..30); true when it did (the pointer then stays).
  bool ShiftAimHeight(int previousY, int y);
  // Mode 17 without a rifle grenade: the launcher's arc to the point under the cursor.
  void UpdateLaunchArc();
  // Shift held with an item on the cursor: the arc it would fly on, put down.
  void UpdateHeldThrowArc();
  // The arc the actor would throw the item on to the target (empty when no
  // throw reaches it), drawn to `end` when given.
  void BuildThrowArc(ZMonster& a, Item* item, const Vec3& target, const Vec3* end);
  bool ItemModeOrder();
  // The pointer picture of the current mode on the level.
  Texture* ModeCursor();
  // Modes 10 and 11 (HeldItem.cpp).
  int HeldItemMode(InputCode code);
  int GraphDragMode(InputCode code);
  int PanelDragMode(InputCode code);
  void LeaveHeldItem();
  int SweepMode(InputCode code);
  void FollowSweep();
  void DrawHeld();
  void FollowPanels();

  ControllerHost& m_Host;
  int m_Mode = -1;
  ControllerPayload m_Payload;
  std::vector<ModeNode> m_Stack;  // back: the top
  int m_CursorX = -1, m_CursorY = -1;
  int m_SavedCursorX = -1, m_SavedCursorY = -1;
  int m_DragStartX = -1, m_DragStartY = -1;
  bool m_ShakePending = false;
  int m_ShakeHomeX = -1, m_ShakeHomeY = -1;
  bool m_MarkersOnly = false;
  bool m_Captured = false;
  bool m_RightClick = false;
  // A press that only closed the fire-trigger panel: its release is no click.
  bool m_LeftSwallowed = false, m_RightSwallowed = false;
  bool m_LeftHeld = false, m_RightHeld = false, m_MiddleHeld = false;
  bool m_Locked = false;
  int m_LockedMode = -1;
  float m_RightAngles[3] = {};
  // The cached world pick: keyed by the cursor and a stamp of the view and frame.
  int m_PickX = 10000, m_PickY = 10000;
  std::uint64_t m_PickStamp = ~0ull;
  Vec3 m_PickPoint, m_PickNormal;
  const void* m_PickOwner = nullptr;  // the level object the pick met, or null
  bool m_PickHit = false;
  // The actor picks' screen ray and how far the level lets it reach, kept
  // as the world pick is (one cursor position, frame and view).
  int m_ActorRayX = 10000, m_ActorRayY = 10000;
  std::uint64_t m_ActorRayStamp = ~0ull;
  const void* m_ActorRayWorld = nullptr;
  bool m_ActorRayOk = false;
  Vec3 m_ActorRayFrom, m_ActorRayDir;
  float m_ActorRayLimit = 0;
  Vec3 m_GroundIn{1000000, 1000000, 1000000}, m_GroundOut;
  int m_ShotSecond = -1;
  OrderPreview m_LastPreview;
  std::vector<Vec3> m_ThrowArc;
  unsigned m_PreviewViewStamp = 0;
  std::int64_t m_PreviewFrame = -1;
  bool m_SystemCursorHidden = false;
  bool m_CursorsLoaded = false;
  Texture* m_TalkCursor = nullptr;
  int m_UnderMarkerId = -1;
  Vec3 m_SelectedPosition;
  Texture *m_MenuTop = nullptr, *m_MenuMedium = nullptr, *m_MenuBottom = nullptr, *m_MenuShader = nullptr;
  bool m_MenuPicturesLoaded = false;
  bool m_MenuPaused = false;
  void OpenContextMenu();
  void SpawnModeMarkers();
  void FreeModeMarkers();
  void UpdateModeMarkers();
  int m_ModeMarkers[kMarkerSlots] = {-1, -1, -1, -1};
  bool m_MarkersPending = false;
  int m_LinkMarkerId = -1;
  // What the aim markers were made for: the main actor's hands and rounds.
  const void* m_AimWeapon = nullptr;
  int m_AimRounds = -1;
  // Another item in the main actor's hands, or more rounds in it, since the
  // aim markers were made.
  bool WeaponReloaded();
  Texture* m_GiveCursor = nullptr;
  Texture *m_DefaultCursor = nullptr, *m_HandCursor = nullptr, *m_HandSelectCursor = nullptr, *m_FrameCursor = nullptr;
};

// The side's living members in the side's list order (the controller's
// orders and the HUD's both walk them).
std::vector<ZMonster*> SideMembers(int side);

Controller* TheController();
void SetTheController(Controller* c);
