// A hand grenade's lever flies off when the grenade leaves the hand: it is
// taken off the grenade and falls on its own from the grenade's "BUCK"
// point as a short-lived object of the thrower.
#pragma once

class Item;
class WorldObject;
class ZMonster;

// The lever's falling object (null when the grenade has no lever, its model
// is missing or no level holds it; the lever is gone from the grenade either
// way).
WorldObject* ReleaseGrenadeLever(ZMonster& thrower, Item* grenade, WorldObject* flying);
// The grenade still carries its lever.
bool HasGrenadeLever(const Item* grenade);
// A thrown grenade came to rest: the thrower's side near it that sees it is
// told it lies there (the land callback of its flying object).
void GrenadeLanded(WorldObject* object);
