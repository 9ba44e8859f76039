// The items database: definition lookups beside std::unordered_map, saving
// and loading an inventory beside bare tokenising of the same text, hit
// chances, the range table, and reading the item files, for the demo's set
// and a generated table of 2048 definitions.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "items/ShooterFacts.h"
#include "items/WeaponRules.h"

namespace {

using itemtest::Files;

// The demo's item files as written in data/game (plain text).
Files DemoFiles() {
  // The first string is the key under which the text goes into Files, the second its path below
  // data/game. GeneratedFiles fills its map under the same kind of key, so both sets go through
  // the same loader.
  static const std::pair<const char*, const char*> kPaths[] = {
      {"AttachTypes", "INI/Items/AttachTypes"},     {"CaliberInfo", "INI/Items/CaliberInfo"},
      {"AmmoInfo", "INI/Items/AmmoInfo"},           {"ClipInfo", "INI/Items/ClipInfo"},
      {"WeaponInfo", "INI/Items/WeaponInfo"},       {"GrenadeInfo", "INI/Items/GrenadeInfo"},
      {"MineInfo", "INI/Items/MineInfo"},           {"AddonInfo", "INI/Items/AddonInfo"},
      {"ArmourInfo", "INI/Items/ArmourInfo"},       {"Items", "INI/Items/Items"},
      {"KeyItems", "INI/Items/KeyItems"},           {"ItemInfo", "INI/Items/ItemInfo"},
      {"ItemBones", "INI/Items/ItemBones.ini"},     {"ModelMap", "INI/ModelMap"},
      {"ItemsRotation", "INI/Items/ItemsRotation"}, {"FlashParam", "INI/Items/FlashParam.ini"}};
  Files files;
  for (auto [name, path] : kPaths) {
    // Binary mode keeps the line endings as they are on disk. A file that cannot be opened raises
    // no error here: nothing is copied into the stream and its key gets an empty text.
    std::ifstream f(std::string(SQ_SOURCE_DIR) + "/data/game/" + path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    files[name] = s.str();
  }
  return files;
}

// A table of 2048 definitions: full weapon, ammunition and magazine tables
// and general items for the rest.
Files GeneratedFiles() {
  Files files;
  std::string weapons, ammo, clips, stuff, info;
  // Each pass writes three records that refer to one another by number: "Weapon 7" names "Mag 7"
  // as its StdPlug, and "Mag 7" names "Round 7" as its DEFAMMO. A change to one name pattern must
  // be made in the others too, or the references no longer match.
  for (int i = 0; i < 256; ++i) {
    const std::string n = std::to_string(i);
    weapons += "ITEM \"Weapon " + n +
               "\" Class Rifle Caliber \"5.56\" Weight 3000 PrepareTime 1 SingleFireTime 0.2 BurstFireTime 0.1 "
               "SpeedModifier 1 Resource 8000 Single 1 Burst 1 CutOff 3 BurstHitStart 2 MaxRange 200 "
               "EffectiveRange 90 RangeCurvature 2 Balance 0.5 ClipInSound \"\" ClipOutSound \"\" ReLockSound \"\" "
               "ShootSound \"\" ATT a 1 \"LaserRail\" ATT b 0 ATT c 1 \"Rail\" ATT d 0 ATT e 0 ATT f 0 ATT g 0 "
               "ATT m 1 \"Mag556\" StdPlug \"Mag " +
               n + "\" ACTOR \"R.act\" IMAGE \"R.sqb\"\n";
    ammo += "\"Round " + n +
            "\" \"5.56\" 4 940 1 1 1 1 0.3 1 1 1 1 1 \"\" \"None\" \"None\" 1 ACTOR \"R.act\" "
            "IMAGE \"R.sqb\" WEIGHT 12\n";
    clips += "CLIP \"Mag " + n +
             "\" \"5.56\" \"Mag556\" 30 240 \"\" 400 ACTOR \"M.act\" IMAGE \"M.sqb\" DEFAMMO \"Round " + n + "\"\n";
    info += "ITEM \"Weapon " + n + "\" English RealName \"The weapon number " + n + "\"\nA line.\nEND\n";
  }
  // Fills what the 3 * 256 records above leave of the limit, less one. With a limit of 2048 that
  // is 2048 - 1 - 768 = 1279 general items, 2047 definitions in all.
  for (int i = 0; i < kMaxItemDefs - 1 - 3 * 256; ++i)
    stuff += "\"Thing " + std::to_string(i) + "\" 0 None \"T.sqb\" \"T.act\" 100\n";
  // The terminator is joined on after the last record, and its form differs by table: bare here,
  // in quotes for the ammunition. ItemInfo gets none, as the END lines in it close the single
  // descriptions.
  files["WeaponInfo"] = weapons + "END";
  files["AmmoInfo"] = ammo + "\"END\"";
  files["ClipInfo"] = clips + "END";
  files["Items"] = stuff + "END";
  files["KeyItems"] = "END";
  files["ItemInfo"] = info;
  // Tables without records still get an entry that holds their terminator.
  files["GrenadeInfo"] = "\"END\"";
  files["MineInfo"] = "END";
  files["AddonInfo"] = "Addon \"END\"";
  files["ArmourInfo"] = "\"END\"";
  files["ItemBones"] = "END";
  files["ModelMap"] = "BodyArmour HeadArmour Vest Belt BackPack PNV END";
  files["ItemsRotation"] = "END";
  files["FlashParam"] = "END";
  return files;
}

// 0 picks the demo's set, any other number the generated one. The first call builds both,
// whichever is asked for, so it belongs before a timed loop. The reference stays valid until the
// program ends.
const Files& Set(int which) {
  static const Files demo = DemoFiles(), generated = GeneratedFiles();
  return which == 0 ? demo : generated;
}

// Copies the names out of the tables loaded at that moment, skipping empty slots, so LoadGameItems
// must have run first. The order is that of the slots.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& d : ItemDefs().defs)
    if (d) names.push_back(d->Name);
  return names;
}

void BM_FindItemDef(benchmark::State& state) {
  itemtest::LoadGameItems(Set(int(state.range(0))));
  const std::vector<std::string> names = Names();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindItemDef(names[i]));
    // Wraps by comparison, which keeps a division out of the timed loop. The lookup above needs at
    // least one name in the list.
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(names.size()) + " definitions");
}
BENCHMARK(BM_FindItemDef)->Arg(0)->Arg(1);

