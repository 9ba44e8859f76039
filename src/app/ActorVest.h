// The body model's vest variant: which of the three body skins (armour,
// vest, second vest) an actor's worn armour and vest call for.
#pragma once

class ZMonster;

// 0: the model map's fourth body armour worn without a vest; 1 or 2: the
// first or second vest of the map worn over no body armour (or over that
// armour); -1 otherwise.
int WornVestVariant(const ZMonster& actor);

// An equipment condition of a body model's part (kinds 0 .. 6: always,
// body armour, head armour, vest, belt, backpack, night vision): whether
// what the actor wears is entry `index` of the model map's list, entry 0
// meaning nothing worn.
bool WornEquipmentMatches(const ZMonster& actor, int kind, int index);
