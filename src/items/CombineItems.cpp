/*
 * Decides what happens when one item is put on another and carries it out on the two records.
 * CombineItems picks a handler from the two families, and handlers call each other, as when a
 * weapon passes loose rounds on to its launcher or magazine. A handler typically rejects pairs
 * that do not fit, settles done and the return value, and only then moves rounds, clones an item
 * into its new holder or exchanges contents through SwapItemRecords. CanCombineItems is a separate
 * test with its own rules. Screen state, sounds, messages and queued work go through ItemHooks.
 */
#include "items/CombineItems.h"

#include <algorithm>
#include <utility>

#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemModels.h"

namespace {

constexpr float kCleaningSeconds = 3.0f;
constexpr float kTripWireSeconds = 10.0f;

// Takes the calibre from the first info found: clip, then ammunition, then weapon. Items with none
// give -1, and two of those would compare equal, so callers check families or infos before
// comparing.
int CalibreOf(const Item* i) {
  if (const ClipInfo* c = i->ClipInfoOf()) return c->Calibre;
  if (const AmmoInfo* a = i->AmmoInfoOf()) return a->Calibre;
  if (const WeaponInfo* w = i->WeaponInfoOf()) return w->Caliber;
  return -1;
}

// Family() is -1 for an item without a definition, so the family test also keeps This from being
// read while null.
const StuffInfo* StuffOf(const Item* i) { return i->Family() == ifStuff ? i->This->Stuff() : nullptr; }

// ForWeapons is searched for the weapon's info by address, so an equal copy of an info would not
// match. A null s gives false.
bool Lists(const StuffInfo* s, const WeaponInfo* w) {
  return s && std::find(s->ForWeapons.begin(), s->ForWeapons.end(), w) != s->ForWeapons.end();
}

Item* LauncherOf(const Item* weapon) { return weapon ? weapon->FindAddon(apILauncher) : nullptr; }

// A null launcher or an add-on for another place gives false, but ammo must not be null. The
// add-on's GrenadeType is compared with the round's calibre.
bool LauncherTakes(const Item* launcher, const Item* ammo) {
  const AddonInfo* a = launcher ? launcher->AddonInfoOf() : nullptr;
  return a && a->Place == apILauncher && ammo->AmmoInfoOf() && a->GrenadeType == ammo->AmmoInfoOf()->Calibre;
}

// Does nothing outside the trade screen, so handlers can call it after every exchange; either item
// may be null.
void RefreshValues(Item* a, Item* b) {
  if (!OnTradeScreen()) return;
  ItemHooks& h = GetItemHooks();
  if (a) h.TradeRefreshValue(a);
  if (b) h.TradeRefreshValue(b);
}

}  // namespace

// Each record keeps its address and its position in a chain while the contents change places, so a
// holder's pointer shows the other item afterwards. This and Data must move together, because the
// typed accessors cast Data by the family found in This. m_Id is not exchanged, so the index of
// items by id stays correct.
void SwapItemRecords(Item* a, Item* b) {
  if (!a || !b || a == b) return;
  std::swap(a->AltMode, b->AltMode);
  std::swap(a->CellX, b->CellX);
  std::swap(a->CellY, b->CellY);
  std::swap(a->This, b->This);
  std::swap(a->State, b->State);
  std::swap(a->OwnerPocket, b->OwnerPocket);
  std::swap(a->OwnerCellX, b->OwnerCellX);
  std::swap(a->OwnerCellY, b->OwnerCellY);
  std::swap(a->Data, b->Data);
  std::swap(a->Grenade, b->Grenade);
  std::swap(a->Stuff, b->Stuff);
  std::swap(a->PlacedFlag, b->PlacedFlag);
  // Definitions, pictures and cells changed places.
  ItemSizesChanged();
}

// ---- Can they combine ----

