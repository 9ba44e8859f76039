/*
 * Builds one lightmap page by adding up stored layers of light intensity, each multiplied by the
 * current colour of its light. The sun pass comes first because it writes each texel afresh from
 * the ambient light; the moon and lamp passes read the page back and add to it. A layer's
 * contribution counts only while its conditions on two-state entries hold, and testing them also
 * notes the page in those entries. The sky's groups 0 and 1 and the ambient colour have to be
 * current beforehand, which is the work of UpdateSkyLightGroups. A damaged layer is reported and
 * the light read up to there stays.
 */
#include "world/LightmapCompose.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Maths.h"
#include "core/Random.h"
#include "world/LightGroups.h"
#include "world/SunModel.h"
#include "world/TwoStateEntry.h"

using lightmap_detail::ConditionAt;
using lightmap_detail::Cursor;

// Numbers are padded with blanks, not zeros: slot 3, page 7 gives "sun 3- 7.blend". The name must
// match the stored layer exactly.
std::string SunLayerName(int slot, int page) {
  char b[40];
  std::snprintf(b, sizeof b, "sun%2d-%2d.blend", slot, page);
  return b;
}

std::string MoonLayerName(int slot, int page) {
  char b[40];
  std::snprintf(b, sizeof b, "moon%2d-%2d.blend", slot, page);
  return b;
}

std::string LampLayerName(int group, int page) {
  char b[40];
  std::snprintf(b, sizeof b, "l%3d-%2d.blend", group, page);
  return b;
}

bool lightmap_detail::HasVersionMark(const std::uint8_t* data, std::size_t size) {
  // Put together byte by byte, lowest first, so neither the alignment of data nor the machine's
  // byte order matters.
  return size >= 4 && (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                       std::uint32_t(data[3]) << 24) == kSunLayerVersion2;
}

void UpdateSkyLightGroups(float secondsOfDay, LightGroupRecord* records, std::uint8_t* states, float ambient[3]) {
  Vec3 sunDir, moonDir;
  float sun[3], moon[4], a = 0;
  bool sunUp = false, moonUp = false;
  ComputeSunState(secondsOfDay, &sunDir, &moonDir, sun, moon, &a, &sunUp, &moonUp);
  states[0] = sunUp ? kGroupOn : kGroupOff;
  states[1] = moonUp ? kGroupOn : kGroupOff;
  ambient[0] = ambient[1] = ambient[2] = a * 255.0f * 256.0f;

  LightGroupRecord& s = records[0];
  s.kind = 0;
  // Unit length matters: ComposeLightmap takes the dot product of this direction with a portal's.
  s.direction = Vec3Normalize(ToLightmapFrame(sunDir));
  s.scale = 65535.0f;
  for (int c = 0; c < 3; ++c) {
    s.colour[c] = sunUp ? sun[c] * 255.0f * 256.0f : 0.0f;
    // A tenth of the sun's colour joins the ambient light. With a = 0.2 and a red of 0.8, the
    // sun's red is 52224 and the ambient red 13056 + 5222.4 = 18278.4.
    if (sunUp) ambient[c] += sun[c] * 25.5f * 256.0f;
  }
  if (!sunUp) ambient[2] += 5120.0f;

  LightGroupRecord& m = records[1];
  m.kind = 0;
  m.direction = Vec3Normalize(ToLightmapFrame(moonDir));
  m.scale = 65535.0f;
  if (moonUp) {
    m.colour[0] = 7680.0f, m.colour[1] = 10240.0f, m.colour[2] = 15360.0f;
    ambient[0] = std::max(ambient[0], 5120.0f);
    ambient[1] = std::max(ambient[1], 7680.0f);
    // Set outright, so the blue added above for a missing sun does not count while the moon is up.
    ambient[2] = 12800.0f;
  } else {
    // Portals take this colour when the sun is down, so with neither up they add nothing.
    m.colour[0] = m.colour[1] = m.colour[2] = 0;
  }
}

namespace {

// A texel as four channels on the 16-bit scale; A gathers light beyond full scale.
struct Texel {
  int c[3] = {};  // R, G, B
  int a = 0;
  int excess = 0;

