// sqtool actor: an actor definition (or a group of them) read as the game
// reads it, with what the game derives from it. Items, portraits and models
// are made from the game folder with the game's wiring (a body doll stands in
// for the pockets); every problem the game logs is printed and makes the exit
// code 1.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/CompositionRoot.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
#include "render/Texture.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

void Usage(std::ostream& err) {
  err << "usage: sqtool actor [--data DIR] FILE [--plain] [--group] [--seed N] [--level L]\n"
         "  FILE  a definition under the game folder (ActorsINI\\Squad\\Hale.ini, or Squad\\Hale),\n"
         "        with --plain a readable file on disk (data/game/ActorsINI/Squad/Hale.ini)\n"
         "  --group  the file is a group of actors (PlayersInGroup ...)\n"
         "  --seed N the random seed (default 1); --level L the game level of LEVEL blocks (default 0)\n";
}

std::vector<std::string>* g_logLines = nullptr;

void CaptureLog(const char* line, std::uint32_t) {
  if (g_logLines && line) g_logLines->push_back(line);
}

// Where the reading put each item: the body doll the pockets stand in for.
struct Doll {
  std::map<int, Item*> pockets;                      // 1 head armour, 2 light, 3 hands, 7 body armour
  std::vector<std::pair<Item*, std::string>> order;  // each item and where it went
  std::string dollPicture;
};

struct PocketRef {
  Doll* doll;
  int type;
};

Doll* AsDoll(PocketSet* s) { return reinterpret_cast<Doll*>(s); }
PocketRef* AsRef(PocketData* d) { return reinterpret_cast<PocketRef*>(d); }

const char* PocketName(int pocket) {
  switch (pocket) {
    case kHeadArmourPocket:
      return "head";
    case kLightPocket:
      return "light";
    case kHandsPocket:
      return "hands";
    case kBodyArmourPocket:
      return "body armour";
    default:
      return "pocket";
  }
}

// The game's actor hooks, with a body doll in place of the pockets (not built
// yet) that records where each item goes, and the game level of LEVEL blocks.
class ReadingHooks : public AppActorHooks {
 public:
  int level = 0;
  std::vector<std::unique_ptr<Doll>> dolls;
  std::vector<std::unique_ptr<PocketRef>> refs;
  std::vector<std::string> destroyed;  // items the reading dropped

  int CurrentGameLevel() override { return level; }
  PocketSet* CreateDollPocketSet(ZMonster*) override {
    dolls.push_back(std::make_unique<Doll>());
    return reinterpret_cast<PocketSet*>(dolls.back().get());
  }
  // The actor goes with its pockets: the items it carried go too.
  void DestroyPocketSet(PocketSet* s) override {
    if (!s) return;
    for (auto& [item, where] : AsDoll(s)->order) delete item;
    AsDoll(s)->order.clear();
    AsDoll(s)->pockets.clear();
  }
  Item* PocketItem(PocketSet* s, int pocket) override {
    auto& p = AsDoll(s)->pockets;
    auto it = p.find(pocket);
    return it == p.end() ? nullptr : it->second;
  }
  Item* PlaceInPocket(PocketSet* s, int pocket, Item* item, int, int) override {
    Doll* d = AsDoll(s);
    if (pocket != kHeadArmourPocket && pocket != kLightPocket && pocket != kHandsPocket && pocket != kBodyArmourPocket)
      return nullptr;
    if (Item* occupant = d->pockets[pocket]) return occupant;
    d->pockets[pocket] = item;
    Place(d, item, PocketName(pocket));
    return item;
  }
  PocketData* FindPocketByType(PocketSet* s, int type) override {
    refs.push_back(std::make_unique<PocketRef>(PocketRef{AsDoll(s), type}));
    return reinterpret_cast<PocketData*>(refs.back().get());
  }
  Item* PocketDataItem(PocketData* d) override {
    PocketRef* ref = AsRef(d);
    return ref->type == kHandsPocketType ? PocketItem(reinterpret_cast<PocketSet*>(ref->doll), kHandsPocket) : nullptr;
  }
  Item* PlaceInPocketData(PocketData* d, Item* item, int x, int y) override {
    PocketRef* ref = AsRef(d);
    if (ref->type == kHandsPocketType) return PlaceInPocket(reinterpret_cast<PocketSet*>(ref->doll), 3, item, x, y);
    Place(ref->doll, item, "pocket type " + std::to_string(ref->type));
    return item;
  }
  Item* RemoveFromPocketData(PocketData* d, Item* item) override {
    return RemoveFromSet(reinterpret_cast<PocketSet*>(AsRef(d)->doll), item) ? item : nullptr;
  }
  bool FitsAnywhere(PocketData* d, Item* item) override {
    PocketRef* ref = AsRef(d);
    if (ref->type == kHandsPocketType) return PlaceInPocket(reinterpret_cast<PocketSet*>(ref->doll), 3, item, 0, 0);
    Place(ref->doll, item, "into pocket type " + std::to_string(ref->type));
    return true;
  }
  bool AutoPlace(PocketSet* s, Item* item) override {
    Place(AsDoll(s), item, "carried");
    return true;
  }
  bool RemoveFromSet(PocketSet* s, Item* item) override {
    Doll* d = AsDoll(s);
    for (auto& [n, it] : d->pockets)
      if (it == item) it = nullptr;
    return std::erase_if(d->order, [item](const auto& e) { return e.first == item; }) > 0;
  }
  void ForEachSetItem(PocketSet* s, void (*fn)(Item*, void*), void* data) override {
    if (!s) return;
    for (auto& [it, where] : AsDoll(s)->order) fn(it, data);
  }
  float PocketSetWeight(PocketSet* s) override {
    float w = 0;
    if (s)
      for (auto& [it, where] : AsDoll(s)->order) w += it->GetWeight();
    return w;
  }
  float PocketDataWeight(PocketData* d) override {
    const Item* it = PocketDataItem(d);
    return it ? it->GetWeight() : 0.0f;
  }
  void SetDollPicture(PocketSet* s, const char* path) override {
    if (s) AsDoll(s)->dollPicture = path ? path : "";
  }
  // The doll is no panel and wears nothing out.
  void SetDollFemale(PocketSet*, bool) override {}
  void CentrePanel(PocketSet*) override {}
  void WearItems(PocketSet*, float) override {}
  Item* FindPlaceItem(PocketSet*, const ItemPlace&) override { return nullptr; }

