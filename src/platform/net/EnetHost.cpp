/*
 * Runs one ENet host, listening or connecting, and turns its events into plain records that name
 * peers by small numbers. Listen and Connect start the library, create the ENet host, set its size
 * limits and enter it in a global map, where the library's datagram callback finds the state that
 * goes with it. Service then pumps the library and keeps the map from number to peer in step with
 * connections that come and go; Send, Disconnect, PeerAddress and PeerLink look their peer up
 * there. The loss setting and the drop count are atomic and the global map has a mutex, but the
 * peer map has no lock of its own.
 */
#include "platform/net/EnetHost.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

namespace plat::net {

namespace {

constexpr int kChannels = 3;
// Room for four packets of the largest size (4 * 256 KiB) waiting for delivery.
constexpr std::size_t kMaxWaitingBytes = 1024 * 1024;
// A peer that stops answering is dropped: minimum and maximum timeouts (ms).
constexpr enet_uint32 kTimeoutLimit = 32, kTimeoutMin = 3000, kTimeoutMax = 8000;

// Threads that come here together wait for the one start. Its result is kept, so a failed start is
// not tried again and each later call reports the same failure.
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

struct Host::Impl {
  ENetHost* host = nullptr;
  StrayAnswer stray;
  // The pointers are borrowed: ENet owns the peers and uses their slots again, so an entry must go
  // when its connection ends.
  std::map<int, ENetPeer*> peers;
  // Starts at 1 because 0 stored in a peer's data pointer is null, which NumberOf reads as "no
  // number yet".
  int nextPeer = 1;
  std::atomic<int> lossPercent{0};
  std::atomic<long long> dropped{0};

  // Returns the number kept in the peer's user pointer, or gives it the next one and enters it in
  // the map. A client's peer gets 1 in Connect, so the connect event that follows finds that 1 and
  // reports the same number.
  int NumberOf(ENetPeer* p) {
    if (p->data) return int(reinterpret_cast<std::intptr_t>(p->data));
    const int n = nextPeer++;
    p->data = reinterpret_cast<void*>(std::intptr_t(n));
    peers[n] = p;
    return n;
  }
  ~Impl();
};

namespace {
// Each host's own state by its library host (the library's callback has no
// user pointer); hosts of several threads look here.
std::mutex g_interceptMutex;
// Hold g_interceptMutex for as long as the returned map is used.
std::map<ENetHost*, Host::Impl*>& Intercepted() {
  static std::map<ENetHost*, Host::Impl*> m;
  return m;
}

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*);
}  // namespace

// Takes the host out of the map first, so the callback can no longer find this state. The peers
// are told next, while their memory still exists, since destroying the host frees them. The host
// is null when its creation failed, and then nothing was registered.
Host::Impl::~Impl() {
  if (!host) return;
  {
    std::lock_guard<std::mutex> lock(g_interceptMutex);
    Intercepted().erase(host);
  }
  for (auto& [n, p] : peers) enet_peer_disconnect_now(p, 0);
  enet_host_flush(host);
  enet_host_destroy(host);
}

namespace {
// The map keeps a bare pointer. It stays good when the unique_ptr moves into the Host, because the
// Impl itself does not move.
void WatchHost(Host::Impl* impl) {
  impl->host->intercept = &Intercept;
  std::lock_guard<std::mutex> lock(g_interceptMutex);
  Intercepted()[impl->host] = impl;
}
}  // namespace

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
  // The two zeros set no limit on incoming or outgoing bandwidth.
  impl->host = enet_host_create(&address, std::size_t(maxPeers), kChannels, 0, 0);
  if (!impl->host) {
    if (why) *why = "port " + std::to_string(address.port) + " cannot be used";
    return nullptr;
  }
  impl->host->maximumPacketSize = kMaxPacketBytes;
  impl->host->maximumWaitingData = kMaxWaitingBytes;
  WatchHost(impl.get());
  return std::unique_ptr<Host>(new Host(std::move(impl)));
}

// Returns before the connection stands: Service later reports a connect, or a disconnect when the
// attempt fails.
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
  // A null address makes a host that listens on no chosen port, with a single peer slot for the
  // server.
  impl->host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!impl->host) {
    if (why) *why = "no client host";
    return nullptr;
  }
  impl->host->maximumPacketSize = kMaxPacketBytes;
  impl->host->maximumWaitingData = kMaxWaitingBytes;
  WatchHost(impl.get());
  ENetPeer* peer = enet_host_connect(impl->host, &address, kChannels, connectData);
  if (!peer) {
    if (why) *why = "no connection could be started";
    // The Impl is already registered here; its destructor removes it from the map and destroys the
    // host.
    return nullptr;
  }
  // Set before the handshake, so that an attempt nobody answers is given up by these limits too.
  enet_peer_timeout(peer, kTimeoutLimit, kTimeoutMin, kTimeoutMax);
  impl->NumberOf(peer);
  return std::unique_ptr<Host>(new Host(std::move(impl)));
}

