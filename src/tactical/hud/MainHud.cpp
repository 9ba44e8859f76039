/*
 * Builds the tactical HUD window and keeps it in step with the game. MakeControls turns the widget
 * table into controls reached by id through m_W, and RebuildLinks keeps one portrait per local
 * member. Each Draw first copies the main selected actor's state into the controls through
 * UpdateState, then draws the window, the message log and the loose texts over it. What the HUD
 * needs from the rest of the game it asks of a replaceable HudHost. Enemy portraits live outside
 * the window's own list, so the hit tests at the end look them up separately.
 */
#include "tactical/hud/MainHud.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "core/Colour.h"
#include "core/LocalStrings.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/GraphRun.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "ui/ControllerLink.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/TextList.h"

namespace {

// The latest HUD built: the constructor sets it, and the destructor clears it only if it still
// points to the HUD being destroyed.
MainHud* g_hud = nullptr;
HudHost g_defaultHost;
// Never null, so TheHudHost can hand out a reference without a check.
HudHost* g_host = &g_defaultHost;

// One row of the widget table: design position, pictures, hint.
struct WidgetSpec {
  // Position before scaling; MakeControls multiplies it by the UI scale and rounds to the nearest
  // pixel.
  float x, y;
  // Null only in the pose slider's row, whose pictures MakeControls names itself.
  const char* normal;
  const char* pressed;
  const char* state;  // shown while inactive
  const char* blink;
  int hint;            // local string, -1 none
  BoundAction action;  // its key is named in the hint
  bool toggle;
  // Only the starting value: UpdateState, ShowPauseSigns and others rewrite m_Hidden of several
  // widgets later.
  bool hidden;
  // Becomes the control's m_Disabled flag.
  bool passive;
};

// clang-format off
const WidgetSpec kWidgets[MainHud::kWidgetCount] = {
    {341, 434, "Main\\EnemyPauseMessage.sqb", nullptr, nullptr, nullptr, 179, BoundAction::None, false, true, true},
    {764, 32, "Main\\S_Sign.sqb", nullptr, nullptr, nullptr, 180, BoundAction::None, false, true, false},
    {596, 5, "Main\\LeaveButton.sqb", "Main\\LeaveButton_Sel.sqb", nullptr, "Main\\LeaveButton_Blink.sqb", 190, BoundAction::None, false, true, false},
    {590, 0, "Main\\LeavePanel.sqb", "Main\\LeavePanel.sqb", nullptr, nullptr, -1, BoundAction::None, false, true, false},
    {658, 0, "Main\\MoneyAndTime.sqb", "Main\\MoneyAndTime.sqb", nullptr, nullptr, -1, BoundAction::None, false, false, false},
    {203, 392, "Main\\FireTriggerBack.sqb", nullptr, nullptr, nullptr, 192, BoundAction::None, false, true, false},
    {205, 540, "Main\\FTSnap.sqb", nullptr, nullptr, nullptr, -1, BoundAction::None, false, false, true},
    {205, 540, "Main\\FTSingle.sqb", nullptr, nullptr, nullptr, -1, BoundAction::None, false, false, true},
    {205, 539, "Main\\FireTriggerBtn.sqb", "Main\\FireTriggerBtn_Sel.sqb", "Main\\FireTriggerBtn_Sel.sqb", nullptr, 192, BoundAction::None, true, false, false},
    {205, 573, "Main\\ReloadBtn.sqb", "Main\\ReloadBtn_Dis.sqb", "Main\\ReloadBtn_Sel.sqb", nullptr, 193, BoundAction::None, false, false, false},
    {674, 434, nullptr, nullptr, nullptr, nullptr, 194, BoundAction::None, false, false, false},  // the pose slider
    {372, 444, "Main\\PauseMessage.sqb", "Main\\PauseMessage.sqb", nullptr, "Main\\PauseMessage_Blink.sqb", 195, BoundAction::None, false, true, true},
    {711, 440, "Main\\EndTurnBtn.sqb", "Main\\EndTurnBtn_Sel.sqb", nullptr, "Main\\EndTurnBtn_Blink.sqb", -1, BoundAction::None, false, true, false},
    {711, 440, "Main\\Pause.sqb", "Main\\Pause_Sel.sqb", nullptr, nullptr, 196, BoundAction::Pause, false, false, false},
    {711, 471, "Main\\WaitBtn.sqb", "Main\\WaitBtn_Sel.sqb", nullptr, nullptr, 197, BoundAction::None, false, true, false},
    {711, 471, "Main\\ClearActionBtn.sqb", "Main\\ClearActionBtn_Sel.sqb", nullptr, nullptr, 198, BoundAction::CancelOrders, false, false, false},
    {711.5f, 500, "Main\\TakeBtn.sqb", "Main\\TakeBtn_Sel.sqb", nullptr, nullptr, 199, BoundAction::Take, true, false, false},
    {739, 500, "Main\\InvBtn.sqb", "Main\\InvBtn_Sel.sqb", nullptr, nullptr, 200, BoundAction::Inventory, true, false, false},
    {766, 500, "Main\\CompBtn.sqb", "Main\\CompBtn_Sel.sqb", nullptr, nullptr, 201, BoundAction::Map, false, false, false},
    {711.5f, 527, "Main\\GroundBtn.sqb", "Main\\GroundBtn_Sel.sqb", nullptr, nullptr, 202, BoundAction::GroundItems, true, false, false},
    {739, 527, "Main\\TakeAimBtn.sqb", "Main\\TakeAimBtn_Sel.sqb", nullptr, nullptr, 203, BoundAction::StopCrawling, true, false, false},
    {766, 527, "Main\\AimPointBtn.sqb", "Main\\AimPointBtn_Sel.sqb", nullptr, nullptr, 204, BoundAction::AimPoint, true, false, false},
    {711, 562, "Main\\FOVBtn.sqb", "Main\\FOVBtn_Sel.sqb", nullptr, nullptr, 205, BoundAction::ViewArea, true, false, false},
    {711, 578, "Main\\FOFBtn.sqb", "Main\\FOFBtn_Sel.sqb", nullptr, nullptr, 206, BoundAction::ViewArea, true, false, false},
    {660, 430, "Main\\ActionFrame.sqb", nullptr, nullptr, nullptr, -1, BoundAction::None, false, false, false},
    {0, 538, "Main\\DamageFigure.sqb", nullptr, nullptr, nullptr, 178, BoundAction::None, false, false, false},
    {0, 489, "Main\\AdrenalineBar.sqb", nullptr, nullptr, nullptr, 207, BoundAction::None, false, false, false},
    {0, 434, "Main\\ActionTimeBar.sqb", nullptr, nullptr, nullptr, 208, BoundAction::None, false, false, false},
    {93, 488, "Main\\HealthBar.sqb", nullptr, nullptr, nullptr, 209, BoundAction::None, false, false, false},
    {650, 71, "Main\\LinkBack.sqb", nullptr, nullptr, nullptr, -1, BoundAction::None, false, true, false},
    {205, 539, "Main\\FireTriggerBtn.sqb", "Main\\FireTriggerBtn_Sel.sqb", "Main\\FireTriggerBtn_Dis.sqb", nullptr, 210, BoundAction::None, false, false, false},
};
// clang-format on

int Round(float v) { return int(std::floor(v + 0.5f)); }

const char* BlinkFrame() { return "bmp\\HUD\\Main\\MercFaceFrame.sqb"; }
const char* SelectedFrame() { return "bmp\\HUD\\Main\\SelectedMercFrame.sqb"; }

}  // namespace

