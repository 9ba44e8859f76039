// Small helpers shared by the demo builder's parts: host files, source
// listings and the content hash that decides what is made again.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct FontMakerBlock;

namespace demo {

struct BuiltFile;

// Raise when the builder's output for unchanged sources changes, so that old
// folders are made again.
extern const char* const kBuilderVersion;
// The font maker's table of sets, under the data folder.
extern const char* const kFontMakerSource;

// Slashes turned into the backslashes of game paths.
std::string Backslashed(std::string_view s);
bool ReadHost(const std::filesystem::path& p, std::vector<std::uint8_t>& out);
// Written to a temporary name and renamed, so that a failed write leaves no half file.
bool WriteHost(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);
bool ValidUtf8(const std::vector<std::uint8_t>& s, std::size_t& badAt);
// Built files written below `dir` at their game paths (slashes, a final dot
// dropped); with `pack` only the files of that pack. False with `error` when
// a write fails.
bool WriteBuiltFiles(const std::filesystem::path& dir, const std::vector<BuiltFile>& files, std::string& error,
                     const std::string& pack = {});
// Every regular file below `root`, as sorted relative paths with slashes.
std::vector<std::string> ListFiles(const std::filesystem::path& root);
// The printf conversions of a text, e.g. "%s %d"; "%%" is no conversion.
std::string Placeholders(std::string_view text);

// The font maker's table of sets: plain keyword text with its flag names.
bool ParseFontMakerSource(const std::vector<std::uint8_t>& bytes, std::vector<FontMakerBlock>& blocks,
                          std::string& error);

// FNV-1a over everything an output depends on.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* data, std::size_t n) {
    auto p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void Add(std::string_view s) {
    Add(s.data(), s.size());
    Add("\0", 1);
  }
  void Add(const std::vector<std::uint8_t>& v) {
    std::uint64_t n = v.size();
    Add(&n, sizeof n);
    Add(v.data(), v.size());
  }
  std::string Hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
};

}  // namespace demo
