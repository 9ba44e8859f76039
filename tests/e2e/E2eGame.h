// The end-to-end harness: the game started the way "./run --level DEMO" starts
// it (the program's own start-up on the demo game folder, offscreen, the level
// and its start file entered as "--level" enters them), driven by command
// files of the game folder and console lines, stepped frame by frame, and
// looked at afterwards: objects, actors, console output, the run log and the
// hooks that answered their defaults.
//
// One game start is dear (under the sanitizers above all), so the tests of a
// suite share one: a suite's fixture starts it once for all its tests, and
// CTest runs each suite (the file named after it) as one test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/HookTable.h"
#include "core/MathTypes.h"
#include "core/Options.h"
#include "support/GameRun.h"

class GameApplication;
class WorldObject;
class ZMonster;

namespace e2e {

// The fixed game time of one frame: the harness forces it, so that a line
// needs the same frames on a fast machine and under the sanitizers.
inline constexpr float kFrameSeconds = 1.0f / 30.0f;

class Game {
 public:
  // Starts the game with the words a player gives ./run after "--data DIR"
  // (e.g. {"--level", "DEMO"}). Null with `why` set when it did not start.
  static std::unique_ptr<Game> Start(const std::vector<std::string>& args, std::string& why);
  // Shuts the game down as closing the window does.
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  GameApplication& App() const { return *app_; }
  // Frames drawn, each one kFrameSeconds of game time (less when paused).
  void Frames(int frames);
  // Frames for that many seconds of game time.
  void Seconds(float seconds) { Frames(int(seconds / kFrameSeconds + 0.5f)); }
  // Frames until none of the objects moves any more, for at most that many
  // seconds of game time; false when one still moves then.
  bool UntilAtRest(const std::vector<WorldObject*>& objects, float seconds);
  // A console line as typed; the lines it printed.
  std::vector<std::string> Say(const std::string& line);
  // A command file of the game folder run as "--exec" and "dev_exec" run it;
  // the lines it printed.
  std::vector<std::string> Exec(const std::string& file) { return Say("dev_exec " + file); }
  // The run log written so far.
  std::string RunLog() const;

 private:
  Game() = default;
  GameApplication* app_ = nullptr;
  sqtest::GameRunScope scope_;
};

// The hooks of built subsystems that answered their default this run: each
// one is a wiring fault.
std::vector<UnconnectedHook> WiringFaults();
// "Name (table, waits for ..., answered X, N times)" one a line.
std::string Describe(const std::vector<UnconnectedHook>& hooks);

// ---- looking at the running game ----

// Whether any printed line holds `part`.
bool Has(const std::vector<std::string>& lines, const std::string& part);
// The lines, one a line, for a failure's message.
std::string Joined(const std::vector<std::string>& lines);
// Whether dev_hooks' lines name the hook as answering its default.
bool AnswersDefault(const std::vector<std::string>& lines, const std::string& hook);
// Whether the hook has answered its default (the run's record of unconnected hooks).
bool AnsweredDefault(const char* hook);
// Lifts the pause and the hard pause, should either be on.
void Unpause(Game& g);
// The x y z words of a point for a console command.
inline std::string PointWords(const Vec3& p) {
  return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

ZMonster* Actor(const char* name);
// The level's ground items whose item is of that definition (by key or shown name).
std::vector<WorldObject*> GroundItemsOf(const char* key);
// The level's objects whose model name starts with `prefix` (e.g. "Shivers\").
std::vector<WorldObject*> ObjectsWithModel(const char* prefix);
// What `now` holds that `before` did not (the objects a line made).
template <class T>
std::vector<T*> Added(const std::vector<T*>& now, const std::vector<T*>& before) {
  std::vector<T*> out;
  for (T* o : now)
    if (std::find(before.begin(), before.end(), o) == before.end()) out.push_back(o);
  return out;
}
// The height of the floor or ground under a point (the first surface below
// half a metre above it).
float GroundBelow(const Vec3& p);
// "" when the object has stopped moving within `height` of the ground under
// it; else what is wrong.
std::string RestingOnGround(const WorldObject* o, float height = 0.3f);
// For lines about something else than the computer sides (their patrols
// walk and fight): they rest where they stand, the AI off and their queued
// actions cleared, until `dev_ai 0`.
void RestComputerSides(Game& g);
// Waves whose path starts with the prefix ("Sounds\\..."), read since the start.
int WavesRead(const std::string& prefix);
// Stands an actor at a point as placing does (facing the level's centre).
void PutActorAt(ZMonster* a, const Vec3& p);

// One line of an end-to-end table: what it shows, and the driving and the
// checks, on the suite's running game.
struct Line {
  const char* name;  // a test name: letters and digits
  void (*run)(Game&);
  // Only while a fix of another branch is on its way: the line is skipped,
  // naming it. Empty again once that fix is merged.
  const char* waitsFor = nullptr;
};
inline std::string LineName(const ::testing::TestParamInfo<Line>& info) { return info.param.name; }
inline void PrintTo(const Line& line, std::ostream* out) { *out << line.name; }
// SQ_E2E_ALL=1 runs the waiting lines too (to try a merge of that fix).
bool RunWaitingLines();

// The base of every end-to-end test: the suite's game, started once (by
// StartGame from SetUpTestSuite), and the check after each test that no hook
// of a built subsystem answered its default while the test ran (or while the
// game started).
class GameTest : public ::testing::Test {
 protected:
  // Starts the suite's game; a failure leaves it null and every test fails.
  static void StartGame(const std::vector<std::string>& args);
  static void StopGame();
  static Game* game() { return game_.get(); }
  // Runs a table line on the suite's game.
  void Run(const Line& line);

  void SetUp() override;
  void TearDown() override;

 private:
  static inline std::unique_ptr<Game> game_;
  static inline std::string startError_;
  // The faults of the start-up: every test that uses the game has them.
  static inline std::vector<UnconnectedHook> startFaults_;
  std::vector<UnconnectedHook> before_;
};

// A suite of table lines on one game started with `args`:
//   SQ_E2E_LINES(DemoLines, kDemoLines, "--level", "DEMO")
// runs every line of kDemoLines, in table order, as the test
// Line/DemoLines.Run/<name>.
#define SQ_E2E_LINES(Suite, table, ...)                                                                        \
  class Suite : public ::e2e::GameTest, public ::testing::WithParamInterface<::e2e::Line> {                    \
   protected:                                                                                                  \
    static void SetUpTestSuite() { StartGame({__VA_ARGS__}); }                                                 \
    static void TearDownTestSuite() { StopGame(); }                                                            \
  };                                                                                                           \
  TEST_P(Suite, Run) {                                                                                         \
    if (GetParam().waitsFor && !::e2e::RunWaitingLines()) GTEST_SKIP() << "waits for " << GetParam().waitsFor; \
    Run(GetParam());                                                                                           \
  }                                                                                                            \
  INSTANTIATE_TEST_SUITE_P(Line, Suite, ::testing::ValuesIn(table), ::e2e::LineName)

}  // namespace e2e
