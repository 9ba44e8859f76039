/*
 * Turns the text item files into in-memory records that other code looks up by name or index.
 * LoadItemTables clears the one shared ItemTables, then gives each file its own TextReader and the
 * matching Read method. A reader takes an entry column by column, resolves names against tables
 * already filled, and appends the entry only once it is wholly read and passes its checks, so a
 * bad entry costs only itself. The load order therefore matters: attachment types and calibres
 * come first, ammunition precedes magazines, and grenade data is poured into weapon and ammunition
 * records that must already exist.
 */
#include "items/ItemTables.h"

#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "items/InventoryNames.h"
#include "items/ItemFileReader.h"

namespace {

// The order of the ATT blocks of a weapon entry; the eighth is its magazines.
constexpr int kAttBlockPlaces[] = {apLaser, apLight, apScope, apBipod, apSilencer, apILauncher, apBayonet};
// Seven places plus the magazines. apStock has no block of its own, so a weapon's
// AllowedTypes[apStock] stays empty, though another place's block can still name Stock as blocked.
constexpr int kAttBlocks = 8;

struct NamedValue {
  const char* name;
  int value;
};

// The names share one flat space, whatever field they are meant for: "Pistol" gives wcPistol even
// where a place is expected. A new name must therefore differ from those already here. The enum
// values ahtGrenadeLauncherUsed, ahtNone and apNone have no name in this list.
constexpr NamedValue kItemConstants[] = {
    // Weapon classes.
    {"Pistol", wcPistol},
    {"SMG", wcSMG},
    {"Sniper", wcSniper},
    {"Shotgun", wcShotgun},
    {"Rifle", wcRifle},
    {"Machinegun", wcMachinegun},
    {"Grenade", wcGrenade},
    {"Launcher", wcLauncher},
    {"Other", wcOther},
    // Hands types.
    {"ahtFree", ahtFree},
    {"ahtKnife", ahtKnife},
    {"ahtGrenade", ahtGrenade},
    {"ahtPistol", ahtPistol},
    {"ahtRifle", ahtRifle},
    {"ahtShotgun", ahtShotgun},
    {"ahtBullPup", ahtBullPup},
    {"ahtMachineGun", ahtMachineGun},
    {"ahtILauncher", ahtILauncher},
    {"ahtGrenadeLauncher", ahtGrenadeLauncher},
    {"ahtItem", ahtItem},
    {"ahtMedikit", ahtMedikit},
    {"ahtRG", ahtRG},
    {"ahtBoltRifle", ahtBoltRifle},
    {"ahtAutoShotgun", ahtAutoShotgun},
    {"ahtTurtle", ahtTurtle},
    // Add-on places.
    {"Scope", apScope},
    {"Laser", apLaser},
    {"Light", apLight},
    {"Bipod", apBipod},
    {"Silencer", apSilencer},
    {"ILauncher", apILauncher},
    {"Stock", apStock},
    {"Bayonet", apBayonet},
    // Grenade types.
    {"HStdDefense", gtHStdDefense},
    {"HStdOffensive", gtHStdOffensive},
    {"HSmoke", gtHSmoke},
    {"HFlash", gtHFlash},
    {"LVHighExplosive", gtLVHighExplosive},
    {"LVAirBurst", gtLVAirBurst},
    {"LVFlare", gtLVFlare},
    {"LVSmoke", gtLVSmoke},
    {"RPG", gtRPG},
    // Mine types.
    {"Land", mtLand},
    {"RemoteActing", mtRemoteActing},
    {"String", mtString},
    {"Controlled", mtControlled},
    // Scope kinds.
    {"DayScope", skDayScope},
    {"Collimator", skCollimator},
    {"NightScope", skNightScope},
    // Armour kinds, materials and covers.
    {"Body", armBody},
    {"Head", armHead},
    {"Face", armFace},
    {"Slot", armSlot},
    {"Steel", amSteel},
    {"Titanium", amTitanium},
    {"Kevlar", amKevlar},
    {"Ceramics", amCeramics},
    {"Glass", amGlass},
    {"Full", acFull},
    {"Front", acFront},
    {"Back", acBack},
    {"Left", acLeft},
    {"Right", acRight},
    // Kinds of general items.
    {"MineController", 1},
    {"StringTemplate", 2},
    {"Barrel", 3},
    {"Toolkit", 4},
    {"Medikit", 5},
    {"CleaningKit", 6},
    {"CamoKit", 7},
    {"Tape", 8},
    {"Turtle", 9},
};

// Records sit behind unique_ptr, so a pointer to one stays good while its vector grows. Clear, or
// reading that table again, ends its life.
ItemTables g_tables;

// Checks a table's size before an entry joins it.
bool Room(ItemFileReader& in, std::size_t count, const char* what) {
  // The count is taken before the push, so with 256 as the limit a count of 255 still lets the
  // last entry in and 256 refuses the next. Callers ask only after reading the entry, which leaves
  // the reader at the start of the following one.
  if (count < std::size_t(kMaxTableEntries)) return true;
  in.Problem("more than %d %s; the entry is dropped", kMaxTableEntries, what);
  return false;
}

}  // namespace

