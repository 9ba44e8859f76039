// Group upkeep at the end of every computer-side tick: ungrouped actors join
// groups, the badly wounded retreat, the unarmed gather, groups that fight
// the same enemy merge, large routine groups split, hold groups give units
// away when the player comes near, and the fallen leave their groups.
#pragma once

class ZMonster;

void MaintainGroups(int side);
// The squared distance to the nearest member of the player's side in the
// same building and not far below; 1,000,000 when none.
float NearestPlayerDistSq(const ZMonster* actor);
