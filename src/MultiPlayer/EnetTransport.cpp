#include "MultiPlayer/EnetTransport.h"

#include <chrono>
#include <map>
#include <vector>

#include "core/Log.h"
#include "platform/net/EnetHost.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGuaranteedChannel = 0;
// A client numbers its server 0.
constexpr int kServerPlayer = 0;

struct PeerRecord {
  int player = -1;
  Clock::time_point windowStart{};
  int packetsInWindow = 0;
  bool floodLogged = false;
};

class EnetTransport final : public NetTransport {
 public:
  EnetTransport(MultiPlayerManager& manager, NetworkRole role, std::unique_ptr<plat::net::Host> host)
      : manager_(manager), role_(role), host_(std::move(host)) {
    state_.port = host_->Port();
  }
  ~EnetTransport() override { Close(); }

  void SendToServer(const GameMessage& m) override {
    if (role_ == NetworkRole::Client) Queue(kFirstPeer, m);
  }
  void SendToAll(const GameMessage& m) override {
    if (role_ != NetworkRole::Server) return;
    for (auto& [peer, record] : peers_)
      if (record.player >= 0) Queue(peer, m);
  }
  void SendToPlayer(int playerNumber, const GameMessage& m) override {
    for (auto& [peer, record] : peers_)
      if (record.player == playerNumber) Queue(peer, m);
  }
  void RelayToSide(int side, const GameMessage& m) override {
    // The server hands it on: the target side, then the whole message.
    GameMessage relay;
    relay.type = WireType(GameMessageKind::kRelay);
    relay.side = m.side;
    relay.payload.push_back(std::uint8_t(side));
    WriteGameMessage(m, relay.payload);
    SendToServer(relay);
  }
  void Service() override {
    if (!host_) return;
    FlushBatches();
    std::vector<plat::net::HostEvent> events;
    host_->Service(0, events);
    for (plat::net::HostEvent& e : events) Take(e);
    FlushBatches();
  }
  void Close() override {
    if (!host_) return;
    FlushBatches();
    host_.reset();
    peers_.clear();
    state_.connected = false;
    state_.players = 0;
  }

  EnetTransportState state_;

 private:
  static constexpr int kFirstPeer = 1;  // a client's one peer

  void Queue(int peer, const GameMessage& m) {
    std::vector<std::uint8_t>& batch = batches_[peer];
    if (AppendToBatch(batch, m)) return;
    SendBatch(peer, batch);
    if (AppendToBatch(batch, m)) return;
    // Too large to share a packet: alone.
    std::vector<std::uint8_t> lone;
    WriteLoneMessage(m, lone);
    host_->Send(peer, kGuaranteedChannel, lone.data(), lone.size(), true);
  }
  void SendBatch(int peer, std::vector<std::uint8_t>& batch) {
    if (batch.empty()) return;
    if (!host_->Send(peer, kGuaranteedChannel, batch.data(), batch.size(), true))
      LogMessage(5, "Network: a batch of %zu bytes for peer %d was not sent", batch.size(), peer);
    batch.clear();
  }
  void FlushBatches() {
    if (!host_) return;
    for (auto& [peer, batch] : batches_) SendBatch(peer, batch);
    host_->Flush();
  }

  int FreePlayerNumber() const {
    for (int n = 1; n < 256; ++n) {
      if (n == kNoPlayer) continue;
      bool used = false;
      for (const auto& [peer, r] : peers_) used = used || r.player == n;
      if (!used) return n;
    }
    return -1;
  }

