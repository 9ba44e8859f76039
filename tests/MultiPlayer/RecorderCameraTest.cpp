// The camera path of a recording: when keys are made, how the camera moves
// between them, the file form and what a damaged file does, thinning, and a
// recording whose playback puts the camera where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MultiPlayer/Recorder.h"
#include "MultiPlayer/RecorderCamera.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr float kDegree = 0.01745329f;

CameraKey Key(float duration, Vec3 p, Vec3 a = {}) {
  CameraKey k;
  k.duration = duration;
  k.position = p;
  k.angles = a;
  return k;
}

// Keys made by a camera sampled every 0.1 s for `seconds`, its pose a
// function of the time.
template <class Pose>
std::vector<CameraKey> Sampled(float seconds, Pose pose) {
  CameraTrack track;
  for (int i = 0; i * 0.1f < seconds - 1e-4f; ++i) {
    Vec3 p, a;
    pose(i * 0.1f, &p, &a);
    track.Sample(0.1f, i == 0, p, a);
  }
  return track.m_Keys;
}

TEST(RecorderCamera, KeysComeEachSecondOrWhenTheCameraMovesOrTurnsPastThreeDegrees) {
  struct Case {
    const char* what;
    float turnPerSecond;    // radians of yaw
    float metresPerSecond;  // along x
    std::size_t keys;       // in 3 s
  };
  const Case cases[] = {
      {"a still camera: the first key, then one a second", 0, 0, 3},
      {"a turn of 2 degrees a second stays under the 3 degree rule", 2 * kDegree, 0, 3},
      {"a turn of 10 degrees a second: a key each 0.4 s", 10 * kDegree, 0, 8},
      {"a walk of 4 m a second: a key each 0.3 s", 0, 4, 10},
  };
  for (const Case& c : cases) {
    const std::vector<CameraKey> keys = Sampled(3.0f, [&](float t, Vec3* p, Vec3* a) {
      *p = {c.metresPerSecond * t, 9, 0};
      *a = {-0.5f, c.turnPerSecond * t, 0};
    });
    EXPECT_EQ(keys.size(), c.keys) << c.what;
    // Each key's duration is the time since the one before it.
    float total = 0;
    for (const CameraKey& k : keys) total += k.duration;
    EXPECT_LE(total, 3.0f + 1e-4f) << c.what;
  }
}

TEST(RecorderCamera, BetweenKeysThePoseMovesEvenlyAndTurnsTheShortWayRound) {
  const CameraKey a = Key(0, {0, 10, 0}, {0, 3.0f, 0});
  const CameraKey b = Key(2.0f, {4, 10, -2}, {-0.4f, -3.0f, 0});
  Vec3 p, ang;
  CameraPoseBetween(a, b, 0.5f, &p, &ang);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.z, -0.5f);
  EXPECT_FLOAT_EQ(ang.x, -0.1f);
  // From 3.0 to -3.0 across pi, not back through 0: a quarter of 0.283.
  EXPECT_NEAR(ang.y, 3.0f + 0.25f * (2 * 3.14159265f - 6.0f), 1e-5f);

  // A key that takes no time is reached at once, with no 0/0.
  for (float duration : {0.0f, -1.0f}) {
    CameraPoseBetween(a, Key(duration, {4, 10, -2}, {0.2f, 2.5f, 0}), 0.0f, &p, &ang);
    EXPECT_FLOAT_EQ(p.x, 4.0f) << duration;
    EXPECT_FLOAT_EQ(ang.y, 2.5f) << duration;
  }
}

