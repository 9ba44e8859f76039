// Names from the file system are UTF-8 (or any bytes) and become
// Windows-1251 inside the game: nothing may crash, a character that 1251
// lacks becomes one fallback byte, and text that 1251 can hold comes back.
#include <string>

#include "platform/text/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string game = plat::text::Utf8ToCp1251(bytes, '?');
  if (game.size() > bytes.size()) __builtin_trap();
  // Windows-1251 to UTF-8 and back is exact for every byte but the unassigned 0x98.
  std::string utf8 = plat::text::Cp1251ToUtf8(bytes);
  std::string back = plat::text::Utf8ToCp1251(utf8, 0x98);
  if (back.size() != bytes.size()) __builtin_trap();
  for (std::size_t i = 0; i < size; ++i)
    if (back[i] != bytes[i] && static_cast<unsigned char>(bytes[i]) != 0x98) __builtin_trap();
  return 0;
}
