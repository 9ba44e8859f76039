/*
 * Connects managers in one process by calling them directly: each send is noted in the sent list,
 * written out as a packet, read back under the receiver's own source and limits, and queued there.
 * Delivery is finished when the send returns, but the message is acted on only when the receiver
 * processes its queue. A send without a receiver is still noted.
 */
#include "MultiPlayer/Loopback.h"

void LoopbackTransport::Deliver(MultiPlayerManager* to, const GameMessage& m) {
  if (!to) return;
  // Through the wire form, as a real connection carries it.
  std::vector<std::uint8_t> packet;
  if (!AppendToBatch(packet, m)) {
    packet.clear();
    WriteLoneMessage(m, packet);
  }
  BatchRead read = ReadGameMessageBatch(packet.data(), packet.size(), to->IncomingSource(), selfPlayer_, to->Limits());
  for (GameMessagePtr& in : read.messages) to->QueueIncoming(std::move(in));
}

void LoopbackTransport::SendToServer(const GameMessage& m) {
  sent.push_back({"server", m});
  Deliver(server_, m);
}

void LoopbackTransport::SendToAll(const GameMessage& m) {
  sent.push_back({"all", m});
  for (auto& [player, client] : clients_) Deliver(client, m);
}

void LoopbackTransport::SendToPlayer(int playerNumber, const GameMessage& m) {
  sent.push_back({"player " + std::to_string(playerNumber), m});
  auto it = clients_.find(playerNumber);
  if (it != clients_.end()) Deliver(it->second, m);
}

void LoopbackTransport::RelayToSide(int side, const GameMessage& m) {
  sent.push_back({"relay " + std::to_string(side), m});
  // The server's copy is wrapped: the target side, then the whole message.
  GameMessage relay;
  // Same wrapping that DispatchRelay takes apart: the target byte first, then the inner message.
  relay.type = WireType(GameMessageKind::kRelay);
  relay.side = m.side;
  relay.payload.push_back(std::uint8_t(side));
  WriteGameMessage(m, relay.payload);
  Deliver(server_, relay);
}
