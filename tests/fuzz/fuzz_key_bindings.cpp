// The key-binding file on any bytes: "keys.cfg" is edited by hand. The demo
// folder's localised strings are loaded first, so that action names match and
// inputs reach the binding code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/LocalStrings.h"
#include "core/Scrambler.h"
#include "platform/text/Encoding.h"
#include "support/FuzzFiles.h"
#include "ui/KeyBindings.h"

namespace {

void LoadDemoStrings() {
  static bool loaded = [] {
    std::ifstream in(std::string(SQ_SOURCE_DIR) + "/data/game/local.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = plat::text::Utf8ToCp1251(text.str());
    ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
    fuzz::WriteInput("local.txt", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return LoadLocalStringsFrom("local.txt");
  }();
  if (!loaded) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadDemoStrings();
  KeyBindings::Clear();
  KeyBindings::LoadFromMemory(reinterpret_cast<const char*>(data), size);
  // Every binding read names a key that has a name again.
  for (int action = -175; action <= -100; ++action) {
    const int key = KeyBindings::KeyForAction(BoundAction(action));
    if (key == kNoBoundKey) continue;
    char name[kKeyNameSize];
    KeyBindings::KeyName(key, name);
    if (!std::memchr(name, 0, sizeof name)) __builtin_trap();
  }
  float sensitivity = 0;
  if (KeyBindings::MouseSensitivity(&sensitivity) && !(sensitivity > 0)) __builtin_trap();
  KeyBindings::Clear();
  return 0;
}