// Each table reader calls this before its first value, because ReadTableFile makes a new
// TextReader for every file and the names belong to the reader they are defined in.
void DefineItemConstants(TextReader& reader) {
  DefinePocketKinds(reader);
  for (const NamedValue& c : kItemConstants) reader.DefineInt(c.name, c.value);
}

// A set bit in PlaceMask means the two places can be filled together, and a cleared bit means
// blocked. A place outside 0..7 gives false. An `other` outside the mask gives true, because Test
// answers false beyond its bytes: with 8 places the mask is one byte, so bit 8 already counts as
// blocked.
bool WeaponInfo::IsPlaceBlocked(int place, int other) const {
  if (place < 0 || place >= kAddonPlaceCount) return false;
  return !PlaceMask[place].Test(other);
}

ItemTables& Tables() { return g_tables; }

// Pointers and indexes taken from the tables earlier, WaveAmmo among them, must not be used after
// this.
void ItemTables::Clear() {
  for (auto& l : attachTypes) l.clear();
  calibres.clear();
  ammo.clear();
  clips.clear();
  weapons.clear();
  mines.clear();
  addons.clear();
  armour.clear();
}

// ---- Lookups ----

int ItemTables::AttachTypeIndex(int list, std::string_view name) const {
  // The bound is inclusive because list 8 holds the magazine types. An unknown name and a bad list
  // both give 0, which is also the index of the first type, so a caller cannot tell them apart.
  if (list < 0 || list > kAddonPlaceCount) return 0;
  const auto& l = attachTypes[list];
  // Searching from the end makes the later of two equal names win. The test comes before the
  // decrement, so an empty list ends at once instead of wrapping the unsigned index.
  for (std::size_t i = l.size(); i-- > 0;)
    if (l[i] == name) return int(i);
  return 0;
}

// Searches from the end, so the later of two equal names wins. An unknown name gives 0, the same
// id as the first calibre.
int ItemTables::GetCalibreId(std::string_view name) const {
  for (std::size_t i = calibres.size(); i-- > 0;)
    if (calibres[i] == name) return int(i);
  return 0;
}

// The text belongs to the calibre list and is valid only until that list changes.
const char* ItemTables::GetCalibreName(int id) const {
  if (id < 0 || std::size_t(id) >= calibres.size()) return nullptr;
  return calibres[std::size_t(id)].c_str();
}

// Several kinds may share a calibre; the first in file order wins. ReadClips relies on this for
// the default ammunition, so reordering the ammunition file can change what a magazine starts
// with.
const AmmoInfo* ItemTables::FindAmmoInfoByCalibre(int calibre) const {
  for (const auto& a : ammo)
    if (a->Calibre == calibre) return a.get();
  return nullptr;
}

const AmmoInfo* ItemTables::FindAmmoInfo(std::string_view name) const {
  for (const auto& a : ammo)
    if (a->Name == name) return a.get();
  return nullptr;
}

// The first of two equal names wins here, unlike the calibre and attachment-type lookups. While a
// file is being read, only entries already stored can be found, which the pairing of weapons and
// magazines depends on.
int ItemTables::FindWeaponIndex(std::string_view name) const {
  for (std::size_t i = 0; i < weapons.size(); ++i)
    if (weapons[i]->Name == name) return int(i);
  return -1;
}

const WeaponInfo* ItemTables::FindWeaponInfo(std::string_view name) const {
  const int i = FindWeaponIndex(name);
  return i < 0 ? nullptr : weapons[std::size_t(i)].get();
}

int ItemTables::FindClipIndex(std::string_view name) const {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i]->Name == name) return int(i);
  return -1;
}

int GetCalibreId(std::string_view name) { return g_tables.GetCalibreId(name); }
const char* GetCalibreName(int id) { return g_tables.GetCalibreName(id); }
const AmmoInfo* FindAmmoInfoByCalibre(int calibre) { return g_tables.FindAmmoInfoByCalibre(calibre); }

// ---- AttachTypes ----

