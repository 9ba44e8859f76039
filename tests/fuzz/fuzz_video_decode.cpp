// A video from any bytes: probed, its frames decoded (bounded) to planes as
// the video screen's player takes them, rewound and decoded a little again
// to colour pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/Video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto v = plat::video::VideoFile::OpenMemory(data, size, nullptr);
  if (!v) return 0;
  (void)v->Duration();
  (void)v->FrameCount();
  plat::video::Frame f;
  std::vector<std::uint8_t> texture;
  for (int i = 0; i < 64 && v->NextPlanar(f); ++i)
    if (f.planar) {
      // Into the device's layout, as the video screen copies it.
      texture.resize(std::size_t(f.width) * std::size_t(f.height + f.height / 2));
      f.CopyPlanarTo(texture.data(), std::size_t(f.width));
    }
  if (v->Rewind())
    for (int i = 0; i < 2 && v->Next(f); ++i) {
    }
  return 0;
}
