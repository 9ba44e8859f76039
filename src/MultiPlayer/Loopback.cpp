#include "MultiPlayer/Loopback.h"

void LoopbackTransport::Deliver(MultiPlayerManager* to, const GameMessage& m) {
  if (!to) return;
  GameMessage* copy = CopyGameMessage(m);
  copy->player = selfPlayer_;
  to->QueueIncoming(copy);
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
  Deliver(server_, m);
}
