// The key-binding file on any bytes: "keys.cfg" is edited by hand.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ui/KeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyBindings::Clear();
  KeyBindings::LoadFromMemory(reinterpret_cast<const char*>(data), size);
  // Every binding read names a key that has a name again.
  for (int action = -175; action <= -100; ++action) {
    const int key = KeyBindings::KeyForAction(action);
    if (key == kNoBoundKey) continue;
    char name[kKeyNameSize];
    KeyBindings::KeyName(key, name);
    if (!std::memchr(name, 0, sizeof name)) __builtin_trap();
  }
  KeyBindings::Clear();
  return 0;
}
