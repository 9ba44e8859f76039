// The demo level drawn by "sqtool level shot" from the demo game folder, at
// the times of day and in the states a player sees first, against golden
// pictures. One test builds the folder once and draws every view.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "support/TestSupport.h"

namespace {

struct Shot {
  const char* golden;
  std::vector<std::string> options;
};

// From outside the gate looking into the yard, and from the yard at the house.
const std::vector<std::string> kGate = {"--camera", "0", "1.7", "-38", "0", "-4"};
const std::vector<std::string> kHouseCamera = {"--camera", "10", "1.7", "-4", "5", "2"};
const std::vector<std::string> kYard = {"--camera", "0", "1.7", "-20", "0", "-10"};
const std::vector<std::string> kCrates = {"--camera", "-8.8", "2.2", "-1.5", "0", "-18"};

const Shot kShots[] = {
    {"demo_gate_1200", {"--time", "12:00"}},
    {"demo_gate_1945", {"--time", "19:45"}},
    {"demo_gate_2300", {"--time", "23:00"}},
    {"demo_gate_open_1200", {"--time", "12:00", "--door", "0"}},
    {"demo_house_1200", {"--time", "12:00"}},
    {"demo_house_door_open_1200", {"--time", "12:00", "--door", "1"}},
    // A box in the yard casting its sun shadow at noon.
    {"demo_yard_shadow_1200",
     {"--time", "12:00", "--model", "Items\\AmmoBox.act", "0", "0", "-12", "30", "6", "--shadows", "1"}},
    // The demo's crates, scene objects, casting theirs in the afternoon.
    {"demo_crates_shadow_1400", {"--time", "14:00", "--shadows", "2", "--exec", "Demo\\Crates"}},
};

TEST(LevelShotGoldenTest, DemoYardAtTheTimesOfDay) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "shot.png";
  for (const Shot& s : kShots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"level", "shot", folder.game.string(), "DEMO", out.string(), "--size",
                                     "400",   "300"};
    const std::string name = s.golden;
    const std::vector<std::string>& camera = name.find("house") != std::string::npos    ? kHouseCamera
                                             : name.find("crates") != std::string::npos ? kCrates
                                             : name.find("shadow") != std::string::npos ? kYard
                                                                                        : kGate;
    args.insert(args.end(), camera.begin(), camera.end());
    args.insert(args.end(), s.options.begin(), s.options.end());
    std::ostringstream o, e;
    ASSERT_EQ(sqtool::RunTool(args, o, e), 0) << e.str();
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/world/golden", name, image, 8, 400), "");
  }
}

}  // namespace
