// Navigation marks (parallelograms on the ground, each with up to two
// mirrored child marks), the free route points that share their record, and
// checkpoint lists of marks and free points with their text form.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class CollisionWorld;
struct NavMark;

// The standard actor box (relative to the moving point) that links between
// marks are swept with, by the level baker and by objects that add marks.
inline const Vec3 kLinkBoxMin{-0.15f, 0.1875f, -0.15f}, kLinkBoxMax{0.15f, 1.7f, 0.15f};
// A link between two mark centres this far apart across and up may be
// walked: no step or slope too steep.
inline bool IsWalkableRise(float across, float rise) {
  rise = rise < 0 ? -rise : rise;
  return !((rise > 0.4f && rise > across) || rise > 0.75f * across);
}
// The step rule of a link between two mark centres, one for the level
// baker's links and the links of marks placed at run time: the rise must be
// walkable and the ground along the leg (under a quarter, half and three
// quarters of it) must rise and fall in steps of at most 0.35. 0 when the
// step is refused, else its cost (the distance walked).
float NavStepCost(CollisionWorld& level, const Vec3& a, const Vec3& b);
// The bottom of the actor box swept along a link; raised on steep legs, as
// routes raise it on slopes.
Vec3 LinkBoxMinFor(const Vec3& a, const Vec3& b);

// A list node (mark, next) from the small-block pool.
struct CPList {
  NavMark* mark = nullptr;
  CPList* next = nullptr;
  CPList(NavMark* m, CPList* n) : mark(m), next(n) {}
};

struct NavMark {
  std::int32_t id = -1;        // level marks from 0 in reading order; free route points -1
  Vec3 position;               // one corner (the stored y + 0.2)
  Vec3 side1, side2;           // unit side vectors of the level's marks
  std::uint8_t flag = 0;       // view / safe flag (0 for level marks as read)
  std::uint8_t value = 0;      // a child's value byte; the use / position flag; a free point's second byte
  CPList* children = nullptr;  // a level mark's children; a free point's nested list
  NavMark* parent = nullptr;   // a child's top-level mark
  std::int16_t building = 0;   // 0 outside; also the floor number the AI reads
  std::uint32_t stamp = 0;     // query stamp of the last collection
  std::int16_t occupancy = 0;  // actors standing on it (0 or less: free); a free point's 16-bit value
  NavMark* next = nullptr;     // free points: the rest of the chain (a level mark ends it)
  std::int32_t lastWord = 0;

  Vec3 Centre(float scale = 0.5f) const { return position + (side1 + side2) * scale; }
  // Where a body of horizontal diagonal d stands: position + d/2 (side1 + side2).
  Vec3 ApproachPoint(float diagonal) const { return position + (side1 + side2) * (diagonal * 0.5f); }

  // Frees the mark's own list, owning.
  static void FreeCPList(NavMark* mark);
  // The first mark of the mark's list whose flag byte is set, or null.
  static NavMark* FindFlaggedChild(NavMark* mark);
  // A free-standing copy with a deep copy of its list (in reverse order).
  static NavMark* Clone(const NavMark* mark);
};

// A timed list node: mark, a spare word, next, and an int per entry.
struct TimedCPList {
  NavMark* mark = nullptr;
  std::int32_t spare = 0;
  TimedCPList* next = nullptr;
  std::int32_t value = 0;
};

// Frees a list's nodes. With `owning` each free point (id -1) goes too, with
// its chain and nested lists; level marks are never freed here.
void FreeCPList(CPList** head, bool owning);
void FreeTimedCPList(TimedCPList** head, bool owning);

// Text form, closed by "EndCPList". Ids name marks of `world` (the current
// level when null); an unknown id gives an entry with a null mark. Reading
// stops at the end of the data or a failed read; lists nest at most 16 deep.
CPList* ReadCPList(TextReader& reader, CollisionWorld* world = nullptr);
void WriteCPList(TextWriter& writer, const CPList* head);
void WriteCPList(const CPList* head, TextWriter& writer);
// One free-point chain after its id -1 was read: the point is filled in place.
bool ReadCPEntry(TextReader& reader, NavMark* point, CollisionWorld* world = nullptr);
void WriteCPEntry(TextWriter& writer, const NavMark* mark);
void WriteCPEntry(const NavMark* mark, TextWriter& writer);
TimedCPList* ReadTimedCPList(TextReader& reader, CollisionWorld* world = nullptr);
void WriteTimedCPList(TextWriter& writer, const TimedCPList* head);

// Compact mark point of "marks.CP" links: uint32 W, uint8 B.
Vec3 UnpackMarkPoint(std::uint32_t w, std::uint8_t b);
// The nearest encoding; false when the point lies outside the compact range.
bool PackMarkPoint(const Vec3& p, std::uint32_t& w, std::uint8_t& b);
