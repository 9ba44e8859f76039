// The playback panel over the demo level, held against a golden picture: two
// seconds of the squad recorded from a fixed camera, played back, sought to
// half way and left paused at the normal speed.
#include "DemoShotRun.h"
#include "MultiPlayer/Recorder.h"
#include "app/GameApplication.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/ScreenManager.h"

namespace {

// The stand-in shell with the saves' loading, which a playback starts with.
class PlaybackShell : public ShellHooks {
 public:
  void LoadGame(const char* path) override {
    if (gApp) gApp->LoadGame(path);
  }
};

class RecorderPanelRun : public apptest::DemoShotRunOf<PlaybackShell, 800, 600> {};

TEST_F(RecorderPanelRun, PausedHalfWayAtNormalSpeed) {
  startStep_ = 1.0f / 30.0f;
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  GamePlayRecorder& rec = TheRecorder();
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec start goldpanel"), "Recording to"));
  StartFrames(app, 60);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec stop"), "written"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec play goldpanel"), "Playing"));
  for (int i = 0; i < 60 && rec.GetState() != GamePlayRecorder::kPaused; ++i) StartFrames(app, 1);
  ASSERT_EQ(rec.GetState(), GamePlayRecorder::kPaused) << sqtest::Say("dev_recorder").back();
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::RecorderPanel);
  rec.SeekTo(rec.TotalTime() / 2);
  ASSERT_TRUE(CloseConsole(app));
  StartFrames(app, 2);
  EXPECT_EQ(rec.GetState(), GamePlayRecorder::kPaused);
  EXPECT_NEAR(rec.PlayPosition(), rec.TotalTime() / 2, 0.05f);
  ASSERT_NE(RecorderPanel::Instance(), nullptr);
  EXPECT_EQ(RecorderPanel::Instance()->ShownSpeed(), "1,0X");
  EXPECT_EQ(CompareShot("recorder_panel_demo", 400), "");
  rec.Stop(false);
  ShutDownGame(app);
}

}  // namespace
