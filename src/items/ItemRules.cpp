// The rules every subsystem applies to an item: rounds, add-ons, models,
// condition, weight, value, description and the tests on the item in hands.
#include <algorithm>
#include <cmath>

#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemInternal.h"
#include "items/ItemModels.h"

namespace {

// The place alone decides, so a rifle grenade cup in the launcher place passes too; IsLauncher is
// not looked at here.
bool IsLauncherAddon(const Item* a) {
  const AddonInfo* info = a ? a->AddonInfoOf() : nullptr;
  return info && info->Place == apILauncher;
}

// The chain an item keeps its rounds in (magazine rounds, launcher grenades).
Item** RoundChain(Item* item) {
  // Returns the address of the holder's own pointer, so callers can replace or remove the top item
  // through it. Callers that may meet an item without data create the data first.
  if (ClipData* c = item->Clip()) return &c->Ammo;
  if (AddonData* a = item->Addon()) return &a->Loaded;
  return nullptr;
}

int ChainRounds(const Item* head) {
  int n = 0;
  for (; head; head = head->next) n += head->GetRounds();
  return n;
}

// Takes `count` rounds from the top of the chain down.
void TakeFromTop(Item*& head, int count) {
  // Taking 7 from 4 rounds lying on 6 removes the top item whole, leaves 3 to take, and the next
  // item keeps 3. An item with exactly `count` rounds is removed as well, so no emptied item stays
  // behind. A count above the total empties the chain.
  while (count > 0 && head) {
    AmmoData* a = head->Ammo();
    const int have = a ? a->RoundsLeft : 0;
    if (have > count) {
      a->RoundsLeft -= count;
      return;
    }
    count -= have;
    Item* top = head;
    head = top->next;
    // Unlinked before the delete, so that the dying item no longer points at the rest of the
    // chain.
    top->next = nullptr;
    delete top;
  }
}

}  // namespace

// ---- Rounds ----

int Item::GetRounds() const {
  // A weapon has no count of its own and answers with its magazine's. An add-on answers only when
  // its place is the launcher's, and whatever is left holds 0.
  if (const WeaponData* w = Weapon()) return w->Clip ? w->Clip->GetRounds() : 0;
  if (const AmmoData* a = Ammo()) return a->RoundsLeft;
  if (const ClipData* c = Clip()) return ChainRounds(c->Ammo);
  if (const AddonData* a = Addon(); a && IsLauncherAddon(this)) return ChainRounds(a->Loaded);
  return 0;
}

int Item::GetCapacity() const {
  // The limit comes from the definition, so a magazine whose data is not created yet still
  // answers. A weapon without a magazine has capacity 0.
  if (const WeaponData* w = Weapon()) return w->Clip ? w->Clip->GetCapacity() : 0;
  if (const ClipInfo* c = ClipInfoOf()) return c->Capacity;
  if (IsLauncherAddon(this)) return AddonInfoOf()->GrenadeCount;
  return 0;
}

ItemDef* Item::GetAmmoDef() const {
  // Only the top item is asked, because TakeRound takes from there; lower items may be of other
  // kinds. The result is null for an empty holder or a top item that is not ammunition.
  const Item* top = nullptr;
  if (const WeaponData* w = Weapon()) return w->Clip ? w->Clip->GetAmmoDef() : nullptr;
  if (const ClipData* c = Clip()) top = c->Ammo;
  if (const AddonData* a = Addon()) top = a->Loaded;
  return top && top->Family() == ifAmmo ? top->This : nullptr;
}

void Item::SetRounds(int n) {
  // Changes the rounds already there and never creates ammunition: an empty magazine or launcher
  // stays empty whatever n is.
  switch (Family()) {
    case ifWeapon:
      if (!Data) NewSpecificData<WeaponData>();
      if (Item* c = Weapon()->Clip) c->SetRounds(n);
      return;
    case ifAmmo:
      if (!Data) InitSpecificData(0);
      // Zero or less leaves a stack as it is. The holder branch below never relies on that, since
      // it removes emptied items itself.
      if (n > 0) Ammo()->RoundsLeft = n;
      return;
    case ifClip:
    case ifAddon: {
      if (Family() == ifAddon && !IsLauncherAddon(this)) return;
      if (!Data) NewRoundHolderData();
      Item*& top = *RoundChain(this);
      if (!top) return;
      const int most = Family() == ifClip ? ClipInfoOf()->Capacity : 1;
      // The inner max keeps the upper bound from dropping below 0, as std::clamp needs its bounds
      // in order.
      n = std::clamp(n, 0, std::max(most, 0));
      // The lower items keep their rounds as long as the top one can make up the difference. With
      // 10 on top of 5, n = 12 sets the top to 7, while n = 3 takes 10 + 5 - 3 = 12 from the top
      // down and leaves 3 in the lower item.
      const int below = ChainRounds(top->next);
      if (n - below >= 1) {
        top->SetRounds(n - below);
      } else {
        // Fewer rounds than the lower items hold: take from the top down.
        TakeFromTop(top, top->GetRounds() + below - n);
      }
      return;
    }
    default:
      return;
  }
}

