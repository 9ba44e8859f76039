/*
 * Turns items, with everything loaded into or stored in them, into bytes and back. The bytes carry
 * no field names, so Writer and Reader must take the same steps in the same order and widths, and
 * a change to one needs the same change in the other. The item's definition decides which fields
 * follow, so both sides need matching definition tables. Both work by recursion and keep the
 * reason for a failure in a text, which the functions at the end log or hand to the caller. A
 * whole set is read into a spare set first and then moved over.
 */
#include "inventory/pockets/ItemNet.h"

#include <cmath>
#include <memory>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

// ---- writing ----

struct Writer {
  // Declared before the sink because members are built in this order and the sink writes into this
  // buffer.
  std::vector<std::uint8_t> bytes;
  ByteSink s{bytes};
  std::string why;
  // Counts travel in one byte. A longer chain fails before its count is written; it is not cut
  // short.
  bool Count(std::size_t n, const char* what) {
    if (n > 255) {
      why = std::string("more than 255 ") + what;
      return false;
    }
    s.U8(std::uint8_t(n));
    return true;
  }
  bool Chain(const Item* head, const char* what);
  bool Set(const PocketSet& set);
  bool Pocket(const PocketData& p);
  bool Write(const Item* item);
};

bool Writer::Chain(const Item* head, const char* what) {
  if (!Count(std::size_t(ChainLength(head)), what)) return false;
  for (const Item* i = head; i; i = i->next)
    if (!Write(i)) return false;
  return true;
}

bool Writer::Pocket(const PocketData& p) { return Chain(p.m_Items, "items in a pocket"); }

// Neither the number of pockets nor that of pins is written, so the reader must start from a set
// of the same shape.
bool Writer::Set(const PocketSet& set) {
  for (int k = 0; k < set.PocketCount(); ++k)
    if (!Pocket(*set.Pocket(k))) return false;
  for (int k = 0; k < set.PinCount(); ++k)
    if (!Pocket(*set.Pin(k))) return false;
  return true;
}

bool Writer::Write(const Item* item) {
  if (!item || !item->This) {
    why = "an item without a definition";
    return false;
  }
  // The common head takes 5 bytes: two for the definition, one each for the mode and the two cell
  // numbers. An ammunition box without inner pockets or grenade state takes 19 in all: 5, then 1
  // for rounds, 12 for deformation and 1 for the grenade flag.
  s.U16(std::uint16_t(item->This->Index));
  s.U8(std::uint8_t(item->AltMode ? 1 : 0));
  s.U8(std::uint8_t(item->CellX));
  s.U8(std::uint8_t(item->CellY));
  switch (item->This->Family) {
    case ifWeapon: {
      // A weapon without data of its own is written with default values, so the layout stays the
      // same for the reader.
      static const WeaponData kEmpty;
      const WeaponData& d = item->Weapon() ? *item->Weapon() : kEmpty;
      s.F32(d.Resource), s.F32(d.Dirt), s.F32(d.Heat);
      s.U8(d.LaserOn), s.U8(d.LightOn);
      s.U8(d.Clip ? 1 : 0);
      if (d.Clip && !Write(d.Clip)) return false;
      if (!Chain(d.Addons, "add-ons")) return false;
      break;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      static const ArmourData kEmpty;
      const ArmourData& a = item->Armour() ? *item->Armour() : kEmpty;
      for (float v : a.ZoneValues) s.F32(v);
      // Each plate slot has its own flag, so an empty slot before a filled one keeps its position:
      // none then one gives 0, 1 and the plate.
      for (const Item* plate : a.Plates) {
        s.U8(plate ? 1 : 0);
        if (plate && !Write(plate)) return false;
      }
      break;
    }
    case ifAmmo: {
      const AmmoData* a = item->Ammo();
      // A box without data of its own counts as one round.
      const int rounds = a ? a->RoundsLeft : 1;
      if (rounds < 0 || rounds > 255) {
        why = "more than 255 rounds in a box";
        return false;
      }
      s.U8(std::uint8_t(rounds));
      for (int k = 0; k < 3; ++k) s.F32(a ? a->Deformation[k] : 0.0f);
      break;
    }
    case ifClip: {
      const ClipData* c = item->Clip();
      if (!Chain(c ? c->Ammo : nullptr, "rounds in a magazine")) return false;
      s.F32(c ? c->Resource : 0.0f);
      break;
    }
    case ifAddon: {
      const AddonData* a = item->Addon();
      if (!Chain(a ? a->Loaded : nullptr, "rounds in an add-on")) return false;
      s.F32(a ? a->Resource : 0.0f);
      break;
    }
    case ifStuff: {
      // These 8 bytes are written with zeros even when there is no usage data, and the reader
      // skips them in the same case.
      const ItemUsage* u = item->Usage();
      s.I32(u ? u->GUID : 0);
      s.F32(u ? u->HeatAmount : 0.0f);
      break;
    }
    default:
      break;
  }
  // No flag tells that inner pockets follow. The reader decides by whether its own newly built
  // item has them.
  if (item->Stuff && !Set(*item->Stuff)) return false;
  s.U8(item->Grenade ? 1 : 0);
  if (item->Grenade) {
    s.U8(item->Grenade->Explodable), s.U8(item->Grenade->Armed);
    // The object number follows only an armed grenade; for others the reader sets -1.
    if (item->Grenade->Armed) s.I32(item->Grenade->GroundObjectID);
  }
  return true;
}

