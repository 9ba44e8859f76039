// sqtool item GAMEFOLDER KEY | --block FILE | --spec "entry": one item as the
// game makes it (or reads it): what it holds, its weight, balance and text,
// what it combines with, and for a weapon its class bars, readiness and the
// reference shooter's hit chances.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

#include "core/TextReader.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ShooterFacts.h"
#include "items/WeaponRules.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// The item must have weapon figures: WeaponInfoOf() is dereferenced at once, and CmdItem tests it
// before the call. One ReferenceShooter, built around the item, serves both the ready times and
// the hit chances.
void WeaponFigures(std::ostream& out, Item* item) {
  const WeaponInfo& w = *item->WeaponInfoOf();
  static const char* const kStats[] = {"wear", "dirt", "single", "burst", "ready", "balance", "reach", "blast"};
  out << "class bars (0..5):";
  for (int stat = 0; stat < 8; ++stat) {
    // The last two bars, reach and blast, belong to grenades and the first six to the other
    // classes. For a grenade, stat 0 compares false with true and is skipped, while stat 6
    // compares true with true and is printed.
    if ((stat >= 6) != (w.Class == wcGrenade)) continue;
    // Times are better when shorter.
    out << " " << kStats[stat] << " " << WeaponStatLevel(w, stat, !(stat >= 2 && stat <= 4));
  }
  out << "\n";
  ReferenceShooter shooter(item);
  out << "ready time:";
  for (int k = 1; k <= 4; ++k) {
    char t[32];
    std::snprintf(t, sizeof t, " %.2f", GetWeaponReadyTime(shooter, item, k));
    out << t;
  }
  out << " s (snap, rough, aimed, optic)\n";
  out << "hit chance of the reference shooter (skills 50, standing, light 1):\n  aim     ";
  const int distances[] = {5, 10, 25, 50, 75, 100, 150};
  for (int d : distances) {
    char t[16];
    std::snprintf(t, sizeof t, "%6dm", d);
    out << t;
  }
  out << "\n";
  // Indexed by the aim mode, which runs from 1 to 4, hence the empty name at 0.
  static const char* const kAims[] = {"", "snap", "rough", "aimed", "optic"};
  for (int k = 1; k <= 4; ++k) {
    char t[16];
    std::snprintf(t, sizeof t, "  %-7s", kAims[k]);
    out << t;
    for (int d : distances) {
      float aim;
      // The chance comes as a fraction: 0.63 prints as 63%.
      std::snprintf(t, sizeof t, "%6.0f%%", 100 * GetHitChance(shooter, item, k, nullptr, float(d), 1, aim));
      out << t;
    }
    out << "\n";
  }
}

}  // namespace

int CmdItem(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || ((args[2] == "--block" || args[2] == "--spec") && args.size() < 4)) {
    err << "usage: item GAMEFOLDER KEY | --block FILE | --spec \"entry\"\n";
    return 2;
  }
  std::string blockText;
  if (args[2] == "--block") {
    std::vector<std::uint8_t> bytes;
    // The block is read before OpenItemGame changes the current folder, so that a relative path
    // counts from where the tool was started.
    if (!plat::fs::ReadWhole(std::filesystem::absolute(args[3]).string(), bytes)) {
      err << "item: cannot read " << args[3] << "\n";
      return 1;
    }
    blockText.assign(bytes.begin(), bytes.end());
  }
  // Once this has succeeded, each way out has to call CloseItemGame.
  if (!OpenItemGame(args[1], err)) return 1;
  std::unique_ptr<Item> item;
  if (args[2] == "--block") {
    std::string why;
    TextReader r(blockText.data(), blockText.size(), false);
    item.reset(Item::Load(r, nullptr, &why));
    if (!item) {
      out << "refused: " << why << "\n";
      CloseItemGame();
      return 1;
    }
  } else if (args[2] == "--spec") {
    TextReader r(args[3].data(), args[3].size(), false);
    item.reset(LoadItemSpec(r));
    if (!item) {
      out << "refused: the entry names no item\n";
      CloseItemGame();
      return 1;
    }
  } else {
    ItemDef* def = FindItemDef(args[2]);
    if (!def) {
      err << "item: no item \"" << args[2] << "\"\n";
      CloseItemGame();
      return 1;
    }
    // The pointer that InitSpecificData returns is the one owned from here on.
    item.reset((new Item(0, 0, def, nullptr, 0))->InitSpecificData(0));
  }
  DescribeItem(out, item.get());
  out << "description: " << item->GetDescription() << "\n";
  for (const std::string& line : item->This->Description) out << line << "\n";
  if (item->Weapon()) {
    char t[64];
    std::snprintf(t, sizeof t, "balance %.3f (%.3f loaded)\n", GetBalance(item.get(), false),
                  GetBalance(item.get(), true));
    out << t;
  }
  out << "combines with:";
  int n = 0;
  // Makes a sample of each definition, the item's own included, and asks with the item as the one
  // dropped and the sample as the target, the order CmdCombine uses.
  for (const auto& d : ItemDefs().defs) {
    if (!d) continue;
    std::unique_ptr<Item> other((new Item(0, 0, d.get(), nullptr, 0))->InitSpecificData(0));
    if (CanCombineItems(item.get(), other.get())) out << (n++ ? ", " : " ") << d->Name;
  }
  out << (n ? "\n" : " nothing\n");
  if (item->WeaponInfoOf()) WeaponFigures(out, item.get());
  // The item points at its definition, which CloseItemGame frees, so it has to go first.
  item.reset();
  CloseItemGame();
  return 0;
}

}  // namespace sqtool