ItemDef* Item::TakeRound() {
  if (WeaponData* w = Weapon()) return w->Clip ? w->Clip->TakeRound() : nullptr;
  // A loose stack counts down to 0 and stays as an item; its owner has to remove it. In a holder's
  // chain the item goes with its last round.
  if (AmmoData* a = Ammo()) {
    if (a->RoundsLeft <= 0) return nullptr;
    --a->RoundsLeft;
    return This;
  }
  Item** chain = Data ? RoundChain(this) : nullptr;
  if (!chain || !*chain) return nullptr;
  Item* top = *chain;
  // Read now, because the top item may be deleted before the return.
  ItemDef* def = top->This;
  AmmoData* a = top->Ammo();
  // With two or more rounds only the count drops. At one round the item leaves the chain and the
  // next one becomes the top.
  if (a && a->RoundsLeft >= 2) {
    --a->RoundsLeft;
  } else {
    *chain = top->next;
    top->next = nullptr;
    delete top;
  }
  return def;
}

void Item::AddRound(ItemDef* ammoDef) {
  if (!ammoDef) return;
  if (WeaponData* w = Weapon()) {
    if (w->Clip) w->Clip->AddRound(ammoDef);
    return;
  }
  // A loose stack accepts only its own definition; a round of another kind is dropped without a
  // sign to the caller.
  if (AmmoData* a = Ammo()) {
    if (This == ammoDef) ++a->RoundsLeft;
    return;
  }
  if (Family() != ifClip && Family() != ifAddon) return;
  if (!Data) NewRoundHolderData();
  Item*& top = *RoundChain(this);
  // Only the top item is compared, never the lower ones. Loading A, B, A therefore makes three
  // items, and TakeRound gives the rounds back in the reverse of their loading order.
  if (top && top->This == ammoDef && top->Ammo()) {
    ++top->Ammo()->RoundsLeft;
    return;
  }
  // The old top is handed over as the rest of the chain, so the new item goes in front of it.
  top = MakeItem(ammoDef, 0, top).release();  // the round chain owns it
  if (OnTradeScreen()) GetItemHooks().TradeRefreshValue(top);
}

Item* Item::TakeOutAmmo() {
  // A magazine gives up its top item only, so a mixed one takes several calls to empty, while a
  // launcher gives its whole chain at once. The caller owns what comes back.
  if (WeaponData* w = Weapon()) return w->Clip ? w->Clip->TakeOutAmmo() : nullptr;
  if (ClipData* c = Clip()) {
    Item* top = c->Ammo;
    if (top) {
      c->Ammo = top->next;
      top->next = nullptr;
    }
    return top;
  }
  if (AddonData* a = Addon()) {
    Item* all = a->Loaded;
    a->Loaded = nullptr;
    return all;
  }
  return nullptr;
}

Item* Item::TakeOutClip() {
  // The magazine comes out with its rounds still in it and belongs to the caller. Null means that
  // there was no weapon data or no magazine.
  WeaponData* w = Weapon();
  if (!w || !w->Clip) return nullptr;
  ItemHooks& h = GetItemHooks();
  if (!WeaponInfoOf()->ClipOutSound.empty()) h.PlayAtSelectedActor(WeaponInfoOf()->ClipOutSound.c_str());
  Item* clip = w->Clip;
  // A magazine out of the weapon must not go on hanging on the weapon's model, so its model goes
  // before the slot is cleared.
  if (ClipData* c = clip->Clip(); c && c->Model) ReleaseItemModel(c->Model);
  w->Clip = nullptr;
  return clip;
}

// ---- Add-ons ----

Item* Item::FindAddon(int place) const {
  const WeaponData* w = Weapon();
  if (!w) return nullptr;
  // The first match wins. PlugIn and AttachNewAddon put new add-ons at the front, so the one added
  // last is met first.
  for (Item* a = w->Addons; a; a = a->next)
    if (a->AddonInfoOf() && a->AddonInfoOf()->Place == place) return a;
  return nullptr;
}

int Item::GetAddonState(int place) const {
  const WeaponInfo* info = WeaponInfoOf();
  if (!info || place < 0 || place >= kAddonPlaceCount) return 0;
  // Type 0 among the allowed types marks a built-in add-on, and that answer, 2, comes before any
  // look at the chain. Otherwise 1 means an attached add-on and 0 an empty place.
  if (info->AllowedTypes[place].Test(0)) return 2;
  return FindAddon(place) ? 1 : 0;
}

int Item::GetAddonParam(int place, int key) const {
  const WeaponData* w = Weapon();
  const WeaponInfo* info = WeaponInfoOf();
  if (!w || !info || place < 0 || place >= kAddonPlaceCount) return 0;
  // The result is 2 for a built-in match, 1 for an attached one and 0 for none. A scope or
  // launcher whose kind differs from `key` is passed over and the search goes on, but a laser or
  // light answers at once, with 1 even where the key does not fit.
  const bool builtIn = info->AllowedTypes[place].Test(0);
  for (const Item* a = w->Addons; a; a = a->next) {
    const AddonInfo* ai = a->AddonInfoOf();
    if (!ai || ai->Place != place) continue;
    switch (place) {
      case apScope:
        if (ai->ScopeKind == key) return builtIn ? 2 : 1;
        break;
      case apILauncher:
        if (ai->GrenadeType == key) return builtIn ? 2 : 1;
        break;
      case apLaser: {
        const int laser = int(ai->LaserDistance), light = int(ai->LightDistance);
        const bool fits = key == 0 ? (laser > 0 || light > 0) : (laser < 0 || light < 0);
        return builtIn && fits ? 2 : 1;
      }
      case apLight: {
        // The sign of the distance separates two kinds: key 0 asks for a positive one, any other
        // key for a negative one. A built-in light with distance 20 gives 2 for key 0 and 1 for
        // key 1.
        const int light = int(ai->LightDistance);
        const bool fits = key == 0 ? light > 0 : light < 0;
        return builtIn && fits ? 2 : 1;
      }
      default:
        return 1;
    }
  }
  return 0;
}

