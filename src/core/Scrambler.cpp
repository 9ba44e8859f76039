#include "core/Scrambler.h"

#include <vector>

#include "core/Log.h"
#include "platform/fs/FileSystem.h"

std::uint32_t ScrambleBytes(void* buffer, std::size_t length, std::uint32_t state) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint32_t a = state >> 16, d = state & 0xFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t prod = a * d;  // both halves are 16-bit: no overflow
    const std::uint32_t t = (((prod & 0xFFFFu) - 1u) & 0xFFFFu) ^ (prod >> 16);
    const std::uint8_t in = p[i];
    const std::uint8_t out = static_cast<std::uint8_t>(in ^ (t & 0xFFu));
    p[i] = out;
    const std::uint32_t high = t & 0xFF00u;
    a = high | in;
    d = high | out;
  }
  return (a << 16) | d;
}

std::uint32_t ScrambleFile(std::FILE* file, bool* ok) {
  std::uint32_t state = kDataFileScrambleState;
  bool good = file && std::fseek(file, 0, SEEK_SET) == 0;
  std::uint8_t block[8192];
  while (good) {
    const std::size_t n = std::fread(block, 1, sizeof block, file);
    if (n < sizeof block && std::ferror(file)) {
      good = false;
      break;
    }
    if (n == 0) break;
    state = ScrambleBytes(block, n, state);
    // A seek is required between reading and writing the same stream.
    if (std::fseek(file, -static_cast<long>(n), SEEK_CUR) != 0 || std::fwrite(block, 1, n, file) != n ||
        std::fseek(file, 0, SEEK_CUR) != 0) {
      good = false;
      break;
    }
    if (n < sizeof block) break;
  }
  if (file && std::fflush(file) != 0) good = false;
  if (ok) *ok = good;
  return state;
}

bool ScrambleFilePath(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(path, bytes)) {
    LogMessage(5, "Scramble: cannot read %.*s", static_cast<int>(path.size()), path.data());
    return false;
  }
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  if (!plat::fs::WriteAtomic(path, bytes.data(), bytes.size())) {
    LogMessage(5, "Scramble: cannot write %.*s", static_cast<int>(path.size()), path.data());
    return false;
  }
  return true;
}
