#include "platform/net/EnetHost.h"

#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace plat::net {

namespace {

constexpr int kChannels = 3;
constexpr std::size_t kMaxWaitingBytes = 1024 * 1024;
// A peer that stops answering is dropped: minimum and maximum timeouts (ms).
constexpr enet_uint32 kTimeoutLimit = 32, kTimeoutMin = 3000, kTimeoutMax = 8000;

bool StartEnet(std::string* why) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  if (!ok && why) *why = "the network library did not start";
  return ok;
}

}  // namespace

namespace {
// The hosts that answer stray datagrams (the library's callback has no
// user pointer); touched only from the servicing thread.
std::map<ENetHost*, Host::StrayAnswer*>& StrayAnswerers() {
  static std::map<ENetHost*, Host::StrayAnswer*> m;
  return m;
}
}  // namespace

struct Host::Impl {
  ENetHost* host = nullptr;
  StrayAnswer stray;
  std::map<int, ENetPeer*> peers;
  int nextPeer = 1;

  int NumberOf(ENetPeer* p) {
    if (p->data) return int(reinterpret_cast<std::intptr_t>(p->data));
    const int n = nextPeer++;
    p->data = reinterpret_cast<void*>(std::intptr_t(n));
    peers[n] = p;
    return n;
  }
  ~Impl() {
    if (!host) return;
    StrayAnswerers().erase(host);
    for (auto& [n, p] : peers) enet_peer_disconnect_now(p, 0);
    enet_host_flush(host);
    enet_host_destroy(host);
  }
};

Host::Host(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Host::~Host() = default;

std::unique_ptr<Host> Host::Listen(std::uint16_t port, int maxPeers, std::string* why, const std::string& bindAddress) {
  if (!StartEnet(why)) return nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
    if (why) *why = "\"" + bindAddress + "\" is no interface address";
    return nullptr;
  }
  address.port = port;
  auto impl = std::make_unique<Impl>();
  impl->host = enet_host_create(&address, std::size_t(maxPeers), kChannels, 0, 0);
  if (!impl->host) {
    if (why) *why = "port " + std::to_string(address.port) + " cannot be used";
    return nullptr;
  }
  impl->host->maximumPacketSize = kMaxPacketBytes;
  impl->host->maximumWaitingData = kMaxWaitingBytes;
  return std::unique_ptr<Host>(new Host(std::move(impl)));
}

std::unique_ptr<Host> Host::Connect(const std::string& name, std::uint16_t port, std::uint32_t connectData,
                                    std::string* why) {
  if (!StartEnet(why)) return nullptr;
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    if (why) *why = "no address for \"" + name + "\"";
    return nullptr;
  }
  address.port = port;
  auto impl = std::make_unique<Impl>();
  impl->host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!impl->host) {
    if (why) *why = "no client host";
    return nullptr;
  }
  impl->host->maximumPacketSize = kMaxPacketBytes;
  impl->host->maximumWaitingData = kMaxWaitingBytes;
  ENetPeer* peer = enet_host_connect(impl->host, &address, kChannels, connectData);
  if (!peer) {
    if (why) *why = "no connection could be started";
    return nullptr;
  }
  enet_peer_timeout(peer, kTimeoutLimit, kTimeoutMin, kTimeoutMax);
  impl->NumberOf(peer);
  return std::unique_ptr<Host>(new Host(std::move(impl)));
}

void Host::Service(int waitMs, std::vector<HostEvent>& out) {
  ENetEvent e;
  int wait = waitMs < 0 ? 0 : waitMs;
  while (enet_host_service(impl_->host, &e, enet_uint32(wait)) > 0) {
    wait = 0;
    HostEvent h;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        h.kind = HostEvent::Kind::kConnect;
        h.peer = impl_->NumberOf(e.peer);
        h.data = e.data;
        enet_peer_timeout(e.peer, kTimeoutLimit, kTimeoutMin, kTimeoutMax);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        h.kind = HostEvent::Kind::kDisconnect;
        h.peer = impl_->NumberOf(e.peer);
        h.data = e.data;
        impl_->peers.erase(h.peer);
        e.peer->data = nullptr;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        h.kind = HostEvent::Kind::kReceive;
        h.peer = impl_->NumberOf(e.peer);
        h.channel = e.channelID;
        h.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      default:
        continue;
    }
    out.push_back(std::move(h));
  }
}

bool Host::Send(int peer, int channel, const std::uint8_t* data, std::size_t size, bool guaranteed) {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end() || size > kMaxPacketBytes) return false;
  ENetPacket* p = enet_packet_create(data, size, guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return false;
  if (enet_peer_send(it->second, enet_uint8(channel), p) != 0) {
    enet_packet_destroy(p);
    return false;
  }
  return true;
}

void Host::Disconnect(int peer, std::uint32_t reason) {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return;
  enet_peer_disconnect_later(it->second, reason);
}

namespace {
int ENET_CALLBACK InterceptStray(ENetHost* host, ENetEvent*) {
  auto it = StrayAnswerers().find(host);
  if (it == StrayAnswerers().end() || !host->receivedData) return 0;
  const std::vector<std::uint8_t> reply = (*it->second)(host->receivedData, host->receivedDataLength);
  if (reply.empty()) return 0;
  ENetBuffer b;
  b.data = const_cast<std::uint8_t*>(reply.data());
  b.dataLength = reply.size();
  enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
  return 1;
}
}  // namespace

void Host::AnswerStrayDatagrams(StrayAnswer answer) {
  impl_->stray = std::move(answer);
  if (impl_->stray) {
    StrayAnswerers()[impl_->host] = &impl_->stray;
    impl_->host->intercept = &InterceptStray;
  } else {
    StrayAnswerers().erase(impl_->host);
    impl_->host->intercept = nullptr;
  }
}

void Host::Flush() { enet_host_flush(impl_->host); }

std::uint16_t Host::Port() const { return impl_->host->address.port; }

std::string Host::PeerAddress(int peer) const {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return "";
  char ip[64] = {};
  enet_address_get_host_ip(&it->second->address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(it->second->address.port);
}

}  // namespace plat::net
