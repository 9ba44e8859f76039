// The line of fire through a level: a shot's 300 m line leaves the level's
// grid far behind the wall it meets first.
#include <gtest/gtest.h>

#include "Monster/actions/Shots.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseFixture.h"

namespace {

using sensetest::SenseWorld;

TEST(LineOfFire, LinesOfAnyLengthMeetTheYardWall) {
  SenseWorld w;
  w.Level();
  ZMonster* shooter = w.Make("Hale", 0, Vec3(0, 0, 0));
  for (float length : {15.0f, 300.0f, 2000.0f}) {
    LineHit hit;
    EXPECT_TRUE(LineOfFireTrace(*shooter, Vec3(0, 1.5f, 0), Vec3(0, 1.5f, length), hit)) << length;
    EXPECT_TRUE(hit.objectHit) << length;
    EXPECT_NEAR(hit.point.z, 9.8f, 0.3f) << length;
  }
  LineHit over;
  EXPECT_FALSE(LineOfFireTrace(*shooter, Vec3(0, 4, 0), Vec3(0, 4, 300), over)) << "over the wall: nothing met";
}

}  // namespace
