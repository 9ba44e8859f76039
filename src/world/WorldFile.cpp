#include "world/WorldFile.h"

#include <cstdint>

#include "core/TextReader.h"

void WalkWorldFile(TextReader& r, const WorldFileWalk& walk) {
  bool inSector = false;
  for (;;) {
    const std::string t = r.PeekToken();
    if (t.empty() || r.Failed()) break;
    if (t[0] == '"') {
      r.Rewind();  // a quoted text is read from its opening quote
      r.ReadQuoted();
      continue;
    }
    if (t == "Sector") {
      r.Commit();
      if (walk.sector && !walk.sector()) break;
      inSector = true;
    } else if (t == "Town") {
      r.Commit();
      inSector = false;
    } else if (t == "Desc") {
      r.Commit();
      // The rest of the line, quoted or not.
      const std::string next = r.PeekToken();
      r.Rewind();
      if (!next.empty() && next[0] == '"')
        r.ReadQuoted();
      else
        r.ReadLineAnyEnd();
    } else {
      const std::uint64_t before = r.Consumed();
      const bool read = inSector && walk.key && walk.key(t, r);
      // Skipped, or "read" without taking anything: the keyword goes, so the walk moves on.
      if (!read || r.Consumed() == before) {
        r.Rewind();
        r.SkipToken();
      }
    }
  }
}