Item* Item::GetAddonName(int place) const {
  const WeaponData* w = Weapon();
  const WeaponInfo* info = WeaponInfoOf();
  if (!w || !info) return nullptr;
  // Finds the add-on that stands in the way of `place`, and returns the item, not a name. It may
  // sit in another place: one that shares the same model point, or one that the weapon's
  // definition lists as blocking.
  const char* point = This->GetAddonPointName(place);
  for (Item* a = w->Addons; a; a = a->next) {
    const AddonInfo* ai = a->AddonInfoOf();
    if (!ai) continue;
    const char* other = This->GetAddonPointName(ai->Place);
    // A place holds one add-on even on a model that names no points.
    if (ai->Place == place || (point && other && std::string_view(point) == other) ||
        info->IsPlaceBlocked(place, ai->Place))
      return a;
  }
  return nullptr;
}

bool Item::PlugIn(Item* item) {
  WeaponData* w = Weapon();
  // On true the weapon owns the item; on false it still belongs to the caller. Whether the
  // add-on's place is already taken is not tested here, unlike in AttachNewAddon.
  if (!w || !item) return false;
  if (item->Family() == ifAddon) {
    // The item's own link is overwritten, so it must be out of any other chain before the call.
    item->next = w->Addons;
    w->Addons = item;
  } else if (item->Family() == ifClip) {
    // The former magazine is destroyed, not handed back. To keep it, call TakeOutClip first.
    delete w->Clip;
    item->next = nullptr;
    w->Clip = item;
  } else {
    return false;
  }
  if (OnTradeScreen()) GetItemHooks().TradeRefreshValue(this);
  return true;
}

bool Item::AttachNewAddon(ItemDef* def, std::uint8_t createFlag) {
  WeaponData* w = Weapon();
  if (!w || !def) return false;
  if (def->Family == ifAddon) {
    // An add-on never replaces another one in its place, whereas a magazine below does replace the
    // present one.
    if (FindAddon(def->Addon()->Place)) return false;
    w->Addons = MakeItem(def, createFlag, w->Addons).release();  // the add-on chain owns it
    return true;
  }
  if (def->Family == ifClip) {
    delete w->Clip;
    w->Clip = MakeItem(def, createFlag).release();  // the weapon's magazine slot
    return true;
  }
  return false;
}

Item* Item::DetachAddon(int place) {
  // For body armour `place` is ignored: the first filled slot is emptied, and its plate goes to
  // the caller.
  if (ArmourData* a = Armour(); a && Family() == ifBodyArmour) {
    for (Item*& p : a->Plates)
      if (p) {
        Item* plate = p;
        p = nullptr;
        return plate;
      }
    return nullptr;
  }
  WeaponData* w = Weapon();
  const WeaponInfo* info = WeaponInfoOf();
  if (!w || !info || place < 0 || place >= kAddonPlaceCount) return nullptr;
  // A built-in add-on cannot be taken off.
  if (info->AllowedTypes[place].Test(0)) return nullptr;
  // Must come before the unlinking. SetLightOn does nothing once the weapon has no light add-on,
  // so with the light itself removed first, its dynamic light would stay in the scene. The light
  // goes out whichever place is asked for.
  SetLightOn(false);
  Item* found = nullptr;
  // Walks the links, not the items, so that the head of the chain is unlinked in the same way as
  // any later add-on.
  for (Item** p = &w->Addons; *p; p = &(*p)->next)
    if ((*p)->AddonInfoOf() && (*p)->AddonInfoOf()->Place == place) {
      found = *p;
      *p = found->next;
      found->next = nullptr;
      break;
    }
  if (!found) return nullptr;
  ItemHooks& h = GetItemHooks();
  if (h.CurrentScreen() == ScreenId::MainHud) h.UpdateFireTrigger();
  // The model hangs on the weapon's model and has to go before the add-on leaves the weapon.
  if (AddonData* d = found->Addon(); d && d->Model) ReleaseItemModel(d->Model);
  if (IsNetworkClient() && !found->AddonInfoOf()->AddonSound2.empty())
    h.PlayAtSelectedActor(found->AddonInfoOf()->AddonSound2.c_str());
  if (h.InfoWindowShows(this)) h.RefreshInfoWindow(this);
  return found;
}

Item* Item::Unplug(const Item* other) {
  if (!other) return nullptr;
  // The kind of `other` picks the way out. An add-on is removed by its place, not by its identity,
  // while a magazine or grenade must be the very item that is loaded.
  if (const AddonInfo* ai = other->AddonInfoOf()) {
    if (ai->AttachType != 0 && Weapon()) return DetachAddon(ai->Place);
    return nullptr;
  }
  if (const ClipInfo* ci = other->ClipInfoOf()) {
    if (ci->MagazineType != 0 && Weapon() && Weapon()->Clip == other) return TakeOutClip();
    return nullptr;
  }
  if (other->Family() == ifAmmo) {
    // Works on a weapon, through its launcher add-on, and on a launcher that lies loose. Only the
    // head of the loaded chain matches, and it is returned with whatever follows it.
    Item* launcher = Weapon() ? FindAddon(apILauncher) : this;
    AddonData* a = launcher ? launcher->Addon() : nullptr;
    if (a && a->Loaded == other) {
      if (other->Grenade) other->Grenade->ReleaseModel();
      Item* loaded = a->Loaded;
      a->Loaded = nullptr;
      return loaded;
    }
  }
  return nullptr;
}

