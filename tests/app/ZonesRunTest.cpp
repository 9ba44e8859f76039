// The demo level's two entry zones from the world file, outlined by dots on
// the ground that the frame draws from the level's entry on; dev_zones lists
// them, takes them away and puts them back.
#include <csignal>
#include <cstdint>
#include <vector>

#include "DemoGameRun.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/Hooks.h"
#include "console/Console.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

constexpr int kZonesWidth = 320, kZonesHeight = 240;

class ZonesRun : public apptest::DemoGameRun {
 protected:
  ZonesRun() : DemoGameRun(kZonesWidth, kZonesHeight, hooks_) {}
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  // Pixels of the last frame in the blue of the zone dots (64, 128, 240).
  int BluePixels() const {
    int n = 0;
    const std::vector<std::uint8_t>& f = frame_;
    for (std::size_t i = 0; i + 2 < f.size(); i += 3) {
      const int r = f[i], g = f[i + 1], b = f[i + 2];
      n += b > 150 && b > r + 90 && b > g + 50;
    }
    return n;
  }
  // The game looks at the level through its tactical camera.
  ShellHooks hooks_;
};

TEST_F(ZonesRun, TheDemosEntryZonesAreOutlinedOnTheGroundAndTakenAway) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_zones"), "no level is loaded"));
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  // Above the gate, looking down at it.
  sqtest::Say("dev_camera 0 3 -37 0 -40");
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  RunFrames(app, 2);
  // There from the entry, without asking.
  const int onEntry = BluePixels();
  World* level = CurrentWorld();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(SectorZonesOf(level->m_Sector).size(), 3u);
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_zones off"), "taken away"));
  RunFrames(app, 2);
  const int before = BluePixels();
  EXPECT_GT(onEntry, before + 10) << "no dots of the gate's zone on the screen at the entry";

  const std::vector<std::string> said = sqtest::Say("dev_zones");
  EXPECT_TRUE(sqtest::Has(said, "3 entry zones of DEMO outlined")) << (said.empty() ? "" : said.front());
  EXPECT_TRUE(sqtest::Has(said, "x -4.0..4.0, z -34.0..-26.0"));
  World* w = CurrentWorld();
  ASSERT_NE(w, nullptr);
  RunFrames(app, 3);
  const auto& zones = SectorZonesOf(w->m_Sector);
  ASSERT_EQ(zones.size(), 3u);
  for (const auto& z : zones) {
    EXPECT_FALSE(z->starts.empty());  // drawn: the outline was sampled
    EXPECT_GT(z->phase, 0.0f);        // and its dots run
  }
  const int with = BluePixels();
  EXPECT_GT(with, before + 10) << "no dots of the gate's zone on the screen";

  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_zones off"), "taken away"));
  RunFrames(app, 2);
  EXPECT_TRUE(SectorZonesOf(w->m_Sector).empty());
  EXPECT_LE(BluePixels(), before + 5);
  ShutDownGame(app);
}

}  // namespace
