// sqtool actor: an actor definition (or a group of them) read as the game
// reads it, with what the game derives from it. Items, pockets, portraits and
// models are made from the game folder with the game's wiring; every problem
// the game logs is printed and makes the exit code 1.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "items/InventoryNames.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
#include "render/Texture.h"
#include "sqtool/ActorReading.h"
#include "sqtool/Commands.h"
#include "ui/FacePictures.h"

namespace sqtool {
namespace {

void ActorUsage(std::ostream& err) {
  err << "usage: sqtool actor [--data DIR] FILE [--plain] [--group] [--seed N] [--level L]\n"
         "  FILE  a definition under the game folder (ActorsINI\\Squad\\Hale.ini, or Squad\\Hale),\n"
         "        with --plain a readable file on disk (data/game/ActorsINI/Squad/Hale.ini)\n"
         "  --group  the file is a group of actors (PlayersInGroup ...)\n"
         "  --seed N the random seed (default 1); --level L the game level of LEVEL blocks (default 0)\n";
}

// The buffer holds the largest float at the precisions used here: sign, 39 digits, point, 3
// decimals and the final zero make 45 bytes.
std::string Fixed(float v, int decimals = 2) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, double(v));
  return b;
}

// Appends to the name in a fixed order: loaded ammunition with its rounds, the weapon's add-ons
// along their linked list, then the condition. A missing definition is shown by a fixed text, as
// its Name cannot be read.
std::string ItemSummary(const Item& item) {
  std::string s = item.This ? item.This->Name : "(no definition)";
  if (const ItemDef* ammo = item.GetAmmoDef()) s += " loaded " + ammo->Name + " x" + std::to_string(item.GetRounds());
  if (const WeaponData* w = item.Weapon())
    for (const Item* a = w->Addons; a; a = a->next) s += " + " + (a->This ? a->This->Name : std::string("?"));
  const float condition = item.GetConditionRatio();
  // The test uses the unrounded ratio, so 0.998 is not new and prints as "worn to 1.00".
  s += condition >= 1.0f ? "  (new)" : "  (worn to " + Fixed(condition) + ")";
  return s;
}

// The path a cached picture was made from (the cache keys it upper-cased).
std::string PicturePath(const Texture* t) {
  if (!t) return "";
  const std::string& key = t->Key();
  // Keeps what stands before the first '?'; without one, find gives npos and substr returns the
  // whole key.
  return key.substr(0, key.find('?'));
}

// Each item by the place the pockets gave it, items inside a container
// after it and under its name.
void PrintItems(const PocketSet& set, const std::string& within, std::ostream& out) {
  // Takes PocketData so that ordinary pockets and pins share the same code. Items are walked
  // through their next links, so an empty pocket prints nothing.
  auto print = [&](const PocketData* pocket) {
    const char* place = PocketPlaceName(pocket->m_Type);
    const std::string where = within + (place ? place : "pocket");
    for (const Item* it = pocket->m_Items; it; it = it->next) {
      out << "item       " << where << ": " << ItemSummary(*it) << "\n";
      // The recursion extends the path: an item in place B of a container that lies in place A
      // prints under "A > B".
      if (it->Stuff) PrintItems(*it->Stuff, where + " > ", out);
    }
  };
  for (const PocketData* pocket : set.m_Pockets) print(pocket);
  for (const PinPocket* pin : set.m_Pins) print(pin);
}

