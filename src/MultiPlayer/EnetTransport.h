// The network connection of a client or server over UDP (ENet): messages
// go out in batches, one packet per peer and frame; what comes in is checked
// before it reaches the incoming queue. Peers are untrusted: a packet over
// the size limit, a peer sending faster than any game does, a batch that
// does not read whole are refused (logged); every message is stamped with
// the player number of the connection it came by, never with what it says.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "MultiPlayer/Manager.h"

// The connect data a client sends; the server refuses any other.
inline constexpr std::uint32_t kNetProtocolVersion = 1;
// More packets than this from one peer within a second are dropped.
inline constexpr int kMaxPeerPacketsPerSecond = 400;
// Players besides the host.
inline constexpr int kMaxRemotePlayers = 7;
// Reasons a peer is sent away with.
enum : std::uint32_t { kRefusedVersion = 1, kRefusedFull = 2, kRefusedFlood = 3 };

struct NetEndpoint {
  std::string host;          // a client's server
  std::uint16_t port = 0;    // 0: the game's port
  bool anyFreePort = false;  // a server takes whatever port is free (tests)
};

// Null with `why` when the host cannot be made; `manager` gets what arrives.
std::unique_ptr<NetTransport> CreateEnetTransport(MultiPlayerManager& manager, NetworkRole role,
                                                  const NetEndpoint& endpoint, std::string* why);

// What a transport made here reports (null for another kind).
struct EnetTransportState {
  bool connected = false;  // a client reached its server
  int players = 0;         // a server's connected players
  std::uint16_t port = 0;  // the bound port
  int refusedPackets = 0;  // dropped or refused on the way in
};
const EnetTransportState* EnetStateOf(const NetTransport* transport);
