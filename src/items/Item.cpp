/*
 * Implements the item record: its identity, the data that depends on its family, deep copies,
 * chains and trade marks, along with warnings about thrown grenades. An item owns what it contains
 * through Data, with several contents linked by next, and the tree operations recurse through
 * ForEachContent. The typed accessors cast Data by the family in This, so definition and data have
 * to agree at all times. A bare Item has no Data until InitSpecificData or a similar call creates
 * it, and the destructor releases everything the item owns.
 */
#include "items/Item.h"

#include <algorithm>
#include <unordered_map>

#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemInternal.h"
#include "items/ItemModels.h"
#include "render/Texture.h"

// Source of the GUID that InitSpecificData gives face armour and stuff items. Mines refer to their
// controller by this number, and a clone keeps its original's GUID, so the link survives copying.
int NextOtherGUID = 0;

namespace {

// The shared found-mine sign, loaded with the first mine data.
Texture* g_minePicture = nullptr;

}  // namespace

// ---- Contents ----

void ForEachContent(Item* item, const std::function<void(Item*)>& fn, bool withPockets) {
  // Visits direct contents only; callers that want the whole tree recurse from fn. The next link
  // is read after fn returns, so fn must not delete or unlink the item it is given.
  if (!item) return;
  if (WeaponData* w = item->Weapon()) {
    if (w->Clip) fn(w->Clip);
    for (Item* a = w->Addons; a; a = a->next) fn(a);
  } else if (ArmourData* a = item->Armour()) {
    for (Item* p = a->Plates[0]; p; p = p->next) fn(p);
  } else if (ClipData* c = item->Clip()) {
    for (Item* r = c->Ammo; r; r = r->next) fn(r);
  } else if (AddonData* a = item->Addon()) {
    for (Item* r = a->Loaded; r; r = r->next) fn(r);
  } else if (MineData* m = item->Mine()) {
    if (m->Grenade) fn(m->Grenade);
  }
  if (withPockets && item->Stuff) {
    // The hook takes a plain function and a data pointer, so fn travels through data. The
    // const_cast is needed only for the void pointer, and the lambda casts back to const.
    auto call = [](Item* i, void* data) { (*static_cast<const std::function<void(Item*)>*>(data))(i); };
    GetItemHooks().ForEachPocketItem(item->Stuff, call, const_cast<std::function<void(Item*)>*>(&fn));
  }
}

// ---- Item ----

