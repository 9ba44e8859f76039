// The readable description of a level ("data/levels/<name>/level.txt"): one
// table of block kinds, each written `Kind ... End` with keyed fields, plus a
// few one-line statements. Unknown words are refused with file:line. The
// baker turns it into the level package; more kinds join the table as the
// scene's half of the baker grows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "world/Materials.h"

namespace level {

// The fifteen material names of the level loader, by id (the loader's own table).
using ::kMaterialNames;
inline int MaterialId(const std::string& name) { return MaterialIdByName(name); }  // -1 when unknown

enum class Kind { Floor, Wall, Box, Ramp, Stairs, Roof, Pane, Fence, Tree, Ladder };

// A wall or fence opening: a door (from the floor) or a window (sill..top).
// Doors and gates are two-state objects.
struct Opening {
  enum Type { kDoor, kWindow, kGate } type = kDoor;
  float at = 0;  // along the block from its From point to the opening's near edge
  float width = 1;
  float sill = 0, top = 2.1f;
  bool glazed = true;  // windows get a pane
  int line = 0;
};

struct Rect2 {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

struct Block {
  Kind kind = Kind::Box;
  int line = 0;
  int building = 0;
  float storey = 0;  // base height of the storey the block stands on
  std::string name;
  // Geometry fields; which ones a kind reads is in the kind table.
  Vec3 from, to;  // From / To: (x, z) for most kinds, (x, y, z) for ladders
  Vec3 min, max;  // Min / Max: boxes (relative to the storey), floor and roof rectangles
  Point2 at;      // At: trees
  Point2 rail;    // Rail: a ladder's rails
  float height = 0, thick = 0, width = 1, rise = 0, radius = 0.5f, base = 0;
  int steps = 0;
  std::vector<Opening> openings;
  std::vector<Rect2> holes;
  // Surface.
  int material = 0;
  std::string texture;  // the picture of its faces; empty: the material's own
  float tile = 2;       // metres one repetition of the picture spans
  bool seeThrough = false;
  std::vector<int> lists;  // overrides the kind's list types
  bool walkable = false;   // marks are laid on its upward faces
  bool noMarks = false;
  bool passable = false;  // thrown and falling bodies pass through it nine times in ten
  bool cover = false;     // its outer corners give the marks by them child marks
  std::string event;      // a man's use of it raises this quest event
};

struct MarkSpec {
  Vec3 centre;  // on the floor
  bool childA = false, childB = false;
  int valueA = 0, valueB = 0;
  int building = 0;
  int line = 0;
};

// A lamp of the level as "Torch.ini" holds it: kind 1 omni, 2 spot; the
// angles, range, colour (16-bit scale) and intensity as written there.
struct LampSpec {
  std::string name;
  int line = 0;
  int building = 0;
  int kind = 1;
  Vec3 position;
  Vec3 direction{0, -1, 0};
  float phi = 1.4279966f, theta = 0.7853982f;
  float range = 25;
  float colour[3] = {53083.35f, 53083.35f, 47775.01f};
  float intensity = 1;
  int beam = -1;  // lamps of one beam group share one beam
  bool alwaysOn = false;
  std::string switchObject;  // the level object whose use switches it
};

struct LevelDesc {
  std::string path;
  std::string name;
  int dim = 256;
  bool doubleRes = false;
  float lightmapDensity = 4;  // texels a unit
  float markSpacing = 0;      // 0: no generated marks
  Rect2 markArea;             // generated marks only inside (when markAreaSet)
  bool markAreaSet = false;
  std::vector<Block> blocks;
  std::vector<MarkSpec> marks;
  std::vector<std::pair<int, int>> links;  // between marks in the order they end up numbered
  std::vector<LampSpec> lamps;
};

// Reads a description; false with "file:line: reason" in error.
bool ParseLevelDesc(const std::vector<std::uint8_t>& text, const std::string& path, LevelDesc& out, std::string& error);
bool ReadLevelDesc(const std::string& hostPath, LevelDesc& out, std::string& error);

}  // namespace level
