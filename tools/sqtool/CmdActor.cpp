// sqtool actor: an actor definition (or a group of them) read as the game
// reads it, with what the game derives from it. Items, pockets, portraits and
// models are looked up in the game folder; every problem the game would log
// is printed and makes the exit code 1.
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
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/ObjectServices.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelNames.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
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
  // The tool runs without the game's composition root: hooks it leaves
  // unconnected are no problem of the definition.
  if (g_logLines && line && !std::strstr(line, " is not connected; answered ")) g_logLines->push_back(line);
}

// An item entry as the definition gave it.
struct EntryItem {
  std::string name;
  const ItemDef* def = nullptr;
  std::string ammo;
  int rounds = -1;
  std::vector<std::string> addons;
  float condition = -1;  // -1: new
  std::string place;
  const ZMonster* owner = nullptr;  // the actor being read
};

struct Doll {
  std::map<int, Item*> pockets;  // 1 head armour, 2 light, 3 hands, 7 body armour
  std::vector<Item*> order;
  std::string dollPicture;
};

struct PocketRef {
  Doll* doll;
  int type;
};

EntryItem* AsEntry(const Item* i) { return reinterpret_cast<EntryItem*>(const_cast<Item*>(i)); }
Item* AsItem(EntryItem* i) { return reinterpret_cast<Item*>(i); }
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

// The neighbours the reading of definitions asks for: item entries checked
// against the game's item definitions, a body doll that records where each
// item goes, textures recorded and looked up in the packages.
class ReadingHooks : public ActorHooks {
 public:
  int level = 0;
  std::vector<std::string> problems;
  // Pictures asked for, with the actor being read.
  std::vector<std::pair<const ZMonster*, std::string>> textures;
  std::vector<std::unique_ptr<EntryItem>> items;
  std::vector<std::unique_ptr<Doll>> dolls;
  std::vector<std::unique_ptr<PocketRef>> refs;

  int CurrentGameLevel() override { return level; }
  Texture* LoadTexture(const char* path) override {
    textures.emplace_back(Newest(), path ? path : "");
    return nullptr;
  }
  bool ResourceExists(const char* path) override { return path && ::ResourceExists(path); }

  Item* ReadItemEntry(TextReader& r) override { return ReadEntry(r, 0); }
  void DestroyItem(Item* item) override {
    if (item) AsEntry(item)->place = "destroyed";
  }
  int ItemFamily(const Item* i) override { return i && AsEntry(i)->def ? AsEntry(i)->def->Family : -1; }
  const ItemDef* ItemDefinition(const Item* i) override { return i ? AsEntry(i)->def : nullptr; }
  float ItemWeight(const Item* i) override { return i && AsEntry(i)->def ? float(AsEntry(i)->def->Weight) : 0; }
  void SetItemCondition(Item* i, float first, float) override {
    if (i) AsEntry(i)->condition = first;
  }

  PocketSet* CreateDollPocketSet(ZMonster*) override {
    dolls.push_back(std::make_unique<Doll>());
    return reinterpret_cast<PocketSet*>(dolls.back().get());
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
    return std::erase(d->order, item) > 0;
  }
  void ForEachSetItem(PocketSet* s, void (*fn)(Item*, void*), void* data) override {
    if (!s) return;
    for (Item* it : AsDoll(s)->order) fn(it, data);
  }
  float PocketSetWeight(PocketSet* s) override {
    float w = 0;
    if (s)
      for (Item* it : AsDoll(s)->order) w += ItemWeight(it);
    return w;
  }
  float PocketDataWeight(PocketData* d) override { return ItemWeight(PocketDataItem(d)); }
  void SetDollPicture(PocketSet* s, const char* path) override {
    if (s) AsDoll(s)->dollPicture = path ? path : "";
  }

 private:
  static const ZMonster* Newest() { return LiveActorCount() > 0 ? LiveActor(LiveActorCount() - 1) : nullptr; }

  static void Place(Doll* d, Item* item, const std::string& where) {
    std::erase(d->order, item);
    d->order.push_back(item);
    AsEntry(item)->place = where;
  }

  // A quoted definition name, ["Loaded" ammunition count], add-ons after
  // "Plugged" and "AND". Null for a name that is no item, as in the game.
  Item* ReadEntry(TextReader& r, int depth) {
    auto e = std::make_unique<EntryItem>();
    e->name = r.ReadQuoted();
    if (r.IsKeyword("Loaded", true)) {
      e->ammo = r.ReadQuoted();
      e->rounds = r.ReadInt();
      if (!FindItemDef(e->ammo)) problems.push_back("\"" + e->ammo + "\" is no item (ammunition of " + e->name + ")");
    }
    if (depth < 4 && r.IsKeyword("Plugged", true)) {
      do {
        Item* addon = ReadEntry(r, depth + 1);
        if (addon) e->addons.push_back(AsEntry(addon)->name);
      } while (r.IsKeyword("AND", true));
    }
    e->owner = Newest();
    e->def = FindItemDef(e->name);
    if (!e->def) {
      problems.push_back("\"" + e->name + "\" is no item");
      return nullptr;
    }
    items.push_back(std::move(e));
    return AsItem(items.back().get());
  }
};

