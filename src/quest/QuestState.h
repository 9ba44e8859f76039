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
  int QuestSide = 0;      // chosen at the new-game start: 1005..1007 or 0
  int CombatSquadID = 0;  // the strategic squad the player fights
  int CanLeaveCurrentSector = 0;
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