HudHost& TheHudHost() { return *g_host; }
// Null brings the default host back. The pointer is kept without ownership, so a host must outlive
// its use here or be replaced first.
void SetHudHost(HudHost* host) { g_host = host ? host : &g_defaultHost; }

// Turns frame time into whole pixels and moves every control of the list by them. At a rate of
// 1000 pixels a second, a frame of 0.0165 s moves 16 pixels and keeps 0.0005 s for the next frame,
// so no motion is lost to rounding.
void SlidePump::Step(ControlLink* list, float dt) {
  // Time spent settled would make the next slide jump in one frame.
  if (settled) return;
  accumulated += dt;
  const int d = int(accumulated * rate);
  // Less than a pixel: the time stays in accumulated and counts in the next frame.
  if (d < 1) return;
  accumulated = std::max(0.0f, accumulated - float(d) / rate);
  // Assumed done until a control reports otherwise. The loop has no early exit, because each
  // control must take its step in this frame.
  settled = 1;
  for (ControlLink* n = list; n; n = n->next)
    if (!n->control->StepSlide(d)) settled = 0;
}

MainHud* MainHud::Instance() { return g_hud; }

// The order matters: MakeControls fills m_W, which the later steps index, and UpdateState comes
// last because it reads most of those controls without a null check.
MainHud::MainHud() {
  const float sx = UiScaleX(), sy = UiScaleY();
  m_InfoText = std::make_unique<TextList>(int(213 * sx), int(277 * sy), int(580 * sx), int(148 * sy), 6);
  m_Slide.rate = 1000.0f * sx;
  m_Multiplayer = IsMultiplayerGame();
  MakeControls();
  if (m_Multiplayer && m_W[hwMoneyAndTime]) {
    RemoveControl(m_Controls, m_W[hwMoneyAndTime], true);
    // The slot must not keep a pointer to the removed plate; DrawMoneyAndTime tests it for null.
    m_W[hwMoneyAndTime] = nullptr;
  }
  g_hud = this;
  gScreenStack.PushCurrent();
  hud::InstallCallbacks(*this);
  RebuildLinks();
  // A slow-motion game keeps the same controls for its pause signs and only swaps their pictures.
  if (m_Multiplayer && TheHudHost().SlowMotionGame()) {
    m_W[hwPauseMessage]->m_Normal = HudPicture("bmp\\HUD\\Main\\SlomoMessage.sqb");
    m_W[hwPauseMessage]->m_BlinkPic = HudPicture("bmp\\HUD\\Main\\SlomoMessage_Blink.sqb");
    m_W[hwEnemyPauseMessage]->SetPicture(HudPicture("bmp\\HUD\\Main\\ElseSlomo.sqb"));
  }
  MakeFireTrigger();
  InstallGauges();
  UpdateState();
}

