// The wave reader on any bytes: sounds come from packs and modders.
#include <cstddef>
#include <cstdint>

#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::sound::WaveData w;
  if (plat::sound::ParseWave(data, size, w)) {
    // An accepted wave holds whole frames of a format the device takes, and
    // no more bytes than it was given.
    const plat::sound::WaveFormat& f = w.format;
    if (f.channels < 1 || f.channels > 2 || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
        f.blockAlign != f.channels * f.bitsPerSample / 8 || w.samples.empty() || w.samples.size() > size ||
        w.samples.size() % std::size_t(f.blockAlign) != 0)
      __builtin_trap();
  } else if (!w.samples.empty() || w.format.channels != 0) {
    __builtin_trap();
  }
  // The device layer reads the same bytes without a device.
  auto buffer = plat::sound::WaveBuffer::FromBytes(data, size);
  if (buffer && buffer->DataBytes() != w.samples.size()) __builtin_trap();
  return 0;
}
