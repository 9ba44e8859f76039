/*
 * Keeps an optional fog sample for each hour of the day and turns the clock's time into Direct3D
 * fog states. Samples come from the ini file or from memory; Blend mixes the current hour's with
 * the next, and Apply sends the result to the device. Render switches the fog on once Apply has
 * been able to read a clock.
 */
#include "world/Fog.h"

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

Fog* gFog = nullptr;

namespace {
constexpr const char* kFogFile = "Ini\\Fog.ini";

// Reads by position: the skipped tokens are the key names, which are not checked, so the order
// must stay the one that Save writes. A later sample of the same hour replaces the earlier one.
void ReadSamples(TextReader& r, std::optional<Fog::Sample> (&samples)[24]) {
  while (r.IsKeyword("FogSample", true)) {
    Fog::Sample s;
    r.SkipToken();
    const int hour = r.ReadInt();
    r.SkipToken();
    const int red = r.ReadInt(), green = r.ReadInt(), blue = r.ReadInt();
    s.colour = d3d::MakeArgb(255, unsigned(red), unsigned(green), unsigned(blue));
    r.SkipToken();
    s.minRange = r.ReadInt();
    r.SkipToken();
    s.maxRange = r.ReadInt();
    // Tested only after the whole sample is read, so that the reader already stands at the next
    // one.
    if (hour < 0 || hour > 23) {
      LogMessage(5, "%s: a fog sample of hour %d is not an hour of the day; dropped", kFogFile, hour);
      continue;
    }
    samples[hour] = s;
  }
}
}  // namespace

Fog::Fog() {
  if (d3d::Device* dev = gRender.device) {
    dev->SetRenderState(d3d::D3DRS_FOGVERTEXMODE, d3d::D3DFOG_LINEAR);
    dev->SetRenderState(d3d::D3DRS_RANGEFOGENABLE, 1);
  }
  Load();
  Apply();
}

void Fog::Load() {
  // Cleared before the file is opened, so a missing file leaves no samples and Blend answers
  // false.
  for (auto& s : samples) s.reset();
  TextReader r;
  if (!r.Open(kFogFile, true)) return;
  ReadSamples(r, samples);
}

void Fog::LoadFrom(const std::uint8_t* data, std::size_t size) {
  for (auto& s : samples) s.reset();
  TextReader r(data, size, false);
  ReadSamples(r, samples);
}

bool Fog::Save() const {
  TextWriter w(kFogFile, true);
  for (int h = 0; h < 24; ++h) {
    // Hours without a sample are not written, and so are empty again after loading.
    if (!samples[h]) continue;
    const Sample& s = *samples[h];
    w.WriteKey("FogSample");
    w.WriteKey("  Hour");
    w.WriteInt(h);
    w.WriteKey("  Color");
    w.WriteInt(int(s.colour >> 16 & 255));
    w.WriteInt(int(s.colour >> 8 & 255));
    w.WriteInt(int(s.colour & 255));
    w.WriteKey("  MinRange");
    w.WriteInt(s.minRange);
    w.WriteKey("  MaxRange");
    w.WriteInt(s.maxRange);
  }
  return w.Close();
}

bool Fog::Blend(int hour, int minute, Values* out) const {
  if (hour < 0 || hour > 23 || !samples[hour]) return false;
  const Sample& a = *samples[hour];
  // Hour 23 blends into hour 0. If the next hour has no sample, this hour's values hold
  // throughout.
  const Sample& b = samples[(hour + 1) % 24] ? *samples[(hour + 1) % 24] : a;
  // At 15 minutes w is 0.25, so starts of 100 and 200 give 125.
  const float w = float(minute) / 60.0f;
  auto mix = [w](float x, float y) { return (1 - w) * x + w * y; };
  std::uint32_t colour = 0xFF000000u;
  // Each channel is mixed by itself and cut to a whole number: 100 and 201 at half past give 150.
  // Alpha stays 255.
  for (int shift : {16, 8, 0})
    colour |= std::uint32_t(int(mix(float(a.colour >> shift & 255), float(b.colour >> shift & 255))) & 255) << shift;
  out->colour = colour;
  out->start = mix(float(a.minRange), float(b.minRange));
  out->end = mix(float(a.maxRange), float(b.maxRange));
  return true;
}

void Fog::Apply() {
  ClockReading clock;
  if (!GetWorldEnv().Clock(&clock)) return;
  // Set even if the hour has no sample; then the device keeps its earlier fog values.
  applied = true;
  Values v;
  if (!Blend(clock.hour, clock.minute, &v)) return;
  if (d3d::Device* dev = gRender.device) {
    dev->SetRenderState(d3d::D3DRS_FOGCOLOR, v.colour);
    // Render states are 32-bit integers, so the float's bits are passed unchanged instead of a
    // converted number.
    dev->SetRenderState(d3d::D3DRS_FOGSTART, d3d::FloatBits(v.start));
    dev->SetRenderState(d3d::D3DRS_FOGEND, d3d::FloatBits(v.end));
  }
}

void Fog::Render(float step) {
  if (!enabled) return;
  if (applied) {
    if (d3d::Device* dev = gRender.device) {
      dev->SetRenderState(d3d::D3DRS_FOGENABLE, 1);
      dev->SetRenderState(d3d::D3DRS_RANGEFOGENABLE, 1);
    }
  }
  sinceApply_ += step;
  if (sinceApply_ > 10.0f) Apply();
}
