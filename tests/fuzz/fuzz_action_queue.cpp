// An actor's saved action queue from untrusted bytes: whatever it reads is
// written, read and written again to the same text, and nothing it read
// names an actor by address. The queue then runs for 30 frames of the real
// dispatcher; after every frame what is left saves, loads and saves again
// to the same text.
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
#include "support/FuzzSeeds.h"

namespace {
void Quiet(const char*, std::uint32_t) {}

std::string Saved(const ZMonster& a) {
  std::string text;
  TextWriter w(&text);
  WriteActionQueue(w, a);
  return text;
}

// The queue saved, loaded into a fresh actor and saved again reads the same.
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

QueuedAction* Node(int kind, float time, const Vec3& from, const Vec3& to) {
  QueuedAction* a = NewQueuedAction(kind);
  a->Time = a->InitTime = time;
  a->Origin = from;
  a->Destination = to;
  return a;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(Quiet);
  // The real handlers run what was read, as the game's frames would.
  // The running actor has a body: the soldier's archives in a folder of their own.
  static const bool statics =
      (benchsupport::TheFolder(), InitActorStatics(), SetActionHooks(&GameActionHooks::Instance()), true);
  (void)statics;
  fuzz::WriteSeedsIfAsked("fuzz_action_queue", [](auto& seeds) {
    auto* a = new ZMonster(0, {}, "soldier.act", true);
    QueuedAction* step = Node(akStep, 1.5f, {0, 0, 0}, {3, 0, 4});
    step->Options = 135;
    QueuedAction* pose = Node(akPose, 0.8f, {3, 0, 4}, {3, 0, 4});
    auto* change = NewPayload<PoseChange>();
    change->Pose = 1;
    pose->Options = OwnedWord(change);
    pose->Options1 = 1;
    QueuedAction* event = Node(akQuestEvent, 0.02f, {}, {});
    event->Options = ActionWord::HeapText(DupString("Door is locked"));
    QueuedAction* wait = Node(akWait, 2, {3, 0, 4}, {3, 0, 4});
    wait->Options1 = ActionWord::ActorId(7);
    step->next = pose;
    pose->next = event;
    event->next = wait;
    a->Actions = step;
    seeds.emplace_back("walk_sit_event_wait", fuzz::Written(false, [&](TextWriter& w) { WriteActionQueue(w, *a); }));
    delete a;
  });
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
