// Small wave files made in memory for the sound tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wavetest {

// One piece of a RIFF file. `declared` lets the header disagree with `body`, so a test can build a
// chunk that claims more bytes than it has.
struct Chunk {
  std::string id;
  std::string body;
  long declared = -1;  // the size the header claims; -1: the body's
};

// Low byte first, as RIFF stores numbers: 0x01020304 is appended as 04 03 02 01.
inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}
inline void Put16(std::string& s, std::uint16_t v) {
  s += char(v & 0xff);
  s += char(v >> 8);
}

// The 16-byte body of a "fmt " chunk. A negative blockAlign is worked out as channels * bits / 8,
// so stereo 16-bit gives 4; passing one explicitly makes a header that contradicts itself.
inline std::string Format(int tag, int channels, std::uint32_t rate, int bits, int blockAlign = -1) {
  std::string f;
  if (blockAlign < 0) blockAlign = channels * bits / 8;
  Put16(f, std::uint16_t(tag));
  Put16(f, std::uint16_t(channels));
  Put32(f, rate);
  Put32(f, rate * std::uint32_t(blockAlign));
  Put16(f, std::uint16_t(blockAlign));
  Put16(f, std::uint16_t(bits));
  return f;
}

inline std::string Riff(const std::vector<Chunk>& chunks, long riffSize = -1) {
  std::string body = "WAVE";
  for (const Chunk& c : chunks) {
    body += c.id;
    Put32(body, std::uint32_t(c.declared >= 0 ? std::uint32_t(c.declared) : std::uint32_t(c.body.size())));
    body += c.body;
    // Chunks start on even offsets. The pad byte is not counted in the chunk's own size: "abc"
    // declares 3 and takes 4.
    if (c.body.size() & 1) body += '\0';
  }
  std::string out = "RIFF";
  // `body` starts with "WAVE", so the true RIFF size is the file length less the 8 bytes of id and
  // size.
  Put32(out, std::uint32_t(riffSize >= 0 ? std::uint32_t(riffSize) : std::uint32_t(body.size())));
  return out + body;
}

// A 16-bit mono tone: `seconds` of a sine at `hz`, amplitude 0..1.
inline std::string ToneSamples(std::uint32_t rate, double seconds, double hz, double amplitude = 0.5) {
  std::string s;
  const int n = int(rate * seconds);
  for (int i = 0; i < n; ++i)
    Put16(s, std::uint16_t(std::int16_t(std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * i / rate)))));
  return s;
}

inline std::string ToneWave(std::uint32_t rate, double seconds, double hz = 440.0, double amplitude = 0.5) {
  return Riff({{"fmt ", Format(1, 1, rate, 16)}, {"data", ToneSamples(rate, seconds, hz, amplitude)}});
}

// Borrows the string's buffer: the pointer holds only while `s` lives unchanged.
inline const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace wavetest
