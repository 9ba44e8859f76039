// A mine's item block from untrusted bytes (a save or a message), placed in
// the level's mine list as a loaded game places it and run for 60 frames of
// its fuse: nothing may crash or leak, its state stays one of the known
// ones, its clock and points finite, and the mine saves afterwards.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/PlacedExplosives.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "items/ItemTables.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "support/FuzzSeeds.h"

namespace {

void QuietPlacedMine(const char*, std::uint32_t) {}

std::string PlacedMineSave(const Item* item) {
  std::string text;
  TextWriter w(&text);
  item->Save(w);
  w.Close();
  return text;
}

Item* MakeMine(const char* name) {
  ItemDef* d = FindItemDef(name);
  if (!d) __builtin_trap();
  return (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietPlacedMine);
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_placed_mine", [](auto& seeds) {
    for (const char* name : {"Mine", "Wire Mine", "Charge"}) {
      Item* mine = MakeMine(name);
      MineData* m = mine->Mine();
      m->State = 2;
      m->ActivationTimeLeft = 1.5f;
      m->Pos = {3, 0, 4};
      m->EndPos = {5, 0, 4};
      m->Direction = {1, 0, 0};
      seeds.emplace_back(std::string("placed_") + (name[0] == 'W'   ? "wire"
                                                   : name[0] == 'C' ? "charge"
                                                                    : "land"),
                         PlacedMineSave(mine));
      delete mine;
    }
  });
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  TextReader r(data, size, false);
  Item* item = Item::Load(r);
  MineData* state = item ? item->Mine() : nullptr;
  const MineInfo* def = item && item->This ? item->This->Mine() : nullptr;
  WorldObject* placed = nullptr;
  if (state && def) {
    const Vec3 at = Finite(state->Pos) ? state->Pos : Vec3{};
    placed = PlaceExplosive(item, nullptr, at, true);
  }
  if (placed) {
    for (int frame = 0; frame < 60; ++frame) {
      UpdatePlacedExplosive(*state, *def, placed, 1.0f / 30);
      placed->Step(1.0f / 30);
      placed->Tick(1.0f / 30);
      if (state->State != psCounting && state->State != psArmed) __builtin_trap();
      if (!std::isfinite(state->ActivationTimeLeft) || !Finite(placed->m_Position)) __builtin_trap();
    }
    (void)PlacedMineSave(item);
    DeleteAllObjects(mines);  // the ground item takes its mine with it
  } else {
    delete item;
  }
  DeleteAllObjects(ground);
  DeleteAllObjects(objects);
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  return 0;
}
