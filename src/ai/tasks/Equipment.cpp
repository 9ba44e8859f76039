/*
 * Rates weapons, counts ammunition, finds carried items and swaps what an actor holds. Searches
 * share one visitor over the pocket set, a plain function with a data pointer, which either
 * gathers the items in a vector or keeps the first match. Nothing is remembered between calls, and
 * only the swap itself changes what the actor carries. Missing actors, pockets or weapons give a
 * neutral answer (0, null, false or the far distance), so callers need not test for them first.
 */
#include "ai/tasks/Equipment.h"

#include <algorithm>
#include <vector>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

// Class factor by class 1..6 (rows) and role column: role 0 close, role 0
// far, roles 1, 2, 3; the last row is the role's weight.
constexpr float kWeaponClassFactor[6][5] = {
    {0.5f, 0.2f, 0.2f, 0.2f, 0.2f},  // pistol
    {1.0f, 0.7f, 0.5f, 0.5f, 0.5f},  // SMG
    {0.2f, 0.5f, 0.3f, 2.0f, 0.7f},  // sniper
    {0.7f, 0.3f, 0.7f, 0.3f, 0.3f},  // shotgun
    {2.0f, 2.0f, 2.0f, 1.0f, 1.0f},  // rifle
    {0.3f, 1.0f, 1.0f, 0.7f, 2.0f},  // machinegun
};
constexpr float kRoleWeight[5] = {0.5f, 0.5f, 1.0f, 3.0f, 0.5f};

// A magazine (loose, or the one in a carried weapon) with rounds that fits.
Item* UsableAmmoSource(Item* item, const Item* weapon) {
  // Returns the magazine, not the item passed in, so callers can read its rounds directly. A
  // weapon's own loaded magazine counts too when the weapon is among the items.
  if (!item) return nullptr;
  Item* source = item;
  if (item->Family() == ifWeapon) {
    WeaponData* w = item->Weapon();
    source = w ? w->Clip : nullptr;
  } else if (item->Family() != ifClip) {
    return nullptr;
  }
  if (!source || source->GetRounds() <= 0 || !CanCombineItems(weapon, source)) return nullptr;
  return source;
}

// Every item of the set, containers' contents too.
std::vector<Item*> ItemsOf(PocketSet* pockets) {
  std::vector<Item*> items;
  ActorNeighbours().ForEachSetItem(
      pockets, [](Item* i, void* data) { static_cast<std::vector<Item*>*>(data)->push_back(i); }, &items);
  return items;
}

struct FirstCarried {
  bool (*accept)(const Item*) = nullptr;
  Item* found = nullptr;
};

// The visit goes on after a match, so later items are ignored here. Null items are dropped before
// the test, which lets the accept functions use their argument unchecked.
void FirstCarriedItem(Item* item, void* data) {
  auto* f = static_cast<FirstCarried*>(data);
  if (!f->found && item && f->accept(item)) f->found = item;
}

Item* FindCarried(ZMonster* actor, bool (*accept)(const Item*)) {
  FirstCarried f;
  f.accept = accept;
  VisitCarriedItems(actor, &FirstCarriedItem, &f);
  return f.found;
}

}  // namespace

float WeaponValue(const WeaponInfo* weapon, int role, bool close) {
  if (!weapon || role < 0 || role > 3) return 0.0f;
  const int cls = weapon->Class;
  if (cls < 1 || cls > 6) return 0.0f;
  // Role 0 takes two columns, so roles 1 to 3 shift by one. A sniper rifle in role 2 reads column
  // 3: 2.0 x 3.0 = 6, which is also its value at range 70 and curvature 100, where the remaining
  // factors come to 1.
  const int column = role == 0 ? (close ? 0 : 1) : role + 1;
  const float c = kWeaponClassFactor[cls - 1][column];
  return c * kRoleWeight[column] * weapon->EffectiveRange * weapon->RangeCurvature * 0.01f / 70.0f;
}

int CountAmmoFor(PocketSet* pockets, const Item* weapon) {
  if (!pockets || !weapon || weapon->Family() != ifWeapon) return 0;
  const std::vector<Item*> items = ItemsOf(pockets);
  // What lies in a container counts once for the container, not by rounds.
  std::vector<Item*> inContainers;
  // The item list already includes what containers hold, so those items are noted first and
  // skipped below. A loaded weapon with 30 rounds, a loose magazine of 20 and a bag with two
  // fitting magazines give 30 + 20 + 1 = 51.
  for (Item* i : items)
    if (i && i->Stuff && i != weapon)
      for (Item* inner : ItemsOf(i->Stuff)) inContainers.push_back(inner);
  int rounds = 0;
  for (Item* i : items) {
    if (std::find(inContainers.begin(), inContainers.end(), i) != inContainers.end()) continue;
    if (Item* source = UsableAmmoSource(i, weapon)) rounds += source->GetRounds();
    if (i && i->Stuff && i != weapon && HasAmmoFor(i->Stuff, weapon)) rounds += 1;
  }
  return rounds;
}