Item* Item::SplitOffAddons() {
  Item* out = nullptr;
  // Makes a new item of the same definition. Only the round count of ammunition is carried over;
  // condition and other data of the old item are not.
  auto fresh = [this](const Item* from) {
    std::unique_ptr<Item> i = MakeItem(from->This);
    if (from->Family() == ifAmmo) i->SetRounds(from->GetRounds());
    i->CreateState(State && State->TradeFlags[4]);
    return i.release();  // joins the chain handed out
  };
  if (WeaponData* w = Weapon()) {
    for (Item* a = w->Addons; a; a = a->next) {
      // Add-ons that do not come off are left out of the result, together with any grenades loaded
      // in them.
      if (!a->AddonInfoOf() || a->AddonInfoOf()->AttachType == 0) continue;
      out = AppendToChain(out, fresh(a));
      if (const AddonData* d = a->Addon())
        for (const Item* g = d->Loaded; g; g = g->next) out = AppendToChain(out, fresh(g));
    }
    // The copies stand in for the originals, so the whole old chain is destroyed, including the
    // add-ons skipped above. The magazine stays in the weapon.
    DeleteItemChain(w->Addons);
    w->Addons = nullptr;
  } else if (AddonData* d = Addon()) {
    for (const Item* g = d->Loaded; g; g = g->next) out = AppendToChain(out, fresh(g));
    DeleteItemChain(d->Loaded);
    d->Loaded = nullptr;
  }
  return out;
}

bool Item::IsLaserOn() const { return Weapon() && Weapon()->LaserOn; }
bool Item::IsLightOn() const { return Weapon() && Weapon()->LightOn; }

void Item::SetLaserOn(bool on) {
  // Without a laser, built in or attached, the request is ignored.
  if (WeaponData* w = Weapon(); w && GetAddonState(apLaser)) w->LaserOn = on;
}

void Item::SetLightOn(bool on) {
  WeaponData* w = Weapon();
  // Switching off needs a light add-on as well, so call this while the add-on is still on the
  // weapon.
  if (!w || !GetAddonState(apLight)) return;
  w->LightOn = on;
  // Only switching off touches the dynamic light; switching on just sets the flag.
  if (!on && w->Light) {
    GetItemHooks().RemoveDynamicLight(w->Light);
    w->Light = nullptr;
  }
}

// ---- Models ----

void GrenadeState::AttachModel(Item* round, ModelRef* host) {
  // The old model goes first, so a repeated call does not leak it. If the new one cannot be hung,
  // Model stays null.
  ReleaseModel();
  if (!round || !round->This || !host) return;
  const std::string& name = round->This->GetModelName(false);
  if (!name.empty()) Model = AttachItemModel(host, name, "GRENADE");
}

void GrenadeState::ReleaseModel() { ReleaseItemModel(Model); }

void Item::AttachModels(ModelRef* host) {
  WeaponData* w = Weapon();
  if (!w || !host) return;
  for (Item* a = w->Addons; a; a = a->next) {
    AddonData* d = a->Addon();
    if (!d) continue;
    // Add-on models are rebuilt on each call, so a changed AltMode or host takes effect. The
    // magazine below differs: a model it already has is kept.
    ReleaseItemModel(d->Model);
    const char* point = This->GetAddonPointName(a->AddonInfoOf()->Place);
    const std::string& name = a->This->GetModelName(a->AltMode != 0);
    if (point && !name.empty() && name != "None") d->Model = AttachItemModel(host, name, point);
    // The grenade hangs on the launcher's model, not on the weapon's, so this has to follow the
    // attaching of the launcher and is skipped when that failed.
    if (IsLauncherAddon(a) && d->Loaded && d->Loaded->Grenade && d->Model)
      d->Loaded->Grenade->AttachModel(d->Loaded, d->Model);
  }
  if (Item* clip = w->Clip) {
    ClipData* c = clip->Clip();
    if (c && !c->Model && HostHasPoint(host, "MAG")) {
      const std::string& name = clip->This->GetModelName(clip->AltMode != 0);
      if (!name.empty() && name != "None") c->Model = AttachItemModel(host, name, "MAG");
    }
    // For this hands type the round in the magazine shows on the weapon's own model, with no
    // launcher add-on between.
    if (This->GetHandsType(AltMode != 0) == ahtGrenadeLauncherUsed && c && c->Ammo && c->Ammo->Grenade)
      c->Ammo->Grenade->AttachModel(c->Ammo, host);
  }
  // Last, because the box is worked out from the models hung above.
  ExtendHostBounds(host, this);
}

void Item::DetachModels() {
  if (ClipData* c = Clip()) ReleaseItemModel(c->Model);
  if (AddonData* a = Addon()) ReleaseItemModel(a->Model);
  if (Grenade) Grenade->ReleaseModel();
  // Goes down through the contents, so a grenade in a launcher on a weapon is reached too. Items
  // in pockets are left out.
  ForEachContent(
      this, [](Item* i) { i->DetachModels(); }, false);
}

