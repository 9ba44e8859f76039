// Actor definitions and groups from data or mods: the input is read as one
// definition and as a group, with inventories whose entries make items of the
// small item set and a doll that takes them. The health and factors of every
// actor made must stay numbers, a group never holds more than its limit, and
// every item made ends in a pocket or is destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"

namespace {
void QuietDefinitions(const char*, std::uint32_t) {}

// A body doll: the numbered pockets (1 head armour, 2 light, 3 hands, 7 body
// armour) hold one item each, a backpack takes two more. The items go with it.
struct DollPockets {
  Item* pockets[8] = {};
  std::vector<Item*> backpack;
  ~DollPockets() {
    for (Item* i : pockets) delete i;
    for (Item* i : backpack) delete i;
  }
};
DollPockets* AsDoll(PocketSet* s) { return reinterpret_cast<DollPockets*>(s); }

class DollNeighbours : public ActorHooks {
 public:
  int level = 0;
  PocketSet* CreateDollPocketSet(ZMonster*) override { return reinterpret_cast<PocketSet*>(new DollPockets); }
  void DestroyPocketSet(PocketSet* s) override { delete AsDoll(s); }
  Item* PocketItem(PocketSet* s, int pocket) override {
    return s && pocket >= 0 && pocket < 8 ? AsDoll(s)->pockets[pocket] : nullptr;
  }
  Item* PlaceInPocket(PocketSet* s, int pocket, Item* item, int, int) override {
    if (!s || pocket < 0 || pocket >= 8) return nullptr;
    Item*& slot = AsDoll(s)->pockets[pocket];
    if (!slot) slot = item;
    return slot;
  }
  bool AutoPlace(PocketSet* s, Item* item) override {
    if (!s || AsDoll(s)->backpack.size() >= 2) return false;
    AsDoll(s)->backpack.push_back(item);
    return true;
  }
  bool RemoveFromSet(PocketSet* s, Item* item) override {
    if (!s) return false;
    for (Item*& i : AsDoll(s)->pockets)
      if (i == item) {
        i = nullptr;
        return true;
      }
    std::vector<Item*>& b = AsDoll(s)->backpack;
    for (auto it = b.begin(); it != b.end(); ++it)
      if (*it == item) {
        b.erase(it);
        return true;
      }
    return false;
  }
  // An item let go of goes nowhere: it is the caller's to destroy.
  void DropItemFromCursor(ZMonster*, Item* item) override { delete item; }
  int CurrentGameLevel() override { return level; }
};

void CheckActor(const ZMonster* a) {
  if (!std::isfinite(a->BodyInfo.HP) || !std::isfinite(a->BodyInfo.PH) || !std::isfinite(a->m_Vitals.MoveFactor))
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietDefinitions);
  static const bool ready = [] {
    InitActorStatics();
    return itemtest::LoadGameItems().Total() == 0;
  }();
  if (!ready) __builtin_trap();
  DollNeighbours neighbours;
  neighbours.level = size % 12;
  SetActorHooks(&neighbours);
  {
    TextReader r(data, size, false);
    if (ZMonster* a = LoadActorDef(r, -1, false, 0)) CheckActor(a);
  }
  {
    TextReader r(data, size, false);
    const std::vector<ZMonster*> group = LoadActorGroup(0, r, nullptr);
    if (group.size() > std::size_t(kMaxGroupActors)) __builtin_trap();
    for (const ZMonster* a : group) CheckActor(a);
  }
  DeleteAllActors();
  SetActorHooks(nullptr);
  return 0;
}
