// A music or speech stream from any bytes: probed, decoded (bounded), sought
// back to its start and decoded a little again, as a looping slot does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto d = plat::stream::Decoder::OpenMemory(data, size, nullptr);
  if (!d) return 0;
  (void)d->Duration();
  std::vector<std::int16_t> pcm(2 * 4096);
  // At most about 12 seconds, whatever the file claims.
  for (int i = 0; i < 128 && d->Read(pcm.data(), 4096) > 0; ++i) {
  }
  if (d->Seek(0))
    for (int i = 0; i < 4 && d->Read(pcm.data(), 4096) > 0; ++i) {
    }
  return 0;
}
