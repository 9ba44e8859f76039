// Items leaving actors as peers tell it, from untrusted bytes: a launch from
// the hands (with its object state), an item let go at the feet, an item
// used up in one go and an item thrown out (one a drop request let go, one
// new and carried whole in its network form). The
// first byte picks the message, the sender, whether this machine is the
// server and whether the grenade in hand is armed already; two actors of the
// small item set (a grenade, a stim in hand) and a ground list are made
// afresh for every input. Whatever lands on the ground holds finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "inventory/pockets/ItemNet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"
#include "objects/WorldObject.h"
#include "support/FuzzSeeds.h"
#include "support/SoldiersOnSides.h"

namespace {

void QuietItemMessages(const char*, std::uint32_t) {}

// Each actor's hands item at cell (0, 0) of the hands pocket; nothing else.
struct Hands : ActorHooks {
  std::map<const PocketSet*, Item*> held;
  Item* PocketItem(PocketSet* s, int pocket) override {
    const auto it = held.find(s);
    return pocket == kHandsPocket && it != held.end() ? it->second : nullptr;
  }
  Item* FindPlaceItem(PocketSet* s, const ItemPlace& p) override {
    return p.containerPocket == 0 && p.x == 0 && p.y == 0 ? PocketItem(s, p.pocket) : nullptr;
  }
  bool RemoveFromSet(PocketSet* s, Item* item) override {
    const auto it = held.find(s);
    if (it == held.end() || it->second != item) return false;
    it->second = nullptr;
    return true;
  }
  void DestroyPocketSet(PocketSet*) override {}
  Item* ReadItemForm(const std::uint8_t* d, std::size_t n, std::size_t* used) override {
    return ReadItemNet(d, n, used, 0);
  }
};

struct NoTransport : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
};

using Apply = bool (*)(const std::uint8_t*, std::size_t, const MessageSender&);
// The throw comes with actor 0's hands item let go by a drop request.
constexpr Apply kItemMessagesAppliers[] = {ApplyHandLaunchPayload, ApplyItemUsePayload, ApplyItemToGroundPayload,
                                           ApplyThrowPayload};
constexpr int kArmedId = 7;