void* Item::operator new(std::size_t size) {
  // Items come from the small block pool. A failed allocation throws, as callers of new expect, so
  // they need no null test.
  void* p = SmallBlockPool::Alloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void Item::operator delete(void* p) {
  if (p) SmallBlockPool::Free(p);
}

// ---- Identity ----

namespace {

int g_nextItemId = 1;
// A depth and not a flag, so that nested KeepItemIds objects work: ids are kept until the
// outermost one is destroyed.
int g_keepIdsDepth = 0;

// Every live item by id; the newest of those sharing an id is last. Never
// freed: items may outlive static destruction.
std::unordered_map<int, std::vector<Item*>>& ItemsById() {
  static auto* items = new std::unordered_map<int, std::vector<Item*>>();
  return *items;
}

// Must be called after m_Id is set. Adding at the end is what makes the newest item with an id the
// last one.
void Register(Item* item) { ItemsById()[item->m_Id].push_back(item); }

// Uses the current m_Id to find the entry, so it has to run before the id changes. Empty lists are
// dropped, which keeps the map to ids in use.
void Unregister(Item* item) {
  auto& all = ItemsById();
  auto found = all.find(item->m_Id);
  if (found == all.end()) return;
  auto& same = found->second;
  same.erase(std::remove(same.begin(), same.end(), item), same.end());
  if (same.empty()) all.erase(found);
}

}  // namespace

// While such an object lives, Clone gives each copy the id of its original instead of a new one.
KeepItemIds::KeepItemIds() { ++g_keepIdsDepth; }
KeepItemIds::~KeepItemIds() { --g_keepIdsDepth; }

// If a copy shares its original's id, the copy is found while it lives; once it is destroyed, the
// original is found again.
Item* FindItemById(int id) {
  auto& all = ItemsById();
  auto found = all.find(id);
  return found == all.end() || found->second.empty() ? nullptr : found->second.back();
}

// Registers the record and creates its pocket set and grenade state, but no family data; MakeItem
// adds that. createFlag is written into the definition, which items share. Without a definition
// the record stays empty but can still be found by id.
Item::Item(int cellX, int cellY, ItemDef* def, Item* nextItem, std::uint8_t createFlag)
    : CellX(cellX), CellY(cellY), This(def), next(nextItem), m_Id(g_nextItemId++) {
  Register(this);
  if (!def) return;
  def->CreateFlag = createFlag;
  CreateStuff(0);
  if (def->Grenade()) Grenade = std::make_unique<GrenadeState>();
}

// Gives a complete item, with family data and standard contents, and the caller owns it until it
// calls release.
std::unique_ptr<Item> MakeItem(ItemDef* def, std::uint8_t createFlag, Item* next) {
  auto item = std::make_unique<Item>(0, 0, def, next, createFlag);
  item->InitSpecificData(createFlag);
  return item;
}

// Takes the record out of the id index first, then frees what it owns, and finally makes the
// cursor and info window forget it. The next link is not followed, so deleting one item leaves the
// rest of its chain alive.
Item::~Item() {
  Unregister(this);
  ItemHooks& h = GetItemHooks();
  h.RemoveGroundItemOf(this);
  if (MineData* m = Mine()) {
    // FreeSpecificData deletes only the mine's grenade, so the wire model is released here, while
    // Data still exists.
    ReleaseItemModel(m->WireModel);
    m->WireTexture = nullptr;
  }
  if (Grenade) {
    // Effects still running for the grenade are ended before its state is freed.
    for (void* e : {Grenade->Trace, Grenade->ExplosionTimer, Grenade->ActivateTimer, Grenade->CheckVisTimer})
      if (e) h.EndEffect(e);
    if (Grenade->Grenade) h.ReleaseWorldObject(Grenade->Grenade);
    Grenade->ReleaseModel();
    Grenade.reset();
  }
  FreeSpecificData();
  if (Stuff) h.DestroyPocketSet(Stuff);
  Stuff = nullptr;
  State.reset();
  if (h.IsCursorItem(this)) h.ForgetCursorItem(this);
  if (h.InfoWindowShows(this)) h.ClearInfoWindow(this);
}

// Without a definition the family is -1, which matches none of the families the typed accessors
// below test for.
int Item::Family() const { return This ? This->Family : -1; }
const WeaponInfo* Item::WeaponInfoOf() const { return This ? This->Weapon() : nullptr; }
const ClipInfo* Item::ClipInfoOf() const { return This ? This->Clip() : nullptr; }
const AddonInfo* Item::AddonInfoOf() const { return This ? This->Addon() : nullptr; }
const AmmoInfo* Item::AmmoInfoOf() const { return This ? This->Ammo() : nullptr; }

// Gives null both for another family and for a weapon whose data is not created yet, so callers
// have to test the result. The other typed accessors work the same way.
WeaponData* Item::Weapon() const { return Family() == ifWeapon ? static_cast<WeaponData*>(Data.get()) : nullptr; }
ArmourData* Item::Armour() const {
  const int f = Family();
  return f == ifBodyArmour || f == ifHeadArmour || f == ifArmourPlate ? static_cast<ArmourData*>(Data.get()) : nullptr;
}
ItemUsage* Item::Usage() const {
  const int f = Family();
  return f == ifFaceArmour || f == ifStuff ? static_cast<ItemUsage*>(Data.get()) : nullptr;
}
AmmoData* Item::Ammo() const { return Family() == ifAmmo ? static_cast<AmmoData*>(Data.get()) : nullptr; }
ClipData* Item::Clip() const { return Family() == ifClip ? static_cast<ClipData*>(Data.get()) : nullptr; }
AddonData* Item::Addon() const { return Family() == ifAddon ? static_cast<AddonData*>(Data.get()) : nullptr; }
MineData* Item::Mine() const { return Family() == ifMine ? static_cast<MineData*>(Data.get()) : nullptr; }

// Builds the data a new item of this family starts with, including standard contents. It relies on
// This being set already; without a definition it does nothing.
Item* Item::InitSpecificData(std::uint8_t createFlag) {
  if (!This) return this;
  switch (This->Family) {
    case ifWeapon: {
      SetRounds(0);  // creates the weapon data
      WeaponData* w = Weapon();
      const WeaponInfo* info = WeaponInfoOf();
      for (const std::string& plug : info->StdPlug) {
        ItemDef* d = FindItemDef(plug);
        // A plug name with no definition is skipped, and the weapon is created without that part.
        if (!d) continue;
        if (d->Family == ifClip) {
          std::unique_ptr<Item> mag = MakeItem(d, createFlag);
          // A new weapon's magazine is full, of its default rounds (or, for a
          // launcher, the first rounds of its calibre).
          if (!mag->Clip()->Ammo) {
            const ClipInfo* c = d->Clip();
            ItemDef* ammo = info->Class == wcLauncher ? nullptr : FindItemDef(c->DefaultAmmo);
            if (!ammo || ammo->Family != ifAmmo) {
              const AmmoInfo* first = FindAmmoInfoByCalibre(c->Calibre);
              ammo = first ? FindItemDefByInfo(first) : nullptr;
            }
            if (ammo) mag->Clip()->Ammo = MakeItem(ammo, createFlag).release();  // the magazine's round chain
          }
          // The chain needs a round in it first, which gives the kind; SetRounds then raises the
          // count to capacity.
          mag->SetRounds(mag->GetCapacity());
          // If StdPlug names several magazines, the last one stays and earlier ones are freed
          // here.
          delete w->Clip;
          w->Clip = mag.release();  // the weapon's magazine slot
        } else if (d->Family == ifAddon) {
          AttachNewAddon(d, createFlag);
        }
      }
      w->Resource = info->Resource;
      // Dirt starts at its full value for a new weapon; cleaning sets it back to this same number.
      w->Dirt = info->DirtResource;
      w->Heat = 0;
      break;
    }
    case ifFaceArmour:
    case ifStuff: {
      NewSpecificData<ItemUsage>()->GUID = NextOtherGUID++;
      break;
    }
    case ifAmmo: {
      auto* a = NewSpecificData<AmmoData>();
      for (int i = 0; i < 3; ++i) a->Deformation[i] = This->Ammo()->DamageFactors[i];
      break;
    }
    case ifClip: {
      auto* c = NewSpecificData<ClipData>();
      const ClipInfo* info = This->Clip();
      c->Resource = info->ClipParam;
      // Only boxes are filled here. An ordinary magazine starts empty, and the weapon case above
      // fills the one it creates for itself.
      if (info->MagazineType == kAmmoBoxType) {
        if (ItemDef* ammo = FindItemDef(info->DefaultAmmo); ammo && ammo->Family == ifAmmo) {
          c->Ammo = MakeItem(ammo, createFlag).release();  // the box's round chain
          SetRounds(info->Capacity);
        }
      }
      break;
    }
    case ifAddon: {
      NewSpecificData<AddonData>()->Resource = This->Addon()->Resource;
      break;
    }
    case ifMine: {
      NewSpecificData<MineData>();
      // Loaded once and shared. If the texture cache is not open yet, the pointer stays null and
      // the next mine tries again.
      if (!g_minePicture && TextureCache::IsOpen()) g_minePicture = LoadTexture("bmp\\FX\\Mine.tga");
      GetItemHooks().RegisterReleasedExplosive(this);
      break;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      auto* a = NewSpecificData<ArmourData>();
      const ArmourInfo* info = This->Armour();
      // Bounded by both the info's zone count and the array size, so surplus zones in a definition
      // are ignored.
      for (int z = 0; z < info->ZoneCount && z < kMaxArmourZones; ++z) a->ZoneValues[z] = info->Zones[z].Value;
      break;
    }
    default:
      break;
  }
  ItemHooks& h = GetItemHooks();
  if (h.CurrentScreen() == ScreenId::Trade) h.TradeInitItem(this);
  return this;
}

// Deletes the contents according to the current family, so it must run before This changes to
// another family. Deleting contents runs their destructors, which empties nested items in turn.
// Calling it without data does nothing.
void Item::FreeSpecificData() {
  if (!Data) return;
  ItemHooks& h = GetItemHooks();
  if (WeaponData* w = Weapon()) {
    if (w->Light) h.RemoveDynamicLight(w->Light);
    DeleteItemChain(w->Addons);
    delete w->Clip;
  } else if (ArmourData* a = Armour()) {
    for (Item*& p : a->Plates) {
      DeleteItemChain(p);
      p = nullptr;
    }
  } else if (ClipData* c = Clip()) {
    ReleaseItemModel(c->Model);
    DeleteItemChain(c->Ammo);
  } else if (AddonData* a = Addon()) {
    ReleaseItemModel(a->Model);
    DeleteItemChain(a->Loaded);
  } else if (MineData* m = Mine()) {
    delete m->Grenade;
  }
  // Comes last, because the accessors above read Data to find what has to be deleted.
  Data.reset();
}

// Takes ownership of data. The old contents are freed under the present definition, and the new
// data has to suit that same definition.
void Item::SetSpecificData(std::unique_ptr<ItemData> data) {
  FreeSpecificData();
  Data = std::move(data);
}

// Whatever is not a magazine gets AddonData, so the caller must make sure the item is one or the
// other.
void Item::NewRoundHolderData() {
  if (Family() == ifClip)
    NewSpecificData<ClipData>();
  else
    NewSpecificData<AddonData>();
}

// Creates the pocket set of an item whose definition has a pocket kind. The values 15 and 16 lie
// past the last pocket-set kind, 14, and ask for the present set to be replaced instead of
// destroyed and created anew.
void Item::CreateStuff(int kind) {
  if (!This || This->PocketKind == 0) return;
  ItemHooks& h = GetItemHooks();
  if (kind == 15 || kind == 16) {
    int k = This->PocketKind;
    // By kPocketSetKindNames, 6, 8 and 10 are the left cartouche kinds and the next number is the
    // matching right one, so 16 turns 6 into 7. Other kinds stay as they are.
    if (kind == 16 && (k == 6 || k == 8 || k == 10)) ++k;
    Stuff = h.ReplacePocketSet(Stuff, k, this);
    return;
  }
  if (Stuff) h.DestroyPocketSet(Stuff);
  Stuff = h.CreatePocketSet(This->PocketKind, this);
}

// Remembers the pocket together with the cell the item has now, so CellX and CellY must be set
// before the call.
void Item::SetOwner(void* pocket) {
  OwnerPocket = pocket;
  OwnerCellX = CellX;
  OwnerCellY = CellY;
}

// An unchanged mode returns early, which avoids a needless size notification.
void Item::SetAltMode(int mode) {
  if (mode == AltMode) return;
  AltMode = mode;
  ItemSizesChanged();
}

// Leaves Data untouched. That suits a change within one family, such as a magazine becoming a
// taped pair; for another family the data must be freed before and created after.
void Item::SetDefinition(ItemDef* def) {
  if (def == This) return;
  This = def;
  ItemSizesChanged();
}

void Item::SetStuffOwner(ZMonster* actor) {
  if (Stuff) GetItemHooks().SetPocketSetOwner(Stuff, actor);
}

// Searches the item itself and then its contents in depth, leaving out pockets. ForEachContent
// cannot be stopped, so the test on found keeps the first match and skips further searching.
Item* Item::Contains(const ItemDef* def) {
  if (!def) return nullptr;
  if (This == def) return this;
  Item* found = nullptr;
  ForEachContent(
      this,
      [&](Item* i) {
        if (!found) found = i->Contains(def);
      },
      false);
  return found;
}

// ---- Cloning ----

Item* Item::Clone(std::uint8_t createFlag, bool copyState) const {
  // Makes a deep copy that owns its contents and has no next link. Contents are cloned with their
  // state even when copyState is false, which concerns the outer item only. The caller owns the
  // result.
  auto* c = new Item(CellX, CellY, This, nullptr, createFlag);
  if (g_keepIdsDepth > 0) {
    // The constructor has registered the copy under a fresh id, so it must leave the index before
    // the id changes and return under the new one.
    Unregister(c);
    c->m_Id = m_Id;
    Register(c);
  }
  ItemHooks& h = GetItemHooks();
  if (copyState && State) {
    // A copy of the state and not a shared pointer, so later trade marks on one item do not show
    // on the other.
    c->State = std::make_shared<ItemState>(*State);
  }
  c->OwnerPocket = OwnerPocket;
  c->OwnerCellX = OwnerCellX;
  c->OwnerCellY = OwnerCellY;
  c->AltMode = AltMode;
  // The constructor already made an empty pocket set from the definition; it is destroyed so that
  // the original's set can be cloned in its place.
  if (c->Stuff) h.DestroyPocketSet(c->Stuff);
  c->Stuff = Stuff ? h.ClonePocketSet(Stuff, c) : nullptr;
  if (const WeaponData* w = Weapon()) {
    // Copying the whole struct also copies the owning pointers, so Clip and Addons must be
    // replaced by clones, or both weapons would delete the same items.
    auto d = std::make_unique<WeaponData>(*w);
    d->Clip = w->Clip ? w->Clip->Clone(createFlag, true) : nullptr;
    d->Addons = CloneItemChain(w->Addons, createFlag);
    // The dynamic light belongs to the original: a copy must not release it.
    d->Light = nullptr;
    c->Data = std::move(d);
  } else if (const ArmourData* a = Armour()) {
    auto d = std::make_unique<ArmourData>(*a);
    for (int i = 0; i < 5; ++i) d->Plates[i] = CloneItemChain(a->Plates[i], createFlag);
    c->Data = std::move(d);
  } else if (const ClipData* m = Clip()) {
    auto d = std::make_unique<ClipData>(*m);
    d->Ammo = CloneItemChain(m->Ammo, createFlag);
    d->Model = nullptr;
    c->Data = std::move(d);
  } else if (const AddonData* a = Addon()) {
    // Starts from new data and copies chosen fields; the original's Model is not carried over, and
    // Transform is copied by value.
    auto d = std::make_unique<AddonData>();
    d->Loaded = CloneItemChain(a->Loaded, createFlag);
    if (a->Transform) d->Transform = std::make_unique<Matrix4>(*a->Transform);
    d->MasterBone = a->MasterBone;
    d->Resource = a->Resource;
    d->Extra = a->Extra;
    c->Data = std::move(d);
  } else if (const AmmoData* a = Ammo()) {
    c->Data = std::make_unique<AmmoData>(*a);
  } else if (const ItemUsage* u = Usage()) {
    c->Data = std::make_unique<ItemUsage>(*u);
  } else if (const MineData* m = Mine()) {
    auto d = std::make_unique<MineData>(*m);
    // The carried grenade is the mine's own; the world object and wire models
    // stay with the original.
    d->Grenade = m->Grenade ? m->Grenade->Clone(createFlag, true) : nullptr;
    d->Object = nullptr;
    d->WireModel = nullptr;
    d->WireTexture = nullptr;
    c->Data = std::move(d);
  }
  // Only flags, ids and the destination are copied. Effects, world object and model stay with the
  // original, whose destructor ends or releases them.
  if (Grenade) {
    if (!c->Grenade) c->Grenade = std::make_unique<GrenadeState>();
    c->Grenade->IsCase = Grenade->IsCase;
    c->Grenade->Explodable = Grenade->Explodable;
    c->Grenade->Armed = Grenade->Armed;
    c->Grenade->GroundObjectID = Grenade->GroundObjectID;
    c->Grenade->OwnerGUMID = Grenade->OwnerGUMID;
    c->Grenade->VisForPlayer = Grenade->VisForPlayer;
    c->Grenade->Destination = Grenade->Destination;
  }
  return c;
}

// Keeps the order of the chain by writing each clone through a pointer to the previous next link.
// An empty chain gives null.
Item* CloneItemChain(const Item* head, std::uint8_t createFlag) {
  Item* first = nullptr;
  Item** tail = &first;
  for (const Item* i = head; i; i = i->next) {
    *tail = i->Clone(createFlag, true);
    tail = &(*tail)->next;
  }
  return first;
}

// ---- Chains ----

Item* AppendToChain(Item* head, Item* item) {
  // With an empty chain the item becomes the head, so callers must store the result. The item may
  // itself lead a chain, which is then joined on whole, as when magazines are taped.
  if (!head) return item;
  Item* last = head;
  while (last->next) last = last->next;
  last->next = item;
  return head;
}

// The next link is saved before the delete, since head cannot be read afterwards.
void DeleteItemChain(Item* head) {
  while (head) {
    Item* n = head->next;
    head->next = nullptr;
    delete head;
    head = n;
  }
}

int ChainLength(const Item* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

// ---- State ----

void Item::SetState(std::shared_ptr<ItemState> state) { State = std::move(state); }

// Gives the item and its contents new states, replacing old ones. The fifth flag, TradeFlags[4],
// records whether they belong to the trader.
void Item::CreateState(bool trader) {
  State = std::make_shared<ItemState>();
  State->TradeFlags[4] = trader ? 1 : 0;
  if (WeaponData* w = Weapon())
    if (w->Clip) {
      w->Clip->CreateState(trader);
      w->Clip->State->InWeapon = 1;
    }
  ForEachContent(this, [&](Item* i) {
    // The weapon's magazine got its state above; creating it again here would lose the InWeapon
    // mark.
    if (!Weapon() || i != Weapon()->Clip) i->CreateState(trader);
  });
}

void Item::DropState() {
  State.reset();
  ForEachContent(this, [](Item* i) { i->DropState(); });
}

namespace {

// A missing state counts as one with default flags, so an item without state can match one whose
// marks are all clear.
bool SameFlags(const Item* a, const Item* b) {
  static const ItemState kNone{};
  const ItemState& sa = a->State ? *a->State : kNone;
  const ItemState& sb = b->State ? *b->State : kNone;
  for (int i = 0; i < 5; ++i)
    if (sa.TradeFlags[i] != sb.TradeFlags[i]) return false;
  return true;
}

// Chains match only with equal items in the same order and of the same length; two empty chains
// match.
bool SameChains(const Item* a, const Item* b, bool ignoreState) {
  for (; a && b; a = a->next, b = b->next)
    if (!a->IsSameAs(b, ignoreState)) return false;
  return !a && !b;
}

}  // namespace

// Compares definition, trade flags unless ignored, and then contents by family. Condition values
// such as Resource, Dirt or Heat are not compared, so a worn item can equal a new one.
bool Item::IsSameAs(const Item* other, bool ignoreState) const {
  if (!other || This != other->This) return false;
  if (!ignoreState && !SameFlags(this, other)) return false;
  if (const WeaponData* w = Weapon()) {
    const WeaponData* o = other->Weapon();
    if (!o) return false;
    if ((w->Clip == nullptr) != (o->Clip == nullptr)) return false;
    if (w->Clip && !w->Clip->IsSameAs(o->Clip, false)) return false;
    return SameChains(w->Addons, o->Addons, ignoreState);
  }
  // Stacks of the same ammunition differ when their round counts differ.
  if (Family() == ifAmmo) return GetRounds() == other->GetRounds();
  if (const ClipData* c = Clip()) {
    const ClipData* o = other->Clip();
    return SameChains(c->Ammo, o ? o->Ammo : nullptr, ignoreState);
  }
  if (const AddonData* a = Addon()) {
    const AddonData* o = other->Addon();
    return SameChains(a->Loaded, o ? o->Loaded : nullptr, ignoreState);
  }
  if (const MineData* m = Mine()) {
    const MineData* o = other->Mine();
    const Item* g = o ? o->Grenade : nullptr;
    if ((m->Grenade == nullptr) != (g == nullptr)) return false;
    return !m->Grenade || m->Grenade->IsSameAs(g, ignoreState);
  }
  return true;
}

// ---- Trade marks ----

void Item::UpdateState() {
  // For a trader's item flag 2 turns into flag 0, and an item with neither gets flag 0 when it can
  // be afforded. For other items flags 1 and 3 are cleared. Contents are updated by the same
  // rules, each from its own state.
  if (State) {
    std::uint8_t* f = State->TradeFlags;
    if (f[4]) {
      if (f[2]) {
        f[2] = 0;
        f[0] = 1;
      } else if (!f[0] && GetItemHooks().TradeCanAfford(this)) {
        f[0] = 1;
      }
    } else {
      f[1] = f[3] = 0;
    }
  }
  ForEachContent(this, [](Item* i) { i->UpdateState(); });
}

// Another side's item loses flag 3 once it can be afforded. A trader's item gets flag 2 and a
// blink only if flags 0 to 3 are all clear, so a repeated call does not blink again for it.
void Item::UpdateSeen() {
  if (State) {
    std::uint8_t* f = State->TradeFlags;
    ItemHooks& h = GetItemHooks();
    if (!f[4]) {
      if (f[3] && h.TradeCanAfford(this)) f[3] = 0;
    } else if (!f[0] && !f[1] && !f[2] && !f[3] && h.TradeCanAfford(this)) {
      f[0] = 0;
      f[2] = 1;
      h.TradeBlink(0);
    }
  }
  ForEachContent(this, [](Item* i) { i->UpdateSeen(); });
}

// On a trader's item, flags 0 and 2 are cleared only if flag 0 is set, so flag 2 alone survives.
// Another item gets flag 3 unless 1 or 3 is set already.
void Item::ResetSeen() {
  if (State) {
    std::uint8_t* f = State->TradeFlags;
    if (f[4]) {
      if (f[0]) f[0] = f[2] = 0;
    } else if (!f[3] && !f[1]) {
      f[3] = 1;
      GetItemHooks().TradeBlink(1);
    }
  }
  ForEachContent(this, [](Item* i) { i->ResetSeen(); });
}

// The counterpart of ResetSeen: other items get flag 1 instead of 3, and a trader's item loses
// only flag 0.
void Item::MarkSeen() {
  if (State) {
    std::uint8_t* f = State->TradeFlags;
    if (f[4]) {
      f[0] = 0;
    } else if (!f[1] && !f[3]) {
      f[1] = 1;
      GetItemHooks().TradeBlink(1);
    }
  }
  ForEachContent(this, [](Item* i) { i->MarkSeen(); });
}

void Item::SetStateFlags(int a, int b, int c, int d, int e) {
  // -1 leaves a flag as it is.
  if (State) {
    std::uint8_t* f = State->TradeFlags;
    // Flags 0 and 2 exclude setting 1 or 3, and the next line keeps 0 from being set beside 1 or
    // 3. The refused request becomes -1; for example, with f[0] set, b = 1 leaves f[1] unchanged.
    if ((b > 0 || d > 0) && (f[0] || f[2])) b = d = -1;
    if (a > 0 && (f[1] || f[3])) a = -1;
    const int want[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; ++i)
      if (want[i] >= 0) f[i] = std::uint8_t(want[i] != 0);
  }
  // The lambda captures by reference, so contents receive the arguments as adjusted above, with
  // refused flags already at -1.
  ForEachContent(this, [&](Item* i) { i->SetStateFlags(a, b, c, d, e); });
}

// Records the item with its Count, or as 1 without a state. For a trader's item the walk stops
// there, so its contents are not recorded separately.
void Item::ApplyToActor() {
  GetItemHooks().TradeRecordSale(this, State ? State->Count : 1);
  if (State && State->TradeFlags[4]) return;
  ForEachContent(this, [](Item* i) { i->ApplyToActor(); });
}

// ---- Type tests ----

bool Item::IsMineController() const {
  const StuffInfo* s = This ? This->Stuff() : nullptr;
  return Family() == ifStuff && s && s->StuffKind == skMineController;
}

bool Item::IsStringTemplate() const {
  const StuffInfo* s = This ? This->Stuff() : nullptr;
  return Family() == ifStuff && s && s->StuffKind == skStringTemplate;
}

// True for the template kit and for a mine of type mtString, so one test covers the string before
// and after a grenade is tied to it.
bool Item::IsStringItem() const {
  if (IsStringTemplate()) return true;
  const MineInfo* m = This ? This->Mine() : nullptr;
  return m && m->Type == mtString;
}

// ---- Grenade warnings ----

namespace {

// Carries the grenade's destination and the actor to leave out through the hook's data pointer.
struct NotifyData {
  Vec3 destination;
  ZMonster* except;
};

}  // namespace

void NotifySideOfGrenade(WorldObject* /*grenade*/, Item* item, ZMonster* except) {
  if (!item || !item->Grenade) return;
  NotifyData data{item->Grenade->Destination, except};
  // Side is taken from the actor whose OwnerGUMID the grenade carries. data lives on this stack
  // frame, so it is valid only while the call runs.
  GetItemHooks().ForEachSideActor(
      GetItemHooks().ActorByGUMID(item->Grenade->OwnerGUMID),
      [](ZMonster* a, void* p) {
        auto* d = static_cast<NotifyData*>(p);
        if (a != d->except) GetItemHooks().SendGrenadeEvent(a, 3, &d->destination);
      },
      &data);
  item->Grenade->IsCase = true;
}

// Warns actors of the owner's side from the nearest outwards, until ten who are close enough and
// see the grenade have been told. If one of them does not accept the event, the rest of the side
// is notified without that actor and the loop ends.
void NotifyNearbyOfGrenade(WorldObject* grenade, Item* item) {
  if (!item || !item->Grenade) return;
  ItemHooks& h = GetItemHooks();
  std::vector<ZMonster*> side;
  h.ForEachSideActor(
      h.ActorByGUMID(item->Grenade->OwnerGUMID),
      [](ZMonster* a, void* p) { static_cast<std::vector<ZMonster*>*>(p)->push_back(a); }, &side);
  std::vector<bool> considered(side.size(), false);
  for (int told = 0; told < 10;) {
    // The nearest actor not yet considered.
    int best = -1;
    float bestDistance = 0;
    for (std::size_t i = 0; i < side.size(); ++i) {
      if (considered[i]) continue;
      const float d = h.ActorDistanceTo(side[i], grenade);
      if (best < 0 || d < bestDistance) {
        best = int(i);
        bestDistance = d;
      }
    }
    if (best < 0) break;
    // Marked before the range and sight tests, so a rejected actor is not picked again and the
    // loop ends after one pass over the side at most.
    considered[std::size_t(best)] = true;
    ZMonster* a = side[std::size_t(best)];
    // The range grows with the sight value: 100 gives 100 * 0.04 + 5 = 9. Actors beyond it or
    // without a view do not count towards the ten.
    if (bestDistance > h.ActorSightValue(a) * 0.04f + 5 || !h.ActorSeesObject(a, grenade)) continue;
    ++told;
    if (!h.SendGrenadeEvent(a, 1, &item->Grenade->Destination)) {
      NotifySideOfGrenade(grenade, item, a);
      break;
    }
  }
  // The pointer is cleared after the effect ends, so the item's destructor does not end it a
  // second time.
  if (item->Grenade->CheckVisTimer) {
    h.EndEffect(item->Grenade->CheckVisTimer);
    item->Grenade->CheckVisTimer = nullptr;
  }
}

// One actor of the owner's side who sees the grenade is enough to notify the whole side; with
// none, nothing changes.
void CheckGrenadeVisibility(WorldObject* grenade, Item* item) {
  if (!item || !item->Grenade) return;
  struct Seen {
    WorldObject* grenade;
    bool any;
  } seen{grenade, false};
  GetItemHooks().ForEachSideActor(
      GetItemHooks().ActorByGUMID(item->Grenade->OwnerGUMID),
      [](ZMonster* a, void* p) {
        auto* s = static_cast<Seen*>(p);
        // The walk over the side cannot be stopped, so once someone has seen the grenade, the
        // remaining sight tests are skipped.
        if (!s->any && GetItemHooks().ActorSeesObject(a, s->grenade)) s->any = true;
      },
      &seen);
  if (seen.any) NotifySideOfGrenade(grenade, item, nullptr);
}