bool CanCombineItems(const Item* a, const Item* b) {
  if (!a || !b || !a->This || !b->This) return false;
  if (a->Family() == ifKeyItem || b->Family() == ifKeyItem) return false;
  // Put the pair in one order: weapon, add-on, magazine, ammunition, others.
  auto rank = [](const Item* i) {
    switch (i->Family()) {
      case ifWeapon:
        return 0;
      case ifAddon:
        return 1;
      case ifClip:
        return 2;
      case ifAmmo:
        return 3;
      case ifBodyArmour:
        return 4;
      default:
        return 5;
    }
  };
  // From here each pair needs testing in one order only. A magazine (rank 2) given before a weapon
  // (rank 0) becomes weapon, magazine; only the local pointers change.
  if (rank(b) < rank(a)) std::swap(a, b);
  const int fa = a->Family(), fb = b->Family();
  if (fa == ifWeapon && fb == ifAddon) {
    const AddonInfo* ai = b->AddonInfoOf();
    // Place is used as an index into AllowedTypes, so its range is tested first.
    return ai->Place >= 0 && ai->Place < kAddonPlaceCount &&
           a->WeaponInfoOf()->AllowedTypes[ai->Place].Test(ai->AttachType);
  }
  if (fa == ifWeapon && fb == ifClip) {
    const WeaponInfo* w = a->WeaponInfoOf();
    const ClipInfo* c = b->ClipInfoOf();
    const Item* launcher = LauncherOf(a);
    const ItemDef* top = b->GetAmmoDef();
    // The top round can match the add-on on the launcher place even when the weapon does not
    // accept the magazine type itself.
    if (launcher && !launcher->AddonInfoOf()->IsLauncher && top && top->Ammo() &&
        launcher->AddonInfoOf()->GrenadeType == top->Ammo()->Calibre)
      return true;
    if (w->AllowedMagazines.Test(c->MagazineType)) return true;
    // ReloadWeaponWithClip pours a box into the inserted magazine instead of inserting it, so the
    // calibre decides here and not the list of allowed magazines.
    return c->MagazineType == kAmmoBoxType && c->Calibre == w->Caliber;
  }
  if (fa == ifClip && (fb == ifAmmo || fb == ifClip)) return CalibreOf(a) == CalibreOf(b);
  if (fa == ifAddon && fb == ifAmmo) return LauncherTakes(a, b);
  if (fa == ifWeapon && fb == ifAmmo) {
    // A mounted launcher decides alone: its answer is returned even when the rounds would suit the
    // weapon's magazine. LoadAmmoIntoWeapon follows the same order.
    if (const Item* launcher = LauncherOf(a)) return LauncherTakes(launcher, b);
    const Item* clip = a->Weapon() ? a->Weapon()->Clip : nullptr;
    return clip && CalibreOf(clip) == CalibreOf(b);
  }
  if (fa == ifWeapon && fb == ifStuff) {
    const StuffInfo* s = StuffOf(b);
    if (!s) return false;
    if (s->StuffKind == skBarrel || s->StuffKind == skToolkit) return Lists(s, a->WeaponInfoOf());
    return s->StuffKind == skCleaningKit;
  }
  if (fa == ifBodyArmour && fb == ifArmourPlate) {
    const ArmourInfo* info = a->This->Armour();
    // One zone with slots is enough, even when it is already filled, because InsertPlate then
    // exchanges the plates.
    for (int z = 0; z < info->ZoneCount; ++z)
      if (info->Zones[z].Slots > 0) return true;
    return false;
  }
  return false;
}

// ---- Combining ----

