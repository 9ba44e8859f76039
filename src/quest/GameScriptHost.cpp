/*
 * Routes numbered script calls to handlers through one static table, and copies game state to and
 * from numbered script variables. A code must be registered before a script calls it; otherwise
 * the call is logged and its result stays 0. Calls marked as recorded pass through the recorder
 * first, which may hand back a seed for their random draws. Export and import address the same
 * slots, so a number changed for one has to suit the other.
 */
#include "quest/GameScriptHost.h"

#include <cstring>
#include <vector>

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "quest/QuestHooks.h"
#include "quest/QuestState.h"
#include "quest/Talk.h"
#include "quest/script/Interpreter.h"
#include "rules/GameComplexity.h"

namespace {

struct Entry {
  UserFuncHandler handler = nullptr;
  bool recorded = false;
};
// Indexed by the code itself: slot 0 stays unused, and the extra element makes kMaxIdCode a valid
// index.
std::array<Entry, kMaxIdCode + 1> g_table;

// The exchanged variables.
enum : int {
  kGameTypeVar = 3,
  kIsNewDemoVar = 4,
  kMaxCiviliansVar = 5,
  kQuestSideVar = 6,
  kWarStartedVar = 7,
  kCombatSquadVar = 8,
  kContractVar = 9,  // 9..12
  kCanLeaveVar = 13,
  kGameLevelVar = 14,
  kRuleFlagVar = 15,  // 15..25
  kHitRuleVar = 1144,
};
enum : int { kSectorNameText = 3, kControllerText = 4, kLanguageText = 5 };

// Variables the program does not have are skipped both ways.
void PutInt(QuestInterpreter& q, int id, int value) {
  if (id < q.IntCount()) q.IntVariable(id) = value;
}
// On false the target is left alone, so an import keeps the game's present value for a slot the
// program lacks.
bool GetInt(QuestInterpreter& q, int id, int& value) {
  if (id >= q.IntCount()) return false;
  value = q.IntVariable(id);
  return true;
}
void PutText(QuestInterpreter& q, int id, const std::string& text) {
  if (id < q.StringCount()) q.SetStringVariable(id, text);
}
void GetText(QuestInterpreter& q, int id, std::string& text) {
  if (id < q.StringCount()) text = q.StringVariable(id);
}

}  // namespace

std::string SerialiseUserFuncArgs(int argCount, const ScriptValue* args) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < argCount; ++i) args[i].Serialise(bytes);
  return std::string(bytes.begin(), bytes.end());
}

GameScriptHost& GameScriptHost::Instance() {
  static GameScriptHost host;
  return host;
}

// A code outside 1..kMaxIdCode is dropped without a word, and registering a code twice keeps the
// later handler.
void GameScriptHost::Register(int idCode, UserFuncHandler handler, bool recorded) {
  if (idCode < 1 || idCode > kMaxIdCode) return;
  g_table[std::size_t(idCode)] = {handler, recorded};
}

bool GameScriptHost::IsRecorded(int idCode) { return IsKnown(idCode) && g_table[std::size_t(idCode)].recorded; }

bool GameScriptHost::IsKnown(int idCode) {
  return idCode >= 1 && idCode <= kMaxIdCode && g_table[std::size_t(idCode)].handler;
}

// The return value is 0 on every path; the handler's answer travels in result, preset to 0 for
// handlers that set nothing.
int GameScriptHost::UserFunc(int idCode, int argCount, ScriptValue* args, ScriptValue* result) {
  result->SetInt(0);
  // The count is clamped before the arguments are serialised, as that loop relies on argCount
  // alone.
  if (argCount < 0) argCount = 0;
  if (argCount > QuestInterpreter::kUserFuncArgs) argCount = QuestInterpreter::kUserFuncArgs;
  if (!IsKnown(idCode)) {
    LogMessage(3, "Error in UserFunc: unknown IDCode %i", idCode);
    return 0;
  }
  const Entry& e = g_table[std::size_t(idCode)];
  std::uint32_t seed = 0;
  // Arguments are serialised before the handler runs, since it gets them writable. When the
  // recorder answers false, the seed is ignored and the call draws from the current random stream.
  if (e.recorded &&
      QuestNeighbours().RecordScriptCall(idCode, argCount, SerialiseUserFuncArgs(argCount, args), &seed)) {
    // A playback runs the call on the same draws.
    SeededRandomScope draws(seed);
    e.handler(UserFuncCall{idCode, argCount, args, result});
    return 0;
  }
  e.handler(UserFuncCall{idCode, argCount, args, result});
  return 0;
}