MainHud::~MainHud() {
  TheHudHost().CloseGroundWindow();
  m_FirePanel.reset();
  m_FireTable.reset();
  for (LinkButton* l : m_Links) RemoveControl(m_Controls, l, true);
  m_Links.clear();
  // A newer HUD may already have put itself in g_hud, and its pointer must survive this one's end.
  if (g_hud == this) g_hud = nullptr;
}

// Creates one control per table row. The row's index is also its id in m_W, so the table's order
// has to match the widget ids.
void MainHud::MakeControls() {
  const float sx = UiScaleX(), sy = UiScaleY();
  for (int i = 0; i < kWidgetCount; ++i) {
    const WidgetSpec& s = kWidgets[i];
    const int x = Round(s.x * sx), y = Round(s.y * sy);
    Control* c = nullptr;
    if (i == hwPoseSlider) {
      m_PoseSlider = new Scroller(x, y, "Main\\PoseSlider.sqb", "Main\\PoseSlider.sqb");
      m_PoseSlider->m_Thumb = m_PoseSlider->m_GrabbedThumb =
          UiRender().LoadBmpTexture("Main\\PoseSliderPimpa.sqb", "HUD\\");
      m_PoseSlider->m_Vertical = 1;
      m_PoseSlider->m_Integer = 1;
      // The positions 0 to 5 are the ones PosePosition returns and PoseOfPosition takes apart
      // again.
      m_PoseSlider->m_Min = 0;
      m_PoseSlider->m_Max = 5;
      m_PoseSlider->m_Pos = 2;
      m_PoseSlider->m_OffsetX = int(-2 * sx);
      m_PoseSlider->m_OffsetY = int(7 * sy);
      m_PoseSlider->UpdateLayout();
      c = m_PoseSlider;
    } else {
      c = new Control(x, y, s.normal, s.pressed, nullptr);
      UiRenderer& r = UiRender();
      if (s.state) c->m_DisabledPic = r.LoadBmpTexture(s.state, "HUD\\");
      if (s.blink) c->m_BlinkPic = r.LoadBmpTexture(s.blink, "HUD\\");
    }
    c->m_Toggle = s.toggle ? 1 : 0;
    c->m_Hidden = s.hidden ? 1 : 0;
    c->m_Disabled = s.passive ? 1 : 0;
    c->m_OnPress = Control::DefaultPress;
    c->m_OnRelease = Control::DefaultRelease;
    // A bound action is passed along with the text so that the hint can name its key.
    if (s.hint >= 0) {
      const char* text = GetLocalString(s.hint, "");
      if (s.action != BoundAction::None)
        SetControlHintAction(c, text, s.action);
      else
        SetControlHint(c, text);
    }
    m_W[i] = c;
  }
  // The later a control stands in the table, the further down it lies: the
  // plates first, the buttons over them.
  for (int i = kWidgetCount - 1; i >= 0; --i) AppendControl(m_Controls, m_W[i], true);
}

