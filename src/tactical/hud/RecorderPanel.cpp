/*
 * Builds the playback strip's controls once and then, on every drawn frame, brings them back in
 * line with the gameplay recorder, which holds the real state: playing or paused, speed, position
 * and camera switches. Button callbacks and keys change the recorder, and the next UpdateControls
 * copies the result back to the buttons and the speed knob. The free callbacks reach the open
 * panel through gPanel. The arithmetic of knob, label and seeking stands apart in recpanel and
 * needs no panel. Portraits and the background lie outside the control list, so they are drawn,
 * hit and deleted by hand.
 */
#include "tactical/hud/RecorderPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "core/LocalStrings.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "objects/ObjectModels.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/MainHud.h"
#include "ui/ControllerLink.h"
#include "ui/HintPopup.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"

// ---- the panel's arithmetic ----

float recpanel::SpeedOfKnob(float p) {
  // The two branches meet at p = 0.5, where 3.8 * 0.25 + 0.05 gives 1 just as 2 * 0.5 does, so the
  // speed does not jump mid-track. A quarter of the way along gives 3.8 * 0.0625 + 0.05 = 0.2875.
  p = std::clamp(p, 0.0f, 1.0f);
  return p >= 0.5f ? 2.0f * p : 3.8f * p * p + 0.05f;
}

// The inverse of SpeedOfKnob, and the two must be changed together or the knob moves off the
// cursor after a drag. A speed of 0.2875 gives sqrt(0.2375 / 3.8) = 0.25. Speeds under 0.05 stand
// at the left end, those over 2 at the right end, and one that is not finite in the middle.
float recpanel::KnobOfSpeed(float v) {
  if (!std::isfinite(v)) return 0.5f;
  if (v >= 1.0f) return std::min(v / 2.0f, 1.0f);
  return std::sqrt(std::max(v - 0.05f, 0.0f) / 3.8f);
}

std::string recpanel::SpeedLabel(float v) {
  // Tenths of v + 0.05, cut (not rounded): 0.45 shows 0,5X. The small
  // allowance keeps a float just under a tenth from losing it.
  const double tenths = std::floor((double(v) + 0.05) * 10.0 + 1e-4);
  // The limit of 999 tenths ("99,9X") keeps the conversion to int in range and the text inside its
  // buffer; a speed that is not finite shows as 0,0X.
  const int t = std::isfinite(tenths) ? int(std::clamp(tenths, 0.0, 999.0)) : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d,%dX", t / 10, t % 10);
  return text;
}

// The values stand in the order play, pause, stop, slider. While recording only stop works; the
// default case covers idle, where only play does.
recpanel::Controls recpanel::ControlsOf(int state) {
  switch (state) {
    case GamePlayRecorder::kRecording:
      return {false, false, true, false};
    case GamePlayRecorder::kPlaying:
      return {true, true, true, true};
    case GamePlayRecorder::kPaused:
      return {true, false, true, true};
    default:
      return {true, false, false, false};
  }
}

// A linear share of the recording: x = 50 on a bar 200 wide with a total of 120 gives 30. A bar
// without width gives 0 instead of dividing by zero.
float recpanel::TimeAt(float x, float width, float total) { return width > 0 ? x * total / width : 0; }

bool recpanel::MaySeekTo(int state, bool seeking, float time, float now) {
  return !seeking && (state == GamePlayRecorder::kPlaying || state == GamePlayRecorder::kPaused) && time >= now;
}

// ---- the panel ----

