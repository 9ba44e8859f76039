#include "quest/QuestEvents.h"

#include <deque>
#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/senses/OrderPlanning.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "quest/QuestHooks.h"
#include "quest/script/Interpreter.h"
#include "ui/ScreenManager.h"

namespace {

constexpr std::size_t kMaxSuffixedName = 99;

int g_holds = 0;
std::deque<std::string> g_queue;

bool EventsAllowed() {
  if (IsQuestlessGame(GameType())) return false;
  if (ScreenManager::OpenScreen() == ScreenId::RecorderPanel) return false;
  return !IsMainSelectedPlanning(MainSelected());
}

}  // namespace

void RaiseQuestEvent(const char* name) {
  if (!name || !EventsAllowed()) return;
  if (g_holds > 0) {
    g_queue.emplace_back(name);
    return;
  }
  // The frames around a quest event are logged in full.
  VerboseLogging = true;
  VerboseLogFrames = 1;
  GameQuestScript().FireNamedEvent(name);
}

void RaiseTutorialEvent(const char* name) {
  if (!name || GameType() != GameKind::Tutorial) return;
  GameQuestScript().FireNamedEvent(name);
}

void RaiseQuestEventWithSuffix(const char* prefix, const char* suffix) {
  if (!prefix || !suffix || !*prefix || !*suffix) return;
  std::string name = std::string(prefix) + suffix;
  if (name.size() > kMaxSuffixedName) name.resize(kMaxSuffixedName);
  RaiseQuestEvent(name.c_str());
}

void HoldQuestEvents() { ++g_holds; }

void FlushQuestEvents() {
  if (g_holds == 0) {
    LogMessage(3, "Quest events flushed without a hold");
    return;
  }
  if (--g_holds > 0) return;
  // The queue is taken before any event runs: a script that holds and
  // flushes again (a death inside an event) works on a queue of its own.
  std::deque<std::string> events;
  events.swap(g_queue);
  for (const std::string& e : events) RaiseQuestEvent(e.c_str());
}

int QuestEventHolds() { return g_holds; }

void ResetQuestEvents() {
  g_holds = 0;
  g_queue.clear();
}
