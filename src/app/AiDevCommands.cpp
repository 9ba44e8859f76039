#include "app/AiDevCommands.h"

#include <cctype>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/AiSection.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

// A file of the game folder named plainly (letters, digits, _ - .).
bool IsPlainAiFileName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

std::string TaskNames(const AiTask* t) {
  std::string out;
  for (; t; t = t->Next) out += (out.empty() ? "" : " ") + std::to_string(t->Type);
  return out.empty() ? "none" : out;
}

// One line per computer actor (or the one named): its group, the plans of
// the group from the top, its unit's head tasks and its emergency plan.
void PrintAiActor(ZMonster* a) {
  AiGroup* g = GroupOfActor(a);
  std::string plans;
  if (g)
    for (Plan* p = g->m_Plans; p; p = p->m_Next) plans += (plans.empty() ? "" : ",") + std::to_string(p->m_Type);
  const AiUnit* unit = g ? FindUnitRecord(g->m_Units, a) : nullptr;
  ConsolePrintf("%s: side %d group %d (%d units, behaviour %d, mode %d) plans [%s] role %d tasks %s emergency %s",
                a->Name ? a->Name : "?", int(a->SideIndex), a->m_Identity.AssignedToGroup,
                g ? CountUnits(g->m_Units) : 0, g ? g->BehType() : -1, g ? g->m_Mode : -1, plans.c_str(),
                a->m_Perception.GetGroupUnitValue(), unit ? TaskNames(unit->m_Tasks).c_str() : "none",
                a->m_Path.m_EmergencyPlan ? TaskNames(a->m_Path.m_EmergencyPlan->m_Tasks).c_str() : "none");
}

void DevAi(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_ai [0|1|off|NAME]");
  const std::string arg = argc == 2 ? argv[1] : "1";
  TacticalAiState& ai = TheTacticalAi();
  if (arg == "off" || arg == "0") {
    ai.m_Disabled = arg == "off";
    return ConsolePrintf("%s: the computer sides %s.", argv[0], ai.m_Disabled ? "rest" : "think, shown no more");
  }
  if (arg == "1" || arg == "on") ai.m_Disabled = false;
  int shown = 0;
  for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) {
    if (!IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();) {
      ZMonster* a = AsActor(it.As<WorldObject>());
      if (!a || (arg != "1" && arg != "on" && (!a->Name || arg != a->Name))) continue;
      PrintAiActor(a);
      ++shown;
    }
  }
  int warnings = 0;
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next) ++warnings;
  ConsolePrintf("%s: %d computer actors, %d warnings.", argv[0], shown, warnings);
}

void DevReport(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_report NAME ENEMY   (a report of the enemy to NAME's group)");
  ZMonster* a = FindMonsterByName(argv[1]);
  ZMonster* e = FindMonsterByName(argv[2]);
  if (!a || !e) return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], a ? argv[2] : argv[1]);
  if (a->m_Identity.AssignedToGroup < 0) return ConsolePrintf("%s: %s has no group.", argv[0], argv[1]);
  NotifyAiEvent(a->SideIndex, a->m_Identity.AssignedToGroup, tnReport, nullptr, e);
  ConsolePrintf("%s: group %d of side %d hears of %s.", argv[0], a->m_Identity.AssignedToGroup, int(a->SideIndex),
                argv[2]);
}

void DevAiSave(int argc, char** argv) {
  if (argc != 2 || !IsPlainAiFileName(argv[1])) return ConsolePrint("Usage: dev_aisave FILE   (a plain file name)");
  TextWriter w(argv[1], false);
  SaveAiSection(w);
  if (!w.Close() || w.Failed()) return ConsolePrintf("%s: %s could not be written.", argv[0], argv[1]);
  ConsolePrintf("%s: the AI section is in %s.", argv[0], argv[1]);
}

void DevAiLoad(int argc, char** argv) {
  const bool stored = argc == 3 && std::string(argv[2]) == "stored";
  if ((argc != 2 && !stored) || !IsPlainAiFileName(argv[1]))
    return ConsolePrint("Usage: dev_aiload FILE [stored]   (a plain file name)");
  TextReader r;
  if (!r.Open(argv[1], false)) return ConsolePrintf("%s: %s could not be read.", argv[0], argv[1]);
  LoadAiSection(r, stored);
  // A save's actors bring their group numbers in their own records; here the
  // actors stay, so they take them from the groups read.
  int groups = 0;
  for (const SideAi& s : TheTacticalAi().sides)
    for (const auto& g : s.m_Groups) {
      if (!g) continue;
      ++groups;
      for (AiUnit* u = g->m_Units; u; u = u->m_Next)
        if (ZMonster* a = u->Actor()) a->m_Identity.AssignedToGroup = g->m_Index;
    }
  ConsolePrintf("%s: %d groups read%s.", argv[0], groups, stored ? " (a stored sector: no plans)" : "");
}

}  // namespace

void RegisterAiDevCommands(Console& console) {
  console.RegisterCommand(DevAi, "dev_ai", true);
  console.RegisterCommand(DevReport, "dev_report", true);
  console.RegisterCommand(DevAiSave, "dev_aisave", true);
  console.RegisterCommand(DevAiLoad, "dev_aiload", true);
}
