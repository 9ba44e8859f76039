#include "ai/modeler/ParamDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/graph/SubActionData.h"
#include "ui/Control.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/Scroller.h"
#include "ui/UiRender.h"

namespace modeler {

namespace {

constexpr const char* kWrongNumber = "Wrong number. Try to enter again";

bool AskInABox(const char* text) { return MessageBoxWindow::Show(text, mbYes | mbNo) == mbYes; }
ApplyQuestion g_ask = AskInABox;

ActionParamDialog* DialogOf(Control* c) { return c ? static_cast<ActionParamDialog*>(c->m_Owner) : nullptr; }

void OkReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->Ask(ActionParamDialog::rqOk);
}

void CancelReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->Ask(ActionParamDialog::rqCancel);
}

void ToggleReleased(Control* c) {
  Control::DefaultRelease(c);
  if (ActionParamDialog* d = DialogOf(c)) d->TillDefeatedChanged();
}

void TrackReleased(Control* c) {
  Scroller::Release(c);
  if (ActionParamDialog* d = DialogOf(c)) d->TrackChanged(static_cast<Scroller*>(c));
}

int X(float design) { return int(design * UiScaleX()); }
int Y(float design) { return int(design * UiScaleY()); }

}  // namespace

void SetApplyQuestion(ApplyQuestion ask) { g_ask = ask ? ask : AskInABox; }
bool AskApplyChanges() { return g_ask("Apply changes?"); }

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

ActionParamDialog::~ActionParamDialog() {
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) RemoveControl(controls_, *it, true);
}

Control* ActionParamDialog::Add(Control* c) {
  c->m_Owner = this;
  AppendControl(controls_, c, true);
  owned_.push_back(c);
  return c;
}

void ActionParamDialog::Build() {
  background_ = Add(new Control(0, 0, "ActionModeler\\SettingsScreen.bmp", nullptr, nullptr));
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
  auto track = [this](float x, float y, const char* map, const char* thumb, const char* pressed, bool vertical,
                      float lo, float hi, bool whole, float at) {
    auto* s = new Scroller(X(x), Y(y), map, nullptr);
    s->m_Vertical = vertical ? 1 : 0;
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
  switch (copy_->classCode) {
    case graph::sdGo:
    case graph::sdFire: {
      bool shown = true, on = false;
      if (copy_->classCode == graph::sdGo) {
        on = static_cast<graph::SAGoData&>(*copy_).tillDefeated != 0;
      } else {
        const auto* p = dynamic_cast<const graph::ParametrizedAction*>(node_);
        shown = node_->kind == graph::nkParametrized || (p && p->actionType == graph::patFireToMonster);
        on = static_cast<graph::SAFireData&>(*copy_).tillDefeated;
      }
      label_ = Add(new Control(X(5), Y(60), "ActionModeler\\TillDefeatedText.bmp", nullptr, nullptr));
      toggle_ =
          button(5, 90, "ActionModeler\\TillDefeated.bmp", "ActionModeler\\TillDefeated_Pressed.bmp", ToggleReleased);
      toggle_->m_Toggle = 1;
      toggle_->m_On = on ? 1 : 0;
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

void ActionParamDialog::TrackChanged(Scroller* track) {
  if (!track) return;
  if (track == distance_) static_cast<graph::SAGetEnemyData&>(*copy_).neededDist = int(track->m_Pos);
  if (track == role_) static_cast<graph::SAGetEnemyData&>(*copy_).neededRole = int(track->m_Pos);
  if (track == range_) static_cast<graph::SALookAroundData&>(*copy_).range = track->m_Pos;
}

bool ActionParamDialog::Confirm(std::string* why) {
  if (time_ && node_->sa && node_->sa->classCode == graph::sdLookAround) {
    const char* text = time_->Text();
    char* end = nullptr;
    const float t = std::strtof(text, &end);
    // Only a whole reading counts ("2.5 s" or "" is no number).
    while (end && *end == ' ') ++end;
    if (!end || end == text || *end || !std::isfinite(t) || !(t > 0)) {
      if (why) *why = kWrongNumber;
      return false;
    }
    static_cast<graph::SALookAroundData&>(*copy_).time = t;
  }
  return true;
}

void ActionParamDialog::Apply() {
  if (std::unique_ptr<graph::SAData> fresh = copy_->Clone()) node_->sa = std::move(fresh);
}

bool ActionParamDialog::OnKey(InputCode code) {
  if (!time_) return false;
  return time_->OnChar(int(code));
}

}  // namespace modeler
