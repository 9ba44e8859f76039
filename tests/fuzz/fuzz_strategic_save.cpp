// The strategic map's block of a save, read over a small world with two
// characters and three sides: whatever it holds, a refused block leaves the
// squads and the sides as they were and an accepted one holds only known
// members and IDs of the twelve, and computer squads that follow orders of
// their own side's list under IDs below the code space.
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
#include "strategic/ai/AIManager.h"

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

// The sides as the files make them, one squad on the raiders' side.
void MakeSides() {
  static AIManager manager{AIManager::Empty{}};
  FreeSides();
  const std::string text =
      "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P\" HintStr \"\" SIDE 1 \"G\" HintStr \"\" SIDE 3 \"R\" HintStr \"\" "
      "END";
  TextReader r(text.data(), text.size(), false);
  manager.ReadSides(r);
  SideInSlot(3)->AddSquad(5, 6, 7);
}

bool SidesHoldTogether() {
  for (int slot = 0; slot < kSideSlots; ++slot) {
    const AISide* side = SideInSlot(slot);
    if (!side) continue;
    for (const auto& q : side->squads) {
      if (q->side != side || q->ID < 0 || q->ID >= AISide::kSquadIdSpace) return false;
      bool listed = q->order == nullptr;
      for (const auto& o : side->orders) listed |= o.get() == q->order && o->side == side;
      if (!listed) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetUpOnce();
  FreeStratSquads();
  StratSquads().push_back(std::make_unique<StratSquad>(1, 2));
  MakeSides();
  TextReader r(data, size, false);
  if (!LoadStrategicMap(r)) {
    if (StratSquads().size() != 1 || StratSquads()[0]->Pos.x != 1) __builtin_trap();
    if (SideInSlot(3)->squads.size() != 1 || SideInSlot(3)->squads[0]->pos.x != 5) __builtin_trap();
  } else {
    if (!SidesHoldTogether()) __builtin_trap();
    for (const auto& s : StratSquads()) {
      if (s->ID < 0 || s->ID >= kSquadSlots) __builtin_trap();
      for (const CharacterEntry* e : s->members)
        if (!FindCharacterByGUMID(e->GUMID)) __builtin_trap();
    }
  }
  FreeStratSquads();
  FreeSides();
  TheStratMapState() = StratMapState{};
  return 0;
}
