/*
 * Runs the real game inside a test process and turns its state into answers that tests can check.
 * Game::Start sets up the run scope, sorts the arguments and starts the application; Frames then
 * drives it at a forced time step, and the free functions look at objects, ground height, console
 * lines and unconnected hooks. GameTest keeps one Game in static storage for a whole suite, so
 * what one test changes is still there for the next. Its SetUp snapshots the hook counts and its
 * TearDown compares against them, which is how a fault is pinned to the test that caused it.
 */
#include "E2eGame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/CompositionRoot.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "audio/SoundObject.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace e2e {
namespace {

// The program's command line after "--data DIR" as RunGame reads it: the
// level options, and the rest as the game's own command line.
bool TakeArguments(const std::vector<std::string>& args, std::string& commandLine, std::string& why) {
  // The first word stands in for the program name, since the loop below starts at 1. The words are
  // copied because argv needs writable characters, and the pointers are taken only after the
  // vector is complete, as growing it would leave them dangling.
  std::vector<std::string> words{"sqproject"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const int argc = int(argv.size());
  for (int i = 1; i < argc; ++i) {
    std::string error;
    if (TakeLevelOption(argc, argv.data(), i, error)) {
      // The option was recognised but is unusable: a true return with an error text ends the
      // start, while false means the word belongs to the game's own command line.
      if (!error.empty()) {
        why = error;
        return false;
      }
      continue;
    }
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argv[std::size_t(i)];
  }
  return true;
}

// Hooks of built subsystems whose connection another branch of this change
// brings: reported but not failed until it is merged. Only while it is on its
// way: empty this list when it lands (SQ_E2E_ALL=1 fails on them already).
struct Coming {
  const char* hook;
  const char* fix;
};
// With no entries ComingFix returns null for any hook, so TearDown counts each new default as a
// failure.
constexpr std::array<Coming, 0> kComing{};

const char* ComingFix(const UnconnectedHook& h) {
  for (const Coming& c : kComing)
    if (h.hook == c.hook) return c.fix;
  return nullptr;
}

// Count and answer are left out, so a hook still matches its own entry in an earlier snapshot
// after its count has grown.
bool SameHook(const UnconnectedHook& a, const UnconnectedHook& b) { return a.table == b.table && a.hook == b.hook; }

long CountIn(const std::vector<UnconnectedHook>& list, const UnconnectedHook& h) {
  for (const UnconnectedHook& o : list)
    if (SameHook(o, h)) return o.count;
  // A hook missing from the snapshot counts as 0, so its first default answer already shows as an
  // increase.
  return 0;
}

}  // namespace

std::unique_ptr<Game> Game::Start(const std::vector<std::string>& args, std::string& why) {
  std::unique_ptr<Game> game(new Game);
  // From here on an early return destroys the Game, whose destructor copes with a null app_ and
  // still leaves the scope.
  if (!game->scope_.Enter(320, 240, why)) return nullptr;
  // The record of hooks and the pending level entry are global, so both are cleared before the
  // arguments fill them anew; otherwise an earlier game in this process would leak into this one.
  ForgetUnconnectedHooks();
  PendingLevelEntry() = LevelEntryRequest{};
  std::string commandLine;
  if (!TakeArguments(args, commandLine, why)) return nullptr;
  game->app_ = StartUpGame(commandLine);
  if (!game->app_) {
    why = "the game did not start (see " + std::string(GetLogFileName()) + ")";
    return nullptr;
  }
  sqtest::KeepGlDriverLoaded();
  return game;
}

Game::~Game() {
  if (app_) ShutDownGame(app_);
  PendingLevelEntry() = LevelEntryRequest{};
  scope_.Leave();
}

void Game::Frames(int frames) {
  // A pass need not draw a frame, so passes are capped to keep a stuck game from hanging the test.
  // The cap follows the frames still owed: 30 frames start with a cap of 4000, and the last one
  // has 1100.
  for (int pass = 0; frames > 0 && pass < 100 * frames + 1000 && app_->m_Running; ++pass) {
    if (gTimeManager) gTimeManager->ForceNextStep(kFrameSeconds);
    if (app_->RunPass()) --frames;
  }
  EXPECT_TRUE(app_->m_Running) << "the game ended: " << app_->m_QuitReason;
  EXPECT_EQ(frames, 0) << "frames were not drawn";
}

bool Game::UntilAtRest(const std::vector<WorldObject*>& objects, float seconds) {
  // It looks before it steps, so objects already at rest, or an empty list, cost no frames. Each
  // wait of 0.5 s is 15 frames.
  for (float waited = 0; waited < seconds; waited += 0.5f) {
    bool moving = false;
    for (const WorldObject* o : objects) moving = moving || o->m_PhysicsActive;
    if (!moving) return true;
    Seconds(0.5f);
  }
  return false;
}

std::vector<std::string> Game::Say(const std::string& line) {
  if (!gConsole) {
    ADD_FAILURE() << "no console";
    return {};
  }
  return sqtest::Say(line.c_str());
}

std::string Game::RunLog() const {
  const char* name = GetLogFileName();
  return name && *name ? sqtest::ReadFile(plat::fs::Resolve(name)) : std::string();
}

std::vector<UnconnectedHook> WiringFaults() {
  std::vector<UnconnectedHook> out;
  for (const UnconnectedHook& h : UnconnectedHooks())
    if (IsBuiltSubsystem(h.waitsFor)) out.push_back(h);
  return out;
}

std::string Describe(const std::vector<UnconnectedHook>& hooks) {
  std::string s;
  for (const UnconnectedHook& h : hooks)
    s += "  " + h.hook + " (" + h.table + ", waits for " + SubsystemName(h.waitsFor) + ", answered " + h.answer + ", " +
         std::to_string(h.count) + " times)\n";
  return s;
}

bool Has(const std::vector<std::string>& lines, const std::string& part) { return sqtest::Has(lines, part); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "  | " + l + "\n";
  return s;
}

bool AnswersDefault(const std::vector<std::string>& lines, const std::string& hook) {
  for (const std::string& l : lines) {
    const std::size_t at = l.find(hook + ":");
    if (at == std::string::npos) continue;
    // The text before the name decides. For hook "Foo", "  | Foo: 0" counts because only blanks
    // and bars precede it, while "SetFoo: 0" does not, as "Set" is part of a longer name.
    const std::string before = l.substr(0, at);
    if (before.find_first_not_of(" |") == std::string::npos || before.find("CONNECTED ") != std::string::npos)
      return true;
  }
  return false;
}

ZMonster* Actor(const char* name) { return FindMonsterByName(name); }

std::vector<WorldObject*> GroundItemsOf(const char* key) {
  std::vector<WorldObject*> out;
  SafeList* list = LevelLists().ground;
  if (!list) return out;
  for (SafeListIter it(*list); it.Next();) {
    WorldObject* o = it.As<WorldObject>();
    // The IsGroundItem test must come before the cast to GroundItem below, which is unchecked.
    if (!o || o->m_Removed || !o->IsGroundItem()) continue;
    const Item* item = static_cast<GroundItem*>(o)->GetItem();
    if (item && item->This && (item->This->Name == key || item->This->DisplayName == key)) out.push_back(o);
  }
  return out;
}

std::vector<WorldObject*> ObjectsWithModel(const char* prefix) {
  std::vector<WorldObject*> out;
  for (SafeList* list : {LevelLists().objects, LevelLists().ground}) {
    if (!list) continue;
    for (SafeListIter it(*list); it.Next();) {
      WorldObject* o = it.As<WorldObject>();
      // The comparison ignores case, and an empty prefix matches every object not removed.
      if (o && !o->m_Removed && strncasecmp(o->ModelName(), prefix, std::strlen(prefix)) == 0) out.push_back(o);
    }
  }
  return out;
}

float GroundBelow(const Vec3& p) {
  // Every list, as dev_ray casts: sills and crates are ground too.
  CollisionWorld* world = CurrentCollisionWorld();
  // Starting half a metre up finds the surface even when the point lies exactly on it or slightly
  // inside. A miss within 50 m below gives -1000, low enough to lose any std::max against real
  // ground.
  Vec3 from = p + Vec3(0, 0.5f, 0), to = p - Vec3(0, 50, 0);
  SegmentHit hit;
  if (!world || !world->TestSegment(from, to, 0xD0BF, 0xFFFFFFFFu, hit)) return -1000;
  return hit.m_Point.y;
}

void RestComputerSides(Game& g) {
  g.Say("dev_ai off");
  for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) {
    if (!IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) a->m_Queue.ClearActions(true);
  }
}

