// The item-using orders of an actor's saved queue from untrusted bytes: the
// throw's velocity, the launch, the put-down, the mine and disarm points,
// first aid, the pocket transfer and the deferred reload or context action.
// Whatever is read saves, reads and saves again to the same text; the
// queue then runs for 30 frames of the real dispatcher on an actor of the
// small item set, and what is left still saves the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/GameActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "SoldierFolder.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {
void Quiet(const char*, std::uint32_t) {}

std::string Saved(const ZMonster& a) {
  std::string text;
  TextWriter w(&text);
  WriteActionQueue(w, a);
  return text;
}

void RoundTrip(const ZMonster& a) {
  const std::string first = Saved(a);
  auto* b = new ZMonster(0, {}, "soldier.act", true);
  {
    TextReader r(first.data(), first.size(), false);
    ReadActionQueue(r, *b);
  }
  if (CountActions(b->Actions) > kMaxSavedActions) __builtin_trap();
  if (Saved(*b) != first) __builtin_trap();
  delete b;
}

QueuedAction* Node(QueuedAction**& tail, int kind, float time, const Vec3& from, const Vec3& to) {
  QueuedAction* a = NewQueuedAction(kind);
  a->Time = a->InitTime = time;
  a->Origin = from;
  a->Destination = to;
  *tail = a;
  tail = &a->next;
  return a;
}

template <class T>
T* Record(ActionWord& word) {
  auto* r = NewPayload<T>();
  word = OwnedWord(r);
  return r;
}

// One queue of every item-using kind, each with its record.
void WriteSeeds(std::vector<std::pair<std::string, std::string>>& seeds) {
  auto* a = new ZMonster(0, {}, "soldier.act", true);
  QueuedAction** tail = &a->Actions;
  Record<ThrowVector>(Node(tail, akThrow, 1.2f, {0, 0, 0}, {0, 0, 12})->Options)->Velocity = {0, 6, 9};
  LaunchOrder* launch = Record<LaunchOrder>(Node(tail, akLaunch, 0.8f, {0, 0, 0}, {20, 1, 30})->Options);
  launch->Angle = 0.4f;
  launch->Ricochet = 1;
  PutDownOrder* put = Record<PutDownOrder>(Node(tail, akPutDown, 0.6f, {0, 0, 0}, {1, 0, 1})->Options);
  put->Point = {0.5f, 2, 0.5f};
  put->Stamp = 77;
  Node(tail, akPickUp, 0.7f, {1, 0, 1}, {1, 0, 1})->Options = 12;
  Node(tail, akSetTrap, 3, {2, 0, 2}, {4, 0, 2})->Options = 2;
  Node(tail, akDisarm, 3, {2, 0, 2}, {2, 0, 2})->Options = 15;
  Node(tail, akThrowToActor, 0.9f, {0, 0, 0}, {0, 1, 3})->Options = ActionWord::ActorId(3);
  Node(tail, akFirstAid, 4, {0, 0, 0}, {0, 0, 1})->Options = ActionWord::ActorId(5);
  PocketTransfer* take = Record<PocketTransfer>(Node(tail, akPocketTransfer, 0.5f, {}, {})->Options);
  take->Take = 1;
  take->PocketId = 9;
  take->X = 1;
  Node(tail, akDeferred, 0, {}, {})->Options = 1;
  QueuedAction* context = Node(tail, akDeferred, 0, {}, {});
  context->Options = 2;
  ContextActionOrder* order = Record<ContextActionOrder>(context->Options1);
  order->Action = 50;
  order->PocketType = 5;
  seeds.emplace_back("item_kinds", fuzz::Written(false, [&](TextWriter& w) { WriteActionQueue(w, *a); }));
  delete a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(Quiet);
  static const bool statics = (benchsupport::TheFolder(), InitActorStatics(),
                               SetActionHooks(&GameActionHooks::Instance()), itemtest::LoadGameItems(), true);
  (void)statics;
  fuzz::WriteSeedsIfAsked("fuzz_item_use", [](auto& seeds) { WriteSeeds(seeds); });
  auto* a = new ZMonster(0, {}, "soldier.act", !benchsupport::TheFolder().ok);
  a->BodyInfo.SetHP(100);
  a->BodyInfo.SetPHAll(100);
  a->StandIdle();
  {
    TextReader r(data, size, false);
    ReadActionQueue(r, *a);
  }
  if (CountActions(a->Actions) > kMaxSavedActions) __builtin_trap();
  RoundTrip(*a);
  for (int frame = 0; frame < 30 && a->Actions; ++frame) {
    UpdateActor(*a, 1.0f / 60, 1.0f / 60);
    RoundTrip(*a);
  }
  delete a;
  return 0;
}