Item* CombineItems(ZMonster* actor, Item*& dropped, Item*& target, bool& done, bool testOnly) {
  // Cleared before any early return, so the caller does not read a value left from an earlier
  // call.
  done = false;
  if (!dropped || !target || !dropped->This || !target->This || dropped == target) return nullptr;
  ItemHooks& h = GetItemHooks();
  if (OnTradeScreen() && h.IsShiftDown()) return nullptr;
  const int d = dropped->Family(), t = target->Family();
  // The handlers take the target first and the dropped item second, the reverse of this function's
  // own parameters.
  if (d == ifClip && t == ifClip) return CombineClips(actor, target, dropped, done, testOnly);
  if (d == ifAmmo && t == ifClip) return LoadAmmoIntoClip(actor, target, dropped, done, testOnly);
  if (d == ifClip && t == ifWeapon) return ReloadWeaponWithClip(actor, target, dropped, done, testOnly);
  if (d == ifAddon && t == ifWeapon) return AttachAddon(actor, target, dropped, done, testOnly);
  if (d == ifAmmo && t == ifAddon) return LoadLauncher(actor, target, dropped, done, testOnly);
  if (d == ifAmmo && t == ifWeapon) return LoadAmmoIntoWeapon(actor, target, dropped, done, testOnly);
  // These pairs are accepted in both directions; the handler works out which item is the mine and
  // which the controller.
  if ((d == ifMine && t == ifStuff) || (d == ifStuff && t == ifMine))
    return LinkMineController(actor, target, dropped, done, testOnly);
  if ((d == ifWeapon && t == ifMine) || (d == ifStuff && t == ifWeapon) || (d == ifWeapon && t == ifStuff))
    return CombineWithKitOrString(actor, target, dropped, done, testOnly);
  if ((d == ifArmourPlate && t == ifBodyArmour) || (d == ifBodyArmour && t == ifArmourPlate))
    return InsertPlate(actor, target, dropped, done, testOnly);
  return nullptr;
}

// Either tapes two magazines of the same definition into their paired definition, or pours rounds
// from the dropped one into the target. Only taping uses up the dropped item and returns the
// target; pouring returns null even when it leaves the dropped magazine empty.
Item* CombineClips(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly) {
  const ClipInfo* tc = target->ClipInfoOf();
  const ClipInfo* dc = dropped->ClipInfoOf();
  if (!tc || !dc || tc->Calibre != dc->Calibre) return nullptr;
  ItemHooks& h = GetItemHooks();
  // A linked box is what the magazine is poured into, not a taped pair.
  if (target->This == dropped->This && tc->PairedClip >= 0 && !Tables().clips[std::size_t(tc->PairedClip)]->IsBox) {
    // Without tape the code goes on to pouring, so two magazines that could be paired still share
    // rounds.
    if (Item* tape = FindActorTape(actor)) {
      done = true;
      if (testOnly) return target;
      ClipData* t = target->Clip();
      ClipData* d = dropped->Clip();
      if (!t) t = target->NewSpecificData<ClipData>();
      if (d) {
        t->Resource = std::min(t->Resource, d->Resource);
        t->Ammo = AppendToChain(t->Ammo, d->Ammo);
        // The rounds now belong to the target's chain. If the dropped magazine kept its pointer,
        // disposing of it would delete them there too.
        d->Ammo = nullptr;
      }
      // PairedClip is an index into the clip table, while an item needs the definition that
      // carries this info. If none is found, the target keeps its old definition.
      if (ItemDef* pair = FindItemDefByInfo(Tables().clips[std::size_t(tc->PairedClip)].get()))
        target->SetDefinition(pair);
      if (ItemUsage* u = tape->Usage()) u->NumOfUsages += 1;
      return target;
    }
  }
  const int have = dropped->GetRounds();
  if (have <= 0) return nullptr;
  // Rounds go from box to magazine, box to box or magazine to magazine, but not from a magazine
  // into a box.
  if (tc->MagazineType == kAmmoBoxType && dc->MagazineType != kAmmoBoxType) return nullptr;
  const int c = target->GetRounds();
  // n is the target's count after pouring. With capacity 30, 12 rounds inside and 25 dropped, n is
  // min(30, 37) = 30, so 18 rounds move and 7 stay. A full target gives c equal to n and is
  // refused.
  const int n = std::min(target->GetCapacity(), c + have);
  if (c >= n) return nullptr;
  done = true;
  if (testOnly) return nullptr;
  h.QueueAmmoTransfer(actor, n - c, dropped, target);
  for (int i = c; i < n; ++i) {
    // Each round keeps its kind: another kind starts a new top item.
    ItemDef* round = dropped->GetAmmoDef();
    if (!round) break;
    target->AddRound(round);
    dropped->TakeRound();
  }
  return nullptr;
}

