#include "core/HookTable.h"

#include <cstring>
#include <mutex>

#include "core/Log.h"

namespace {

std::mutex gMutex;
std::vector<UnconnectedHook> gHooks;

}  // namespace

const char* SubsystemName(Subsystem s) {
  switch (s) {
    case Subsystem::Shell:
      return "application shell";
    case Subsystem::Rendering:
      return "rendering core";
    case Subsystem::Models:
      return "models and animation";
    case Subsystem::WorldScene:
      return "world scene";
    case Subsystem::Collision:
      return "collision and navigation";
    case Subsystem::Items:
      return "items";
    case Subsystem::Actors:
      return "world objects and actors";
    case Subsystem::Actions:
      return "actions and combat";
    case Subsystem::TacticalAi:
      return "tactical AI";
    case Subsystem::Interface:
      return "interface framework";
    case Subsystem::Controller:
      return "controller, camera and HUD";
    case Subsystem::Inventory:
      return "inventory";
    case Subsystem::Effects:
      return "effects";
    case Subsystem::Audio:
      return "audio and video";
    case Subsystem::Quests:
      return "quests";
    case Subsystem::Strategic:
      return "strategic map";
    case Subsystem::Saves:
      return "saves";
    case Subsystem::Menus:
      return "menus";
    case Subsystem::Network:
      return "multiplayer";
    case Subsystem::Console:
      return "developer console";
    case Subsystem::Trade:
      return "trade";
    case Subsystem::Recorder:
      return "gameplay recorder";
  }
  return "unknown subsystem";
}

void NoteUnconnectedHook(const char* table, const char* hook, Subsystem waitsFor, const char* answer) {
  {
    std::lock_guard lock(gMutex);
    // Hooks name themselves with literals: the same pointers come back on
    // every call, so they are tried before any text is compared.
    for (UnconnectedHook& h : gHooks)
      if (h.hookKey == hook && h.tableKey == table) {
        ++h.count;
        return;
      }
    for (UnconnectedHook& h : gHooks)
      if (h.hook == hook && h.table == table) {
        ++h.count;
        return;
      }
    gHooks.push_back({table, hook, answer, waitsFor, 1, table, hook});
  }
  // Whether the subsystem is built is the game's to judge (dev_hooks, the
  // end-to-end tests): the log names what answered.
  LogInfo("%s is not connected; answered %s (%s, waits for %s)", hook, answer, table, SubsystemName(waitsFor));
}

namespace {

std::mutex gEntriesMutex;
std::vector<HookEntry>& Entries() {
  static std::vector<HookEntry> entries;
  return entries;
}
std::vector<InstalledHookTable>& Slots() {
  static std::vector<InstalledHookTable> slots;
  return slots;
}

}  // namespace

void hook_table_detail::NoteEntry(const HookEntry& entry) {
  std::lock_guard lock(gEntriesMutex);
  Entries().push_back(entry);
}

void hook_table_detail::NoteSlot(const InstalledHookTable& slot) {
  std::lock_guard lock(gEntriesMutex);
  Slots().push_back(slot);
}

// The Itanium C++ ABI's pointer to member function: on x86 a virtual one
// holds 1 + the byte offset of its slot in the virtual function table; on
// ARM the offset, with the virtual mark in the adjustment's low bit.
std::ptrdiff_t hook_table_detail::VirtualSlot(const void* memberPointer, std::size_t size) {
#if (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__)) && \
    (defined(__GNUC__) || defined(__clang__))
  struct Representation {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  } r;
  if (size != sizeof r) return -1;
  std::memcpy(&r, memberPointer, sizeof r);
#if defined(__aarch64__) || defined(__arm__)
  if (!(r.adj & 1)) return -1;
  const std::ptrdiff_t offset = r.ptr;
#else
  if (!(r.ptr & 1)) return -1;
  const std::ptrdiff_t offset = r.ptr - 1;
#endif
  return offset >= 0 ? offset / std::ptrdiff_t(sizeof(void*)) : -1;
#else
  (void)memberPointer;
  (void)size;
  return -1;
#endif
}

std::vector<HookEntry> HookEntries() {
  std::lock_guard lock(gEntriesMutex);
  return Entries();
}

std::vector<InstalledHookTable> InstalledHookTables() {
  std::lock_guard lock(gEntriesMutex);
  return Slots();
}

bool LeavesEntryToDefault(const HookTable& table, const HookEntry& entry) {
  if (entry.slot < 0 || !entry.functionsOf) return false;
  const void* const* functions = entry.functionsOf(table);
  return functions && functions[entry.slot] == entry.defaultCode;
}

std::vector<UnconnectedHook> UnconnectedHooks() {
  std::lock_guard lock(gMutex);
  return gHooks;
}

void ForgetUnconnectedHooks() {
  std::lock_guard lock(gMutex);
  gHooks.clear();
}
