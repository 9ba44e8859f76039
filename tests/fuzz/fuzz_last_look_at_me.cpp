// The camera view an actor saves ("LastLookAtMe"), read from damaged text
// and written again.
#include <cstddef>
#include <cstdint>

#include "Monster/LastLookAtMe.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {
void Quiet(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(Quiet);
  TextReader r(data, size, false);
  LastLookAtMe v;
  v.Load(r);
  if (v.Status < LastLookAtMe::kNone || v.Status > LastLookAtMe::kRelative) __builtin_trap();
  TextWriter w("/dev/null", false);
  v.Save(w);
  return 0;
}
