/*
 * Loads and frees the quest program around a game, and writes and reads the quest part of a save.
 * Starting and ending a game both empty the teams in any mode, while the program itself is touched
 * only where the game type has quests. Saving and loading walk the same sequence of blocks, so a
 * change to one must be matched in the other. The interpreter's own state goes to a separate file
 * whose path is derived from the save's, and the program has to be loaded before that state can be
 * read.
 */
#include "quest/QuestState.h"

#include "game/GameModes.h"
#include "quest/IdCodeSupport.h"
#include "quest/KeyPlaces.h"

#include "core/Log.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"
#include "quest/QuestTeams.h"
#include "quest/script/Interpreter.h"

namespace {

bool HasQuests() { return !IsQuestlessGame(GameType()); }

std::string g_fullName;

}  // namespace

QuestFlags& TheQuestFlags() {
  static QuestFlags flags;
  return flags;
}

int& ConfiguredMaxCivilians() {
  // The address of this variable is lent to the options record, so it must live as long as the
  // program does.
  static int civilians = -1;
  return civilians;
}

void LendQuestConfigKeys() { LendConfigKey({"MaxCivilians", "SlomoEnabled", &ConfiguredMaxCivilians(), -1}); }

bool QuestProgramPresent() { return plat::fs::IsFile(std::string(kQuestProgramBase) + ".gen"); }

bool LoadQuestScripts() {
  ResetQuestTeams();
  if (!HasQuests()) return false;
  // Set before the load, because loading runs the program's start-up and the flag should already
  // be 1 by then.
  TheQuestFlags().IsNewDemo = 1;
  QuestInterpreter& q = GameQuestScript();
  if (!q.LoadQuestProgram(kQuestProgramBase, true)) {
    LogMessage(5, "The quest program %s was not loaded: %s", kQuestProgramBase,
               q.LoadError().empty() ? "no code file" : q.LoadError().c_str());
    return false;
  }
  LogMessage(4, "The quest program %s is loaded", kQuestProgramBase);
  return true;
}

void FreeQuestScripts() {
  ClearQuestTeams();
  // This and the clearing below happen in every game type, before the check for quests.
  ForgetQuestMessageBox();
  // A new game's scripts start without what the last one kept.
  for (int& v : TheQuestFlags().hostInts) v = 0;
  // Judged by the game type at the moment of the call, so the type must not be switched to a
  // questless one before the old game's program is freed.
  if (!HasQuests()) return;
  GameQuestScript().FreeQuestProgram();
  FreeQuestGroups();
  ClearPairRelations();
  ResetQuestEvents();
}

const std::string& MainCharacterFullName() { return g_fullName; }

// A null text empties the name, since a std::string cannot be assigned from a null pointer.
void SetMainCharacterFullName(const char* text) { g_fullName = text ? text : ""; }

void UpdateScriptSectorName(bool force) {
  QuestHooks& h = QuestNeighbours();
  std::string& name = TheQuestFlags().sectorName;
  // With force neither question is asked, and the name is copied whatever the level state.
  if (!force && (!h.IsLevelLoaded() || !h.IsPlayerInCurrentSector())) {
    name.clear();
    return;
  }
  const char* sector = h.CurrentSectorName();
  name = sector ? sector : "";
}

std::string QuestStatePath(const std::string& savePath) {
  // "One.sav" becomes "One.qst". A path shorter than three characters has nothing to replace, so
  // "ab" becomes "abqst".
  if (savePath.size() < 3) return savePath + "qst";
  return savePath.substr(0, savePath.size() - 3) + "qst";
}