void Item::DetachModelsFromParent(ModelRef* host, bool refresh) {
  DetachModels();
  // Only after the models are gone, or the box would still take them in.
  if (refresh && host) ExtendHostBounds(host, this);
}

void Item::ShowInHands(ZMonster* actor, bool alt) {
  SetAltMode(alt ? 1 : 0);
  ItemHooks& h = GetItemHooks();
  // For the held item the hook rebuilds the hand model. Otherwise only a magazine or add-on drops
  // its models; a weapon keeps them.
  if (actor && h.HandsItem(actor) == this) {
    h.RebuildHandModel(actor);
    return;
  }
  if (Clip() || Addon()) DetachModels();
}

namespace {

void SwitchDefinition(Item* weapon, int to, ModelRef* host) {
  const ItemTables& t = Tables();
  // `to` is an index into the weapon table. An index out of range, an unknown definition or the
  // present one leaves the weapon untouched.
  if (to < 0 || std::size_t(to) >= t.weapons.size()) return;
  ItemDef* def = FindItemDefByInfo(t.weapons[std::size_t(to)].get());
  if (!def || def == weapon->This) return;
  // Add-on models come down while the old definition, whose points they hang on, is still in
  // force.
  for (Item* a = weapon->Weapon()->Addons; a; a = a->next) a->DetachModels();
  weapon->SetDefinition(def);
  // Runs after SetDefinition, so the new definition decides whether the stock comes off. The old
  // stock must be gone before the loop, since AttachNewAddon refuses a place that is taken.
  if (Item* stock = weapon->DetachAddon(apStock)) delete stock;
  for (const std::string& plug : def->Weapon()->StdPlug)
    if (ItemDef* d = FindItemDef(plug); d && d->Addon() && d->Addon()->Place == apStock) weapon->AttachNewAddon(d, 0);
  weapon->AttachModels(host);
}

}  // namespace

void Item::SwitchToAltModel(ModelRef* host) {
  const WeaponInfo* w = WeaponInfoOf();
  // A negative index means that there is no definition to switch to. Nothing happens either when
  // both links name the same definition.
  if (w && Weapon() && w->UnfoldTo >= 0 && w->UnfoldTo != w->FoldedFrom) SwitchDefinition(this, w->UnfoldTo, host);
}

void Item::SwitchToMainModel(ModelRef* host) {
  const WeaponInfo* w = WeaponInfoOf();
  if (w && Weapon() && w->FoldedFrom >= 0 && w->FoldedFrom != w->UnfoldTo) SwitchDefinition(this, w->FoldedFrom, host);
}

// ---- Condition ----

bool Item::HasCondition() const {
  switch (Family()) {
    case ifWeapon:
    case ifBodyArmour:
    case ifHeadArmour:
    case ifClip:
    case ifAddon:
      return true;
    case ifStuff:
      // Such an item counts only when it has a pocket set.
      return Stuff != nullptr;
    default:
      return false;
  }
}

float Item::GetConditionRatio() const {
  if (const WeaponData* w = Weapon()) {
    const WeaponInfo* info = WeaponInfoOf();
    if (!(info->Resource > 0)) return 1;
    // Dirt counts down from DirtResource, so a full value means no dirt, and both shares multiply:
    // 50 of 100 resource with 80 of 100 dirt gives 0.5 * 0.8 = 0.4.
    float r = w->Resource / info->Resource;
    if (info->DirtResource > 0) r *= w->Dirt / info->DirtResource;
    return r;
  }
  if (const ArmourData* a = Armour()) {
    const ArmourInfo* info = This->Armour();
    if (info->ZoneCount <= 0) return 1;
    float sum = 0;
    for (int z = 0; z < info->ZoneCount; ++z) {
      const float v = info->Zones[z].Value;
      // A zone without protection to lose counts as intact.
      sum += v > 0 ? a->ZoneValues[z] / v : 1.0f;
    }
    return sum / float(info->ZoneCount);
  }
  if (const ClipData* c = Clip()) {
    // The maximum is cut to a whole number, so one below 1 becomes 0 and the magazine then counts
    // as intact. Add-ons follow the same rule.
    const int most = int(ClipInfoOf()->ClipParam);
    return most > 0 ? c->Resource / float(most) : 1;
  }
  if (const AddonData* a = Addon()) {
    const int most = int(AddonInfoOf()->Resource);
    return most > 0 ? a->Resource / float(most) : 1;
  }
  if (Family() == ifStuff) {
    const ItemUsage* u = Usage();
    const float usages = This->Stuff()->Usages;
    // NumOfUsages counts the uses spent, not those left: 2 spent of 8 gives 0.75.
    return u && usages > 0 ? 1 - u->NumOfUsages / usages : 1;
  }
  return 1;
}

