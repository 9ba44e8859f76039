// RIFF wave files: the format block and the sample bytes of uncompressed PCM
// (8 or 16 bits, one or two channels), read from memory. Sounds come from
// packs and modders, so every size in the file is checked against what is
// there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sound {

struct WaveFormat {
  int channels = 0;  // 1 or 2
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;  // as the file says (a length divides by it)
  int blockAlign = 0;                // bytes of one frame: channels x bits / 8
  int bitsPerSample = 0;             // 8 (unsigned) or 16 (signed)
};

struct WaveData {
  WaveFormat format;
  std::vector<std::uint8_t> samples;  // whole frames only
};

// The largest sample block accepted (a few minutes of 44.1 kHz stereo).
constexpr std::size_t kMaxWaveBytes = 64u << 20;

// False with a short reason when the bytes are no wave this game plays; the
// output is then left empty. A data chunk cut short by the end of the file
// keeps the whole frames that are there.
bool ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData& out, std::string* why = nullptr);

// The bytes of a 16-bit PCM wave file: `samples` interleaved, `channels` a frame.
std::vector<std::uint8_t> PcmWaveBytes(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate);

}  // namespace plat::sound
