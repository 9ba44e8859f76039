// Pause requests (message 23) as a server receives them from any player:
// the payload and the sender are the peer's to choose. Requests may only be
// the two known kinds, and only players with a side may make them.
#include <memory>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "app/Pauser.h"

namespace {

void MakeServer() {
  static bool made = [] {
    gMultiPlayer = new MultiPlayerManager;
    gMultiPlayer->AttachTransport(std::make_unique<LoopbackTransport>(0), NetworkRole::Server);
    gMultiPlayer->AddSide(true);
    gMultiPlayer->AddSide(true);
    gMultiPlayer->m_MatchPhase = 2;
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Player.playerId = 100 + s;
    return true;
  }();
  (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeServer();
  Pauser pauser;
  pauser.InitMatchPauseTime(60.0f, size % 2 == 0, false, 1.0f);
  // Each message: a sender byte, a length byte, then that much payload.
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    GameMessage m;
    m.type = WireType(GameMessageKind::kPauseRequest);
    m.player = int(data[pos]) - 2;
    std::size_t n = data[pos + 1] % 8;
    pos += 2;
    if (n > size - pos) n = size - pos;
    m.payload.assign(data + pos, data + pos + n);
    pos += n;
    pauser.OnPauseRequestMessage(m);
    pauser.UpdateRealTime(0.25f);
  }
  for (const Pauser::SideSlot& s : pauser.m_Sides)
    if (s.requests & ~3u) __builtin_trap();
  return 0;
}
