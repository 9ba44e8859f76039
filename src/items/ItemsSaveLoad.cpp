// Item save and load: the recursive item block of saves, stores and game
// messages, the hand-written inventory entry, and the ground list of placed
// explosives. Blocks come from saves and from network peers, so a block is
// read whole and checked before it becomes an item: a definition index off
// the table, rounds above capacity, too many add-ons, too deep a nesting, a
// nested item of the wrong family or a number that is not finite refuses it.
#include <cmath>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"

namespace {

// Deepest level that may still be read, counting the outermost item as 0. Both readers accept
// depths 0 to 8: ReadItem refuses depth 9, and ReadSpecEntry refuses to open a plugged entry below
// depth 8.
constexpr int kMaxNesting = 8;
// Bounds the add-on count before the first nested add-on is read, so a huge number in the block is
// refused without a loop.
constexpr int kMaxAddons = 8;
// ReadData consumes this many plate entries, while Item::Save emits one per element of Plates. The
// two must agree, or the reader would be out of step when it looks for EndOfSpecificData.
constexpr int kPlateSlots = 5;
constexpr const char* kSpecAssert = "(ThisItem->This->Family == ifWeapon) || (ThisItem->This->Family == ifClip)";

// ---- Writing ----

void SaveChain(TextWriter& w, const Item* head) {
  // Item::Save writes one item without its successors, so a chain has to be walked here. Callers
  // write the chain's length first where the reader needs it.
  for (; head; head = head->next) head->Save(w);
}

// ReadGrenade tests the optional keys once, in exactly this order. A key moved elsewhere would be
// passed over and then refused where a mandatory key such as VisForPlayer is expected, so both
// functions must change together.
void SaveGrenadeState(TextWriter& w, const GrenadeState& g) {
  ItemHooks& h = GetItemHooks();
  w.WriteKey("Explodable");
  w.WriteByte(g.Explodable);
  w.WriteKey("Armed");
  w.WriteByte(g.Armed);
  if (g.Grenade) {
    w.WriteKey("Grenade");
    h.SaveWorldObject(g.Grenade, w);
    // An OwnerGUMID of -1 means no owner and is left out; the reader then keeps the value the
    // state already has.
    if (g.OwnerGUMID != -1) {
      w.WriteKey("Owner");
      w.WriteInt(g.OwnerGUMID);
    }
    w.WriteKey("GroundObjectID");
    w.WriteInt(g.GroundObjectID);
  }
  const std::pair<const char*, void*> effects[] = {{"Trace", g.Trace},
                                                   {"ExplosionTimer", g.ExplosionTimer},
                                                   {"ActivateTimer", g.ActivateTimer},
                                                   {"CheckVisTimer", g.CheckVisTimer}};
  // Effects are held as pointers, which mean nothing in another session or on another machine, so
  // the hooks translate them to ids. A null effect leaves out its key altogether.
  for (auto [key, effect] : effects)
    if (effect) {
      w.WriteKey(key);
      w.WriteInt(h.EffectId(effect));
    }
  w.WriteKey("VisForPlayer");
  w.WriteByte(g.VisForPlayer);
  w.WriteKey("Destination");
  w.WriteVector(g.Destination);
  w.WriteKey("IsCase");
  w.WriteByte(g.IsCase);
}

void SaveMine(TextWriter& w, const MineData& m) {
  // A live object is asked for its current id; without one, the id kept from an earlier load is
  // written again. A mine that is loaded and saved before its object is attached therefore keeps
  // its MineID. A negative id with no object writes no key.
  if (m.Object || m.ObjectId >= 0) {
    w.WriteKey("MineID");
    w.WriteInt(m.Object ? GetItemHooks().WorldObjectId(m.Object) : m.ObjectId);
  }
  w.WriteKey("ActivationTimeLeft");
  w.WriteFloat(m.ActivationTimeLeft);
  w.WriteKey("TextTime");
  w.WriteFloat(m.TextTime);
  w.WriteKey("SkillSapper");
  w.WriteFloat(m.SkillSapper);
  w.WriteKey("State");
  w.WriteInt(m.State);
  w.WriteKey("Direction");
  w.WriteVector(m.Direction);
  w.WriteKey("Pos");
  w.WriteVector(m.Pos);
  w.WriteKey("EndPos");
  w.WriteVector(m.EndPos);
  w.WriteKey("HalfInstalled");
  w.WriteByte(m.HalfInstalled);
  w.WriteKey("ControllerID");
  w.WriteInt(m.ControllerID);
  if (m.Grenade) {
    w.WriteKey("Grenade");
    m.Grenade->Save(w);
  }
  // The list carries no count. The reader goes on as long as the next keyword is Encountered, so
  // that key has to open each record and must not directly follow the list.
  w.WriteKey("SeeMeInfo");
  for (const MineSeen& s : m.SeeMeInfo) {
    w.WriteKey("Encountered");
    w.WriteByte(s.Encountered);
    w.WriteKey("TimeToDiscover");
    w.WriteFloat(s.TimeToDiscover);
    w.WriteKey("UnseenTime");
    w.WriteFloat(s.UnseenTime);
    w.WriteKey("WhoSees");
    w.WriteInt(s.WhoSees);
  }
}

}  // namespace

