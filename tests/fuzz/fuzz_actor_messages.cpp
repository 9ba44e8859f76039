// Actor messages from peers and the records they carry (death, health, knife
// hit, throw with its launch record, drop, item to the ground, blocking,
// release, the server's take of a ground item), from untrusted
// bytes. The first byte picks the message and the sender; the actors are
// made afresh for every input so one message cannot spoil the next. A record
// that reads must hold only values an object can hold.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"
#include "objects/WorldObject.h"
#include "support/FuzzSeeds.h"
#include "support/SoldiersOnSides.h"

namespace {

void QuietActorMessages(const char*, std::uint32_t) {}

using Apply = bool (*)(const std::uint8_t*, std::size_t, const MessageSender&);
constexpr Apply kActorMessagesAppliers[] = {ApplyDeathPayload,   ApplyHealthPayload,       ApplyKnifePayload,
                                            ApplyThrowPayload,   ApplyDropPayload,         ApplyBlockingPayload,
                                            ApplyReleasePayload, ApplyItemToGroundPayload, ApplyTakeGroundPayload};
constexpr int kActorMessagesKinds = int(sizeof kActorMessagesAppliers / sizeof kActorMessagesAppliers[0]);

// Sides that keep the actor's side byte, as the game's do.
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    SetLogConsoleHook(QuietActorMessages);
    InitActorStatics();
    return true;
  }();
  (void)once;
  fuzz::WriteSeedsIfAsked("fuzz_actor_messages", [](auto& seeds) {
    // The first byte: the kind, and 0x80 for a message from the server.
    auto add = [&](const char* name, int kind, const std::vector<std::uint8_t>& payload) {
      std::string bytes(1, char(0x80 | kind));
      bytes.append(payload.begin(), payload.end());
      seeds.push_back({name, bytes});
    };
    std::vector<std::uint8_t> b;
    WriteDeathPayload(b, 1, 12345, 0, 3);
    add("death.bin", 0, b);
    b.clear();
    WriteHealthPayload(b, 0, 30, 20, true);
    add("health.bin", 1, b);
    KnifeHitRecord knife;
    knife.knifeId = 5;
    knife.angle = 0.3f;
    knife.speed = 9;
    knife.point = {0, 1.2f, 0};
    b.clear();
    WriteKnifePayload(b, 1, knife);
    add("knife.bin", 2, b);
    LaunchRecord launch;
    launch.start = {0, 1, 0};
    launch.velocity = {1, 2, 3};
    launch.spinAxis = {0, 1, 0};
    launch.spinRate = 5;
    b.clear();
    WriteThrowPayload(b, 0, nullptr, 7, launch);
    add("throw.bin", 3, b);
    b.clear();
    const ItemPlace belt{2, 1, 0};
    WriteThrowPayload(b, 0, &belt, 7, launch);
    add("throw_named.bin", 3, b);
    b.clear();
    WriteDropRequestPayload(b, 0, nullptr);
    add("drop.bin", 4, b);
    b.clear();
    const ItemPlace vest{2, 1, 3, 7, 2, 0};
    WriteDropRequestPayload(b, 1, &vest);
    add("drop_named.bin", 4, b);
    b.clear();
    WriteBlockingPayload(b, 0, 1, 2.5f);
    add("blocking.bin", 5, b);
    b.clear();
    WriteReleasePayload(b, 0, 1, true, false);
    add("release.bin", 6, b);
    b.clear();
    WriteItemToGroundPayload(b, 0, ItemPlace{3}, -1);
    add("item_to_ground.bin", 7, b);
    b.clear();
    WriteItemToGroundPayload(b, 1, ItemPlace{2, 1, 3, 7, 2, 0}, 40);
    add("item_to_ground_vest.bin", 7, b);
    b.clear();
    WriteTakeGroundPayload(b, 0, 5);
    add("take.bin", 8, b);
    b.clear();
    launch.Write(b);
    add("launch.bin", kActorMessagesKinds, b);
    b.clear();
    knife.Write(b);
    add("knife_record.bin", kActorMessagesKinds + 1, b);
  });
  if (size < 1) return 0;
  const int kind = (data[0] & 0x0F) % (kActorMessagesKinds + 2);
  const MessageSender sender{(data[0] & 0x80) != 0, (data[0] >> 4) & 3};
  ++data, --size;

  if (kind == kActorMessagesKinds) {
    LaunchRecord r;
    if (r.Read(data, size) && (!IsHoldable(r.start) || !IsHoldable(r.velocity) || r.flag != 1)) __builtin_trap();
    return 0;
  }
  if (kind == kActorMessagesKinds + 1) {
    KnifeHitRecord r;
    if (r.Read(data, size) && !(r.angle >= 0 && r.angle <= 3.15f && r.speed >= 0 && IsHoldable(r.point)))
      __builtin_trap();
    return 0;
  }

  // Two sides, an actor on each (GUMIDs 0 and 1), a ground list with a knife (id 5).
  sqtest::SoldiersOnSides soldiers({1, 0, 0});
  ZMonster* const(&actors)[2] = soldiers.actors;
  SafeList ground;
  auto* knife = new WorldObject(5, {0, 1, 0}, "knife.act", true, 0, true);
  ground.PushBack(knife);
  SetLevelObjectLists(nullptr, &ground, nullptr);

  kActorMessagesAppliers[kind](data, size, sender);
  for (ZMonster* a : actors)
    if (!std::isfinite(a->BodyInfo.HP) || !std::isfinite(a->BodyInfo.PH) || a->BodyInfo.HP > 50) __builtin_trap();

  SetLevelObjectLists(nullptr, nullptr, nullptr);
  soldiers.Release();  // a knife stuck in a soldier goes with him, before the knife itself
  ground.Clear();
  delete knife;
  return 0;
}
