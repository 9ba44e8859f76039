// A queued action's network form from untrusted bytes, with the pockets'
// item form for a put-down's item, against the small fixture item set:
// whatever is read writes, reads back whole and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "PocketSeeds.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketTypes.h"
#include "support/FuzzSeeds.h"

namespace {

// Binds the pocket argument to ptHands, giving ReadItemNet the four-argument shape that the item
// form's reading half is registered with.
Item* ReadHandsItemNet(const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why) {
  return ReadItemNet(data, size, used, ptHands, why);
}

// Owns an action read from bytes, so early returns release it too. After a failed read the
// destructor still runs, with a null action.
struct ActionNetNode {
  QueuedAction* a = nullptr;
  ~ActionNetNode() { DestroyQueuedAction(a, true); }
};

// Consumes the action: it is destroyed once written, so callers must not use it afterwards. The
// item is only borrowed and stays the caller's.
std::string ActionNetSeed(QueuedAction* a, const Item* item = nullptr) {
  std::vector<std::uint8_t> bytes;
  WriteQueuedActionNet(*a, bytes, item);
  DestroyQueuedAction(a, true);
  return std::string(bytes.begin(), bytes.end());
}

// Fills the fields the seeds share and leaves Options for the caller to set; ActionNetSeed later
// destroys the result.
QueuedAction* ActionNetSample(ActionKind kind) {
  QueuedAction* a = NewQueuedAction(kind);
  a->NetId = 17;
  a->Time = a->InitTime = 1.5f;
  a->Origin = {1, 0, 2};
  a->Destination = {4, 0, 6};
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = pocketseeds::Setup();
  if (!ready) __builtin_trap();
  // Comes before the seeds and the reads, because both may carry an item.
  SetActionNetItemForm({&WriteItemNet, &ReadHandsItemNet});
  fuzz::WriteSeedsIfAsked("fuzz_action_net", [](auto& seeds) {
    QueuedAction* step = ActionNetSample(ActionKind::akStep);
    step->Options = 135;
    seeds.emplace_back("step", ActionNetSeed(step));
    QueuedAction* aim = ActionNetSample(ActionKind::akAim);
    auto* o = NewPayload<AimOrder>();
    o->AimKind = WeaponAim::Aimed;
    o->Target = ActionWord::ActorId(3);
    o->Point = {4, 1.5f, 6};
    aim->Options = OwnedWord(o);
    seeds.emplace_back("aim", ActionNetSeed(aim));
    QueuedAction* put = ActionNetSample(ActionKind::akPutDown);
    auto* p = NewPayload<PutDownOrder>();
    p->Point = {0, 2, 3};
    p->Stamp = 12345;
    put->Options = OwnedWord(p);
    itemseeds::ItemPtr grenade = itemseeds::Make("Grenade");
    seeds.emplace_back("put_down_grenade", ActionNetSeed(put, grenade.get()));
    QueuedAction* launch = ActionNetSample(ActionKind::akLaunch);
    auto* l = NewPayload<LaunchOrder>();
    l->Angle = 0.3f;
    l->Ricochet = 1;
    launch->Options = OwnedWord(l);
    seeds.emplace_back("launch", ActionNetSeed(launch));
    QueuedAction* blow = ActionNetSample(ActionKind::akHandToHand);
    auto* h = NewPayload<HandToHandRecord>();
    h->Strike = 2;
    h->Opponent = ActionWord::ActorId(9);
    blow->Options = OwnedWord(h);
    seeds.emplace_back("hand_to_hand", ActionNetSeed(blow));
  });
  std::size_t used = 0;
  Item* itemRaw = nullptr;
  ActionNetNode first{ReadQueuedActionNet(data, size, &used, nullptr, &itemRaw)};
  // Takes ownership before the first return, so an item is freed even when no action came back.
  std::unique_ptr<Item> item(itemRaw);
  if (!first.a) return 0;
  // Leftover input is allowed here, but an item may accompany only a put-down.
  if (used > size || (item && first.a->WType != ActionKind::akPutDown)) __builtin_trap();
  std::vector<std::uint8_t> bytes, again;
  // A refused write ends this input quietly; the second write below traps on refusal, as its
  // values were already written once.
  if (!WriteQueuedActionNet(*first.a, bytes, item.get())) return 0;
  std::size_t usedAgain = 0;
  Item* backItemRaw = nullptr;
  ActionNetNode back{ReadQueuedActionNet(bytes.data(), bytes.size(), &usedAgain, nullptr, &backItemRaw)};
  std::unique_ptr<Item> backItem(backItemRaw);
  // Stricter than the first read: the writer's own output must be consumed to its last byte.
  if (!back.a || usedAgain != bytes.size()) __builtin_trap();
  // The left operand fills again before the comparison reads it, so the order matters.
  if (!WriteQueuedActionNet(*back.a, again, backItem.get()) || again != bytes) __builtin_trap();
  return 0;
}