// Writes cell, family and index, then the keyword sequence that BlockReader::ReadData walks in the
// same order. Except for add-ons, an item without specific data is written from a static default,
// so the mandatory keywords are still present. For an add-on the whole AddonInfo section is
// optional on both sides.
void Item::Save(TextWriter& w) const {
  w.NewLine();
  w.WriteInt(CellX);
  w.WriteInt(CellY);
  w.WriteInt(This ? This->Family : 0);
  w.WriteInt(This ? This->Index : 0);
  w.WriteKey("SpecificData");
  switch (Family()) {
    case ifWeapon: {
      w.WriteKey("WeaponInfo");
      static const WeaponData kEmpty;
      const WeaponData& d = Weapon() ? *Weapon() : kEmpty;
      if (d.Clip) {
        w.WriteKey("CurrentClip");
        d.Clip->Save(w);
      }
      // These five values have no keywords of their own and are told apart by position alone, so
      // the order must match the reader's.
      w.NewLine();
      w.WriteFloat(d.Resource);
      w.WriteFloat(d.Dirt);
      w.WriteFloat(d.Heat);
      w.WriteByte(d.LaserOn);
      w.WriteByte(d.LightOn);
      w.WriteKey("Jammed");
      w.WriteByte(d.Jammed);
      w.WriteKey("AddonsCount");
      w.WriteInt(ChainLength(d.Addons));
      SaveChain(w, d.Addons);
      break;
    }
    case ifFaceArmour:
    case ifStuff: {
      w.WriteKey("OtherInfo");
      static const ItemUsage kEmpty;
      const ItemUsage& u = Usage() ? *Usage() : kEmpty;
      w.WriteKey("GUID");
      w.WriteInt(u.GUID);
      w.WriteKey("HeatAmount");
      w.WriteFloat(u.HeatAmount);
      w.WriteKey("NumOfUsages");
      w.WriteFloat(u.NumOfUsages);
      // The bare keyword is the value: present means true, absent means false, and no number
      // follows it.
      if (u.Enabled) w.WriteKey("Enabled");
      break;
    }
    case ifAmmo: {
      w.WriteKey("AmmoInfo");
      static const AmmoData kEmpty;
      const AmmoData& a = Ammo() ? *Ammo() : kEmpty;
      w.WriteKey("RoundsLeft");
      w.WriteInt(a.RoundsLeft);
      w.WriteKey("AmmoDeformationInfo");
      for (float f : a.Deformation) w.WriteFloat(f);
      break;
    }
    case ifClip: {
      w.WriteKey("ClipInfo");
      const ClipData* c = Clip();
      w.WriteKey("Resource");
      w.WriteFloat(c ? c->Resource : 0);
      w.WriteKey("BulletsCount");
      // Counts the round items in the chain, not the rounds in them. One ammo item with RoundsLeft
      // 30 is written as a count of 1 followed by one nested block.
      w.WriteInt(c ? ChainLength(c->Ammo) : 0);
      if (c) SaveChain(w, c->Ammo);
      break;
    }
    case ifAddon:
      if (const AddonData* a = Addon()) {
        w.WriteKey("AddonInfo");
        w.WriteKey("Resource");
        w.WriteFloat(a->Resource);
        w.WriteKey("BulletsCount");
        w.WriteInt(ChainLength(a->Loaded));
        SaveChain(w, a->Loaded);
        w.WriteKey("MasterBone");
        w.WriteInt(a->MasterBone);
        if (a->Transform) {
          w.WriteKey("AddTransform");
          w.WriteMatrix(*a->Transform);
        }
      }
      break;
    case ifMine: {
      w.WriteKey("MineInfo");
      static const MineData kEmpty;
      SaveMine(w, Mine() ? *Mine() : kEmpty);
      break;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      w.WriteKey("ArmourInfo");
      static const ArmourData kEmpty;
      const ArmourData& a = Armour() ? *Armour() : kEmpty;
      w.WriteKey("Prob");
      for (float f : a.ZoneValues) w.WriteFloat(f);
      // Each slot writes something, either an item block or Nothing, so a plate keeps its slot
      // number. With a plate in slot 2 alone, the output is Nothing, Nothing, the block, Nothing,
      // Nothing.
      for (const Item* p : a.Plates) {
        if (p)
          SaveChain(w, p);
        else
          w.WriteKey("Nothing");
      }
      break;
    }
    default:
      break;
  }
  w.WriteKey("EndOfSpecificData");
  if (Stuff) {
    w.WriteKey("Stuff");
    GetItemHooks().SavePocketSet(Stuff, w);
  }
  if (Grenade) {
    w.WriteKey("GrenadeInfo");
    SaveGrenadeState(w, *Grenade);
  }
}

