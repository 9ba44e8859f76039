// The tactical AI's saved records from untrusted bytes: a plan stack (with
// its sub-plans, unit records and task queues), a unit list, a task queue
// and a behaviour info, read against three actors and one group. Whatever
// is kept must write, read back and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

// The actors live as long as the program (a plain array stays reachable to
// the leak check at exit).
ZMonster* g_aiRecordActors[3] = {};

// Actors with GUMIDs 0..2 and one group of side 1 holding them.
void BuildAiRecordsWorld() {
  static const bool made = [] {
    InitActorStatics();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    std::vector<ZMonster*> actors;
    for (int i = 0; i < 3; ++i) {
      auto* a = new ZMonster(0, {float(i), 0, 0}, "soldier.act", true);
      a->GUMID = i;
      a->SideIndex = 1;
      g_aiRecordActors[i] = a;
      actors.push_back(a);
    }
    AddAiGroup(1, actors, 3, 0);
    return true;
  }();
  (void)made;
}

template <class Fn>
std::string Text(Fn write) {
  std::string out;
  TextWriter w(&out);
  write(w);
  w.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BuildAiRecordsWorld();
  {
    TextReader r(data, size, false);
    Plan* stack = LoadPlanStack(r);
    const std::string first = Text([&](TextWriter& w) { SavePlanStack(w, stack); });
    TextReader back(first.data(), first.size(), false);
    Plan* again = LoadPlanStack(back);
    if (first != Text([&](TextWriter& w) { SavePlanStack(w, again); })) __builtin_trap();
    FreePlanStack(&stack);
    FreePlanStack(&again);
  }
  {
    TextReader r(data, size, false);
    AiUnit* units = LoadUnitList(r);
    const std::string first = Text([&](TextWriter& w) { SaveUnitList(w, units); });
    TextReader back(first.data(), first.size(), false);
    AiUnit* again = LoadUnitList(back);
    if (first != Text([&](TextWriter& w) { SaveUnitList(w, again); })) __builtin_trap();
    FreeUnitList(&units);
    FreeUnitList(&again);
  }
  {
    TextReader r(data, size, false);
    AiTask* tasks = LoadUnitTasks(r);
    const std::string first = Text([&](TextWriter& w) { SaveUnitTasks(w, tasks); });
    TextReader back(first.data(), first.size(), false);
    AiTask* again = LoadUnitTasks(back);
    if (first != Text([&](TextWriter& w) { SaveUnitTasks(w, again); })) __builtin_trap();
    FreeUnitTasks(&tasks);
    FreeUnitTasks(&again);
  }
  {
    TextReader r(data, size, false);
    BehInfo* info = LoadBehInfo(r);
    delete info;
  }
  return 0;
}
