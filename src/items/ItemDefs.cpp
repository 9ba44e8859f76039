/*
 * Builds and serves the single table of item definitions that items point to. BuildItemDefs
 * empties the table, reads the stuff and key item files, adds a definition for each record of the
 * weapon, armour, ammo, clip, add-on and mine tables, then lets the later files decorate those
 * definitions by looking them up by name. So the item tables must be filled before the build, and
 * definitions must exist before texts, bones, model map, rotations or flash values are read. Cell
 * sizes come last in their own chain: screen size, loaded picture, then cell count. The readers
 * return a count of problems and carry on past a bad entry where they can.
 */
#include "items/ItemDefs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "items/ItemFileReader.h"
#include "items/ItemHooks.h"
#include "items/ItemModels.h"
#include "models/ModelRef.h"
#include "platform/text/Encoding.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace {

// The position of a name here is its bit in ItemDef::ModelPoints: ReadItemBones sets the bit by
// this index and GetAddonPointName tests it by the mp constants. The order must therefore match
// those constants.
const char* const kPointNames[kModelPointCount] = {"FLASH", "LAUNCHER", "OPTIC",    "LASER", "BAYONET",
                                                   "BIPOD", "TL",       "LASER_TL", "BUCK"};

// Slot 0 has no picture, which is why the loading loop in BuildItemDefs starts at 1.
const char* const kClassPictures[10] = {
    nullptr,           "bmp\\Blade.sqb", "bmp\\Grenade.sqb", "bmp\\Launcher.sqb", "bmp\\Machinegun.sqb",
    "bmp\\Pistol.sqb", "bmp\\Rifle.sqb", "bmp\\Shotgun.sqb", "bmp\\SMG.sqb",      "bmp\\Sniper.sqb"};

ItemDefTable g_defs;

// The text without its last four characters (the extension) and `suffix`, then `ext`.
std::string WithSuffix(const std::string& name, const std::string& suffix, const char* ext) {
  // With name "Rifle.act", suffix "_s" and ext ".act" the result is "Rifle_s.act". A name of four
  // characters or fewer contributes nothing, which also keeps the subtraction from wrapping
  // around.
  return name.substr(0, name.size() > 4 ? name.size() - 4 : 0) + suffix + ext;
}

// Null is a normal result, for an empty name or while no texture cache is open. ComputeCellSize
// then leaves the definition's cell fields as they were.
Texture* LoadItemPicture(const std::string& name) {
  if (name.empty() || !TextureCache::IsOpen()) return nullptr;
  return LoadBmpTexture(name, "Items\\");
}

// A language written with or without quotes.
std::string ReadLanguage(TextReader& r) {
  // The token is only looked at to choose the reading method; the rewind lets the chosen call read
  // it from its start.
  std::string t = r.PeekToken();
  r.Rewind();
  if (!t.empty() && t[0] == '"') return r.ReadQuoted();
  return r.ReadToken();
}

}  // namespace

// The comparison is exact and the names are upper case, so callers convert first, as ReadItemBones
// does. An unknown name gives -1, which must not reach ModelPoints.
int GetAddonPointIndex(std::string_view name) {
  for (int i = 0; i < kModelPointCount; ++i)
    if (name == kPointNames[i]) return i;
  return -1;
}

// Rounds a picture up to whole cells and centres it in them. With cells of 23, a width of 50 fills
// two cells and leaves 4, so it takes 3 cells; the spare 69 - 50 = 19 is halved and cut to an
// offset of 9. A width of 46 takes exactly 2 cells with offset 0.
CellLayout ComputeCellLayout(float displayWidth, float displayHeight, float cellWidth, float cellHeight) {
  CellLayout c;
  // Written as a negated test so that NaN is refused along with zero and negative sizes, before
  // any division by the cell size.
  if (!(cellWidth > 0) || !(cellHeight > 0)) return c;
  // Fractions of a pixel are dropped first, so a width of 46.9 still fits 2 cells of 23 and does
  // not open a third.
  const float w = std::trunc(displayWidth), h = std::trunc(displayHeight);
  auto cells = [](float size, float cell) {
    if (!(size > 0)) return 0;
    int n = int(size / cell);
    // A size on a multiple of the cell keeps its count, even after rounding.
    if (size - float(n) * cell > cell * 0.001f) ++n;
    return n;
  };
  c.cellsX = cells(w, cellWidth);
  c.cellsY = cells(h, cellHeight);
  c.offsetX = int((float(c.cellsX) * cellWidth - w) / 2);
  c.offsetY = int((float(c.cellsY) * cellHeight - h) / 2);
  return c;
}

