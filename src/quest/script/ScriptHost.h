// What the quest interpreter needs of the game: its functions by IDCode, the
// talk screen, the exchange of the game's values with the script variables
// and the error report. The game installs its own host; tests and tools use
// RecordingHost.
#pragma once
#include "core/HookTable.h"
#include "quest/script/ScriptValue.h"

class QuestInterpreter;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // A game function. args holds at least 11 values and one spare after the
  // last argument (missing ones integer 0); the result starts as integer 0.
  virtual int UserFunc(int idCode, int argCount, ScriptValue* args, ScriptValue* result) = 0;
  // Shows the interpreter's speech and answers and waits for the player.
  // With answers: the value the script gave the chosen answer; else 0.
  virtual int Talk(QuestInterpreter& script, bool withAnswers) = 0;
  // Copies the game's values into the script variables (a context is entered).
  virtual void ExportScriptVariables(QuestInterpreter& script) = 0;
  // Copies the script variables back into the game (a context is left).
  virtual void ImportScriptVariables(QuestInterpreter& script) = 0;
  // A script error, already formatted (and logged at level 3).
  virtual void ScriptError(int /*severity*/, const char* /*text*/) {}
};

// The game's host until the quests' game side installs its own: game
// functions answer integer 0, talks answer 0 (no answer picked) and no values
// are exchanged. Each default is logged once per run and counted, as every
// unconnected hook is.
class UnconnectedScriptHost : public ScriptHost, public HookTable {
 public:
  UnconnectedScriptHost() : HookTable("ScriptHost") {}
  SQ_HOOK_R(Quests, int, UserFunc, (int /*idCode*/, int /*argCount*/, ScriptValue* /*args*/, ScriptValue* /*result*/),
            0)
  SQ_HOOK_R(Quests, int, Talk, (QuestInterpreter&, bool /*withAnswers*/), 0)
  SQ_HOOK(Quests, ExportScriptVariables, (QuestInterpreter&))
  SQ_HOOK(Quests, ImportScriptVariables, (QuestInterpreter&))
};
