// The combat code's received messages from untrusted bytes: the shot (29,
// read and checked) and the blows' actor commands (re-approach, defence,
// blow). The first byte picks the message, the second the sender: bit 7
// from the server, bit 6 a local dispatch. The two actors are made afresh
// for every input; the first one's head is a blow at the second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/ShotMessages.h"
#include "core/Log.h"
#include "support/FuzzSeeds.h"
#include "support/SoldiersOnSides.h"

namespace {

// Turns each input into one received message and applies it to actors built for that input. Two
// header bytes choose the applier from a table and fill in the sender; the remaining bytes go to
// the applier as its payload. Whether the applier accepts or refuses is ignored. Afterwards the
// body values and the queued action times of both actors must still be finite.
void QuietCombatMessages(const char*, std::uint32_t) {}

// Fits the shot reader to the applier signature. The message is parsed into a local and dropped,
// so this kind never touches the actors.
bool ReadShot(const std::uint8_t* data, std::size_t size, const MessageSender&) {
  ShotMessage m;
  return ReadShotMessage(data, size, m);
}

using Apply = bool (*)(const std::uint8_t*, std::size_t, const MessageSender&);
// The order is part of the input format: the seeds' kinds 0 to 3 index this table, and reordering
// it changes what existing inputs mean.
constexpr Apply kCombatMessagesAppliers[] = {ReadShot, ApplyReapproachCommand, ApplyDefenceCommand, ApplyBlowCommand};
constexpr int kCombatMessagesKinds = int(sizeof kCombatMessagesAppliers / sizeof kCombatMessagesAppliers[0]);

// Packs 17 bytes without padding: gumid at 0, damage at 4, shock at 8, part as one byte at 12 and
// seed at 13. The seed is unaligned there, hence memcpy.
std::vector<std::uint8_t> Blow(int gumid, float damage, float shock, int part, std::int32_t seed) {
  std::vector<std::uint8_t> p(17);
  std::memcpy(p.data(), &gumid, 4);
  std::memcpy(p.data() + 4, &damage, 4);
  std::memcpy(p.data() + 8, &shock, 4);
  p[12] = std::uint8_t(part);
  std::memcpy(p.data() + 13, &seed, 4);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    SetLogConsoleHook(QuietCombatMessages);
    InitActorStatics();
    return true;
  }();
  (void)once;
  fuzz::WriteSeedsIfAsked("fuzz_combat_messages", [](auto& seeds) {
    auto add = [&](const char* name, int kind, int sender, const std::vector<std::uint8_t>& payload) {
      std::string bytes(1, char(kind));
      bytes += char(sender);
      bytes.append(payload.begin(), payload.end());
      seeds.push_back({name, bytes});
    };
    ShotMessage m;
    m.shooter = 0;
    m.target = 1;
    m.shot.ammoDef = 1;
    m.shot.bullets.resize(1);
    m.shot.bullets[0].actorGumid = 1;
    m.shot.bullets[0].end = {0, 1, 10};
    m.shot.bullets[0].distance = 10;
    std::vector<std::uint8_t> shot;
    WriteShotMessage(m, shot);
    add("shot.bin", 0, 0x80, shot);
    add("reapproach.bin", 1, 0x80, {0, 0, 0, 0});
    add("defence.bin", 2, 0x80, {0, 0, 0, 0, 18});
    add("blow.bin", 3, 0x80, Blow(0, 12, 20, 0, 7));
  });
  if (size < 2) return 0;
  // The remainder keeps any byte inside the table: 6 % 4 is 2, the defence command.
  const int kind = data[0] % kCombatMessagesKinds;
  MessageSender sender;
  sender.fromServer = (data[1] & 0x80) != 0;
  sender.local = (data[1] & 0x40) != 0;
  // The low six bits give a side from 0 to 2: 0x85 comes from the server with side 5 % 3 = 2.
  sender.side = (data[1] & 0x3F) % 3;
  data += 2, size -= 2;

  sqtest::SoldiersOnSides soldiers({0, 0, 1});
  ZMonster* const(&actors)[2] = soldiers.actors;
  QueueHandToHand(*actors[0], actors[1], 0, 5, false);

  kCombatMessagesAppliers[kind](data, size, sender);
  for (ZMonster* a : actors) {
    if (!std::isfinite(a->BodyInfo.HP) || !std::isfinite(a->BodyInfo.PH)) __builtin_trap();
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
      if (!std::isfinite(n->Time) || !std::isfinite(n->InitTime)) __builtin_trap();
  }
  return 0;
}
