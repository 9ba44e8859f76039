// The zones of a sector: the areas of its tactical level through which squads
// enter and leave. On the tactical screen each zone's border is a chain of
// small dots that run along it, following the ground; a zone that holds one
// of the player's actors shows its dots in the second colour.
// Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;

// A square area of a level: its centre and half its side.
struct SectorArea {
  Vec3 centre;
  float half = 0;
};

class SectorZone {
 public:
  // Four corners in order around the zone.
  explicit SectorZone(const Vec3 (&corners)[4]);

  // Samples the four edges once, the first time it is drawn.
  void BuildOutline(CollisionWorld* level);
  // Pieces of about half a unit from `from` to `to`, both ends of each dropped
  // to the ground under them (a hole keeps the height).
  void SampleEdge(CollisionWorld* level, const Vec3& from, const Vec3& to);
  // The point lies strictly inside the box of the corners in x and z.
  bool Holds(const Vec3& p) const;
  // The dots of this frame at the phase (each one at its piece's far end at
  // phase 0 and at its near end at 1.5 s).
  void DotPositions(std::vector<Vec3>& out) const;

  // The mean of the corners.
  Vec3 Centre() const { return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f; }

  std::uint8_t active = 1;
  Vec3 corners[4];
  // Squads entering here meet what waits for them: entry zones prefer the
  // others.
  bool unsafe = false;
  // Where a squad's car stands when the squad enters here.
  bool hasCar = false;
  Vec3 carPosition{0, 0, 0}, carRotation{0, 0, 0};
  // The two ends of each piece of the outline, in step.
  std::vector<Vec3> starts, ends;
  float phase = 0;  // seconds, 0..1.5
};

// A square zone around an area's centre.
std::unique_ptr<SectorZone> CreateSectorZone(const SectorArea& area);

// The zones of each sector by sector index, in list order: the strategic
// world's sector records keep theirs here, where the level draws them.
std::vector<std::unique_ptr<SectorZone>>& SectorZonesOf(int sector);
void ClearSectorZones();
// The first zone of the sector whose box holds the point, or null.
SectorZone* FindSectorZone(const Vec3& p, int sector);
