// Helpers shared by the package tests: captured log lines, sample data, a
// most-significant-bit-first writer for hand-made streams.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"

namespace packtest {

// Collects the lines of level 4 and up while it lives.
class LogCapture {
 public:
  // Starting a capture empties the shared list, so a test may create one per round and count from
  // zero. Only one should live at a time, since a second would clear the first's lines and its end
  // would unhook both.
  LogCapture() {
    Lines().clear();
    SetLogConsoleHook(&Hook);
  }
  ~LogCapture() { SetLogConsoleHook(nullptr); }
  const std::vector<std::string>& lines() const { return Lines(); }
  bool Has(const std::string& part) const {
    for (const auto& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& l : Lines())
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  // Static because the hook is a plain function that gets no object; the lines outlast the capture
  // until the next one starts.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Hook(const char* line, std::uint32_t) { Lines().push_back(line); }
};

class Bits {
 public:
  // Appends the low n bits of v, highest first, for n up to 32. Put(3, 5) on an empty stream
  // writes 101 and leaves the byte 0xA0; the five low bits stay zero until later calls fill them.
  Bits& Put(int n, std::uint32_t v) {
    for (int i = n - 1; i >= 0; --i) {
      if (used_ == 0) bytes.push_back(0);
      if ((v >> i) & 1) bytes.back() |= std::uint8_t(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
    return *this;
  }
  std::vector<std::uint8_t> bytes;

 private:
  // Bits taken in the last byte; 0 means the next bit opens a new one.
  int used_ = 0;
};

// Text-like bytes with repeats near and far, and some noise.
inline std::vector<std::uint8_t> SampleData(std::size_t n, std::uint32_t seed) {
  static const char* words[] = {"MEDIA\\Actors\\", "Skin", ".tga", " Speed 1.5\r\n", "Merc", "{", "}", "0123"};
  SeedRandom(seed);
  std::vector<std::uint8_t> out;
  out.reserve(n);
  while (out.size() < n) {
    int r = RandomInt(10);
    // Of ten draws, seven add a word, two a far copy and one a noise byte. Up to 40000 bytes the
    // copy draws give noise too.
    if (r < 7) {
      const char* w = words[RandomInt(8)];
      while (*w && out.size() < n) out.push_back(std::uint8_t(*w++));
    } else if (r < 9 && out.size() > 40000) {
      // Starts 29001 to 30000 bytes back, so the 300 bytes copied already exist.
      std::size_t from = out.size() - 30000 + std::size_t(RandomInt(1000));
      for (int i = 0; i < 300 && out.size() < n; ++i) out.push_back(out[from + std::size_t(i)]);
    } else {
      out.push_back(std::uint8_t(RandomInt(256)));
    }
  }
  return out;
}

inline std::vector<std::uint8_t> NoiseData(std::size_t n, std::uint32_t seed) {
  SeedRandom(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = std::uint8_t(RandomInt(256));
  return out;
}

}  // namespace packtest
