// The unit re-think: every few idle seconds a computer actor chooses the
// weapon to hold, fetches a better weapon or magazines lying near, reloads
// and fits add-ons; and the side-wide and ground searches it uses.
#pragma once

class GroundItem;
class Item;
class ZMonster;
struct AiTask;
struct AiUnit;

// New tasks go to the front of the queue.
void RethinkUnitWeapon(ZMonster* actor, AiTask** queue);

using GroundItemScoreFn = float (*)(GroundItem* item, const void* context, float distance);
// The last ground item within 20 of the actor that beat minScore (raised to
// each accepted score) and can be walked to; null when none.
GroundItem* FindBestGroundItem(ZMonster* actor, GroundItemScoreFn score, const void* context, float minScore);
// Context: a pointer to the role (int).
float GroundWeaponScore(GroundItem* item, const void* role, float distance);
// Context: the weapon (Item) the magazine is for.
float GroundAmmoScore(GroundItem* item, const void* weapon, float distance);
// A unit of the bot side with a task of that type, or null.
AiUnit* FindSideUnitWithTask(int taskType, int side);