// Returns the magazine only when the whole stack fits, which tells the caller that the ammunition
// item is used up. A calibre mismatch or a full magazine gives null with done untouched.
Item* LoadAmmoIntoClip(ZMonster* actor, Item*& magazine, Item*& ammo, bool& done, bool testOnly) {
  if (!magazine->ClipInfoOf() || !ammo->Ammo() || CalibreOf(magazine) != CalibreOf(ammo)) return nullptr;
  if (!magazine->Data) {
    // Starts the magazine with the same Resource that InitSpecificData gives a new one.
    magazine->NewSpecificData<ClipData>()->Resource = magazine->ClipInfoOf()->ClipParam;
  }
  const int b = magazine->GetRounds(), c = magazine->GetCapacity();
  if (b >= c) return nullptr;
  const int rounds = ammo->GetRounds();
  Item* result = magazine;
  // With 20 of 30 rounds inside and 15 dropped, 35 exceeds 30: 10 rounds move, 5 stay in the
  // dropped stack, and the result is null with done set.
  if (b + rounds > c) {
    done = true;
    result = nullptr;
  }
  if (testOnly) return result;
  const int moved = std::min(c - b, rounds);
  GetItemHooks().QueueAmmoTransfer(actor, moved, ammo, magazine);
  for (int i = 0; i < moved; ++i) {
    magazine->AddRound(ammo->This);
    ammo->TakeRound();
  }
  return result;
}

// Handles three cases: a box of the weapon's calibre tops up the inserted magazine, a box of
// another calibre may feed the mounted launcher, and an allowed magazine is inserted or exchanged
// with the one inside.
Item* ReloadWeaponWithClip(ZMonster* actor, Item*& weapon, Item*& magazine, bool& done, bool testOnly) {
  const WeaponInfo* w = weapon->WeaponInfoOf();
  const ClipInfo* c = magazine->ClipInfoOf();
  WeaponData* wd = weapon->Weapon();
  if (!w || !c) return nullptr;
  ItemHooks& h = GetItemHooks();
  if (c->MagazineType == kAmmoBoxType) {
    if (c->Calibre == w->Caliber) {
      if (!wd || !wd->Clip || magazine->GetRounds() <= 0) return nullptr;
      Item* inWeapon = wd->Clip;
      const int room = inWeapon->GetCapacity() - inWeapon->GetRounds();
      if (room <= 0) return nullptr;
      // Worked out before pouring, because CombineClips changes both counts. With 10 of 30 rounds
      // in the weapon, room is 20: a box of 15 is emptied, a box of 50 is not.
      const bool emptied = room >= magazine->GetRounds();
      if (!testOnly) {
        // Kept apart from done, which this function sets by its own rule below.
        bool moved = false;
        CombineClips(actor, inWeapon, magazine, moved, false);
        h.QueueReload(actor, weapon);
      }
      // On the main HUD a copy of the emptied box is thrown out, and returning the weapon lets the
      // caller dispose of the original. On other screens the empty box stays, so the result is
      // null with done set.
      if (emptied && h.CurrentScreen() == ScreenId::MainHud) {
        if (!testOnly) {
          Item* copy = magazine->Clone(0, true);
          h.ThrowItemOut(actor, copy);
        }
        return weapon;
      }
      done = true;
      return nullptr;
    }
    if (Item* launcher = LauncherOf(weapon)) return LoadLauncherFromBox(actor, launcher, magazine, done, testOnly);
    return nullptr;
  }
  if (!w->AllowedMagazines.Test(c->MagazineType)) return nullptr;
  if (wd && wd->Clip) {
    done = true;
    if (testOnly) return nullptr;
    // Neither pointer changes: wd->Clip now holds the dropped magazine, and the caller's record
    // holds the one that was in the weapon.
    SwapItemRecords(wd->Clip, magazine);
    // State travelled with the contents, so both InWeapon marks have to be set again to match the
    // new positions.
    if (wd->Clip->State) wd->Clip->State->InWeapon = 1;
    if (magazine->State) magazine->State->InWeapon = 0;
    RefreshValues(weapon, magazine);
    h.QueueReload(actor, weapon);
    return nullptr;
  }
  if (testOnly) return weapon;
  // SetRounds creates the missing weapon data. The local wd is still null afterwards, so Weapon()
  // is asked again below.
  if (!wd) weapon->SetRounds(0);
  weapon->Weapon()->Clip = magazine->Clone(0, true);
  if (OnTradeScreen()) h.PlayInterfaceSound("Reload\\clip_in.wav");
  h.QueueReload(actor, weapon);
  return weapon;
}

