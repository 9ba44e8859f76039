// Passes over lists of world objects (a level's object lists, snapshot
// lists): each object's own operations, called directly. The passes that
// only concern actors (a side's actor list) live with the actors.
#pragma once

class SafeList;
class PtrList;
class WorldObject;

namespace ObjectList {

// The first object with that id.
WorldObject* FindById(const PtrList& list, int id);
// The first object other than `object` whose box meets its box.
WorldObject* FindIntersecting(const PtrList& list, const WorldObject* object);
// The virtual step / tick of every object not flagged removed; the walk reads
// the next node first, so an object may flag or remove itself.
void StepAll(SafeList& list, float arg);
void TickAll(SafeList& list, float arg);
// SettleObject for every object whose physics is on and not flagged removed.
void SettleAll(SafeList& list);

}  // namespace ObjectList
