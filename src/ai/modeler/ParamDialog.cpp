/*
 * Edits a node's action data on a private copy, so the node stays as it was until Apply. Open
 * clones the data and Build makes the controls its class code calls for. The control handlers find
 * the dialog through the control's m_Owner and change the copy, while OK and Cancel only leave a
 * request that TakeRequest hands out. The time box is the exception: its text reaches the copy in
 * Confirm, so Confirm has to run before Apply.
 */
#include "ai/modeler/ParamDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ai/graph/SubActionData.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/UiRender.h"

namespace modeler {

namespace {

constexpr const char* kWrongNumber = "Wrong number. Try to enter again";

bool AskInABox(const char* text) { return MessageBoxWindow::Show(text, mbYes | mbNo) == mbYes; }
ApplyQuestion g_ask = AskInABox;

// The cast is unchecked, so the handlers below belong only on controls that went through Add,
// which sets m_Owner to the dialog.
ActionParamDialog* DialogOf(Control* c) { return c ? static_cast<ActionParamDialog*>(c->m_Owner) : nullptr; }

void OkReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->Ask(ActionParamDialog::rqOk);
}

void CancelReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->Ask(ActionParamDialog::rqCancel);
}

// TillDefeatedChanged reads m_On as the default release leaves it, so the order of the two calls
// matters.
void ToggleReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->TillDefeatedChanged();
}

void TrackReleased(Control* c) {
  Scroller::Release(c);
  if (ActionParamDialog* d = DialogOf(c)) d->TrackChanged(static_cast<Scroller*>(c));
}

// A release carries no position, so the cell is found from where the cursor is at that moment.
void FireTableReleased(Control* c) {
  if (ActionParamDialog* d = DialogOf(c)) d->ClickFireTable(UiController().CursorX(), UiController().CursorY());
}

// Rows: the aim kinds the table offers (no actor: every one a rifle has);
// columns after the aim's name: the fire modes.
constexpr int kFireAims[] = {1, 2, 3, 4};
// Indexed by the aim number itself, hence the empty entry 0. A new number in kFireAims needs a
// name at the same index here.
constexpr const char* kAimNames[] = {"", "Snap", "Rough", "Aimed", "Optic"};
constexpr int kFireColumns = 4;

// Design units to screen pixels, the fraction cut off: at a scale of 1.28, X(5) is 6.4 and gives
// 6.
int X(float design) { return int(design * UiScaleX()); }
int Y(float design) { return int(design * UiScaleY()); }

}  // namespace

// Null puts the message box back, so g_ask can be called without a test.
void SetApplyQuestion(ApplyQuestion ask) { g_ask = ask ? ask : AskInABox; }
bool AskApplyChanges() { return g_ask("Apply changes?"); }

// Null when the node has no data or its data gives no clone. The dialog keeps a pointer to the
// node, which must therefore outlive it.
std::unique_ptr<ActionParamDialog> ActionParamDialog::Open(graph::StandartAction& node, ControlLink*& controls) {
  if (!node.sa) return nullptr;
  std::unique_ptr<graph::SAData> copy = node.sa->Clone();
  if (!copy) return nullptr;  // aim data has nothing the player sets
  std::unique_ptr<ActionParamDialog> d(new ActionParamDialog(node, std::move(copy), controls));
  d->Build();
  return d;
}

ActionParamDialog::ActionParamDialog(graph::StandartAction& node, std::unique_ptr<graph::SAData> copy,
                                     ControlLink*& controls)
    : node_(&node), auid_(node.auid), copy_(std::move(copy)), controls_(controls) {}

// Controls leave the shared list in the reverse of the order they were added. The fire table is
// not in that list and goes with its own pointer.
ActionParamDialog::~ActionParamDialog() {
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) RemoveControl(controls_, *it, true);
}

Control* ActionParamDialog::Add(Control* c) {
  c->m_Owner = this;
  AppendControl(controls_, c, true);
  owned_.push_back(c);
  return c;
}