// Writes the form that ReadSpecEntry parses: a quoted name, optionally Loaded with an ammunition
// name and a count, then Plugged before the first add-on and AND before each later one. Cells,
// wear and the like are not kept. An item without a definition writes nothing.
void Item::SaveSpec(TextWriter& w) const {
  if (!This) return;
  w.WriteQuoted(This->Name);
  if ((Weapon() || Clip()) && GetRounds() > 0) {
    const ItemDef* ammo = GetAmmoDef();
    w.WriteKey("Loaded", false);
    w.WriteQuoted(ammo ? ammo->Name : "");
    w.WriteInt(GetRounds());
  }
  if (const WeaponData* d = Weapon()) {
    bool first = true;
    for (const Item* a = d->Addons; a; a = a->next) {
      // The test comes before `first` is cleared. If a skipped add-on cleared it, the list could
      // open with AND, which the reader does not accept as a start.
      if (!a->AddonInfoOf() || a->AddonInfoOf()->AttachType == 0) continue;
      w.WriteKey(first ? "Plugged" : "AND", false);
      first = false;
      a->SaveSpec(w);
    }
  }
}

// ---- Reading the item block ----

namespace {

// Recursive reader with a sticky error. After the first failure Key stops consuming tokens and
// ReadItem returns null at once, so callers may ignore single results and test ok() before they
// loop, nest or finish.
class BlockReader {
 public:
  explicit BlockReader(TextReader& r) : r_(r) {}

  Item* ReadItem(Item* next, int depth);
  const std::string& Error() const { return error_; }

 private:
  // Keeps the first reason, because later mismatches usually follow from it. It returns false so
  // that a caller can write `return Fail(...)`.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool Key(const char* key) {
    if (!ok()) return false;
    const std::string t = r_.ReadToken();
    return t == key || Fail(std::string("found '") + t.substr(0, 40) + "' where " + key + " should stand");
  }
  bool ok() const { return error_.empty(); }
  int Int() { return r_.ReadInt(); }
  // A value that is not finite is still returned and may be stored for a moment; the error it sets
  // makes ReadData return false, and ReadItem then deletes the item.
  float Float() {
    const float v = r_.ReadFloat();
    if (!std::isfinite(v)) Fail("a number that is not finite");
    return v;
  }
  bool Byte() {
    const int v = r_.ReadInt();
    return v != 0;
  }
  Vec3 Vector() {
    Vec3 v;
    v.x = Float();
    v.y = Float();
    v.z = Float();
    return v;
  }
  // A nested block that must be of one of the families the test accepts.
  Item* Nested(int depth, const char* what, bool (*fits)(const Item*));
  bool ReadData(Item* item, int depth);
  bool ReadGrenade(Item* item);

  TextReader& r_;
  std::string error_;
};

bool IsClip(const Item* i) { return i->Family() == ifClip; }
bool IsAddon(const Item* i) { return i->Family() == ifAddon; }
bool IsAmmo(const Item* i) { return i->Family() == ifAmmo; }
bool IsPlate(const Item* i) { return i->Family() == ifArmourPlate; }
bool IsGrenadeItem(const Item* i) { return i->This && i->This->Grenade(); }