void Item::SetConditionRatio(float r, float dirtRatio) {
  if (WeaponData* w = Weapon()) {
    // `dirtRatio` matters for weapons only, and GetConditionRatio then reads r * dirtRatio. Armour
    // has no branch here and keeps its zone values.
    const WeaponInfo* info = WeaponInfoOf();
    if (info->Resource > 0) w->Resource = info->Resource * r;
    if (info->DirtResource > 0) w->Dirt = info->DirtResource * dirtRatio;
  } else if (ClipData* c = Clip()) {
    // Uses the same whole-number maximum as GetConditionRatio, so that the ratio set is the ratio
    // read back.
    c->Resource = r * float(int(ClipInfoOf()->ClipParam));
  } else if (AddonData* a = Addon()) {
    a->Resource = r * float(int(AddonInfoOf()->Resource));
  } else if (ItemUsage* u = Usage(); u && Family() == ifStuff) {
    // The share left is turned into uses spent: 0.75 of 8 stores 2. The pocket set is told too, so
    // that both agree.
    u->NumOfUsages = (1 - r) * This->Stuff()->Usages;
    if (Stuff) GetItemHooks().SetPocketUsage(Stuff, u->NumOfUsages);
  }
}

void Item::RestoreCondition() {
  if (WeaponData* w = Weapon()) {
    w->Resource = WeaponInfoOf()->Resource;
    w->Dirt = WeaponInfoOf()->DirtResource;
    w->Jammed = false;
  } else if (ArmourData* a = Armour(); a && (Family() == ifBodyArmour || Family() == ifHeadArmour)) {
    const ArmourInfo* info = This->Armour();
    // Bounded by the array size as well as by the zone count, so a definition with more zones
    // cannot write past ZoneValues.
    for (int z = 0; z < info->ZoneCount && z < kMaxArmourZones; ++z) a->ZoneValues[z] = info->Zones[z].Value;
  } else if (ClipData* c = Clip()) {
    c->Resource = ClipInfoOf()->ClipParam;
  } else if (AddonData* d = Addon()) {
    d->Resource = AddonInfoOf()->Resource;
  } else if (ItemUsage* u = Usage(); u && Family() == ifStuff && Stuff) {
    u->NumOfUsages = 0;
    GetItemHooks().ClearPocketUsageMarks(Stuff);
  }
  if (OnTradeScreen()) GetItemHooks().TradeRefreshValue(this);
}

void Item::Wear(float amount, bool dirt) {
  // One call lowers either the resource or the dirt value, never both. A definition without a
  // maximum for it does not wear, and nothing drops below 0. Armour is not handled here.
  if (WeaponData* w = Weapon()) {
    const WeaponInfo* info = WeaponInfoOf();
    if (!dirt && info->Resource > 0) w->Resource = std::max(0.0f, w->Resource - amount);
    if (dirt && info->DirtResource > 0) w->Dirt = std::max(0.0f, w->Dirt - amount);
  } else if (ClipData* c = Clip(); c && !dirt && ClipInfoOf()->ClipParam > 0) {
    c->Resource = std::max(0.0f, c->Resource - amount);
  } else if (AddonData* a = Addon(); a && !dirt && AddonInfoOf()->Resource > 0) {
    a->Resource = std::max(0.0f, a->Resource - amount);
  }
}

void Item::Consume(float amount) {
  // Lowers heat only, despite the name: no rounds and no uses are spent.
  if (WeaponData* w = Weapon())
    w->Heat = std::max(0.0f, w->Heat - amount);
  else if (ItemUsage* u = Usage(); u && Family() == ifStuff)
    u->HeatAmount = std::max(0.0f, u->HeatAmount - amount);
}

// ---- Weight ----

float Item::GetWeight() const {
  if (!This) return 0;
  const float own = float(This->Weight);
  float sum = 0;
  switch (Family()) {
    case ifAmmo:
      // The definition's weight is for one round, so 30 rounds of weight 2 weigh 60. A stack
      // without data counts as one round.
      return Ammo() ? float(Ammo()->RoundsLeft) * own : own;
    case ifFaceArmour:
      return 0;
    case ifStuff:
    case ifKeyItem:
      return own + (Stuff ? GetItemHooks().PocketSetWeight(Stuff) : 0.0f);
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate:
      // Armour walks its plates itself, because ForEachContent gives only the first plate slot and
      // the others would weigh nothing.
      if (const ArmourData* a = Armour())
        for (const Item* p : a->Plates)
          for (; p; p = p->next) sum += p->GetWeight();
      return own + sum;
    default:
      break;
  }
  // Recursive, so a weapon includes its magazine with the rounds in it and its add-ons with their
  // grenades. The const_cast serves the callback's type; the callback only reads.
  ForEachContent(
      const_cast<Item*>(this), [&sum](Item* i) { sum += i->GetWeight(); }, false);
  return own + sum;
}

// ---- Value ----

