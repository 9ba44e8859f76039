/*
 * Checks which sound an actor's action picks and how far or how likely it carries, from numeric
 * codes in and file names, radii and chances out. The fixture loads a small sound table from text
 * before each of its tests and frees it afterwards, because the lookups read tables shared by the
 * whole program. The hearing, order and impact tests take their answers from the arguments alone
 * and run without it.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/ActorSounds.h"
#include "audio/Noise.h"
#include "audio/SoundTables.h"

namespace {

class ActorSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file counts differ on purpose: 3, 2 and 1 make the variant's wrap-around show in the
    // expected names.
    const std::string text = R"(SOUND_EVENTS
      BULLET_NEAR_NEAR "bn.wav" 1  BULLET_NEAR_FAR "bf.wav" 1
      SHOT_NEAR_NEAR "sn.wav" 1  SHOT_NEAR_FAR "sf.wav" 1
    END_SOUND_EVENTS
    COLLIDE_SOUNDS END_COLLIDE_SOUNDS FALL_BODY END_FALL_BODY
    STEP_SOUNDS
    Run  item "hard" 3 Stone  item "soft" 3 Ground end_type
    Walk item "hard" 3 Stone  item "soft" 3 Ground  item "one" 1 Water end_type
    Sit  item "hard" 2 Stone end_type
    Lay  item "hard" 3 Stone  item "" 1 Ground end_type)";
    ReadSoundTables(text.data(), text.size());
  }
  void TearDown() override { FreeSoundTables(); }
};

// The variant wraps over the entry's file count and counts from 1: 5 gives 3 among three files,
// but 2 among Sit's two. Move classes 1 and 2 use the Run row whatever the pose here, and the Walk
// row's files lie in the Stand folder.
TEST_F(ActorSoundsTest, FootstepFilesByMoveClassPoseAndMaterial) {
  constexpr int kStone = 3, kGround = 8, kWater = 12, kGrass = 4;
  const struct {
    int moveClass, pose, material, variant;
    bool right;
    const char* file;  // null: no step
  } cases[] = {
      {1, 2, kStone, 4, false, "Steps\\Run\\hard_left2.wav"},  // running: 4 mod 3 + 1
      {2, 1, kGround, 3, true, "Steps\\Run\\soft_right1.wav"},
      {0, 2, kGround, 7, true, "Steps\\Stand\\soft_right2.wav"},
      {0, 2, kWater, 9, false, "Steps\\Stand\\one_left1.wav"},   // one file: always 1
      {0, 2, kGrass, 5, false, "Steps\\Stand\\hard_left3.wav"},  // unnamed material: entry 0
      {6, 1, kStone, 5, false, "Steps\\Sit\\hard_left2.wav"},
      {5, 0, kStone, 10, true, "Steps\\Lay\\hard_right2.wav"},
      {4, 3, kStone, 1, false, "Steps\\hard_left2.wav"},  // no pose folder
      {5, 0, kGround, 1, false, nullptr},                 // an entry without a folder
      {0, 2, 15, 1, false, nullptr},
      {0, 2, -2, 1, false, nullptr},
  };
  for (const auto& c : cases) {
    std::string file;
    const bool played = FootstepFile(c.moveClass, c.pose, c.material, c.variant, c.right, &file);
    EXPECT_EQ(played, c.file != nullptr) << c.moveClass << " " << c.pose << " " << c.material;
    if (c.file) {
      EXPECT_EQ(file, c.file);
    }
  }
  // A floor without a material (-1) steps as material 0.
  std::string none, zero;
  ASSERT_TRUE(FootstepFile(0, 2, 0, 5, false, &zero));
  // The same variant and foot as above, so equal names mean the same table entry.
  EXPECT_TRUE(FootstepFile(0, 2, -1, 5, false, &none));
  EXPECT_EQ(none, zero);
}

// Pose comes first here, move class second, the reverse of FootstepFile.
TEST_F(ActorSoundsTest, FootstepNoiseByPoseAndMoveClass) {
  EXPECT_EQ(FootstepNoiseRadius(2, 2), 30);  // a fast run
  EXPECT_EQ(FootstepNoiseRadius(2, 0), 16);
  EXPECT_EQ(FootstepNoiseRadius(1, 6), 2);  // creeping while crouched
  EXPECT_EQ(FootstepNoiseRadius(0, 5), 10);
  EXPECT_EQ(FootstepNoiseRadius(0, 1), 0);
  // A pose or move class outside the table makes no noise.
  for (auto [pose, move] : {std::pair{3, 0}, {-1, 0}, {2, 8}, {2, -1}}) EXPECT_EQ(FootstepNoiseRadius(pose, move), 0);
}

// True picks the FAR sound; kind 1 is the bullet pair, and both 2 and 0 fall to the shot pair.
TEST_F(ActorSoundsTest, NearMissSoundsByDistanceAndKind) {
  EXPECT_EQ(NearMissSoundName(false, 1), "bn.wav");
  EXPECT_EQ(NearMissSoundName(true, 1), "bf.wav");
  EXPECT_EQ(NearMissSoundName(false, 2), "sn.wav");
  EXPECT_EQ(NearMissSoundName(true, 0), "sf.wav");
}

// The draw must exceed 2 * distance / range - 1: at 7.5 of 10 that is 0.5, at the full range 1. A
// range of zero or less is never heard.
TEST(ActorSounds, HearingFallsLinearlyFromHalfTheRange) {
  const struct {
    float distance, range, draw;
    bool heard;
  } cases[] = {
      {4.9f, 10, 0.0f, true},   // within half: surely
      {5, 10, 0.01f, true},     // just past half: nearly surely
      {5, 10, 0.0f, false},     // the draw must exceed the line
      {7.5f, 10, 0.51f, true},  // three quarters: even chance
      {7.5f, 10, 0.49f, false}, {10, 10, 0.99f, false}, {1, 0, 0.99f, false}, {1, -1, 0.99f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HearsNoise(c.distance, c.range, c.draw), c.heard) << c.distance << " " << c.range << " " << c.draw;
}

// Only order 1 is tried at two distances: 32 itself still counts as short.
TEST(ActorSounds, OrderConfirmationChances) {
  EXPECT_EQ(ConfirmOrderChance(1, 32), 0.0f);  // a short walk goes unremarked
  EXPECT_EQ(ConfirmOrderChance(1, 32.5f), 0.5f);
  EXPECT_EQ(ConfirmOrderChance(2, 0), 0.2f);
  EXPECT_EQ(ConfirmOrderChance(3, 0), 0.3f);
  EXPECT_EQ(ConfirmOrderChance(4, 0), 0.5f);
  EXPECT_EQ(ConfirmOrderChance(0, 0), 0.4f);
  EXPECT_EQ(ConfirmOrderChance(9, 0), 0.4f);
}

TEST(ActorSounds, ImpactRowsAreOneToSix) {
  // Runs one past the valid rows and below zero, so both borders are tested.
  for (int row = -1; row <= 7; ++row) EXPECT_EQ(HasImpactSounds(row), row >= 1 && row <= 6) << row;
}

}  // namespace
