// Composition of one lightmap page from its light layers on the CPU: the
// dense sun and moon layers of the time slot and the sparse layer of every
// lamp group, gated by the group states and by the states of two-state
// objects. The game composes its page textures with it; sqtool composes
// pictures of pages with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LightGroupRecord;
struct TwoStateEntry;

// Layer member names, numbers right-aligned in blank-padded fields.
std::string SunLayerName(int slot, int page);    // "sun%2d-%2d.blend"
std::string MoonLayerName(int slot, int page);   // "moon%2d-%2d.blend"
std::string LampLayerName(int group, int page);  // "l%3d-%2d.blend"

// The four bytes FF 7C FF 7C that make a sun layer version 2 (dim bytes).
inline constexpr std::uint32_t kSunLayerVersion2 = 0x7CFF7CFFu;

// The sun (0) and moon (1) records and states and the ambient colour
// (16-bit scale) for a time of day, from the sky's sun model.
void UpdateSkyLightGroups(float secondsOfDay, LightGroupRecord* records, std::uint8_t* states, float ambient[3]);

// Where the layer members come from (the level package).
class LayerSource {
 public:
  virtual ~LayerSource() = default;
  // False, with `out` empty, when there is no such member.
  virtual bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) = 0;
  // A member that ended before its last texel or record: `instead` says what
  // the page does without the rest. Pages are composed again and again, so a
  // source that logs should do it once per member.
  virtual void LayerDamaged(const std::string& /*name*/, const char* /*instead*/) {}
};

struct ComposeJob {
  int dim = 256;
  int page = 0;
  int slot = 0;
  bool sixteenBit = false;               // A4R4G4B4 texels, else A8R8G8B8
  bool nightVision = false;              // the green set
  const std::uint8_t* states = nullptr;  // 512 group states
  LightGroupRecord* records = nullptr;   // 512 records; portal groups get their colour written
  const float* ambient = nullptr;        // r, g, b
  TwoStateEntry* twoStates = nullptr;    // conditions read them and set their page masks
  int twoStateCount = 0;
  LayerSource* layers = nullptr;
  // The page noise; a generator of its own so that drawing never moves the game's.
  float (*random)() = nullptr;
};

// Writes every texel of the page: `dim` rows of `pitch` bytes.
void ComposeLightmap(const ComposeJob& job, void* texels, int pitch);

// Reading layers, for tools and tests. A dense layer has dim x dim texel
// records; each call reports one texel's entries.
struct LayerEntry {
  int intensity = 0;
  int dim = 0;
  std::vector<std::int16_t> conditions;
};
// Calls `texel(x, y, entries)` for every texel record; false when the member
// ended before dim x dim texels were read (the rest reads as empty).
template <class F>
bool ForEachDenseTexel(const std::uint8_t* data, std::size_t size, bool sunLayer, int dim, F&& texel);
// Calls `record(x, y, entry)` for every record; false when the member ends
// inside a record.
template <class F>
bool ForEachLampRecord(const std::uint8_t* data, std::size_t size, int dim, F&& record);

// ---- inline readers ----
namespace lightmap_detail {
struct Cursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool Has(std::size_t n) const { return std::size_t(end - p) >= n; }
  int U8() { return *p++; }
  int U16() {
    int v = p[0] | (p[1] << 8);
    p += 2;
    return v;
  }
};
inline std::int16_t ConditionAt(const std::uint8_t* conds, int i) {
  return std::int16_t(conds[2 * i] | (conds[2 * i + 1] << 8));
}
bool HasVersionMark(const std::uint8_t* data, std::size_t size);
// One texel record of a dense layer: entry(intensity, dim, conditions, k)
// for each entry. False when the member ends inside the record.
template <class E>
bool ParseDenseTexel(Cursor& c, bool v2, E&& entry) {
  if (!c.Has(1)) return false;
  const int n = c.U8();
  for (int i = 0; i < n; ++i) {
    if (!c.Has(v2 ? 2 : 1)) return false;
    const int intensity = c.U8();
    const int dim = v2 ? c.U8() : 0;
    int k = 0;
    const std::uint8_t* conds = c.p;
    if (intensity != 0) {
      if (!c.Has(1)) return false;
      k = c.U8();
      conds = c.p;
      if (!c.Has(std::size_t(k) * 2)) return false;
      c.p += std::size_t(k) * 2;
    }
    entry(intensity, dim, conds, k);
  }
  return true;
}
// One record of a lamp layer: record(x, y, intensity, conditions, k).
template <class R>
bool ParseLampRecord(Cursor& c, bool wide, R&& record) {
  if (!c.Has(wide ? 6 : 4)) return false;
  const int x = wide ? c.U16() : c.U8();
  const int y = wide ? c.U16() : c.U8();
  const int intensity = c.U8();
  const int k = c.U8();
  if (!c.Has(std::size_t(k) * 2)) return false;
  const std::uint8_t* conds = c.p;
  c.p += std::size_t(k) * 2;
  record(x, y, intensity, conds, k);
  return true;
}
inline void FillEntry(LayerEntry& e, int intensity, int dim, const std::uint8_t* conds, int k) {
  e.intensity = intensity;
  e.dim = dim;
  e.conditions.resize(std::size_t(k));
  for (int i = 0; i < k; ++i) e.conditions[std::size_t(i)] = ConditionAt(conds, i);
}
}  // namespace lightmap_detail

template <class F>
bool ForEachDenseTexel(const std::uint8_t* data, std::size_t size, bool sunLayer, int dim, F&& texel) {
  lightmap_detail::Cursor c{data, data + size};
  const bool v2 = sunLayer && lightmap_detail::HasVersionMark(data, size);
  if (v2) c.p += 4;
  std::vector<LayerEntry> entries;
  bool whole = true;
  for (int y = 0; y < dim; ++y)
    for (int x = 0; x < dim; ++x) {
      entries.clear();
      if (whole && !lightmap_detail::ParseDenseTexel(c, v2, [&](int i, int d, const std::uint8_t* cs, int k) {
            lightmap_detail::FillEntry(entries.emplace_back(), i, d, cs, k);
          }))
        whole = false;
      texel(x, y, entries);
    }
  return whole;
}

template <class F>
bool ForEachLampRecord(const std::uint8_t* data, std::size_t size, int dim, F&& record) {
  lightmap_detail::Cursor c{data, data + size};
  LayerEntry e;
  while (c.p < c.end) {
    if (!lightmap_detail::ParseLampRecord(c, dim > 256, [&](int x, int y, int i, const std::uint8_t* cs, int k) {
          lightmap_detail::FillEntry(e, i, 0, cs, k);
          record(x, y, e);
        }))
      return false;
  }
  return true;
}
