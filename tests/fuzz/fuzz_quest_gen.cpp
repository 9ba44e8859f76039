// The quest program's .gen file on any bytes, the other four of the demo program.
#include "QuestFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return questfuzz::FuzzProgramFile(data, size, &QuestProgramFiles::gen);
}
