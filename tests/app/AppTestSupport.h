// The shell under test: a recording of the seams of the subsystems not built
// yet (every call noted by name, in order), the game's own wiring for the
// built ones, and real actors (on the demo soldier) and world objects with
// small fakes of their neighbours.
#pragma once
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/CompositionRoot.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/SceneManagers.h"
#include "app/TimeManager.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "models/ActorModel.h"
#include "models/SoldierFolder.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"
#include "platform/fs/FileSystem.h"
#include "platform/sound/Sound.h"
#include "platform_sound/WaveBytes.h"
#include "quest/QuestAsm.h"
#include "quest/script/Interpreter.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "strategic/StrategicWorld.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "ui/ScreenManager.h"
#include "world/World.h"

namespace apptest {

class RecordingHooks : public ShellHooks {
 public:
  std::vector<std::string> calls;
  bool levelChangeOnStrategicTick = false;

  void Called(const char* hook) override { calls.push_back(hook); }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
  bool Has(const std::string& name) const { return Count(name) > 0; }
  // Index of the first call of `name`, or -1.
  int IndexOf(const std::string& name) const {
    auto it = std::find(calls.begin(), calls.end(), name);
    return it == calls.end() ? -1 : int(it - calls.begin());
  }
  // Index of the first call or log line (see LogLines) holding `part`, or -1.
  int IndexWith(const std::string& part) const {
    auto it = std::find_if(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.find(part) != std::string::npos; });
    return it == calls.end() ? -1 : int(it - calls.begin());
  }

  void StrategicTick(float game) override {
    calls.push_back("StrategicTick " + std::to_string(game));
    if (levelChangeOnStrategicTick) gApp->EnterSector(1, false), gApp->m_RunningCommand = acEnterSector;
  }
};

// The run log's lines while it lives, instead of the log file: the saves and
// the sector moves show what they did there. Each line goes to `into` as
// "log: LINE", after what the test noted so far (the shell's calls), with
// " (changing)" when a level change was under way as it was written and what
// `note` says of the moment.
class LogLines {
 public:
  explicit LogLines(std::vector<std::string>& into, std::function<std::string()> note = {})
      : into_(into), note_(std::move(note)), before_(CurrentLogSink()), outer_(current_) {
    current_ = this;
    SetLogSink(&Note);
  }
  ~LogLines() {
    current_ = outer_;
    SetLogSink(before_);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // The lines holding `part`.
  std::vector<std::string> With(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& c : into_)
      if (c.rfind("log: ", 0) == 0 && c.find(part) != std::string::npos) out.push_back(c);
    return out;
  }
  bool Has(const std::string& part) const { return !With(part).empty(); }

 private:
  static void Note(const char* line) {
    std::string text = std::string("log: ") + line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (gApp && gApp->IsLevelChanging()) text += " (changing)";
    if (current_->note_) text += current_->note_();
    current_->into_.push_back(std::move(text));
  }
  std::vector<std::string>& into_;
  std::function<std::string()> note_;
  LogSink before_;
  LogLines* outer_;
  static inline LogLines* current_ = nullptr;
};

// A real actor whose per-frame update and side-pass tick are only noted: the
// frame's calls reach it as they reach every actor.
class TestActor : public ZMonster {
 public:
  TestActor() : ZMonster(0, {0, 0, 0}, "soldier.act", false) {}
  void Tick(float dt) override { ticks.push_back(dt); }
  void Update(float dt, float) override { ticks.push_back(dt); }
  std::vector<float> ticks;
};

// A real world object whose steps and ticks are noted.
class TestObject : public WorldObject {
 public:
  bool Step(float dt) override {
    steps.push_back(dt);
    return false;
  }
  void Tick(float dt) override { ticks.push_back(dt); }
  std::vector<float> steps, ticks;
};

