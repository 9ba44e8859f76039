// The item-using orders of an actor's saved queue from untrusted bytes: the
// throw's velocity, the launch, the put-down, the mine and disarm points,
// first aid, the pocket transfer and the deferred reload or context action.
// Whatever is read saves, reads and saves again to the same text; the
// queue then runs for half a second of game time (ten frames) of the real
// dispatcher on an actor of the small item set, and what is left still saves
// the same way.
#include <string>
#include <utility>
#include <vector>

#include "ActionQueueFuzz.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {
QueuedAction* ItemUseNode(QueuedAction**& tail, ActionKind kind, float time, const Vec3& from, const Vec3& to) {
  QueuedAction* a = NewQueuedAction(kind);
  a->Time = a->InitTime = time;
  a->Origin = from;
  a->Destination = to;
  *tail = a;
  tail = &a->next;
  return a;
}

template <class T>
T* ItemUseRecord(ActionWord& word) {
  auto* r = NewPayload<T>();
  word = OwnedWord(r);
  return r;
}

// One queue of every item-using kind, each with its record.
void WriteSeeds(std::vector<std::pair<std::string, std::string>>& seeds) {
  auto* a = new ZMonster(0, {}, "soldier.act", true);
  QueuedAction** tail = &a->m_Queue.Actions;
  ItemUseRecord<ThrowVector>(ItemUseNode(tail, ActionKind::akThrow, 1.2f, {0, 0, 0}, {0, 0, 12})->Options)->Velocity = {
      0, 6, 9};
  LaunchOrder* launch =
      ItemUseRecord<LaunchOrder>(ItemUseNode(tail, ActionKind::akLaunch, 0.8f, {0, 0, 0}, {20, 1, 30})->Options);
  launch->Angle = 0.4f;
  launch->Ricochet = 1;
  PutDownOrder* put =
      ItemUseRecord<PutDownOrder>(ItemUseNode(tail, ActionKind::akPutDown, 0.6f, {0, 0, 0}, {1, 0, 1})->Options);
  put->Point = {0.5f, 2, 0.5f};
  put->Stamp = 77;
  ItemUseNode(tail, ActionKind::akPickUp, 0.7f, {1, 0, 1}, {1, 0, 1})->Options = 12;
  ItemUseNode(tail, ActionKind::akSetTrap, 3, {2, 0, 2}, {4, 0, 2})->Options = 2;
  ItemUseNode(tail, ActionKind::akDisarm, 3, {2, 0, 2}, {2, 0, 2})->Options = 15;
  ItemUseNode(tail, ActionKind::akThrowToActor, 0.9f, {0, 0, 0}, {0, 1, 3})->Options = ActionWord::ActorId(3);
  ItemUseNode(tail, ActionKind::akFirstAid, 4, {0, 0, 0}, {0, 0, 1})->Options = ActionWord::ActorId(5);
  PocketTransfer* take =
      ItemUseRecord<PocketTransfer>(ItemUseNode(tail, ActionKind::akPocketTransfer, 0.5f, {}, {})->Options);
  take->Take = 1;
  take->PocketId = 9;
  take->X = 1;
  ItemUseNode(tail, ActionKind::akDeferred, 0, {}, {})->Options = 1;
  QueuedAction* context = ItemUseNode(tail, ActionKind::akDeferred, 0, {}, {});
  context->Options = 2;
  ContextActionOrder* order = ItemUseRecord<ContextActionOrder>(context->Options1);
  order->Action = 50;
  order->PocketType = 5;
  seeds.emplace_back("item_kinds", fuzz::Written(false, [&](TextWriter& w) { WriteActionQueue(w, *a); }));
  delete a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  actionqueuefuzz::SetUp();
  static const bool items = (itemtest::LoadGameItems(), true);
  (void)items;
  fuzz::WriteSeedsIfAsked("fuzz_item_use", [](auto& seeds) { WriteSeeds(seeds); });
  actionqueuefuzz::ReadRunAndRoundTrip(data, size);
  return 0;
}