std::uint32_t item_sizes::epoch = 1;

// ---- ItemDef ----

const GrenadeInfo* ItemDef::Grenade() const {
  // A weapon answers with its own record even when that is null; the ammo record is asked only
  // when the definition is no weapon.
  if (const WeaponInfo* w = Weapon()) return w->Grenade.get();
  if (const AmmoInfo* a = Ammo()) return a->Grenade.get();
  return nullptr;
}

// Main and alternative picture write the same four fields, so the last call decides which size the
// definition has. The result depends on the table's cell size at the time of the call.
void ItemDef::ComputeCellSize(bool alt) {
  const Texture* pic = GetPicture(alt);
  if (!pic) return;
  const CellLayout c = ComputeCellLayout(pic->displayWidth, pic->displayHeight, g_defs.cellWidth, g_defs.cellHeight);
  CellsX = c.cellsX;
  CellsY = c.cellsY;
  CellOffsetX = c.offsetX;
  CellOffsetY = c.offsetY;
  ItemSizesChanged();
}

// Gives the bone name at which an add-on of that place sits, or null when the model has no such
// point. Laser and light each prefer their own point and fall back to the combined one: a model
// with only LASER_TL returns that same name for both places.
const char* ItemDef::GetAddonPointName(int place) const {
  auto has = [this](int point) { return ModelPoints.Test(point); };
  switch (place) {
    case apScope:
      return has(mpOptic) ? "OPTIC" : nullptr;
    case apLaser:
      return has(mpLaser) ? "LASER" : has(mpLaserTL) ? "LASER_TL" : nullptr;
    case apLight:
      return has(mpTL) ? "TL" : has(mpLaserTL) ? "LASER_TL" : nullptr;
    case apBipod:
      return has(mpBipod) ? "BIPOD" : nullptr;
    case apSilencer:
      return has(mpFlash) ? "FLASH" : nullptr;
    case apILauncher:
      return has(mpLauncher) ? "LAUNCHER" : nullptr;
    case apStock:
      return has(mpBuck) ? "BUCK" : nullptr;
    case apBayonet:
      return has(mpBayonet) ? "BAYONET" : nullptr;
    default:
      return nullptr;
  }
}

// ---- The table ----

ItemDefTable::ItemDefTable() = default;

ItemDefTable::~ItemDefTable() = default;

// Deletes the definitions, so every ItemDef pointer taken earlier dangles afterwards, including
// the This of living items. The new generation number marks the change of contents.
void ItemDefTable::Clear() {
  defs.clear();
  // With this slot taken, the first added definition gets index 1 and 0 can mean "none", as it
  // does for stringMineDef.
  defs.emplace_back();  // index 0 stays empty
  ++generation;
  for (auto& list : modelMap)
    for (auto& slot : list) slot = nullptr;
  stringMineDef = 0;
  full_ = false;
  byName_.clear();
  healthColPicture = energyColPicture = woundColPicture = nullptr;
  for (auto& p : classPictures) p = nullptr;
  ItemSizesChanged();
}

// emplace leaves an existing key alone, so a later duplicate stays reachable by index but not by
// name. Since BuildItemDefs adds stuff first, then key items, then the table records, an earlier
// group wins a shared name.
void ItemDefTable::IndexName(const ItemDef* def) {
  // The first definition of a name is the one found.
  byName_.emplace(def->Name, const_cast<ItemDef*>(def));
}