// Success is judged by the reason text alone, since the callers drop the result of the write. A
// new failure path must therefore fill in the reason, or partial bytes would go out.
bool Finish(Writer& w, std::vector<std::uint8_t>& out) {
  if (!w.why.empty()) {
    LogMessage(5, "An item's network form is not written: %s", w.why.c_str());
    return false;
  }
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  return true;
}

// ---- reading ----

struct Reader {
  ByteCursor c;
  std::string why;
  int depth = 0;
  // The first reason stays. As the failure travels outwards the outer levels add theirs, and an
  // unknown definition deep inside would otherwise end up as "a bad item among the add-ons".
  bool Fail(const std::string& w) {
    if (why.empty()) why = w;
    return false;
  }
  bool Ok() {
    if (c.Failed()) return Fail("the data ends early");
    return why.empty();
  }
  Item* Read(int pocketType, int wantFamily = -1);
  bool Chain(Item** head, int family, const char* what);
  bool Pocket(PocketData& p);
  bool Set(PocketSet& set);
};

bool Reader::Chain(Item** head, int family, const char* what) {
  const int n = c.U8();
  // Items are appended in the order read and linked at once, so when a later one fails those
  // before it still hang from the head, where the caller can reach them.
  Item** tail = head;
  for (int k = 0; k < n; ++k) {
    Item* i = Read(0, family);
    if (!i) return Fail(std::string("a bad item among the ") + what);
    *tail = i;
    tail = &i->next;
  }
  return Ok();
}

bool Reader::Pocket(PocketData& p) {
  Item* head = nullptr;
  if (!Chain(&head, -1, "items of a pocket")) {
    DeleteItemChain(head);
    return false;
  }
  std::vector<Item*> items;
  for (Item* i = head; i; i = i->next) items.push_back(i);
  // The links are cut before the pocket takes the items one by one, so none drags the rest of the
  // chain along; the vector keeps hold of them meanwhile.
  for (Item* i : items) i->next = nullptr;
  std::string w;
  // When the pocket refuses the group, the items still belong to this function and are deleted
  // here.
  if (!p.Accept(items, &w)) {
    for (Item* i : items) delete i;
    return Fail(w);
  }
  return true;
}

bool Reader::Set(PocketSet& set) {
  for (int k = 0; k < set.PocketCount(); ++k)
    if (!Pocket(*set.Pocket(k))) return false;
  for (int k = 0; k < set.PinCount(); ++k)
    if (!Pocket(*set.Pin(k))) return false;
  return true;
}