// Fits an add-on, pushing off at most one that is in its way. With nothing pushed off the weapon
// is returned and the dropped item is used up; otherwise the dropped record ends up holding the
// removed add-on, and the result is null with done set.
Item* AttachAddon(ZMonster* actor, Item*& weapon, Item*& addon, bool& done, bool testOnly) {
  const WeaponInfo* w = weapon->WeaponInfoOf();
  const AddonInfo* a = addon->AddonInfoOf();
  if (!w || !a || a->Place < 0 || a->Place >= kAddonPlaceCount || !weapon->Weapon()) return nullptr;
  if (!w->AllowedTypes[a->Place].Test(a->AttachType)) return nullptr;
  ItemHooks& h = GetItemHooks();
  // The attached add-ons the new one would push off.
  std::vector<Item*> conflicts;
  const char* point = weapon->This->GetAddonPointName(a->Place);
  for (Item* i = weapon->Weapon()->Addons; i; i = i->next) {
    const AddonInfo* ai = i->AddonInfoOf();
    if (!ai) continue;
    const char* other = weapon->This->GetAddonPointName(ai->Place);
    // An attached add-on is in the way if it has the same place, if both places share an
    // attachment point name, or if the weapon lists its place as blocked by the new one. The names
    // are compared as text, because equal names need not share an address.
    if (ai->Place == a->Place || (point && other && std::string_view(point) == other) ||
        w->IsPlaceBlocked(a->Place, ai->Place))
      conflicts.push_back(i);
  }
  // The dropped record can take back only one removed add-on, so two conflicts are refused. The
  // message is left out in test mode and while the actor has a planning action.
  if (conflicts.size() >= 2) {
    if (!testOnly && !h.HasPlanningAction(actor)) {
      const std::string text =
          FormatLocal(516, "%s cannot be fitted: it would replace both %s and %s.", addon->This->DisplayName,
                      conflicts[0]->This->DisplayName, conflicts[1]->This->DisplayName);
      h.ShowMessage(text.c_str());
    }
    return nullptr;
  }
  Item* conflict = conflicts.empty() ? nullptr : conflicts[0];
  if (testOnly) {
    // A built-in add-on cannot be pushed off.
    if (conflict && conflict->AddonInfoOf()->AttachType == 0) return nullptr;
    if (!conflict) return weapon;
    done = true;
    return nullptr;
  }
  if (conflict) {
    if (conflict->AddonInfoOf()->AttachType == 0) return nullptr;
    // Unlinked whatever its place: a blocked place holds another kind.
    for (Item** p = &weapon->Weapon()->Addons; *p; p = &(*p)->next)
      if (*p == conflict) {
        *p = conflict->next;
        // Cut from the weapon's chain, so the removed record no longer leads to add-ons that stay
        // attached.
        conflict->next = nullptr;
        break;
      }
    if (AddonData* d = conflict->Addon(); d && d->Model) ReleaseItemModel(d->Model);
    if (OnTradeScreen()) addon->UpdateState();
  }
  Item* copy = addon->Clone(0, true);
  if (!weapon->PlugIn(copy)) {
    delete copy;
    return nullptr;
  }
  h.RaiseTutorialEvent("Attachment");
  if (!a->AddonSound1.empty()) h.PlayAtActor(actor, a->AddonSound1.c_str());
  if (!conflict) return weapon;
  // The removed add-on takes the dropped one's place; its old record holds
  // the dropped add-on, which the weapon now has a copy of.
  SwapItemRecords(conflict, addon);
  delete conflict;
  RefreshValues(weapon, addon);
  done = true;
  return nullptr;
}

