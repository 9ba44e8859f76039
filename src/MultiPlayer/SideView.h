// What the interface asks of the sides and of the game lock, without the
// side table: the local side, who is hostile to it, and the lock a modal loop
// lets go of while it waits. Each answers "nobody" while there is no game.
#pragma once
#include <functional>

#include "MultiPlayer/Sides.h"

class WorldObject;

// The local player's side; kNoSide when there is none.
int LocalSideIndex();
// The local side exists and has members.
bool LocalSideHasMembers();
// `from` regards `to` as hostile.
bool IsHostileSide(int from, int to);
// Whether `test` holds for a member of a side hostile to `side` (stops at the
// first that does).
bool AnyHostileMember(int side, const std::function<bool(WorldObject*)>& test);

// Gives up every level of the game lock this thread holds; returns how many.
int ReleaseGameLock();
// Takes the lock again, `depth` levels.
void RetakeGameLock(int depth);
