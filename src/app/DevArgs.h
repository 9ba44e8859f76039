// What the developer commands read from their words: actors by name ("sel"
// and "all" for the local side's selected or every member), numbers, and
// points given as X Y Z or "here".
#pragma once
#include <string>
#include <vector>

#include "core/Maths.h"

class ZMonster;

// The actors WHO names; none (said on the console under `command`'s name)
// when nobody answers.
std::vector<ZMonster*> DevActors(const char* command, const std::string& who);
// A finite number of moderate size, the whole word read.
bool DevNumber(const char* text, float& out);
// X Y Z at argv[at], or "here" (the ground under the cursor or the camera's
// view); `next` gets the first word after it.
bool DevPoint(int argc, char** argv, int at, Vec3& out, int& next);