float Item::GetPrice(const void* market, bool ignoreState) {
  if (!This) return 0;
  ItemHooks& h = GetItemHooks();
  // The trade flags live in State, so it is created on demand. `f` points into it from here on, so
  // State must not be replaced before the end.
  if (!State) CreateState(false);
  const std::uint8_t* f = State->TradeFlags;
  float sign = 1;
  // f[0] or f[2] makes the value negative and wins over f[1] or f[3], which make it positive. With
  // none of them set the item's own price becomes 0.
  if (!ignoreState) sign = f[0] || f[2] ? -1.0f : f[1] || f[3] ? 1.0f : 0.0f;
  if (h.EconomyPricesOff()) return 0;
  float sell = 0, buy = 0, sellFactor = 1, buyFactor = 1;
  h.MarketPrices(market, This->Index, &sell, &buy, &sellFactor, &buyFactor);
  float base = !f[4] && !h.GlobalTradeMode() ? sell * sellFactor : buy * buyFactor;
  // Fractions are cut only above 1: 12.7 becomes 12, but 0.4 stays 0.4 instead of falling to
  // nothing.
  if (base > 1) base = std::trunc(base);
  float v = base * sign * GetConditionRatio();
  // Contents are priced by their own state, flags and condition. They are added after the holder's
  // factors, so a worn weapon does not lower the price of its magazine.
  auto childValue = [&](Item* i) { return i->GetPrice(market, ignoreState); };
  switch (Family()) {
    case ifWeapon:
      if (Grenade && Grenade->Armed) v *= 0.1f;
      if (WeaponData* w = Weapon()) {
        if (w->Clip) v += childValue(w->Clip);
        for (Item* a = w->Addons; a; a = a->next) v += childValue(a);
      }
      break;
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      const ArmourInfo* info = This->Armour();
      if (ArmourData* a = Armour(); a && info->ZoneCount > 0) {
        float m = 0;
        for (int z = 0; z < info->ZoneCount; ++z)
          m += info->Zones[z].MaxValue > 0 ? 1 - a->ZoneValues[z] / info->Zones[z].MaxValue : 0;
        m /= float(info->ZoneCount);
        // m is the mean share of protection lost, and this factor comes on top of the condition
        // ratio already in v. With Value equal to MaxValue, one zone at half gives 0.5 * 0.25 =
        // 0.125 of the base price.
        v = (m - 1) * (m - 1) * v;
        for (Item* p : a->Plates)
          for (; p; p = p->next) v += childValue(p);
      }
      break;
    }
    case ifAmmo:
      v *= float(GetRounds());
      break;
    case ifClip:
      // A magazine that does not come out is worth nothing, and its rounds are not counted either.
      if (ClipInfoOf()->MagazineType == 0) {
        v = 0;
      } else if (ClipData* c = Clip()) {
        for (Item* r = c->Ammo; r; r = r->next) v += childValue(r);
      }
      break;
    case ifAddon:
      if (AddonData* a = Addon()) {
        if (AddonInfoOf()->AttachType != 0) {
          for (Item* g = a->Loaded; g; g = g->next) v += childValue(g);
        } else {
          // The same goes for a fixed add-on and its grenades, whose state is only set up.
          v = 0;
          for (Item* g = a->Loaded; g; g = g->next) g->CreateState(false);
        }
      }
      break;
    case ifMine:
      if (MineData* m = Mine(); m && m->Grenade) v += childValue(m->Grenade);
      break;
    default:
      break;
  }
  if (Stuff) {
    // The callback captures nothing, so the running sum and the arguments travel through the void
    // pointer.
    struct Sum {
      const void* market;
      bool ignoreState;
      float v;
    } s{market, ignoreState, 0};
    h.ForEachPocketItem(
        Stuff,
        [](Item* i, void* p) {
          auto* s = static_cast<Sum*>(p);
          if (!i->State) i->CreateState(false);
          // Spare is 1 only while this pocket item is being priced; its former value is put back
          // afterwards.
          const std::uint8_t spare = i->State->Spare;
          i->State->Spare = 1;
          s->v += i->GetPrice(s->market, s->ignoreState);
          i->State->Spare = spare;
        },
        &s);
    v += s.v;
  }
  // The count multiplies the whole sum, contents included: 100 with a count of 3 gives 300, or
  // -300 under f[0].
  if (f[0] || f[1] || f[2] || f[3]) v *= float(State->Count);
  return v;
}

void Item::UpdatePriceCache(const void* market) {
  // The price goes into WeightCache, whatever that field's name says. It is taken without the
  // trade sign. GetPrice creates a missing State, except for an item without a definition, hence
  // the test.
  const float price = GetPrice(market, true);
  if (State) State->WeightCache = price;
}

// ---- Description ----

std::string Item::GetDescription() const {
  if (!This) return {};
  std::string text = This->DisplayName;
  auto local = [](int id) { return std::string(GetLocalString(id, "")); };
  if (const WeaponData* w = Weapon()) {
    std::string addons;
    // Fixed add-ons and magazines are part of the weapon and are not listed. Each list gets its
    // lead-in text only when it has an entry.
    for (const Item* a = w->Addons; a; a = a->next)
      if (a->AddonInfoOf() && a->AddonInfoOf()->AttachType != 0)
        addons += (addons.empty() ? "" : ", ") + a->This->DisplayName;
    if (!addons.empty()) text += local(437) + addons;
    if (w->Clip && w->Clip->ClipInfoOf() && w->Clip->ClipInfoOf()->MagazineType != 0)
      text += local(438) + w->Clip->This->DisplayName;
  } else if (const ArmourData* a = Armour(); a && Family() == ifBodyArmour) {
    std::string plates;
    for (const Item* p = a->Plates[0]; p; p = p->next) plates += (plates.empty() ? "" : ", ") + p->This->DisplayName;
    if (!plates.empty()) text += local(439) + plates;
  } else if (const ClipData* c = Clip()) {
    std::string rounds;
    for (const Item* r = c->Ammo; r; r = r->next) {
      rounds += (rounds.empty() ? "" : ", ") + r->This->DisplayName;
      // A single round shows just its name; from two on the count follows it.
      if (r->GetRounds() > 1) rounds += " (" + std::to_string(r->GetRounds()) + local(442);
    }
    if (!rounds.empty()) text += local(441) + rounds;
  } else if (const MineData* m = Mine(); m && m->Grenade) {
    text += local(440) + m->Grenade->This->DisplayName;
  }
  return text;
}

