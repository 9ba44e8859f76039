/*
 * Turns what the interpreter asks of its host into lines of one ordered trace, while the replies
 * come from values loaded beforehand: results by code, picks from a queue. Game calls, talks and
 * errors add a line as they happen; context switches are counted, and traced when traceContexts is
 * set.
 */
#include "quest/RecordingHost.h"

#include <algorithm>

#include "quest/SExpr.h"

namespace questasm {

std::string RecordingHost::Describe(const ScriptValue& v) {
  return v.IsString() ? QuoteString(v.PeekString()) : std::to_string(v.PeekInt());
}

int RecordingHost::UserFunc(int idCode, int argCount, ScriptValue* args, ScriptValue* result) {
  auto r = results.find(idCode);
  if (r != results.end()) *result = r->second;
  std::string line = "UserFunc " + std::to_string(idCode) + "(";
  for (int i = 0; i < argCount; ++i) line += (i ? ", " : "") + Describe(args[i]);
  line += ") -> " + Describe(*result);
  trace.push_back(line);
  // Copies at least kUserFuncArgs + 1 values whatever argCount says, so the caller's array must be
  // that long. The copy is taken before onUserFunc runs, which may change args.
  lastArgs.assign(args, args + std::max(argCount, QuestInterpreter::kUserFuncArgs) + 1);
  if (onUserFunc) onUserFunc(idCode, args, result);
  return 0;
}

int RecordingHost::Talk(QuestInterpreter& script, bool withAnswers) {
  std::string line = std::string(withAnswers ? "Ask" : "Show") + " " + QuoteString(script.SpeechText());
  const int count = script.AnswerCount();
  for (int i = 0; i < count; ++i)
    line += " | " + std::to_string(i + 1) + ") " + QuoteString(script.AnswerText(i)) + " = " +
            std::to_string(script.AnswerValue(i));
  int value = 0;
  if (withAnswers && count > 0) {
    int pick = 1;
    if (!picks.empty()) {
      pick = picks.front();
      picks.pop_front();
    }
    // A pick outside 1..count leaves value at 0 but is still used up and traced: pick 5 of 3
    // answers gives "pick 5 -> 0".
    if (pick >= 1 && pick <= count) value = script.AnswerValue(pick - 1);
    line += " | pick " + std::to_string(pick) + " -> " + std::to_string(value);
  }
  trace.push_back(line);
  return value;
}

void RecordingHost::ExportScriptVariables(QuestInterpreter&) {
  ++exports;
  if (traceContexts) trace.push_back("export");
}

void RecordingHost::ImportScriptVariables(QuestInterpreter&) {
  ++imports;
  if (traceContexts) trace.push_back("import");
}

void RecordingHost::ScriptError(int severity, const char* text) {
  ++errors;
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  trace.push_back("Error " + std::to_string(severity) + ": " + t);
}

}  // namespace questasm