bool HasAmmoFor(PocketSet* pockets, const Item* weapon) {
  if (!pockets || !weapon || weapon->Family() != ifWeapon) return false;
  for (Item* i : ItemsOf(pockets))
    if (UsableAmmoSource(i, weapon)) return true;
  return false;
}

float NearestEnemyDistSq(const ZMonster* actor) {
  // Also the upper limit: an enemy more than 1000 m away reads the same as none.
  float best = 1e6f;
  if (!actor || !gMultiPlayer) return best;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    // It is the actor's side's attitude toward the other that counts, not the reverse.
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      const ZMonster* m = AsActor(it.As<WorldObject>());
      if (!m) continue;
      const float d = LengthSq(m->m_Position - actor->m_Position);
      if (d < best) best = d;
    }
  }
  return best;
}

bool IsScenarioItem(const Item*) {
  // Scenarios with a carried objective come with the multiplayer games;
  // until they exist no item is one.
  return false;
}

Item* FindLooseBayonet(ZMonster* actor) {
  return FindCarried(actor, [](const Item* i) {
    const AddonInfo* a = i->Family() == ifAddon ? i->AddonInfoOf() : nullptr;
    return a && a->Place == 7;
  });
}

Item* FindLoadedLauncher(ZMonster* actor) {
  return FindCarried(actor, [](const Item* i) {
    const WeaponInfo* w = i->Family() == ifWeapon ? i->WeaponInfoOf() : nullptr;
    const WeaponData* d = w && w->Class == wcLauncher ? i->Weapon() : nullptr;
    // Only the magazine in the launcher counts; an empty one is passed over even when rounds for
    // it are carried elsewhere.
    return d && d->Clip && d->Clip->GetRounds() > 0;
  });
}

int HeldWeaponClassOf(const ZMonster* actor) {
  const Item* item = actor ? actor->BodyInfo.GetItemInHands() : nullptr;
  const WeaponInfo* w = item && item->Family() == ifWeapon ? item->WeaponInfoOf() : nullptr;
  return w ? w->Class : 0;
}

bool HoldsSniperRifle(const ZMonster* actor) { return HeldWeaponClassOf(actor) == wcSniper; }

bool HoldsMachinegun(const ZMonster* actor) { return HeldWeaponClassOf(actor) == wcMachinegun; }

// The limit depends on the class: a chance of 0.07 is too low for a pistol but enough for an SMG.
// Other classes, and hands without a weapon, never report a chance as too low.
bool HitChanceTooLow(const ZMonster* actor, float chance) {
  const WeaponInfo* w = actor ? GetHeldWeaponInfo(*actor) : nullptr;
  if (!w) return false;
  switch (w->Class) {
    case wcPistol:
      return chance < 0.1f;
    case wcSMG:
      return chance < 0.05f;
    case wcShotgun: {
      const Item* held = actor->BodyInfo.GetItemInHands();
      const WeaponData* d = held ? held->Weapon() : nullptr;
      const ItemDef* ammo = d && d->Clip && d->Clip->GetRounds() > 0 ? d->Clip->GetAmmoDef() : nullptr;
      const AmmoInfo* info = ammo ? ammo->Ammo() : nullptr;
      // The limit holds only for a loaded magazine of multi-pellet ammunition; with a single
      // projectile, or nothing loaded, any chance passes.
      return info && info->Pellets >= 2 ? chance < 0.1f : false;
    }
    default:
      return false;
  }
}

// The order matters: the old item leaves the hands to make room, the new one leaves its pocket
// before it is placed, and the old one is stowed last, when the new one's former place may be
// free. Asking for the item already held returns before anything is moved.
void TakeItemInHands(ZMonster* actor, Item* item, bool flag) {
  if (!actor || !item || !actor->Inventory) return;
  ::BodyInfo& body = actor->BodyInfo;
  Item* previous = body.GetItemInHands();
  if (previous == item) return;
  if (previous) body.RemoveItem(previous);
  body.RemoveItem(item);
  // Getting the same item back means it was placed. Any other result leaves it in no pocket, as it
  // was already taken out, so it has to be stowed again here.
  if (ActorNeighbours().PlaceInPocket(actor->Inventory, kHandsPocket, item, 0, 0) != item) {
    // The hands would not take it: it goes back where pockets take it.
    body.TakeInHands(item, false, 0, true);
  }
  body.RefreshHandsModel();
  if (previous) body.TakeInHands(previous, false, flag ? 1 : 0, true);
}

void VisitCarriedItems(ZMonster* actor, void (*fn)(Item*, void*), void* data) {
  if (!actor || !actor->Inventory || !fn) return;
  ActorNeighbours().ForEachSetItem(actor->Inventory, fn, data);
}
