// Text helpers the level baker's writers share.
#pragma once
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace level {

// A package member's bytes from its text.
inline std::vector<std::uint8_t> TextBytes(const std::string& s) { return {s.begin(), s.end()}; }

// The shortest text that reads back as f.
inline std::string FloatText(float f) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, f);
  return std::string(b, r.ptr);
}

}  // namespace level
