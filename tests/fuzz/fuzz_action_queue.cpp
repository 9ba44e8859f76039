// An actor's saved action queue from untrusted bytes: whatever it reads is
// written, read and written again to the same text, and nothing it read
// names an actor by address. The queue then runs for half a second of game
// time (ten frames) of the real dispatcher; after every frame what is left
// saves, loads and saves again to the same text.
#include "ActionQueueFuzz.h"
#include "support/FuzzSeeds.h"

namespace {
QueuedAction* ActionQueueNode(ActionKind kind, float time, const Vec3& from, const Vec3& to) {
  QueuedAction* a = NewQueuedAction(kind);
  a->Time = a->InitTime = time;
  a->Origin = from;
  a->Destination = to;
  return a;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  actionqueuefuzz::SetUp();
  fuzz::WriteSeedsIfAsked("fuzz_action_queue", [](auto& seeds) {
    auto* a = new ZMonster(0, {}, "soldier.act", true);
    QueuedAction* step = ActionQueueNode(ActionKind::akStep, 1.5f, {0, 0, 0}, {3, 0, 4});
    step->Options = 135;
    QueuedAction* pose = ActionQueueNode(ActionKind::akPose, 0.8f, {3, 0, 4}, {3, 0, 4});
    auto* change = NewPayload<PoseChange>();
    change->Pose = 1;
    pose->Options = OwnedWord(change);
    pose->Options1 = 1;
    QueuedAction* event = ActionQueueNode(ActionKind::akQuestEvent, 0.02f, {}, {});
    event->Options = ActionWord::HeapText(DupString("Door is locked"));
    QueuedAction* wait = ActionQueueNode(ActionKind::akWait, 2, {3, 0, 4}, {3, 0, 4});
    wait->Options1 = ActionWord::ActorId(7);
    step->next = pose;
    pose->next = event;
    event->next = wait;
    a->m_Queue.Actions = step;
    seeds.emplace_back("walk_sit_event_wait", fuzz::Written(false, [&](TextWriter& w) { WriteActionQueue(w, *a); }));
    delete a;
  });
  actionqueuefuzz::ReadRunAndRoundTrip(data, size);
  return 0;
}
