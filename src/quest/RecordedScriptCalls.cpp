/*
 * Checks recorded script calls and runs them again. The check and the replay decode the argument
 * bytes through the same strict reader, which refuses missing as well as left-over bytes. A
 * replayed call goes straight to the game script host, and its result is dropped.
 */
#include "quest/RecordedScriptCalls.h"

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "quest/GameScriptHost.h"
#include "quest/script/Interpreter.h"
#include "quest/script/ScriptValue.h"

namespace {

constexpr int kArgs = QuestInterpreter::kUserFuncArgs;

// Reads exactly `count` values that fill the bytes; false otherwise.
bool ReadArgs(const std::uint8_t* data, std::size_t size, int count, ScriptValue* out) {
  ByteCursor c(data, size);
  for (int i = 0; i < count; ++i)
    if (!out[i].Deserialise(c) || c.Failed()) return false;
  return c.AtEnd();
}

}  // namespace

const char* CheckScriptCallRecord(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  // The kind byte and a four-byte seed, which the check does not look at.
  c.Skip(5);
  const int id = c.I32();
  // Read as unsigned, so only the upper bound needs a test; PlayRecordedScriptCall takes an int
  // and tests both ends.
  const int count = c.U16();
  c.Skip(2);
  if (c.Failed()) return "script call shorter than its header";
  if (!GameScriptHost::IsRecorded(id)) return "IDCode not one a recording keeps";
  if (count > kArgs) return "more arguments than a call has";
  ScriptValue args[kArgs + 1];
  if (!ReadArgs(data + c.Pos(), c.Left(), count, args)) return "arguments not in the script value form";
  return nullptr;
}

void PlayRecordedScriptCall(int idCode, int count, const std::uint8_t* data, std::size_t size) {
  ScriptValue args[kArgs + 1];
  if (count < 0 || count > kArgs || !ReadArgs(data, size, count, args)) {
    LogMessage(5, "Recorded call of IDCode %d: its arguments cannot be read; skipped", idCode);
    return;
  }
  ScriptValue result;
  GameScriptHost::Instance().UserFunc(idCode, count, args, &result);
}
