// A UDP host of the ENet library: a server that listens or a client that
// connects, each peer a small number, packets as plain bytes on three
// channels (0 guaranteed, 1 unguaranteed, 2 session control). One thread
// at a time may call a host (its owner keeps a lock); WaitForTraffic alone
// may run beside the others. Nothing here knows the game's messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::net {

inline constexpr std::uint16_t kDefaultPort = 29170;
// Larger packets are refused on the way in.
inline constexpr std::size_t kMaxPacketBytes = 256 * 1024;

struct HostEvent {
  enum class Kind { kConnect, kDisconnect, kReceive };
  Kind kind = Kind::kReceive;
  int peer = -1;
  std::uint32_t data = 0;  // the connect data (a connect) or the reason (a disconnect)
  int channel = 0;
  std::vector<std::uint8_t> bytes;
};

class Host {
 public:
  // A server at the port (0: any free one) on every interface, or on the one
  // whose IPv4 address `bindAddress` names; null with `why`.
  static std::unique_ptr<Host> Listen(std::uint16_t port, int maxPeers, std::string* why,
                                      const std::string& bindAddress = std::string());
  // A client on its way to host:port; null with `why`.
  static std::unique_ptr<Host> Connect(const std::string& host, std::uint16_t port, std::uint32_t connectData,
                                       std::string* why);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Sends what is waiting and takes what arrived, waiting up to `waitMs`
  // for the first event.
  void Service(int waitMs, std::vector<HostEvent>& out);
  // False when the peer is gone or the packet cannot be made.
  bool Send(int peer, int channel, const std::uint8_t* data, std::size_t size, bool guaranteed);
  // Ends a peer's connection with a reason it receives.
  void Disconnect(int peer, std::uint32_t reason);
  void Flush();
  // The port this host is bound to.
  std::uint16_t Port() const;
  // Datagrams that are none of the library's own (a search for sessions)
  // go to `answer` first, with their sender; what it returns goes back to
  // the sender at once (nothing when empty, and then the library sees the
  // datagram as usual). Called inside Service.
  using StrayAnswer = std::function<std::vector<std::uint8_t>(const std::uint8_t*, std::size_t)>;
  void AnswerStrayDatagrams(StrayAnswer answer);
  // "a.b.c.d:port" of a peer ("" when unknown).
  std::string PeerAddress(int peer) const;
  // Waits up to `waitMs` for a datagram to arrive, without servicing.
  void WaitForTraffic(int waitMs) const;
  // A lossy link for tests: `percent` of the datagrams that arrive (0..100)
  // are dropped before the library sees them; its own resends then carry
  // what was guaranteed.
  void SetLossPercent(int percent);
  int LossPercent() const;
  // Datagrams dropped that way so far.
  long long DroppedDatagrams() const;
  // The library's view of a peer's link: the mean loss of guaranteed
  // packets (0..1) and the mean round trip (ms); false for no such peer.
  bool PeerLink(int peer, float& loss, int& roundTripMs) const;

  struct Impl;  // the library's side (public for its callbacks)

 private:
  explicit Host(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::net
