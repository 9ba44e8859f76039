// The action code's received messages from untrusted bytes: actor commands
// (stun, step aside, seen flag, lie down, and sub-types nobody reads), the
// spotter, the sighting, the adrenaline change, the creeping gait, the
// server's stamina and a world object's state. The
// first byte picks the message (low nibble) and the network mode (bits
// 4-5); the second the sender: bit 7 from the server, bit 6 a local
// dispatch, the rest its side.
// The actors are made afresh for every input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetState.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "objects/ObjectState.h"
#include "support/FuzzSeeds.h"
#include "support/SoldiersOnSides.h"

namespace {

void QuietActionMessages(const char*, std::uint32_t) {}

using Apply = bool (*)(const std::uint8_t*, std::size_t, const MessageSender&);
constexpr Apply kActionMessagesAppliers[] = {ApplyActorCommandPayload, ApplySightingPayload,   ApplyAdrenalinePayload,
                                             ApplyCreepPayload,        ApplyStunCommand,       ApplyStepAsideCommand,
                                             ApplyLieDownCommand,      ApplySeenFlagCommand,   ApplySpotterMessage,
                                             ApplyStaminaCommand,      ApplyObjectStatePayload};
constexpr int kActionMessagesKinds = int(sizeof kActionMessagesAppliers / sizeof kActionMessagesAppliers[0]);

// A transport that sends nowhere, so that a mode can be set.
struct Nowhere : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
  void Service() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    SetLogConsoleHook(QuietActionMessages);
    InitActorStatics();
    InstallActionMessageRoutes();
    return true;
  }();
  (void)once;
  fuzz::WriteSeedsIfAsked("fuzz_action_messages", [](auto& seeds) {
    auto add = [&](const char* name, int kind, int mode, int sender, const std::vector<std::uint8_t>& payload) {
      std::string bytes(1, char(kind | mode << 4));
      bytes += char(sender);
      bytes.append(payload.begin(), payload.end());
      seeds.push_back({name, bytes});
    };
    std::vector<std::uint8_t> b, command;
    WriteStunPayload(b, 0, 2, false);
    WriteActorCommand(command, 0, b);
    add("command_stun.bin", 0, 2, 0x80, command);
    b.clear();
    WriteStepAsidePayload(b, 1, 0, {1, 0, 0});
    command.clear();
    WriteActorCommand(command, 1, b);
    add("command_step_aside.bin", 0, 2, 0x80, command);
    b.clear();
    WriteSightingPayload(b, 0, 1, 3);
    add("sighting.bin", 1, 2, 0x80, b);
    b.clear();
    WriteAdrenalinePayload(b, 0, 3, 2.5f);
    add("adrenaline.bin", 2, 2, 0x80, b);
    b.clear();
    WriteCreepPayload(b, 0, true);
    add("creep_from_player.bin", 3, 3, 0, b);
    b.clear();
    WriteStunPayload(b, 1, -1, true);
    add("stun_local.bin", 4, 0, 0x40, b);
    b.clear();
    WriteStepAsidePayload(b, 0, 1, {0, 0, 1});
    add("step_aside_server.bin", 5, 3, 1, b);
    b.assign({1, 0, 0, 0});
    add("lie_down.bin", 6, 2, 0x80, b);
    b.clear();
    ByteSink(b).I32(0), ByteSink(b).F32(20);
    add("stamina.bin", 9, 2, 0x80, b);
    b.clear();
    ByteSink(b).I32(0);
    ObjectState state;
    state.active = 1;
    state.velocity = {0, 2, 1};
    state.Write(b);
    add("object_state.bin", 10, 2, 0x80, b);
  });
  if (size < 2) return 0;
  const int kind = (data[0] & 0x0F) % kActionMessagesKinds;
  const int mode = (data[0] >> 4) & 3;
  MessageSender sender;
  sender.fromServer = (data[1] & 0x80) != 0;
  sender.local = (data[1] & 0x40) != 0;
  sender.side = (data[1] & 0x3F) == 0x3F ? -1 : (data[1] & 0x3F) % 3;
  data += 2, size -= 2;

  // Two sides with an actor each (GUMIDs 0 and 1), the second actor lame.
  sqtest::SoldiersOnSides soldiers({1, 0, 0}, 2, mode >= 2 ? std::make_unique<Nowhere>() : nullptr, NetworkRole(mode));
  ZMonster* const(&actors)[2] = soldiers.actors;
  actors[1]->BodyInfo.m_LegsDamaged = true;

  kActionMessagesAppliers[kind](data, size, sender);
  for (ZMonster* a : actors) {
    if (!std::isfinite(a->m_Vitals.Adrenaline[0]) || std::fabs(a->m_Vitals.Adrenaline[0]) > 1000) __builtin_trap();
    if (!std::isfinite(a->BodyInfo.PH)) __builtin_trap();
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
      if (!std::isfinite(n->Time) || !std::isfinite(n->InitTime)) __builtin_trap();
  }
  return 0;
}
