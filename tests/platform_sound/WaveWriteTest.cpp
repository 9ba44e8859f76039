// What the game writes as a wave file reads back as the same sound.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sound/Wave.h"

namespace {

TEST(WaveWrite, ReadsBackWithItsFormatAndSamples) {
  // Includes both ends of the 16-bit range and a sign change. Six values divide evenly into six
  // mono frames or three stereo ones.
  const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234};
  for (int channels : {1, 2}) {
    const std::vector<std::uint8_t> bytes = plat::sound::PcmWaveBytes(samples, channels, 22050);
    // 44 is the RIFF header (12), the format chunk (8 + 16) and the data chunk's header (8); six
    // samples make 56 bytes.
    EXPECT_EQ(bytes.size(), 44 + samples.size() * 2);
    plat::sound::WaveData w;
    std::string why;
    ASSERT_TRUE(plat::sound::ParseWave(bytes.data(), bytes.size(), w, &why)) << why;
    EXPECT_EQ(w.format.channels, channels);
    EXPECT_EQ(w.format.samplesPerSec, 22050u);
    EXPECT_EQ(w.format.avgBytesPerSec, 22050u * 2 * channels);
    EXPECT_EQ(w.format.blockAlign, 2 * channels);
    EXPECT_EQ(w.format.bitsPerSample, 16);
    ASSERT_EQ(w.samples.size(), samples.size() * 2);
    // A bytewise match with the array in memory, which relies on a little-endian host, as wave
    // samples are stored low byte first.
    EXPECT_EQ(std::memcmp(w.samples.data(), samples.data(), w.samples.size()), 0);
  }
}

}  // namespace