void Host::Service(int waitMs, std::vector<HostEvent>& out) {
  ENetEvent e;
  // A negative wait turned unsigned would be weeks long.
  int wait = waitMs < 0 ? 0 : waitMs;
  while (enet_host_service(impl_->host, &e, enet_uint32(wait)) > 0) {
    // Only the first event may be waited for. With waitMs 50 and three events ready, the loop
    // takes all three and returns without waiting for a fourth.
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
        // The number is read before it is forgotten. Clearing the peer's data matters as much as
        // the erase: the next connection in this slot would otherwise inherit the old number.
        impl_->peers.erase(h.peer);
        e.peer->data = nullptr;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        h.kind = HostEvent::Kind::kReceive;
        h.peer = impl_->NumberOf(e.peer);
        h.channel = e.channelID;
        // A received packet belongs to the caller, so its bytes are copied out before it is
        // destroyed.
        h.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      default:
        continue;
    }
    out.push_back(std::move(h));
  }
  // A peer that sent nothing for the longest timeout is gone, even while
  // the library still waits on its resends (live peers ping twice a second).
  for (auto it = impl_->peers.begin(); it != impl_->peers.end();) {
    ENetPeer* p = it->second;
    // A receive time of 0 means none was noted yet, so such a peer is left alone.
    // ENET_TIME_DIFFERENCE copes with the clock wrapping. Last heard at 10000, a peer is kept at
    // 18000 and dropped at 18001.
    const bool silent = p->state == ENET_PEER_STATE_CONNECTED && p->lastReceiveTime != 0 &&
                        ENET_TIME_DIFFERENCE(impl_->host->serviceTime, p->lastReceiveTime) > kTimeoutMax;
    if (!silent) {
      ++it;
      continue;
    }
    HostEvent h;
    h.kind = HostEvent::Kind::kDisconnect;
    h.peer = it->first;
    p->data = nullptr;
    // A reset raises no event and sends the other side nothing, so the disconnect record is made
    // by hand, with reason 0.
    enet_peer_reset(p);
    it = impl_->peers.erase(it);
    out.push_back(std::move(h));
  }
}

// True means queued, not delivered: the packet leaves with the next Service or Flush. ENet copies
// the bytes, so the caller may reuse its buffer at once.
bool Host::Send(int peer, int channel, const std::uint8_t* data, std::size_t size, bool guaranteed) {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end() || size > kMaxPacketBytes) return false;
  ENetPacket* p = enet_packet_create(data, size, guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return false;
  if (enet_peer_send(it->second, enet_uint8(channel), p) != 0) {
    // ENet takes the packet over only when the send succeeds; after a failure it is still ours to
    // free.
    enet_packet_destroy(p);
    return false;
  }
  return true;
}

void Host::Disconnect(int peer, std::uint32_t reason) {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return;
  // Packets already queued go out first. The peer keeps its number until Service reports the
  // disconnect.
  enet_peer_disconnect_later(it->second, reason);
}

namespace {
bool Lose(int percent) {
  if (percent <= 0) return false;
  thread_local std::minstd_rand random{std::random_device{}()};
  // The remainder is 0..99, so 25 loses the values 0 to 24 and 100 loses everything.
  return int(random() % 100) < percent;
}

// Every datagram that arrives: dropped for a lossy link, answered when it is
// a stray one somebody answers, else the library's.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
  Host::Impl* impl = nullptr;
  {
    // The lock covers the lookup only, so a slow answer function does not hold up the other hosts.
    std::lock_guard<std::mutex> lock(g_interceptMutex);
    auto it = Intercepted().find(host);
    if (it != Intercepted().end()) impl = it->second;
  }
  if (!impl || !host->receivedData) return 0;
  if (Lose(impl->lossPercent.load())) {
    ++impl->dropped;
    // For ENet, 1 means the datagram is dealt with and 0 means it should handle it itself.
    return 1;
  }
  if (!impl->stray) return 0;
  // The function is shown each datagram that was not dropped, ENet's own included, so it must
  // return nothing for those it does not recognise.
  const std::vector<std::uint8_t> reply = impl->stray(host->receivedData, host->receivedDataLength);
  if (reply.empty()) return 0;
  ENetBuffer b;
  b.data = const_cast<std::uint8_t*>(reply.data());
  b.dataLength = reply.size();
  // Sent from the host's own socket, so the reply comes from the port that was asked.
  enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
  return 1;
}
}  // namespace

void Host::AnswerStrayDatagrams(StrayAnswer answer) { impl_->stray = std::move(answer); }

void Host::Flush() { enet_host_flush(impl_->host); }

std::uint16_t Host::Port() const { return impl_->host->address.port; }

std::string Host::PeerAddress(int peer) const {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return "";
  char ip[64] = {};
  enet_address_get_host_ip(&it->second->address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(it->second->address.port);
}

// Touches the socket alone and leaves the datagram unread for the next Service.
void Host::WaitForTraffic(int waitMs) const {
  enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
  enet_socket_wait(impl_->host->socket, &condition, enet_uint32(waitMs < 0 ? 0 : waitMs));
}

void Host::SetLossPercent(int percent) { impl_->lossPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent; }
int Host::LossPercent() const { return impl_->lossPercent.load(); }
long long Host::DroppedDatagrams() const { return impl_->dropped.load(); }

bool Host::PeerLink(int peer, float& loss, int& roundTripMs) const {
  auto it = impl_->peers.find(peer);
  if (it == impl_->peers.end()) return false;
  // ENet keeps the loss as a fixed-point fraction of the scale: 16384 of 65536 gives 0.25.
  loss = float(it->second->packetLoss) / float(ENET_PEER_PACKET_LOSS_SCALE);
  roundTripMs = int(it->second->roundTripTime);
  return true;
}

}  // namespace plat::net
