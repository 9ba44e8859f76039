/*
 * Opens and closes the item data for the commands that work on items, and turns items and their
 * numbers into text. OpenItemGame has to come before an item is made or described, and
 * CloseItemGame after the last item is gone, as it frees the definitions they point at. The two
 * share one flag that tells whether the texture cache was opened here, so a cache that a caller
 * opened first outlives them. DescribeItem prints through FamilyName and calls itself for what an
 * item holds.
 */
#include "sqtool/CmdItemSupport.h"

#include <ostream>

#include "core/LocalStrings.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace sqtool {

namespace {
// True from an OpenItemGame that had to open the texture cache until the CloseItemGame that frees
// it.
bool g_ownCache = false;
}  // namespace

bool OpenItemGame(const std::string& folder, std::ostream& err) {
  if (!plat::fs::ChangeFolder(folder)) {
    err << "no game folder " << folder << "\n";
    return false;
  }
  LoadLocalStrings();
  if (!TextureCache::IsOpen()) {
    // Pictures for their sizes only: the 800 x 600 design space.
    gRender.screenWidth = 800;
    gRender.screenHeight = 600;
    TextureCache::Init();
    g_ownCache = true;
  }
  const int problems = LoadItemTables() + BuildItemDefs();
  if (problems) err << problems << " problems in the item files (see the log)\n";
  return true;
}

// The current folder stays the game folder: a caller that needs the old one has to restore it.
void CloseItemGame() {
  FreeItemDefs();
  FreeWeaponInfos();
  if (g_ownCache) TextureCache::Free();
  g_ownCache = false;
}

const char* FamilyName(int family) {
  switch (family) {
    case ifWeapon:
      return "weapon";
    case ifBodyArmour:
      return "body armour";
    case ifHeadArmour:
      return "head armour";
    case ifFaceArmour:
      return "face armour";
    case ifArmourPlate:
      return "armour plate";
    case ifAmmo:
      return "ammunition";
    case ifClip:
      return "magazine";
    case ifAddon:
      return "add-on";
    case ifMine:
      return "mine";
    case ifStuff:
      return "general";
    case ifKeyItem:
      return "key item";
    default:
      return "?";
  }
}

const char* ClassName(int c) {
  static const char* const kNames[] = {"?",     "Pistol",     "SMG",     "Sniper",   "Shotgun",
                                       "Rifle", "Machinegun", "Grenade", "Launcher", "Other"};
  return c >= 0 && c <= 9 ? kNames[c] : "?";
}

const char* PlaceName(int p) {
  static const char* const kNames[] = {"Scope", "Laser", "Light", "Bipod", "Silencer", "ILauncher", "Stock", "Bayonet"};
  return p >= 0 && p < 8 ? kNames[p] : "none";
}

void DescribeItem(std::ostream& out, const Item* item, int indent) {
  const std::string pad(std::size_t(indent), ' ');
  if (!item || !item->This) {
    out << pad << "(nothing)\n";
    return;
  }
  out << pad << item->This->Name << " [" << FamilyName(item->Family()) << "]";
  if (item->Family() == ifAmmo)
    out << " rounds " << item->GetRounds();
  else if (item->Clip() || item->Weapon() || item->GetCapacity() > 0)
    out << " rounds " << item->GetRounds() << "/" << item->GetCapacity();
  out << " weight " << item->GetWeight() << " condition " << item->GetConditionRatio() << "\n";
  // The kinds are tried in turn and the first that fits decides what is listed below. Each level
  // adds two to the indent: a weapon at 0 has its magazine at 2 and the rounds in that magazine at
  // 4.
  if (const WeaponData* w = item->Weapon()) {
    if (w->Clip) DescribeItem(out, w->Clip, indent + 2);
    for (const Item* a = w->Addons; a; a = a->next) DescribeItem(out, a, indent + 2);
  } else if (const ClipData* c = item->Clip()) {
    for (const Item* r = c->Ammo; r; r = r->next) DescribeItem(out, r, indent + 2);
  } else if (const AddonData* a = item->Addon()) {
    for (const Item* r = a->Loaded; r; r = r->next) DescribeItem(out, r, indent + 2);
  } else if (const ArmourData* a = item->Armour()) {
    for (const Item* p : a->Plates)
      if (p) DescribeItem(out, p, indent + 2);
  } else if (const MineData* m = item->Mine()) {
    if (m->Grenade) DescribeItem(out, m->Grenade, indent + 2);
  }
}

}  // namespace sqtool
