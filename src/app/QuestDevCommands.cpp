/*
 * Registers a console command that inspects and drives the quest interpreter: loading a program,
 * raising events, ticking timers, running rules and setting variables. DevQuest picks the branch
 * by its first word and argument count. Commands that may alter the program's state run between a
 * snapshot of the variables and PrintChanges, which lists the differences; commands that just
 * report return early. Except for groups, load and the bare status, a loaded program is needed.
 */
#include "app/QuestDevCommands.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/CommandFiles.h"
#include "app/GameState.h"
#include "console/Console.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestGroups.h"
#include "quest/script/Interpreter.h"

namespace {

constexpr const char* kQuestUsage =
    "Usage: dev_quest [load [BASE]|event NAME|tick COUNTER UNITS|pass|var N|NAME [VALUE]|vars|tasks|groups|history "
    "[show]|restart]";
// The campaign's program, as the game loads it.
constexpr const char* kGameProgram = "Quests\\QST\\QAll_Demo";

// Accepts a number that fills the whole text: "12" passes, while "12x", an empty text and a value
// too large for int fail. On failure out may still have been written, as "12x" stores 12, so
// callers must go by the result.
bool ReadWholeInt(const char* text, int& out) {
  const char* end = text + std::strlen(text);
  const auto r = std::from_chars(text, end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// The variables before a step, to print what it changed.
struct Snapshot {
  std::vector<int> ints;
  std::vector<std::string> strings;
  // Copies the values, since the interpreter's own variables change in the step that follows.
  static Snapshot Of(QuestInterpreter& q) {
    Snapshot s;
    s.ints.reserve(std::size_t(q.IntCount()));
    for (int i = 0; i < q.IntCount(); ++i) s.ints.push_back(q.IntVariable(i));
    for (int i = 0; i < q.StringCount(); ++i) s.strings.push_back(q.StringVariable(i));
    return s;
  }
};

// The variables that differ from `before` (all that are not 0 or empty
// against an empty snapshot).
void PrintChanges(QuestInterpreter& q, const Snapshot& before) {
  int changed = 0;
  for (int i = 0; i < q.IntCount(); ++i) {
    // An index the snapshot lacks counts as 0. After loading a program with 12 integers over one
    // with 10, variables 10 and 11 are listed if their start-up values are not 0.
    const int old = std::size_t(i) < before.ints.size() ? before.ints[std::size_t(i)] : 0;
    if (q.IntVariable(i) == old) continue;
    ++changed;
    ConsolePrintf("  int %d: %d -> %d", i, old, q.IntVariable(i));
  }
  for (int i = 0; i < q.StringCount(); ++i) {
    const std::string old = std::size_t(i) < before.strings.size() ? before.strings[std::size_t(i)] : "";
    if (q.StringVariable(i) == old) continue;
    ++changed;
    ConsolePrintf("  string %d: \"%s\" -> \"%s\"", i, old.c_str(), q.StringVariable(i).c_str());
  }
  if (!changed) ConsolePrint("  no variable changed");
}

void PrintTasks(const char* kind, const std::vector<ScriptTask*>& tasks) {
  for (const ScriptTask* t : tasks) {
    // Collects the counters with a requirement above 0. Needs of 5 on counter 0 and 3 on counter 2
    // print as ", waits T0=5 T2=3".
    std::string waits;
    for (int c = 0; c < kTimerCounters; ++c)
      if (t->requirement[std::size_t(c)] > 0)
        waits += " T" + std::to_string(c) + "=" + std::to_string(t->requirement[std::size_t(c)]);
    ConsolePrintf("  %s task %d%s%s", kind, t->id, t->repeating ? " repeating" : "",
                  waits.empty() ? "" : (", waits" + waits).c_str());
  }
}

// Each quest group: its id, state and members (name, quest side, whether dead).
void PrintGroups() {
  const auto& groups = QuestGroups();
  ConsolePrintf("dev_quest: %d quest group%s", int(groups.size()), groups.size() == 1 ? "" : "s");
  for (const auto& g : groups) {
    std::string members;
    for (int gumid : g->members) {
      const ZMonster* a = FindMonsterByGUMID(gumid, true);
      if (!members.empty()) members += ", ";
      // A group can still list an id that finds no actor; it is shown by number instead of being
      // dropped from the line.
      if (!a) {
        members += "#" + std::to_string(gumid) + " (gone)";
        continue;
      }
      members += std::string(a->Name ? a->Name : "?") + " [" + std::to_string(a->m_Identity.QuestSide) +
                 (a->IsDead() ? ", dead]" : "]");
    }
    ConsolePrintf("  group %d, state %d: %s", g->id, g->CurrentState, members.empty() ? "no members" : members.c_str());
  }
}

void PrintStatus(QuestInterpreter& q) {
  if (!q.IsLoaded()) return ConsolePrint("dev_quest: no quest program is loaded (dev_quest load).");
  ConsolePrintf("dev_quest: %d rules, %d procedures, %d integers, %d strings, %d event and %d timed tasks",
                q.RuleCount() - 2, q.ProcedureCount(), q.IntCount(), q.StringCount(), int(q.EventTasks().size()),
                int(q.TimedTasks().size()));
}

void DevQuest(int argc, char** argv) {
  QuestInterpreter& q = GameQuestScript();
  const std::string what = argc > 1 ? argv[1] : "";
  if (what.empty()) return PrintStatus(q);
  if (what == "groups" && argc == 2) return PrintGroups();
  if (what == "load") {
    if (argc > 3) return ConsolePrint(kQuestUsage);
    const std::string base = argc == 3 ? argv[2] : kGameProgram;
    if (!IsGameFolderPath(base)) return ConsolePrintf("dev_quest: %s is not a path inside the game folder.", argv[2]);
    // Taken before loading, so the list shows how the start-up values differ from the previous
    // program's, compared index by index.
    const Snapshot before = Snapshot::Of(q);
    if (!q.LoadQuestProgram(base, true)) {
      // An empty load error is reported as a missing code file, so the message does not end
      // without a reason.
      const std::string why = q.LoadError().empty() ? "no code file " + base + ".gen" : q.LoadError();
      return ConsolePrintf("dev_quest: %s was not loaded: %s", base.c_str(), why.c_str());
    }
    ConsolePrintf("dev_quest: %s loaded; its start-up ran.", base.c_str());
    PrintChanges(q, before);
    if (IsQuestlessGame(GameType()))
      ConsolePrint("  (the clock ticks quest timers in campaign and tutorial games; here dev_quest tick does)");
    return;
  }
  // Stands after groups and load because those work without a program; the branches below use the
  // interpreter's contents.
  if (!q.IsLoaded()) return PrintStatus(q);
  const Snapshot before = Snapshot::Of(q);
  if (what == "event" && argc == 3) {
    q.FireNamedEvent(argv[2]);
    ConsolePrintf("dev_quest: event %s raised.", QuestInterpreter::QuoteEventName(argv[2]).c_str());
  } else if (what == "tick" && argc == 4) {
    int counter = 0, units = 0;
    // Both numbers are parsed before the ranges are tested, and the upper limit on units bounds
    // the loop below, which makes one call per unit.
    if (!ReadWholeInt(argv[2], counter) || !ReadWholeInt(argv[3], units) || counter < 0 || counter >= kTimerCounters ||
        units < 1 || units > 1'000'000)
      return ConsolePrintf("Usage: dev_quest tick COUNTER UNITS   (counters 0..%d, units 1..1000000)",
                           kTimerCounters - 1);
    // One unit at a time, as the clock gives them.
    for (int i = 0; i < units; ++i) q.FireQuestEventSlot(counter, 1);
    ConsolePrintf("dev_quest: %d units on timer counter %d.", units, counter);
  } else if (what == "pass" && argc == 2) {
    const int unwound = q.RunQuestRules();
    ConsolePrintf("dev_quest: rule pass%s.", unwound ? " (ended by an exit)" : "");
  } else if (what == "var" && (argc == 3 || argc == 4)) {
    int id = 0, value = 0;
    // By number, or by the name the program's symbol file gives it.
    if (!ReadWholeInt(argv[2], id)) id = q.IntVariableNamed(argv[2]);
    // The new value is parsed inside this condition, so a bad one prints the usage before anything
    // is written.
    if (id < 0 || id >= q.IntCount() || (argc == 4 && !ReadWholeInt(argv[3], value)))
      return ConsolePrintf("Usage: dev_quest var N|NAME [VALUE]   (integer variables 0..%d, names from %s.sym)",
                           q.IntCount() - 1, q.ProgramName().c_str());
    // IntVariable gives a reference, so this assignment changes the program's variable itself, and
    // the line printed next reads it back.
    if (argc == 4) q.IntVariable(id) = value;
    return ConsolePrintf("dev_quest: int %d = %d", id, q.IntVariable(id));
  } else if (what == "history" && (argc == 2 || (argc == 3 && std::string(argv[2]) == "show"))) {
    // The tutorial box's lines (its key X in the tutorial shows the same box).
    const std::vector<std::string>& lines = MessageHistory();
    ConsolePrintf("dev_quest: %d line(s) in the message history, oldest first:", int(lines.size()));
    // The history keeps its newest line first, so it is walked backwards to print the oldest
    // first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) ConsolePrintf("  \"%s\"", it->c_str());
    if (argc == 3) ConsolePrintf("dev_quest: the history box answered %d.", ShowMessageHistory());
    return;
  } else if (what == "vars" && argc == 2) {
    ConsolePrint("dev_quest: the variables, from 0 or empty:");
    // Against an empty snapshot each old value counts as 0 or empty, which turns the difference
    // list into a list of variables in use.
    PrintChanges(q, Snapshot{});
    return;
  } else if (what == "tasks" && argc == 2) {
    PrintStatus(q);
    PrintTasks("event", q.EventTasks());
    PrintTasks("timed", q.TimedTasks());
    return;
  } else if (what == "restart" && argc == 2) {
    // The snapshot above dates from before the restart, so the changes show what the start-up set
    // back.
    q.RestartQuestProgram();
    ConsolePrint("dev_quest: the program starts again; its start-up ran.");
  } else {
    return ConsolePrint(kQuestUsage);
  }
  // Reached by event, tick, pass and restart. The other branches have returned by now, which keeps
  // a change list out of their reports.
  PrintChanges(q, before);
}

}  // namespace

void RegisterQuestDevCommands(Console& console) { console.RegisterCommand(DevQuest, "dev_quest", true); }
