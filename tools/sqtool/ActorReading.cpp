/*
 * Sets up enough of the game to load actor definitions, and tears it down again. The constructor
 * changes to the game folder, turns on log capture, loads strings, items and models and installs
 * g_hooks; Read then makes actors, after which DollPicture and TakeLog tell what the hooks and the
 * log gathered. g_hooks and g_log are shared by the whole process, so two readings must not be
 * alive at once.
 */
#include "sqtool/ActorReading.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace sqtool {
namespace {

std::vector<std::string>* g_logLines = nullptr;

void CaptureLog(const char* line, std::uint32_t) {
  if (g_logLines && line) g_logLines->push_back(line);
}

// The game's actor hooks with its real pockets, the game level of LEVEL
// blocks, and the doll picture each actor named (the panel keeps only the
// loaded picture, a missing one not at all).
class ReadingHooks : public AppActorHooks {
 public:
  int level = 0;
  std::map<const PocketSet*, std::string> dollPictures;

  int CurrentGameLevel() override { return level; }
  void SetDollPicture(PocketSet* s, const char* path) override {
    if (s) dollPictures[s] = path ? path : "";
    AppActorHooks::SetDollPicture(s, path);
  }
  // The entry must go with the set, or a later set at the same address would show this one's
  // picture.
  void DestroyPocketSet(PocketSet* s) override {
    dollPictures.erase(s);
    AppActorHooks::DestroyPocketSet(s);
  }
};

ReadingHooks g_hooks;
std::vector<std::string> g_log;

}  // namespace

std::string ResolveActorPath(const std::string& file) {
  if (plat::fs::IsFile(file)) return file;
  std::string rest = file;
  std::replace(rest.begin(), rest.end(), '/', '\\');
  if (rest.size() > 10 && strncasecmp(rest.c_str(), "ActorsINI\\", 10) == 0) rest.erase(0, 10);
  // Squad/Hale has become Squad\Hale by now and ends as ActorsINI\Squad\Hale.ini. A dot anywhere
  // in the name, even in a folder, keeps .ini from being added.
  std::string p = "ActorsINI\\" + rest;
  if (rest.find('.') == std::string::npos) p += ".ini";
  return p;
}

ActorReading::ActorReading(const std::string& dataDir, long level, long seed, std::ostream& err) {
  oldFolder_ = plat::fs::CurrentFolder();
  if (!dataDir.empty()) {
    if (!plat::fs::ChangeFolder(dataDir)) {
      err << "no game folder " << dataDir << "\n";
      return;
    }
    changedFolder_ = true;
  }
  g_log.clear();
  g_logLines = &g_log;
  SetLogConsoleHook(&CaptureLog);
  LoadLocalStrings();
  // Item pictures give items their cells, as in the game: without them a
  // doll saved in one reading would not fit in the next.
  if (!TextureCache::IsOpen()) {
    if (gRender.screenWidth <= 0 || gRender.screenHeight <= 0) {
      gRender.screenWidth = 800;
      gRender.screenHeight = 600;
    }
    TextureCache::Init();
    ownsCache_ = true;
  }
  // Item definitions find their pictures in the packs.
  OpenMediaPackages(false);
  LoadItemTables();
  BuildItemDefs();
  OpenModelPacks();
  game_ = std::make_unique<GameConnection>();
  g_hooks.level = int(level);
  g_hooks.dollPictures.clear();
  SetActorHooks(&g_hooks);
  InitActorStatics();
  // Seeding comes after the set-up, so random numbers drawn there cannot shift what a seed gives.
  SeedRandom(std::uint32_t(seed));
  g_log.clear();  // what the game folder's own set-up said is not the reading's
  ok_ = true;
}

// Undoes the set-up when it ran to its end; a changed folder goes back either way. Actors are
// deleted while g_hooks is still installed, so hook calls made on the way still reach it. Pointers
// from Read are not to be used afterwards.
ActorReading::~ActorReading() {
  if (ok_) {
    DeleteAllActors();
    SetActorHooks(&AppActorHooks::Instance());
    game_.reset();
    CloseModelPacks();
    SetLogConsoleHook(nullptr);
    g_logLines = nullptr;
    CloseMediaPackages();
    FreeItemDefs();
    FreeWeaponInfos();
    FreeLocalStrings();
    if (ownsCache_) TextureCache::Free();
  }
  if (changedFolder_) plat::fs::ChangeFolder(oldFolder_);
}

std::vector<ZMonster*> ActorReading::Read(const std::string& file, const std::string* plainText, bool group,
                                          const char* command, std::string& shownPath, std::ostream& err) {
  TextReader r;
  bool opened = false;
  shownPath = file;
  // A given text counts as opened even when it is empty, and shownPath then stays as the caller
  // named the file.
  if (plainText) {
    r.OpenMemory(plainText->data(), plainText->size(), false);
    opened = true;
  } else {
    shownPath = ResolveActorPath(file);
    opened = r.Open(shownPath, true);
  }
  std::vector<ZMonster*> actors;
  if (!opened) {
    err << command << ": cannot read " << shownPath << "\n";
    return actors;
  }
  if (group) {
    actors = LoadActorGroup(0, r, nullptr);
  } else if (ZMonster* a = LoadActorDef(r, -1, false, 0)) {
    actors.push_back(a);
  }
  if (actors.empty()) err << command << ": " << shownPath << " gives no actor\n";
  return actors;
}

std::string ActorReading::DollPicture(const PocketSet* set) const {
  auto it = g_hooks.dollPictures.find(set);
  return it == g_hooks.dollPictures.end() ? std::string() : it->second;
}

std::vector<std::string> ActorReading::TakeLog() {
  std::vector<std::string> out;
  // The swap leaves g_log empty, so a line is handed out once.
  out.swap(g_log);
  return out;
}

}  // namespace sqtool
