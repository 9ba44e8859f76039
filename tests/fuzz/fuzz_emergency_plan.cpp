// An actor's emergency plan from untrusted bytes (the "EmergencyPlan" block
// of its saved record): the time left and a task queue of any types, read
// against three actors. What is kept must write, read back and write again
// to the same text, and every task of it must run once on an idle actor
// without a level.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "ai/Emergency.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

ZMonster* g_planActors[3] = {};

void PlanWorld() {
  static const bool made = [] {
    InitActorStatics();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    for (int i = 0; i < 3; ++i) {
      auto* a = new ZMonster(0, {float(i), 0, 0}, "soldier.act", true);
      a->GUMID = i;
      a->SideIndex = 1;
      g_planActors[i] = a;
    }
    return true;
  }();
  (void)made;
}

std::string PlanText(const EmergencyPlan& plan) {
  std::string out;
  TextWriter w(&out);
  plan.Save(w);
  w.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PlanWorld();
  EmergencyPlan plan;
  TextReader r(data, size, false);
  plan.Load(r);
  const std::string first = PlanText(plan);
  EmergencyPlan again;
  TextReader back(first.data(), first.size(), false);
  again.Load(back);
  if (PlanText(again) != first) __builtin_trap();
  // The loaded queue runs on an idle actor (its timer not yet out).
  ZMonster* actor = g_planActors[0];
  actor->m_Queue.PerformIdleChecks = 100;
  for (int step = 0; step < 4 && again.m_Tasks; ++step) {
    RunUnitTasks(actor, &again.m_Tasks, 0, 0.1f);
    actor->m_Queue.ClearActions(true);
  }
  actor->BodyInfo.m_LegsDamaged = false;
  return 0;
}
