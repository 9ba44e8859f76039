// sqtool items [GAMEFOLDER]: the item definitions of a game folder, one a
// line, after the hash that saves and peers compare.
#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "inventory/pockets/PocketSet.h"
#include "items/ItemDefs.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Tries the kinds in turn and describes the first that the definition has; one with none of them
// gives an empty string, and its line ends after the weight.
std::string Figures(const ItemDef& d) {
  std::ostringstream s;
  const char* calibre = nullptr;
  if (const WeaponInfo* w = d.Weapon()) {
    calibre = GetCalibreName(w->Caliber);
    s << ClassName(w->Class) << ", " << (calibre ? calibre : "?") << ", range " << w->EffectiveRange << "/"
      << w->MaxRange << (w->Single ? ", single" : "") << (w->Burst ? ", burst" : "");
    // A negative value counts as none, and two equal values print neither word. UnfoldTo 7 with
    // FoldedFrom -1 gives ", unfolds"; 7 and 7 give nothing.
    if (w->UnfoldTo >= 0 && w->UnfoldTo != w->FoldedFrom) s << ", unfolds";
    if (w->FoldedFrom >= 0 && w->UnfoldTo != w->FoldedFrom) s << ", folds";
  } else if (const AmmoInfo* a = d.Ammo()) {
    calibre = GetCalibreName(a->Calibre);
    s << (calibre ? calibre : "?") << ", " << a->BulletMass << " g at " << a->MuzzleSpeed << " m/s";
    if (a->Pellets > 1) s << ", " << a->Pellets << " pellets";
    if (a->Grenade) s << ", grenade";
  } else if (const ClipInfo* c = d.Clip()) {
    calibre = GetCalibreName(c->Calibre);
    s << (calibre ? calibre : "?") << ", " << c->Capacity << " rounds of " << c->DefaultAmmo
      << (c->IsBox ? ", box" : "");
    // PairedClip counts from 0 in the clip table and is negative for none; any other value has to
    // be a valid index there.
    if (c->PairedClip >= 0) s << ", tapes into " << Tables().clips[std::size_t(c->PairedClip)]->Name;
  } else if (const AddonInfo* a = d.Addon()) {
    s << PlaceName(a->Place) << ", type " << a->AttachType;
  } else if (const MineInfo* m = d.Mine()) {
    static const char* const kTypes[] = {"land", "remote acting", "trip wire", "controlled"};
    s << (m->Type >= 0 && m->Type < 4 ? kTypes[m->Type] : "?") << ", " << m->ShiversCount << " fragments";
  } else if (const ArmourInfo* a = d.Armour()) {
    s << a->ZoneCount << (a->ZoneCount == 1 ? " zone" : " zones");
  } else if (const StuffInfo* st = d.Stuff()) {
    static const char* const kKinds[] = {"",        "detonator", "trip-wire kit", "barrel", "toolkit",
                                         "medikit", "cleaning",  "camouflage",    "tape",   "turtle"};
    // The bounds keep the index within the ten names and leave out kind 0, whose name is empty.
    if (st->StuffKind > 0 && st->StuffKind < 10) s << kKinds[st->StuffKind];
    // The comma is needed just when a kind stands before it: kind 4 with pocket kind 3 gives
    // "toolkit, pockets 3".
    if (d.PocketKind) s << (st->StuffKind ? ", " : "") << "pockets " << d.PocketKind;
  }
  return s.str();
}

}  // namespace

int CmdItems(const Args& args, std::ostream& out, std::ostream& err) {
  const std::string folder = args.size() > 1 ? args[1] : ".";
  if (!OpenItemGame(folder, err)) return 1;
  const ItemDefTable& t = ItemDefs();
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, t.Hash());
  out << "item table hash " << hash << ", " << t.Count() - 1 << " definitions\n";
  for (const auto& d : t.defs) {
    if (!d) continue;
    char line[256];
    // A container weighs what its empty pockets weigh (the item itself 0):
    // the figure the doll adds up.
    const int grams = d->PocketKind > 0 ? int(PocketSetKindWeight(d->PocketKind)) + d->Weight : d->Weight;
    // The line is cut at 255 characters if the names are long; the figures are added outside the
    // buffer and come out whole.
    std::snprintf(line, sizeof line, "%4d  %-12s %-28s %-36s %dx%d %6d g  ", d->Index, FamilyName(d->Family),
                  d->Name.c_str(), d->DisplayName.c_str(), d->CellsX, d->CellsY, grams);
    out << line << Figures(*d) << "\n";
  }
  CloseItemGame();
  return 0;
}

}  // namespace sqtool
