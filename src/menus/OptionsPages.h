// The four option pages (screens 10 to 13) behind one tab strip: System
// (volumes, gamma, shadows, screen size, texture switches), Events (the
// automatic camera's reactions and "AutoCamera.cfg"), Game (difficulty and its
// rules, slow motion, autosaves) and Controls (the key bindings). Every change
// acts on the live options at once; Apply writes the file, Close puts back
// the snapshot taken when the page opened (or at the last Apply), OK is
// Apply then Close.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/Options.h"
#include "menus/MenuScreenBase.h"

class KeyBindList;
class Scroller;
class TableList;
class TextList;
class TextWriter;

// ---- rules without a screen ----

// The volume slider: position -10000..0 to hundredths of a decibel and back
// (a logarithmic travel, so the middle of the track is still well heard).
int VolumeFromSliderPosition(float position);
float SliderPositionForVolume(float volume);
// The display's gamma ramp for a GammaValue (clamped to 0..255 first): entry
// i = (i / 256) ^ ((2 - gamma / 255) / 2) x 65536, at most 65535.
void MakeGammaRamp(int gamma, std::uint16_t out[256]);
// Sets the ramp of gConfig.GammaValue on the device; the mark of a changed
// gamma is cleared. GammaChanged: the System page moved the gamma.
void ApplyGammaRamp();
bool GammaChanged();

// "AutoCamera.cfg" as the Events page writes it: for events 1..12 a line
// break, the name and two spaces, then each set flag in the order Pause,
// Select, DrawShortcut, MoveCamera with a blank before and after; "END" last.
inline constexpr int kCameraEvents = 12;
void WriteAutoCameraText(TextWriter& w, const int flags[kCameraEvents + 1]);
bool WriteAutoCameraFile(const char* path, const int flags[kCameraEvents + 1]);

// What Close of the System and Events pages puts back: the options record and
// the camera flags kept with it.
struct OptionsSnapshot {
  Config config;
  int cameraFlags[kCameraEvents + 1] = {};
  void Take();
  void Restore() const;
};

// ---- the pages ----

class OptionsPage : public MenuScreenBase {
 public:
  OptionsPage(ScreenId screen, const char* back, float backX, float backY);
  ~OptionsPage() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  virtual void Apply() = 0;
  virtual void Defaults() = 0;
  virtual void Close() = 0;
  // The text of the description box: the hover hint under the mouse.
  virtual void UpdateDescription();

  Control* m_Tabs[4] = {};
  Control* m_Apply = nullptr;
  Control* m_Defaults = nullptr;
  Control* m_Ok = nullptr;
  Control* m_Close = nullptr;
  Control* m_DescriptionBox = nullptr;
  std::unique_ptr<TextList> m_Description;
  std::string m_DescriptionText;

 protected:
  // A picture control above the page's other controls.
  Control* Add(float x, float y, const char* normal, const char* selected, ControlCallback release,
               bool toggle = false);
  // Ends the construction: the background below everything, no title.
  void Finish();
  void DrawCaption(int stringId, float x, float y, float width);

  std::string m_BackPicture;
  float m_BackX = 0, m_BackY = 0;
};

class OptionsSystemPage : public OptionsPage {
 public:
  OptionsSystemPage();
  void Draw(float dt) override;
  void Apply() override;
  void Defaults() override;
  void Close() override;
  void SetControls();

  Scroller* m_Sliders[4] = {};  // sound effects, music, ambience, gamma
  Control* m_Shadows[4] = {};
  Control* m_Sizes[4] = {};
  Control* m_Highlights = nullptr;
  Control* m_Filtering = nullptr;
  Control* m_HiRes = nullptr;
};

class OptionsEventsPage : public OptionsPage {
 public:
  OptionsEventsPage();
  ~OptionsEventsPage() override;
  void Draw(float dt) override;
  void Apply() override;
  void Defaults() override;
  void Close() override;
  void SyncToggles();

  // Row r (events 1..11): Camera, Select, Pause, ShortCut.
  Control* m_Toggles[11][4] = {};
  std::unique_ptr<TableList> m_Labels;
};

class OptionsGamePage : public OptionsPage {
 public:
  OptionsGamePage();
  ~OptionsGamePage() override;
  void Draw(float dt) override;
  void Apply() override;
  void Defaults() override;
  void Close() override;
  void SetButtons();
  void UpdateDescription() override;
  // The rule row under a screen point, -1 for none.
  int RuleAt(int x, int y) const;

  Control* m_Levels[4] = {};
  Control* m_RuleArea = nullptr;
  Control* m_Slomo = nullptr;
  Control* m_EveryHour = nullptr;
  Control* m_CombatStart = nullptr;
  Control* m_CombatEnd = nullptr;
  Config m_Snapshot;
  int m_LevelAtOpen = 1;
  bool m_Confirmed = false;
};

class OptionsControlsPage : public OptionsPage {
 public:
  OptionsControlsPage();
  bool OnKey(InputCode code) override;
  void OnWheel(float delta) override;
  void Draw(float dt) override;
  void Apply() override;
  void Defaults() override;
  void Close() override;

  KeyBindList* m_List = nullptr;
  Scroller* m_Scroller = nullptr;
};

std::unique_ptr<Window> CreateOptionsSystemPage();
std::unique_ptr<Window> CreateOptionsEventsPage();
std::unique_ptr<Window> CreateOptionsGamePage();
std::unique_ptr<Window> CreateOptionsControlsPage();
