// The AI's part of a save from untrusted bytes, read as a full level and as
// a stored sector, against a side table of two sides and three actors. What
// the reader keeps must write, read back and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiSection.h"
#include "ai/TacticalAi.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

void SectionWorld() {
  static const bool made = [] {
    InitActorStatics();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    auto* mp = new MultiPlayerManager;
    gMultiPlayer = mp;
    const int bots = mp->AddSide(true);
    mp->SetAttitude(0, bots, atHostile);
    mp->SetAttitude(bots, 0, atHostile);
    for (int i = 0; i < 3; ++i) {
      auto* a = new ZMonster(0, {float(i), 0, 0}, "soldier.act", true);
      a->GUMID = i;
      const int side = i == 2 ? 0 : bots;
      mp->AddMember(side, a);
      a->SideIndex = std::uint8_t(side);
    }
    return true;
  }();
  (void)made;
}

std::string SectionText() {
  std::string out;
  TextWriter w(&out);
  SaveAiSection(w);
  w.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SectionWorld();
  for (bool stored : {false, true}) {
    TextReader r(data, size, false);
    LoadAiSection(r, stored);
    const std::string first = SectionText();
    TextReader back(first.data(), first.size(), false);
    LoadAiSection(back, false);
    if (SectionText() != first) __builtin_trap();
  }
  FreeTacticalAi();
  return 0;
}
