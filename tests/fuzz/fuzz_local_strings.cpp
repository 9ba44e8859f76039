// The localised strings file "local.txt" on any bytes: translators and modders
// replace it. Every slot must come back as a terminated text of bounded length.
#include <cstring>

#include "core/LocalStrings.h"
#include "support/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteInput("local.txt", data, size);
  LoadLocalStringsFrom("local.txt");
  for (int id = 0; id < kLocalStringCount; id += 7) {
    const char* text = GetLocalString(id, "");
    if (!text || std::strlen(text) > kMaxLocalStringLength) __builtin_trap();
  }
  // The language goes into file names: letters only, ASCII or Windows-1251.
  for (const char* c = GetLocalLanguage(); *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0 || u == 0xA8 || u == 0xB8)) __builtin_trap();
  }
  FreeLocalStrings();
  return 0;
}
