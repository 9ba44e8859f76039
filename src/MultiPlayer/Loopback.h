// A connection between managers in one process: what one side sends lands in
// the other manager's incoming queue, stamped with the sender's player number
// as a real connection would stamp it. Used by tests and for trying the
// message paths without a network.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"

class LoopbackTransport : public NetTransport {
 public:
  struct Sent {
    std::string route;  // "server", "all", "player N", "relay N"
    GameMessage message;
  };

  // `selfPlayer`: the player number the peers see as the sender.
  explicit LoopbackTransport(int selfPlayer) : selfPlayer_(selfPlayer) {}

  // A client's server, or one of a server's clients.
  void ConnectServer(MultiPlayerManager* server) { server_ = server; }
  void ConnectClient(int playerNumber, MultiPlayerManager* client) { clients_[playerNumber] = client; }

  void SendToServer(const GameMessage& m) override;
  void SendToAll(const GameMessage& m) override;
  void SendToPlayer(int playerNumber, const GameMessage& m) override;
  void RelayToSide(int side, const GameMessage& m) override;
  void Close() override { closed = true; }

  std::vector<Sent> sent;
  bool closed = false;

 private:
  void Deliver(MultiPlayerManager* to, const GameMessage& m);
  int selfPlayer_;
  MultiPlayerManager* server_ = nullptr;
  std::map<int, MultiPlayerManager*> clients_;
};
