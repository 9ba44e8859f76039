// The device on OpenAL Soft's loopback device: what is rendered is what a
// listener would hear, so levels, sides and ends are measured, not assumed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WaveBytes.h"
#include "platform/sound/Sound.h"

using namespace wavetest;
namespace snd = plat::sound;

namespace {

// Root mean square level of each channel, in sample units. Both averages the squares, not the
// levels: 3 and 4 give the root of 12.5, about 3.54.
struct Levels {
  double left = 0, right = 0;
  double Both() const { return std::sqrt((left * left + right * right) / 2); }
};

// Opens the loopback device for every test and closes it after. Time only moves when Render asks
// for frames, so tests are exact and need no waiting.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(snd::OpenDevice(snd::DeviceKind::Loopback, &why)) << why;
    // Facing +z, up +y, at the origin (the game's left-handed frame).
    const float at[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    snd::SetListener(at, front, top);
  }
  void TearDown() override {
    // Voices go first because they play from the wave buffers, then the buffers, and the device
    // last.
    voices_.clear();
    waves_.clear();
    snd::CloseDevice();
  }
  snd::WaveBuffer& Wave(double seconds, double hz = 440.0) {
    const std::string bytes = ToneWave(44100, seconds, hz);
    // The vector holds pointers, so the returned reference stays valid when later waves make it
    // grow.
    waves_.push_back(snd::WaveBuffer::FromBytes(Bytes(bytes), bytes.size()));
    return *waves_.back();
  }
  snd::Voice& Voice(snd::WaveBuffer& w, bool is3D) {
    voices_.push_back(snd::Voice::Create(w, is3D));
    EXPECT_NE(voices_.back(), nullptr);
    return *voices_.back();
  }
  // RMS per channel of the next `frames` frames.
  static Levels Render(int frames) {
    // Two samples a frame, left then right.
    std::vector<std::int16_t> out(std::size_t(frames) * 2);
    snd::RenderLoopback(out.data(), frames);
    Levels l;
    for (int i = 0; i < frames; ++i) {
      l.left += double(out[2 * i]) * out[2 * i];
      l.right += double(out[2 * i + 1]) * out[2 * i + 1];
    }
    l.left = std::sqrt(l.left / frames);
    l.right = std::sqrt(l.right / frames);
    return l;
  }
  // The level of one voice alone, with the voice made by `setup`.
  template <class Setup>
  double LevelOf(Setup setup) {
    snd::WaveBuffer& w = Wave(1.0);
    snd::Voice& v = Voice(w, true);
    setup(v);
    v.Play(true);
    Render(1024);  // past the start
    const double level = Render(8192).Both();
    v.Stop();
    return level;
  }
  std::vector<std::unique_ptr<snd::WaveBuffer>> waves_;
  std::vector<std::unique_ptr<snd::Voice>> voices_;
};

