// Short-lived world objects of the effects (shells, fragments, debris, glass
// splinters): they live in the level's "m_Objects" list and in a ring of 256
// slots; the 257th takes the oldest one's slot and flags it removed, so the
// frame's purge destroys it.
#pragma once

class WorldObject;
class ZMonster;
struct EffItem;

constexpr int kTransientSlots = 256;

// Puts the object into m_Objects and the ring with its owner (whom it does
// not collide with); with asEffect it also gets an effect item of type 7,
// which ends with the object's slot. While the main selected actor plans
// orders the object is flagged removed instead, so the frame's purge frees
// it. Without a level the object is destroyed at once.
EffItem* AddTransientObject(ZMonster* owner, WorldObject* object, bool asEffect);
// Empties the slots; the objects belong to the level's list.
void ClearTransientRing();
// A world object is being destroyed (purged, or deleted with the level): a
// slot never keeps it, nor its item.
void ForgetTransientObject(WorldObject* object);
// The slot the next object takes, and what a slot holds (for tests).
int TransientCursor();
WorldObject* TransientSlot(int index);
