#include "app/AppPocketHooks.h"

#include <functional>
#include <sstream>
#include <string>

#include "Monster/actions/ActionNet.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/DevArgs.h"
#include "console/Console.h"
#include "core/Log.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/ItemMoved.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

// A replicated put-down carries the item in the pockets' form; it is let
// go from the hands.
Item* ReadPutDownItemNet(const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why) {
  return ReadItemNet(data, size, used, ptHands, why);
}

}  // namespace

void ConnectPockets() {
  // Read on the first question, from the game folder of this start.
  ContainmentRules::Game().Reset();
  // Other machines' pocket changes arrive as game messages.
  InstallItemMovedRoute();
}

ActionNetItemForm PocketsActionNetItemForm() { return {&WriteItemNet, &ReadPutDownItemNet}; }

void DisconnectPockets() {
  RemoveItemMovedRoute();
  ContainmentRules::Game().Reset();
}

// A side whose pause time ran out: each member's weapon is taken and a hand
// grenade put in its place.
void GiveTimeOutPenalty(ZMonster* a) {
  static const char kPenaltyItem[] = "Defensive Hand Grenade M61";
  PocketData* hands = a && a->Inventory ? a->Inventory->FindPocket(ptHands) : nullptr;
  ItemDef* def = FindItemDef(kPenaltyItem);
  if (!hands || !def) return;
  if (Item* old = hands->m_Items) {
    hands->RemoveItem(old);
    delete old;
  }
  std::unique_ptr<Item> grenade = MakeItem(def);
  if (hands->PlaceItem(grenade.get(), 0, 0, false) != grenade.get()) {
    LogMessage(4, "Pause time-out penalty: %s's hands refuse \"%s\"", a->Name ? a->Name : "an actor", kPenaltyItem);
    return;
  }
  grenade.release();  // the hands' pocket chain holds it
}

namespace {

void DevPockets(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_pockets <name>");
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  if (!a->Inventory) return ConsolePrintf("%s: %s carries no pockets.", argv[0], argv[1]);
  ConsolePrintf("%s carries %.0f g (capacity %d g):", a->Name ? a->Name : argv[1], a->Inventory->TotalWeight(),
                a->SkillInfo.CarryCapacity());
  std::istringstream lines(DescribePocketSet(*a->Inventory));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ConsolePrintf("  %s", line.c_str());
    ++n;
  }
  if (n == 0) ConsolePrint("  (nothing)");
}

void DevInv(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_inv <name>");
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  if (!a->Inventory) return ConsolePrintf("%s: %s carries no pockets.", argv[0], argv[1]);
  Window* screen = ScreenManager::Current();
  if (!screen) return ConsolePrintf("%s: no screen to show the doll on.", argv[0]);
  // The doll and every container pinned on it show their inventory panels.
  std::function<void(PocketSet*)> open = [&](PocketSet* set) {
    set->m_AltLayout = false;
    for (int k = 0; k < set->PinCount(); ++k)
      if (PocketSet* nested = set->Pin(k)->Nested()) open(nested);
  };
  open(a->Inventory);
  a->Inventory->AttachWidgets(screen->m_Controls, false, false);
  ConsolePrintf("%s: %s's doll is open (its Close button shuts it).", argv[0], argv[1]);
}

}  // namespace

void RegisterPocketDevCommands(Console& console) {
  console.RegisterCommand(DevPockets, "dev_pockets", true);
  console.RegisterCommand(DevInv, "dev_inv", true);
}