int ItemTables::ReadAttachTypes(TextReader& r) {
  ItemFileReader in(r, "AttachTypes");
  DefineItemConstants(r);
  for (auto& l : attachTypes) l.clear();
  // Runs nine times, groups 0 to 8: the eight add-on places in AddonPlace order, then the magazine
  // types at kMagazineList.
  for (int group = 0; group <= kAddonPlaceCount; ++group) {
    if (in.Ended()) {
      in.Problem("the data ends before group %d of 9", group + 1);
      break;
    }
    in.Key("PLUG");
    r.SkipToken();  // the group's title
    const bool last = group == kAddonPlaceCount;
    for (;;) {
      if (in.Ended()) {
        in.Problem(last ? "END is missing" : "the data ends inside group %d", group + 1);
        return in.Problems();
      }
      // The word is only looked at, not taken, so the Key call at the top of the outer loop still
      // finds its PLUG. END closes the last group only; in an earlier group it would be read as a
      // type name.
      if (r.IsKeyword("PLUG", false) || (last && r.IsKeyword("END", false))) break;
      bool ok = true;
      std::string name = in.Name("attachment type", kMaxNameLength, ok);
      // A dropped name leaves no gap, so the names after it move down by one index. Weapons,
      // magazines and add-ons find their types by name afterwards, so they agree with the shifted
      // positions.
      if (!ok) continue;
      if (!Room(in, attachTypes[group].size(), "types in a group")) continue;
      attachTypes[group].push_back(std::move(name));
    }
  }
  return in.Problems();
}

// ---- CaliberInfo ----

int ItemTables::ReadCalibres(TextReader& r) {
  ItemFileReader in(r, "CaliberInfo");
  DefineItemConstants(r);
  calibres.clear();
  while (in.NextEntry()) {
    bool ok = true;
    std::string name = in.Name("calibre", kMaxNameLength, ok);
    if (ok && Room(in, calibres.size(), "calibres")) calibres.push_back(std::move(name));
  }
  return in.Problems();
}

// ---- AmmoInfo ----

int ItemTables::ReadAmmo(TextReader& r) {
  ItemFileReader in(r, "AmmoInfo");
  DefineItemConstants(r);
  ammo.clear();
  for (;;) {
    bool ok = true;
    auto a = std::make_unique<AmmoInfo>();
    if (!in.NextNamedEntry(a->Name, ok)) break;
    // The flag is separate from `ok` and is not looked at: trouble with the calibre name does not
    // drop the entry. A name not in the list ends as calibre 0.
    bool okCalibre = true;
    a->Calibre = GetCalibreId(in.Name("calibre", 1024, okCalibre));
    // These columns carry no keywords and are known only by their order, so the reads must stay in
    // file order. Adding or moving one shifts every value after it.
    a->BulletMass = in.Float();
    a->MuzzleSpeed = in.Float();
    a->SpeedLoss = in.Float();
    for (float& f : a->DamageFactors) f = in.Float();
    a->AmmoParamA = in.Float();
    a->ShotLoad = in.Float();
    a->AmmoParamB = in.Float();
    a->AmmoSound = in.Name("shot sound", kMaxNameLength, ok);
    a->ExtraModel1 = in.Model("casing model", ok);
    a->ExtraModel2 = in.Model("spent shell", ok);
    a->AmmoCode = in.Int();
    in.Key("ACTOR");
    a->Model = in.Model("model", ok);
    if (in.Optional("USEPREFIX")) a->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
    in.Key("IMAGE");
    a->Picture = in.Name("picture", kMaxNameLength, ok);
    in.Key("WEIGHT");
    a->Weight = in.Int();
    if (in.Optional("SHOTGUN")) {
      const int pellets = in.Int();
      // Held to 0..255: -3 becomes 0 and 300 becomes 255. Without a SHOTGUN part the record keeps
      // its default of 1 pellet.
      a->Pellets = pellets < 0 ? 0 : pellets > 255 ? 255 : pellets;
      a->Spread1 = in.Float() * kRadiansPerDegree;
      a->Spread2 = in.Float() * kRadiansPerDegree;
    }
    // Only an empty record is made here. Its presence marks the ammunition as a grenade, and
    // ReadGrenades later fills it.
    if (in.Optional("GRENADE")) a->Grenade = std::make_unique<GrenadeInfo>();
    // The check waits until the whole entry is read. Leaving at the first bad name would make the
    // remaining columns look like the next entry.
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    if (Room(in, ammo.size(), "ammunition kinds")) ammo.push_back(std::move(a));
  }
  return in.Problems();
}

// ---- ClipInfo ----