 private:
  static void Place(Doll* d, Item* item, const std::string& where) {
    std::erase_if(d->order, [item](const auto& e) { return e.first == item; });
    d->order.emplace_back(item, where);
  }
};

std::string Fixed(float v, int decimals = 2) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, double(v));
  return b;
}

std::string Describe(const Item& item) {
  std::string s = item.This ? item.This->Name : "(no definition)";
  if (const ItemDef* ammo = item.GetAmmoDef()) s += " loaded " + ammo->Name + " x" + std::to_string(item.GetRounds());
  if (const WeaponData* w = item.Weapon())
    for (const Item* a = w->Addons; a; a = a->next) s += " + " + (a->This ? a->This->Name : std::string("?"));
  const float condition = item.GetConditionRatio();
  s += condition >= 1.0f ? "  (new)" : "  (worn to " + Fixed(condition) + ")";
  return s;
}

// The path a cached picture was made from (the cache keys it upper-cased).
std::string PicturePath(const Texture* t) {
  if (!t) return "";
  const std::string& key = t->Key();
  return key.substr(0, key.find('?'));
}

void PrintActor(ZMonster* a, std::ostream& out) {
  out << "name       " << (a->Name ? a->Name : "(none)") << "\n";
  out << "model      " << (a->m_Model ? a->ModelName() : "(none)") << "\n";
  out << "at         " << Fixed(a->m_Position.x) << " " << Fixed(a->m_Position.y) << " " << Fixed(a->m_Position.z)
      << "  facing " << Fixed(a->m_Angles.y * 57.29578f + 0.0f, 0) << " deg\n";
  for (const Texture* t : {a->Face, a->FaceDisabled, a->LargeFace})
    if (t) out << "picture    " << PicturePath(t) << "\n";
  if (a->Inventory) {
    const std::string& doll = AsDoll(a->Inventory)->dollPicture;
    if (!doll.empty()) out << "doll       " << doll << (::ResourceExists(doll) ? "" : "  (missing)") << "\n";
  }
  std::string skills;
  for (int i = 0; i < kSkillCount; ++i) {
    skills += std::string(SkillKey(i)) + " " + std::to_string(a->SkillInfo.values[i]);
    if (a->SkillInfo.InitialValues[i] != a->SkillInfo.values[i])
      skills += " (from " + std::to_string(a->SkillInfo.InitialValues[i]) + ")";
    skills += (i % 9 == 8) ? "\n           " : "  ";
  }
  out << "skills     " << skills << "\n";
  const BodyInfo& b = a->BodyInfo;
  out << "health     HP " << Fixed(b.HP, 0) << "/" << Fixed(b.InitHP, 0) << "  PH " << Fixed(b.PH, 0) << "/"
      << Fixed(b.InitPH, 0) << "  max PH " << Fixed(b.MaxPH, 0) << "\n";
  out << "carry      " << a->SkillInfo.GetCarryCapacity() << " g, burden " << Fixed(a->SkillInfo.GetBurdenRatio())
      << "\n";
  out << "move       " << Fixed(a->MoveFactor, 3) << "  spread " << Fixed(a->SkillInfo.GetSpreadFactor(), 3)
      << "  throw " << Fixed(a->SkillInfo.GetThrowSpeed(), 2) << "  rating " << Fixed(a->Value, 1) << "\n";
  out << "variant    " << (a->DefinitionVariant < 0 ? std::string("(none)") : std::to_string(a->DefinitionVariant + 1));
  if (a->DefinitionLevelBlock >= 0) out << "  LEVEL " << a->DefinitionLevelBlock;
  out << "\n";
  if (a->Inventory)
    for (const auto& [it, where] : AsDoll(a->Inventory)->order)
      out << "item       " << where << ": " << Describe(*it) << "\n";
  if (a->DeathEvent) out << "death      \"" << a->DeathEvent << "\"\n";
  if (a->RoomName) out << "room       \"" << a->RoomName << "\"\n";
  if (a->Biography) out << "biography  " << a->Biography << "\n";
}

