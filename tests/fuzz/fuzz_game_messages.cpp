// A packet of game messages as a peer or a recording hands it over: the
// reading end (server, client, playback), the connection's player and the
// side count come from the input, then the packet. A packet is taken whole
// or refused whole; what is taken writes back to the same bytes and passes
// the dispatcher's checks without harm.
#include <memory>
#include <vector>

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/MessageWire.h"
#include "game/GameModes.h"

namespace {

int g_messagesApplied = 0;
bool CountAppliedMessage(const GameMessage&) {
  ++g_messagesApplied;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto source = static_cast<MessageSource>(data[0] % 3);
  const int player = data[1] % 10;
  WireLimits limits;
  limits.sideCount = 1 + data[2] % kMaxSides;
  const int matchPhase = data[3] % 3;
  data += 4;
  size -= 4;

  BatchRead read = ReadGameMessageBatch(data, size, source, player, limits);
  if (read.Refused() && !read.messages.empty()) __builtin_trap();
  if (read.Refused()) return 0;

  // Taken messages write back to the very bytes they came from.
  std::vector<std::uint8_t> again;
  bool lone = size > 0 && data[0] == 0;
  for (const GameMessagePtr& m : read.messages) {
    if (CheckGameMessageForm(*m, source, limits)) __builtin_trap();
    if (!AppendToBatch(again, *m)) lone = true;
  }
  if (!lone && again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();

  // The dispatcher of a machine of that role with that many sides.
  if (source == MessageSource::kRecording) return 0;
  SetGameType(GameKind::Multiplayer);
  for (int type = 1; type <= kLastGameMessageType; ++type) SetGameMessageRoute(type, CountAppliedMessage);
  {
    MultiPlayerManager mp;
    const NetworkRole role = source == MessageSource::kFromClient ? NetworkRole::Server : NetworkRole::Client;
    mp.AttachTransport(std::make_unique<LoopbackTransport>(0), role);
    for (int i = 1; i < limits.sideCount; ++i) {
      GameSide* s = mp.Side(mp.AddSide(false));
      s->m_Player.playerNumber = i;
      s->m_Player.assignedToRole = i % 8;
    }
    mp.m_MatchPhase = matchPhase;
    for (GameMessagePtr& m : read.messages) mp.QueueIncoming(std::move(m));
    while (mp.IncomingCount()) mp.ProcessQueue();
  }
  for (int type = 1; type <= kLastGameMessageType; ++type) SetGameMessageRoute(type, nullptr);
  SetGameType(GameKind::None);
  return 0;
}
