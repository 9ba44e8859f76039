// Text inside the game is Windows-1251; these convert at the edges only
// (file names on disk, the window title, SDL text input, FreeType).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::text {

// Unicode code point of one Windows-1251 byte (0x98, the one unassigned byte, maps to U+FFFD).
char32_t Cp1251ToCodepoint(unsigned char c);
// Windows-1251 byte for a code point, or `fallback` when 1251 has no such character.
unsigned char CodepointToCp1251(char32_t cp, unsigned char fallback = '?');

std::string Cp1251ToUtf8(std::string_view s);
// Malformed UTF-8 sequences become `fallback`.
std::string Utf8ToCp1251(std::string_view s, unsigned char fallback = '?');

// Letter case of the Latin letters only (file names, keys, record names): the
// other bytes, Windows-1251's Cyrillic included, stay as they are, whatever
// the C library's locale.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}
inline std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

// Case-blind comparisons of the same kind: Latin letters fold, other bytes match as they are.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
constexpr bool StartsWithNoCase(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && EqualNoCase(s.substr(0, head.size()), head);
}
constexpr bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}
// Whether `part` occurs in `s`, Latin letters folded.
constexpr bool ContainsNoCase(std::string_view s, std::string_view part) {
  if (part.size() > s.size()) return false;
  for (std::size_t at = 0; at + part.size() <= s.size(); ++at)
    if (EqualNoCase(s.substr(at, part.size()), part)) return true;
  return false;
}

// Upper case of the Windows-1251 letters too (Cyrillic а..я to А..Я, ё to Ё),
// for names that may be written in either alphabet (the texture cache's keys).
constexpr char Cp1251Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0xE0) return char(u - 0x20);
  if (u == 0xB8) return char(0xA8);
  return AsciiUpper(c);
}
inline std::string Cp1251Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Cp1251Upper(c);
  return r;
}
constexpr bool EqualCp1251NoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Cp1251Upper(a[i]) != Cp1251Upper(b[i])) return false;
  return true;
}

}  // namespace plat::text
