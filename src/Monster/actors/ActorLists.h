// The passes over a side's actor list (and the dead actors): counting the
// able, the per-frame update, the side pass with its portraits, and the
// searches by point, box, name and GUMID. An actor is out while it is
// knocked out or too weak; the searches pass over actors that are out.
#pragma once

class SafeList;
class PtrList;
class WorldObject;
struct BoundBox;
struct Vec3;

namespace ObjectList {

// Music event posted when an enemy comes into view.
inline constexpr int kEnemyEncounteredEvent = 10;

int CountAlive(SafeList& list);
// Each actor's per-frame update, then its world matrix from its position
// and angles (skipped for an actor that left the list during its update).
void UpdateActors(SafeList& list, float dt, float scaledDt);
// The per-frame pass of one side (sides in index order; side 0 restarts the
// portrait column): each actor's tick, then on the tactical screens its
// portrait.
void UpdateSide(SafeList& list, float tickArg, int sideIndex);
WorldObject* FindAtPoint(SafeList& list, const Vec3& point);
WorldObject* FindAtPoint(const PtrList& list, const Vec3& point);
WorldObject* FindOverlapping(SafeList& list, const BoundBox& box, const WorldObject* skip);
WorldObject* FindOverlapping(const PtrList& list, const BoundBox& box, const WorldObject* skip);
// Deselects every actor.
void ForEachActor(SafeList& list);
// The first actor with that name (exact comparison).
WorldObject* FindByName(SafeList& list, const char* name);
// The actor with that GUMID; none for -1.
WorldObject* FindByIdSafe(SafeList& list, int id);

// Column state of the side pass, in design units (for tests).
float PortraitX();
float PortraitY();

}  // namespace ObjectList