  // Sets channel i to the truncated value, keeping what lies above full scale.
  void Put(int i, float value) {
    // Capped first, because converting a float beyond the range of int is undefined.
    int v = value > 2.0e9f ? 2000000000 : int(value);
    if (v > 65535) excess += v - 65535, v = 65535;
    c[i] = v < 0 ? 0 : v;
  }
  void PutAlpha(int extra) { a = std::min(65535, a + extra); }
  void EndStep() {
    // Channels of 70000, 66000 and 40000 leave an excess of 4465 + 465 = 4930, which adds 1232 to
    // A. Without this call at the end of a pass the excess would be lost.
    PutAlpha(excess / 4);
    excess = 0;
  }
  // Night vision: one green channel, a step of its own.
  void PutGreen(float value) {
    Put(1, value);
    EndStep();
  }
};

class PageTexels {
 public:
  PageTexels(void* texels, int pitch, bool sixteen)
      : base_(static_cast<std::uint8_t*>(texels)), pitch_(pitch), sixteen_(sixteen) {}

  Texel Read(int x, int y) const {
    Texel t;
    const std::uint8_t* row = base_ + std::size_t(y) * std::size_t(pitch_);
    if (sixteen_) {
      std::uint16_t v;
      std::memcpy(&v, row + std::size_t(x) * 2, 2);
      // Nibble 15 becomes 61440, and Write cuts the same 12 bits, so an unchanged texel survives
      // the round trip. Fainter additions do not: two lamps that each add 3000 in passes of their
      // own change nothing on a 16-bit page.
      t.a = (v >> 12 & 15) * 4096, t.c[0] = (v >> 8 & 15) * 4096, t.c[1] = (v >> 4 & 15) * 4096,
      t.c[2] = (v & 15) * 4096;
    } else {
      std::uint32_t v;
      std::memcpy(&v, row + std::size_t(x) * 4, 4);
      t.a = int(v >> 24) * 256, t.c[0] = int(v >> 16 & 255) * 256, t.c[1] = int(v >> 8 & 255) * 256,
      t.c[2] = int(v & 255) * 256;
    }
    return t;
  }

  void Write(int x, int y, const Texel& t) {
    std::uint8_t* row = base_ + std::size_t(y) * std::size_t(pitch_);
    if (sixteen_) {
      const std::uint16_t v =
          std::uint16_t((t.a >> 12) << 12 | (t.c[0] >> 12) << 8 | (t.c[1] >> 12) << 4 | t.c[2] >> 12);
      std::memcpy(row + std::size_t(x) * 2, &v, 2);
    } else {
      const std::uint32_t v = std::uint32_t(t.a >> 8) << 24 | std::uint32_t(t.c[0] >> 8) << 16 |
                              std::uint32_t(t.c[1] >> 8) << 8 | std::uint32_t(t.c[2] >> 8);
      std::memcpy(row + std::size_t(x) * 4, &v, 4);
    }
  }

 private:
  std::uint8_t* base_;
  int pitch_;
  bool sixteen_;
};

// Conditions on two-state entries; naming an entry marks the page in its mask.
class Conditions {
 public:
  // Without entries the count is 0, and every condition is then passed over as met. Pages 32 apart
  // share a bit, such as 3 and 35.
  Conditions(TwoStateEntry* entries, int count, int page)
      : entries_(entries), count_(entries ? count : 0), bit_(1u << (unsigned(page) & 31u)) {}
  bool Hold(const std::uint8_t* conds, int k) const {
    bool all = true;
    // No early exit when a condition fails: the entries named after it must be marked with the
    // page too.
    for (int i = 0; i < k; ++i) {
      // Numbers count from 1 and the sign gives the wanted state: 3 holds while entries_[2].state
      // is not zero, -3 while it is zero.
      const int c = ConditionAt(conds, i);
      const int n = c < 0 ? -c : c;
      if (n < 1 || n > count_) continue;
      TwoStateEntry& e = entries_[n - 1];
      e.pageMask |= bit_;
      if ((c > 0) != (e.state != 0)) all = false;
    }
    return all;
  }

