// Combining two items: the player drops one item onto another (inventory,
// ground window, trade screen) or an actor reloads. A magazine goes into a
// weapon, rounds into a magazine, an add-on onto a weapon, grenades into a
// launcher, a plate into body armour, a kit or spare barrel onto a weapon, a
// grenade onto a trip-wire kit, a remote charge onto its detonator.
//
// Items are passed by reference: a combination may swap the contents of two
// item records (the magazine that was in the weapon takes the dropped one's
// place on the cursor or in the pocket), each record keeping its `next`
// link. The result is the item that now holds the result (the caller then
// disposes of the dropped item, which was copied into it), or null when the
// dropped item still exists or nothing changed; `done` says that something
// happened or would happen. In test mode nothing changes and the answers are
// the same.
#pragma once

class Item;
class ZMonster;

// Whether the two items fit together at all (colours drag targets).
bool CanCombineItems(const Item* a, const Item* b);
Item* CombineItems(ZMonster* actor, Item*& dropped, Item*& target, bool& done, bool testOnly);

// The cases, each (actor, target, dropped, done, testOnly).
Item* CombineClips(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly);
Item* ReloadWeaponWithClip(ZMonster* actor, Item*& weapon, Item*& magazine, bool& done, bool testOnly);
Item* LoadAmmoIntoClip(ZMonster* actor, Item*& magazine, Item*& ammo, bool& done, bool testOnly);
Item* AttachAddon(ZMonster* actor, Item*& weapon, Item*& addon, bool& done, bool testOnly);
Item* LoadLauncher(ZMonster* actor, Item*& launcher, Item*& ammo, bool& done, bool testOnly);
Item* LoadLauncherFromBox(ZMonster* actor, Item*& launcher, Item*& box, bool& done, bool testOnly);
Item* LoadAmmoIntoWeapon(ZMonster* actor, Item*& weapon, Item*& ammo, bool& done, bool testOnly);
Item* LinkMineController(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly);
Item* CombineWithKitOrString(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly);
Item* InsertPlate(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly);

// Exchanges everything two item records hold except their `next` links.
void SwapItemRecords(Item* a, Item* b);
