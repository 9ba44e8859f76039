// The fuzz targets compiled into the replay program, each under its own
// entry point (the table is made by tests/fuzz/CMakeLists.txt).
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const FuzzTarget kFuzzTargets[];
extern const std::size_t kFuzzTargetCount;