// Fills free room first and exchanges grenades only when the launcher is full. The launcher is
// returned when the whole stack went in; a part load or an exchange gives null with done set.
Item* LoadLauncher(ZMonster* actor, Item*& launcher, Item*& ammo, bool& done, bool testOnly) {
  if (!LauncherTakes(launcher, ammo) || !ammo->Ammo()) return nullptr;
  if (!launcher->Data) {
    launcher->NewSpecificData<AddonData>()->Resource = launcher->AddonInfoOf()->Resource;
  }
  ItemHooks& h = GetItemHooks();
  const int cap = launcher->GetCapacity();
  const int have = launcher->GetRounds();
  const int rounds = ammo->GetRounds();
  AddonData* d = launcher->Addon();
  if (have < cap) {
    // With capacity 1, nothing loaded and a stack of 3, whole is false: one grenade goes in, two
    // stay in the stack, and the result is null.
    const bool whole = rounds <= cap - have;
    Item* result = whole ? launcher : nullptr;
    if (!whole) done = true;
    if (testOnly) return result;
    if (!OnTradeScreen()) {
      // A spent case comes out before a grenade goes in.
      for (Item** p = &d->Loaded; *p;) {
        Item* i = *p;
        if (i->Grenade && i->Grenade->IsCase) {
          // Thrown out while it still lies loaded: the throw shows its model.
          h.EjectLauncherCase(actor, launcher);
          *p = i->next;
          i->next = nullptr;
          delete i;
        } else {
          p = &i->next;
        }
      }
    }
    // The loaded count is read again, because taking out spent cases above may have changed it.
    const int moved = std::min(cap - launcher->GetRounds(), rounds);
    for (int i = 0; i < moved; ++i) {
      launcher->AddRound(ammo->This);
      ammo->TakeRound();
    }
    if (d->Model && launcher->AddonInfoOf()->IsLauncher && d->Loaded && d->Loaded->Grenade)
      d->Loaded->Grenade->AttachModel(d->Loaded, d->Model);
    if (!OnTradeScreen()) h.QueueReload(actor, launcher);
    return result;
  }
  // Full: the loaded grenade and the dropped one change places, when the
  // dropped stack fits the launcher.
  if (!d->Loaded || rounds > cap) return nullptr;
  done = true;
  if (testOnly) return nullptr;
  // The grenade state moves with the record contents, so its model is released before the
  // exchange, while the state still belongs to the loaded grenade. The newly loaded one is
  // attached afterwards.
  if (d->Loaded->Grenade) d->Loaded->Grenade->ReleaseModel();
  SwapItemRecords(d->Loaded, ammo);
  if (d->Model && d->Loaded->Grenade) d->Loaded->Grenade->AttachModel(d->Loaded, d->Model);
  RefreshValues(launcher, ammo);
  h.QueueReload(actor, launcher);
  return nullptr;
}