int ItemTables::ReadClips(TextReader& r) {
  ItemFileReader in(r, "ClipInfo");
  DefineItemConstants(r);
  clips.clear();
  while (in.NextEntry()) {
    const bool clip = r.IsKeyword("CLIP", true);
    const bool box = !clip && r.IsKeyword("BOX", true);
    if (!clip && !box) {
      // Not an entry: skip to the next one.
      in.Problem("'%.60s' is neither CLIP nor BOX; skipped up to the next entry", in.Peek().c_str());
      // At least one word is skipped before the test, so an unknown word cannot hold the loop in
      // place. The stopping word is left unread for the next pass.
      do r.SkipToken();
      while (!in.Ended() && !r.IsKeyword("CLIP", false) && !r.IsKeyword("BOX", false) && !r.IsKeyword("END", false));
      continue;
    }
    bool ok = true;
    auto c = std::make_unique<ClipInfo>();
    c->Name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(c->Name);
    // Kept aside until the entry is accepted, since the link needs this magazine's final index.
    std::string paired;
    if (clip) {
      bool okCalibre = true;
      c->Calibre = GetCalibreId(in.Name("calibre", 1024, okCalibre));
      bool okType = true;
      c->MagazineType = AttachTypeIndex(kMagazineList, in.Name("magazine type", 1024, okType));
      c->Capacity = in.Int();
      c->Weight = in.Int();
      paired = in.Name("taped pair", kMaxNameLength, ok);
      c->ForceDouble = in.Optional("ForceDouble");
      if (in.Optional("CHAIN")) c->ChainName = in.Name("belt link", kMaxNameLength, ok);
      c->ClipParam = in.Float();
      in.Key("ACTOR");
      c->Model = in.Model("model", ok);
      if (in.Optional("USEPREFIX")) c->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
      in.Key("IMAGE");
      c->Picture = in.Name("picture", kMaxNameLength, ok);
      // Without DEFAMMO the first ammunition of the same calibre is taken, so the ammunition table
      // must be loaded before this one. If there is none, the name stays empty.
      if (in.Optional("DEFAMMO")) {
        c->DefaultAmmo = in.Name("default ammunition", kMaxNameLength, ok);
      } else if (const AmmoInfo* a = FindAmmoInfoByCalibre(c->Calibre)) {
        c->DefaultAmmo = a->Name;
      }
    } else {
      c->IsBox = true;
      c->DefaultAmmo = in.Name("ammunition", kMaxNameLength, ok);
      // A box gives no calibre of its own; it takes that of its ammunition, or 0 when the
      // ammunition is unknown.
      const AmmoInfo* a = FindAmmoInfo(c->DefaultAmmo);
      c->Calibre = a ? a->Calibre : 0;
      c->MagazineType = AttachTypeIndex(kMagazineList, "AmmoBox");
      c->Capacity = in.Int();
      c->Model = in.Model("model", ok);
      c->Picture = in.Name("picture", kMaxNameLength, ok);
    }
    if (c->Capacity < 0) {
      in.Problem("a capacity below 0 reads as 0");
      c->Capacity = 0;
    }
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    // This must come before the linking below. An entry refused after linking would leave its pair
    // pointing at an index that a later entry takes or nobody fills.
    if (!Room(in, clips.size(), "magazines and boxes")) continue;
    if (!paired.empty()) {
      // The pair must stand earlier in the file, because only stored entries are found; otherwise
      // both links stay -1. clips.size() is the index this magazine gets from the push below. With
      // the pair at 4 and 9 entries stored, this one gets PairedClip 4 and clips[4] gets PairedBy
      // 9. If two magazines name the same pair, the later one keeps PairedBy.
      c->PairedClip = FindClipIndex(paired);
      if (c->PairedClip >= 0) clips[std::size_t(c->PairedClip)]->PairedBy = int(clips.size());
    }
    clips.push_back(std::move(c));
  }
  return in.Problems();
}

// ---- WeaponInfo ----

namespace {

// One ATT block's entries into the weapon (`block` is its position).
void ReadAttBlock(ItemFileReader& in, const ItemTables& t, WeaponInfo& w, int block) {
  // The block's position alone decides its place: block 0 is the laser, block 2 the scope, block 7
  // the magazines. The bit sets must already be sized by ReadWeapons, since setting a bit beyond
  // them does nothing.
  TextReader& r = in.r;
  r.SkipToken();  // the place's title, not read
  const int n = in.Int();
  const bool magazines = block == kAttBlocks - 1;
  const bool dropped = block >= kAttBlocks;
  if (dropped) in.Problem("more than %d ATT blocks; block %d is read and dropped", kAttBlocks, block + 1);
  // The order of the tests keeps kAttBlockPlaces, which has seven elements, from being indexed
  // with 7 or more. From block 8 on the list is -1: the words are still read, so the columns after
  // them line up, but nothing is stored.
  const int list = magazines ? kMagazineList : dropped ? -1 : kAttBlockPlaces[block];
  // A count of 0 or below reads no names, and the end of data stops a count that is too large.
  for (int i = 0; i < n && !in.Ended(); ++i) {
    bool ok = true;
    const std::string name = in.Name("attachment type", kMaxNameLength, ok);
    if (list >= 0) {
      const auto& types = t.attachTypes[list];
      BitSet& bits = magazines ? w.AllowedMagazines : w.AllowedTypes[list];
      bool known = false;
      // There is no early exit, so each position holding this name gets its bit. The later
      // position that AttachTypeIndex returns for equal names is then among them.
      for (std::size_t k = 0; k < types.size(); ++k)
        if (types[k] == name) {
          bits.Set(int(k));
          known = true;
        }
      if (!known) in.Problem("attachment type \"%.60s\" is not in its AttachTypes group", name.c_str());
    }
    if (magazines) continue;
    // Reads "blocks A and B and C" of any length. For "blocks Scope and Light" the first pass
    // takes "blocks" and 0, the second "and" and 2, and the third finds no "and" and stops. A bad
    // place is passed over with `continue`, so the places after it are still read.
    for (bool first = true;; first = false) {
      if (!(first ? in.Optional("blocks") : false) && !in.Optional("and")) break;
      const int k = in.Int();
      if (k < 0 || k >= kAddonPlaceCount) {
        in.Problem("a blocked place %d is outside 0..7 and is dropped", k);
        continue;
      }
      if (list < 0) continue;
      // Both directions are cleared, so IsPlaceBlocked gives the same answer whichever place is
      // asked about first. In the laser block, "blocks Scope" clears bit 0 of PlaceMask[1] and bit
      // 1 of PlaceMask[0]. The block holds for the whole place, not just for the attachment type
      // it was written after.
      w.PlaceMask[list].Clear(k);
      w.PlaceMask[k].Clear(list);
    }
  }
}

}  // namespace