// Prints labelled lines and leaves out those for pictures, doll, items, death, room and biography
// when there is nothing to show. It does not affect the exit code; CmdActor checks again for a
// missing model or doll picture to do that.
void PrintActor(ZMonster* a, const ActorReading& reading, std::ostream& out) {
  out << "name       " << (a->Name ? a->Name : "(none)") << "\n";
  out << "model      " << (a->m_Model ? a->ModelName() : "(none)") << "\n";
  // Radians to degrees: 1.5708 gives 90. Adding 0.0f turns a negative zero into plain zero, which
  // would otherwise print as "-0".
  out << "at         " << Fixed(a->m_Position.x) << " " << Fixed(a->m_Position.y) << " " << Fixed(a->m_Position.z)
      << "  facing " << Fixed(a->m_Angles.y * 57.29578f + 0.0f, 0) << " deg\n";
  for (FaceKind kind : {FaceKind::Face, FaceKind::Disabled, FaceKind::Large})
    if (const Texture* t = FacePicture(a->m_Identity.Face, kind)) out << "picture    " << PicturePath(t) << "\n";
  if (a->Inventory) {
    const std::string doll = reading.DollPicture(a->Inventory);
    if (!doll.empty()) out << "doll       " << doll << (::ResourceExists(doll) ? "" : "  (missing)") << "\n";
  }
  std::string skills;
  for (int i = 0; i < kSkillCount; ++i) {
    skills += std::string(SkillKey(i)) + " " + std::to_string(a->SkillInfo.values[i]);
    if (a->SkillInfo.InitialValues[i] != a->SkillInfo.values[i])
      skills += " (from " + std::to_string(a->SkillInfo.InitialValues[i]) + ")";
    // Nine skills to a row: the break comes after indexes 8, 17 and so on, and its spaces match
    // the width of the label.
    skills += (i % 9 == 8) ? "\n           " : "  ";
  }
  out << "skills     " << skills << "\n";
  const BodyInfo& b = a->BodyInfo;
  out << "health     HP " << Fixed(b.HP, 0) << "/" << Fixed(b.InitHP, 0) << "  PH " << Fixed(b.PH, 0) << "/"
      << Fixed(b.InitPH, 0) << "  max PH " << Fixed(b.MaxPH, 0) << "\n";
  out << "carry      " << a->SkillInfo.GetCarryCapacity() << " g, burden " << Fixed(a->SkillInfo.GetBurdenRatio())
      << "\n";
  out << "move       " << Fixed(a->m_Vitals.MoveFactor, 3) << "  spread " << Fixed(a->SkillInfo.GetSpreadFactor(), 3)
      << "  throw " << Fixed(a->SkillInfo.GetThrowSpeed(), 2) << "  rating " << Fixed(a->m_Identity.Value, 1) << "\n";
  // The stored variant counts from 0 and is shown from 1, so 0 prints as 1; a negative one means
  // none. The level block is printed as stored.
  out << "variant    "
      << (a->m_Identity.DefinitionVariant < 0 ? std::string("(none)")
                                              : std::to_string(a->m_Identity.DefinitionVariant + 1));
  if (a->m_Identity.DefinitionLevelBlock >= 0) out << "  LEVEL " << a->m_Identity.DefinitionLevelBlock;
  out << "\n";
  if (a->Inventory) PrintItems(*a->Inventory, "", out);
  if (a->m_Identity.DeathEvent) out << "death      \"" << *a->m_Identity.DeathEvent << "\"\n";
  if (a->m_Identity.RoomName) out << "room       \"" << *a->m_Identity.RoomName << "\"\n";
  if (!a->m_Identity.Biography.empty()) out << "biography  " << a->m_Identity.Biography << "\n";
}

bool ReadPlainFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Returns 2 for a bad command line, 1 when the file gives no actor, the game folder is missing or
// a problem was found, else 0. Actors that were read are printed even when problems follow.
int CmdActor(const Args& args, std::ostream& out, std::ostream& err) {
  std::string dataDir, file;
  bool plain = false, group = false;
  long seed = 1, level = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word by moving i on, which the loop sees too, as i is captured by reference.
    // The whole word must be a number: "12" passes, "12x" and an empty word do not.
    auto number = [&](long& v) {
      if (i + 1 >= args.size()) return false;
      char* end = nullptr;
      v = std::strtol(args[++i].c_str(), &end, 10);
      return end && *end == 0 && !args[i].empty();
    };
    if (a == "--data" && i + 1 < args.size()) {
      dataDir = args[++i];
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "--group") {
      group = true;
    } else if (a == "--seed") {
      if (!number(seed)) return ActorUsage(err), 2;
    } else if (a == "--level") {
      // The bounds keep level inside int, to which ActorReading casts it.
      if (!number(level) || level < -1000000 || level > 1000000) return ActorUsage(err), 2;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      ActorUsage(err);
      return 2;
    }
  }
  if (file.empty()) {
    ActorUsage(err);
    return 2;
  }
  std::string text;
  // Read before ActorReading changes to the game folder, or a relative path would be looked up
  // there instead of where the command was started.
  if (plain && !ReadPlainFile(file, text)) {
    err << "actor: cannot read " << file << "\n";
    return 1;
  }
  ActorReading reading(dataDir, level, seed, err);
  if (!reading.ok()) return 1;
  std::string shownPath;
  const std::vector<ZMonster*> actors = reading.Read(file, plain ? &text : nullptr, group, "actor", shownPath, err);
  int code = actors.empty() ? 1 : 0;
  out << shownPath << "  seed " << seed << "  level " << level << (group ? "  group" : "") << "\n";
  for (ZMonster* a : actors) {
    out << "\n";
    PrintActor(a, reading, out);
  }
  // What the game logged while reading (missing models, pictures and items,
  // items with no place) and what the reading left unset.
  std::vector<std::string> problems = reading.TakeLog();
  for (ZMonster* a : actors) {
    const std::string who = a->Name ? a->Name : "an actor";
    if (!a->m_Model) problems.push_back(who + " has no model");
    // An empty name means no pockets or no doll named, which is no problem; a named picture that
    // is not found is one.
    const std::string doll = a->Inventory ? reading.DollPicture(a->Inventory) : "";
    if (!doll.empty() && !::ResourceExists(doll)) problems.push_back("picture " + doll + " is missing");
  }
  for (const std::string& p : problems) err << "problem: " << p << "\n";
  if (!problems.empty()) code = 1;
  return code;
}

}  // namespace sqtool