// Appends a definition whose index is its position in the table. The info record is only pointed
// to, so its owner must keep it alive and at the same address as long as the definition. Returns
// null once the table is full, which callers have to check.
ItemDef* ItemDefTable::Add(int family, std::string name, const void* info) {
  // A table never built, or emptied by FreeItemDefs, lacks even the empty slot 0; Clear puts it
  // back so that no real definition gets index 0.
  if (defs.empty()) Clear();
  if (int(defs.size()) >= kMaxItemDefs) {
    // Only the first refusal is logged; full_ silences the rest until the next Clear. The limit
    // counts the empty slot, hence one less in the message.
    if (!full_)
      LogMessage(5, "More than %d item definitions: \"%s\" and the rest are refused", kMaxItemDefs - 1, name.c_str());
    full_ = true;
    return nullptr;
  }
  auto d = std::make_unique<ItemDef>();
  d->Index = int(defs.size());
  d->Family = family;
  d->Name = std::move(name);
  d->DisplayName = d->Name;
  d->Info = info;
  ItemDef* raw = d.get();
  // The table holds owning pointers, so the definitions keep their addresses when the vector
  // grows, and the raw pointer stays good for the name index and the caller.
  defs.push_back(std::move(d));
  IndexName(raw);
  return raw;
}

ItemDef* ItemDefTable::Find(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Searches the whole table by address, so its cost grows with the number of definitions. Two
// records with equal contents are still different here.
ItemDef* ItemDefTable::FindByInfo(const void* info) const {
  if (!info) return nullptr;
  for (const auto& d : defs)
    if (d && d->Info == info) return d.get();
  return nullptr;
}

// A 64-bit FNV-1a hash over index, family and name of each definition in table order. Changes to
// weights, pictures or other data do not alter it; a renamed, inserted or reordered definition
// does.
std::uint64_t ItemDefTable::Hash() const {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const auto& d : defs) {
    if (!d) continue;
    const std::int32_t fields[2] = {d->Index, d->Family};
    mix(fields, sizeof fields);
    mix(d->Name.data(), d->Name.size());
    // Mixes in the literal's terminating zero byte, so the end of a name is marked and cannot run
    // into the fields of the next definition.
    mix("", 1);
  }
  return h;
}

// ---- Items and KeyItems ----

int ItemDefTable::ReadStuff(TextReader& r, const ItemTables& t, bool keyItems) {
  ItemFileReader in(r, keyItems ? "KeyItems" : "Items");
  DefineItemConstants(r);
  while (in.NextEntry()) {
    bool ok = true;
    auto s = std::make_unique<StuffInfo>();
    // ok gathers the failures of the name, picture and model. The entry is still read to its end,
    // weight included, before it is dropped, so the reader stands at the next entry.
    s->Name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(s->Name);
    if (!keyItems) s->StuffKind = in.Int();
    const int pocketKind = in.Int();
    s->Picture = in.Name("picture", kMaxNameLength, ok);
    s->Model = in.Model("model", ok);
    if (!keyItems) {
      switch (s->StuffKind) {
        case skBarrel:
        case skToolkit:
          // Each weapon is inserted at the front, so ForWeapons holds the reverse of the file's
          // order. An unknown weapon is reported and left out, but the item itself is kept.
          while (in.Optional("FOR")) {
            bool okWeapon = true;
            const std::string weapon = in.Name("weapon", 1024, okWeapon);
            if (const WeaponInfo* w = t.FindWeaponInfo(weapon))
              s->ForWeapons.insert(s->ForWeapons.begin(), w);
            else
              in.Problem("FOR names \"%.60s\", which is no weapon", weapon.c_str());
          }
          break;
        case skMedikit:
          if (in.Optional("Speed")) s->Speed = in.Float();
          if (in.Optional("Energy")) s->Energy = in.Float();
          if (in.Optional("ADuration")) s->ADuration = in.Float();
          if (in.Optional("Usages")) s->Usages = in.Float();
          if (in.Optional("HealsDamages")) s->HealsDamages = true;
          break;
        case skCleaningKit:
        case skCamoKit:
        case skTape:
          if (in.Optional("Usages")) s->Usages = in.Float();
          break;
        default:
          break;
      }
    }
    s->Weight = int(in.Float());
    if (!ok) {
      in.Problem("the entry is dropped");
      continue;
    }
    // The definition gets the record's address before it owns the record. If Add refuses, s still
    // owns it and frees it on the next turn of the loop; otherwise the move into ownStuff_ keeps
    // the address, so Info stays valid.
    ItemDef* d = Add(keyItems ? ifKeyItem : ifStuff, s->Name, s.get());
    if (!d) continue;
    d->PocketKind = pocketKind;
    d->PictureName = s->Picture;
    d->ModelName = s->Model;
    d->Weight = s->Weight;
    d->HandsType = s->StuffKind == skTurtle ? ahtTurtle : ahtItem;
    d->AltHandsType = ahtNone;
    d->ownStuff_ = std::move(s);
  }
  return in.Problems();
}

