// The pack index reader on any bytes: indexes come with mods and downloads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "packages/PackArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the data file's size, the rest is the index, tried
  // as stored (scrambled) and as already descrambled.
  if (size < 1) return 0;
  const std::int64_t dataFileSize = std::int64_t(data[0]) << 12;
  std::vector<std::uint8_t> index(data + 1, data + size);
  std::vector<PackEntry> entries;
  std::string error;
  for (int pass = 0; pass < 2; ++pass) {
    if (PackArchive::ParseIndex(index.data(), index.size(), dataFileSize, entries, error)) {
      for (const PackEntry& e : entries) {
        if (e.offset < 0 || e.packedSize < 0 || e.unpackedSize < 0) __builtin_trap();
        if (std::int64_t(e.offset) + e.packedSize > dataFileSize) __builtin_trap();
        if (!PackArchive::IsSafeEntryName(e.name)) __builtin_trap();
        if (PackArchive::LookupKey(e.name).find("..\\") == 0) __builtin_trap();
      }
    }
    ScrambleBytes(index.data(), index.size(), kDataFileScrambleState);
  }
  return 0;
}