LinkButton* MainHud::LinkOf(const ZMonster* actor) const {
  for (LinkButton* l : m_Links)
    if (l->m_Actor == actor) return l;
  return nullptr;
}

// Brings the portraits in line with the local members: drops those of actors who left, reuses the
// ones that remain, makes the missing ones, then lays all of them out again from the top. It can
// be called at any time; hud::DrawPortrait does so when it meets a member without a portrait.
void MainHud::RebuildLinks() {
  std::vector<ZMonster*> members = hud::LocalMembers();
  // Sorting by GUMID keeps each member's place and digit independent of the order LocalMembers
  // returns.
  std::sort(members.begin(), members.end(), [](ZMonster* a, ZMonster* b) { return a->GUMID < b->GUMID; });
  // Links of actors gone from the side go with them.
  for (auto it = m_Links.begin(); it != m_Links.end();) {
    // Only pointers are compared here; the actor behind the link is not read.
    if (std::find(members.begin(), members.end(), static_cast<ZMonster*>((*it)->m_Actor)) == members.end()) {
      RemoveControl(m_Controls, *it, true);
      it = m_Links.erase(it);
    } else {
      ++it;
    }
  }
  const float sy = UiScaleY();
  // Each place is cut to a whole pixel before the next step is added: at a scale of 1.28 the
  // portraits stand at 19, 107 and 195.
  float y0 = float(int(15 * sy));
  ZMonster* main = MainSelected();
  std::vector<LinkButton*> ordered;
  int number = 1;
  for (ZMonster* a : members) {
    LinkButton* l = LinkOf(a);
    if (!l) {
      // The portraits lie over the level at the left, above every other control.
      l = &Add<LinkButton>(0, int(y0), a);
    }
    l->m_X = l->m_HomeX = 0;
    l->m_Y = l->m_HomeY = int(y0);
    y0 = float(int(y0 + 69 * sy));
    l->m_BlinkPic = HudPicture(BlinkFrame());
    l->m_Digit = std::uint8_t(number++);
    l->m_Hidden = 0;
    // The main selected actor and every other selected member get the same frame.
    l->SetPicture(HudPicture(a == main || a->Selected ? SelectedFrame() : BlinkFrame()));
    l->m_OnPress = Control::DefaultPress;
    ordered.push_back(l);
  }
  // Nothing is lost by replacing the list, as links without a member were removed above and each
  // member has added his.
  m_Links = std::move(ordered);
  hud::InstallCallbacks(*this);
}

// Gives the slider position 0 to 5 for a pose and walk type, or -1 where there is none. Pose 2
// with walk type 2 gives 5, and with walk type 5 gives -1. A walk type outside 0 to 7 gives 0 for
// pose 1 and -1 for pose 2, so the tables are not read out of bounds.
int MainHud::PosePosition(int pose, int walkType) {
  static const int kSit[8] = {1, 2, 2, 1, 1, 0, 1, 2}, kStand[8] = {3, 4, 5, 3, 3, -1, 3, 4};
  const bool known = walkType >= 0 && walkType < 8;
  switch (pose) {
    case 0:
      return 0;
    case 1:
      return known ? kSit[walkType] : 0;
    case 2:
      return known ? kStand[walkType] : -1;
    default:
      return -1;
  }
}