// Yardstick: the same names in a standard hash map.
void BM_FindUnorderedMap(benchmark::State& state) {
  itemtest::LoadGameItems(Set(int(state.range(0))));
  const std::vector<std::string> names = Names();
  // The map copies the names but only borrows the definitions, which the item tables own, so the
  // tables must not be loaded again while it is in use.
  std::unordered_map<std::string, ItemDef*> map;
  for (const auto& d : ItemDefs().defs)
    if (d) map.emplace(d->Name, d.get());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[i]));
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUnorderedMap)->Arg(0)->Arg(1);

// A full inventory of the demo's items: weapons with add-ons, ten full
// magazines, armour with a plate, kits.
std::vector<Item*> Inventory() {
  // Loads the demo's set again because the names below belong to it and an earlier benchmark may
  // have loaded the generated one.
  itemtest::LoadGameItems(Set(0));
  // InitSpecificData hands the item back, which allows the chained call. The items are plain
  // owning pointers: whoever calls Inventory deletes them.
  auto make = [](const char* name) { return (new Item(0, 0, FindItemDef(name), nullptr, 0))->InitSpecificData(0); };
  std::vector<Item*> items;
  Item* rifle = make("Falcon AR");
  rifle->AttachNewAddon(FindItemDef("Hawkeye Scope"), 0);
  rifle->AttachNewAddon(FindItemDef("Muzzle Silencer"), 0);
  rifle->AttachNewAddon(FindItemDef("GL40 Launcher"), 0);
  items.push_back(rifle);
  for (const char* w : {"Kestrel P9", "Longbow SR", "Ranger 12", "Anvil MG"}) items.push_back(make(w));
  for (int i = 0; i < 10; ++i) {
    Item* m = make("Falcon Magazine");
    m->AddRound(FindItemDef("5.56 Ball"));
    m->SetRounds(30);
    items.push_back(m);
  }
  Item* vest = make("Guardian Vest");
  // The plate is not put in the returned list, so the loops that save and delete the items reach
  // it only through the vest.
  vest->Armour()->Plates[0] = make("Ceramic Plate");
  items.push_back(vest);
  for (const char* k : {"First Aid Kit", "Toolkit", "Duct Tape", "Defensive Hand Grenade M61", "5.56 Box"})
    items.push_back(make(k));
  return items;
}