// ---- The item in an actor's hands ----

namespace {

const Item* Held(const ZMonster* actor) { return actor ? GetItemHooks().HandsItem(actor) : nullptr; }

// The launcher add-on of a held weapon that fires grenades (not a rifle grenade cup).
const Item* FiringLauncher(const Item* held) {
  const Item* a = held ? held->FindAddon(apILauncher) : nullptr;
  return a && a->AddonInfoOf()->IsLauncher ? a : nullptr;
}

// The grenade type of the first ammunition of the launcher's calibre, -1 without one.
int LauncherRoundType(const Item* launcher) {
  // The add-on's GrenadeType is compared with the ammunition's Calibre. The first match in
  // definition order decides: -1 means that it has no grenade data, and -2 that no ammunition has
  // this calibre.
  const int calibre = launcher->AddonInfoOf()->GrenadeType;
  for (const auto& d : ItemDefs().defs)
    if (d && d->Ammo() && d->Ammo()->Calibre == calibre) return d->Grenade() ? d->Grenade()->GrenadeType : -1;
  return -2;
}

}  // namespace

bool ActorHoldsFirearm(const ZMonster* actor) {
  const Item* h = Held(actor);
  const WeaponInfo* w = h ? h->WeaponInfoOf() : nullptr;
  // Relies on the order of the weapon classes: a class placed between wcPistol and wcMachinegun
  // counts as a firearm.
  return w && w->Class >= wcPistol && w->Class <= wcMachinegun;
}

bool ActorWeaponHasAddon(const ZMonster* actor, int place) {
  const Item* h = Held(actor);
  return h && h->FindAddon(place);
}

bool ActorWeaponHasBayonet(const ZMonster* actor) { return ActorWeaponHasAddon(actor, apBayonet); }

bool ActorHasRifleGrenadeAddon(const ZMonster* actor) {
  const Item* h = Held(actor);
  const Item* a = h ? h->FindAddon(apILauncher) : nullptr;
  // The cup shares the launcher place, and IsLauncher tells the two apart.
  return a && !a->AddonInfoOf()->IsLauncher;
}

bool LauncherFiresWave(const Item* held) {
  // A firing launcher add-on settles the answer; the class of the weapon itself counts only when
  // there is none.
  if (const Item* launcher = FiringLauncher(held)) return LauncherRoundType(launcher) == gtRPG;
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  return w && w->Class == wcLauncher;
}

bool LauncherFiresGrenade(const Item* held) {
  const Item* launcher = FiringLauncher(held);
  // Needs a launcher add-on, so a weapon of class wcLauncher without one gives false. Whatever
  // type is not gtRPG counts, also when no ammunition matches the calibre.
  return launcher && LauncherRoundType(launcher) != gtRPG;
}

bool ActorLauncherFiresWave(const ZMonster* actor) { return LauncherFiresWave(Held(actor)); }
bool ActorLauncherFiresGrenade(const ZMonster* actor) { return LauncherFiresGrenade(Held(actor)); }

bool ActorWeaponHasRounds(const ZMonster* actor, int fireMode) {
  const Item* h = Held(actor);
  // Tested before the hands, so mode 6 is true even with nothing held. Modes 0 to 3 look at the
  // magazine, 4 and 5 at the launcher add-on, and other modes have no rounds.
  if (fireMode == 6) return true;
  if (!h) return false;
  if (fireMode >= 0 && fireMode <= 3) return h->GetRounds() > 0;
  if (fireMode == 4 || fireMode == 5) {
    const Item* a = h->FindAddon(apILauncher);
    return a && a->GetRounds() > 0;
  }
  return false;
}

bool IsGroupedHandsType(int handsType) { return (handsType >= 2 && handsType <= 6) || handsType == 8; }

Item* FindActorTape(ZMonster* actor) {
  // A used-up tape does not count: the condition ratio reaches 0 when all its uses are spent. The
  // toolkit search below works in the same way.
  return GetItemHooks().FindActorItem(actor, [](const Item* i) {
    const StuffInfo* s = i->This ? i->This->Stuff() : nullptr;
    return i->Family() == ifStuff && s && s->StuffKind == skTape && i->GetConditionRatio() > 0;
  });
}

Item* FindActorToolkit(ZMonster* actor) {
  return GetItemHooks().FindActorItem(actor, [](const Item* i) {
    const StuffInfo* s = i->This ? i->This->Stuff() : nullptr;
    return i->Family() == ifStuff && s && s->StuffKind == skToolkit && i->GetConditionRatio() > 0;
  });
}

int GetSkillForItem(const Item* item) {
  if (!item) return 0;
  // Add-ons are settled before weapons, and only a bayonet has a skill. 0 is the answer for
  // whatever has none.
  if (const AddonInfo* a = item->AddonInfoOf()) return a->Place == apBayonet ? 1 : 0;
  const WeaponInfo* w = item->WeaponInfoOf();
  if (!w) return 0;
  switch (w->Class) {
    case wcPistol:
      return 5;
    case wcSMG:
      return 8;
    case wcSniper:
      return 9;
    case wcShotgun:
      return 7;
    case wcRifle:
      return 6;
    case wcMachinegun:
      return 4;
    case wcGrenade:
      return 2;
    case wcLauncher:
      return 3;
    default:
      return 0;
  }
}