// The position the actor will have at the end of his queue, not the present one. With a current
// walk type of 7 and a queued end of pose 2 and walk type 2, the walk type becomes 7 and the
// result is 4 instead of 5.
int MainHud::PlannedPosePosition(const ZMonster& a) {
  int walk = a.m_Queue.GetQueuedEndWalkType();
  // A creeping actor keeps creeping through the planned gait.
  if (a.m_CurWalkType == 6 || a.m_CurWalkType == 7) walk = walk == 0 ? 6 : (walk == 1 || walk == 2) ? 7 : walk;
  return PosePosition(a.m_Queue.GetQueuedEndPose(), walk);
}

// The way back from PosePosition: each position from 0 to 5 yields a pose and walk type that map
// to the same position again, for instance 4 to pose 2 and walk type 1. Positions outside the
// range are clamped, so 9 counts as 5.
void MainHud::PoseOfPosition(int position, int* pose, int* walkType) {
  static const int kPose[6] = {0, 1, 1, 2, 2, 2}, kGait[6] = {0, 0, 1, 0, 1, 2};
  position = std::clamp(position, 0, 5);
  *pose = kPose[position];
  *walkType = kGait[position];
}

// Copies the game's state into the controls. Buttons and the slider are skipped while held, or the
// player's press would be overwritten in the middle. Without a main selected actor everything
// stays as it was.
void MainHud::UpdateState() {
  ZMonster* a = MainSelected();
  if (!a) return;
  HudHost& host = TheHudHost();
  // The leave plate stands while a member is in an exit zone; its button
  // blinks when it comes up.
  Control* leave = m_W[hwLeaveButton];
  Control* plate = m_W[hwLeavePanel];
  // Read before the plate is changed below: the blink must start only on the step from hidden to
  // shown, not be restarted in every frame.
  const bool wasHidden = plate->m_Hidden != 0;
  bool inZone = false;
  // The assignment inside the condition is meant: the loop stops at the first member in a zone,
  // and inZone keeps the last answer.
  for (ZMonster* m : hud::LocalMembers())
    if ((inZone = host.InExitZone(m))) break;
  leave->m_Hidden = plate->m_Hidden = inZone ? 0 : 1;
  if (inZone && wasHidden) {
    leave->m_BlinkTimeLeft = 1.8f;
    leave->m_BlinkPeriod = 0.3f;
  }
  // PlannedPosePosition may return -1, which the slider shows as its lowest position.
  if (m_PoseSlider && !m_PoseSlider->m_Held) m_PoseSlider->m_Pos = float(std::max(0, PlannedPosePosition(*a)));
  Control* aim = m_W[hwTakeAimBtn];
  if (!aim->m_Held) aim->m_On = aim->m_PressedLook = (a->WalkType() == 6 || a->WalkType() == 7) ? 1 : 0;
  // This button shares its place with the clear-orders button and lies over it, so hiding it while
  // the queue holds actions uncovers the other one.
  m_W[hwWaitBtn]->m_Hidden = a->m_Queue.Actions ? 1 : 0;
  // The aim-point button shows the controller's latch (a shot or a right
  // click ends it there).
  Control* aimPoint = m_W[hwAimPointBtn];
  if (!aimPoint->m_Held) {
    const Controller* ctl = TheController();
    aimPoint->m_On = aimPoint->m_PressedLook = ctl && ctl->m_AimPointMode ? 1 : 0;
  }

  const bool open = host.IsInventoryOpen(a);
  Control* fire = m_W[hwFireTriggerBtn];
  Control* action = m_W[hwActionButton];
  Control* reload = m_W[hwReloadBtn];
  // An open inventory hides all five. Once it is closed they are shown again here, and the block
  // below then picks one of the two buttons that share a place.
  for (int id : {hwFireTriggerBtn, hwActionButton, hwReloadBtn, hwFTSnap, hwFTSingle}) m_W[id]->m_Hidden = open;
  if (!open) {
    Item* inHands = a->BodyInfo.GetItemInHands();
    // Empty hands count as no firearm: the action button shows, and reload is greyed.
    const bool firearm = inHands && inHands->Family() == ifWeapon;
    action->m_Hidden = firearm;
    action->m_Greyed = 0;
    fire->m_Hidden = !firearm;
    fire->m_Greyed = !firearm;
    reload->m_Greyed = !firearm;
  }
  Control* inv = m_W[hwInvBtn];
  if (!inv->m_Held) inv->m_On = inv->m_PressedLook = open ? 1 : 0;
  Control* ground = m_W[hwGroundBtn];
  if (!ground->m_Held) ground->m_On = ground->m_PressedLook = host.IsGroundWindowOpen() ? 1 : 0;
  // The overlay outlives this window (it belongs to the level).
  bool sightShown = false, fireShown = false;
  // When there is no overlay state to report, both buttons keep the look they have.
  if (hud::ViewAreaShown(&sightShown, &fireShown)) {
    for (auto [id, on] : {std::pair{hwFOVBtn, sightShown}, std::pair{hwFOFBtn, fireShown}})
      if (!m_W[id]->m_Held) m_W[id]->m_On = m_W[id]->m_PressedLook = on ? 1 : 0;
  }
  // The pause signs are the pause record's (ShowPauseSigns, each frame).
}