namespace {

// Set by the constructor and cleared by the destructor; the callbacks must allow for null.
RecorderPanel* gPanel = nullptr;

constexpr const char* kFolder = "Main\\Multiplayer\\GamePlayRecorder\\";
constexpr std::uint32_t kPanelGreen = 0xff8d9a7eu, kBlack = 0xff000000u;
// The knob's corner on the track (design units).
constexpr float kKnobX = 3.90625f, kKnobY = 2.34375f;
// The progress bar (design units).
constexpr float kProgressX = 17.1875f, kProgressY = 529.453125f, kProgressW = 273.4375f, kProgressH = 14.0625f;

int Px(float x) { return int(x * UiScaleX()); }
int Py(float y) { return int(y * UiScaleY()); }

std::string Picture(const char* name) { return std::string(kFolder) + name + ".sqb"; }

// A button of the panel with its pressed and disabled pictures.
Control* PanelButton(float x, float y, const char* name, bool toggle) {
  const std::string normal = Picture(name), pressed = Picture((std::string(name) + "_Pressed").c_str()),
                    disabled = Picture((std::string(name) + "_Disabled").c_str());
  auto* c = new Control(Px(x), Py(y), normal.c_str(), pressed.c_str(), nullptr);
  c->m_DisabledPic = UiRender().LoadBmpTexture(disabled.c_str(), "HUD\\");
  c->m_Toggle = toggle ? 1 : 0;
  c->m_OnPress = Control::DefaultPress;
  return c;
}

// Release handlers act only when the mouse is let go over the control.
bool ReleasedOver(Control* c) {
  // The default release runs wherever the cursor is, so a control let go elsewhere is still
  // released; only the caller's own action is dropped.
  Control::DefaultRelease(c);
  ControllerLink& ctl = UiController();
  return c->HitTest(ctl.CursorX(), ctl.CursorY(), false, true) != nullptr;
}

// Play again from the start: the recording's save is loaded, and the
// recording opens (paused) once the level is ready.
void OpenAgain() { TheRecorder().OpenRecording(true); }

void PanelPlayRelease(Control* c) {
  if (!ReleasedOver(c)) return;
  GamePlayRecorder& rec = TheRecorder();
  // Any state but idle has a recording open, so play just resumes it; from idle the recording must
  // be opened again first.
  if (rec.GetState() != GamePlayRecorder::kIdle)
    rec.Resume();
  else
    OpenAgain();
}

void PanelPauseRelease(Control* c) {
  if (!ReleasedOver(c)) return;
  GamePlayRecorder& rec = TheRecorder();
  if (rec.GetState() == GamePlayRecorder::kPlaying)
    rec.Pause();
  else
    rec.Resume();
}

void PanelStopRelease(Control* c) {
  if (ReleasedOver(c)) TheRecorder().Stop(true);
}

void PanelPlayCameraRelease(Control* c) {
  if (ReleasedOver(c)) TheRecorder().m_FollowCamera = c->m_On != 0;
}

void PanelRecordCameraRelease(Control* c) {
  if (ReleasedOver(c)) TheRecorder().m_RecordCamera = c->m_On != 0;
}

void PanelShowAllRelease(Control* c) {
  if (!ReleasedOver(c)) return;
  GamePlayRecorder& rec = TheRecorder();
  // The old value is kept so that the hiding runs only on the change from on to off, not on every
  // release with the switch off.
  const bool was = rec.m_ShowAll;
  rec.m_ShowAll = c->m_On != 0;
  if (was && !rec.m_ShowAll) RecorderPanel::HideUnseenActors();
}

void PanelSaveCameraRelease(Control* c) {
  if (ReleasedOver(c)) TheRecorder().SaveCameraPath();
}

void ProgressPress(Control*) {
  if (gPanel) gPanel->SeekAtCursor();
}

// Keeps in m_UserFlags[1] how far right of the knob's left edge the press took hold, which
// UpdateControls subtracts from the cursor while dragging. With a knob 20 wide at x = 200, a press
// at 207 stores 7 and the knob stays put; a press at 300 stores 10, so the knob's middle jumps to
// the cursor. The offset is held in one byte, hence the limit of 255.
void VelocityPress(Control* c) {
  c->m_Held = 1;
  if (!gPanel) return;
  float kx = 0, ky = 0;
  gPanel->KnobPixel(&kx, &ky);
  const int x = UiController().CursorX();
  // A press beside the knob takes it by its middle.
  const float knobWidth = gPanel->KnobWidth();
  const bool onKnob = x >= int(kx) && x < int(kx + knobWidth);
  c->m_UserFlags[0] = onKnob ? 1 : 0;
  c->m_UserFlags[1] = std::uint8_t(std::clamp(onKnob ? x - int(kx) : int(knobWidth / 2), 0, 255));
}

void VelocityRelease(Control* c) { c->m_Held = 0; }

const char* HintOf(int id) { return GetLocalString(id); }

}  // namespace

RecorderPanel* RecorderPanel::Instance() { return gPanel; }

