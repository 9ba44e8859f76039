// The game's script host: game functions by IDCode, the exchange of the
// game's values with the script variables, the talk call and the error sink.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "quest/script/ScriptHost.h"

// One call of a game function: its arguments (at least 11 and a spare) and
// its result, which starts as integer 0.
struct UserFuncCall {
  int idCode = 0;
  int argCount = 0;
  ScriptValue* args = nullptr;
  ScriptValue* result = nullptr;
  int Int(int i) const { return i < argCount ? args[i].GetInt() : 0; }
  std::string Str(int i) const { return i < argCount ? args[i].GetString() : std::string(); }
  void Return(int v) const { result->SetInt(v); }
  void Return(std::string_view s) const { result->SetString(s); }
};

using UserFuncHandler = void (*)(const UserFuncCall&);

inline constexpr int kMaxIdCode = 180;

class GameScriptHost : public ScriptHost {
 public:
  static GameScriptHost& Instance();
  int UserFunc(int idCode, int argCount, ScriptValue* args, ScriptValue* result) override;
  int Talk(QuestInterpreter& script, bool withAnswers) override;
  void ExportScriptVariables(QuestInterpreter& script) override;
  void ImportScriptVariables(QuestInterpreter& script) override;
  // Errors are logged by the interpreter and go no further.
  void ScriptError(int, const char*) override {}

  // The handler of an IDCode (null: unknown) and whether the recorder keeps its calls.
  static void Register(int idCode, UserFuncHandler handler, bool recorded);
  static bool IsKnown(int idCode);
  static bool IsRecorded(int idCode);
};

// The arguments as the recorder keeps them.
std::string SerialiseUserFuncArgs(int argCount, const ScriptValue* args);

// Registers the IDCodes the game answers (QuestIdCodes.cpp).
void RegisterQuestIdCodes();

// The tutorial message box: a line in yellow, kept in the history as its
// newest line (a box's first line starts the history afresh).
void AddMessageLine(const char* text);
// The history's lines, oldest first, in yellow in a box with OK; nothing
// (0) while the tutorial box is shown or when the history is empty. The
// box's answer.
int ShowMessageHistory();
// The history, newest first.
const std::vector<std::string>& MessageHistory();
