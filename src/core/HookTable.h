// Hook tables: how a layer calls subsystems above it or not built yet. Each
// table is a class of virtual hooks whose defaults answer "nothing", "no" or
// 0; the program's composition root installs the real ones at start-up, tests
// install recording ones. A default that answers is never silent: it logs its
// name once per run and is counted, so `dev_hooks` can list what the running
// game left unconnected and the end-to-end tests can fail on it (which
// subsystems count as built is the game's to say, not this file's).
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>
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
  // What the inventory has still to come: the trade screen, markets and the
  // economy, the item information and clip-exchange windows.
  Trade = 21,
  // The gameplay recorder and its playback, apart from the network half.
  Recorder = 22,
};
// The subsystems run from Shell to this one.
inline constexpr Subsystem kLastSubsystem = Subsystem::Recorder;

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
  const char* TableName() const { return table_; }

 protected:
  explicit HookTable(const char* table) : table_(table) {}
  void Unconnected(const char* hook, Subsystem waitsFor, const char* answer) {
    Called(hook);
    NoteUnconnectedHook(table_, hook, waitsFor, answer);
  }

 private:
  const char* table_;
};

// ---- what the tables hold and who answers ----
// Every entry of every table class made in this run (each class notes its
// entries when its first object is made; the defaults of each installable
// table are made at start-up), so that the composition root's test can walk
// them: which entries an installed table leaves to their logged defaults.
struct HookEntry {
  const char* table;
  const char* name;
  Subsystem waitsFor;
  std::ptrdiff_t slot;      // the entry's virtual function slot (-1: unknown)
  const void* defaultCode;  // the defaults' function in that slot
  // The virtual function table of an object of the entry's class (null for
  // another table's object).
  const void* const* (*functionsOf)(const HookTable& table);
};
std::vector<HookEntry> HookEntries();
// Whether `table` answers the entry with the entry's logged default (false
// for a table of another class, or when the build cannot tell).
bool LeavesEntryToDefault(const HookTable& table, const HookEntry& entry);

// Every table class installed through a HookSlot: its name and the table in use.
struct InstalledHookTable {
  const char* table;
  const HookTable& (*installed)();
  bool (*isDefault)();
};
std::vector<InstalledHookTable> InstalledHookTables();

namespace hook_table_detail {
struct EntryMark {};
void NoteEntry(const HookEntry& entry);
void NoteSlot(const InstalledHookTable& slot);
// The slot a pointer to a virtual member function names (C++ ABI of this
// platform); -1 when it names no virtual function or the ABI is unknown.
std::ptrdiff_t VirtualSlot(const void* memberPointer, std::size_t size);
inline const void* const* FunctionsOf(const void* object) { return *static_cast<const void* const* const*>(object); }

template <class Self>
const void* const* FunctionsOfTable(const HookTable& table) {
  const Self* self = dynamic_cast<const Self*>(&table);
  return self ? FunctionsOf(self) : nullptr;
}

// Notes an entry the first time an object of its class is made: `self` is
// that object while its members are made, its functions then the class's own.
template <auto Entry, class Self>
EntryMark Note(const Self* self, const char* name, Subsystem waits) {
  static const bool noted = [&] {
    const auto entry = Entry;
    const std::ptrdiff_t slot = VirtualSlot(&entry, sizeof entry);
    NoteEntry(
        {self->TableName(), name, waits, slot, slot >= 0 ? FunctionsOf(self)[slot] : nullptr, &FunctionsOfTable<Self>});
    return true;
  }();
  (void)noted;
  return {};
}
}  // namespace hook_table_detail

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
  static Table* First() {
    Table* defaults = &Defaults();
    if constexpr (std::is_base_of_v<HookTable, Table>)
      hook_table_detail::NoteSlot({defaults->TableName(), []() -> const HookTable& { return Get(); }, &IsDefault});
    return defaults;
  }
  static inline Table* current_ = First();
};

// A hook with its default inside a table's class body: the subsystem it waits
// for (a Subsystem name), its name and parameter list, and for SQ_HOOK_R the
// type and value it answers until that subsystem connects it. Each entry
// notes itself in HookEntries().
#define SQ_HOOK_ENTRY_MARK(waits, name)                                   \
  [[no_unique_address]] hook_table_detail::EntryMark sqHookEntry_##name = \
      hook_table_detail::Note<&std::remove_pointer_t<decltype(this)>::name>(this, #name, Subsystem::waits);
#define SQ_HOOK(waits, name, params)                                            \
  virtual void name params { Unconnected(#name, Subsystem::waits, "nothing"); } \
  SQ_HOOK_ENTRY_MARK(waits, name)
#define SQ_HOOK_R(waits, type, name, params, value) \
  virtual type name params {                        \
    Unconnected(#name, Subsystem::waits, #value);   \
    return value;                                   \
  }                                                 \
  SQ_HOOK_ENTRY_MARK(waits, name)
