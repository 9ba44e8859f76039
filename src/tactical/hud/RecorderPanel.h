// The playback panel (screen 26): a strip along the bottom of the tactical
// view that drives the gameplay recorder while a recording plays: play,
// pause, stop, the playback speed, a seek forward by clicking the progress
// bar, the recorded camera (follow it, record it again, save it) and whether
// every actor is shown. The world goes on being drawn above it.
#pragma once
#include <string>
#include <vector>

#include "ui/Window.h"

class LinkButton;
class ZMonster;

namespace recpanel {

// The playback speed of the knob's place p (0..1) on its track: slow speeds
// get the left half of the track (0.05 at the left end, 1 in the middle), the
// right half goes on straight up to 2.
float SpeedOfKnob(float p);
// Where the knob stands for a speed.
float KnobOfSpeed(float v);
// "1,0X": the speed to a tenth, as the label beside the knob shows it.
std::string SpeedLabel(float v);

// Which controls work in a recorder state (0 idle, 1 recording, 2 playing,
// 3 paused).
struct Controls {
  bool play, pause, stop, slider;
};
Controls ControlsOf(int recorderState);

// The recording's time under a point of the progress bar (x from its left
// edge, of `width`), and whether a click there may seek: forward only, while
// a recording plays or is paused and no seek runs.
float TimeAt(float x, float width, float total);
bool MaySeekTo(int recorderState, bool seeking, float time, float now);

}  // namespace recpanel

class RecorderPanel : public Window {
 public:
  enum WidgetId : int { rwPlay, rwPause, rwStop, rwPlayCamera, rwRecordCamera, rwShowAll, rwSaveCamera, kWidgetCount };

  RecorderPanel();
  ~RecorderPanel() override;

  static RecorderPanel* Instance();
  // Put away (true) or shown again, as its key does: a frame export draws
  // the game without it.
  void HidePanel(bool hidden) { m_PanelHidden = hidden; }
  bool PanelHidden() const { return m_PanelHidden; }

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  Control* HitTest(int x, int y, bool useMask, bool boxOnly) override;
  bool OwnsOutsideControl(const Control* c) const override;

  // The controls' states from the recorder's.
  void UpdateControls();
  Control* Widget(int id) const { return id >= 0 && id < kWidgetCount ? m_W[id] : nullptr; }
  Control* VelocityTrack() const { return m_Velocity; }
  Control* ProgressArea() const { return m_Progress; }
  // The knob's place on its track (0..1) and its top-left pixel.
  float KnobPosition() const { return m_Knob; }
  void KnobPixel(float* x, float* y) const;
  float KnobWidth() const;
  // The label beside the knob, the times and the percentage as last drawn.
  const std::string& ShownSpeed() const { return m_SpeedText; }
  const std::string& ShownTimes() const { return m_TimesText; }
  // The local side's portraits, shown and hit over the panel.
  const std::vector<LinkButton*>& Portraits() const { return m_Portraits; }

  // The ShowAll switch went off: whoever the local side does not see hides again.
  static void HideUnseenActors();
  // Seeks to the time under the cursor (the progress bar's press).
  void SeekAtCursor();
  // The time under the cursor, when a click there would seek to it.
  bool HoverTime(float* time) const;

 private:
  void MakeControls();
  void UpdatePortraits();
  void DrawTexts();

  Control* m_W[kWidgetCount] = {};
  Control* m_Background = nullptr;  // drawn first, not in the control list
  Control* m_Velocity = nullptr;
  Control* m_Progress = nullptr;
  Texture* m_KnobPic = nullptr;
  Texture* m_ProgressFill = nullptr;
  Texture* m_Highlight = nullptr;
  // The panel put away by its key (the screen itself stays open).
  bool m_PanelHidden = false;
  float m_Knob = 0.5f;
  int m_GrabOffset = 0;
  std::string m_SpeedText, m_TimesText;
  std::vector<LinkButton*> m_Portraits;
};

// Screen 26 is built by the screen switch.
void RegisterRecorderPanel();
