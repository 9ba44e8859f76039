// What the computer sides ask of an actor's equipment: a weapon's worth for
// a unit's role, the rounds carried for a weapon, the tests on the weapon in
// hands, and the nearest enemy. Shared by the unit re-think, the tasks and
// the attack choice.
#pragma once

class Item;
class PocketSet;
class ZMonster;
struct WeaponInfo;

// c x w x EffectiveRange x RangeCurvature x 0.01 / 70 by class and role
// (close only matters for role 0); 0 outside classes 1..6 or roles 0..3.
float WeaponValue(const WeaponInfo* weapon, int role, bool close);
// Rounds in the magazines (loose or in a carried weapon) that fit the weapon;
// each container holding some adds 1.
int CountAmmoFor(PocketSet* pockets, const Item* weapon);
bool HasAmmoFor(PocketSet* pockets, const Item* weapon);
// Squared distance to the nearest member of a hostile side; 1e6 for none.
float NearestEnemyDistSq(const ZMonster* actor);
// The carried objective of a multiplayer scenario.
bool IsScenarioItem(const Item* item);
// The first carried bayonet (add-on of place 7), or null.
Item* FindLooseBayonet(ZMonster* actor);
// The first carried launcher (class 8) whose magazine holds a round, or null.
Item* FindLoadedLauncher(ZMonster* actor);
bool HoldsSniperRifle(const ZMonster* actor);
bool HoldsMachinegun(const ZMonster* actor);
// A chance too small to be worth a shot with the weapon in hands.
bool HitChanceTooLow(const ZMonster* actor, float chance);
// The item goes to the hands; the one held before goes back to a pocket.
void TakeItemInHands(ZMonster* actor, Item* item, bool flag);
// The weapon class of the item in hands (0 without a weapon).
int HeldWeaponClassOf(const ZMonster* actor);
// Calls fn for every item of the actor's pockets, containers' contents too,
// in pocket order.
template <class Fn>
void ForEachCarriedItem(ZMonster* actor, Fn fn);
void VisitCarriedItems(ZMonster* actor, void (*fn)(Item*, void*), void* data);

template <class Fn>
void ForEachCarriedItem(ZMonster* actor, Fn fn) {
  VisitCarriedItems(
      actor, [](Item* item, void* data) { (*static_cast<Fn*>(data))(item); }, &fn);
}
