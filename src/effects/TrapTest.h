// The per-frame test of one placed explosive against the actors of every
// side: a land mine goes off under a side that does not know it, a remote-
// acting one for anybody in its radius with a free line to it, a trip wire
// when somebody who came near steps across it; and the actors who see it
// from close by notice it after their notice time.
#pragma once
#include "core/MathTypes.h"

struct MineData;
class WorldObject;

// One frame of the test for a placed explosive of the mines list (only the
// machine that decides explosions sets anything off).
void CheckTrap(WorldObject* trap, float dt);
// Forgets what the test kept of a placed explosive's state (who came near its
// wire): a fresh state starts with nothing.
void ForgetTrapState(const MineData* state);
// How many actors the test keeps near the trap's wire.
int NearWireCount(const MineData* state);

// The geometry of the wire test (the horizontal plane for the crossing).
float DistanceToWireLine(const Vec3& s, const Vec3& e, const Vec3& p);
bool CrossesWire(const Vec3& s, const Vec3& e, const Vec3& from, const Vec3& to);