// The nested block is read completely before its family is judged, since the definition is known
// only then. A misfit is deleted here, so the caller receives either a fitting item or null with
// the error set.
Item* BlockReader::Nested(int depth, const char* what, bool (*fits)(const Item*)) {
  Item* i = ReadItem(nullptr, depth + 1);
  if (!i) return nullptr;
  if (!fits(i)) {
    Fail(std::string("a ") + what + " that is not one: \"" + i->This->Name + "\"");
    delete i;
    return nullptr;
  }
  return i;
}

// Reads one block and links `next` behind the new item. The definition is looked up before
// anything is allocated, and the index alone decides what the item is. Returns null on refusal,
// with the reason in Error().
Item* BlockReader::ReadItem(Item* next, int depth) {
  if (!ok()) return nullptr;
  if (depth > kMaxNesting) {
    Fail("items nested deeper than " + std::to_string(kMaxNesting));
    return nullptr;
  }
  // Separate declarators are evaluated from left to right, so X is read before Y. As two arguments
  // of one call the order would be unspecified.
  const int cellX = Int(), cellY = Int();
  Int();  // the family, read and ignored
  const int index = Int();
  ItemDef* def = GetItemDef(index);
  if (!def) {
    Fail("definition index " + std::to_string(index) + " is not in the item table");
    return nullptr;
  }
  if (r_.IsKeyword("UI", true)) r_.SkipToken();
  auto* item = new Item(cellX, cellY, def, next, 0);
  if (!ReadData(item, depth)) {
    // `next` still belongs to the caller on refusal, so it is unlinked first and the caller's
    // chain is left as it was.
    item->next = nullptr;
    delete item;
    return nullptr;
  }
  return item;
}

