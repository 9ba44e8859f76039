// The options reader on any bytes: "Config.sqc" is edited by hand.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Options.h"
#include "core/TextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader reader(data, size, false);
  reader.DefineBooleans();
  reader.DefineInt("D3DFMT_A8R8G8B8", fmtA8R8G8B8);
  Config config;
  config.Parse(reader);
  // Text fields stay terminated inside their arrays.
  if (strnlen(config.LastScenario, sizeof config.LastScenario) == sizeof config.LastScenario) __builtin_trap();
  if (strnlen(config.LastAddress, sizeof config.LastAddress) == sizeof config.LastAddress) __builtin_trap();
  if (strnlen(config.LastPlayerName, sizeof config.LastPlayerName) == sizeof config.LastPlayerName) __builtin_trap();
  return 0;
}
