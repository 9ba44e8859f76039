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
      return "inventory and trade";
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
      return "multiplayer and recorder";
    case Subsystem::Console:
      return "developer console";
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

std::vector<UnconnectedHook> UnconnectedHooks() {
  std::lock_guard lock(gMutex);
  return gHooks;
}

void ForgetUnconnectedHooks() {
  std::lock_guard lock(gMutex);
  gHooks.clear();
}