// ---- Definitions of the table records ----

void ItemDefTable::AddFamilyDefs(const ItemTables& t) {
  auto common = [](ItemDef* d, const std::string& model, const std::string& suffix, const std::string& picture,
                   int weight) {
    d->ModelName = model;
    d->Weight = weight;
    d->PictureName = picture;
    // Only a record with a suffix gets alternative names, derived from the main ones: the model
    // always, the picture only if there is a main picture.
    if (!suffix.empty()) {
      d->AltModelName = WithSuffix(model, suffix, ".act");
      if (!picture.empty()) d->AltPictureName = WithSuffix(picture, suffix, ".sqb");
    }
    d->PocketKind = 0;
  };
  for (const auto& w : t.weapons)
    if (ItemDef* d = Add(ifWeapon, w->Name, w.get())) {
      common(d, w->Model, w->PictureSuffix, w->Picture, w->Weight);
      d->HandsType = w->HANDS;
      d->AltHandsType = w->HANDS == ahtGrenadeLauncher ? ahtGrenadeLauncherUsed : ahtNone;
    }
  // An armour record carries its own family in Kind, so this one table yields definitions of
  // whatever families its records name.
  for (const auto& a : t.armour)
    if (ItemDef* d = Add(a->Kind, a->Name, a.get())) common(d, a->Model, a->PictureSuffix, a->Picture, a->Weight);
  for (const auto& a : t.ammo)
    if (ItemDef* d = Add(ifAmmo, a->Name, a.get())) common(d, a->Model, a->PictureSuffix, a->Picture, a->Weight);
  for (const auto& c : t.clips)
    if (ItemDef* d = Add(ifClip, c->Name, c.get())) common(d, c->Model, c->PictureSuffix, c->Picture, c->Weight);
  for (const auto& a : t.addons)
    if (ItemDef* d = Add(ifAddon, a->Name, a.get())) {
      common(d, a->Model, a->PictureSuffix, a->Picture, a->Weight);
      d->HandsType = a->Place == apBayonet ? ahtKnife : ahtItem;
    }
  for (const auto& m : t.mines)
    if (ItemDef* d = Add(ifMine, m->Name, m.get())) {
      common(d, m->Model, m->PictureSuffix, m->Picture, m->Weight);
      // With several string mines the last one added is remembered.
      if (m->Type == mtString) stringMineDef = d->Index;
    }
}

// ---- ItemInfo ----

int ItemDefTable::ReadItemInfo(TextReader& r, std::string_view language) {
  ItemFileReader in(r, "ItemInfo");
  while (!in.Ended()) {
    in.SetEntry({});
    in.Key("ITEM");
    bool ok = true;
    const std::string name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(name);
    const std::string lang = ReadLanguage(r);
    ItemDef* d = Find(name);
    // Blocks in other languages are read through to END as well, with their lines thrown away,
    // because that is how the reader reaches the next ITEM.
    const bool take = lang == language;
    if (take && !d) in.Problem("no item has this name; its text is skipped");
    std::string realName;
    if (take && in.Optional("RealName")) realName = in.Name("shown name", 1024, ok);
    std::vector<std::string> lines;
    while (!in.Ended() && !r.IsKeyword("END", false)) {
      std::string line = r.ReadLineAnyEnd();
      if (take) lines.push_back("      " + line);
    }
    // Data ending inside a block stops the reading before anything is stored, so a cut-off text
    // never reaches its definition.
    if (in.Ended()) {
      in.Problem("END is missing");
      break;
    }
    in.Key("END");
    if (!take || !d) continue;
    // Lines are appended, so a second block for the same item and language extends the
    // description, while its RealName replaces the earlier one.
    for (auto& l : lines) d->Description.push_back(std::move(l));
    if (!realName.empty()) d->DisplayName = realName;
  }
  return in.Problems();
}

// ---- ItemBones ----