bool ReadPlainFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// A game path as given, else a definition as the game names it
// (ActorsINI\Squad\Hale.ini), with or without ActorsINI\ and .ini, either
// slash; shown with backslashes.
std::string ResolveGamePath(const std::string& file) {
  if (plat::fs::IsFile(file)) return file;
  std::string rest = file;
  std::replace(rest.begin(), rest.end(), '/', '\\');
  if (rest.size() > 10 && strncasecmp(rest.c_str(), "ActorsINI\\", 10) == 0) rest.erase(0, 10);
  std::string p = "ActorsINI\\" + rest;
  if (rest.find('.') == std::string::npos) p += ".ini";
  return p;
}

}  // namespace

int CmdActor(const Args& args, std::ostream& out, std::ostream& err) {
  std::string dataDir, file;
  bool plain = false, group = false;
  long seed = 1, level = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      if (!number(seed)) return Usage(err), 2;
    } else if (a == "--level") {
      if (!number(level) || level < -1000000 || level > 1000000) return Usage(err), 2;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      Usage(err);
      return 2;
    }
  }
  if (file.empty()) {
    Usage(err);
    return 2;
  }
  std::string text;
  if (plain && !ReadPlainFile(file, text)) {
    err << "actor: cannot read " << file << "\n";
    return 1;
  }
  const std::string old = plat::fs::CurrentFolder();
  if (!dataDir.empty() && !plat::fs::ChangeFolder(dataDir)) {
    err << "actor: no game folder " << dataDir << "\n";
    return 1;
  }
  std::vector<std::string> logLines;
  g_logLines = &logLines;
  SetLogConsoleHook(&CaptureLog);
  LoadLocalStrings();
  // Item definitions find their pictures in the packs.
  OpenMediaPackages(false);
  LoadItemTables();
  BuildItemDefs();
  OpenModelPacks();
  ConnectGame();
  ReadingHooks hooks;
  hooks.level = int(level);
  SetActorHooks(&hooks);
  InitActorStatics();
  SeedRandom(std::uint32_t(seed));
  logLines.clear();  // what the game folder's own set-up said is not this file's

  TextReader r;
  bool opened = false;
  std::string shownPath = file;
  if (plain) {
    r.OpenMemory(text.data(), text.size(), false);
    opened = true;
  } else {
    shownPath = ResolveGamePath(file);
    opened = r.Open(shownPath, true);
  }
  int code = 0;
  std::vector<ZMonster*> actors;
  if (!opened) {
    err << "actor: cannot read " << shownPath << "\n";
    code = 1;
  } else if (group) {
    actors = LoadActorGroup(0, r, nullptr);
  } else if (ZMonster* a = LoadActorDef(r, -1, false, 0)) {
    actors.push_back(a);
  }
  if (opened && actors.empty()) {
    err << "actor: " << shownPath << " gives no actor\n";
    code = 1;
  }
  out << shownPath << "  seed " << seed << "  level " << level << (group ? "  group" : "") << "\n";
  for (ZMonster* a : actors) {
    out << "\n";
    PrintActor(a, out);
  }
  // What the game logged while reading (missing models, pictures and items,
  // items with no place) and what the reading left unset.
  std::vector<std::string> problems = logLines;
  for (ZMonster* a : actors) {
    const std::string who = a->Name ? a->Name : "an actor";
    if (!a->m_Model) problems.push_back(who + " has no model");
    const std::string doll = a->Inventory ? AsDoll(a->Inventory)->dollPicture : "";
    if (!doll.empty() && !::ResourceExists(doll)) problems.push_back("picture " + doll + " is missing");
  }
  for (const std::string& p : problems) err << "problem: " << p << "\n";
  if (!problems.empty()) code = 1;

  DeleteAllActors();
  SetActorHooks(nullptr);
  DisconnectGame();
  CloseModelPacks();
  SetLogConsoleHook(nullptr);
  g_logLines = nullptr;
  CloseMediaPackages();
  FreeItemDefs();
  FreeWeaponInfos();
  FreeLocalStrings();
  if (!dataDir.empty()) plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
