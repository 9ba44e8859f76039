// The spot state an actor saves ("SeeMeInfo"), read from damaged text: the
// observers resolve against two actors, and the result is written again.
#include <cstddef>
#include <cstdint>

#include "Monster/SpotState.h"
#include "SenseFuzz.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sensefuzz::SetUpActors();
  TextReader r(data, size, false);
  SpotState s;
  s.Load(r);
  s.ResolveObservers();
  (void)s.MinTimeForSide(0);
  TextWriter w("/dev/null", false);
  s.Save(w);
  return 0;
}
