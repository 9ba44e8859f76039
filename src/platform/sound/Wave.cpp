/*
 * Turns the bytes of a RIFF wave file into a checked format plus whole sample frames, and writes
 * 16-bit PCM back out as such a file. Parsing walks the chunks in file order until both the format
 * and the data are found, and only notes where the samples lie; they are copied last, after the
 * checks that need both chunks. Refusals go through one helper that empties the output, so a
 * caller is not left with a half-filled result.
 */
#include "platform/sound/Wave.h"

#include <cstring>

namespace plat::sound {
namespace {

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool Fail(WaveData& out, std::string* why, const char* reason) {
  out = WaveData{};
  if (why) *why = reason;
  return false;
}

}  // namespace

bool ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData& out, std::string* why) {
  out = WaveData{};
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return Fail(out, why, "no RIFF WAVE header");
  // Writers often get the RIFF size wrong; the chunks end where the file does.
  std::size_t end = size;
  const std::uint64_t riffEnd = std::uint64_t(U32(bytes + 4)) + 8;
  // The RIFF size can only shorten the walk, never carry it past the buffer; one that ends inside
  // the 12 header bytes is ignored.
  if (riffEnd >= 12 && riffEnd < end) end = std::size_t(riffEnd);

  bool haveFormat = false, haveData = false;
  WaveFormat f;
  const std::uint8_t* data = nullptr;
  std::size_t dataBytes = 0;
  std::size_t at = 12;
  // The first condition guarantees a whole chunk header and keeps `left` from wrapping below zero.
  while (at + 8 <= end && !(haveFormat && haveData)) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint64_t declared = U32(chunk + 4);
    const std::size_t left = end - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (haveFormat) return Fail(out, why, "two format chunks");
      if (declared < 16 || declared > left) return Fail(out, why, "format chunk too short");
      const std::uint16_t tag = U16(chunk + 8);
      if (tag != 1) return Fail(out, why, "not PCM");
      f.channels = U16(chunk + 10);
      f.samplesPerSec = U32(chunk + 12);
      f.avgBytesPerSec = U32(chunk + 16);
      f.blockAlign = U16(chunk + 20);
      f.bitsPerSample = U16(chunk + 22);
      if (f.channels < 1 || f.channels > 2) return Fail(out, why, "not one or two channels");
      if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return Fail(out, why, "not 8 or 16 bits");
      if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return Fail(out, why, "sample rate out of range");
      // 16-bit stereo must say 4, 8-bit mono 1. A zero cannot pass, which the remainder taken
      // after the loop relies on.
      if (f.blockAlign != f.channels * f.bitsPerSample / 8) return Fail(out, why, "block size does not match");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (haveData) return Fail(out, why, "two data chunks");
      data = chunk + 8;
      dataBytes = declared < left ? std::size_t(declared) : left;
      haveData = true;
    }
    // Chunks are padded to an even size.
    const std::uint64_t next = std::uint64_t(at) + 8 + declared + (declared & 1);
    // A data chunk that runs past the end was noted above with its clipped length, so stopping
    // here still keeps it.
    if (next > end) break;
    at = std::size_t(next);
  }
  if (!haveFormat) return Fail(out, why, "no format chunk");
  if (!haveData) return Fail(out, why, "no data chunk");
  // With 4-byte frames, 1003 bytes become 1000.
  dataBytes -= dataBytes % std::size_t(f.blockAlign);
  if (dataBytes == 0) return Fail(out, why, "no samples");
  if (dataBytes > kMaxWaveBytes) return Fail(out, why, "too long");
  out.format = f;
  out.samples.assign(data, data + dataBytes);
  return true;
}

std::vector<std::uint8_t> PcmWaveBytes(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  const std::uint32_t data = std::uint32_t(samples.size() * 2);
  const std::uint16_t frame = std::uint16_t(channels * 2);
  b.reserve(44 + data);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes of the 44-byte header: 8 bytes of samples give 44 here
  // and a file of 52.
  u32(36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);  // PCM
  u16(std::uint16_t(channels));
  u32(rate);
  u32(rate * frame);
  u16(frame);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(data);
  for (std::int16_t s : samples) u16(std::uint16_t(s));
  return b;
}

}  // namespace plat::sound
