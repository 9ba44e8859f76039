// The sub-picture list of a layout picture (".sqb"), read for the atlas list:
// which entry of the list a picture stands for in one language. The list is
// outside input: every entry is bounded, and a list that runs out of step
// ends the reading without an entry.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/TextReader.h"

namespace sqtool {

struct AtlasEntry {
  std::string master;
  int x = 0, y = 0, width = 0, height = 0;
  bool noScale = false;  // the entry gave "Scale" (not "ScaleX"/"ScaleY")
};

inline constexpr std::size_t kMaxAtlasListBytes = 1 << 20;
inline constexpr int kMaxAtlasEntries = 1024;
inline constexpr std::size_t kMaxAtlasMasterName = 260;
// Places and sizes beyond any picture a reader accepts are refused.
inline constexpr float kMaxAtlasCoordinate = 1000000.0f;

namespace atlas_detail {
inline bool Coordinate(TextReader& r, std::string_view key, int& out) {
  if (!r.IsKeyword(key, true)) return false;
  const float v = r.ReadFloat();
  if (!std::isfinite(v) || std::fabs(v) > kMaxAtlasCoordinate) return false;
  out = int(v);  // whole numbers: the fraction is dropped
  return true;
}
}  // namespace atlas_detail

// The first entry without "Language", or whose "Language" is `language`.
// False when the reading ends first: at "Resolution", at an entry sized with
// "SetSizeX" or marked "DisableAutoScale", at a key out of its place, at a
// bad number or name, past kMaxAtlasEntries, or at the end of the bytes.
inline bool ReadAtlasEntry(const std::uint8_t* data, std::size_t size, std::string_view language, AtlasEntry& out) {
  if (size > kMaxAtlasListBytes) return false;
  TextReader r(data, size, false);
  for (int entry = 0; entry < kMaxAtlasEntries && !r.AtEnd(); ++entry) {
    if (r.IsKeyword("Resolution", false) || !r.IsKeyword("MasterName", true)) return false;
    AtlasEntry e;
    const std::string name = r.PeekToken();
    r.Rewind();  // a peek leaves the read position past the token
    if (name.empty() || name.front() != '"') return false;
    e.master = r.ReadQuoted();
    if (e.master.empty() || e.master.size() > kMaxAtlasMasterName) return false;
    if (!atlas_detail::Coordinate(r, "StartX", e.x) || !atlas_detail::Coordinate(r, "StartY", e.y) ||
        !atlas_detail::Coordinate(r, "Width", e.width) || !atlas_detail::Coordinate(r, "Height", e.height))
      return false;
    if (r.IsKeyword("Scale", true)) {
      e.noScale = true;
      if (!std::isfinite(r.ReadFloat())) return false;
    } else if (r.IsKeyword("ScaleX", true)) {
      if (!std::isfinite(r.ReadFloat())) return false;
      if (r.IsKeyword("ScaleY", true) && !std::isfinite(r.ReadFloat())) return false;
    } else if (r.IsKeyword("SetSizeX", false)) {
      return false;
    }
    if (r.IsKeyword("DisableAutoScale", false)) return false;
    bool ours = true;
    if (r.IsKeyword("Language", true)) ours = r.ReadToken() == language;
    if (ours) {
      out = std::move(e);
      return true;
    }
  }
  return false;
}

}  // namespace sqtool
