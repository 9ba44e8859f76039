// For readers that take a file by name: the input is written into a private
// temporary folder, which the target works in.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fuzz {

inline void EnterTempFolder() {
  static bool entered = [] {
    char dir[] = "/tmp/sqfuzz_XXXXXX";
    return mkdtemp(dir) && chdir(dir) == 0;
  }();
  if (!entered) __builtin_trap();
}

inline void WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  EnterTempFolder();
  FILE* f = std::fopen(name, "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
