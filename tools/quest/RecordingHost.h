// A script host that records what the interpreter asks of the game: every
// game function with its arguments and result, every talk with its speech,
// answers and pick, every context switch and error. Tests and sqtool use it.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quest/script/Interpreter.h"
#include "quest/script/ScriptHost.h"

namespace questasm {

class RecordingHost : public ScriptHost {
 public:
  int UserFunc(int idCode, int argCount, ScriptValue* args, ScriptValue* result) override;
  int Talk(QuestInterpreter& script, bool withAnswers) override;
  void ExportScriptVariables(QuestInterpreter& script) override;
  void ImportScriptVariables(QuestInterpreter& script) override;
  void ScriptError(int severity, const char* text) override;

  // Lines of what happened, in order.
  std::vector<std::string> trace;
  // Results of game functions by IDCode (integer 0 when none is set).
  std::map<int, ScriptValue> results;
  // Answers the player picks, 1-based, in order; without one the first is taken.
  std::deque<int> picks;
  // Also trace each export ("export") and import ("import") of the game's values.
  bool traceContexts = false;
  // Runs inside each game function, after it was traced (nested dispatches in tests).
  std::function<void(int idCode, ScriptValue* args, ScriptValue* result)> onUserFunc;
  int exports = 0, imports = 0, errors = 0;
  // The arguments of the last call, all eleven.
  std::vector<ScriptValue> lastArgs;

  static std::string Describe(const ScriptValue& v);
};

}  // namespace questasm