TEST(RecorderCamera, TheFileReadsBackKeyForKeyAndADamagedOneIsHandledSafely) {
  const std::vector<CameraKey> keys = {Key(0.1f, {1, 2, 3}, {-0.5f, 1, 0}), Key(1.0f, {4, 5, 6}, {-0.4f, 2, 0})};
  Bytes bytes;
  WriteCameraPath(keys, bytes);
  ASSERT_EQ(bytes.size(), 2 * CameraKey::kFileSize);
  std::vector<CameraKey> back;
  std::string why;
  ASSERT_TRUE(ParseCameraPath(bytes.data(), bytes.size(), back, &why));
  EXPECT_TRUE(why.empty()) << why;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::memcmp(&back[1].position, &keys[1].position, sizeof(Vec3)), 0);
  EXPECT_FLOAT_EQ(back[1].duration, 1.0f);

  // Cut inside the second key: the first stays, the cut one is dropped and named.
  ASSERT_TRUE(ParseCameraPath(bytes.data(), bytes.size() - 5, back, &why));
  EXPECT_EQ(back.size(), 1u);
  EXPECT_NE(why.find("cut"), std::string::npos) << why;

  // A value that is not finite, or so large that the way between two keys
  // would overflow, refuses the whole file; the list stays as it was.
  const struct {
    std::size_t at;
    float value;
  } damaged[] = {{0, std::numeric_limits<float>::quiet_NaN()},
                 {28 + 4 * 5, std::numeric_limits<float>::infinity()},
                 {4, 3e38f},
                 {28, -2e6f}};
  for (const auto& d : damaged) {
    Bytes bad = bytes;
    std::memcpy(bad.data() + d.at, &d.value, 4);
    back = keys;
    EXPECT_FALSE(ParseCameraPath(bad.data(), bad.size(), back, &why)) << d.at;
    EXPECT_EQ(back.size(), 2u);
    EXPECT_NE(why.find("not finite"), std::string::npos) << why;
  }
  ASSERT_TRUE(ParseCameraPath(nullptr, 0, back, &why));
  EXPECT_TRUE(back.empty());
}

TEST(RecorderCamera, ThinningKeepsTheEndsTurnsAndKeysThatTakeNoTime) {
  auto straight = [](int n) {
    std::vector<CameraKey> keys;
    for (int i = 0; i < n; ++i) keys.push_back(Key(i ? 0.5f : 0, {float(i), 9, 0}, {-0.5f, 0.1f * i, 0}));
    return keys;
  };
  struct Case {
    const char* what;
    std::vector<CameraKey> keys;
    std::vector<float> xsLeft;
  };
  std::vector<CameraKey> corner = straight(3);
  corner.push_back(Key(0.5f, {2, 9, 1}, {-0.5f, 0.3f, 0}));
  corner.push_back(Key(0.5f, {2, 9, 2}, {-0.5f, 0.4f, 0}));
  std::vector<CameraKey> zero = straight(5);
  zero[2].duration = 0;
  std::vector<CameraKey> faster = straight(3);
  faster.push_back(Key(0.1f, {3, 9, 0}, {-0.5f, 0.3f, 0}));  // 10 m/s after 2 m/s
  const Case cases[] = {
      {"a straight even flight thins to its two ends", straight(6), {0, 5}},
      {"two keys stay as they are", straight(2), {0, 1}},
      {"a right-angle corner stays", corner, {0, 2, 2}},
      {"a key that takes no time stays", zero, {0, 1, 2, 4}},
      {"a jump in speed of 4 m/s or more stays", faster, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<CameraKey> keys = c.keys;
    float before = 0;
    for (const CameraKey& k : keys) before += k.duration;
    ThinCameraPath(keys);
    std::vector<float> xs;
    float after = 0;
    for (const CameraKey& k : keys) {
      xs.push_back(k.position.x);
      after += k.duration;
      EXPECT_TRUE(std::isfinite(k.duration)) << c.what;
    }
    EXPECT_EQ(xs, c.xsLeft) << c.what;
    // The dropped keys' time goes to the next key: the path lasts as long.
    EXPECT_FLOAT_EQ(after, before) << c.what;
  }
}

// The game's side for a recording: a save of a few bytes and a camera that
// moves as the test says; the poses playback gives the camera are kept.
class CameraRecorderHooks : public RecorderHooks {
 public:
  bool SaveStartingGame(Bytes& out) override {
    out = {'S', 'A', 'V'};
    return true;
  }
  bool CameraPose(Vec3* position, Vec3* angles) override {
    *position = camera;
    *angles = angles_;
    return true;
  }
  void ApplyCameraPose(const Vec3& position, const Vec3& angles) override {
    camera = position;
    angles_ = angles;
    ++applied;
  }
  void ForgetRecordedActions() override {}
  void BeginPlayback() override {}
  void ApplyPauseBits(int) override {}
  void SetTimeScale(float) override {}
  Vec3 camera{0, 9, 0};
  Vec3 angles_{-0.5f, 0, 0};
  int applied = 0;
};

class RecorderCameraFiles : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SetRecorderHooks(&hooks_);
    TheRecorder().Stop(false);
    TheRecorder().ClearQueue();
  }
  void TearDown() override {
    TheRecorder().Stop(false);
    TheRecorder().ClearQueue();
    SetRecorderHooks(nullptr);
    TempFolderTest::TearDown();
  }
  CameraRecorderHooks hooks_;
};

