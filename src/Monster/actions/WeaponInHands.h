// The item in an actor's hands as the fire code sees it: its model in the
// hand, whether it can fire and with which aim and fire kinds, the aiming
// state, the wear and heat of each shot, and the actor's familiarity with
// weapon kinds.
#pragma once

#include "game/WeaponAim.h"

class Item;
class ZMonster;
struct WeaponInfo;

// Aim kinds: 0 none, 1 snap, 2 rough, 3 aimed, 4 optic, 5 launcher.
// Fire kinds: 0 single, 1 cut-off burst, 2 short burst, 3 automatic,
// 4 rifle grenade, 5 under-barrel launcher, 6 bayonet, 7 never.
enum FireKind : int {
  fkSingle = 0,
  fkCutOff = 1,
  fkShortBurst = 2,
  fkAutomatic = 3,
  fkRifleGrenade = 4,
  fkLauncher = 5,
  fkBayonet = 6,
  fkNever = 7,
};

// Loads the named model as the model in hands and hangs it on the right
// hand; no model on a failed load.
void AttachHandModel(ZMonster& actor, const char* name);
// The held weapon's add-ons and magazine on the hand model; with updateBones
// the body's bones and the hand model's place are refreshed first.
void AttachWeaponModel(ZMonster& actor, bool updateBones);
// The hand model made again for the item in hands (after a change of form).
void RebuildHandModel(ZMonster& actor);

const WeaponInfo* GetHeldWeaponInfo(const ZMonster& actor);
bool CanFireEx(const ZMonster& actor, bool strict, bool* jammed);
inline bool CanFire(const ZMonster& actor, bool strict) { return CanFireEx(actor, strict, nullptr); }
bool IsHoldingGrenade(const ZMonster& actor);
// A detonator (a mine controller) in hands.
bool IsHoldingMineController(const ZMonster& actor);
// Not tired, and a mine not yet placed in hands.
bool CanPlaceMine(const ZMonster& actor);
// A loose bayonet held as a knife, the actor not lying.
bool IsHoldingBayonet(const ZMonster& actor);
// The held weapon's grenade cup holds a grenade with rounds; an empty cup
// sets *emptyCup (when given).
bool IsRifleGrenadeLoaded(const ZMonster& actor, bool* emptyCup);
// The held weapon's launcher add-on holds a round, or (without one) the
// launcher weapon's magazine does.
bool IsLauncherLoaded(const ZMonster& actor);
// The grenade to throw: the one in hands, else the first in the
// inventory; a bot side is not offered the launcher-only kinds.
Item* GetGrenadeToThrow(ZMonster& actor);
// Puts the item into the hands; nothing when it is there already. The item
// leaves the pocket it lay in, and the item held before goes to the first
// pocket that takes it (to the ground when none does). False when the hands
// would not take the item.
bool TakeInHands(ZMonster& actor, Item* item);
bool CanUseAimKind(const ZMonster& actor, WeaponAim aimKind, int fireKind);
bool FindUsableAimKind(const ZMonster& actor, WeaponAim* aimKind, int* fireKind);

void BeginAim(ZMonster& actor, WeaponAim aimKind);
void CancelAiming(ZMonster& actor, bool notify);
bool IsAiming(const ZMonster& actor);

// Wear, heat and the round of one shot of the weapon in hands.
void ExpendRound(ZMonster& actor, bool launcher);
// The heat one shot adds at heat H (capacity C, the round's heat h).
float HeatAfterShot(float heat, float capacity, float perShot);
// The wear factor of a shot at dirt d and heat ratio r.
float WearFactor(float dirt, float heatRatio);

// The weapon's bipod rests on something in the actor's pose (always lying).
bool CanDeployBipod(ZMonster& actor);

// 0..1: how used the actor is to the item's kind.
float GetWeaponAdoptation(ZMonster& actor, const Item* item);
void AddWeaponAdoptation(ZMonster& actor, const Item* item, int amount);