TEST(SoundGain, HundredthsOfADecibelToAmplitude) {
  const struct {
    int volume;
    // The gain is 10 to the power volume / 2000: -600 gives 10^-0.3 = 0.501. Values above 0 are
    // held at 1.
    float gain;
  } cases[] = {{0, 1.0f}, {-2000, 0.1f}, {-600, 0.501187f}, {-10000, 0.0f}, {-20000, 0.0f}, {500, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(snd::GainOf(c.volume), c.gain, 1e-5f) << c.volume;
}

TEST_F(Loopback, VolumeScalesTheLevel) {
  snd::WaveBuffer& w = Wave(1.0);
  snd::Voice& v = Voice(w, false);
  v.Play(true);
  Render(1024);
  const double full = Render(8192).Both();
  // Guards the ratios below, which mean nothing if the reference is close to silence.
  ASSERT_GT(full, 1000.0);
  v.SetVolume(-600);
  // Rendered and thrown away, so the change of volume is over before the level is measured.
  Render(1024);
  EXPECT_NEAR(Render(8192).Both() / full, 0.501, 0.02);
  v.SetVolume(-10000);
  Render(4096);
  const double silent = Render(8192).Both();
  EXPECT_LT(silent / full, 0.002) << silent;
  v.SetVolume(300);  // above full is full
  EXPECT_EQ(v.Volume(), 0);
}

TEST_F(Loopback, ASoundToTheRightIsLouderOnTheRight) {
  snd::WaveBuffer& w = Wave(1.0);
  snd::Voice& v = Voice(w, true);
  // With the listener facing +z and up +y in a left-handed frame, +x is to the right.
  const float right[3] = {5, 0, 0};
  v.SetDistances(1, 100);
  v.SetPosition(right);
  v.Play(true);
  Render(1024);
  const Levels l = Render(8192);
  EXPECT_GT(l.right, 2 * l.left) << l.left << " " << l.right;
  // Turned around (facing -z) the same point is on the left.
  const float at[3] = {0, 0, 0}, back[3] = {0, 0, -1}, top[3] = {0, 1, 0};
  snd::SetListener(at, back, top);
  Render(1024);
  const Levels turned = Render(8192);
  EXPECT_GT(turned.left, 2 * turned.right) << turned.left << " " << turned.right;
}

TEST_F(Loopback, DistanceFallsOffFromTheMinimumAndHoldsPastTheMaximum) {
  // The reference is taken at the minimum distance, where nothing is lost yet.
  const double near = LevelOf([](snd::Voice& v) {
    const float p[3] = {0, 0, 1};
    v.SetDistances(1, 100);
    v.SetPosition(p);
  });
  ASSERT_GT(near, 500.0);
  const struct {
    float distance, maxDistance;
    double decibels;
  } cases[] = {{2, 100, -6.02}, {8, 100, -18.06}, {8, 4, -12.04}, {40, 4, -12.04}};
  for (const auto& c : cases) {
    const double level = LevelOf([&c](snd::Voice& v) {
      const float p[3] = {0, 0, c.distance};
      v.SetDistances(1, c.maxDistance);
      v.SetPosition(p);
    });
    EXPECT_NEAR(20 * std::log10(level / near), c.decibels, 0.5) << c.distance << " max " << c.maxDistance;
  }
}

TEST_F(Loopback, AVoiceEndsUnlessItLoops) {
  snd::WaveBuffer& w = Wave(0.05);
  snd::Voice& once = Voice(w, false);
  snd::Voice& loop = Voice(w, false);
  EXPECT_TRUE(once.IsPlaying());  // made and not started: counts as playing
  once.Play(false);
  loop.Play(true);
  // Twice the 2205 samples of the wave, so the voice played once has run out while the looping one
  // goes on.
  Render(4410);
  EXPECT_FALSE(once.IsPlaying());
  EXPECT_TRUE(loop.IsPlaying());
  loop.Stop();
  EXPECT_FALSE(loop.IsPlaying());
}

TEST_F(Loopback, PlayingAPlayingVoiceGoesOn) {
  snd::WaveBuffer& w = Wave(0.1);
  snd::Voice& v = Voice(w, false);
  v.Play(false);
  Render(3000);
  v.Play(false);  // must not start again from the beginning
  // At 44100 frames a second the wave lasts 4410 frames. 3000 + 2000 is past that, but a restart
  // would still have 2410 to go.
  Render(2000);
  EXPECT_FALSE(v.IsPlaying());
  v.Play(false);  // ended: stays ended
  EXPECT_FALSE(v.IsPlaying());
  // A stopped voice goes on where it stopped: 0.1 s in all.
  snd::Voice& w2 = Voice(w, false);
  w2.Play(false);
  Render(3000);
  w2.Stop();
  // Frames rendered while stopped do not count: 3000 + 1000 leaves the voice playing, and the next
  // 1000 pass 4410.
  Render(3000);
  EXPECT_FALSE(w2.IsPlaying());
  w2.Play(false);
  Render(1000);
  EXPECT_TRUE(w2.IsPlaying());
  Render(1000);
  EXPECT_FALSE(w2.IsPlaying());
}

TEST_F(Loopback, FrequencyChangesThePitch) {
  // A quarter second at 44100 Hz played at 88200 Hz ends after an eighth.
  snd::WaveBuffer& w = Wave(0.25);
  snd::Voice& v = Voice(w, false);
  v.SetFrequency(88200);
  v.Play(false);
  Render(6000);
  EXPECT_FALSE(v.IsPlaying());
}

TEST_F(Loopback, VoicesRunOutAtTheirLimit) {
  snd::WaveBuffer& w = Wave(0.01);
  for (int i = 0; i < snd::kMaxVoices; ++i) Voice(w, true);
  EXPECT_EQ(snd::VoicesInUse(), snd::kMaxVoices);
  snd::VoiceRefusal why = snd::VoiceRefusal::None;
  EXPECT_EQ(snd::Voice::Create(w, true, &why), nullptr);
  EXPECT_EQ(why, snd::VoiceRefusal::NoneFree);
  // Destroying one voice frees its place, so the next Create succeeds.
  voices_.pop_back();
  EXPECT_NE(snd::Voice::Create(w, false, &why), nullptr);
}

TEST(SoundWithoutDevice, WavesAreReadButNothingPlays) {
  // The test needs a closed device, which the fixture's TearDown leaves behind.
  ASSERT_FALSE(snd::IsDeviceOpen());
  const std::string bytes = ToneWave(22050, 0.5);
  auto w = snd::WaveBuffer::FromBytes(Bytes(bytes), bytes.size());
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->OnDevice());
  // Half a second at 22050 Hz is 11025 samples of two bytes.
  EXPECT_EQ(w->DataBytes(), 22050u);
  snd::VoiceRefusal why = snd::VoiceRefusal::None;
  EXPECT_EQ(snd::Voice::Create(*w, false, &why), nullptr);
  EXPECT_EQ(why, snd::VoiceRefusal::NoDevice);
  // Filled with ones so that the zeros must have been written by the call.
  std::int16_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  snd::RenderLoopback(out, 4);
  for (std::int16_t s : out) EXPECT_EQ(s, 0);
}

}  // namespace
