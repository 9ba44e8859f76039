// The behaviour graph section of an actor's record from untrusted bytes:
// the graph, its handlers, stack entries, recorded actions by reference,
// paused actions and the light. What is kept must write, read back and
// write again to the same text, and a run's place (stack, events in hand,
// recorded nodes, state, failed handler) must come back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/graph/ActionExecutor.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

std::string ExecutorSectionText(const ActionExecutor& e) {
  std::string out;
  TextWriter w(&out);
  e.Save(w);
  w.Close();
  return out;
}

std::vector<int> StackIds(const ActionExecutor& e) {
  std::vector<int> out;
  for (const graph::StandartAction* n : e.Stack()) out.push_back(n->auid);
  return out;
}

bool SamePlace(const ActionExecutor& a, const ActionExecutor& b) {
  const auto failed = [](const ActionExecutor& e) { return e.FailedHandler() ? e.FailedHandler()->auid : -1; };
  return StackIds(a) == StackIds(b) && a.EventsInHand() == b.EventsInHand() && a.Recorded() == b.Recorded() &&
         a.state == b.state && a.recording == b.recording && failed(a) == failed(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ActionExecutor first(nullptr);
  TextReader r(data, size, false);
  first.Load(r, "DEMO");
  const std::string once = ExecutorSectionText(first);
  ActionExecutor second(nullptr);
  TextReader r2(once.data(), once.size(), false);
  if (!second.Load(r2, "DEMO")) __builtin_trap();
  const std::string twice = ExecutorSectionText(second);
  ActionExecutor third(nullptr);
  TextReader r3(twice.data(), twice.size(), false);
  if (!third.Load(r3, "DEMO") || ExecutorSectionText(third) != twice || !SamePlace(second, third)) __builtin_trap();
  return 0;
}
