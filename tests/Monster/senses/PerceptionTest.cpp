// Perception: who spots an actor for each side, how long each side has not
// seen it, and the reactions to a new enemy.
#include <gtest/gtest.h>

#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseFixture.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"

namespace {

using sensetest::SenseWorld;

// A raider 8 m in front of Hale in the open yard; an allied side's actor
// beside Hale.
struct Perception : ::testing::Test {
  SenseWorld w;
  ZMonster* hale = nullptr;
  ZMonster* raider = nullptr;
  int enemy = 0;
  void SetUp() override {
    w.Level();
    enemy = w.AddSide(true, atHostile);
    hale = w.Make("Hale", 0, {-5, 0, -8});
    raider = w.Make("Raider", enemy, {-5, 0, 0});
    BuildSightTable();
  }
  void Frames(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.1f) raider->m_Perception.UpdatePerception(0.1f);
  }
};

TEST_F(Perception, ANewEnemyIsSpottedAndRaisesTheReactions) {
  ASSERT_FLOAT_EQ(raider->m_Perception.LastTimeSinceIWasSeen[0], 20);
  raider->m_Perception.UpdatePerception(0.1f);
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 1);
  EXPECT_EQ(raider->m_Perception.GetSpotter(0), hale);
  EXPECT_EQ(raider->m_Perception.LastTimeSinceIWasSeen[0], 0);
  // Long unseen: the alarm, the new-enemy camera event and a shock.
  EXPECT_EQ(w.actors.actions.Count("PlayUi"), 1);
  EXPECT_EQ(w.actors.actions.Count("AutoCameraQueueEvent"), 1);
  EXPECT_GT(hale->m_Vitals.Adrenaline[0], 0);
  // Seen on: no second alarm.
  Frames(1);
  EXPECT_EQ(w.actors.actions.Count("PlayUi"), 1);
  // Hale's own side never spots him.
  hale->m_Perception.UpdatePerception(0.1f);
  EXPECT_EQ(hale->m_Perception.GetSpotter(0), nullptr);
  EXPECT_FLOAT_EQ(hale->m_Perception.LastTimeSinceIWasSeen[0], 20);
}

// Lost from view with the line still clear, the raider stays seen for
// three seconds.
TEST_F(Perception, ALostEnemyStaysSeenThreeSeconds) {
  raider->m_Perception.UpdatePerception(0.1f);
  ASSERT_EQ(raider->m_Perception.SeenBySide[0], 1);
  hale->m_Angles.y = kPi;  // looks away
  Frames(2.8f);
  EXPECT_EQ(raider->m_Perception.GetSpotter(0), nullptr);
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 1);
  Frames(0.5f);
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 0);
  // Seen again after 3.3 s: a returning enemy, not a new one.
  const int alarms = w.actors.actions.Count("PlayUi");
  hale->m_Angles.y = 0;
  raider->m_Perception.UpdatePerception(0.1f);
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 1);
  EXPECT_EQ(w.actors.actions.Count("PlayUi"), alarms);
  EXPECT_EQ(w.actors.actions.Count("AutoCameraQueueEvent"), 2);
}

TEST(SightAdrenaline, FallsWithDistance) {
  const struct { float distance, amount; } cases[] = {{4.9f, 5}, {5, 5}, {40, 2.55f}, {75, 0.1f}, {200, 0.1f}};
  for (const auto& c : cases) EXPECT_NEAR(SightAdrenalineAmount(c.distance), c.amount, 1e-5f) << c.distance;
}

}  // namespace
