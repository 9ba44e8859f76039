// The strategic map's block of a save, read over a small world with two
// characters: whatever it holds, a refused block leaves the squads as they
// were and an accepted one holds only known members and IDs of the twelve.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"

namespace {

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  CreateStrategicWorld();
  StrategicWorld* w = TheStrategicWorld();
  w->Clear();
  const std::string text =
      "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"Harbour\" Sector Name \"Base\" Visible 1 "
      "Sector Name \"Outpost\" Visible 1";
  TextReader r(text.data(), text.size(), false);
  w->ReadWorld(r);
  // Two characters without actors: the block names its members by GUMID.
  // Gone before the zones' own store is at the program's end.
  std::atexit([] {
    FreeGMList();
    FreeStrategicWorld();
  });
  for (int gumid : {41, 42}) GMList().push_back(std::make_unique<CharacterEntry>(gumid, -1, nullptr, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetUpOnce();
  FreeStratSquads();
  StratSquads().push_back(std::make_unique<StratSquad>(1, 2));
  TextReader r(data, size, false);
  if (!LoadStrategicMap(r)) {
    if (StratSquads().size() != 1 || StratSquads()[0]->Pos.x != 1) __builtin_trap();
  } else {
    for (const auto& s : StratSquads()) {
      if (s->ID < 0 || s->ID >= kSquadSlots) __builtin_trap();
      for (const CharacterEntry* e : s->members)
        if (!FindCharacterByGUMID(e->GUMID)) __builtin_trap();
    }
  }
  FreeStratSquads();
  TheStratMapState() = StratMapState{};
  return 0;
}