int GameScriptHost::Talk(QuestInterpreter& q, bool withAnswers) { return RunTalkStep(q, withAnswers); }

void GameScriptHost::ExportScriptVariables(QuestInterpreter& q) {
  QuestFlags& f = TheQuestFlags();
  for (int i = 0; i < 3; ++i) PutInt(q, i, f.hostInts[i]);
  PutInt(q, kGameTypeVar, int(GameType()));
  PutInt(q, kIsNewDemoVar, f.IsNewDemo);
  PutInt(q, kMaxCiviliansVar, f.MaxCivilians);
  PutInt(q, kQuestSideVar, f.QuestSide);
  PutInt(q, kWarStartedVar, f.WarStarted);
  PutInt(q, kCombatSquadVar, f.CombatSquadID);
  for (int i = 0; i < 4; ++i) PutInt(q, kContractVar + i, f.contract[i]);
  PutInt(q, kCanLeaveVar, f.CanLeaveCurrentSector);
  PutInt(q, kGameLevelVar, f.CurrentGameLevel);
  for (int i = 0; i < kComplexityFlagCount; ++i) PutInt(q, kRuleFlagVar + i, ComplexityFlags[i]);
  PutInt(q, kHitRuleVar, f.hitRuleFlag);
  PutText(q, 1, f.hostTexts[0]);
  PutText(q, 2, f.hostTexts[1]);
  PutText(q, kSectorNameText, f.sectorName);
  PutText(q, kControllerText, f.controllerProcedure);
  const char* language = GetLocalLanguage();
  // A std::string cannot be built from a null pointer, so a missing language goes out as empty
  // text.
  PutText(q, kLanguageText, language ? language : "");
}

// The language is not read back, so a script's change to that text slot does not reach the game.
void GameScriptHost::ImportScriptVariables(QuestInterpreter& q) {
  QuestFlags& f = TheQuestFlags();
  for (int i = 0; i < 3; ++i) GetInt(q, i, f.hostInts[i]);
  int v = 0;
  // Only a game type the game knows.
  if (GameKind kind; GetInt(q, kGameTypeVar, v) && GameKindFromNumber(v, &kind)) SetGameType(kind);
  GetInt(q, kIsNewDemoVar, f.IsNewDemo);
  GetInt(q, kMaxCiviliansVar, f.MaxCivilians);
  GetInt(q, kQuestSideVar, f.QuestSide);
  GetInt(q, kWarStartedVar, f.WarStarted);
  GetInt(q, kCombatSquadVar, f.CombatSquadID);
  for (int i = 0; i < 4; ++i) GetInt(q, kContractVar + i, f.contract[i]);
  GetInt(q, kCanLeaveVar, f.CanLeaveCurrentSector);
  GetInt(q, kGameLevelVar, f.CurrentGameLevel);
  for (int i = 0; i < kComplexityFlagCount; ++i) GetInt(q, kRuleFlagVar + i, ComplexityFlags[i]);
  GetInt(q, kHitRuleVar, f.hitRuleFlag);
  GetText(q, 1, f.hostTexts[0]);
  GetText(q, 2, f.hostTexts[1]);
  GetText(q, kSectorNameText, f.sectorName);
  GetText(q, kControllerText, f.controllerProcedure);
}