// Fills the item in place. Nested items are hung on it as soon as they are read, so on failure
// this method frees nothing itself and leaves the cleanup to ReadItem's delete.
bool BlockReader::ReadData(Item* item, int depth) {
  if (!Key("SpecificData")) return false;
  const ItemDef* def = item->This;
  switch (def->Family) {
    case ifWeapon: {
      Key("WeaponInfo");
      auto* d = item->NewSpecificData<WeaponData>();
      if (r_.IsKeyword("CurrentClip", true)) d->Clip = Nested(depth, "magazine", IsClip);
      if (!ok()) return false;
      d->Resource = Float();
      d->Dirt = Float();
      d->Heat = Float();
      d->LaserOn = Byte();
      d->LightOn = Byte();
      if (r_.IsKeyword("Jammed", true)) d->Jammed = Byte();
      Key("AddonsCount");
      const int n = Int();
      if (n < 0 || n > kMaxAddons) return Fail("an add-on count of " + std::to_string(n));
      // The chain keeps the written order, so a copy is the same item.
      Item** tail = &d->Addons;
      for (int i = 0; i < n && ok(); ++i) {
        *tail = Nested(depth, "add-on", IsAddon);
        // The tail moves on only after a successful read. With two add-ons the first lands in
        // d->Addons and the second in the first one's `next`; after a failure the slot holds null
        // and ok() ends the loop.
        if (*tail) tail = &(*tail)->next;
      }
      break;
    }
    case ifFaceArmour:
    case ifStuff: {
      Key("OtherInfo");
      auto* u = item->NewSpecificData<ItemUsage>();
      Key("GUID");
      u->GUID = Int();
      if (r_.IsKeyword("HeatAmount", true)) u->HeatAmount = Float();
      if (r_.IsKeyword("NumOfUsages", true)) u->NumOfUsages = Float();
      u->Enabled = r_.IsKeyword("Enabled", true);
      break;
    }
    case ifAmmo: {
      Key("AmmoInfo");
      auto* a = item->NewSpecificData<AmmoData>();
      Key("RoundsLeft");
      a->RoundsLeft = Int();
      if (a->RoundsLeft < 0) return Fail("a count of rounds below 0");
      Key("AmmoDeformationInfo");
      for (float& f : a->Deformation) f = Float();
      break;
    }
    case ifClip: {
      Key("ClipInfo");
      auto* c = item->NewSpecificData<ClipData>();
      Key("Resource");
      c->Resource = Float();
      Key("BulletsCount");
      const int n = Int();
      const int capacity = def->Clip()->Capacity;
      // Limits the number of round items before reading them. With a capacity of 30, a count of 31
      // is refused here, while 2 items pass and are judged by their rounds after the loop. A
      // negative capacity counts as 0.
      if (n < 0 || n > std::max(capacity, 0)) return Fail("a magazine of " + std::to_string(n) + " round items");
      Item** tail = &c->Ammo;
      for (int i = 0; i < n && ok(); ++i) {
        *tail = Nested(depth, "round", IsAmmo);
        if (*tail) tail = &(*tail)->next;
      }
      if (ok() && item->GetRounds() > capacity)
        return Fail("a magazine holding " + std::to_string(item->GetRounds()) + " rounds, above its capacity");
      break;
    }
    case ifAddon:
      if (r_.IsKeyword("AddonInfo", true)) {
        auto* a = item->NewSpecificData<AddonData>();
        Key("Resource");
        a->Resource = Float();
        Key("BulletsCount");
        const int n = Int();
        const AddonInfo* info = def->Addon();
        // Only an underbarrel place can hold rounds. For other add-ons the capacity is 0, so
        // BulletsCount must be 0. For a launcher both the number of items and the rounds they hold
        // are checked against GrenadeCount.
        const int capacity = info->Place == apILauncher ? std::max(info->GrenadeCount, 0) : 0;
        if (n < 0 || n > capacity) return Fail("an add-on holding " + std::to_string(n) + " round items");
        Item** tail = &a->Loaded;
        for (int i = 0; i < n && ok(); ++i) {
          *tail = Nested(depth, "grenade", IsAmmo);
          if (*tail) tail = &(*tail)->next;
        }
        if (ok() && item->GetRounds() > capacity) return Fail("a launcher loaded above its capacity");
        if (r_.IsKeyword("MasterBone", true)) a->MasterBone = Int();
        if (r_.IsKeyword("AddTransform", true)) {
          Matrix4 m;
          for (auto& row : m.m)
            for (float& f : row) f = Float();
          a->Transform = std::make_unique<Matrix4>(m);
        }
      }
      break;
    case ifMine: {
      Key("MineInfo");
      auto* m = item->NewSpecificData<MineData>();
      if (r_.IsKeyword("MineID", true)) m->ObjectId = Int();
      Key("ActivationTimeLeft");
      m->ActivationTimeLeft = Float();
      Key("TextTime");
      m->TextTime = Float();
      Key("SkillSapper");
      m->SkillSapper = Float();
      Key("State");
      m->State = Int();
      Key("Direction");
      m->Direction = Vector();
      Key("Pos");
      m->Pos = Vector();
      Key("EndPos");
      m->EndPos = Vector();
      Key("HalfInstalled");
      m->HalfInstalled = Byte();
      Key("ControllerID");
      m->ControllerID = Int();
      if (ok() && r_.IsKeyword("Grenade", true)) m->Grenade = Nested(depth, "grenade", IsGrenadeItem);
      Key("SeeMeInfo");
      // Without a count in the block, the cap is what bounds the list: 256 records are accepted
      // and the keyword of a 257th refuses the item.
      while (ok() && r_.IsKeyword("Encountered", true)) {
        if (m->SeeMeInfo.size() >= 256) return Fail("more than 256 actors noticed the mine");
        MineSeen s;
        s.Encountered = Byte();
        Key("TimeToDiscover");
        s.TimeToDiscover = Float();
        Key("UnseenTime");
        s.UnseenTime = Float();
        Key("WhoSees");
        s.WhoSees = Int();
        m->SeeMeInfo.push_back(s);
      }
      if (ok()) GetItemHooks().RegisterReleasedExplosive(item);
      break;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      Key("ArmourInfo");
      auto* a = item->NewSpecificData<ArmourData>();
      Key("Prob");
      for (float& f : a->ZoneValues) f = Float();
      for (int s = 0; s < kPlateSlots && ok(); ++s) {
        if (r_.IsKeyword("Nothing", true)) continue;
        // A plate has the same five slots in its block, but they must all read Nothing. This also
        // keeps plates from nesting in one another.
        if (def->Family == ifArmourPlate) return Fail("a plate carrying a plate");
        a->Plates[s] = Nested(depth, "plate", IsPlate);
      }
      break;
    }
    default:
      break;
  }
  if (!ok() || !Key("EndOfSpecificData")) return false;
  if (r_.IsKeyword("Stuff", true)) {
    ItemHooks& h = GetItemHooks();
    // The item may already have a pocket set at this point. It is destroyed before the pointer is
    // overwritten, since nothing else here would release it.
    if (item->Stuff) h.DestroyPocketSet(item->Stuff);
    item->Stuff = h.LoadPocketSet(r_, item);
    if (!item->Stuff) return Fail("its own pockets cannot be read");
  }
  if (r_.IsKeyword("GrenadeInfo", true) && !ReadGrenade(item)) return false;
  if (r_.IsKeyword("SetObjectData", true)) GetItemHooks().RegisterPendingObjectData(item);
  return ok();
}

