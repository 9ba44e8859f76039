// The ring of the last 256 short-lived world objects (casings, debris): the
// 257th takes the oldest one's slot and destroys it, with its item.
#pragma once

struct EffItem;
class WorldObject;
class ZMonster;

// Puts the object into the level's object list with its owner; with asEffect
// it also gets an item of type 7 (never stepped, not saved), which ends with
// the object. Nothing (null) while orders are being planned.
EffItem* AddTransientObject(ZMonster* owner, WorldObject* object, bool asEffect);
// Forgets the ring (the objects belong to the level's list).
void ClearTransientRing();
