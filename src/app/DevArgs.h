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
// The actor of that name; none (said on the console under `command`'s name)
// when nobody is called so.
ZMonster* DevActorNamed(const char* command, const char* name);
// An actor's name for the console, "?" for none.
const char* DevActorName(const ZMonster* a);
// A finite number of moderate size, the whole word read.
bool DevNumber(const char* text, float& out);
// A finite number of any size, the whole word read.
bool DevFiniteNumber(const char* text, float& out);
// The n numbers from argv[first] on, each word read whole; false when fewer
// words are given.
bool DevNumbers(int argc, char** argv, int first, float* out, int n);
// X Y Z at argv[at], or "here" (the ground under the cursor or the camera's
// view); `next` gets the first word after it.
bool DevPoint(int argc, char** argv, int at, Vec3& out, int& next);