// Sets the pause signs: hard brings up the pause message and the end-turn button, main the enemy's
// message.
void MainHud::ShowPauseSigns(bool main, bool hard, float blinkTime, float blinkPeriod) {
  Control* message = m_W[hwPauseMessage];
  Control* endTurn = m_W[hwEndTurnBtn];
  message->m_Hidden = endTurn->m_Hidden = !hard;
  m_W[hwEnemyPauseMessage]->m_Hidden = !main;
  // Called in every frame, so the blink is handed over only when its values change; otherwise each
  // call would reset the time left.
  if (blinkTime == m_PauseBlinkTime && blinkPeriod == m_PauseBlinkPeriod) return;
  m_PauseBlinkTime = blinkTime;
  m_PauseBlinkPeriod = blinkPeriod;
  for (Control* c : {message, endTurn}) {
    c->m_BlinkTimeLeft = blinkTime;
    c->m_BlinkPeriod = blinkPeriod;
    // A blink that ends shows the plain picture at once.
    if (blinkTime <= 0) c->m_BlinkPhase = 0;
  }
}

// Acts as a click on the end-turn button (hard) or the pause button by running that control's own
// press and release handlers in this order, so it does whatever a real click would do.
bool MainHud::ClickPauseControl(bool hard) {
  Control* c = m_W[hard ? hwEndTurnBtn : hwPause];
  if (!c) return false;
  c->m_OnPress(c);
  c->m_OnRelease(c);
  return true;
}

// The same condition under which Draw goes past its early return.
bool MainHud::ShowsPauseSigns() const { return !m_Hidden && MainSelected(); }

void MainHud::ShowSlowMotionSign(bool on) { m_W[hwSSign]->m_Hidden = !on; }

// Queues a text at a position given before scaling. Zero, negative or NaN seconds are turned away
// by the negated test, and longer times are cut to an hour. When the list is full, the oldest text
// makes room.
void MainHud::ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y) {
  if (!text || !(seconds > 0)) return;
  if (m_TimedTexts.size() >= kMaxTimedTexts) m_TimedTexts.erase(m_TimedTexts.begin());
  m_TimedTexts.push_back({text, argb, std::clamp(font, 0, 10), int(float(x) * UiScaleX()), int(float(y) * UiScaleY()),
                          std::min(seconds, 3600.0f)});
}

// True while the fire-trigger plate is up, the main selected actor's inventory is open, or the
// ground window is open.
bool MainHud::HasOpenPanel() const {
  ZMonster* a = MainSelected();
  HudHost& host = TheHudHost();
  return !m_W[hwFireTriggerBack]->m_Hidden || (a && host.IsInventoryOpen(a)) || host.IsGroundWindowOpen();
}

bool MainHud::IsGraphRunShown() const { return hud::GraphRun() != nullptr; }

