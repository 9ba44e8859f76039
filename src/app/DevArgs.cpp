/*
 * Turns the words of developer commands into actors, numbers and points. The actor lookups report
 * a failure on the console themselves, while the number and point readers only return false and
 * leave the message to the caller. On false the output may already be partly overwritten, so
 * callers must not use it.
 */
#include "app/DevArgs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "ai/EventIntake.h"
#include "app/AppControllerHooks.h"
#include "console/Console.h"
#include "core/SafeList.h"

std::vector<ZMonster*> DevActors(const char* command, const std::string& who) {
  std::vector<ZMonster*> out;
  if (who == "sel" || who == "all") {
    // "sel" and "all" walk the same side and differ only in the test for Selected; another word is
    // taken as an actor's name.
    senses::ForEachSideActor(gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr, [&](ZMonster* a) {
      if (who == "all" || a->Selected) out.push_back(a);
    });
  } else if (ZMonster* a = FindMonsterByName(who.c_str())) {
    out.push_back(a);
  }
  if (out.empty()) ConsolePrintf("%s: nobody answers to \"%s\".", command, who.c_str());
  // What the console orders a computer actor to do, it does.
  for (ZMonster* a : out) KeepOrdersGiven(a);
  return out;
}

ZMonster* DevActorNamed(const char* command, const char* name) {
  ZMonster* a = FindMonsterByName(name);
  if (!a) ConsolePrintf("%s: no actor is named \"%s\".", command, name);
  return a;
}

const char* DevActorName(const ZMonster* a) { return a && a->Name ? a->Name : "?"; }

bool DevFiniteNumber(const char* text, float& out) {
  char* end = nullptr;
  out = std::strtof(text, &end);
  // Rejects an empty word, trailing characters as in "12x", and "inf", "nan" or an overflow such
  // as "1e99".
  return end && end != text && !*end && std::isfinite(out);
}

bool DevNumbers(int argc, char** argv, int first, float* out, int n) {
  if (argc < first + n) return false;
  for (int i = 0; i < n; ++i) {
    const char* s = argv[first + i];
    const char* end = s + std::strlen(s);
    // Unlike strtof, from_chars takes no leading blank or plus sign. "1.5x" stops at the x, short
    // of the end, and fails.
    const auto r = std::from_chars(s, end, out[i]);
    if (r.ec != std::errc() || r.ptr != end) return false;
  }
  return true;
}

bool DevNumber(const char* text, float& out) {
  char* end = nullptr;
  out = std::strtof(text, &end);
  // The limit is exclusive: 99999 passes, 100000 and -100000 do not.
  return end && end != text && !*end && std::isfinite(out) && std::fabs(out) < 100000;
}

bool DevPoint(int argc, char** argv, int at, Vec3& out, int& next) {
  if (at < argc && std::string(argv[at]) == "here") {
    // The camera's position is asked for only when the cursor picks no point.
    if (!PickCursorWorldPoint(&out) && !TacticalCameraPosition(&out)) return false;
    next = at + 1;
    return true;
  }
  // Three words must remain: with `at` 1, argc has to be at least 4. On failure `next` keeps its
  // old value.
  if (at + 2 >= argc || !DevNumber(argv[at], out.x) || !DevNumber(argv[at + 1], out.y) ||
      !DevNumber(argv[at + 2], out.z))
    return false;
  next = at + 3;
  return true;
}