 private:
  TwoStateEntry* entries_;
  int count_;
  std::uint32_t bit_;
};

float Trunc(float v) { return float(int(v)); }

void SunPass(const ComposeJob& job, const std::vector<std::uint8_t>* member, PageTexels& page, const Conditions& cond) {
  const int dim = job.dim;
  const bool sunUp = job.states[0] == kGroupOn;
  const float* sun = job.records[0].colour;
  const float sunC[3] = {Trunc(sun[0]), Trunc(sun[1]), Trunc(sun[2])};
  const float sunSum = sunC[0] + sunC[1] + sunC[2];
  if (!member) {
    // Without a sun layer the page is flat. The 6 * a for night vision equals the 2 * (sum of
    // three channels) used below.
    const float a = Trunc(job.ambient[0]);
    for (int y = 0; y < dim; ++y)
      for (int x = 0; x < dim; ++x) {
        Texel t;
        if (job.nightVision) {
          t.PutGreen(6.0f * a);
        } else {
          for (int i = 0; i < 3; ++i) t.Put(i, a);
          t.EndStep();
        }
        page.Write(x, y, t);
      }
    return;
  }
  Cursor c{member->data(), member->data() + member->size()};
  const bool v2 = lightmap_detail::HasVersionMark(member->data(), member->size());
  if (v2) c.p += 4;
  bool whole = true;
  for (int y = 0; y < dim; ++y)
    for (int x = 0; x < dim; ++x) {
      float s = 0;
      int dimByte = 0;
      // After damage the loops still run to the end with s = 0, since the later passes read these
      // texels and need the ambient light there.
      if (whole)
        whole = lightmap_detail::ParseDenseTexel(c, v2, [&](int intensity, int d, const std::uint8_t* cs, int k) {
          dimByte = d;
          // Hold stands first so that entries are marked even while the sun is down; the moon pass
          // keeps the same order.
          if (cond.Hold(cs, k) && sunUp) s += float(intensity) / 255.0f;
        });
      float base[3];
      for (int i = 0; i < 3; ++i) {
        base[i] = Trunc(job.ambient[i]);
        if (dimByte != 0) base[i] = Trunc(0.75f * base[i]);
      }
      Texel t;
      if (job.nightVision) {
        t.PutGreen(2.0f * (base[0] + base[1] + base[2]));
        const float f = job.random() * 0.16f + 0.92f;
        // A second step on top of the ambient green just put in, so t.c[1] has to be added back.
        t.PutGreen(sunSum * f * s * 3.0f + float(t.c[1]));
      } else {
        for (int i = 0; i < 3; ++i) {
          const float f = job.random() * 0.16f + 0.92f;
          t.Put(i, f * sunC[i] * s + base[i]);
        }
        t.EndStep();
      }
      page.Write(x, y, t);
    }
  if (!whole) job.layers->LayerDamaged(SunLayerName(job.slot, job.page), "the rest of the page has no sunlight");
}

void MoonPass(const ComposeJob& job, const std::vector<std::uint8_t>& member, PageTexels& page,
              const Conditions& cond) {
  const bool moonUp = job.states[1] == kGroupOn;
  const float* moon = job.records[1].colour;
  const float moonC[3] = {Trunc(moon[0]), Trunc(moon[1]), Trunc(moon[2])};
  Cursor c{member.data(), member.data() + member.size()};
  bool whole = true;
  // Stopping at damage is enough here, because the sun pass has already filled the page.
  for (int y = 0; y < job.dim && whole; ++y)
    for (int x = 0; x < job.dim && whole; ++x) {
      float s = 0;
      whole = lightmap_detail::ParseDenseTexel(c, false, [&](int intensity, int, const std::uint8_t* cs, int k) {
        if (cond.Hold(cs, k) && moonUp) s += float(intensity) / 255.0f;
      });
      Texel t = page.Read(x, y);
      if (job.nightVision) {
        const float f = job.random() * 0.4f + 0.8f;
        t.PutGreen((moonC[0] + moonC[1] + moonC[2]) * f * s * 2.0f + float(t.c[1]));
      } else {
        for (int i = 0; i < 3; ++i) {
          const float f = job.random() * 0.4f + 0.8f;
          t.Put(i, f * moonC[i] * s + float(t.c[i]));
        }
        t.EndStep();
      }
      page.Write(x, y, t);
    }
  if (!whole) job.layers->LayerDamaged(MoonLayerName(job.slot, job.page), "the rest of the page has no moonlight");
}

void LampPass(const ComposeJob& job, int group, const std::vector<std::uint8_t>& member, PageTexels& page,
              const Conditions& cond) {
  const float* col = job.records[group].colour;
  const float colC[3] = {Trunc(col[0]), Trunc(col[1]), Trunc(col[2])};
  int cx = -1, cy = -1;
  float s = 0;
  Texel t;
  auto flush = [&] {
    // Skips the call before the first texel, and texels that no valid condition lit, which keep
    // their value.
    if (cx < 0 || s <= 0) return;
    if (job.nightVision) {
      t.PutGreen((colC[0] + colC[1] + colC[2]) * s * 1.5f + float(t.c[1]));
    } else {
      for (int i = 0; i < 3; ++i) t.Put(i, colC[i] * s + float(t.c[i]));
      t.EndStep();
    }
    page.Write(cx, cy, t);
  };
  Cursor c{member.data(), member.data() + member.size()};
  while (c.p < c.end) {
    const bool ok = lightmap_detail::ParseLampRecord(c, job.dim > 256,
                                                     [&](int x, int y, int intensity, const std::uint8_t* cs, int k) {
                                                       const bool holds = cond.Hold(cs, k);
                                                       if (x >= job.dim || y >= job.dim) return;  // outside the page
                                                       // Records for one texel are summed while they follow
                                                       // each other, so intensities 100 and 155 give s = 1
                                                       // and a single write. The flush must come before t
                                                       // is read anew, or the finished texel is lost.
                                                       if (x != cx || y != cy) {
                                                         flush();
                                                         cx = x, cy = y, s = 0;
                                                         t = page.Read(x, y);
                                                       }
                                                       if (holds) s += float(intensity) / 255.0f;
                                                     });
    if (!ok) {
      job.layers->LayerDamaged(LampLayerName(group, job.page), "the rest of the lamp's light on the page is dropped");
      break;
    }
  }
  // The last texel has no successor to flush it; this also keeps its light after damage.
  flush();
}

}  // namespace