// Living actors on the demo soldier's model and small fakes of their
// neighbours (the player's side is side 0). Made after the game's wiring, which they replace for the
// actors; everything made is taken out of every list and freed at the end.
class LiveActors {
 public:
  LiveActors() {
    InitActorStatics();
    // The soldier's files seen from the test's folder: the actors load the
    // model as the game does.
    const modeltest::SoldierFolder& soldier = modeltest::Soldier();
    EXPECT_TRUE(soldier.ok) << soldier.error;
    std::error_code ec;
    const std::filesystem::path monsters = std::filesystem::current_path(ec) / "Actors" / "Monsters";
    std::filesystem::create_directories(monsters, ec);
    for (const auto& e : std::filesystem::directory_iterator(soldier.game / "Actors" / "Monsters", ec))
      std::filesystem::create_symlink(e.path(), monsters / e.path().filename(), ec);
    plat::fs::InvalidateCache();
  }
  ~LiveActors() {
    SetMainSelected(nullptr);
    for (ZMonster* a : actors) Forget(a);
    for (ZMonster* a : actors) delete a;
    FreeActorModelCache();
  }
  LiveActors(const LiveActors&) = delete;
  LiveActors& operator=(const LiveActors&) = delete;

  // A living actor with that GUMID on the side (-1: none), health 100.
  TestActor* Make(int side, int gumid = -1) {
    auto* a = new TestActor;
    actors.push_back(a);
    if (gumid >= 0) a->GUMID = gumid;
    a->BodyInfo.SetHP(100);
    a->BodyInfo.SetPHAll(100);
    a->BodyInfo.MaxPH = 100;
    if (side >= 0) {
      while (gMultiPlayer->SideCount() <= side) gMultiPlayer->AddSide(true);
      gMultiPlayer->AddMember(side, a);
    }
    return a;
  }
  // Out of the sides and the level's lists (the deleting code's job when it
  // deletes one itself).
  void Forget(ZMonster* a) {
    if (gMultiPlayer)
      for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
    neighbours.dead.Remove(static_cast<WorldObject*>(a));
    if (gApp)
      for (SafeList* l : {gApp->m_Objects, gApp->m_DeadActors})
        if (l) l->Remove(static_cast<WorldObject*>(a));
  }
  // Deleted by the code under test.
  void Deleted(ZMonster* a) { std::erase(actors, a); }

  actortest::RecordingActions actions;
  actortest::RecordingNeighbours neighbours;
  std::vector<ZMonster*> actors;
};

// The texts the next 2D overlay flush draws: a callback queued before
// anything else sees the whole queue when the flush reaches it.
class OverlayTexts {
 public:
  void Arm() {
    texts.clear();
    QueueOverlayCallback(&Note, reinterpret_cast<std::intptr_t>(&texts), 0);
  }
  bool Has(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  std::vector<std::string> texts;

 private:
  static void Note(std::intptr_t out, std::intptr_t) {
    for (const Overlay2D::TextEntry& t : gOverlay.Texts())
      reinterpret_cast<std::vector<std::string>*>(out)->push_back(t.text);
  }
};

// Counts the quest events that reach the game's quest program: a program
// with one task for each name, each adding one to a variable of its own.
class QuestEventLog {
 public:
  explicit QuestEventLog(std::vector<std::string> names) : names_(std::move(names)) {
    std::string vars, tasks;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string v = "Seen" + std::to_string(i + 1);
      vars += "(int " + v + " " + std::to_string(kFirstVariable + int(i)) + ")\n";
      tasks += "  (Task " + std::to_string(4 * i + 3) + " (Event \"" + names_[i] + "\") (Assign " + v + " (Add " + v +
               " 1)) 0)\n";
    }
    questasm::AsmOutput built;
    std::string error;
    EXPECT_TRUE(questasm::Assemble(vars + "(startup\n" + tasks + ")", "events", built, error)) << error;
    EXPECT_TRUE(GameQuestScript().LoadQuestProgramFiles(built.files, true, "events"));
  }
  ~QuestEventLog() { GameQuestScript().FreeQuestProgram(); }
  QuestEventLog(const QuestEventLog&) = delete;
  QuestEventLog& operator=(const QuestEventLog&) = delete;

  // How often the event ran so far.
  int Count(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return GameQuestScript().IntVariable(kFirstVariable + int(i));
    ADD_FAILURE() << name << " is not counted";
    return -1;
  }

