// The behaviour graph section of an actor's record from untrusted bytes:
// the graph, its handlers, stack entries, recorded actions by reference,
// paused actions and the light. What is kept must write, read back and
// write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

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
  if (!third.Load(r3, "DEMO") || ExecutorSectionText(third) != twice) __builtin_trap();
  return 0;
}
