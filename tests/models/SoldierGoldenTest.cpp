// The demo soldier drawn by "sqtool modelshot" on the software renderer,
// against small golden pictures: standing idle, two walking frames half a
// cycle apart, and aiming the assault rifle at a target up and to the side.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "models/SoldierFolder.h"
#include "sqtool/Commands.h"
#include "support/GlSupport.h"
#include "support/TestSupport.h"

namespace {

void Shot(const std::string& golden, std::vector<std::string> args) {
  ASSERT_TRUE(modeltest::Soldier().ok) << modeltest::Soldier().error;
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("sq_" + golden + ".png");
  std::vector<std::string> all = {"modelshot", modeltest::Soldier().game.string(), "Actors\\Monsters\\soldier.act"};
  all.insert(all.end(), args.begin() + 0, args.begin() + 1);
  all.push_back(out.string());
  all.insert(all.end(), args.begin() + 1, args.end());
  std::ostringstream o, e;
  ASSERT_EQ(sqtool::RunTool(all, o, e), 0) << e.str();
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  std::filesystem::remove(out);
  // Edges of skinned limbs fall on other pixels with other rasterisers.
  const std::string why =
      sqtest::CompareWithGolden("tests/models/golden", golden, image, 12, image.width * image.height / 100);
  EXPECT_EQ(why, "");
}

TEST(SoldierGoldenTest, IdleStand) { Shot("soldier_idle", {"IDLE_STAND", "--time", "0.5", "--size", "160", "200"}); }

TEST(SoldierGoldenTest, WalkFramesHalfACycleApart) {
  Shot("soldier_walk", {"WALK_STAND", "--time", "0.5", "--frames", "2", "--size", "160", "200", "--weapon",
                        "Items\\AssaultRifle.act", "--eye", "-2.6", "1.4", "1.6"});
}

TEST(SoldierGoldenTest, AimWithTheRifleUpAndAside) {
  Shot("soldier_aim", {"AIM_STAND", "--size", "160", "200", "--weapon", "Items\\AssaultRifle.act", "--target", "3", "4",
                       "8", "--eye", "-3.0", "1.5", "1.2"});
}

}  // namespace