// Treats the top item of the box as the dropped stack, so only one kind of round is tried per
// call. A box without rounds gives null.
Item* LoadLauncherFromBox(ZMonster* actor, Item*& launcher, Item*& box, bool& done, bool testOnly) {
  ClipData* c = box->Clip();
  if (!c || !c->Ammo) return nullptr;
  Item* top = c->Ammo;
  Item* result = LoadLauncher(actor, launcher, top, done, testOnly);
  if (result && !testOnly) {
    // A result means the whole top item went in, so it is unlinked before deletion and the next
    // kind becomes the top. After a part load or an exchange the top record stays in the box with
    // what it now holds.
    c->Ammo = top->next;
    top->next = nullptr;
    delete top;
  }
  return result;
}

// Tries a mounted launcher and nothing else if there is one, otherwise the inserted magazine.
// Weapons with neither give null.
Item* LoadAmmoIntoWeapon(ZMonster* actor, Item*& weapon, Item*& ammo, bool& done, bool testOnly) {
  if (Item* launcher = LauncherOf(weapon)) {
    Item* r = LoadLauncher(actor, launcher, ammo, done, testOnly);
    // The launcher as result means the stack was used up. The caller knows only the weapon, so the
    // weapon is returned in its place.
    return r == launcher ? weapon : r;
  }
  WeaponData* w = weapon->Weapon();
  if (!w || !w->Clip) return nullptr;
  Item* clip = w->Clip;
  Item* r = LoadAmmoIntoClip(actor, clip, ammo, done, testOnly);
  return r ? weapon : nullptr;
}

// Accepts the two items in either order and refuses mines whose type is not mtControlled. Both
// items go on existing, so the result is null and success shows only in done.
Item* LinkMineController(ZMonster* /*actor*/, Item*& target, Item*& dropped, bool& done, bool testOnly) {
  Item* mine = target->Mine() ? target : dropped->Mine() ? dropped : nullptr;
  Item* controller = target->IsMineController() ? target : dropped->IsMineController() ? dropped : nullptr;
  if (!mine || !controller || mine->This->Mine()->Type != mtControlled) return nullptr;
  done = true;
  // The mine stores the controller's number, not a pointer, so the link does not depend on the
  // controller's address.
  if (!testOnly && controller->Usage()) mine->Mine()->ControllerID = controller->Usage()->GUID;
  return nullptr;
}

