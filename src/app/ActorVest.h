// The body model's vest variant: which of the three body skins (armour,
// vest, second vest) an actor's worn armour and vest call for.
#pragma once

class ZMonster;

// 0: the model map's fourth body armour worn without a vest; 1 or 2: the
// first or second vest of the map worn over no body armour (or over that
// armour); -1 otherwise.
int WornVestVariant(const ZMonster& actor);
