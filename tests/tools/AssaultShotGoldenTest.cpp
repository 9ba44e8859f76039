// The assault of the demo drawn by "sqtool hudshot --exec FILE --seconds S"
// against golden pictures, under dev_ai 1. Demo\AssaultShot eight seconds
// in: the raiders at the gate, a violet line from each attacker to Hale, whom
// his task fires at. Demo\AssaultCoverShot eighteen seconds in, seen from
// behind the crate stack: Raider Boss at its corner, where his cover mark
// is, firing up the yard (the violet line to his target); Hale has fallen.
// The game runs in a process of its own
// (the built sqtool) with a fixed seed and fixed steps, at a small size so
// that the seconds draw quickly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

struct AssaultShot {
  const char* exec;
  const char* seconds;
  const char* golden;
};

class AssaultShotGoldenTest : public testing::TestWithParam<AssaultShot> {};

TEST_P(AssaultShotGoldenTest, MatchesItsGolden) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / (std::string(GetParam().golden) + ".png");
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"hudshot", folder.game.string(), out.string(), "640", "480", "--exec",
                                        GetParam().exec, "--seconds", GetParam().seconds, "--seed", "1"}),
            0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", GetParam().golden, image, 8, 400), "");
}

INSTANTIATE_TEST_SUITE_P(Shots, AssaultShotGoldenTest,
                         testing::Values(AssaultShot{"Demo\\AssaultShot", "8", "hudshot_assault_640"},
                                         AssaultShot{"Demo\\AssaultCoverShot", "18", "hudshot_assault_cover_640"}),
                         [](const testing::TestParamInfo<AssaultShot>& info) {
                           return std::string("At") + info.param.seconds + "Seconds";
                         });

}  // namespace