Item* Reader::Read(int pocketType, int wantFamily) {
  // Limits the recursion that nested data can cause. This exit lowers the depth by hand because
  // the guard below, which does so on the later returns, does not exist yet.
  if (++depth > 4 * kMaxPocketNesting) {
    --depth;
    Fail("items nested too deep");
    return nullptr;
  }
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } guard{depth};
  const int index = c.U16();
  const int alt = c.U8();
  const int cx = c.U8(), cy = c.U8();
  // Checked before the lookup, so a head that was cut short is not taken for a definition number.
  if (!Ok()) return nullptr;
  ItemDef* def = ItemDefs().ByIndex(index);
  if (!def) {
    Fail("no item definition " + std::to_string(index));
    return nullptr;
  }
  // Keeps a chain to its kind: a magazine's rounds must be ammunition, whatever the bytes say. A
  // negative value accepts any family.
  if (wantFamily >= 0 && def->Family != wantFamily) {
    Fail("\"" + def->Name + "\" where another kind of item belongs");
    return nullptr;
  }
  // Held by a smart pointer so that the early returns below free the half-read item.
  std::unique_ptr<Item> item(new Item(cx, cy, def, nullptr, 0));
  item->SetAltMode(alt ? 1 : 0);
  item->InitSpecificData(0);
  switch (def->Family) {
    case ifWeapon: {
      auto* d = item->NewSpecificData<WeaponData>();
      // The comma operator fixes the order from left to right, matching the order in which the
      // writer puts these values.
      d->Resource = c.F32(), d->Dirt = c.F32(), d->Heat = c.F32();
      d->LaserOn = c.U8() != 0, d->LightOn = c.U8() != 0;
      if (c.U8() && !(d->Clip = Read(0, ifClip))) return nullptr;
      if (!Chain(&d->Addons, ifAddon, "add-ons")) return nullptr;
      break;
    }
    case ifBodyArmour:
    case ifHeadArmour:
    case ifArmourPlate: {
      auto* a = item->NewSpecificData<ArmourData>();
      for (float& v : a->ZoneValues) v = c.F32();
      for (Item*& plate : a->Plates)
        if (c.U8() && !(plate = Read(0, ifArmourPlate))) return nullptr;
      break;
    }
    case ifAmmo: {
      auto* a = item->NewSpecificData<AmmoData>();
      a->RoundsLeft = c.U8();
      for (float& f : a->Deformation) f = c.F32();
      break;
    }
    case ifClip: {
      auto* d = item->NewSpecificData<ClipData>();
      if (!Chain(&d->Ammo, ifAmmo, "rounds of a magazine")) return nullptr;
      d->Resource = c.F32();
      break;
    }
    case ifAddon: {
      auto* d = item->NewSpecificData<AddonData>();
      if (!Chain(&d->Loaded, ifAmmo, "rounds of an add-on")) return nullptr;
      d->Resource = c.F32();
      break;
    }
    case ifStuff: {
      if (ItemUsage* u = item->Usage()) {
        u->GUID = c.I32();
        u->HeatAmount = c.F32();
      } else {
        // Read and dropped to keep the cursor in step with the writer.
        c.I32(), c.F32();
      }
      break;
    }
    default:
      break;
  }
  if (!Ok()) return nullptr;
  if (item->Stuff) {
    // On the belt pins the inner pockets depend on the pin, so they are made anew before being
    // filled. Nested items are read with type 0 and skip this.
    if (pocketType == ptBeltPinL || pocketType == ptBeltPinR) item->CreateStuff(pocketType);
    if (!item->Stuff || !Set(*item->Stuff)) return nullptr;
  }
  if (c.U8()) {
    const bool explodable = c.U8() != 0, armed = c.U8() != 0;
    const int id = armed ? c.I32() : -1;
    if (!Ok()) return nullptr;
    // The state is created here if the new item did not come with one.
    if (!item->Grenade) item->Grenade = std::make_unique<GrenadeState>();
    item->Grenade->Explodable = explodable;
    item->Grenade->Armed = armed;
    item->Grenade->GroundObjectID = id;
  }
  if (!Ok()) return nullptr;
  return item.release();
}

}  // namespace

bool WriteItemNet(const Item* item, std::vector<std::uint8_t>& out) {
  Writer w;
  w.Write(item);
  return Finish(w, out);
}

bool WritePocketNet(const PocketData& pocket, std::vector<std::uint8_t>& out) {
  Writer w;
  w.Pocket(pocket);
  return Finish(w, out);
}

bool WritePocketSetNet(const PocketSet& set, std::vector<std::uint8_t>& out) {
  Writer w;
  w.Set(set);
  return Finish(w, out);
}

Item* ReadItemNet(const std::uint8_t* data, std::size_t size, std::size_t* used, int pocketType, std::string* why) {
  Reader r;
  // A type outside the known range is read as 0, meaning no particular pocket.
  r.c = ByteCursor(data, size);
  Item* item = r.Read(IsPocketType(pocketType) ? pocketType : 0);
  if (!item) {
    if (why) *why = r.why;
    return nullptr;
  }
  // The length is added to what the caller passed, so the variable must start at 0 or at a running
  // total. The same holds for ReadPocketSetNet.
  if (used) *used += r.c.Pos();
  return item;
}

bool ReadPocketSetNet(PocketSet& set, const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why) {
  // The data goes into a spare set of the same kind, so a failed read leaves the real set and its
  // items untouched.
  std::unique_ptr<PocketSet> scratch(CreatePocketSet(set.m_Kind));
  if (!scratch) {
    if (why) *why = "no set of that kind";
    return false;
  }
  Reader r;
  r.c = ByteCursor(data, size);
  if (!r.Set(*scratch)) {
    if (why) *why = r.why;
    return false;
  }
  // The network form carries no disabled marks: the set keeps its own.
  for (int k = 0; k < set.PocketCount(); ++k) scratch->Pocket(k)->m_Disabled = set.Pocket(k)->m_Disabled;
  // The old items go only after the whole read has succeeded. The head is cleared before the
  // pocket is told, so it does not look at deleted items.
  for (int k = 0; k < set.PocketCount(); ++k) {
    DeleteItemChain(set.Pocket(k)->m_Items);
    set.Pocket(k)->m_Items = nullptr;
    set.Pocket(k)->ItemsChanged();
  }
  for (int k = 0; k < set.PinCount(); ++k) {
    DeleteItemChain(set.Pin(k)->m_Items);
    set.Pin(k)->m_Items = nullptr;
    set.Pin(k)->ItemsChanged();
  }
  scratch->MoveItemsTo(set);
  // The owner is set again because the items in the set have just been exchanged.
  set.SetOwner(set.m_Actor);
  if (used) *used += r.c.Pos();
  return true;
}
