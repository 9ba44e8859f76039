// Group upkeep at the end of every computer-side tick: ungrouped actors join
// groups, the badly wounded retreat, the unarmed gather, groups that fight
// the same enemy merge, large routine groups split, hold groups give units
// away when the player comes near, and the fallen leave their groups.
#pragma once

class Item;
class ZMonster;

void MaintainGroups(int side);
// The squared distance to the nearest member of the player's side in the
// same building and not far below; 1,000,000 when none.
float NearestPlayerDistSq(const ZMonster* actor);

// What keeps a unit that cannot fire with its group: a carried weapon other
// than a launcher with rounds for it, a bayonet (loose or fitted), or an
// enemy within 2 m or no enemy able to fire.
bool HasUsableFirearm(ZMonster* actor);
bool IsBayonetItem(const Item* item);
bool EnemyAdjacentOrHarmless(const ZMonster* actor);