// Puts a weapon together with a string item, a cleaning kit or a spare barrel. String items need a
// weapon of class wcGrenade; the kit and the barrel keep existing and return null.
Item* CombineWithKitOrString(ZMonster* actor, Item*& target, Item*& dropped, bool& done, bool testOnly) {
  for (const Item* i : {target, dropped})
    if (i->This->Mine() && i->This->Mine()->Type != mtString) return nullptr;
  // If the target is not a weapon, the dropped item is taken for it; the info test below catches a
  // pair without one.
  Item* weapon = target->Family() == ifWeapon ? target : dropped;
  Item* other = weapon == target ? dropped : target;
  const WeaponInfo* w = weapon->WeaponInfoOf();
  if (!w) return nullptr;
  ItemHooks& h = GetItemHooks();
  if (other->IsStringItem()) {
    if (w->Class != wcGrenade) return nullptr;
    if (other->IsStringTemplate()) {
      ItemDef* mineDef = GetItemDef(ItemDefs().stringMineDef);
      if (!mineDef) return nullptr;
      if (testOnly) return target;
      h.QueueItemWork(actor, kTripWireSeconds);
      // The old data must be freed before the definition changes, because FreeSpecificData finds
      // the data's type through the current family. InitSpecificData then builds the mine data
      // that takes the grenade.
      other->FreeSpecificData();
      other->SetDefinition(mineDef);
      other->InitSpecificData(0);
      other->Mine()->Grenade = weapon->Clone(0, true);
      // The new mine stands where the target stood; the dropped record,
      // which the caller disposes of, holds the grenade.
      if (other == dropped) SwapItemRecords(target, dropped);
      return target;
    }
    MineData* m = other->Mine();
    if (!m) return nullptr;
    done = true;
    if (testOnly) return nullptr;
    h.QueueItemWork(actor, kTripWireSeconds);
    if (m->Grenade) {
      // The mine already holds a grenade, so the two change places and the weapon's record keeps
      // the one that came out.
      SwapItemRecords(m->Grenade, weapon);
    } else {
      m->Grenade = weapon->Clone(0, true);
      return other == target ? target : nullptr;
    }
    return nullptr;
  }
  const StuffInfo* s = StuffOf(other);
  if (!s) return nullptr;
  if (s->StuffKind == skCleaningKit) {
    done = true;
    ItemUsage* u = other->Usage();
    WeaponData* wd = weapon->Weapon();
    if (testOnly || !u || !wd || !(u->NumOfUsages < s->Usages)) return nullptr;
    // The cost is the share of DirtResource that had been lost. A weapon at three quarters gives
    // old 0.75 and uses 0.25 of a usage; a DirtResource of 0 gives old 1 and costs nothing.
    const float old = w->DirtResource > 0 ? wd->Dirt / w->DirtResource : 1;
    wd->Dirt = w->DirtResource;
    u->NumOfUsages += 1 - old;
    h.QueueItemWork(actor, kCleaningSeconds);
    return nullptr;
  }
  if (s->StuffKind == skBarrel && Lists(s, w)) {
    done = true;
    // The spare barrel remembers the heat of the one it replaces, so swapping back later brings
    // that heat value back.
    if (!testOnly && weapon->Weapon() && other->Usage()) std::swap(weapon->Weapon()->Heat, other->Usage()->HeatAmount);
    return nullptr;
  }
  return nullptr;
}

// Takes armour and plate in either order, fills the first free zone with slots, and exchanges
// plates when there is none. Armour without slots gives null.
Item* InsertPlate(ZMonster* /*actor*/, Item*& target, Item*& dropped, bool& done, bool testOnly) {
  Item* armour = target->Family() == ifBodyArmour ? target : dropped;
  Item* plate = armour == target ? dropped : target;
  if (armour->Family() != ifBodyArmour || plate->Family() != ifArmourPlate) return nullptr;
  const ArmourInfo* info = armour->This->Armour();
  if (!armour->Data) armour->InitSpecificData(0);
  ArmourData* a = armour->Armour();
  int slot = -1;
  for (int z = 0; z < info->ZoneCount && z < kMaxArmourZones; ++z)
    if (info->Zones[z].Slots > 0 && !a->Plates[z]) {
      slot = z;
      break;
    }
  // With every slotted zone filled, the last one is chosen for the exchange. If zones 0 and 2 have
  // slots, a free zone 2 is filled after zone 0; once both are filled, the plate in zone 2 is
  // replaced.
  if (slot < 0)
    for (int z = std::min(info->ZoneCount, kMaxArmourZones) - 1; z >= 0; --z)
      if (info->Zones[z].Slots > 0) {
        slot = z;
        break;
      }
  if (slot < 0) return nullptr;
  // TradeFlags[4] tells the trader's items from the others, so a difference means the plate is
  // changing sides and its marks are updated first.
  if (OnTradeScreen() && plate->State && armour->State && plate->State->TradeFlags[4] != armour->State->TradeFlags[4])
    plate->UpdateState();
  if (!a->Plates[slot]) {
    if (testOnly) return target;
    a->Plates[slot] = plate->Clone(0, true);
    // The armour stands where the target stood; the caller disposes of the
    // dropped record, which then holds the plate.
    if (armour == dropped) SwapItemRecords(target, dropped);
    return target;
  }
  done = true;
  if (testOnly) return nullptr;
  // The armour keeps its plate pointer and gets the new contents, while the caller's record now
  // holds the old plate.
  SwapItemRecords(a->Plates[slot], plate);
  RefreshValues(armour, plate);
  return nullptr;
}
