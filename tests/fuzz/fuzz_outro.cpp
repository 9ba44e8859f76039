// "INI\Outro": the outros and their frames, each played through its frame
// clock to the end.
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "menus/EndScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader r(data, size, false);
  const std::vector<Outro> outros = ReadOutros(r);
  for (const Outro& o : outros) {
    OutroClock clock(int(o.size()));
    for (int step = 0; step < 200 && !clock.Finished(); ++step) {
      clock.Advance(0.5f, o);
      if (clock.Frame() < 0 || clock.Frame() >= int(o.size())) __builtin_trap();
    }
  }
  return 0;
}