// Model handles of the tool: the name, when the archive is in the game folder.
class ReadingServices : public ObjectServices {
 public:
  std::vector<std::unique_ptr<std::string>> models;
  std::vector<std::string> missing;
  ModelRef* LoadModel(const char* name, int, int, bool) override {
    const std::string path = ModelPathOf(name ? name : "");
    if (!plat::fs::IsFile(path) && !plat::fs::IsFile(path + ".sqi")) {
      missing.push_back(name ? name : "");
      return nullptr;
    }
    models.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<ModelRef*>(models.back().get());
  }
  const char* ModelName(const ModelRef* m) override {
    return m ? reinterpret_cast<const std::string*>(m)->c_str() : "";
  }
};

std::string Fixed(float v, int decimals = 2) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, double(v));
  return b;
}

std::string Describe(const EntryItem& e) {
  std::string s = e.name;
  if (e.rounds >= 0) s += " loaded " + e.ammo + " x" + std::to_string(e.rounds);
  for (const std::string& a : e.addons) s += " + " + a;
  s += e.condition < 0 ? "  (new)" : "  (worn to " + Fixed(e.condition) + ")";
  return s;
}

void PrintActor(ZMonster* a, ReadingHooks& hooks, std::ostream& out) {
  out << "name       " << (a->Name ? a->Name : "(none)") << "\n";
  out << "model      " << (a->m_Model ? a->ModelName() : "(none)") << "\n";
  out << "at         " << Fixed(a->m_Position.x) << " " << Fixed(a->m_Position.y) << " " << Fixed(a->m_Position.z)
      << "  facing " << Fixed(a->m_Angles.y * 57.29578f + 0.0f, 0) << " deg\n";
  auto shown = [&](const std::string& path) { return path + (::ResourceExists(path) ? "" : "  (missing)"); };
  for (const auto& [owner, t] : hooks.textures)
    if (owner == a) out << "picture    " << shown(t) << "\n";
  if (a->Inventory) {
    const std::string& doll = AsDoll(a->Inventory)->dollPicture;
    if (!doll.empty()) out << "doll       " << shown(doll) << "\n";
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
    for (Item* it : AsDoll(a->Inventory)->order)
      out << "item       " << AsEntry(it)->place << ": " << Describe(*AsEntry(it)) << "\n";
  for (const auto& e : hooks.items)
    if (e->owner == a && e->place == "destroyed") out << "item       destroyed (fits nowhere): " << e->name << "\n";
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

// A game path as given, else "ActorsINI\NAME" with ".ini" when it has no extension.
// A definition as the game names it (ActorsINI\Squad\Hale.ini), with or
// without ActorsINI\ and .ini, either slash; shown with backslashes.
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
  LoadItemTables();
  BuildItemDefs();
  OpenMediaPackages(false);
  ReadingHooks hooks;
  hooks.level = int(level);
  ReadingServices services;
  SetActorHooks(&hooks);
  SetObjectServices(&services);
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
    PrintActor(a, hooks, out);
    if (!a->m_Model) hooks.problems.push_back(std::string(a->Name ? a->Name : "an actor") + " has no model");
  }
  for (const auto& e : hooks.items)
    if (e->place == "destroyed") hooks.problems.push_back(e->name + " fits nowhere");
  for (const std::string& m : services.missing)
    hooks.problems.push_back("no model " + m + " (no archive " + ModelPathOf(m) + ")");
  for (const auto& [owner, t] : hooks.textures)
    if (!t.empty() && !::ResourceExists(t)) hooks.problems.push_back("picture " + t + " is missing");
  for (ZMonster* a : actors) {
    const std::string doll = a->Inventory ? AsDoll(a->Inventory)->dollPicture : "";
    if (!doll.empty() && !::ResourceExists(doll)) hooks.problems.push_back("picture " + doll + " is missing");
  }
  for (const std::string& l : logLines) hooks.problems.push_back(l);
  for (const std::string& p : hooks.problems) err << "problem: " << p << "\n";
  if (!hooks.problems.empty()) code = 1;

  DeleteAllActors();
  SetObjectServices(nullptr);
  SetActorHooks(nullptr);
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