TEST_F(RecorderCameraFiles, PlaybackPutsTheCameraWhereItWasRecorded) {
  GamePlayRecorder& rec = TheRecorder();
  rec.SetFileName("pan");
  ASSERT_TRUE(rec.StartRecording());
  // A pan along x at 2 m/s for 4 s, sampled at 20 frames a second.
  std::vector<Vec3> truth;
  for (int i = 0; i < 80; ++i) {
    hooks_.camera = {0.1f * i, 9, 0};
    truth.push_back(hooks_.camera);
    rec.Tick(0.05f);
  }
  rec.Stop(true);
  ASSERT_TRUE(plat::fs::IsFile("Saves\\GamePlay\\pan.rcm"));
  const std::size_t recorded = rec.CameraKeys().size();
  EXPECT_GE(recorded, 7u) << "a key each 1.1 m";

  hooks_.camera = {50, 50, 50};
  rec.SetFileName("pan");
  rec.m_PlayOnOpen = true;
  ASSERT_TRUE(rec.OpenRecording(false));
  ASSERT_EQ(rec.GetState(), GamePlayRecorder::kPlaying);
  ASSERT_EQ(rec.CameraKeys().size(), recorded);
  // Frame i of the recording sampled the camera of frame i: the playback's
  // frame i shows it within a key's reach.
  for (int i = 0; i < 60; ++i) {
    rec.Tick(0.05f);
    EXPECT_NEAR(hooks_.camera.x, truth[std::size_t(i)].x, 1.05f) << i;
  }
  EXPECT_GT(hooks_.applied, 50);
  EXPECT_TRUE(rec.FliesRecordedCamera());

  // With the play-camera switch off the camera is the player's.
  rec.m_FollowCamera = false;
  const int applied = hooks_.applied;
  rec.Tick(0.05f);
  EXPECT_EQ(hooks_.applied, applied);
  EXPECT_FALSE(rec.FliesRecordedCamera());
}

TEST_F(RecorderCameraFiles, ADamagedCameraFileLeavesTheCameraToThePlayer) {
  GamePlayRecorder& rec = TheRecorder();
  rec.SetFileName("still");
  ASSERT_TRUE(rec.StartRecording());
  for (int i = 0; i < 20; ++i) rec.Tick(0.1f);
  rec.Stop(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::string bad(28, '\0');
  std::memcpy(bad.data() + 8, &nan, 4);
  sqtest::WriteFile("Saves/GamePlay/still.rcm", bad);
  plat::fs::InvalidateCache();
  rec.SetFileName("still");
  rec.m_PlayOnOpen = true;
  ASSERT_TRUE(rec.OpenRecording(false)) << "the recording itself plays";
  EXPECT_TRUE(rec.CameraKeys().empty());
  for (int i = 0; i < 5; ++i) rec.Tick(0.1f);
  EXPECT_EQ(hooks_.applied, 0);
  EXPECT_FALSE(rec.FliesRecordedCamera()) << "the player's camera keys work";
}

TEST_F(RecorderCameraFiles, OptimisingThinsTheFileInPlaceAndRefusesWhatItCannotRead) {
  std::vector<CameraKey> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(Key(i ? 1.0f : 0, {2.0f * i, 9, 0}));
  Bytes bytes;
  WriteCameraPath(keys, bytes);
  sqtest::WriteFile("Saves/GamePlay/flight.rcm", std::string(bytes.begin(), bytes.end()));
  plat::fs::InvalidateCache();
  EXPECT_TRUE(OptimiseCameraPath("flight"));
  Bytes back;
  ASSERT_TRUE(plat::fs::ReadWhole("Saves\\GamePlay\\flight.rcm", back));
  EXPECT_EQ(back.size(), 2 * CameraKey::kFileSize);

  EXPECT_FALSE(OptimiseCameraPath("missing"));
  EXPECT_FALSE(OptimiseCameraPath("../flight"));
  sqtest::WriteFile("Saves/GamePlay/nan.rcm", std::string(28, '\xff') + std::string(5, '\0'));
  plat::fs::InvalidateCache();
  const std::string before = sqtest::ReadFile("Saves/GamePlay/nan.rcm");
  EXPECT_FALSE(OptimiseCameraPath("nan"));
  EXPECT_EQ(sqtest::ReadFile("Saves/GamePlay/nan.rcm"), before) << "a refused file is left as it was";
}

}  // namespace