bool BlockReader::ReadGrenade(Item* item) {
  if (!item->Grenade) item->Grenade = std::make_unique<GrenadeState>();
  GrenadeState& g = *item->Grenade;
  ItemHooks& h = GetItemHooks();
  Key("Explodable");
  g.Explodable = Byte();
  Key("Armed");
  g.Armed = Byte();
  if (r_.IsKeyword("Grenade", true)) {
    g.Grenade = h.LoadGrenadeObject(r_, item);
    if (!g.Grenade) return Fail("the grenade's world object cannot be read");
    // An owner who is gone by then is simply not found when the blast asks.
    if (r_.IsKeyword("Owner", true)) g.OwnerGUMID = Int();
    Key("GroundObjectID");
    g.GroundObjectID = Int();
  }
  // The block holds ids, not pointers. Each id is handed to the hooks together with the address of
  // its slot, and the slot itself is not set here.
  for (auto [key, slot] : {std::pair{"Trace", &g.Trace}, std::pair{"ExplosionTimer", &g.ExplosionTimer},
                           std::pair{"ActivateTimer", &g.ActivateTimer}, std::pair{"CheckVisTimer", &g.CheckVisTimer}})
    if (r_.IsKeyword(key, true)) h.RegisterPendingEffect(Int(), slot);
  Key("VisForPlayer");
  g.VisForPlayer = Byte();
  Key("Destination");
  g.Destination = Vector();
  Key("IsCase");
  g.IsCase = Byte();
  return ok();
}

}  // namespace

// On refusal the result is null, the reason goes to the log and to `error` if given, and `next`
// stays with the caller. On success `error` is left untouched.
Item* Item::Load(TextReader& r, Item* next, std::string* error) {
  BlockReader reader(r);
  Item* item = reader.ReadItem(next, 0);
  if (!item) {
    LogMessage(5, "An item block is refused: %s", reader.Error().c_str());
    if (error) *error = reader.Error();
  }
  return item;
}

// ---- Inventory entries ----

const ClipInfo* FindClipForWeapon(const WeaponInfo* weapon, int count) {
  // Returns the first table entry that holds `count` rounds, is of an allowed type and calibre,
  // and has PairedBy -1. If each match is paired, the last of them is returned. For 20 rounds and
  // fitting magazines of 10, 30 (paired) and 30 (unpaired), the third is chosen. Null means no
  // weapon or no match.
  if (!weapon) return nullptr;
  const ClipInfo* last = nullptr;
  for (const auto& c : Tables().clips) {
    if (c->Capacity < count || !weapon->AllowedMagazines.Test(c->MagazineType) || c->Calibre != weapon->Caliber)
      continue;
    if (c->PairedBy == -1) return c.get();
    last = c.get();
  }
  return last;
}