// Controls that the data's class does not call for are not created, which is why the other methods
// test their members for null first.
void ActionParamDialog::Build() {
  // The plate is drawn to the design's scale (DrawBack); the control only
  // takes the clicks that land on it.
  background_ = Add(new Control());
  backPicture_ = UiRender().LoadBmpTexture("ActionModeler\\SettingsScreen.bmp", "HUD\\");
  background_->m_Width = X(130);
  background_->m_Height = Y(210);
  // Clicks on the plate stop there: nothing under the dialog is pressed.
  background_->m_OnPress = Control::NoAction;
  auto button = [this](float x, float y, const char* normal, const char* pressed, ControlCallback release) {
    Control* b = Add(new Control(X(x), Y(y), normal, pressed, nullptr));
    b->m_OnPress = Control::DefaultPress;
    b->m_OnRelease = release;
    return b;
  };
  ok_ = button(5, 180, "ActionModeler\\OkButton.bmp", "ActionModeler\\OkButton_Pressed.bmp", OkReleased);
  cancel_ =
      button(65, 180, "ActionModeler\\CancelButton.bmp", "ActionModeler\\CancelButton_Pressed.bmp", CancelReleased);
  // Position and size are settled before the layout is computed, and the limits before the
  // position is clamped. A whole track steps by 1, any other by a tenth of its range: 0 to
  // 3.1415927 gives steps of about 0.314.
  auto track = [this](float x, float y, const char* map, const char* thumb, const char* pressed, bool vertical,
                      float lo, float hi, bool whole, float at) {
    auto* s = new Scroller(X(x), Y(y), map, nullptr);
    s->m_Vertical = vertical ? 1 : 0;
    // The track picture stands upright; laid flat, the bar takes it across.
    if (!vertical) std::swap(s->m_Width, s->m_Height);
    s->m_Thumb = UiRender().LoadBmpTexture(thumb, "HUD\\");
    s->m_GrabbedThumb = UiRender().LoadBmpTexture(pressed, "HUD\\");
    s->m_Integer = whole ? 1 : 0;
    s->m_Min = lo;
    s->m_Max = hi;
    s->m_Pos = at;
    s->m_ArrowStep = whole ? 1.0f : (hi - lo) / 10;
    s->ClampPosition();
    s->UpdateLayout();
    s->m_OnRelease = TrackReleased;
    Add(s);
    return s;
  };
  if (copy_->classCode == graph::sdFire) {
    fireFrame_ = Add(new Control(X(5), Y(10), "MMFireType.sqb", nullptr, nullptr));
    // The table takes its size from the frame, so a frame left without a width by its picture gets
    // a fixed one.
    if (fireFrame_->m_Width <= 0) fireFrame_->m_Width = X(120), fireFrame_->m_Height = Y(56);
    fireFrame_->m_OnRelease = FireTableReleased;
    // The columns fill the table: 40 + 4 * 18 = 112 design units, which is the fallback frame's
    // 120 less the 8 taken off below.
    TableColumn columns[1 + kFireColumns];
    columns[0].width = 40 * UiScaleX();
    columns[0].font = 2;
    for (int c = 1; c <= kFireColumns; ++c) {
      columns[c].width = 18 * UiScaleX();
      columns[c].align = 1;
      columns[c].font = 2;
    }
    fireTable_ =
        std::make_unique<TableList>(1 + kFireColumns, columns, fireFrame_->m_Width - X(8), fireFrame_->m_Height - Y(4),
                                    fireFrame_->m_X + X(4), fireFrame_->m_Y + Y(2));
    fireTable_->SetRowHeight(12 * UiScaleY());
    FillFireTable();
  }
  switch (copy_->classCode) {
    case graph::sdGo:
    case graph::sdFire: {
      bool shown = true, on = false;
      if (copy_->classCode == graph::sdGo) {
        on = static_cast<graph::SAGoData&>(*copy_).tillDefeated != 0;
      } else {
        // For fire data the toggle shows only on a parametrized node or on an action of the
        // fire-to-monster type. Elsewhere it is built but hidden, and the copy keeps its value.
        const auto* p = dynamic_cast<const graph::ParametrizedAction*>(node_);
        shown = node_->kind == graph::nkParametrized || (p && p->actionType == graph::patFireToMonster);
        on = static_cast<graph::SAFireData&>(*copy_).tillDefeated;
      }
      label_ = Add(new Control(X(5), Y(60), "ActionModeler\\TillDefeatedText.bmp", nullptr, nullptr));
      toggle_ =
          button(5, 90, "ActionModeler\\TillDefeated.bmp", "ActionModeler\\TillDefeated_Pressed.bmp", ToggleReleased);
      toggle_->m_Toggle = 1;
      toggle_->m_On = toggle_->m_PressedLook = on ? 1 : 0;  // a toggle shows its state
      if (!shown) {
        label_->Hide();
        toggle_->Hide();
      }
      break;
    }
    case graph::sdGetEnemy: {
      const auto& g = static_cast<graph::SAGetEnemyData&>(*copy_);
      distance_ = track(10, 10, "ActionModeler\\DistanceTrackMap.bmp", "ActionModeler\\DistanceScr.bmp",
                        "ActionModeler\\DistanceScr_Pressed.bmp", true, 0, 3, true, float(g.neededDist));
      role_ = track(70, 10, "ActionModeler\\RoleTrackMap.bmp", "ActionModeler\\RoleScr.bmp",
                    "ActionModeler\\RoleScr_Pressed.bmp", true, -1, 3, true, float(g.neededRole));
      break;
    }
    case graph::sdLookAround: {
      const auto& l = static_cast<graph::SALookAroundData&>(*copy_);
      range_ = track(10, 10, "ActionModeler\\DistanceTrackMap.bmp", "ActionModeler\\DistanceScr.bmp",
                     "ActionModeler\\DistanceScr_Pressed.bmp", false, 0, 3.1415927f, false, l.range);
      range_->m_Y = Y(40);  // the box above it takes the first row
      // The track was laid out at its first height when created, so moving it calls for a second
      // layout.
      range_->UpdateLayout();
      time_ = new EditBox(X(5), Y(10), X(5), Y(4), X(100), "CreateCharHUD\\NickEditor.sqb", "BlinkCursor.ifl", 2,
                          0xffffffffu);
      char text[32];
      std::snprintf(text, sizeof text, "%d", int(l.time));
      time_->SetText(text);
      Add(time_);
      time_->SetFocus(true);
      break;
    }
    default:
      break;
  }
}

