// The exit zones of a sector as the world file gives them, and dev_zones,
// which outlines them on the level: until the strategic map keeps its
// sectors, the zones of the current level are made from its sector's
// "ExitPoint" blocks in "WorldINI\World.ini" on request.
#pragma once
#include <string>
#include <vector>

#include "core/MathTypes.h"

class Console;
class TextReader;

// One "ExitPoint" block: its corners in order around it (from the lowest x
// and z corner, as the strategic map orders them), and its Unsafe flag.
struct ExitZoneRecord {
  Vec3 corners[4];
  bool unsafe = false;
};

// The exit zones of the sector whose "Pack" names `pack` (any case), in the
// order the strategic map lists them (the last block first). Damaged blocks
// are skipped with a log line.
std::vector<ExitZoneRecord> ReadSectorExitZones(TextReader& r, const std::string& pack);

// dev_zones [off].
void RegisterZoneDevCommands(Console& console);
