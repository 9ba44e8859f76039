// The console variables: one fixed record of named values with static
// defaults, never saved. Other parts of the game read the fields directly;
// the console sets them by name ("ImmortalCheat 1"). Setting any of them
// except DO_DRAW_FPS and CheaterActive marks the game as cheated.
#pragma once
#include <string>

struct ConsoleVariables {
  int DO_DRAW_FPS = 0;
  // The console's open flag (1 while open).
  int CheaterActive = 0;
  int NoTex = 0;
  // The strategic map shows other sides' characters it would hide.
  int VisibleSectorCheat = 0;
  int ShopCheat = 1;
  // ImmortalCheat, the variable of the same name, is the rules' (rules/Cheats.h).
  std::string SectorToLoad;
  int RandomAttackOn = 1;
  int DebugMMKeys = 0;
  int DebugMMDraw = 0;
  float StdMMFade = 0.7f;
  float TempFloat1 = 1.0f;
  float TempFloat2 = 0;
  float TempFloat3 = 0;
  float TempFloat4 = 0;
  float TempFloat5 = 0;
  float TempFloat6 = 0;
  int TestRNDPlacement = 0;
  int TrackMemory = 0;
  int SpotOnLaunching = 0;
  int RebuildSidesCount = 0;
  float ExplForce = -1.0f;
  int AlwaysIK = 0;
};

extern ConsoleVariables gConsoleVars;

// Switches of console commands that later parts of the game read.
struct ConsoleSwitches {
  // The tactical camera does not stop at level geometry.
  bool FreeCamera = false;
  // Switches that nothing reads; kept so the commands toggle something real.
  bool Visibility = false;
  std::string VisibilityName;
  bool DrawSides = false;
  bool SkyGlow = false;
  bool WorldPos = false;
  bool AiDisable = false;
  bool SuperShot = false;
  bool UnlockAllDoors = false;
  bool DeveloperMode = false;
};

extern ConsoleSwitches gConsoleSwitches;

// The static defaults again, ImmortalCheat's included (tests; a new console
// does not reset them).
void ResetConsoleVariables();

// The variable step of a console line: a bare DO_DRAW_FPS or CheaterActive
// prints its value, a name and one value sets the variable. True when the
// line was a variable's.
bool SetConsoleVariable(int argc, char** argv);
// The name is a console variable's (any case).
bool IsConsoleVariable(const char* name);

// Numbers as the C library reads them in the "C" locale, whatever the
// desktop's locale: leading blanks skipped, a word that is no number gives 0;
// integers out of range are clamped.
int ConsoleAtoi(const char* text);
float ConsoleAtof(const char* text);
