// "Saves\HallOfFame\HOF.dir": the entries with their game statistics, read
// (without pictures) and ranked, written again and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/HallOfFame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HallOfFame hof;
  {
    TextReader r(data, size, false);
    hof.ReadFrom(r, false);
  }
  if (int(hof.entries.size()) > HallOfFame::kMaxEntries) __builtin_trap();
  for (const HallOfFameEntry& e : hof.entries)
    if (e.score < 0 || e.score > 1000000 || e.stats.FinishedOn.size() > 127) __builtin_trap();
  std::string text;
  {
    TextWriter w(&text);
    hof.WriteTo(w);
    w.Close();
  }
  HallOfFame again;
  TextReader r(text.data(), text.size(), false);
  again.ReadFrom(r, false);
  if (again.entries.size() != hof.entries.size()) __builtin_trap();
  return 0;
}
