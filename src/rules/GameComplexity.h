// The difficulty: one level (0 Easy, 1 Medium, 2 Hard, 3 Custom) and eleven
// rule flags that game rules test; a set flag means the easier rule. The Custom
// flags are the player's own and are kept, with the chosen level, in the plain
// file "GameComplexity.sqc": the level, then (when present) the eleven flags.
#pragma once

constexpr int kComplexityFlagCount = 11;
enum : int { gcEasy = 0, gcMedium = 1, gcHard = 2, gcCustom = 3 };

extern int GameComplexity;
extern int ComplexityFlags[kComplexityFlagCount];

// Sets the level and its flags; Custom takes the flags from the file. A level
// outside 0..3 is logged and changes nothing.
void SetGameComplexity(int level);
// The level kept in the file; Medium when there is none (or it is no level).
int LoadGameComplexity();
// Reads the Custom flags from the file when it holds them all; otherwise the
// flags stay as they are. Returns whether they were read.
bool LoadCustomComplexity();
// Keeps `level` in the file together with the Custom flags it held.
bool SaveGameComplexity(int level);
// Keeps the current flags as the Custom ones, with the level the file held (0 without a file).
bool SaveCustomComplexity();

// The file's game path.
constexpr const char* kComplexityFile = "GameComplexity.sqc";
