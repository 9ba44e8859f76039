// What the body model shows of an actor's worn equipment: which of the three
// body skins (armour, vest, second vest) its armour and vest call for, and
// which equipment parts of the model are drawn.
#pragma once

class ZMonster;

// 0: the model map's fourth body armour worn without a vest; 1 or 2: the
// first or second vest of the map worn over no body armour (or over that
// armour); -1 otherwise.
int WornVestVariant(const ZMonster& actor);

// An equipment condition of a body model's part: kind 0 always holds; 1 body
// armour, 2 head armour, 4 belt, 6 night vision: the worn item is the model
// map's entry `value` of that list (an empty place is entry 0); 3 a vest worn
// over no body armour is the entry; 5 a backpack is worn exactly when the
// value is not 0. Any other kind fails.
bool WornEquipmentMatches(const ZMonster& actor, int kind, int value);