 private:
  // Above the variables the game exchanges with the program (0..25).
  static constexpr int kFirstVariable = 100;
  std::vector<std::string> names_;
};

// The game's sound manager on the loopback device, with a wave for each
// interface sound named (under "Sounds\" of the folder): the interface
// sounds the game starts are counted.
class InterfaceSounds {
 public:
  InterfaceSounds(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    for (const std::string& n : names) sqtest::WriteFile(folder / "Sounds" / n, wavetest::ToneWave(22050, 2.0));
    plat::fs::InvalidateCache();
    gConfig.AmbientSoundEnable = 1;
    EXPECT_TRUE(plat::sound::OpenDevice(plat::sound::DeviceKind::Loopback));
    SoundCache::Init();
    gSoundManager = new SoundManager;
  }
  ~InterfaceSounds() {
    delete gSoundManager;
    gSoundManager = nullptr;
    SoundCache::Free();
    plat::sound::CloseDevice();
  }
  InterfaceSounds(const InterfaceSounds&) = delete;
  InterfaceSounds& operator=(const InterfaceSounds&) = delete;

  // Interface sounds started so far.
  int Started() const { return gSoundManager->Group(kGroupInterface).nextId; }
};

// SDL unloads Mesa's EGL with the window, and LeakSanitizer then counts the
// driver's own allocations as lost; keep it loaded.
inline void KeepEglLoaded() { sqtest::KeepGlDriverLoaded(); }

// What the game's start-up and its console install for the whole program,
// taken away again: the next test finds the program as it was.
inline void ForgetStartUp() {
  SetConsoleExtraCommands(nullptr);
  SetObjectServices(nullptr);
  SetActionHooks(nullptr);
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

// A headless application with the game's wiring, its side table and clock,
// in a fresh folder.
class AppFixture : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    savedConfig_ = gConfig;
    ConnectGame();
    SetShellHooks(&hooks);
    GameState = FrameMode::Menus;
    HUDState = ScreenId::MainMenu;
    SetGameType(GameKind::None);
    app = std::make_unique<GameApplication>();
    gMultiPlayer = new MultiPlayerManager(&AppMultiPlayerHooks::Instance());
    TimeManager::SetClock(&FakeClock);
    fakeNow = 0;
    gTimeManager = new TimeManager;
    hooks.calls.clear();
  }
  void TearDown() override {
    actors_.reset();
    if (CurrentWorld() == &level_) SetCurrentWorld(nullptr);
    FreeLightManager();
    delete gTimeManager;
    gTimeManager = nullptr;
    TimeManager::SetClock(nullptr);
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    app.reset();
    ScreenManager::CloseAll();
    // A test's game may have made the strategic world.
    FreeStrategicWorld();
    SetShellHooks(nullptr);
    DisconnectGame();
    ForgetStartUp();
    gConfig = savedConfig_;
    GameState = FrameMode::Menus;
    HUDState = ScreenId::MainMenu;
    SetGameType(GameKind::None);
    sqtest::TempFolderTest::TearDown();
  }

  // Living actors (made on first use, after the game's wiring).
  LiveActors& Actors() {
    if (!actors_) actors_ = std::make_unique<LiveActors>();
    return *actors_;
  }
  TestActor* NewActor(int side, int gumid = -1) { return Actors().Make(side, gumid); }

  // The game's font pack in the test's folder: a device's objects include the fonts.
  void CopyFontPack() {
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    for (const char* file : {"Fonts.sqi", "Fonts.sqp"})
      std::filesystem::copy_file(sqtest::DemoFolder().game / file, dir_ / file,
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // An empty level made current, as far as the shell can tell one is loaded.
  void EnterEmptyLevel() { SetCurrentWorld(&level_); }

  // Runs one frame after `seconds` of real time.
  void Frame(double seconds) {
    fakeNow += seconds;
    FrameStep();
  }

  static double FakeClock() { return fakeNow; }
  static inline double fakeNow = 0;

  RecordingHooks hooks;
  std::unique_ptr<GameApplication> app;
  Config savedConfig_;
  OwnTextureCache textures_;
  World level_;
  std::unique_ptr<LiveActors> actors_;
};

}  // namespace apptest