RecorderPanel::RecorderPanel() {
  m_ScreenNumber = ScreenId::RecorderPanel;
  gPanel = this;
  // The controls must exist before the lines below, which write through m_W without a null check.
  MakeControls();
  GamePlayRecorder& rec = TheRecorder();
  m_W[rwPlayCamera]->m_On = m_W[rwPlayCamera]->m_PressedLook = rec.m_FollowCamera ? 1 : 0;
  m_W[rwRecordCamera]->m_On = m_W[rwRecordCamera]->m_PressedLook = rec.m_RecordCamera ? 1 : 0;
  // Every panel starts with only what the player's side sees.
  rec.m_ShowAll = false;
  // The knob starts at the speed the recorder already has, so opening the panel does not change
  // it.
  m_Knob = recpanel::KnobOfSpeed(rec.Velocity());
}

RecorderPanel::~RecorderPanel() {
  // The portraits and the background are not in m_Controls, so the panel deletes them itself.
  for (LinkButton* l : m_Portraits) delete l;
  delete m_Background;
  // If a newer panel has already put itself in gPanel, the end of this one must not clear it.
  if (gPanel == this) gPanel = nullptr;
}

void RecorderPanel::MakeControls() {
  m_Background = new Control(0, Py(517.2f), Picture("Background").c_str(), nullptr, nullptr);
  struct Row {
    int id;
    float x, y;
    const char* name;
    bool toggle;
    int hint;
    ControlCallback release;
  };
  // Each WidgetId needs a row here, since m_W is filled from this table alone and then used
  // unchecked. Positions are in design units and the hint is a local string's number.
  static constexpr Row kRows[] = {
      {rwPlay, 23.4375f, 561.71875f, "PlayBtn", false, 848, PanelPlayRelease},
      {rwPause, 65.625f, 561.71875f, "PauseBtn", false, 849, PanelPauseRelease},
      {rwStop, 107.8125f, 561.71875f, "StopBtn", false, 850, PanelStopRelease},
      {rwPlayCamera, 395.3125f, 528.125f, "PlayCameraBtn", true, 851, PanelPlayCameraRelease},
      {rwRecordCamera, 424.21875f, 528.125f, "RecordCameraBtn", true, 852, PanelRecordCameraRelease},
      {rwShowAll, 453.125f, 528.125f, "ShowAllBtn", true, 853, PanelShowAllRelease},
      {rwSaveCamera, 394.53125f, 561.71875f, "SaveCameraBtn", false, 854, PanelSaveCameraRelease},
  };
  for (const Row& r : kRows) {
    Control* c = PanelButton(r.x, r.y, r.name, r.toggle);
    c->m_OnRelease = r.release;
    AppendControl(m_Controls, c, true);
    SetControlHint(c, HintOf(r.hint));
    m_W[r.id] = c;
  }
  m_Velocity = new Control(Px(154.6875f), Py(561.71875f), Picture("Velocity").c_str(), nullptr, nullptr);
  m_Velocity->m_OnPress = VelocityPress;
  m_Velocity->m_OnRelease = VelocityRelease;
  AppendControl(m_Controls, m_Velocity, true);
  m_KnobPic = UiRender().LoadBmpTexture(Picture("Pimpa").c_str(), "HUD\\");
  // This control has no picture to take its size from, so its box is set by hand. The minimum of
  // one pixel keeps it hittable and its width fit as a divisor at tiny scales.
  m_Progress = new Control();
  m_Progress->m_X = m_Progress->m_HomeX = Px(kProgressX);
  m_Progress->m_Y = m_Progress->m_HomeY = Py(kProgressY);
  m_Progress->m_Width = std::max(1, Px(kProgressW));
  m_Progress->m_Height = std::max(1, Py(kProgressH));
  m_Progress->m_OnPress = ProgressPress;
  AppendControl(m_Controls, m_Progress, true);
  m_ProgressFill = UiRender().LoadBmpTexture("Main\\Multiplayer\\GamePlayRecorder\\ProgressLineMap.sqb", "HUD\\");
  m_Highlight = UiRender().LoadBmpTexture("Main\\Multiplayer\\GamePlayRecorder\\Highlight.sqb", "HUD\\");
}

float RecorderPanel::KnobWidth() const { return PictureWidth(m_KnobPic); }

void RecorderPanel::KnobPixel(float* x, float* y) const {
  const float knobWidth = KnobWidth();
  // The knob's corner can move over the track's width less the knob and a margin at both ends.
  // With a track of 150, a knob of 20 and a scale of 1 that is 150 - 20 - 7.8125 = 122.1875
  // pixels. A track too short for its knob gives 0, and the knob stays at the left.
  const float travel = std::max(0.0f, float(m_Velocity->m_Width) - knobWidth - 2 * kKnobX * UiScaleX());
  *x = float(m_Velocity->m_X) + kKnobX * UiScaleX() + m_Knob * travel;
  *y = float(m_Velocity->m_Y) + kKnobY * UiScaleY();
}

