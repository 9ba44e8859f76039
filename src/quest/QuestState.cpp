#include "quest/QuestState.h"

#include "core/Log.h"
#include "platform/fs/FileSystem.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"
#include "quest/QuestTeams.h"
#include "quest/script/Interpreter.h"

namespace {

constexpr int kSkirmish = 2, kMultiplayer = 3;

bool HasQuests() {
  const int type = QuestNeighbours().GameType();
  return type != kSkirmish && type != kMultiplayer;
}

std::string g_fullName;

}  // namespace

QuestFlags& TheQuestFlags() {
  static QuestFlags flags;
  return flags;
}

bool QuestProgramPresent() { return plat::fs::IsFile(std::string(kQuestProgramBase) + ".gen"); }

bool LoadQuestScripts() {
  ResetQuestTeams();
  if (!HasQuests()) return false;
  TheQuestFlags().IsNewDemo = 1;
  QuestInterpreter& q = GameQuestScript();
  if (!q.LoadQuestProgram(kQuestProgramBase, true)) {
    LogMessage(5, "The quest program %s was not loaded: %s", kQuestProgramBase,
               q.LoadError().empty() ? "no code file" : q.LoadError().c_str());
    return false;
  }
  LogMessage(4, "The quest program %s is loaded", kQuestProgramBase);
  return true;
}

void FreeQuestScripts() {
  ClearQuestTeams();
  if (!HasQuests()) return;
  GameQuestScript().FreeQuestProgram();
  FreeQuestGroups();
  ClearPairRelations();
  ResetQuestEvents();
}

const std::string& MainCharacterFullName() { return g_fullName; }

void SetMainCharacterFullName(const char* text) { g_fullName = text ? text : ""; }

void UpdateScriptSectorName(bool force) {
  QuestHooks& h = QuestNeighbours();
  std::string& name = TheQuestFlags().sectorName;
  if (!force && (!h.IsLevelLoaded() || !h.IsPlayerInCurrentSector())) {
    name.clear();
    return;
  }
  const char* sector = h.CurrentSectorName();
  name = sector ? sector : "";
}
