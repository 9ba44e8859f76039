/*
 * Feeds wave files built in memory to ParseWave and checks both outcomes. Each table row is a
 * complete file made by Riff and Format, usually with one thing out of the ordinary, so a failure
 * points at one rule of the parser. Accepted files must give the right format and only whole
 * frames of samples. Refused files must give a reason and leave the output empty, even if it held
 * samples before the call.
 */
#include <gtest/gtest.h>

#include "WaveBytes.h"
#include "platform/sound/Wave.h"

using namespace wavetest;
using plat::sound::ParseWave;
using plat::sound::WaveData;

namespace {

// One file the parser must take, with the values expected from it. `sampleBytes` counts bytes, not
// samples or frames.
struct Accepted {
  const char* name;
  std::string bytes;
  int channels, bits;
  std::uint32_t rate;
  std::size_t sampleBytes;
};

TEST(Wave, ReadsTheFormatAndWholeFrames) {
  const std::string four(4, '\x10');
  const Accepted cases[] = {
      {"mono 16-bit", Riff({{"fmt ", Format(1, 1, 22050, 16)}, {"data", four}}), 1, 16, 22050, 4},
      {"stereo 8-bit", Riff({{"fmt ", Format(1, 2, 44100, 8)}, {"data", four}}), 2, 8, 44100, 4},
      {"data before the format", Riff({{"data", four}, {"fmt ", Format(1, 1, 8000, 8)}}), 1, 8, 8000, 4},
      {"odd chunk padded before data", Riff({{"fmt ", Format(1, 1, 22050, 16)}, {"LIST", "abc"}, {"data", four}}), 1,
       16, 22050, 4},
      {"18-byte format block", Riff({{"fmt ", Format(1, 1, 22050, 16) + std::string(2, '\0')}, {"data", four}}), 1, 16,
       22050, 4},
      {"RIFF size larger than the file", Riff({{"fmt ", Format(1, 1, 22050, 16)}, {"data", four}}, 100000), 1, 16,
       22050, 4},
      // The data chunk claims 100 bytes, 6 are there: one whole frame of 4 bytes.
      {"data cut short", Riff({{"fmt ", Format(1, 2, 22050, 16)}, {"data", std::string(6, '\x01'), 100}}), 2, 16, 22050,
       4},
  };
  for (const Accepted& c : cases) {
    WaveData w;
    std::string why;
    // Stops the test at the first refusal, since the checks below mean nothing on an unparsed
    // file; the parser's own reason is printed.
    ASSERT_TRUE(ParseWave(Bytes(c.bytes), c.bytes.size(), w, &why)) << c.name << ": " << why;
    EXPECT_EQ(w.format.channels, c.channels) << c.name;
    EXPECT_EQ(w.format.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(w.format.samplesPerSec, c.rate) << c.name;
    // Recomputed from the expected values rather than listed: 2 channels of 16 bits make a frame
    // of 4 bytes.
    EXPECT_EQ(w.format.blockAlign, c.channels * c.bits / 8) << c.name;
    EXPECT_EQ(w.samples.size(), c.sampleBytes) << c.name;
  }
}

TEST(Wave, RefusesWhatItCannotPlay) {
  const std::string four(4, '\x10');
  const std::string fmt = Format(1, 1, 22050, 16);
  // Where the defect is in the format, the data is mostly kept valid so that it can't be the
  // cause: three 16-bit channels make a 6-byte frame, and exactly 6 bytes are supplied. "no whole
  // frame" is the reverse, 1 byte where a mono 16-bit frame needs 2. "not WAVE" overwrites offset
  // 8, just after the RIFF id and size.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + Riff({{"fmt ", fmt}, {"data", four}}).substr(4)},
      {"not WAVE", Riff({{"fmt ", fmt}, {"data", four}}).replace(8, 4, "AVI ")},
      {"header only", Riff({})},
      {"float samples", Riff({{"fmt ", Format(3, 1, 22050, 32)}, {"data", four}})},
      {"ADPCM", Riff({{"fmt ", Format(2, 1, 22050, 4, 256)}, {"data", four}})},
      {"three channels", Riff({{"fmt ", Format(1, 3, 22050, 16)}, {"data", std::string(6, 'x')}})},
      {"24 bits", Riff({{"fmt ", Format(1, 1, 22050, 24)}, {"data", std::string(6, 'x')}})},
      {"block size wrong", Riff({{"fmt ", Format(1, 2, 22050, 16, 2)}, {"data", four}})},
      {"rate 0", Riff({{"fmt ", Format(1, 1, 0, 16)}, {"data", four}})},
      {"rate absurd", Riff({{"fmt ", Format(1, 1, 4000000000u, 16)}, {"data", four}})},
      {"format too short", Riff({{"fmt ", fmt.substr(0, 14)}, {"data", four}})},
      {"format past the end", Riff({{"fmt ", fmt, 4096}})},
      {"no format", Riff({{"data", four}})},
      {"no data", Riff({{"fmt ", fmt}})},
      {"no whole frame", Riff({{"fmt ", fmt}, {"data", "x"}})},
      {"two formats", Riff({{"fmt ", fmt}, {"fmt ", fmt}, {"data", four}})},
  };
  for (const auto& c : cases) {
    WaveData w;
    // Stale samples put in beforehand, so the emptiness check below proves that a refusal clears
    // the output rather than leaving it untouched.
    w.samples.assign(3, 1);
    std::string why;
    EXPECT_FALSE(ParseWave(Bytes(c.bytes), c.bytes.size(), w, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_TRUE(w.samples.empty()) << c.name;
    EXPECT_EQ(w.format.channels, 0) << c.name;
  }
}

}  // namespace