void RecorderPanel::UpdateControls() {
  GamePlayRecorder& rec = TheRecorder();
  const recpanel::Controls on = recpanel::ControlsOf(rec.GetState());
  m_W[rwPlay]->m_Disabled = !on.play;
  m_W[rwPause]->m_Disabled = !on.pause;
  m_W[rwStop]->m_Disabled = !on.stop;
  m_Velocity->m_Hidden = !on.slider;
  // A slider that vanishes in mid-drag lets go, or the drag would go on when it came back.
  if (!on.slider) m_Velocity->m_Held = 0;
  ControllerLink& ctl = UiController();
  // Both the held flag and the mouse button are asked for, so letting the button go anywhere ends
  // the drag, even if the track's release callback never ran.
  if (m_Velocity->m_Held && ctl.LeftButtonDown()) {
    // The held knob sets the speed.
    const float knobWidth = KnobWidth();
    const float left = float(m_Velocity->m_X) + kKnobX * UiScaleX();
    const float travel = std::max(1.0f, float(m_Velocity->m_Width) - knobWidth - 2 * kKnobX * UiScaleX());
    // KnobPixel solved for the knob's place. With left = 100, travel = 200, the cursor at 207 and
    // a grab offset of 7 it gives (200 - 100) / 200 = 0.5, which is speed 1. Travel is at least 1
    // here because it divides.
    m_Knob = std::clamp((float(ctl.CursorX() - m_Velocity->m_UserFlags[1]) - left) / travel, 0.0f, 1.0f);
    rec.SetVelocity(recpanel::SpeedOfKnob(m_Knob));
  } else {
    m_Velocity->m_Held = 0;
    // Without a drag the knob follows the recorder, so a speed set elsewhere shows on the track
    // too.
    m_Knob = recpanel::KnobOfSpeed(rec.Velocity());
  }
  float time = 0;
  // The bar is grey unless a click at the cursor would seek, so it is also grey whenever the
  // cursor is off it.
  m_Progress->m_Greyed = !HoverTime(&time);
  // The switches follow the recorder's (a key may have clicked them).
  m_W[rwPlayCamera]->m_On = m_W[rwPlayCamera]->m_PressedLook = rec.m_FollowCamera ? 1 : 0;
  m_W[rwRecordCamera]->m_On = m_W[rwRecordCamera]->m_PressedLook = rec.m_RecordCamera ? 1 : 0;
  m_W[rwShowAll]->m_On = m_W[rwShowAll]->m_PressedLook = rec.m_ShowAll ? 1 : 0;
}

// Off the bar *time is left untouched. On the bar it is written even when the answer is false, so
// callers must go by the return value. The right and bottom edges do not belong to the bar.
bool RecorderPanel::HoverTime(float* time) const {
  const GamePlayRecorder& rec = TheRecorder();
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  const Control* a = m_Progress;
  if (x < a->m_X || x >= a->m_X + a->m_Width || y < a->m_Y || y >= a->m_Y + a->m_Height) return false;
  *time = recpanel::TimeAt(float(x - a->m_X), float(a->m_Width), rec.TotalTime());
  return recpanel::MaySeekTo(rec.GetState(), rec.IsSeeking(), *time, rec.PlayPosition());
}

void RecorderPanel::SeekAtCursor() {
  float time = 0;
  // A press on the part already played ends here, since seeking goes forward only.
  if (!HoverTime(&time)) return;
  TheRecorder().SeekTo(time);
}

void RecorderPanel::UpdatePortraits() {
  const std::vector<ZMonster*> members = hud::LocalMembers();
  // Portraits are rebuilt only when the members or their order changed; doing it every frame would
  // throw away buttons that are being pressed. The sizes are compared first, which keeps the index
  // below in range.
  bool same = members.size() == m_Portraits.size();
  for (std::size_t i = 0; same && i < members.size(); ++i) same = m_Portraits[i]->m_Actor == members[i];
  if (same) return;
  for (LinkButton* l : m_Portraits) delete l;
  m_Portraits.clear();
  // Laid out as the tactical screen lays them: down the left edge.
  float y = float(Py(15));
  for (ZMonster* a : members) {
    auto* l = new LinkButton(0, int(y), a);
    l->SetPicture(HudPicture("bmp\\HUD\\Main\\MercFaceFrame.sqb"));
    l->m_Digit = std::uint8_t(m_Portraits.size() + 1);
    l->m_OnPress = Control::DefaultPress;
    l->m_OnRelease = hud::PortraitRelease;
    m_Portraits.push_back(l);
    // Each step is cut to a whole pixel, so the portraits stand at 15, 84 and 153 at a scale of 1.
    y = float(int(y + 69 * UiScaleY()));
  }
}

