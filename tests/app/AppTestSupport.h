// Recording fakes of the subsystems around the shell: every hook call is
// noted by name in order, and small fake actors stand in for real ones.
#pragma once
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/objects/ActorInterface.h"
#include "Monster/objects/ObjectServices.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Options.h"
#include "render/Texture.h"
#include "support/TestSupport.h"
#include "ui/ScreenManager.h"

namespace apptest {

// A fake actor; the shell only ever hands its address around.
struct FakeActor {
  int side = 64;
  int sideId = 0;
  bool dead = false;
  int gumid = 0;
  int firstAction = -1;
  float bodyUpdates = 0;
  int updates = 0;
  float lastUpdateDt = -1;
  int ticks = 0;
  float lastTick = -1;
  bool busy = false;
  bool markedBusy = false;
};

inline WorldObject* AsObject(FakeActor* a) { return reinterpret_cast<WorldObject*>(a); }
inline FakeActor* AsFake(const WorldObject* o) { return reinterpret_cast<FakeActor*>(const_cast<WorldObject*>(o)); }

class RecordingHooks : public ShellHooks {
 public:
  std::vector<std::string> calls;
  bool levelLoaded = false;
  bool planning = false;
  bool modal = false;
  bool hasStrategicWorld = false;
  bool levelChangeOnStrategicTick = false;
  bool canSave = true;
  bool saveResult = true;
  int recorder = 0;
  bool hasItemDef = false;
  std::map<int, bool> seen;  // gumid -> seen by the local side

  void Called(const char* hook) override { calls.push_back(hook); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
  bool Has(const std::string& name) const { return Count(name) > 0; }
  // Index of the first call of `name`, or -1.
  int IndexOf(const std::string& name) const {
    auto it = std::find(calls.begin(), calls.end(), name);
    return it == calls.end() ? -1 : int(it - calls.begin());
  }

  // The folders of these tests hold no font set.
  bool LoadFonts() override {
    Called("LoadFonts");
    return true;
  }
  bool IsLevelLoaded() override {
    Called("IsLevelLoaded");
    return levelLoaded;
  }
  bool IsMainSelectedPlanning() override { return planning; }
  bool IsModalLoopRunning() override { return modal; }
  bool HasStrategicWorld() override { return hasStrategicWorld; }
  void StrategicTick(float game) override {
    calls.push_back("StrategicTick " + std::to_string(game));
    if (levelChangeOnStrategicTick) gApp->EnterSector(1, false), gApp->m_RunningCommand = acEnterSector;
  }
  bool CanSave() override { return canSave; }
  bool SaveGame(const char* name, int kind) override {
    calls.push_back(std::string("SaveGame ") + name + " " + std::to_string(kind));
    return saveResult;
  }
  int RecorderState() override { return recorder; }
  bool HasItemDef(const char*) override { return hasItemDef; }
  void RaiseQuestEvent(const char* name) override { calls.push_back(std::string("RaiseQuestEvent ") + name); }
  void RaiseTutorialEvent(const char* name) override { calls.push_back(std::string("RaiseTutorialEvent ") + name); }
  void PlayUiSound(const char* name) override { calls.push_back(std::string("PlayUiSound ") + name); }
  void OpenScreen(int screen) override { calls.push_back("OpenScreen " + std::to_string(screen)); }
  void RunEnterSector(int sector, bool flag) override {
    calls.push_back("RunEnterSector " + std::to_string(sector) + (flag ? " 1" : " 0") +
                    (gApp->IsLevelChanging() ? " changing" : ""));
  }
  void RunNewGame() override {
    calls.push_back(std::string("RunNewGame") + (gApp->IsLevelChanging() ? " changing" : ""));
  }
  void LoadGame(const char* path) override { calls.push_back(std::string("LoadGame ") + path); }
  WorldObject* FindMonsterByGUMID(int gumid, bool) override {
    calls.push_back("FindMonsterByGUMID " + std::to_string(gumid));
    for (FakeActor* a : actors)
      if (a->gumid == gumid) return AsObject(a);
    return nullptr;
  }
  void KillActor(WorldObject* a, void*) override { calls.push_back("KillActor " + std::to_string(AsFake(a)->gumid)); }
  void DeleteActor(WorldObject* a) override { calls.push_back("DeleteActor " + std::to_string(AsFake(a)->gumid)); }
  void BodyUpdate(WorldObject* a, float game) override { AsFake(a)->bodyUpdates += game; }
  // The shell's actor entries would treat these tokens as actors.
  void GrowTimeSinceDeath(WorldObject*, float) override { Called("GrowTimeSinceDeath"); }
  void UnloadActorsOfSector() override { Called("UnloadActorsOfSector"); }
  void UpdateTrapChecks(float) override { Called("UpdateTrapChecks"); }
  void SetHardPausePlanning(bool) override { Called("SetHardPausePlanning"); }
  void FreeSightTable() override { Called("FreeSightTable"); }
  void BuildSightTable() override { Called("BuildSightTable"); }
  bool ActorPosition(WorldObject*, Vec3*) override { return false; }
  int FirstActionKind(WorldObject* a) override { return AsFake(a)->firstAction; }
  void SetActorSide(WorldObject* a, int side) override { AsFake(a)->side = side; }
  int ActorSideIndex(WorldObject* a) override { return AsFake(a)->side; }
  int ActorSideId(WorldObject* a) override { return AsFake(a)->sideId; }
  bool SideSeesActor(int, WorldObject* a) override { return seen[AsFake(a)->gumid]; }
  bool IsActorBusy(WorldObject* a) override { return AsFake(a)->busy; }
  bool IsMarkedBusy(WorldObject* a) override { return AsFake(a)->markedBusy; }
  void SetMarkedBusy(WorldObject* a, bool b) override { AsFake(a)->markedBusy = b; }
  void AutoCameraPost(int event, float delay, WorldObject*, float duration, const Vec3*) override {
    calls.push_back("AutoCameraPost " + std::to_string(event) + " " + std::to_string(delay) + " " +
                    std::to_string(duration));
  }
  void ShowMessage(const char* a, const char* b) override {
    calls.push_back(std::string("ShowMessage ") + a + " | " + b);
  }
  void DrawOverlayText(const char* text, int, int, std::uint32_t, int) override {
    calls.push_back(std::string("DrawOverlayText ") + text);
  }

  std::vector<FakeActor*> actors;
};

// World-object hooks that treat every object as a FakeActor.
inline void InstallFakeActorHooks() {
  WorldObjectHooks::Reset();
  WorldObjectHooks& h = WorldObjectHooks::Get();
  h.isDead = [](const WorldObject* o) { return AsFake(o)->dead; };
  h.isActor = [](const WorldObject*) { return true; };
  h.update = [](WorldObject* o, float dt, float) {
    AsFake(o)->updates++;
    AsFake(o)->lastUpdateDt = dt;
  };
  h.tick = [](WorldObject* o, float arg) {
    AsFake(o)->ticks++;
    AsFake(o)->lastTick = arg;
  };
  h.step = [](WorldObject* o, float arg) {
    AsFake(o)->ticks++;
    AsFake(o)->lastTick = arg;
  };
  h.gumid = [](const WorldObject* o) { return AsFake(o)->gumid; };
}

// SDL unloads Mesa's EGL with the window, and LeakSanitizer then counts the
// driver's own allocations as lost; keep it loaded.
inline void KeepEglLoaded() { sqtest::KeepGlDriverLoaded(); }

// What the game's start-up and its console install for the whole program,
// taken away again: the next test finds the program as it was.
inline void ForgetStartUp() {
  SetConsoleExtraCommands(nullptr);
  SetObjectServices(nullptr);
  WorldObjectHooks::Reset();
  ScreenManager::SetShowScreenNames(false);  // dev_screen turns them on
}

// Pictures a test loads outside a started game (from another folder, or
// before the game's packs are open) must not be found by a game started later
// in the same program: the cache goes again when the test was the one to make
// it. A game's own run keeps it, as the game's pictures stay in use.
class OwnTextureCache {
 public:
  OwnTextureCache() : owns_(TextureCache::Count() == 0) {}
  ~OwnTextureCache() {
    if (owns_) TextureCache::Free();
  }
  OwnTextureCache(const OwnTextureCache&) = delete;
  OwnTextureCache& operator=(const OwnTextureCache&) = delete;