  void Take(plat::net::HostEvent& e) {
    using Kind = plat::net::HostEvent::Kind;
    switch (e.kind) {
      case Kind::kConnect:
        if (role_ == NetworkRole::Client) {
          peers_[e.peer].player = kServerPlayer;
          state_.connected = true;
          LogMessage(3, "Network: connected to the server");
          return;
        }
        if (e.data != kNetProtocolVersion) {
          LogMessage(3, "Network: %s refused: protocol %u, not %u", host_->PeerAddress(e.peer).c_str(), e.data,
                     kNetProtocolVersion);
          host_->Disconnect(e.peer, kRefusedVersion);
          return;
        }
        if (state_.players >= kMaxRemotePlayers) {
          LogMessage(3, "Network: %s refused: the session is full", host_->PeerAddress(e.peer).c_str());
          host_->Disconnect(e.peer, kRefusedFull);
          return;
        }
        peers_[e.peer].player = FreePlayerNumber();
        ++state_.players;
        LogMessage(3, "Network: player %d joined from %s", peers_[e.peer].player, host_->PeerAddress(e.peer).c_str());
        return;
      case Kind::kDisconnect: {
        auto it = peers_.find(e.peer);
        if (it != peers_.end() && it->second.player >= 0) {
          if (role_ == NetworkRole::Server) {
            --state_.players;
            LogMessage(3, "Network: player %d left", it->second.player);
          } else {
            state_.connected = false;
            LogMessage(3, "Network: the server ended the connection (%u)", e.data);
          }
        } else if (role_ == NetworkRole::Client) {
          LogMessage(3, "Network: the server refused the connection (%u)", e.data);
        }
        if (it != peers_.end()) peers_.erase(it);
        batches_.erase(e.peer);
        return;
      }
      case Kind::kReceive:
        Receive(e);
        return;
    }
  }

  void Receive(const plat::net::HostEvent& e) {
    auto it = peers_.find(e.peer);
    if (it == peers_.end() || it->second.player < 0) {
      ++state_.refusedPackets;
      return;  // not admitted
    }
    PeerRecord& r = it->second;
    const Clock::time_point now = Clock::now();
    if (now - r.windowStart > std::chrono::seconds(1)) {
      r.windowStart = now;
      r.packetsInWindow = 0;
    }
    if (++r.packetsInWindow > kMaxPeerPacketsPerSecond) {
      ++state_.refusedPackets;
      if (!r.floodLogged) LogMessage(4, "Network: player %d sends too fast; packets dropped", r.player);
      r.floodLogged = true;
      return;
    }
    if (e.bytes.size() > kMaxPacketBytes) {
      ++state_.refusedPackets;
      LogMessage(4, "Network: a packet of %zu bytes from player %d refused", e.bytes.size(), r.player);
      return;
    }
    const MessageSource source = role_ == NetworkRole::Server ? MessageSource::kFromClient : MessageSource::kFromServer;
    BatchRead read = ReadGameMessageBatch(e.bytes.data(), e.bytes.size(), source, r.player, manager_.Limits());
    if (read.Refused()) {
      ++state_.refusedPackets;
      return;
    }
    for (GameMessagePtr& m : read.messages) manager_.QueueIncoming(std::move(m));
  }

  MultiPlayerManager& manager_;
  NetworkRole role_;
  std::unique_ptr<plat::net::Host> host_;
  std::map<int, PeerRecord> peers_;
  std::map<int, std::vector<std::uint8_t>> batches_;
};

}  // namespace

std::unique_ptr<NetTransport> CreateEnetTransport(MultiPlayerManager& manager, NetworkRole role,
                                                  const NetEndpoint& endpoint, std::string* why) {
  const std::uint16_t port = endpoint.port ? endpoint.port : plat::net::kDefaultPort;
  std::unique_ptr<plat::net::Host> host;
  if (role == NetworkRole::Server) {
    host = plat::net::Host::Listen(endpoint.anyFreePort ? 0 : port, kMaxRemotePlayers + 1, why);
  } else if (role == NetworkRole::Client) {
    host =
        plat::net::Host::Connect(endpoint.host.empty() ? "127.0.0.1" : endpoint.host, port, kNetProtocolVersion, why);
  } else if (why) {
    *why = "neither client nor server";
  }
  if (!host) return nullptr;
  return std::make_unique<EnetTransport>(manager, role, std::move(host));
}

const EnetTransportState* EnetStateOf(const NetTransport* transport) {
  const auto* t = dynamic_cast<const EnetTransport*>(transport);
  return t ? &t->state_ : nullptr;
}
