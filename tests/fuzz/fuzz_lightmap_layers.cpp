// Lightmap layer members: every sun, moon and lamp layer a small page asks
// for reads the same bytes, in both texel formats and with two doors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/LightGroups.h"
#include "world/LightmapCompose.h"
#include "world/TwoStateEntry.h"

namespace {

class BytesLayers : public LayerSource {
 public:
  BytesLayers(const std::uint8_t* d, std::size_t n) : data_(d), size_(n) {}
  bool ReadLayer(const std::string&, std::vector<std::uint8_t>& out) override {
    out.assign(data_, data_ + size_);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

float Half() { return 0.5f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr int kDim = 16;
  static LightGroupRecord records[kLightGroupCount];
  static std::uint8_t states[kLightGroupCount];
  // A few lamp groups on, so that their layers are read.
  for (int g = 0; g < kLightGroupCount; ++g) states[g] = g < 6 ? 1 : 0;
  for (int g = 0; g < 6; ++g) {
    records[g].kind = g < 2 ? 0 : 1;
    records[g].intensity = 1;
    records[g].colour[0] = records[g].colour[1] = records[g].colour[2] = 40000;
    records[g].scale = 1;
  }
  const float ambient[3] = {2000, 2000, 2000};
  TwoStateEntry doors[2];
  doors[1].state = 1;
  BytesLayers layers(data + 1, size - 1);
  ComposeJob job;
  job.dim = kDim;
  job.page = data[0] & 31;
  job.slot = (data[0] >> 5) & 7;
  job.sixteenBit = data[0] & 0x80;
  job.states = states;
  job.records = records;
  job.ambient = ambient;
  job.twoStates = doors;
  job.twoStateCount = 2;
  job.layers = &layers;
  job.random = &Half;
  std::vector<std::uint32_t> texels(kDim * kDim);
  ComposeLightmap(job, texels.data(), kDim * 4);
  return 0;
}
