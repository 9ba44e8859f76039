// Placed explosives (mines, trip wires, charges): placing one in the mines
// list with its fuse counting down (a label each second, a line when it is
// armed), and setting it off. Each placed explosive is driven once a frame
// by an effect item of its own that lives as long as its object.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class Item;
struct MineData;
struct MineInfo;
class WorldObject;
class ZMonster;

// The explosive's states.
enum PlacedState : int { psNone = 0, psCounting = 2, psArmed = 3, psGone = 4 };

// A ground object in the mines list carrying the item, raised 0.1 above the
// position, counting down the definition's fuse time. Null for an item
// that is no mine.
WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& position, bool silent);
// A mine read back from a save, its object already in the mines list: it
// counts and arms again, its fuse and state as saved (an armed mine stays
// armed, a counting one counts on), and a radius mine gets its arm ring.
// False for an object that carries no mine.
bool AdoptLoadedExplosive(WorldObject* mine);
// One frame of the fuse: the countdown, its labels and the armed line.
void UpdatePlacedExplosive(MineData& state, const MineInfo& def, WorldObject* object, float dt);
// A trip wire's grenade goes off where it is tied; other kinds themselves.
void DetonatePlaced(WorldObject* mine);
WorldObject* PlaceAndDetonate(Item* item, const Vec3& position);
// Every placed explosive of the level goes with its object (a saved list is
// read next); their drivers end at their next step.
void ClearPlacedExplosives();
// A radius mine's arm ring as it stands (null for no placed explosive).
const std::vector<Vec3>* ArmRingOf(const WorldObject* mine);

// One frame's laser beam from the muzzle to the point it lights, and its
// spot there: red to the naked eye, else green.
void DrawLaserSight(const Vec3& from, const Vec3& to, bool red);
// The beam's width at the far end: 0.004 at the muzzle, widening by
// sin(0.006 degrees) a unit; false for a beam of no length.
bool LaserBeamWidth(const Vec3& from, const Vec3& to, float* width);
// How many markers and laser beams were queued so far (a run's checks).
int PlacedMarkersDrawn();
int LaserSightsDrawn();