namespace {

// An entry as written, read whole before anything is made of it.
struct SpecEntry {
  std::string name;
  bool loaded = false;
  std::string ammo;
  int count = 0;
  std::vector<SpecEntry> plugged;
};

// Plugged and AND bind to the innermost open entry. In "A" Plugged "B" Plugged "C" AND "D", both C
// and D are plugged into B, because B's own loop sees the AND first. False unwinds the whole
// recursion, and LoadItemSpec then makes no item.
bool ReadSpecEntry(TextReader& r, SpecEntry& e, int depth) {
  e.name = r.ReadQuoted();
  if (r.IsKeyword("Loaded", true)) {
    e.loaded = true;
    e.ammo = r.ReadQuoted();
    e.count = r.ReadInt();
  }
  if (!r.IsKeyword("Plugged", true)) return true;
  do {
    if (depth >= kMaxNesting) {
      LogMessage(5, "An inventory entry nests deeper than %d; the rest is dropped", kMaxNesting);
      return false;
    }
    e.plugged.emplace_back();
    // The reference from back() stays valid during the call, because the recursion grows the
    // child's own vector and not this one.
    if (!ReadSpecEntry(r, e.plugged.back(), depth + 1)) return false;
  } while (r.IsKeyword("AND", true));
  return true;
}

// Replaces a magazine's top round item by `count` rounds of `ammo` (none
// when `ammo` is no ammunition).
void LoadMagazine(Item* mag, ItemDef* ammo, int count) {
  ClipData* c = mag->Clip();
  if (!c) {
    c = mag->NewSpecificData<ClipData>();
    c->Resource = mag->ClipInfoOf()->ClipParam;
  }
  if (Item* top = c->Ammo) {
    // The top item is unlinked before it is deleted, so the round items behind it stay in the
    // magazine.
    c->Ammo = top->next;
    top->next = nullptr;
    delete top;
  }
  if (!ammo) return;
  c->Ammo = MakeItem(ammo, 0, c->Ammo).release();  // the round chain owns it
  // Has to follow the line above: the new round item must be in the chain before a count can be
  // set on the magazine.
  mag->SetRounds(count);
}

// Makes the item, then its load, then its add-ons. An unknown name gives null. A bad load or an
// add-on that does not fit is logged and skipped while the rest of the item is kept.
std::unique_ptr<Item> MakeFromSpec(const SpecEntry& e) {
  ItemDef* def = FindItemDef(e.name);
  if (!def) {
    LogMessage(5, "Inventory entry \"%s\" names no item; nothing is made", e.name.c_str());
    return nullptr;
  }
  std::unique_ptr<Item> item = MakeItem(def);
  if (e.loaded) {
    if (def->Family != ifWeapon && def->Family != ifClip) {
      ReportAssert(kSpecAssert, __FILE__, __LINE__, false);
      LogMessage(5, "Invalid INI! \"%s\" is no weapon or magazine but names rounds", e.name.c_str());
    } else {
      ItemDef* ammo = FindItemDef(e.ammo);
      if (ammo && ammo->Family != ifAmmo) ammo = nullptr;
      if (WeaponData* w = item->Weapon()) {
        if (Item* mag = w->Clip) {
          const ClipInfo* c = mag->ClipInfoOf();
          // The magazine the weapon was made with is kept only if it takes this calibre and this
          // many rounds. With a capacity of 30 and a count of 40 it is deleted, and
          // FindClipForWeapon looks for a larger one; if none exists, the slot stays empty.
          if (!ammo || ammo->Ammo()->Calibre != c->Calibre || c->Capacity < e.count) {
            delete mag;
            w->Clip = nullptr;
          }
        }
        if (!w->Clip) {
          if (const ClipInfo* kind = FindClipForWeapon(item->WeaponInfoOf(), e.count)) {
            w->Clip = MakeItem(FindItemDefByInfo(kind)).release();  // the weapon's magazine slot
            LoadMagazine(w->Clip, ammo, e.count);
          }
        } else {
          LoadMagazine(w->Clip, ammo, e.count);
        }
        item->SetRounds(e.count);
      } else {
        LoadMagazine(item.get(), ammo, e.count);
      }
    }
  }
  // Plugged last to first, each at the head: the chain reads as written.
  for (auto it = e.plugged.rbegin(); it != e.plugged.rend(); ++it) {
    const SpecEntry& p = *it;
    std::unique_ptr<Item> addon = MakeFromSpec(p);
    if (!addon) continue;
    const AddonInfo* ai = addon->AddonInfoOf();
    const WeaponInfo* wi = item->WeaponInfoOf();
    // `ai` is null when the plugged entry is no add-on and `wi` when the host is no weapon. Both
    // are tested before the place is used as an index.
    if (!ai || !wi || !wi->AllowedTypes[ai->Place].Test(ai->AttachType)) {
      LogMessage(5, "Inventory entry \"%s\": \"%s\" does not fit it", e.name.c_str(), p.name.c_str());
      continue;
    }
    // Makes room for the new add-on. As the loop runs backwards, the entry written first wins a
    // contested place: with two scopes A AND B, B is plugged first and then replaced by A.
    if (Item* old = item->DetachAddon(ai->Place)) delete old;
    // Ownership passes to the chain only if PlugIn accepts the add-on; otherwise the unique_ptr
    // deletes it.
    if (item->PlugIn(addon.get())) addon.release();  // the add-on chain holds it
  }
  return item;
}

}  // namespace

Item* LoadItemSpec(TextReader& r) {
  SpecEntry e;
  if (!ReadSpecEntry(r, e, 0)) return nullptr;
  return MakeFromSpec(e).release();  // the caller's pockets take it
}