int ItemTables::ReadWeapons(TextReader& r) {
  ItemFileReader in(r, "WeaponInfo");
  DefineItemConstants(r);
  weapons.clear();
  while (in.NextEntry()) {
    bool ok = true;
    auto w = std::make_unique<WeaponInfo>();
    in.Key("ITEM");
    w->Name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(w->Name);
    in.Key("Class");
    w->Class = in.Int();
    in.Key("Caliber");
    bool okCalibre = true;
    w->Caliber = GetCalibreId(in.Name("calibre", 1024, okCalibre));
    in.Key("Weight");
    w->Weight = in.Int();
    in.Key("PrepareTime");
    w->PrepareTime = in.Float();
    in.Key("SingleFireTime");
    w->SingleFireTime = in.Float();
    in.Key("BurstFireTime");
    w->BurstFireTime = in.Float();
    in.Key("SpeedModifier");
    w->SpeedModifier = in.Float();
    in.Key("Resource");
    w->Resource = in.Float();
    if (in.Optional("DirtResource")) w->DirtResource = in.Float();
    if (in.Optional("MisfireProb")) w->MisfireProb = in.Float();
    if (in.Optional("HeatCapacity")) w->HeatCapacity = in.Float();
    in.Key("Single");
    w->Single = in.Bool();
    in.Key("Burst");
    w->Burst = in.Bool();
    in.Key("CutOff");
    w->CutOff = in.Int();
    in.Key("BurstHitStart");
    w->BurstHitStart = in.Int();
    in.Key("MaxRange");
    w->MaxRange = in.Float();
    in.Key("EffectiveRange");
    w->EffectiveRange = in.Float();
    in.Key("RangeCurvature");
    w->RangeCurvature = in.Float();
    in.Key("Balance");
    w->Balance = in.Float();
    std::string unfold;
    const bool hasUnfold = in.Optional("Unfold");
    if (hasUnfold) unfold = in.Name("unfolded form", kMaxNameLength, ok);
    in.Key("ClipInSound");
    w->ClipInSound = in.Name("sound", kMaxNameLength, ok);
    in.Key("ClipOutSound");
    w->ClipOutSound = in.Name("sound", kMaxNameLength, ok);
    in.Key("ReLockSound");
    w->ReLockSound = in.Name("sound", kMaxNameLength, ok);
    in.Key("ShootSound");
    w->ShootSound = in.Name("sound", kMaxNameLength, ok);
    // Must run before the ATT blocks are read, and after AttachTypes is loaded, since the sizes
    // come from its groups. Sizes round up to whole bytes: 10 types give 16 bits. The place masks
    // start with every bit set, so nothing is blocked until a block says so.
    for (int p = 0; p < kAddonPlaceCount; ++p) {
      w->AllowedTypes[p] = BitSet(int(attachTypes[p].size()));
      w->PlaceMask[p] = BitSet(kAddonPlaceCount, true);
    }
    w->AllowedMagazines = BitSet(int(attachTypes[kMagazineList].size()));
    for (int block = 0; in.Optional("ATT"); ++block) ReadAttBlock(in, *this, *w, block);
    while (in.Optional("StdPlug")) {
      std::string plug = in.Name("standard add-on", kMaxNameLength, ok);
      // A name past the limit of six costs only itself; the weapon is kept.
      if (int(w->StdPlug.size()) < kMaxStdPlugs)
        w->StdPlug.push_back(std::move(plug));
      else
        in.Problem("more than %d StdPlug names; \"%.60s\" is dropped", kMaxStdPlugs, plug.c_str());
    }
    in.Key("ACTOR");
    w->Model = in.Model("model", ok);
    if (in.Optional("USEPREFIX")) w->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
    in.Key("IMAGE");
    w->Picture = in.Name("picture", kMaxNameLength, ok);
    if (in.Optional("HANDS")) w->HANDS = in.Int();
    // An empty record that marks the weapon as a grenade; ReadGrenades fills it only if it exists.
    if (w->Class == wcGrenade) w->Grenade = std::make_unique<GrenadeInfo>();
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    if (!Room(in, weapons.size(), "weapons")) continue;
    // The index this weapon gets from the push below, valid because no check can refuse the entry
    // from here on.
    const int self = int(weapons.size());
    if (hasUnfold) {
      // Finds only weapons stored earlier, so the unfolded form must come first in the file. With
      // that form at 3 and this weapon at 7, UnfoldTo becomes 3 here and weapons[3] gets
      // FoldedFrom 7. A name that is not found leaves both links at -1.
      const int other = FindWeaponIndex(unfold);
      if (other >= 0) {
        w->UnfoldTo = other;
        weapons[std::size_t(other)]->FoldedFrom = self;
      } else if (unfold == w->Name) {
        // A weapon that names itself is not in the table yet, so the lookup misses it and it is
        // linked to its own index here.
        w->UnfoldTo = w->FoldedFrom = self;
      }
    }
    weapons.push_back(std::move(w));
  }
  return in.Problems();
}

