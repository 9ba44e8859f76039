// The camera path recorded again over a playback (the panel's RecordCamera
// switch): new keys take the place of the old ones they pass, the old ones
// ahead keep their times, and saving writes the new path.
#include <gtest/gtest.h>

#include <vector>

#include "MultiPlayer/RecorderCamera.h"

namespace {

CameraKey FlightKey(float duration, float x) {
  CameraKey k;
  k.duration = duration;
  k.position = {x, 9, 0};
  return k;
}

// The old flight along x, a key a second.
std::vector<CameraKey> OldFlight() { return {FlightKey(0, 0), FlightKey(1, 10), FlightKey(1, 20), FlightKey(1, 30)}; }

// Plays `seconds` of the track in steps of 0.1 s, re-recording a camera held
// still at y 50 (or only following when not re-recording).
void Play(CameraTrack& track, float seconds, bool rerecording) {
  const Vec3 held = {5, 50, 0}, angles = {};
  for (int i = 0; i * 0.1f < seconds - 1e-4f; ++i) {
    if (rerecording) track.Resample(0.1f, held, angles);
    Vec3 p, a;
    track.Follow(0.1f, &p, &a, rerecording);
  }
}

std::vector<float> Heights(const CameraTrack& t) {
  std::vector<float> ys;
  for (const CameraKey& k : t.m_Keys) ys.push_back(k.position.y);
  return ys;
}

TEST(RecorderPanelCamera, ReRecordingReplacesTheKeysItPassesAndKeepsTheOnesAhead) {
  CameraTrack track;
  track.m_Keys = OldFlight();
  track.Rewind();
  Play(track, 1.5f, true);
  // Two new keys (the first at once, the next after a second), then the old
  // keys not reached yet.
  ASSERT_EQ(Heights(track), (std::vector<float>{50, 50, 9, 9}));
  EXPECT_FLOAT_EQ(track.m_Keys[2].position.x, 20);
  EXPECT_FLOAT_EQ(track.m_Keys[3].position.x, 30);
  // The old key ahead is still reached when it was: 2 s from the start.
  float at = 0;
  for (std::size_t i = 0; i < 3; ++i) at += track.m_Keys[i].duration;
  EXPECT_NEAR(at, 2.0f, 0.11f);

  Play(track, 2.0f, true);
  for (float y : Heights(track)) EXPECT_FLOAT_EQ(y, 50) << "an old key was left behind";
  EXPECT_GE(track.m_Keys.size(), 3u);
  // No key takes less than no time.
  for (const CameraKey& k : track.m_Keys) EXPECT_GE(k.duration, 0);
}

TEST(RecorderPanelCamera, OnlyFollowingLeavesThePathAsItWas) {
  CameraTrack track;
  track.m_Keys = OldFlight();
  track.Rewind();
  Play(track, 3.5f, false);
  ASSERT_EQ(track.m_Keys.size(), 4u);
  EXPECT_FLOAT_EQ(track.m_Keys[3].position.x, 30);
}

}  // namespace
