// Numbers read from a command's words: the whole word must be the number.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sqtool {

// A finite float (no locale: "1.5" everywhere).
inline bool Float(const std::string& s, float& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// A float, infinities and NaN too.
inline bool AnyFloat(const std::string& s, float& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A whole number within lo..hi.
inline bool Whole(const std::string& s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return end && !*end && !s.empty() && out >= lo && out <= hi;
}

}  // namespace sqtool