 private:
  bool owns_;
};

// A headless application with its side table and clock, in a fresh folder.
class AppFixture : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    savedConfig_ = gConfig;
    SetShellHooks(&hooks);
    InstallFakeActorHooks();
    GameState = gsMenus;
    HUDState = 6;
    GameType = gtNone;
    app = std::make_unique<GameApplication>();
    gMultiPlayer = new MultiPlayerManager(&AppMultiPlayerHooks::Instance());
    TimeManager::SetClock(&FakeClock);
    fakeNow = 0;
    gTimeManager = new TimeManager;
    hooks.calls.clear();
  }
  void TearDown() override {
    delete gTimeManager;
    gTimeManager = nullptr;
    TimeManager::SetClock(nullptr);
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    for (auto& a : owned)
      hooks.actors.erase(std::remove(hooks.actors.begin(), hooks.actors.end(), a.get()), hooks.actors.end());
    app.reset();
    SetShellHooks(nullptr);
    ForgetStartUp();
    gConfig = savedConfig_;
    GameState = gsMenus;
    HUDState = 6;
    GameType = gtNone;
    sqtest::TempFolderTest::TearDown();
  }

  FakeActor* NewActor(int side, int gumid = 0) {
    owned.push_back(std::make_unique<FakeActor>());
    FakeActor* a = owned.back().get();
    a->gumid = gumid;
    hooks.actors.push_back(a);
    if (side >= 0) {
      while (gMultiPlayer->SideCount() <= side) gMultiPlayer->AddSide(true);
      gMultiPlayer->AddMember(side, AsObject(a));
    }
    return a;
  }

  // Runs one frame after `seconds` of real time.
  void Frame(double seconds) {
    fakeNow += seconds;
    FrameStep();
  }

  static double FakeClock() { return fakeNow; }
  static inline double fakeNow = 0;

  RecordingHooks hooks;
  std::unique_ptr<GameApplication> app;
  std::vector<std::unique_ptr<FakeActor>> owned;
  Config savedConfig_;
  OwnTextureCache textures_;
};

}  // namespace apptest
