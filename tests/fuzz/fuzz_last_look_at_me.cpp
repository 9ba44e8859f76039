// The camera view an actor saves ("LastLookAtMe"), read from damaged text
// and written again.
#include <cstddef>
#include <cstdint>

#include "Monster/actors/LastLookAtMe.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/FuzzSeeds.h"

namespace {
// Does nothing with the messages it is handed, so damaged input adds no console text through this
// hook.
void QuietLastLookAtMe(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietLastLookAtMe);
  // The seed is written by Save itself, with every field set here non-default in kind, so mutation
  // starts from text in the form Load expects.
  fuzz::WriteSeedsIfAsked("fuzz_last_look_at_me", [](auto& seeds) {
    LastLookAtMe v;
    v.Pos = {12, 3.5f, -4};
    v.Angle = {-0.4f, 1.2f, 0};
    v.Status = LastLookAtMe::kOrderType2;
    v.AutomaticOffsetValid = true;
    v.AutomaticPos = {1, 2, 3};
    v.AutomaticAngle = {0.1f, 0.2f, 0};
    seeds.emplace_back("order_view", fuzz::Written(false, [&](TextWriter& w) { v.Save(w); }));
  });
  TextReader r(data, size, false);
  LastLookAtMe v;
  v.Load(r);
  // Whatever number the text holds, Status must end between kNone and kRelative; positions and
  // angles are not checked.
  if (v.Status < LastLookAtMe::kNone || v.Status > LastLookAtMe::kRelative) __builtin_trap();
  // The output is discarded: this step only exercises Save on whatever values Load left.
  TextWriter w("/dev/null", false);
  v.Save(w);
  return 0;
}