// Only hides and never shows: actors the local side sees are skipped with their models as they
// are. The weapon model in the hands is separate and has to be hidden along with the body.
void RecorderPanel::HideUnseenActors() {
  if (!gMultiPlayer) return;
  // Without a local side nothing is hidden.
  const int local = gMultiPlayer->LocalSideIndex();
  if (local < 0) return;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side) {
    GameSide* s = gMultiPlayer->Side(side);
    if (!s || side == local) continue;
    for (SafeListIter it(s->m_Members); it.Next();) {
      auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>());
      if (!a || senses::IsSeenByLocalSide(*a)) continue;
      if (a->m_Model) SetModelVisible(a->m_Model, false);
      if (a->InHandsModel) SetModelVisible(a->InHandsModel, false);
    }
  }
}

void RecorderPanel::Draw(float dt) {
  if (m_Hidden || m_PanelHidden) return;
  // The states are refreshed before anything is drawn, so a frame shows the recorder as it is now.
  // After that the order is the layering: portraits, background, controls, knob, highlight,
  // progress, texts, hint.
  UpdateControls();
  UpdatePortraits();
  for (LinkButton* l : m_Portraits) l->Draw(dt);
  UiRenderer& r = UiRender();
  m_Background->Draw(dt);
  Window::Draw(dt);
  if (m_Velocity->IsHidden() == false && m_KnobPic) {
    float kx = 0, ky = 0;
    KnobPixel(&kx, &ky);
    r.DrawSprite(m_KnobPic, kx, ky);
  }
  const GamePlayRecorder& rec = TheRecorder();
  // Stays null while recording, so no button is lit then.
  const Control* lit = nullptr;
  switch (rec.GetState()) {
    case GamePlayRecorder::kIdle:
      lit = m_W[rwStop];
      break;
    case GamePlayRecorder::kPlaying:
      lit = m_W[rwPlay];
      break;
    case GamePlayRecorder::kPaused:
      lit = m_W[rwPause];
      break;
    default:
      break;
  }
  if (lit && m_Highlight) r.DrawSprite(m_Highlight, float(lit->m_X), float(lit->m_Y));
  const float total = rec.TotalTime();
  // A recording without length counts as not begun, which avoids dividing by zero. The share then
  // stretches the fill sideways only.
  const float part = total > 0 ? std::clamp(rec.PlayPosition() / total, 0.0f, 1.0f) : 0.0f;
  if (m_ProgressFill && part > 0)
    r.DrawSpriteScaled(m_ProgressFill, float(m_Progress->m_X), float(m_Progress->m_Y), part, 1.0f);
  DrawTexts();
  if (m_HintPopup) m_HintPopup->Update(dt);
}

void RecorderPanel::DrawTexts() {
  UiRenderer& r = UiRender();
  const GamePlayRecorder& rec = TheRecorder();
  const float sx = UiScaleX(), sy = UiScaleY();
  // Emptied first, so ShownSpeed gives an empty text while the slider is hidden.
  m_SpeedText.clear();
  if (!m_Velocity->IsHidden()) {
    float kx = 0, ky = 0;
    KnobPixel(&kx, &ky);
    m_SpeedText = recpanel::SpeedLabel(rec.Velocity());
    r.DrawText2D(int(kx + 6 * sx), int(ky + 6 * sy), m_SpeedText.c_str(), kPanelGreen, 2);
  }
  // Seconds are cut, not rounded: 75.9 of 130 shows 01:15/02:10.
  const int now = int(rec.PlayPosition()), total = int(rec.TotalTime());
  char times[48];
  std::snprintf(times, sizeof times, "%02d:%02d/%02d:%02d", now / 60, now % 60, total / 60, total % 60);
  m_TimesText = times;
  r.DrawText2D(Px(306), Py(531), times, kBlack, 6);
  if (rec.GetState() != GamePlayRecorder::kIdle && rec.TotalTime() > 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%", int(std::lround(rec.PlayPosition() * 100.0f / rec.TotalTime())));
    const float part = std::clamp(rec.PlayPosition() / rec.TotalTime(), 0.0f, 1.0f);
    const int end = m_Progress->m_X + int(float(m_Progress->m_Width) * part);
    // The percentage ends where the fill ends, but never starts left of the bar. With the bar at
    // 17, the fill's end at 40 and a text 30 wide, 10 would be outside, so 19 is taken at a scale
    // of 1.
    const int x = std::max(end - r.GetTextWidth(percent, 6), m_Progress->m_X + int(2 * sx));
    r.DrawText2D(x, m_Progress->m_Y + int(2 * sy), percent, kPanelGreen, 6);
  }
  float hover = 0;
  if (HoverTime(&hover)) {
    const int t = int(hover);
    const std::string text = FormatLocal(521, nullptr, t / 60, t % 60);
    ControllerLink& ctl = UiController();
    r.DrawText2D(ctl.CursorX() - r.GetTextWidth(text.c_str(), 6) - 2, ctl.CursorY(), text.c_str(), kBlack, 6);
  }
}

