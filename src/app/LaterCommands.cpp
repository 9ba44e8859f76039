/*
 * Queues console lines against a clock built from game steps and runs them once they fall due. The
 * dev_after command checks its arguments and adds to the one shared queue; the per-frame tick
 * feeds the step in and passes due lines to the console through a callback, so the queue itself
 * needs no console. Due times are absolute on the queue's own clock, which runs on when the queue
 * is cleared.
 */
#include "app/LaterCommands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/DevArgs.h"
#include "console/Console.h"
#include "core/Log.h"
#include "world/World.h"

namespace {

// A step of float game time sums to a hair under a whole second.
constexpr double kSlack = 1e-4;

// Order numbers are never shared between waiting lines, so two lines due at the same moment still
// sort one way.
bool Earlier(const auto& a, const auto& b) { return a.due < b.due || (a.due == b.due && a.order < b.order); }

void DevAfter(int argc, char** argv) {
  LaterCommands& q = GameLaterCommands();
  const std::string first = argc >= 2 ? argv[1] : "";
  if (argc == 2 && first == "list") {
    for (const auto& [seconds, line] : q.List()) ConsolePrintf("  in %.1f s: %s", double(seconds), line.c_str());
    return ConsolePrintf("%s: %zu line%s wait.", argv[0], q.Waiting(), q.Waiting() == 1 ? "" : "s");
  }
  if (argc == 2 && first == "clear") {
    const std::size_t dropped = q.Waiting();
    q.Clear();
    return ConsolePrintf("%s: %zu waiting line%s dropped.", argv[0], dropped, dropped == 1 ? "" : "s");
  }
  float seconds = -1;
  if (argc < 3 || !DevNumber(argv[1], seconds) || seconds < 0 || seconds > LaterCommands::kMaxDelay)
    return ConsolePrintf("Usage: %s SECONDS COMMAND...   (0..%.0f s of game time) | list | clear", argv[0],
                         double(LaterCommands::kMaxDelay));
  // The clock runs only in a level, and leaving it drops the line anyway.
  if (!CurrentWorld()) return ConsolePrintf("%s: no level is loaded to wait in.", argv[0]);
  const std::string line = JoinConsoleWords(argc, argv, 2);
  if (!q.Add(seconds, line))
    return ConsolePrintf("%s: %zu lines wait already; \"%s\" is not added.", argv[0], q.Waiting(), line.c_str());
}

}  // namespace

bool LaterCommands::Add(float seconds, std::string line) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxDelay || m_Lines.size() >= kMaxWaiting) return false;
  // Stored as a moment, not a countdown: at clock 12.5 a delay of 2 gives due 14.5, and later
  // ticks need not touch the entry.
  m_Lines.push_back({m_Now + double(seconds), m_Next++, std::move(line)});
  return true;
}

void LaterCommands::Tick(float step, const Runner& run) {
  // A zero, negative or non-finite step leaves the clock alone, but lines already due still run
  // below.
  if (std::isfinite(step) && step > 0) m_Now += double(step);
  const std::uint64_t addedBefore = m_Next;
  // One at a time: a line may add lines, or empty the queue by leaving the level.
  for (;;) {
    auto next = m_Lines.end();
    for (auto it = m_Lines.begin(); it != m_Lines.end(); ++it)
      if (it->order < addedBefore && it->due <= m_Now + kSlack && (next == m_Lines.end() || Earlier(*it, *next)))
        next = it;
    if (next == m_Lines.end()) return;
    // Taken out and erased before it runs, since the line may add to or clear the vector and leave
    // the iterator dangling. The search starts afresh for the same reason.
    const std::string line = std::move(next->line);
    m_Lines.erase(next);
    run(line);
  }
}

void LaterCommands::Clear() { m_Lines.clear(); }

std::vector<std::pair<float, std::string>> LaterCommands::List() const {
  std::vector<Later> sorted = m_Lines;
  std::sort(sorted.begin(), sorted.end(), [](const Later& a, const Later& b) { return Earlier(a, b); });
  std::vector<std::pair<float, std::string>> out;
  // A line already past due shows as 0, not as a negative wait.
  for (const Later& l : sorted) out.emplace_back(float(std::max(0.0, l.due - m_Now)), l.line);
  return out;
}

LaterCommands& GameLaterCommands() {
  static LaterCommands queue;
  return queue;
}

void TickLaterCommands(float gameStep) {
  LaterCommands& q = GameLaterCommands();
  // With nothing waiting the clock stands still, which shifts no line because delays count from
  // the clock's value when added.
  if (q.Waiting() == 0) return;
  q.Tick(gameStep, [](const std::string& line) {
    if (gConsole)
      gConsole->Execute(line.c_str());
    else
      LogMessage(4, "A waiting console line has no console to run in: %s", line.c_str());
  });
}

void ClearLaterCommands() {
  LaterCommands& q = GameLaterCommands();
  if (q.Waiting() > 0) LogMessage(3, "Leaving the level drops %zu waiting console lines", q.Waiting());
  q.Clear();
}

void RegisterLaterCommands(Console& console) {
  // A cheat: what it runs later changes the game.
  console.RegisterCommand(DevAfter, "dev_after", true);
}
