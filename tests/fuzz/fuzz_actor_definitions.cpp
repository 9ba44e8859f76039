// Actor definitions and groups from data or mods: the input is read as one
// definition and as a group, with inventories whose entries make items of
// the small item set and a doll that takes them. The health and factors of
// every actor made must stay numbers, and a group never holds more than its
// limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"

namespace {
void Quiet(const char*, std::uint32_t) {}

// The doll is one byte's address; it keeps eight pockets and takes every
// other item placed anywhere. What it holds goes with the input.
std::uint8_t g_doll;

class Neighbours : public ActorHooks {
 public:
  int placed = 0;
  Item* pockets[8] = {};
  std::vector<Item*> kept;
  ~Neighbours() override {
    for (Item* i : pockets) delete i;
    for (Item* i : kept) delete i;
  }
  PocketSet* CreateDollPocketSet(ZMonster*) override { return reinterpret_cast<PocketSet*>(&g_doll); }
  Item* PocketItem(PocketSet*, int pocket) override { return pocket >= 0 && pocket < 8 ? pockets[pocket] : nullptr; }
  Item* PlaceInPocket(PocketSet*, int pocket, Item* item, int, int) override {
    if (pocket < 0 || pocket >= 8) return nullptr;
    if (!pockets[pocket]) pockets[pocket] = item;
    return pockets[pocket];
  }
  bool AutoPlace(PocketSet*, Item* item) override {
    if ((++placed & 1) == 0) return false;
    kept.push_back(item);
    return true;
  }
  int CurrentGameLevel() override { return placed % 12; }
};

void Check(const ZMonster* a) {
  if (!std::isfinite(a->BodyInfo.HP) || !std::isfinite(a->BodyInfo.PH) || !std::isfinite(a->MoveFactor))
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(Quiet);
  static const bool statics = (InitActorStatics(), itemtest::LoadGameItems().Total() == 0);
  if (!statics) __builtin_trap();
  Neighbours neighbours;
  SetActorHooks(&neighbours);
  {
    TextReader r(data, size, false);
    if (ZMonster* a = LoadActorDef(r, -1, false, 0)) Check(a);
  }
  {
    TextReader r(data, size, false);
    const std::vector<ZMonster*> group = LoadActorGroup(0, r, nullptr);
    if (group.size() > std::size_t(kMaxGroupActors)) __builtin_trap();
    for (const ZMonster* a : group) Check(a);
  }
  DeleteAllActors();
  SetActorHooks(nullptr);
  return 0;
}
