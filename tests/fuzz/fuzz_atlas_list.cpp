// The sub-picture list of a layout picture as the atlas list reads it: any
// bytes end without harm, and an entry it gives is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sqtool/AtlasList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sqtool::AtlasEntry e;
  if (sqtool::ReadAtlasEntry(data, size, "English", e)) {
    if (e.master.empty() || e.master.size() > sqtool::kMaxAtlasMasterName) __builtin_trap();
    for (int v : {e.x, e.y, e.width, e.height})
      if (std::abs(v) > int(sqtool::kMaxAtlasCoordinate)) __builtin_trap();
  }
  return 0;
}