Control* RecorderPanel::HitTest(int x, int y, bool useMask, bool boxOnly) {
  if (m_Hidden || m_PanelHidden) return nullptr;
  // Portraits are asked before the panel's own controls, so they win where they overlap.
  for (LinkButton* l : m_Portraits)
    if (!l->IsHidden())
      if (Control* hit = l->HitTest(x, y, useMask, boxOnly)) return hit;
  for (LinkButton* l : hud::HostilePortraits())
    if (Control* hit = l->HitTest(x, y, useMask, boxOnly)) return hit;
  return Window::HitTest(x, y, useMask, boxOnly);
}

// Names as the panel's own the controls that HitTest returns from outside m_Controls. Both walk
// the same two lists, and a list added to one belongs in the other.
bool RecorderPanel::OwnsOutsideControl(const Control* c) const {
  if (std::find(m_Portraits.begin(), m_Portraits.end(), c) != m_Portraits.end()) return true;
  const std::vector<LinkButton*> enemies = hud::HostilePortraits();
  return std::find(enemies.begin(), enemies.end(), c) != enemies.end();
}

// Keys go on working while the panel is put away, as nothing here asks m_PanelHidden; otherwise
// the key that hid it could not bring it back.
bool RecorderPanel::OnKey(InputCode code) {
  if (Window::OnKey(code)) return true;
  const int key = VirtualKey(code);
  GamePlayRecorder& rec = TheRecorder();
  ControllerLink& ctl = UiController();
  switch (key) {
    // Escape leaves playback for good: the recorder is stopped and the match and game marks are
    // cleared before the main menu opens.
    case 27:
      rec.Stop(true);
      if (gMultiPlayer) gMultiPlayer->m_MatchPhase = 0;
      TheHudHost().ClearGameInProgress();
      TheHudHost().OpenMainMenu();
      return true;
    // Space opens, pauses or resumes by state. While recording it does nothing, yet the key still
    // counts as used.
    case 32:
      if (rec.GetState() == GamePlayRecorder::kIdle)
        OpenAgain();
      else if (rec.GetState() == GamePlayRecorder::kPlaying)
        rec.Pause();
      else if (rec.GetState() == GamePlayRecorder::kPaused)
        rec.Resume();
      return true;
    // The letter keys click the button instead of setting the recorder's flag, which leaves the
    // work to the button's callbacks.
    case 'A':
      ctl.ClickWidget(m_W[rwShowAll]);
      return true;
    case 'C':
      ctl.ClickWidget(m_W[rwRecordCamera]);
      return true;
    case 'P':
      ctl.ClickWidget(m_W[rwPlayCamera]);
      return true;
    case 'S':
      ctl.ClickWidget(m_W[rwSaveCamera]);
      return true;
    case 'R':
      rec.m_Repeat = !rec.m_Repeat;
      return true;
    case 106:
      // The world stays on the screen without the panel; the key brings it back.
      m_PanelHidden = !m_PanelHidden;
      return true;
    default:
      return false;
  }
}

namespace {
std::unique_ptr<Window> CreateRecorderPanel() { return std::make_unique<RecorderPanel>(); }
}  // namespace

void RegisterRecorderPanel() { ScreenManager::RegisterScreen(ScreenId::RecorderPanel, &CreateRecorderPanel); }
