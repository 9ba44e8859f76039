/*
 * Registers a console command that finds an actor by name, looks up its group and gives that group
 * a plan of the wanted type. Arguments are checked before anything is pushed, and each failure
 * prints its reason and ends the command. Type 18 takes the scripted route with a leader, the
 * others are built by NewPlanOfType and pushed directly.
 */
#include "app/PlanDevCommands.h"

#include <cstdlib>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "console/Console.h"

namespace {

void DevPlan(int argc, char** argv) {
  if (argc != 3 && argc != 4)
    return ConsolePrint(
        "Usage: dev_plan NAME TYPE [LEADER]   (a plan of that type, 1..18, on NAME's group; 18 follows LEADER)");
  ZMonster* a = FindMonsterByName(argv[1]);
  if (!a) return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], argv[1]);
  char* end = nullptr;
  const long type = std::strtol(argv[2], &end, 10);
  // The end pointer catches trailing text: "3x" stops at the x and is refused, and an empty
  // argument yields 0, below the range.
  if (!end || *end || type < 1 || type > 18 || type == 15)
    return ConsolePrintf("%s: \"%s\" is no plan type (1..18 but 15).", argv[0], argv[2]);
  AiGroup* group = FindAiGroup(a->SideIndex, a->m_Identity.AssignedToGroup);
  if (!group) return ConsolePrintf("%s: %s has no group.", argv[0], argv[1]);
  // LEADER is looked up for whichever type is given, but a name that finds nobody matters for type
  // 18 alone.
  ZMonster* leader = argc == 4 ? FindMonsterByName(argv[3]) : nullptr;
  if (type == 18 && !leader) return ConsolePrintf("%s: a scripted follow needs a LEADER to follow.", argv[0]);
  if (type == 18) {
    // As a quest script gives it: a group held by a script already keeps its plan.
    if (!PushScriptedPlan(group, leader->GUMID))
      return ConsolePrintf("%s: group %d of side %d is held by a script already.", argv[0], group->m_Index,
                           int(a->SideIndex));
  } else {
    Plan* plan = NewPlanOfType(int(type), group);
    if (!plan) return ConsolePrintf("%s: no plan of type %ld.", argv[0], type);
    group->PushPlan(plan);
  }
  ConsolePrintf("%s: group %d of side %d runs a plan of type %ld.", argv[0], group->m_Index, int(a->SideIndex), type);
}

}  // namespace

void RegisterPlanDevCommands(Console& console) { console.RegisterCommand(DevPlan, "dev_plan", true); }