int ItemDefTable::ReadItemBones(TextReader& r) {
  ItemFileReader in(r, "ItemBones.ini");
  while (in.NextEntry()) {
    in.Key("ITEM");
    bool ok = true;
    const std::string name = in.Name("name", kMaxNameLength, ok);
    in.SetEntry(name);
    in.Key("BONES");
    ItemDef* d = Find(name);
    if (!d) in.Problem("no item has this name; its points are skipped");
    // A list of points may end with END or directly with the next ITEM. Unknown point names are
    // passed over without a report, and points already set stay set.
    while (!in.Ended() && !r.IsKeyword("END", false) && !r.IsKeyword("ITEM", false)) {
      std::string point = r.ReadQuoted();
      point = plat::text::AsciiUpper(point);
      const int index = GetAddonPointIndex(point);
      if (d && index >= 0) d->ModelPoints.Set(index);
    }
  }
  return in.Problems();
}

// ---- ModelMap ----

int ItemDefTable::ReadModelMap(TextReader& r) {
  // Each word closes one list and so opens the next; BodyArmour, read before the loop, opens the
  // first. The order fixes which index of modelMap a list gets.
  static const char* const kEnds[kModelMapLists] = {"HeadArmour", "Vest", "Belt", "BackPack", "PNV", "END"};
  ItemFileReader in(r, "ModelMap");
  DefineItemConstants(r);
  in.Key("BodyArmour");
  for (int list = 0; list < kModelMapLists; ++list) {
    // Slot 0 is never filled and keeps the null from Clear.
    int slot = 1;
    for (;;) {
      if (in.Ended()) {
        in.Problem("the data ends before %s", kEnds[list]);
        return in.Problems();
      }
      if (r.IsKeyword(kEnds[list], true)) break;
      bool ok = true;
      const std::string name = in.Name("name", kMaxNameLength, ok);
      // The surplus name has been read already, so the loop moves on to the closing word and the
      // following lists are still read properly.
      if (slot >= kModelMapSlots) {
        in.Problem("more than %d names before %s: \"%.60s\" is refused", kModelMapSlots - 1, kEnds[list], name.c_str());
        continue;
      }
      ItemDef* d = Find(name);
      if (!d) in.Problem("\"%.60s\" is no item; its slot stays empty", name.c_str());
      // An unknown name stores null but uses up its slot, so the names after it keep the numbers
      // the file gives them.
      modelMap[list][slot++] = d;
    }
  }
  return in.Problems();
}

// ---- ItemsRotation ----

int ItemDefTable::ReadRotations(TextReader& r) {
  ItemFileReader in(r, "ItemsRotation");
  while (!in.Ended() && !r.IsKeyword("END", false)) {
    bool ok = true;
    const std::string name = in.Name("name", 1024, ok);
    // The file gives degrees and the definition keeps radians: 90 becomes about 1.571. An axis
    // that is not named keeps the default of Vec3.
    Vec3 angles;
    if (in.Optional("X")) angles.x = in.Float() * kRadiansPerDegree;
    if (in.Optional("Y")) angles.y = in.Float() * kRadiansPerDegree;
    if (in.Optional("Z")) angles.z = in.Float() * kRadiansPerDegree;
    if (ItemDef* d = Find(name))
      d->GroundRotation = angles;
    else
      in.Problem("\"%.60s\" is no item", name.c_str());
  }
  return in.Problems();
}

// ---- FlashParam.ini ----

int ItemDefTable::ReadFlashParams(TextReader& r, ItemTables& t) {
  ItemFileReader in(r, "FlashParam.ini");
  while (!in.Ended() && !r.IsKeyword("END", false)) {
    bool ok = true;
    const std::string name = in.Name("weapon", 1024, ok);
    const ItemDef* d = Find(name);
    if (!d || !d->Weapon()) {
      // Its numbers are passed over by the next name's search for a quote.
      in.Problem("\"%.60s\" is no weapon", name.c_str());
      continue;
    }
    // The definition hands out its record as const, so the writable one is found by comparing
    // addresses in the tables.
    WeaponInfo* w = nullptr;
    for (auto& record : t.weapons)
      if (record.get() == d->Weapon()) w = record.get();
    if (!w) continue;
    w->FlashKind = in.Int();
    w->FlashParam1 = in.Float();
    w->FlashParam2 = in.Float();
  }
  return in.Problems();
}

// ---- Pictures and cells ----

void ItemDefTable::LoadPictures() {
  for (auto& d : defs) {
    if (!d) continue;
    d->Picture = LoadItemPicture(d->PictureName);
    d->AltPicture = LoadItemPicture(d->AltPictureName);
  }
  ItemSizesChanged();
}

