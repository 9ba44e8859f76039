// The console on arbitrary input: typed lines, command-file contents and raw
// key codes (with slides and draws in between), each on a fresh console.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "console/ConsoleVariables.h"
#include "support/FuzzFiles.h"

namespace {

// Stands in for the screen and keyboard so the console can run without either, with fixed text
// sizes and drawing that does nothing. The entry point registers the one global host once, then
// builds a console for each input and destroys it at the end. The first byte modulo 3 selects
// typed lines, a command file or key codes, and the rest is the content. In key mode each byte
// also sets the host's shift and ctrl fields, which KeyDown reports back.
class FuzzHost : public ConsoleHost {
 public:
  bool KeyDown(int vk) override { return vk == 0x10 ? shift : vk == 0x11 ? ctrl : false; }
  int CharacterForKey(int vk) override { return vk >= 0 && vk < 256 ? vk : -1; }
  int LoadPicture(const char*, int, int, bool) override { return 0; }
  int TextHeight(const char*, int) override { return 12; }
  int TextWidth(const char* text, int) override { return 7 * int(std::strlen(text)); }
  void DrawPicture(int, float, float) override {}
  bool OpenScreen(ScreenId) override { return true; }
  void DrawText(const char*, float, float, std::uint32_t, int) override {}
  bool shift = false, ctrl = false;
};

FuzzHost gHost;

void InitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // Commands may write files ("dumpph"): keep them out of the caller's folder.
  fuzz::EnterTempFolder();
  SetConsoleHost(&gHost);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  InitOnce();
  const int mode = data[0] % 3;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  ResetConsoleVariables();
  CreateConsole();
  Console& console = *gConsole;
  switch (mode) {
    case 0: {
      std::string all(text, length);
      std::size_t start = 0;
      // With <= the empty piece after a last newline is run too: "a\n" executes "a", then "" at
      // start 2, and stops at 3. Empty input still executes one empty line.
      while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        console.Execute(all.substr(start, end - start).c_str());
        start = end + 1;
      }
      break;
    }
    case 1:
      console.Open(1, true);
      console.RunText(text, length);
      break;
    default:
      for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t b = data[1 + i];
        gHost.shift = b & 0x80;
        // Ctrl needs both bits 5 and 6, so 0x61 holds it and 0x41 does not. Bit 7 alone decides
        // shift.
        gHost.ctrl = (b & 0x60) == 0x60;
        int key = b == 0xFF ? -1 : b;
        ConsoleHandleKey(InputCode(key));
        if ((b & 0x0F) == 0x0F) console.Draw(float(b) / 1000.0f);
      }
      break;
  }
  console.Draw(0.05f);
  DestroyConsole();
  return 0;
}
