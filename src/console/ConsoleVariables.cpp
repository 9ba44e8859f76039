/*
 * Ties typed names to fields of global records through one table, and reads and writes them by
 * type. SetConsoleVariable looks up the entry, prints it or stores the parsed value at its
 * address, and then carries out the side effects of the FPS and console-open variables. Numbers
 * are parsed in a fixed locale, so the desktop's settings do not change what a command means.
 */
#include "console/ConsoleVariables.h"

#include <locale.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "rules/Cheats.h"

ConsoleVariables gConsoleVars;
ConsoleSwitches gConsoleSwitches;

namespace {

enum class VarType { kInt, kFloat, kString };

// The type decides how the address from where() is cast, so it must agree with the field's real
// type.
struct VarInfo {
  const char* name;
  VarType type;
  // Where the value lives in gConsoleVars.
  void* (*where)();
  // Also decides the cheat mark: setting an entry with query true leaves the game unmarked.
  bool query;
};

// The field's own spelling becomes the typed name, so renaming a field renames the console
// variable.
#define SQ_VAR(field, type, query)                                              \
  {                                                                             \
#field, type, [] { return static_cast<void*>(&gConsoleVars.field); }, query \
  }

// ImmortalCheat is written out by hand because its value lives in Cheats(), outside gConsoleVars.
const VarInfo kVariables[] = {
    SQ_VAR(DO_DRAW_FPS, VarType::kInt, true),
    SQ_VAR(CheaterActive, VarType::kInt, true),
    SQ_VAR(NoTex, VarType::kInt, false),
    SQ_VAR(VisibleSectorCheat, VarType::kInt, false),
    SQ_VAR(ShopCheat, VarType::kInt, false),
    {"ImmortalCheat", VarType::kInt, [] { return static_cast<void*>(&Cheats().immortal); }, false},
    SQ_VAR(SectorToLoad, VarType::kString, false),
    SQ_VAR(RandomAttackOn, VarType::kInt, false),
    SQ_VAR(DebugMMKeys, VarType::kInt, false),
    SQ_VAR(DebugMMDraw, VarType::kInt, false),
    SQ_VAR(StdMMFade, VarType::kFloat, false),
    SQ_VAR(TempFloat1, VarType::kFloat, false),
    SQ_VAR(TempFloat2, VarType::kFloat, false),
    SQ_VAR(TempFloat3, VarType::kFloat, false),
    SQ_VAR(TempFloat4, VarType::kFloat, false),
    SQ_VAR(TempFloat5, VarType::kFloat, false),
    SQ_VAR(TempFloat6, VarType::kFloat, false),
    SQ_VAR(TestRNDPlacement, VarType::kInt, false),
    SQ_VAR(TrackMemory, VarType::kInt, false),
    SQ_VAR(SpotOnLaunching, VarType::kInt, false),
    SQ_VAR(RebuildSidesCount, VarType::kInt, false),
    SQ_VAR(ExplForce, VarType::kFloat, false),
    SQ_VAR(AlwaysIK, VarType::kInt, false),
};

#undef SQ_VAR

const VarInfo* FindVariable(const char* name) {
  if (!name) return nullptr;
  for (const VarInfo& v : kVariables)
    if (strcasecmp(v.name, name) == 0) return &v;
  return nullptr;
}

// The queryable ones: DO_DRAW_FPS and CheaterActive, whose default is 0.
int DefaultOf(const VarInfo& v) {
  // A fresh record holds the member initialisers, untouched by later changes to gConsoleVars.
  static const ConsoleVariables defaults;
  if (v.where() == &gConsoleVars.DO_DRAW_FPS) return defaults.DO_DRAW_FPS;
  return defaults.CheaterActive;
}

locale_t CLocale() {
  // Created on first use and kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

void ResetConsoleVariables() {
  gConsoleVars = ConsoleVariables();
  gConsoleSwitches = ConsoleSwitches();
  // This value is outside both records, so the assignments above do not reach it.
  Cheats().immortal = 0;
}

int ConsoleAtoi(const char* text) {
  if (!text) return 0;
  errno = 0;
  // Digits beyond the long long range saturate there, so the clamps below still catch them:
  // "3000000000" gives 2147483647.
  long long v = strtoll_l(text, nullptr, 10, CLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

float ConsoleAtof(const char* text) {
  if (!text) return 0;
  // The decimal separator is a point here, so "1.5" is read whole even where the desktop uses a
  // comma.
  return float(strtod_l(text, nullptr, CLocale()));
}

bool IsConsoleVariable(const char* name) { return FindVariable(name) != nullptr; }

bool SetConsoleVariable(int argc, char** argv) {
  if (argc < 1 || argc > 2 || !argv || !argv[0]) return false;
  const VarInfo* v = FindVariable(argv[0]);
  if (!v) return false;
  // For float and string entries this pointer is only compared, not read or written through.
  int* intValue = static_cast<int*>(v->where());
  if (argc == 1) {
    // Only the two uncheated ones answer a bare name.
    if (!v->query) return false;
    ConsolePrintf("%s = %d [%d]", v->name, *intValue, DefaultOf(*v));
    return true;
  }
  // A null value counts as empty text, which stores 0 in a numeric variable.
  const char* value = argv[1] ? argv[1] : "";
  bool cheat = !v->query;
  switch (v->type) {
    case VarType::kInt:
      if (cheat) MarkGameCheated();
      *intValue = ConsoleAtoi(value);
      break;
    case VarType::kFloat:
      if (cheat) MarkGameCheated();
      *static_cast<float*>(v->where()) = ConsoleAtof(value);
      break;
    case VarType::kString:
      *static_cast<std::string*>(v->where()) = value;
      if (cheat) MarkGameCheated();
      break;
  }
  // Comparing addresses rather than names makes any letter case of the typed name work.
  if (intValue == &gConsoleVars.DO_DRAW_FPS) {
    GetConsoleHost().SetShowFps(gConsoleVars.DO_DRAW_FPS != 0);
  } else if (intValue == &gConsoleVars.CheaterActive) {
    // The variable is the console's open flag: 0 hides it at once; a closed
    // console that is switched on opens rather than eating keys unseen.
    bool on = gConsoleVars.CheaterActive != 0;
    // The request is kept in `on` and the field cleared before the console is called; without a
    // console, "CheaterActive 1" therefore leaves 0.
    gConsoleVars.CheaterActive = 0;
    if (gConsole) {
      if (on)
        gConsole->Open(gConsole->SizeMode(), false);
      else
        gConsole->Close();
    }
  }
  return true;
}