void ComposeLightmap(const ComposeJob& job, void* texels, int pitch) {
  if (!texels || job.dim <= 0 || !job.states || !job.records || !job.ambient) return;
  // The copy lets a default random source be filled in, but its pointers still lead to the
  // caller's tables.
  ComposeJob j = job;
  if (!j.random) j.random = LooksRandomFloat;
  PageTexels page(texels, pitch, j.sixteenBit);
  const Conditions cond(j.twoStates, j.twoStateCount, j.page);
  std::vector<std::uint8_t> member;
  const bool haveSun = j.layers && j.layers->ReadLayer(SunLayerName(j.slot, j.page), member);
  SunPass(j, haveSun ? &member : nullptr, page, cond);
  if (j.layers && j.layers->ReadLayer(MoonLayerName(j.slot, j.page), member)) MoonPass(j, member, page, cond);

  const LightGroupRecord& sun = j.records[0];
  const LightGroupRecord& moon = j.records[1];
  for (int g = 2; g < kLightGroupCount; ++g) {
    LightGroupRecord& r = j.records[g];
    // Portals ignore their own state, as they pass on the light of the sky.
    if (j.states[g] != kGroupOn && !r.portal) continue;
    if (r.portal) {
      if (j.states[0] == kGroupOn) {
        // For unit directions k is 0.9 when the portal faces against the sunlight's direction, 0.5
        // at a right angle and 0.1 along it.
        const float k = (1.0f - Dot(r.direction, sun.direction)) * 0.4f + 0.1f;
        // Overwrites the colour in the shared record, so a portal's colour from the file does not
        // outlast the first page composed.
        for (int i = 0; i < 3; ++i) r.colour[i] = sun.colour[i] * k;
      } else {
        for (int i = 0; i < 3; ++i) r.colour[i] = moon.colour[i];
      }
    }
    if (j.layers && j.layers->ReadLayer(LampLayerName(g, j.page), member)) LampPass(j, g, member, page, cond);
  }
}