std::string RestingOnGround(const WorldObject* o, float height) {
  char text[160];
  const Vec3& p = o->m_Position;
  // The highest ground under the object's footprint: a body may rest with
  // its middle just past an edge.
  const float r = std::max(o->m_Radius, 0.05f);
  float ground = GroundBelow(p);
  // Five points are probed and the highest wins. With the middle over a drop at 0.2, one edge over
  // a crate at 0.9 and the object at 1.0, the gap is 0.1 and passes a height of 0.3.
  for (const Vec3& d : {Vec3(r, 0, 0), Vec3(-r, 0, 0), Vec3(0, 0, r), Vec3(0, 0, -r)})
    ground = std::max(ground, GroundBelow(p + d));
  if (o->m_PhysicsActive)
    std::snprintf(text, sizeof text, "%s still moves at (%.2f %.2f %.2f)", o->ModelName(), double(p.x), double(p.y),
                  double(p.z));
  else if (std::fabs(p.y - ground) > height)
    std::snprintf(text, sizeof text, "%s rests at (%.2f %.2f %.2f), %.2f from the ground under it at %.2f",
                  o->ModelName(), double(p.x), double(p.y), double(p.z), double(p.y - ground), double(ground));
  else
    return "";
  return text;
}

void PutActorAt(ZMonster* a, const Vec3& p) {
  a->m_Position = p;
  // The qualified call runs WorldObject's own SetAngles even if ZMonster overrides it. Position
  // and angles are set first so that UpdateTransform works from both.
  a->WorldObject::SetAngles(0, Vec3YawTo(p, Vec3()), 0);
  a->UpdateTransform(true);
}