// ---- GrenadeInfo ----

int ItemTables::ReadGrenades(TextReader& r) {
  // No table is cleared or extended: the entries fill records that ReadWeapons and ReadAmmo made.
  // Reading either of those again would throw the filled records away.
  ItemFileReader in(r, "GrenadeInfo");
  DefineItemConstants(r);
  for (;;) {
    bool ok = true;
    std::string name;
    if (!in.NextNamedEntry(name, ok)) break;
    // A grenade weapon is tried first, then grenade ammunition of the same name. The lookups
    // return const records, but unique_ptr does not pass that on to what it owns, so the grenade
    // data can still be written.
    GrenadeInfo* target = nullptr;
    if (const WeaponInfo* w = FindWeaponInfo(name); w && w->Grenade)
      target = w->Grenade.get();
    else if (const AmmoInfo* a = FindAmmoInfo(name); a && a->Grenade)
      target = a->Grenade.get();
    // Filled apart from the target, so an entry that is dropped leaves the target as it was.
    GrenadeInfo g;
    g.GrenadeType = in.Int();
    g.GrenadeText1 = in.Name("first text", kMaxLongTextLength, ok);
    g.GrenadeText2 = in.Name("second text", kMaxLongTextLength, ok);
    g.GrenadeInt = in.Int();
    // Seconds in the file become milliseconds: 3.5 is stored as 3500.
    g.GrenadeValue1 = in.Float() * 1000.0f;
    g.GrenadeValue2 = in.Float();
    for (float& f : g.GrenadeParams) f = in.Float();
    if (in.Optional("WaveAmmo")) {
      bool okWave = true;
      // Points into the ammunition table, so it lasts only as long as that record. An unknown name
      // gives null and does not drop the entry.
      g.WaveAmmo = FindAmmoInfo(in.Name("wave ammunition", 1024, okWave));
    }
    if (!target) {
      // Read into nothing: the name is no grenade weapon or grenade ammunition.
      in.Problem("no grenade weapon or grenade ammunition has this name; the entry is dropped");
      continue;
    }
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    *target = std::move(g);
  }
  return in.Problems();
}

// ---- MineInfo ----

int ItemTables::ReadMines(TextReader& r) {
  ItemFileReader in(r, "MineInfo");
  DefineItemConstants(r);
  mines.clear();
  while (in.Optional("Mine")) {
    bool ok = true;
    auto m = std::make_unique<MineInfo>();
    m->Name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(m->Name);
    in.Key("Type");
    m->Type = in.Int();
    in.Key("Hidden");
    m->Hidden = in.Bool();
    in.Key("ActivationTime");
    m->ActivationTime = in.Float();
    in.Key("ActionSound");
    std::string action = in.Name("sound", kMaxLongTextLength, ok);
    // The sound has to be read for every type to keep the columns in step, but a String mine does
    // not keep it. Type must be known by this point.
    if (m->Type != mtString) m->ActionSound = std::move(action);
    in.Key("LayingSound");
    m->LayingSound = in.Name("sound", kMaxLongTextLength, ok);
    in.Key("ClearingSound");
    m->ClearingSound = in.Name("sound", kMaxLongTextLength, ok);
    in.Key("ArmRadius");
    m->ArmRadius = in.Float();
    if (in.Optional("MaxStringLength")) m->MaxStringLength = in.Float();
    in.Key("BurstAngle");
    // The file gives degrees: 90 is stored as about 1.57.
    m->BurstAngle = in.Float() * kRadiansPerDegree;
    in.Key("ShiversCount");
    m->ShiversCount = in.Int();
    in.Key("ShiversMass");
    m->ShiversMass = in.Float() * 1000.0f;
    in.Key("ShiversDist");
    m->ShiversDist = in.Float();
    in.Key("ExplWaveDist");
    m->ExplWaveDist = in.Float();
    in.Key("ExplForce");
    m->ExplForce = in.Float();
    if (in.Optional("ACTOR")) m->Model = in.Model("model", ok);
    if (in.Optional("USEPREFIX")) m->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
    if (in.Optional("IMAGE")) m->Picture = in.Name("picture", kMaxNameLength, ok);
    if (in.Optional("WEIGHT")) m->Weight = in.Int();
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    if (Room(in, mines.size(), "mines")) mines.push_back(std::move(m));
  }
  // The list ends at the first word that is not Mine. Anything but END there is a cut or shifted
  // file (a lost quote pairs the wrong quotes): say where it stopped, or the mines just vanish.
  in.SetEntry({});
  std::string stop = in.Peek();
  if (stop.empty()) {
    // Cut before its END, as the other tables say; a cut in the first lines loses every mine.
    in.Problem("END is missing after %zu mines", mines.size());
  } else if (stop != "END") {
    // The word may be any stretch of a damaged file, so it is cut to 40 characters and bytes
    // outside printable ASCII become '?', which keeps the log entry short and on one line.
    if (stop.size() > 40) stop.resize(40);
    for (char& c : stop)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    LogMessage(5, "MineInfo: the list stops at '%s' after %zu mines; the rest is not read", stop.c_str(), mines.size());
  }
  return in.Problems();
}

