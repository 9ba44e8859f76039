// The order markers over the demo level: the squad placed and paused, one
// soldier sent on a walk (footprints and the end mark), one turned (the
// arrow), one told to stand up (the "Stand" sign) and one stunned (the
// "Shock" sign), drawn from a fixed camera and held against a golden picture.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppControllerHooks.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/Random.h"
#include "support/GlSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class OrderMarkersRun : public apptest::DemoGameRun {
 protected:
  OrderMarkersRun() : DemoGameRun(kWidth, kHeight, hooks_) {}
  void SetUp() override {
    testFolder_ = std::filesystem::current_path();
    DemoGameRun::SetUp();
  }
  std::string Compare(const char* name, const sqtest::RgbImage& image) {
    const std::filesystem::path game = std::filesystem::current_path();
    std::filesystem::current_path(testFolder_);
    std::string why = sqtest::CompareWithGolden("tests/app/golden", name, image, 8, 200);
    std::filesystem::current_path(game);
    return why;
  }
  void TearDown() override {
    ShowActionSigns(false);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  // The game looks at the level through its tactical camera.
  WithControllerHooks<ShellHooks> hooks_;
  std::filesystem::path testFolder_;
};

TEST_F(OrderMarkersRun, FootprintsEndMarkTurnArrowAndSigns) {
  GameApplication* app = StartUpGame("");
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  RunFrames(app, 2);
  SeedRandom(3);
  const std::vector<std::string> squad = sqtest::Say("dev_squad at 0 0 0");
  ASSERT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
  app->m_Pauser.SetPause(true);
  ZMonster* lorne = FindMonsterByName("Lorne");
  ASSERT_NE(lorne, nullptr);
  lorne->ForcePose(0, 0);
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_signs on"), "action signs on"));
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  const Vec3 h = hale->m_Position;
  EXPECT_TRUE(sqtest::Has(sqtest::Say(("dev_move Hale " + std::to_string(h.x - 6) + " " + std::to_string(h.y) + " " +
                                       std::to_string(h.z - 5))
                                          .c_str()),
                          "Hale goes"));
  ZMonster* venn = FindMonsterByName("Venn");
  ASSERT_NE(venn, nullptr);
  const Vec3 v = venn->m_Position;
  sqtest::Say(
      ("dev_turn Venn " + std::to_string(v.x - 5) + " " + std::to_string(v.y) + " " + std::to_string(v.z - 3)).c_str());
  sqtest::Say("dev_pose Lorne stand");
  sqtest::Say("dev_stun Quist 5");
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  EXPECT_GE(CountActions(hale->Actions), 1);
  EXPECT_GE(CountActions(venn->Actions), 1);
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  ASSERT_FALSE(IsConsoleOpen());
  RunFrames(app, 2);
  EXPECT_EQ(Compare("order_markers", sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight)), "");
  ShutDownGame(app);
}

}  // namespace
