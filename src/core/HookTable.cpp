#include "core/HookTable.h"

#include <mutex>

#include "core/Log.h"

namespace {

std::mutex gMutex;
std::vector<UnconnectedHook> gHooks;

}  // namespace

const char* SubsystemName(Subsystem s) {
  switch (s) {
    case Subsystem::Shell:
      return "application shell (1)";
    case Subsystem::Rendering:
      return "rendering core (2)";
    case Subsystem::Models:
      return "models and animation (3)";
    case Subsystem::WorldScene:
      return "world scene (4)";
    case Subsystem::Collision:
      return "collision and navigation (5)";
    case Subsystem::Items:
      return "items (6)";
    case Subsystem::Actors:
      return "world objects and actors (7)";
    case Subsystem::Actions:
      return "actions and combat (8)";
    case Subsystem::TacticalAi:
      return "tactical AI (9)";
    case Subsystem::Interface:
      return "interface framework (10)";
    case Subsystem::Controller:
      return "controller, camera and HUD (11)";
    case Subsystem::Inventory:
      return "inventory and trade (12)";
    case Subsystem::Effects:
      return "effects (13)";
    case Subsystem::Audio:
      return "audio and video (14)";
    case Subsystem::Quests:
      return "quests (15)";
    case Subsystem::Strategic:
      return "strategic map (16)";
    case Subsystem::Saves:
      return "saves (17)";
    case Subsystem::Menus:
      return "menus (18)";
    case Subsystem::Network:
      return "multiplayer and recorder (19)";
    case Subsystem::Console:
      return "developer console (20)";
  }
  return "unknown subsystem";
}

bool IsSubsystemBuilt(Subsystem s) {
  switch (s) {
    case Subsystem::Shell:
    case Subsystem::Rendering:
    case Subsystem::Models:
    case Subsystem::WorldScene:
    case Subsystem::Collision:
    case Subsystem::Items:
    case Subsystem::Actors:
    case Subsystem::Actions:
    case Subsystem::Interface:
    case Subsystem::Controller:
    case Subsystem::Effects:
    case Subsystem::Audio:
    case Subsystem::Quests:
    case Subsystem::Console:
      return true;
    default:
      return false;
  }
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
  // A built subsystem left unconnected is a wiring fault: it goes to the
  // console too. The others are expected until their subsystem arrives.
  if (IsSubsystemBuilt(waitsFor))
    LogMessage(5, "%s is not connected; answered %s (%s, a hook of %s)", hook, answer, table, SubsystemName(waitsFor));
  else
    LogInfo("%s is not connected; answered %s (%s, waits for %s)", hook, answer, table, SubsystemName(waitsFor));
}

std::vector<UnconnectedHook> UnconnectedHooks() {
  std::lock_guard lock(gMutex);
  return gHooks;
}

void ForgetUnconnectedHooks() {
  std::lock_guard lock(gMutex);
  gHooks.clear();
}
