// The step rule of links between marks, the one the baker lays its links by
// and scene objects link their marks by: walkable rises, and ground along the
// leg that rises and falls in steps of at most 0.35.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"

namespace {

// Ground with a gap from x 0 to 1.2, a low step (0.3) and a high one (0.5).
constexpr const char* kSteps = R"(
Name "Steps"
Dim 64
Building 0
  Storey 0
  Floor  Name "West"  Min -10 -10  Max 0 10  Material "Ground"  End
  Floor  Name "East"  Min 1.2 -10  Max 10 10  Material "Ground"  End
  Box    Name "Low step"   Min -8 0 5  Max -6 0.3 7  Material "Stone"  Walkable  End
  Box    Name "High step"  Min -4 0 5  Max -2 0.5 7  Material "Stone"  Walkable  End
End
)";

class NavStep : public ::testing::Test {
 protected:
  void SetUp() override {
    level::LevelDesc desc;
    std::string error;
    const std::string text = kSteps;
    ASSERT_TRUE(level::ParseLevelDesc({text.begin(), text.end()}, "steps.txt", desc, error)) << error;
    level::BakeOptions options;
    options.lighting = false;
    options.scene = false;
    LevelMembers members;
    ASSERT_TRUE(level::BakeLevel(desc, options, members, error)) << error;
    ASSERT_TRUE(world_.Load(members));
  }
  HeadlessWorld world_;
};

TEST_F(NavStep, RefusesGapsHighStepsAndSteepRisesAndCostsTheDistanceOtherwise) {
  struct Case {
    const char* what;
    Vec3 a, b;
    float cost;  // 0: refused
  };
  const Case cases[] = {
      {"flat ground", {-5, 0, 0}, {-4, 0, 0}, 1},
      {"flat, diagonal", {-5, 0, 0}, {-4, 0, 1}, 1.4142135f},
      {"across the gap", {-0.5f, 0, 0}, {1.5f, 0, 0}, 0},
      {"up the low step", {-7, 0, 4}, {-7, 0.3f, 6}, 2.0223748f},
      {"down the low step", {-7, 0.3f, 6}, {-7, 0, 4}, 2.0223748f},
      {"up the high step", {-3, 0, 4}, {-3, 0.5f, 6}, 0},
      {"a rise too steep", {-5, 0, 0}, {-5, 1, 1}, 0},
      {"no way across at all", {-5, 0, 0}, {-5, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(NavStepCost(world_, c.a, c.b), c.cost, 1e-4f);
  }
}

TEST(NavStepBox, TheSweptBoxRisesOnSteepLegs) {
  EXPECT_EQ(LinkBoxMinFor({0, 0, 0}, {2, 0.3f, 0}), kLinkBoxMin);
  EXPECT_FLOAT_EQ(LinkBoxMinFor({0, 0, 0}, {1, 0.4f, 0}).y, kLinkBoxMin.y + 0.3f);
  EXPECT_EQ(LinkBoxMinFor({0, 0, 0}, {0.05f, 0.4f, 0}), kLinkBoxMin);  // too short to measure a slope
}

}  // namespace