bool SaveQuestState(TextWriter& w, bool withScriptState, const std::string& savePath) {
  QuestFlags& f = TheQuestFlags();
  w.WriteKey("WarStarted");
  w.WriteInt(f.WarStarted);
  w.WriteKey("IsNewDemo");
  w.WriteInt(f.IsNewDemo);
  const std::vector<std::string>& team = PlayerTeam();
  w.WriteKey("TeamSize");
  w.WriteInt(int(team.size()));
  for (const std::string& name : team) w.WriteQuoted(name);
  // A multiplayer save ends after the team names, and LoadQuestState stops at the same point.
  if (IsMultiplayerGame()) return true;
  SaveQuestGroups(w);
  SavePairRelations(w);
  // What the scripts made of the key places: the places themselves are read
  // again from the world, so without this a closed place opens after a load.
  SaveKeyPlaceStates(w);
  if (!withScriptState) return true;
  // The key tells the loader to look for the state file. It is written before that file, so it is
  // in the save even when writing the file fails.
  w.WriteKey("QST");
  const std::string path = QuestStatePath(savePath);
  if (!GameQuestScript().SaveScriptStateFile(path)) {
    LogMessage(5, "The quest state %s could not be written", path.c_str());
    return false;
  }
  return true;
}

bool LoadQuestState(TextReader& r, const std::string& savePath) {
  QuestFlags& f = TheQuestFlags();
  bool ok = true;
  if (r.IsKeyword("WarStarted", true)) f.WarStarted = r.ReadInt();
  if (r.IsKeyword("IsNewDemo", true)) f.IsNewDemo = r.ReadInt();
  r.SkipKeyword("TeamSize");
  const int n = r.ReadInt();
  // Refused before the team is cleared, so the previous team stays. The two flags above may
  // already have changed.
  if (n < 0 || n > 1000) {
    LogMessage(5, "Quest section: a team of %d refused in %s", n, r.Path().c_str());
    return false;
  }
  // Each slot waits for its actor, found by name once the save's actors are read.
  std::vector<std::string>& team = PlayerTeam();
  team.clear();
  for (int i = 0; i < n; ++i) {
    const std::string name = r.ReadQuoted();
    // Surplus names are still read, to bring the reader past them. With 40 names, 40 are read, the
    // first 32 are kept, and the result is false.
    if (i >= kMaxTeamMembers) continue;
    team.push_back(name);
    QuestNeighbours().RegisterPendingTeamMonster(i, name.c_str());
  }
  if (n > kMaxTeamMembers) {
    LogMessage(5, "Quest section: %d team members, the first %d kept", n, kMaxTeamMembers);
    ok = false;
  }
  if (IsMultiplayerGame()) return ok;
  // The call stands before "&& ok" on purpose: the other way round, an earlier failure would skip
  // the read and leave the reader in the wrong place.
  ok = LoadQuestGroups(r) && ok;
  ok = LoadPairRelations(r) && ok;
  // Saves written before the key places were kept have no such block.
  if (r.IsKeyword("KeyPlacesStates", false)) ok = LoadKeyPlaceStates(r) && ok;
  QuestInterpreter& q = GameQuestScript();
  // Comes before the state file, which is only read into a loaded program.
  if (!q.LoadQuestProgram(kQuestProgramBase, true))
    LogMessage(5, "The quest program %s was not loaded again: %s", kQuestProgramBase, q.LoadError().c_str());
  if (r.IsKeyword("QST", true)) {
    const std::string path = QuestStatePath(savePath);
    if (!q.IsLoaded() || !q.LoadScriptStateFile(path)) {
      LogMessage(5, "The quest state %s was not read: the quest program keeps its start-up state", path.c_str());
      ok = false;
    } else {
      // The three ints the host keeps for the scripts come back with the
      // scripts' variables (the next script run is given them again).
      for (int i = 0; i < 3 && i < q.IntCount(); ++i) f.hostInts[i] = q.IntVariable(i);
    }
  }
  return ok;
}

void SaveMainCharacter(TextWriter& w) {
  w.WriteKey("MainCharDescr");
  w.WriteKey("FullName");
  w.WriteQuoted(g_fullName);
}

bool LoadMainCharacter(TextReader& r) {
  // Without the key the name already held is left as it was.
  if (!r.IsKeyword("MainCharDescr", true)) return false;
  r.SkipKeyword("FullName");
  g_fullName = r.ReadQuoted();
  return true;
}