std::string ItemMessagesSeed(int head, const std::vector<std::uint8_t>& payload) {
  std::string bytes(1, char(head));
  bytes.append(payload.begin(), payload.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    SetLogConsoleHook(QuietItemMessages);
    InitActorStatics();
    itemtest::LoadGameItems();
    return true;
  }();
  (void)once;
  // The first byte: bits 0 and 6 the message (3: a throw), bit 1 a server's word, bits 2-3
  // the sending side, bit 4 this machine serves, bit 5 the grenade is armed.
  fuzz::WriteSeedsIfAsked("fuzz_item_messages", [](auto& seeds) {
    ObjectState s;
    s.position = {0, 1.5f, 0.5f};
    s.active = 1;
    s.velocity = {0, 6, 18};
    s.spinAxis = {1, 0, 0};
    s.spinRate = 4;
    std::vector<std::uint8_t> b;
    WriteHandLaunchPayload(b, 0, 30, s);
    seeds.push_back({"launch.bin", ItemMessagesSeed(0x02, b)});
    b.clear();
    WriteHandLaunchPayload(b, 0, kArmedId, s);
    seeds.push_back({"launch_armed.bin", ItemMessagesSeed(0x22, b)});
    b.clear();
    ObjectState resting = s;
    resting.active = 0;
    WriteHandLaunchPayload(b, 0, 31, resting);
    seeds.push_back({"launch_resting.bin", ItemMessagesSeed(0x12, b)});
    b.clear();
    WriteItemUsePayload(b, 1, ItemPlace{kHandsPocket});
    seeds.push_back({"use.bin", ItemMessagesSeed(0x03, b)});
    seeds.push_back({"use_by_side1_on_server.bin", ItemMessagesSeed(0x15, b)});
    b.clear();
    WriteItemUsePayload(b, 0, ItemPlace{kHandsPocket, 0, 0, 7, 1, 2});
    seeds.push_back({"use_in_vest.bin", ItemMessagesSeed(0x03, b)});
    b.clear();
    WriteItemToGroundPayload(b, 0, ItemPlace{kHandsPocket}, -1);
    seeds.push_back({"to_ground.bin", ItemMessagesSeed(0x40, b)});
    b.clear();
    WriteItemToGroundPayload(b, 0, ItemPlace{kHandsPocket}, 44);
    seeds.push_back({"to_ground_from_server.bin", ItemMessagesSeed(0x42, b)});
    LaunchRecord launch;
    launch.start = {0, 1.2f, 0};
    launch.velocity = {0, 2, 3};
    launch.spinAxis = {1, 0, 0};
    launch.spinRate = 3;
    b.clear();
    WriteThrowPayload(b, 0, nullptr, 45, launch);
    seeds.push_back({"throw_let_go.bin", ItemMessagesSeed(0x41, b)});
    seeds.push_back({"throw_let_go_by_side1.bin", ItemMessagesSeed(0x45, b)});
    b.clear();
    WriteThrowPayload(b, 1, nullptr, 46, launch);
    seeds.push_back({"throw_held_by_side1.bin", ItemMessagesSeed(0x45, b)});
    b.clear();
    const ItemPlace hands{kHandsPocket};
    WriteThrowPayload(b, 1, &hands, 46, launch);
    seeds.push_back({"throw_named_by_side1.bin", ItemMessagesSeed(0x45, b)});
    // A new item: its network form comes along.
    std::unique_ptr<Item> made((new Item(0, 0, FindItemDef("Stim"), nullptr, 0))->InitSpecificData(0));
    std::vector<std::uint8_t> form;
    WriteItemNet(made.get(), form);
    b.clear();
    WriteNewItemThrowPayload(b, 0, form, 47, launch);
    seeds.push_back({"throw_new_item.bin", ItemMessagesSeed(0x43, b)});
  });
  if (size < 1) return 0;
  const int head = data[0];
  const MessageSender sender{(head & 2) != 0, (head >> 2) & 3};
  ++data, --size;

  Hands hands;
  SetActorHooks(&hands);
  sqtest::SoldiersOnSides soldiers({1, 0, 0}, 2, head & 0x10 ? std::make_unique<NoTransport>() : nullptr,
                                   NetworkRole::Server);
  ZMonster* const(&actors)[2] = soldiers.actors;
  SafeList objects, ground;
  SetLevelObjectLists(&objects, &ground, nullptr);
  int pockets[2] = {};
  const char* held[2] = {"Grenade", "Stim"};
  for (int i = 0; i < 2; ++i) {
    actors[i]->Inventory = reinterpret_cast<PocketSet*>(&pockets[i]);
    hands.held[actors[i]->Inventory] = (new Item(0, 0, FindItemDef(held[i]), nullptr, 0))->InitSpecificData(0);
  }
  if (head & 0x20) {
    // Armed in hand: its object already lies in the list, hidden.
    Item* grenade = hands.held[actors[0]->Inventory];
    grenade->Grenade->Armed = true;
    if (GroundItem* g = DropItemAt(actors[0], grenade, actors[0]->m_Position, false)) g->SetNetId(kArmedId);
  }

  const int kind = (head & 1) | ((head >> 5) & 2);
  if (kind == 3 && !(head & 0x20)) {
    KeepLetGoItem(actors[0]->GUMID, hands.held[actors[0]->Inventory]);
    hands.held[actors[0]->Inventory] = nullptr;
  }
  kItemMessagesAppliers[kind](data, size, sender);
  ForgetLetGoItems();

  for (SafeListIter it(ground); it.Next();) {
    const WorldObject* o = it.As<WorldObject>();
    if (!IsHoldable(o->m_Position)) __builtin_trap();
  }
  for (ZMonster* a : actors)
    if (!std::isfinite(a->BodyInfo.PH) || !std::isfinite(a->BodyInfo.HP)) __builtin_trap();

  // What lies on the ground owns its item; what is still held is freed here.
  for (auto& [set, item] : hands.held) {
    bool onGround = false;
    for (SafeListIter it(ground); it.Next();)
      if (const GroundItem* g = AsGroundItem(it.As<WorldObject>()); g && g->GetItem() == item) onGround = true;
    if (!onGround) delete item;
  }
  DeleteAllObjects(ground);
  DeleteAllObjects(objects);
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  for (ZMonster* a : actors) a->Inventory = nullptr;
  SetActorHooks(nullptr);
  return 0;
}