void ItemDefTable::ComputeCells() {
  // Only the main picture counts here. Pictures must be loaded and the cell size set before this
  // runs.
  for (auto& d : defs)
    if (d) d->ComputeCellSize(false);
}

// ---- The game's table ----

ItemDefTable& ItemDefs() { return g_defs; }

void UpdateCellSize() {
  // A cell is 23 by 23 on an 800 by 600 screen and scales by each axis on its own: 1600 by 1200
  // gives 46 by 46, 1280 by 720 gives 36.8 by 27.6.
  SetItemCellSize(23.0f * float(gRender.screenWidth) / 800.0f, 23.0f * float(gRender.screenHeight) / 600.0f);
}

void SetItemCellSize(float width, float height) {
  // Setting the same size again returns early, so no size change is announced for it.
  if (width == g_defs.cellWidth && height == g_defs.cellHeight) return;
  g_defs.cellWidth = width;
  g_defs.cellHeight = height;
  ItemSizesChanged();
}

namespace {

// A required file that cannot be opened is logged and counts as one problem; an optional one
// counts as none. Otherwise the result is the reader's own count.
int ReadDefFile(const std::string& path, bool required, const std::function<int(TextReader&)>& read) {
  TextReader r;
  if (!r.Open(path, true)) {
    if (!required) return 0;
    LogMessage(5, "Item file %s cannot be read", path.c_str());
    return 1;
  }
  return read(r);
}

}  // namespace

// Returns the sum of all problems, 0 when there were none. A file that fails does not stop the
// steps after it.
int BuildItemDefs() {
  UpdateCellSize();
  g_defs.Clear();
  ItemTables& t = Tables();
  int problems = 0;
  problems += ReadDefFile("INI\\Items\\Items.", true, [&](TextReader& r) { return g_defs.ReadStuff(r, t, false); });
  problems += ReadDefFile("INI\\Items\\KeyItems.", true, [&](TextReader& r) { return g_defs.ReadStuff(r, t, true); });
  g_defs.AddFamilyDefs(t);
  g_defs.LoadPictures();
  if (TextureCache::IsOpen()) {
    g_defs.healthColPicture = LoadTexture("bmp\\HUD\\Main\\HealthCol.sqb", {}, true);
    g_defs.energyColPicture = LoadTexture("bmp\\HUD\\Main\\EnergyCol.sqb", {}, true);
    g_defs.woundColPicture = LoadTexture("bmp\\hud\\Main\\WoundCol.sqb", {}, true);
  }
  const std::string language = GetLocalLanguage();
  problems += ReadDefFile("INI\\Items\\ItemInfo." + language, true,
                          [&](TextReader& r) { return g_defs.ReadItemInfo(r, language); });
  g_defs.ComputeCells();
  problems += ReadDefFile("Ini\\Items\\ItemBones.ini", true, [&](TextReader& r) { return g_defs.ReadItemBones(r); });
  problems += ReadDefFile("INI\\ModelMap.", true, [&](TextReader& r) { return g_defs.ReadModelMap(r); });
  problems += ReadDefFile("INI\\Items\\ItemsRotation.", false, [&](TextReader& r) { return g_defs.ReadRotations(r); });
  problems += LoadFlashParams();
  if (TextureCache::IsOpen())
    for (int i = 1; i < 10; ++i) g_defs.classPictures[i] = LoadTexture(kClassPictures[i], {}, true);
  return problems;
}

// Writes into the weapon records of the tables, not into the definitions, and finds them through
// the definitions, so the table must be built first.
int LoadFlashParams() {
  return ReadDefFile("INI\\Items\\FlashParam.ini", true,
                     [&](TextReader& r) { return g_defs.ReadFlashParams(r, Tables()); });
}

void FreeItemDefs() {
  // Clear leaves the empty slot 0 behind; the second call removes that too, and the next Add sets
  // the table up again.
  g_defs.Clear();
  g_defs.defs.clear();
}

ItemDef* FindItemDef(std::string_view name) { return g_defs.Find(name); }
ItemDef* FindItemDefByInfo(const void* info) { return g_defs.FindByInfo(info); }
ItemDef* GetItemDef(int index) { return g_defs.ByIndex(index); }