// ---- AddonInfo ----

int ItemTables::ReadAddons(TextReader& r) {
  ItemFileReader in(r, "AddonInfo");
  DefineItemConstants(r);
  addons.clear();
  for (;;) {
    // Drops the previous add-on's name before looking for the next one, so a missing end is not
    // reported under it.
    in.SetEntry({});
    if (!in.Optional("Addon")) {
      if (in.Ended()) in.Problem("the entry Addon \"END\" is missing");
      break;
    }
    bool ok = true;
    auto a = std::make_unique<AddonInfo>();
    a->Name = in.Name("name", kMaxNameLength, ok);
    // The list ends with an entry named END, which has no further columns, so this test must come
    // before any of them is read.
    if (a->Name == "END") break;
    in.SetEntry(a->Name);
    a->Place = in.Int();
    bool okType = true;
    const std::string type = in.Name("attachment type", 1024, okType);
    if (a->Place < 0 || a->Place >= kAddonPlaceCount) {
      in.Problem("place %d is outside 0..7", a->Place);
      // Reading goes on with the bad place, which falls to the default case below, and the entry
      // is dropped at the end. The place must be checked before it serves as a list number,
      // because AttachTypeIndex would accept 8 as the magazine list.
      ok = false;
    } else {
      a->AttachType = AttachTypeIndex(a->Place, type);
    }
    in.Key("Sound");
    a->AddonSound1 = in.Name("sound", kMaxLongTextLength, ok);
    a->AddonSound2 = in.Name("sound", kMaxLongTextLength, ok);
    // The place decides which columns follow, so each case must take exactly the words its kind of
    // add-on has in the file. Bipod, Stock and Bayonet have none.
    switch (a->Place) {
      case apScope:
        in.Key("Type");
        a->ScopeKind = in.Int();
        // A collimator has one distance and no view columns. It is kept in the laser's field, with
        // the laser marked not visible.
        if (a->ScopeKind == skCollimator) {
          in.Key("Distance");
          a->LaserDistance = in.Float();
          a->LaserVisible = false;
        } else {
          in.Key("ViewAngle");
          a->ViewAngle = in.Float();
          in.Key("Distance");
          a->Distance = in.Float();
          in.Key("ShadowImpact");
          a->ShadowImpact = in.Float();
          if (in.Optional("BlocksAiming")) a->BlocksAiming = in.Bool();
        }
        break;
      case apLaser:
        in.Key("Distance");
        a->LaserDistance = in.Float();
        in.Key("Visible");
        a->LaserVisible = in.Bool();
        break;
      case apLight:
        in.Key("Distance");
        a->LightDistance = in.Float();
        in.Key("Visible");
        a->LightVisible = in.Bool();
        break;
      case apSilencer:
        in.Key("SingleUse");
        a->SingleUse = in.Bool();
        in.Key("SilencingValue");
        a->SilencingValue = in.Float();
        break;
      case apILauncher: {
        if (in.Optional("ShootSound")) a->LauncherSound = in.Name("sound", kMaxLongTextLength, ok);
        in.Key("GrenadeType");
        bool okCalibre = true;
        // This column holds a calibre name and is stored as a calibre id, not as a GrenadeType
        // value. An unknown name gives 0.
        a->GrenadeType = GetCalibreId(in.Name("calibre", 1024, okCalibre));
        if (in.Optional("GrenadeCount")) a->GrenadeCount = in.Int();
        if (in.Optional("IsLauncher")) a->IsLauncher = in.Bool();
        break;
      }
      default:
        break;
    }
    in.Key("ACTOR");
    a->Model = in.Model("model", ok);
    if (in.Optional("USEPREFIX")) a->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
    in.Key("IMAGE");
    a->Picture = in.Name("picture", kMaxNameLength, ok);
    in.Key("WEIGHT");
    a->Weight = in.Int();
    if (in.Optional("Resource")) a->Resource = in.Float();
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    if (Room(in, addons.size(), "add-ons")) addons.push_back(std::move(a));
  }
  return in.Problems();
}