// Writes the items one after another in list order, with no count in front, so a reader has to
// know how many to load.
std::string SaveAll(const std::vector<Item*>& items) {
  std::string text;
  TextWriter w(&text);
  for (const Item* i : items) i->Save(w);
  w.Close();
  return text;
}

void BM_InventorySaveLoad(benchmark::State& state) {
  std::vector<Item*> items = Inventory();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = SaveAll(items);
    TextReader r(text.data(), text.size(), false);
    // Loads as many items as were saved and deletes each at once. The time therefore includes
    // creating and freeing them, not just parsing.
    for (std::size_t i = 0; i < items.size(); ++i) delete Item::Load(r);
    // The text is counted once per pass although it is both written and read, so the rate is for
    // the full round trip.
    bytes += text.size();
  }
  state.SetBytesProcessed(std::int64_t(bytes));
  for (Item* i : items) delete i;
}
BENCHMARK(BM_InventorySaveLoad);

// Yardstick: only tokenising the text that the inventory saves to.
void BM_InventoryTokensOnly(benchmark::State& state) {
  std::vector<Item*> items = Inventory();
  const std::string text = SaveAll(items);
  for (Item* i : items) delete i;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new reader per pass starts again at the top of the text; the loop below ends when
    // ReadToken returns zero or less.
    TextReader r(text.data(), text.size(), false);
    char token[256];
    while (r.ReadToken(token, sizeof token) > 0) benchmark::DoNotOptimize(token[0]);
    bytes += text.size();
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_InventoryTokensOnly);

void BM_GetHitChance(benchmark::State& state) {
  itemtest::LoadGameItems(Set(0));
  Item* rifle = (new Item(0, 0, FindItemDef("Falcon AR"), nullptr, 0))->InitSpecificData(0);
  rifle->AttachNewAddon(FindItemDef("Hawkeye Scope"), 0);
  ReferenceShooter shooter(rifle), target;
  target.position = {0, 0, 30};
  int kind = 1;
  float d = 0, aim;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetHitChance(shooter, rifle, kind, &target, d, 1, aim));
    // The kind runs 1, 2, 3, 4 and back to 1, while the distance takes 23 values, 0, 7 and so on
    // up to 154. As 4 and 23 share no factor, the loop meets all 92 pairs before it repeats.
    kind = kind % 4 + 1;
    d = d >= 150 ? 0 : d + 7;
  }
  state.SetItemsProcessed(state.iterations());
  delete rifle;
}
BENCHMARK(BM_GetHitChance);

void BM_GetWeaponRanges(benchmark::State& state) {
  itemtest::LoadGameItems(Set(0));
  Item* rifle = (new Item(0, 0, FindItemDef("Falcon AR"), nullptr, 0))->InitSpecificData(0);
  ReferenceShooter shooter(rifle);
  float table[kRangeTableSize], nearEnergy, maxEnergy;
  int range;
  for (auto _ : state) {
    GetWeaponRanges(shooter, rifle, 3, table, nearEnergy, maxEnergy, range);
    // Using one entry of the table keeps the compiler from dropping the work; the index must stay
    // below kRangeTableSize.
    benchmark::DoNotOptimize(table[100]);
  }
  delete rifle;
}
BENCHMARK(BM_GetWeaponRanges);

// The readers of LoadItemTables and BuildItemDefs on texts in memory.
void BM_LoadAndBuild(benchmark::State& state) {
  // Fetched before the loop, so reading the demo's files from disk or generating the texts is not
  // timed.
  const Files& files = Set(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(itemtest::LoadGameItems(files).Total());
  // Counted after the loop, because the loads inside it are what fill the tables.
  state.SetLabel(std::to_string(ItemDefs().Count() - 1) + " definitions");
}
BENCHMARK(BM_LoadAndBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
