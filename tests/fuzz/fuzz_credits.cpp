// "INI\Credits.ini": the slide show's timing, its pictures and the styled
// lines; then the slide show's clock over the pictures read.
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "menus/EndScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CreditsData credits;
  TextReader r(data, size, false);
  ReadCredits(r, credits);
  for (const CreditsElement& e : credits.elements)
    if (e.font < 0 || e.font > 10) __builtin_trap();
  float clock = 0;
  int index = 0;
  for (int i = 0; i < 40; ++i) {
    const float f = StepCreditsFade(clock, index, int(credits.shots.size()), credits.shotPause, 0.37f);
    if (!(f >= 0 && f <= 1)) __builtin_trap();
    if (!credits.shots.empty() && (index < 0 || index >= int(credits.shots.size()))) __builtin_trap();
  }
  return 0;
}