// Adds the button in the first frame a run is shown and removes it in the first frame without one.
// Clearing the pointer lets the next run get a new button.
void MainHud::ShowGraphRunButton() {
  const bool shown = IsGraphRunShown();
  if (shown && !m_DoneButton) {
    // Over the action frame's corner, while the run lasts.
    m_DoneButton = &Add<Control>(int(700 * UiScaleX()), int(8 * UiScaleY()), "ActionModeler\\Done.bmp",
                                 "ActionModeler\\Done_Pressed.bmp", nullptr);
    m_DoneButton->m_OnPress = Control::DefaultPress;
    // The handler does not remove its own button, which is still in use during the call; that is
    // left to the next ShowGraphRunButton.
    m_DoneButton->m_OnRelease = [](Control* c) {
      Control::DefaultRelease(c);
      hud::GraphRunDone();
    };
  } else if (!shown && m_DoneButton) {
    RemoveControl(m_Controls, m_DoneButton, true);
    m_DoneButton = nullptr;
  }
}

void MainHud::Draw(float dt) {
  // Comes before the early return, so the button also goes when a run ends while the HUD is hidden
  // or nobody is selected.
  ShowGraphRunButton();
  if (m_Hidden || !MainSelected()) return;
  HudHost& host = TheHudHost();
  // Must run before Window::Draw, so that the controls show this frame's state.
  UpdateState();
  host.SinkQuickBar(m_Controls);
  host.FillGroundWindow();
  {
    ControllerLink& ctl = UiController();
    const char* text = nullptr;
    if (Control* panel = host.GroundWindowHintAt(ctl.CursorX(), ctl.CursorY(), &text)) SetControlHint(panel, text);
  }
  DrawConcealment(dt);
  const bool slow = host.SlowMotionGame();
  // An open information window stands over the message log (its title is
  // where the log's lines run).
  const bool logUnder = m_InfoPart && m_InfoPart->Shown();
  // The log is drawn once per frame, either here or after the window. A time step of 0 keeps its
  // clock still in a paused game, except in slow motion, where time still runs.
  if (logUnder) TheConsoleInfo().Draw(host.GamePaused() && !slow ? 0.0f : dt);
  Window::Draw(dt);
  // Slides advance only while the HUD is the current screen; under another one they wait.
  if (ScreenManager::Current() == this) m_Slide.Step(m_Controls, dt);
  if (!logUnder) TheConsoleInfo().Draw(host.GamePaused() && !slow ? 0.0f : dt);
  m_InfoText->Draw(dt);
  if (!m_Multiplayer) {
    DrawMoneyAndTime();
    DrawSpeedText(dt);
  }
  CursorInfo();
  DrawPoseArrow();
  // Reset in each frame, so it is true only when the mark was really drawn. A picture that failed
  // to load is tried again in the next frame of the recording.
  m_MarkShown = false;
  if (TheRecorder().IsRecording()) {
    if (!m_RecordingMark)
      m_RecordingMark = UiRender().LoadBmpTexture("Main\\Multiplayer\\GamePlayRecorder\\Recording.ifl", "HUD\\");
    if (m_RecordingMark) UiRender().DrawSprite(m_RecordingMark, 1, 1);
    m_MarkShown = m_RecordingMark != nullptr;
  }
  DrawPlanningLine();
  // Each text is drawn before its time is taken off, so even a very short one is seen for a frame.
  // erase returns the next element, hence the two ways to step on.
  for (auto it = m_TimedTexts.begin(); it != m_TimedTexts.end();) {
    UiRender().DrawText2D(it->x, it->y, it->text.c_str(), it->argb, it->font);
    it->left -= dt;
    it = it->left <= 0 ? m_TimedTexts.erase(it) : it + 1;
  }
}

// Replaces the whole text; null leaves an empty one.
void MainHud::SetInfoText(const char* text, std::uint32_t argb) {
  m_InfoText->Clear();
  m_InfoText->AddJoined(text ? text : "", nullptr, argb, 0);
}

// Writes both texts within the sizes given; a size of 0 or less leaves that buffer untouched. 7
// hours, 5 minutes and 9.5 seconds give "07:05:09.50", and without a clock time the text is empty.
void HudHost::MoneyAndTime(char* money, int moneySize, char* time, int timeSize) {
  if (moneySize > 0) std::snprintf(money, std::size_t(moneySize), "$ %d", Money());
  if (timeSize <= 0) return;
  int hours = 0, minutes = 0;
  float seconds = 0;
  if (ClockTime(hours, minutes, seconds))
    std::snprintf(time, std::size_t(timeSize), "%.2d:%.2d:%05.2f", hours, minutes, double(seconds));
  else
    time[0] = 0;
}

