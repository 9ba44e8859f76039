// The difficulty file "GameComplexity.sqc" on any bytes: it is plain text in
// the game folder. The level must stay one of the four, the flags 0 or 1.
#include "rules/GameComplexity.h"
#include "support/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteInput("GameComplexity.sqc", data, size);
  int level = LoadGameComplexity();
  if (level < 0 || level > 3) __builtin_trap();
  LoadCustomComplexity();
  for (int flag : ComplexityFlags)
    if (flag != 0 && flag != 1) __builtin_trap();
  return 0;
}
