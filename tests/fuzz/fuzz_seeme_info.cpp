// The spot state an actor saves ("SeeMeInfo"), read from damaged text: the
// observers resolve against two actors, and the result is written again.
#include <cstddef>
#include <cstdint>

#include "Monster/senses/SpotState.h"
#include "SenseFuzz.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sensefuzz::SetUpActors();
  fuzz::WriteSeedsIfAsked("fuzz_seeme_info", [](auto& seeds) {
    SpotState s;
    s.AddObserver(sensefuzz::g_actors[0], 2.5f);
    s.AddObserver(sensefuzz::g_actors[1], 0)->age = 1.25f;
    s.lastLookedAt = {3, 0, -7};
    s.savedPose = 1;
    s.lightmapLight = 0.45f;
    seeds.emplace_back("two_observers", fuzz::Written(false, [&](TextWriter& w) { s.Save(w); }));
    SpotState empty;
    seeds.emplace_back("fresh", fuzz::Written(false, [&](TextWriter& w) { empty.Save(w); }));
  });
  TextReader r(data, size, false);
  SpotState s;
  s.Load(r);
  s.ResolveObservers();
  (void)s.MinTimeForSide(0);
  TextWriter w("/dev/null", false);
  s.Save(w);
  return 0;
}