void MainHud::DrawMoneyAndTime() {
  Control* plate = m_W[hwMoneyAndTime];
  if (!plate) return;
  char money[64], time[64];
  TheHudHost().MoneyAndTime(money, sizeof money, time, sizeof time);
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  const int font = UiScreenWidth() > 800 ? 6 : 0;
  constexpr std::uint32_t kBrass = 0xff94774fu;
  // The height of a fixed "T" centres the line in a strip 10 units high, 8 below the plate's top,
  // so both texts share one y whatever their characters.
  const int y = int(float(int((10 * sy - float(r.GetTextHeight("T", font))) * 0.5f)) + float(plate->m_Y) + 8 * sy);
  // Centres a text in a field: at scale 1, a text 30 wide in the money field of 62 starts (62 -
  // 30) / 2 + 8 = 24 pixels from the plate's left edge.
  auto centred = [&](const char* text, float start, float width) {
    const int x = int(float(int((width - float(r.GetTextWidth(text, font))) * 0.5f)) + start);
    r.DrawText2D(x, y, text, kBrass, font);
  };
  centred(money, float(plate->m_X) + 8 * sx, 62 * sx);
  centred(time, float(plate->m_X) + 78 * sx, 58 * sx);
}

void MainHud::DrawPlanningLine() {
  ZMonster* a = MainSelected();
  if (!a || !a->m_Queue.IsPlanningOrders()) return;
  const int n = hud::PlannedOrderCount(*a);
  std::string text;
  if (n <= 0) {
    text = GetLocalString(973, "No orders planned");
  } else {
    // Chooses between three plural forms: 1 and 21 take 970, 3 and 22 take 971, while 5, 12 and 30
    // take 972.
    const int id = (n >= 10 && n <= 20) ? 972 : n % 10 == 1 ? 970 : (n % 10 >= 2 && n % 10 <= 4) ? 971 : 972;
    text = FormatLocal(id, "%d orders planned", n);
  }
  Control* pm = m_W[hwPauseMessage];
  UiRender().DrawText2D(pm->m_X, pm->m_Y + int(30 * UiScaleY()), text.c_str(), kArgbYellow, 2);
}

// The rehearsed batches that hold an order: each ends in a kind-37 marker;
// the empty first one (planning's own start marker) is no order.
int hud::PlannedOrderCount(const ZMonster& a) {
  int n = 0;
  bool real = false;
  // For marker, move, shot, marker, marker, reload the result is 1: the first marker closes
  // nothing, the second closes the move and the shot, the third is empty, and the reload has no
  // marker after it yet.
  for (const QueuedAction* q = a.m_Queue.m_PlannedList; q; q = q->next) {
    if (q->WType != ActionKind::akDeferred) {
      real = true;
    } else if (real) {
      ++n;
      real = false;
    }
  }
  return n;
}

Control* MainHud::HitTest(int x, int y, bool useMask, bool boxOnly) {
  if (m_Hidden) return nullptr;
  // While controls are sliding, every point answers with the default control, so no click lands on
  // a button in motion.
  if (!m_Slide.settled) return m_Default;
  // The window's own controls go first; an enemy portrait answers only where none of them does.
  if (Control* c = Window::HitTest(x, y, useMask, boxOnly)) return c;
  // The enemies' column at the right: the last portrait that answers wins.
  Control* found = nullptr;
  for (LinkButton* b : hud::HostilePortraits())
    if (Control* c = b->HitTest(x, y, useMask, boxOnly)) found = c;
  return found;
}

// Counts the enemy portraits as part of the HUD's area, but only while the HUD is shown.
bool MainHud::Covers(int x, int y) const {
  if (Window::Covers(x, y)) return true;
  if (m_Hidden) return false;
  for (const LinkButton* b : hud::HostilePortraits())
    if (b->Covers(x, y)) return true;
  return false;
}

// Tells whether a control missing from the window's own list is still the HUD's, which holds for
// the enemy portraits HitTest can return. Only the pointer is compared.
bool MainHud::OwnsOutsideControl(const Control* c) const {
  for (LinkButton* b : hud::HostilePortraits())
    if (b == c) return true;
  return false;
}