// ---- the fixture ----

bool RunWaitingLines() {
  const char* all = std::getenv("SQ_E2E_ALL");
  return all && *all == '1';
}

void GameTest::StartGame(const std::vector<std::string>& args) {
  startError_.clear();
  // The demo's start files place people at random: one seed makes every run
  // of a suite the same (1 unless the suite names its own).
  // SQ_E2E_SEED=N runs a suite under another seed, to look at a run that differs.
  std::vector<std::string> seeded = args;
  const auto seed = std::find(seeded.begin(), seeded.end(), "--seed");
  const char* chosen = std::getenv("SQ_E2E_SEED");
  // An iterator into the copy lets the value be replaced in place. With SQ_E2E_SEED=7, "--seed 5"
  // becomes "--seed 7" and a list without a seed gains "--seed 7"; without the variable, 5 stays
  // and the bare list gets 1.
  if (seed != seeded.end() && seed + 1 != seeded.end() && chosen && *chosen)
    seed[1] = chosen;
  else if (seed == seeded.end())
    seeded.insert(seeded.end(), {"--seed", chosen && *chosen ? chosen : "1"});
  game_ = Game::Start(seeded, startError_);
  // Taken before any test runs, so these faults belong to the start-up and not to a test.
  startFaults_ = game_ ? WiringFaults() : std::vector<UnconnectedHook>{};
}

void GameTest::StopGame() { game_.reset(); }

void GameTest::Run(const Line& line) {
  if (game_) line.run(*game_);
}

void GameTest::SetUp() {
  ASSERT_TRUE(game_) << startError_;
  before_ = UnconnectedHooks();
  // The demo keeps the raiders out of sight, and the lines' game seconds add
  // up: each line starts as long after the hint for an unseen enemy as a
  // freshly entered level, so that the hint's hard pause stops none of them.
  game_->App().m_NoEnemyTimer = 0;
}

void GameTest::TearDown() {
  if (!game_ || IsSkipped()) return;
  // What this test made answer a default, and what the start-up did.
  std::vector<UnconnectedHook> faults;
  std::string coming;
  for (const UnconnectedHook& h : WiringFaults()) {
    // Counts only grow during a game, so a hook at 3 before and 3 now is passed over, and 4 now is
    // a fault of this test. A hook that failed during start-up is reported by each test regardless
    // of its count.
    if (h.count <= CountIn(before_, h) && CountIn(startFaults_, h) == 0) continue;
    if (const char* fix = ComingFix(h); fix && !RunWaitingLines())
      coming += "  " + h.hook + " (" + fix + ")\n";
    else
      faults.push_back(h);
  }
  if (!coming.empty()) std::printf("answered a default; waits for another branch:\n%s", coming.c_str());
  EXPECT_TRUE(faults.empty()) << "hooks of built subsystems answered their default:\n" << Describe(faults);
}

int WavesRead(const std::string& prefix) {
  struct Count {
    std::string prefix;
    int n = 0;
  } count{prefix};
  // The callback is passed with a separate user pointer, so the lambda captures nothing and
  // reaches the counter through that pointer. Entries without a wave buffer are not counted.
  SoundCache::ForEach(
      [](const std::string& path, const plat::sound::WaveBuffer* w, void* user) {
        auto* c = static_cast<Count*>(user);
        if (w && path.compare(0, c->prefix.size(), c->prefix) == 0) ++c->n;
      },
      &count);
  return count.n;
}

bool AnsweredDefault(const char* hook) {
  for (const UnconnectedHook& h : UnconnectedHooks())
    if (h.hook == hook) return true;
  return false;
}

void Unpause(Game& g) {
  if (g.App().m_Pauser.m_HardPause) g.Say("dev_pause off");
  // Read again after the first command, so a second one is sent only if the ordinary pause is
  // still on.
  if (g.App().m_Pauser.m_Pause) g.Say("dev_pause off");
}

}  // namespace e2e
