/*
 * Puts the global quest state into a known condition around a test and turns quest source into a
 * running program. Load assembles the source, loads it and drops the trace of its start-up, so
 * Take later returns only the UserFunc lines that the test itself caused.
 */
#include "questhost/QuestHostFixture.h"

#include "quest/QuestAsm.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/QuestTeams.h"
#include "quest/script/Interpreter.h"

namespace questhost {

void QuestHostTest::SetUp() {
  SetQuestHooks(&hooks);
  SetGameScriptHost(&host);
  ResetQuestEvents();
  FreeQuestGroups();
  ClearPairRelations();
  ResetQuestSides();
  ClearQuestTeams();
}

// The program is freed while host is still installed. Host and hooks are members of the fixture,
// so the global pointers to them are cleared last, before the fixture goes.
void QuestHostTest::TearDown() {
  GameQuestScript().FreeQuestProgram();
  ResetQuestEvents();
  FreeQuestGroups();
  ClearPairRelations();
  ResetQuestSides();
  ClearQuestTeams();
  SetGameScriptHost(nullptr);
  SetQuestHooks(nullptr);
}

void QuestHostTest::Load(const std::string& source) {
  questasm::AsmOutput built;
  std::string error;
  ASSERT_TRUE(questasm::Assemble(source, "test", built, error)) << error;
  ASSERT_TRUE(GameQuestScript().LoadQuestProgramFiles(built.files, true, "test"));
  host.trace.clear();
}

// Other trace lines are thrown away too.
std::vector<std::string> QuestHostTest::Take() {
  std::vector<std::string> out;
  for (const std::string& l : host.trace)
    if (l.rfind("UserFunc", 0) == 0) out.push_back(l);
  host.trace.clear();
  return out;
}

// Task numbers are spaced by four: id 1 gives 7, id 2 gives 11.
std::string EventReporter(int id, const std::string& name) {
  return "(Task " + std::to_string(4 * id + 3) + " (Event \"" + name + "\") (UserFunc 1 \"" + name + "\") 0)";
}

}  // namespace questhost
