#include <limits>

#include "AppTestSupport.h"

namespace {

class SlowMotion : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    gConfig.SlomoEnabled = 1;
  }
  TimeManager& t() { return *gTimeManager; }
  std::vector<std::pair<float, float>> Segments() {
    std::vector<std::pair<float, float>> out;
    for (const auto& s : t().m_Segments) out.push_back({s.remaining, s.factor});
    return out;
  }
};

TEST_F(SlowMotion, ASegmentSlowsTheClockBlendsOutAndEnds) {
  t().AddSlowMotion(2.0f, 0.5f);
  EXPECT_FLOAT_EQ(t().Velocity(), 0.5f);
  // 1.7 real seconds pass: 0.3 s left, inside the last fifth.
  t().StepSlowMotion(1.7f * 0.5f);
  ASSERT_EQ(t().m_Segments.size(), 1u);
  EXPECT_NEAR(t().m_Segments[0].remaining, 0.3f, 1e-5);
  EXPECT_NEAR(t().Velocity(), 1.0f + (0.5f - 1.0f) * (0.3f / 0.4f), 1e-5);
  t().StepSlowMotion(1.0f);
  EXPECT_TRUE(t().m_Segments.empty());
  EXPECT_FLOAT_EQ(t().Velocity(), 1.0f);
}

TEST_F(SlowMotion, OverlayRaisesCoveredSegmentsSplitsAndAppends) {
  struct Case {
    std::vector<std::pair<float, float>> first;  // segments added in order (duration, factor)
    std::vector<std::pair<float, float>> expected;
  } cases[] = {
      // Ends inside the segment: split, covered part takes the larger factor.
      {{{2.0f, 0.5f}, {1.0f, 0.3f}}, {{1.0f, 0.5f}, {1.0f, 0.5f}}},
      {{{2.0f, 0.3f}, {1.0f, 0.5f}}, {{1.0f, 0.5f}, {1.0f, 0.3f}}},
      // Longer than the timeline: the rest is appended with the new factor.
      {{{1.0f, 0.2f}, {3.0f, 0.5f}}, {{1.0f, 0.5f}, {2.0f, 0.5f}}},
      // A rest of a millisecond or less is dropped.
      {{{2.0f, 0.3f}, {1.9995f, 0.4f}}, {{1.9995f, 0.4f}}},
  };
  for (const Case& c : cases) {
    t().ClearSlowMotion();
    for (auto [d, f] : c.first) t().AddSlowMotion(d, f);
    auto got = Segments();
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-4) << i;
      EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-6) << i;
    }
    EXPECT_NEAR(t().Velocity(), c.expected[0].second, 1e-6);
    EXPECT_TRUE(t().m_Segments[0].applied);
  }
}

TEST_F(SlowMotion, OvershootCarriesIntoTheNextSegment) {
  t().AddSlowMotion(1.0f, 0.5f);
  t().AddSlowMotion(3.0f, 0.25f);  // [1 s at 0.5] then [2 s at 0.25]
  ASSERT_EQ(t().m_Segments.size(), 2u);
  // 1.5 real seconds at 0.5: the first ends after 1 s, the second takes the rest.
  t().StepSlowMotion(0.75f);
  ASSERT_EQ(t().m_Segments.size(), 1u);
  EXPECT_NEAR(t().m_Segments[0].remaining, 1.5f, 1e-4);
  EXPECT_FLOAT_EQ(t().Velocity(), 0.25f);
}

TEST_F(SlowMotion, ExplosionsRequestHalfTheirStrengthForTwoSeconds) {
  t().ScaleByFrame(1.0f);
  ASSERT_EQ(Segments(), (std::vector<std::pair<float, float>>{{2.0f, 0.5f}}));
  t().ClearSlowMotion();
  EXPECT_FLOAT_EQ(t().Velocity(), 1.0f);
  t().ScaleByFrame(0.1f);
  EXPECT_FLOAT_EQ(t().Velocity(), 0.2f);
  t().ClearSlowMotion();
  t().ScaleByFrame(2.5f);
  EXPECT_TRUE(t().m_Segments.empty());
}

// A near bullet slows the clock to half speed; a long-lived one leaves it.
TEST_F(SlowMotion, BulletTimeHalvesTheClockWhileANearBulletFlies) {
  struct Case {
    float life;
    std::vector<std::pair<float, float>> expected;
  } cases[] = {{0.05f, {{0.2f, 0.5f}}}, {1.2f, {{0.6f, 0.5f}}}, {2.0f, {{1.0f, 0.5f}}}, {2.5f, {}}};
  for (const Case& c : cases) {
    t().ClearSlowMotion();
    t().RequestBulletTime(c.life);
    EXPECT_EQ(Segments(), c.expected) << c.life;
    EXPECT_FLOAT_EQ(t().Velocity(), c.expected.empty() ? 1.0f : 0.5f) << c.life;
  }
}

TEST_F(SlowMotion, BadRequestsAndTheOptionOffDoNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (auto [d, f] : {std::pair{0.0f, 0.5f}, {2.0f, 0.0f}, {-1.0f, 0.5f}, {nan, 0.5f}, {2.0f, nan}}) {
    t().AddSlowMotion(d, f);
    EXPECT_TRUE(t().m_Segments.empty());
  }
  t().StepSlowMotion(nan);
  gConfig.SlomoEnabled = 0;
  t().AddSlowMotion(2.0f, 0.5f);
  EXPECT_TRUE(t().m_Segments.empty());
  EXPECT_FLOAT_EQ(t().Velocity(), 1.0f);
}

}  // namespace
