// The quest program's life in a game and the game-side state the scripts
// keep besides their own variables: two script flags, the main character's
// full name and the player's team as the scripts see it.
#pragma once
#include <string>
#include <vector>

// The compiled program's common base path.
inline constexpr const char* kQuestProgramBase = "Quests\\QST\\QAll_Demo";

struct QuestFlags {
  int WarStarted = 0;  // script int 7
  int IsNewDemo = 0;   // script int 4, 1 whenever the program is loaded
  int MaxCivilians = 0;
  int QuestSide = 0;              // chosen at the new-game start: 1005..1007 or 0
  int CombatSquadID = 0;          // the strategic squad the player fights
  int CanLeaveCurrentSector = 1;  // the scripts may keep the squad in
  int CurrentGameLevel = 0;
  // Three ints and two texts the host keeps for the scripts alone.
  int hostInts[3] = {};
  std::string hostTexts[2];
  // The contract prices and the daily figure the scripts set for the controller.
  int contract[4] = {};
  int hitRuleFlag = 0;              // script int 1144
  std::string controllerProcedure;  // script string 4
  std::string sectorName;           // script string 3
};
QuestFlags& TheQuestFlags();

// How many civilians a level may hold (-1: as the level says), for the
// scripts: the key "MaxCivilians" of "Config.sqc", right after "SlomoEnabled".
int& ConfiguredMaxCivilians();
// Lends that key to the options record (core/Options.h), so that the file
// reads and writes it; done before the file is read.
void LendQuestConfigKeys();

// Whether the game folder holds the quest program (its code file).
bool QuestProgramPresent();
// Empties the teams; except in skirmish and multiplayer sets IsNewDemo and
// loads the quest program, running its start-up. False when it was not loaded.
bool LoadQuestScripts();
// Empties the teams; except in skirmish and multiplayer frees the program,
// the quest groups and the relations.
void FreeQuestScripts();

// The main character's full name ("" until set).
const std::string& MainCharacterFullName();
void SetMainCharacterFullName(const char* text);

// Copies the current sector's name into script string 3; without force it is
// emptied when no level is current or the player has no squad there.
void UpdateScriptSectorName(bool force);

class TextReader;
class TextWriter;

// The quest section of a save: "WarStarted", "IsNewDemo", "TeamSize" and the
// team's names; outside multiplayer the quest groups and the relation pairs,
// then with the script state "QST" and the interpreter's state in the
// quest-state file beside the save (its path with "qst" for its last three
// characters). False when the quest-state file could not be written.
bool SaveQuestState(TextWriter& w, bool withScriptState, const std::string& savePath);
// The same read back; the program is loaded again and, when "QST" follows,
// its state read from the quest-state file. A damaged section or a missing or
// refused quest-state file is logged and leaves what it could not read as
// it was; the save loads on. False when anything was refused.
bool LoadQuestState(TextReader& r, const std::string& savePath);
// "MainCharDescr", "FullName" and the quoted name; the reader reads it only
// when "MainCharDescr" comes next.
void SaveMainCharacter(TextWriter& w);
bool LoadMainCharacter(TextReader& r);
// The save's quest-state file: its path with "qst" in place of the last three characters.
std::string QuestStatePath(const std::string& savePath);
