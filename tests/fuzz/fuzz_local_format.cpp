// Localised format strings come from "local.txt", which players and modders
// edit: any text must format safely against the arguments the game passes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/LocalStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string format(reinterpret_cast<const char*>(data), size);
  FormatChecked(format.c_str(), {});
  FormatChecked(format.c_str(), {"INI\\Items\\AmmoInfo"});
  FormatChecked(format.c_str(), {42, 3.5, "text", 7u, -1L});
  return 0;
}
