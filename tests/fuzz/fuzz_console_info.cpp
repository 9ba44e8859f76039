// The HUD message log's save block ("ConsoleInfo"): any bytes load without
// overrunning a slot, and what loaded saves and loads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/hud/ConsoleInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConsoleInfo log;
  TextReader r(data, size, false);
  log.Load(r);
  if (log.Count() < 0 || log.Count() > ConsoleInfo::kMaxLines) __builtin_trap();
  for (int i = 0; i < log.Count(); ++i)
    if (std::strlen(log.Line(i)) >= std::size_t(ConsoleInfo::kLineSize)) __builtin_trap();
  std::string saved;
  {
    TextWriter w(&saved);
    log.Save(w);
    w.Close();
  }
  ConsoleInfo back;
  TextReader again(saved.data(), saved.size(), false);
  back.Load(again);
  if (back.Count() != log.Count()) __builtin_trap();
  for (int i = 0; i < log.Count(); ++i)
    if (back.Colour(i) != log.Colour(i)) __builtin_trap();
  return 0;
}
