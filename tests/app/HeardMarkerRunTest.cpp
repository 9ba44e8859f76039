// A heard marker over an unseen raider: the demo level paused, a raider the
// squad does not see makes a noise, and the amber marker stands over him,
// drawn from a fixed camera behind him and held against a golden picture.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/AppControllerHooks.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "audio/Noise.h"
#include "console/Console.h"
#include "core/Random.h"
#include "support/GlSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class HeardMarkerRun : public apptest::DemoGameRun {
 protected:
  HeardMarkerRun() : DemoGameRun(kWidth, kHeight, hooks_) {}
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
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  WithControllerHooks<ShellHooks> hooks_;
  std::filesystem::path testFolder_;
};

TEST_F(HeardMarkerRun, AnAmberMarkerOverTheUnseenRaider) {
  GameApplication* app = StartUpGame("");
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  RunFrames(app, 2);
  SeedRandom(3);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_squad at 0 0 0"), "6 of the squad placed"));
  app->m_Pauser.SetPause(true);
  // Paused as they arrive: nobody has looked yet.
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  ZMonster* unseen = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (!unseen && !a->IsDead() && gMultiPlayer->IsHostileToLocal(a->SideIndex) && !a->SeenBySide[senses::LocalSide()])
      unseen = a;
  });
  ASSERT_NE(unseen, nullptr) << "every raider is in sight";
  ASSERT_TRUE(sqtest::Has(sqtest::Say((std::string("dev_noise 1000 ") + unseen->Name).c_str()), "heard and marked"));
  const Vec3 p = unseen->m_Position;
  sqtest::Say(("dev_camera " + std::to_string(p.x) + " " + std::to_string(p.y + 3.2f) + " " +
               std::to_string(p.z - 6.0f) + " 0 -18")
                  .c_str());
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  ASSERT_FALSE(IsConsoleOpen());
  RunFrames(app, 2);
  ASSERT_FALSE(HeardMarkers().empty());
  EXPECT_EQ(Compare("heard_marker", sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight)), "");
  ShutDownGame(app);
}

}  // namespace