// Rows and offeredAims_ are rebuilt together, so a row's index finds its aim. Column c stands for
// burst type c - 1: with aim 2 and burst 1, the X lands in row 1, column 2, and row 1 is selected.
// A pair outside the table leaves the selection at -1.
void ActionParamDialog::FillFireTable() {
  if (!fireTable_) return;
  const auto& f = static_cast<const graph::SAFireData&>(*copy_);
  fireTable_->Clear();
  offeredAims_.clear();
  int marked = -1;
  for (int aim : kFireAims) {
    TableCell cells[1 + kFireColumns];
    cells[0] = TableCell(kAimNames[aim]);
    for (int c = 1; c <= kFireColumns; ++c) {
      const bool here = aim == f.aimingType && c - 1 == f.burstType;
      cells[c] = TableCell(here ? "X" : "o");
      if (here) marked = int(offeredAims_.size());
    }
    fireTable_->AddRow(cells, tcNormal);
    offeredAims_.push_back(aim);
  }
  fireTable_->Select(marked);
}

// Row 2, column 3 sets aim 3 and burst 2. A click on the aim's name, column 0, picks burst 0. The
// refill then moves the X to the new cell.
void ActionParamDialog::ClickFireTable(int x, int y) {
  if (!fireTable_) return;
  const int row = fireTable_->HitRow(x, y);
  const int column = fireTable_->HitColumn(x, y);
  if (row < 0 || row >= int(offeredAims_.size()) || column < 0) return;
  auto& f = static_cast<graph::SAFireData&>(*copy_);
  f.aimingType = offeredAims_[std::size_t(row)];
  f.burstType = column > 0 ? column - 1 : 0;
  FillFireTable();
}

void ActionParamDialog::DrawBack() {
  if (backPicture_) UiRender().DrawSpriteScaled(backPicture_, 0, 0, UiScaleX(), UiScaleY());
}

// The table is no control in the shared list, so it is drawn here, and only while its frame is
// visible.
void ActionParamDialog::Draw(float dt) {
  if (fireTable_ && fireFrame_ && !fireFrame_->IsHidden()) fireTable_->Draw(dt);
}

// Reading clears the request, so one click is answered once.
ActionParamDialog::Request ActionParamDialog::TakeRequest() {
  const Request r = request_;
  request_ = rqNone;
  return r;
}

void ActionParamDialog::TillDefeatedChanged() {
  if (!toggle_) return;
  const bool on = toggle_->m_On != 0;
  if (copy_->classCode == graph::sdGo)
    static_cast<graph::SAGoData&>(*copy_).tillDefeated = on ? 1 : 0;
  else if (copy_->classCode == graph::sdFire)
    static_cast<graph::SAFireData&>(*copy_).tillDefeated = on;
}

// The null test must come first: a null track would equal the members of tracks never built, and
// the copy would be cast to the wrong class. Distance and role are stored as whole numbers, the
// range with its fraction.
void ActionParamDialog::TrackChanged(Scroller* track) {
  if (!track) return;
  if (track == distance_) static_cast<graph::SAGetEnemyData&>(*copy_).neededDist = int(track->m_Pos);
  if (track == role_) static_cast<graph::SAGetEnemyData&>(*copy_).neededRole = int(track->m_Pos);
  if (track == range_) static_cast<graph::SALookAroundData&>(*copy_).range = track->m_Pos;
}

// Without a time box there is nothing to check and the answer is true. On a bad number the copy
// keeps its former time, and why, which may be null, receives the message.
bool ActionParamDialog::Confirm(std::string* why) {
  if (time_ && node_->sa && node_->sa->classCode == graph::sdLookAround) {
    const char* text = time_->Text();
    char* end = nullptr;
    const float t = std::strtof(text, &end);
    // Only a whole reading counts ("2.5 s" or "" is no number).
    while (end && *end == ' ') ++end;
    // Spaces after the number are accepted, so "3 " reads as 3. Zero, negative values, "nan" and
    // numbers too large for a float, such as "1e99", are refused.
    if (!end || end == text || *end || !std::isfinite(t) || !(t > 0)) {
      if (why) *why = kWrongNumber;
      return false;
    }
    static_cast<graph::SALookAroundData&>(*copy_).time = t;
  }
  return true;
}

// The node gets a clone of the copy, so later edits in the dialog do not reach it until the next
// Apply. The node's former data is freed here, and pointers into it end with it.
void ActionParamDialog::Apply() {
  if (std::unique_ptr<graph::SAData> fresh = copy_->Clone()) node_->sa = std::move(fresh);
}

// False means the key was not taken, as in every dialog without a time box.
bool ActionParamDialog::OnKey(InputCode code) {
  if (!time_) return false;
  // The box takes every key, wherever the last click went.
  if (!time_->m_Focus) time_->SetFocus(true);
  return time_->OnChar(int(code));
}

}  // namespace modeler
