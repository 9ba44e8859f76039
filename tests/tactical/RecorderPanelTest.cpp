// The recorder's playback panel: the speed knob's curve and its label, which
// controls work in each recorder state, forward-only seeking on the progress
// bar, the knob dragged with the mouse, and the switches it hands the recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MultiPlayer/Recorder.h"
#include "core/LocalStrings.h"
#include "core/Scrambler.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/BasicController.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

TEST(RecorderPanelSpeed, TheKnobGivesSlowSpeedsTheLeftHalfAndTheLabelCutsToATenth) {
  struct Case {
    float knob, speed;
    const char* label;
  };
  const Case cases[] = {
      {0.0f, 0.05f, "0,1X"}, {0.25f, 0.2875f, "0,3X"}, {0.5f, 1.0f, "1,0X"},
      {0.75f, 1.5f, "1,5X"}, {1.0f, 2.0f, "2,0X"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(recpanel::SpeedOfKnob(c.knob), c.speed, 1e-5f) << c.knob;
    // The knob is placed back where it was for the speed it gave.
    EXPECT_NEAR(recpanel::KnobOfSpeed(c.speed), c.knob, 1e-4f) << c.speed;
    EXPECT_EQ(recpanel::SpeedLabel(c.speed), c.label) << c.speed;
  }
  // Off the track the knob stays at its ends; a speed beyond them puts it there.
  EXPECT_FLOAT_EQ(recpanel::SpeedOfKnob(-1.0f), 0.05f);
  EXPECT_FLOAT_EQ(recpanel::SpeedOfKnob(3.0f), 2.0f);
  EXPECT_FLOAT_EQ(recpanel::KnobOfSpeed(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(recpanel::KnobOfSpeed(5.0f), 1.0f);
  // The label is cut, not rounded: 0.45 + 0.05 shows 0,5X, 0.44 only 0,4X.
  const std::pair<float, const char*> labels[] = {{0.45f, "0,5X"}, {0.44f, "0,4X"}, {1.96f, "2,0X"}, {1.94f, "1,9X"}};
  for (const auto& [speed, label] : labels) EXPECT_EQ(recpanel::SpeedLabel(speed), label) << speed;
}

// The recorder's neighbours: a game that saves a byte, and frames that
// move the playback on (what a seek runs).
class PanelRecorderHooks : public RecorderHooks {
 public:
  bool SaveStartingGame(std::vector<std::uint8_t>& out) override {
    out = {1};
    return true;
  }
  bool RunFrame(float seconds) override {
    TheRecorder().Tick(seconds);
    return true;
  }
  bool CameraPose(Vec3*, Vec3*) override { return false; }
};

constexpr float kTotal = 10.0f;

class RecorderPanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetRecorderHooks(&recorderHooks_);
    const char* pictures[][3] = {{"Background", "800", "83"},      {"PlayBtn", "36", "30"},
                                 {"PauseBtn", "36", "30"},         {"StopBtn", "36", "30"},
                                 {"SaveCameraBtn", "36", "30"},    {"PlayCameraBtn", "26", "26"},
                                 {"RecordCameraBtn", "26", "26"},  {"ShowAllBtn", "26", "26"},
                                 {"Velocity", "226", "26"},        {"Pimpa", "6", "22"},
                                 {"ProgressLineMap", "274", "14"}, {"Highlight", "36", "30"}};
    for (const auto& p : pictures)
      for (const char* look : {"", "_Pressed", "_Disabled"})
        render_.Define(std::string("bmp\\HUD\\Main\\Multiplayer\\GamePlayRecorder\\") + p[0] + look + ".sqb",
                       std::stoi(p[1]), std::stoi(p[2]));
    RegisterRecorderPanel();
    // The demo folder's localised strings (the hints, the time under the cursor).
    std::string text = sqtest::ReadFile(sqtest::SourceDir() / "data" / "game" / "local.txt");
    ASSERT_FALSE(text.empty());
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    sqtest::WriteFile(dir_ / "local.txt", text);
    ASSERT_TRUE(LoadLocalStrings());
  }
  void TearDown() override {
    TheRecorder().Stop(false);
    TheRecorder().ClearQueue();
    TheRecorder().m_RecordCamera = TheRecorder().m_ShowAll = false;
    TheRecorder().m_FollowCamera = true;
    TheRecorder().SetVelocity(1.0f);
    FreeLocalStrings();
    UiTest::TearDown();
    SetRecorderHooks(nullptr);
  }
  // A recording of ten one-second records, opened (paused) on the panel;
  // `beforePanel` runs between the open and the panel's making.
  RecorderPanel& Open(void (*beforePanel)() = nullptr) {
    RecordingFile file;
    file.save = {1};
    for (int i = 0; i < int(kTotal); ++i) {
      Record r;
      r.time = 1.0f;
      r.data = {std::uint8_t(RecordKind::kStart)};
      file.records.push_back(r);
    }
    TheRecorder().OpenRecordingFile(file);
    if (beforePanel) beforePanel();
    ScreenManager::Open(ScreenId::RecorderPanel);
    RecorderPanel* panel = RecorderPanel::Instance();
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  static int Centre(const Control* c, int* y) {
    *y = c->m_Y + c->m_Height / 2;
    return c->m_X + c->m_Width / 2;
  }
  // The pixel of the progress bar that stands for `seconds`.
  static int ProgressX(const RecorderPanel& p, float seconds) {
    const Control* a = p.ProgressArea();
    return a->m_X + int(float(a->m_Width) * seconds / kTotal + 0.5f);
  }

  PanelRecorderHooks recorderHooks_;
};

TEST_F(RecorderPanelTest, ControlsWorkByTheRecordersState) {
  struct Case {
    const char* state;
    void (*reach)();
    bool play, pause, stop, slider;
    int lit;  // the button under the highlight, or -1
  };
  const Case cases[] = {
      {"paused", [] {}, true, false, true, true, RecorderPanel::rwPause},
      {"playing", [] { TheRecorder().Resume(); }, true, true, true, true, RecorderPanel::rwPlay},
      {"idle", [] { TheRecorder().Stop(false); }, true, false, false, false, RecorderPanel::rwStop},
      {"recording", [] { ASSERT_TRUE(TheRecorder().StartRecording()); }, false, false, true, false, -1},
  };
  RecorderPanel& panel = Open();
  for (const Case& c : cases) {
    c.reach();
    render_.draws.clear();
    panel.Draw(0.016f);
    EXPECT_EQ(!panel.Widget(RecorderPanel::rwPlay)->m_Disabled, c.play) << c.state;
    EXPECT_EQ(!panel.Widget(RecorderPanel::rwPause)->m_Disabled, c.pause) << c.state;
    EXPECT_EQ(!panel.Widget(RecorderPanel::rwStop)->m_Disabled, c.stop) << c.state;
    EXPECT_EQ(!panel.VelocityTrack()->IsHidden(), c.slider) << c.state;
    EXPECT_EQ(!panel.ShownSpeed().empty(), c.slider) << c.state;
    // A disabled button is not hit.
    int y = 0;
    const int x = Centre(panel.Widget(RecorderPanel::rwPause), &y);
    EXPECT_EQ(panel.HitTest(x, y, false, true) == panel.Widget(RecorderPanel::rwPause), c.pause) << c.state;
    std::vector<DrawCall> highlights;
    for (const DrawCall& d : render_.Calls("sprite"))
      if (d.what.find("Highlight") != std::string::npos) highlights.push_back(d);
    ASSERT_EQ(highlights.size(), c.lit >= 0 ? 1u : 0u) << c.state;
    if (c.lit >= 0) {
      EXPECT_EQ(int(highlights[0].x), panel.Widget(c.lit)->m_X) << c.state;
      EXPECT_EQ(int(highlights[0].y), panel.Widget(c.lit)->m_Y) << c.state;
    }
  }
}

TEST_F(RecorderPanelTest, TheProgressBarSeeksForwardOnly) {
  RecorderPanel& panel = Open();
  int y = 0;
  Centre(panel.ProgressArea(), &y);
  ClickAt(ProgressX(panel, 6.0f), y);
  EXPECT_NEAR(TheRecorder().PlayPosition(), 6.0f, 0.05f);
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused) << "a seek keeps the playback paused";
  // Left of the time played: nothing, and no time is shown under the cursor.
  ClickAt(ProgressX(panel, 3.0f), y);
  EXPECT_NEAR(TheRecorder().PlayPosition(), 6.0f, 0.05f);
  float hover = 0;
  EXPECT_FALSE(panel.HoverTime(&hover));
  render_.draws.clear();
  panel.Draw(0.016f);
  EXPECT_TRUE(panel.ProgressArea()->m_Greyed);
  EXPECT_FALSE(render_.Drew("00:03"));
  // Ahead of it the time under the cursor shows; the times and percentage follow the playback.
  GetBasicController().SetCursor(ProgressX(panel, 8.5f), y);
  render_.draws.clear();
  panel.Draw(0.016f);
  EXPECT_FALSE(panel.ProgressArea()->m_Greyed);
  EXPECT_TRUE(render_.Drew("00:08"));
  EXPECT_EQ(panel.ShownTimes(), "00:06/00:10");
  EXPECT_TRUE(render_.Drew("60%"));
}

TEST_F(RecorderPanelTest, DraggingTheKnobSetsTheSpeed) {
  RecorderPanel& panel = Open();
  TheRecorder().Resume();
  panel.Draw(0.016f);
  float kx = 0, ky = 0;
  panel.KnobPixel(&kx, &ky);
  const Control* track = panel.VelocityTrack();
  const int y = int(ky) + 5;
  const int grip = int(kx) + 3;
  PressAt(grip, y);
  struct Step {
    int to;  // cursor x
    float speed;
    const char* label;
  };
  const Step steps[] = {
      {track->m_X - 50, 0.05f, "0,1X"}, {track->m_X + track->m_Width + 50, 2.0f, "2,0X"}, {grip, 1.0f, "1,0X"}};
  for (const Step& s : steps) {
    GetBasicController().SetCursor(s.to, y);
    panel.Draw(0.016f);
    EXPECT_NEAR(TheRecorder().Velocity(), s.speed, 0.02f) << s.to;
    EXPECT_EQ(panel.ShownSpeed(), s.label) << s.to;
  }
  ReleaseAt(grip, y);
  // Let go, the knob stands where the speed puts it.
  TheRecorder().SetVelocity(0.45f);
  panel.Draw(0.016f);
  EXPECT_NEAR(panel.KnobPosition(), recpanel::KnobOfSpeed(0.45f), 1e-5f);
  EXPECT_EQ(panel.ShownSpeed(), "0,5X");
}

TEST_F(RecorderPanelTest, TheSwitchesAndKeysDriveTheRecorder) {
  // Each open starts on the recorded camera, recording none, showing what the side sees.
  TheRecorder().m_ShowAll = TheRecorder().m_RecordCamera = true;
  TheRecorder().m_FollowCamera = false;
  TheRecorder().OpenRecordingFile(RecordingFile{{1}, {Record{1.0f, {std::uint8_t(RecordKind::kStart)}}}});
  EXPECT_TRUE(TheRecorder().m_FollowCamera);
  EXPECT_FALSE(TheRecorder().m_RecordCamera);
  EXPECT_FALSE(TheRecorder().m_ShowAll);
  TheRecorder().Stop(false);
  // Switched between the open and the panel's making: the panel shows them.
  RecorderPanel& panel = Open([] {
    TheRecorder().m_ShowAll = true;
    TheRecorder().m_FollowCamera = false;
  });
  // The camera switches outlive the panel; the show-all one starts off with each.
  EXPECT_FALSE(TheRecorder().m_ShowAll);
  EXPECT_EQ(panel.Widget(RecorderPanel::rwPlayCamera)->m_On, 0);
  struct Key {
    int vk;
    bool GamePlayRecorder::*flag;
  };
  const Key keys[] = {{'P', &GamePlayRecorder::m_FollowCamera},
                      {'C', &GamePlayRecorder::m_RecordCamera},
                      {'A', &GamePlayRecorder::m_ShowAll},
                      {'R', &GamePlayRecorder::m_Repeat}};
  for (const Key& k : keys) {
    const bool before = TheRecorder().*k.flag;
    EXPECT_TRUE(panel.OnKey(KeyCode(k.vk))) << char(k.vk);
    EXPECT_NE(TheRecorder().*k.flag, before) << char(k.vk);
    EXPECT_TRUE(panel.OnKey(KeyCode(k.vk)));
    EXPECT_EQ(TheRecorder().*k.flag, before) << char(k.vk);
  }
  // Space plays and pauses; the keypad's multiply key puts the panel away and back.
  ASSERT_TRUE(panel.OnKey(KeyCode(32)));
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPlaying);
  ASSERT_TRUE(panel.OnKey(KeyCode(32)));
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused);
  int y = 0;
  const int x = Centre(panel.Widget(RecorderPanel::rwPlay), &y);
  ASSERT_TRUE(panel.OnKey(KeyCode(106)));
  EXPECT_EQ(panel.HitTest(x, y, false, true), nullptr);
  render_.draws.clear();
  panel.Draw(0.016f);
  EXPECT_TRUE(render_.draws.empty());
  ASSERT_TRUE(panel.OnKey(KeyCode(106)));
  EXPECT_EQ(panel.HitTest(x, y, false, true), panel.Widget(RecorderPanel::rwPlay));
  // S writes the camera path beside the recording.
  TheRecorder().SetFileName("panel");
  EXPECT_TRUE(panel.OnKey(KeyCode('S')));
  EXPECT_TRUE(plat::fs::IsFile(TheRecorder().CameraPathFile()));
}

}  // namespace
