// Hook tables: how a layer calls subsystems above it or not built yet. Each
// table is a class of virtual hooks whose defaults answer "nothing", "no" or
// 0; the program's composition root installs the real ones at start-up, tests
// install recording ones. A default that answers is never silent: it logs its
// name once per run and is counted, so `dev_hooks` can list what the running
// game left unconnected and the end-to-end tests can fail on it (which
// subsystems count as built is the game's to say, not this file's).
#pragma once
#include <string>
#include <vector>

// The subsystems a hook can wait for.
enum class Subsystem : int {
  Shell = 1,
  Rendering = 2,
  Models = 3,
  WorldScene = 4,
  Collision = 5,
  Items = 6,
  Actors = 7,
  Actions = 8,
  TacticalAi = 9,
  Interface = 10,
  Controller = 11,
  Inventory = 12,
  Effects = 13,
  Audio = 14,
  Quests = 15,
  Strategic = 16,
  Saves = 17,
  Menus = 18,
  Network = 19,
  Console = 20,
};

// "effects", "tactical AI".
const char* SubsystemName(Subsystem s);

struct UnconnectedHook {
  std::string table, hook, answer;
  Subsystem waitsFor;
  long count = 0;
  const char* tableKey = nullptr;  // the names as first passed
  const char* hookKey = nullptr;
};

// Logs "<hook> is not connected; answered <answer>" the first time a hook
// answers its default in this run, and counts every answer. The names are
// literals (or live as long as the run): they are matched by address first.
void NoteUnconnectedHook(const char* table, const char* hook, Subsystem waitsFor, const char* answer);
// The hooks that answered their default this run, in the order of their first answer.
std::vector<UnconnectedHook> UnconnectedHooks();
// Starts the list afresh (a new game start in the same process: tests).
void ForgetUnconnectedHooks();

// The base of every hook table.
class HookTable {
 public:
  virtual ~HookTable() = default;
  // Every default reports its name here first (tests record the calls).
  virtual void Called(const char* /*hook*/) {}

 protected:
  explicit HookTable(const char* table) : table_(table) {}
  void Unconnected(const char* hook, Subsystem waitsFor, const char* answer) {
    Called(hook);
    NoteUnconnectedHook(table_, hook, waitsFor, answer);
  }

 private:
  const char* table_;
};

// The table in use: never null, the defaults unless one was installed.
template <class Table>
class HookSlot {
 public:
  static Table& Get() { return *current_; }
  // Null restores the defaults; the caller keeps ownership.
  static void Set(Table* table) { current_ = table ? table : &Defaults(); }
  static bool IsDefault() { return current_ == &Defaults(); }

 private:
  static Table& Defaults() {
    static Table defaults;
    return defaults;
  }
  static inline Table* current_ = &Defaults();
};

// A hook with its default inside a table's class body: the subsystem it waits
// for (a Subsystem name), its name and parameter list, and for SQ_HOOK_R the
// type and value it answers until that subsystem connects it.
#define SQ_HOOK(waits, name, params) \
  virtual void name params { Unconnected(#name, Subsystem::waits, "nothing"); }
#define SQ_HOOK_R(waits, type, name, params, value) \
  virtual type name params {                        \
    Unconnected(#name, Subsystem::waits, #value);   \
    return value;                                   \
  }
