// The playback panel over the demo level, held against a golden picture: two
// seconds of the squad recorded from a fixed camera, played back, sought to
// half way and left paused at the normal speed.
#include <filesystem>
#include <string>

#include "DemoShotRun.h"
#include "MultiPlayer/Recorder.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "platform/fs/FileSystem.h"
#include "platform/window/Window.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/ScreenManager.h"

namespace {

class RecorderPanelRun : public apptest::DemoShotRunOf<ShellHooks, 800, 600> {};

TEST_F(RecorderPanelRun, PausedHalfWayAtNormalSpeed) {
  startStep_ = 1.0f / 30.0f;
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  GamePlayRecorder& rec = TheRecorder();
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec start goldpanel"), "Recording started - "));
  StartFrames(app, 60);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec stop"), "Recording stopped."));
  ASSERT_FALSE(sqtest::Has(sqtest::Say("Rec play goldpanel"), "does not exist"));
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

// Quitting in the middle of a recording keeps it: the files are written as
// the game shuts down.
TEST_F(RecorderPanelRun, QuittingWhileRecordingWritesTheFiles) {
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  const std::string base = plat::fs::Resolve(std::string(kRecordingFolder) + "\\quitting").string();
  for (const char* ext : {".sav", ".dsc"}) std::filesystem::remove(base + ext);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec start quitting"), "Recording started - "));
  StartFrames(app, 20);
  ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording);
  plat::window::PostMessage(plat::window::WM_CLOSE, 0, 0);
  for (int pass = 0; pass < 100 && app->m_Running; ++pass) app->RunPass();
  ShutDownGame(app);
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
  EXPECT_TRUE(std::filesystem::exists(base + ".sav"));
  EXPECT_TRUE(std::filesystem::exists(base + ".dsc"));
  EXPECT_GT(TheRecorder().TotalTime(), 0.0f) << "the stretch up to the quit was not kept";
  for (const char* ext : {".sav", ".dsc", ".rcm"}) std::filesystem::remove(base + ext);
}

}  // namespace