// ---- ArmourInfo ----

int ItemTables::ReadArmour(TextReader& r) {
  ItemFileReader in(r, "ArmourInfo");
  DefineItemConstants(r);
  armour.clear();
  for (;;) {
    bool ok = true;
    auto a = std::make_unique<ArmourInfo>();
    if (!in.NextNamedEntry(a->Name, ok)) break;
    a->Kind = in.Int();
    // An armour plate has exactly one zone and no count column in the file; reading a count for it
    // would swallow the zone's first value.
    int zones = a->Kind == armSlot ? 1 : in.Int();
    if (zones < 0) {
      in.Problem("a zone count below 0 reads as 0");
      zones = 0;
    }
    // The end of data stops a count that is too large.
    for (int z = 0; z < zones && !in.Ended(); ++z) {
      ArmourZone zone;
      // One column fills both, so a zone starts at its full value.
      zone.Value = zone.MaxValue = in.Float();
      zone.Material = in.Int();
      if (in.Optional("Covers")) zone.Covers = in.Int();
      if (in.Optional("Slots")) zone.Slots = in.Int();
      for (float& f : zone.ZoneParams) f = in.Float();
      if (z < kMaxArmourZones)
        a->Zones[z] = zone;
      else
        in.Problem("more than %d zones; zone %d is read and dropped", kMaxArmourZones, z + 1);
    }
    // Zones past the fifth were read but not stored, so a file count of 7 gives 5 here and keeps
    // users of the count inside the Zones array.
    a->ZoneCount = zones < kMaxArmourZones ? zones : kMaxArmourZones;
    if (in.Optional("ACTOR")) a->Model = in.Model("model", ok);
    if (in.Optional("USEPREFIX")) a->PictureSuffix = in.Name("picture suffix", kMaxNameLength, ok);
    if (in.Optional("IMAGE")) a->Picture = in.Name("picture", kMaxNameLength, ok);
    if (in.Optional("WEIGHT")) a->Weight = in.Int();
    // Tested only after the whole entry is read, so that the next entry starts in the right place.
    if (a->Kind < armBody || a->Kind > armSlot) {
      in.Problem("kind %d is none of Body, Head, Face, Slot", a->Kind);
      ok = false;
    }
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    if (Room(in, armour.size(), "armour kinds")) armour.push_back(std::move(a));
  }
  return in.Problems();
}

// ---- Loading ----

namespace {

// A file that cannot be opened counts as one problem and leaves its table empty; the other files
// are still read.
int ReadTableFile(const char* path, int (ItemTables::*read)(TextReader&)) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "Item table %s cannot be read", path);
    return 1;
  }
  return (g_tables.*read)(r);
}

}  // namespace

int LoadItemTables() {
  // Clearing everything first means a missing file leaves an empty table, not the entries of an
  // earlier load.
  g_tables.Clear();
  int problems = 0;
  // The order is part of the logic. Clips, weapons and add-ons look up attachment types and
  // calibres; ammunition needs calibres; clips need ammunition for their defaults; grenades need
  // both weapons and ammunition. Mines and armour look up nothing in the other tables.
  problems += ReadTableFile("INI\\Items\\AttachTypes.", &ItemTables::ReadAttachTypes);
  problems += ReadTableFile("INI\\Items\\CaliberInfo.", &ItemTables::ReadCalibres);
  problems += ReadTableFile("INI\\Items\\AmmoInfo.", &ItemTables::ReadAmmo);
  problems += ReadTableFile("INI\\Items\\ClipInfo.", &ItemTables::ReadClips);
  problems += ReadTableFile("INI\\Items\\WeaponInfo.", &ItemTables::ReadWeapons);
  problems += ReadTableFile("INI\\Items\\GrenadeInfo.", &ItemTables::ReadGrenades);
  problems += ReadTableFile("INI\\Items\\MineInfo.", &ItemTables::ReadMines);
  problems += ReadTableFile("INI\\Items\\AddonInfo.", &ItemTables::ReadAddons);
  problems += ReadTableFile("INI\\Items\\ArmourInfo.", &ItemTables::ReadArmour);
  return problems;
}

// Empties every table, not just the weapons. The lookups can still be called afterwards and answer
// as for an unknown name.
void FreeWeaponInfos() { g_tables.Clear(); }
