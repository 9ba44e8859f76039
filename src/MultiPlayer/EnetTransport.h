// The network connection of a client or server over UDP (ENet): messages
// go out in batches, one packet per peer and frame; what comes in is checked
// before it reaches the incoming queue. Peers are untrusted: a packet over
// the size limit, a peer sending faster than any game does, a batch that
// does not read whole are refused (logged); every message is stamped with
// the player number of the connection it came by, never with what it says.
// A connection carries game messages only once it answered the server's
// greeting with the proof of the session password; the server then queues
// "player joined" for itself, the client "connect result", and either end
// hears of a leave ("player left", "session lost").
//
// The library runs on a service thread of its own that never waits for the
// game: it greets, refuses and drops peers by a snapshot of the side table
// the game publishes each frame, and hands what arrived to a queue the
// game's frame empties (reading and checking the batches itself).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"

// The connect data a client sends; the server refuses any other.
inline constexpr std::uint32_t kNetProtocolVersion = 1;
// More packets than this from one peer within a second are dropped.
inline constexpr int kMaxPeerPacketsPerSecond = 400;
// Searches answered in a second, at most.
inline constexpr int kMaxSearchAnswersPerSecond = 20;
// Players besides the host.
inline constexpr int kMaxRemotePlayers = 7;
// A connection that has not answered the greeting by then is dropped.
inline constexpr int kHelloAnswerSeconds = 10;
// The channel of the greeting, the answer and the welcome.
inline constexpr int kSessionControlChannel = 2;

// A peer is sent away with the result its join ends with (an HRESULT's
// bits): kNetInvalidVersion, kNetSessionFull, kNetHostRejected (a match
// runs, or the answer was not readable), kNetInvalidPassword, kNetTimedOut.
struct NetEndpoint {
  std::string host;          // a client's server
  std::uint16_t port = 0;    // 0: the game's port
  bool anyFreePort = false;  // a server takes whatever port is free (tests)
  // The session password (empty: none). The transport keeps its own copy
  // and wipes it when it closes; it never travels or reaches the log.
  std::string password;
  std::string sessionName;  // a server's, told to searchers
  std::string bindAddress;  // a server's interface ("a.b.c.d"; empty: all)
};

// Where the next session is hosted or joined (set by the host and join
// commands and screens before the network mode changes).
NetEndpoint& SessionEndpoint();

// Overwrites the endpoint's password once a transport has taken its copy.
void WipeEndpointPassword(NetEndpoint& endpoint);

// Null with `why` when the host cannot be made; `manager` gets what arrives.
std::unique_ptr<NetTransport> CreateEnetTransport(MultiPlayerManager& manager, NetworkRole role,
                                                  const NetEndpoint& endpoint, std::string* why);

// One peer's traffic (a client has its server as its one peer).
struct EnetPeerStat {
  int player = -1;
  long long bytesSent = 0, bytesReceived = 0;
  long long messagesSent = 0, messagesReceived = 0;
  float loss = 0;       // the library's mean loss of guaranteed packets, 0..1
  int roundTripMs = 0;  // the library's mean round trip
};

// What a transport made here reports (null for another kind), as of the
// last Service.
struct EnetTransportState {
  bool connected = false;  // a client was welcomed by its server
  int playerNumber = 0;    // the number the server gave this client
  int players = 0;         // a server's admitted players
  int waiting = 0;         // connections that have not answered the greeting
  std::uint16_t port = 0;  // the bound port
  int refusedPackets = 0;  // dropped or refused on the way in
  // Game bytes through the connection since it was made (the match
  // statistics count from the match's start).
  long long bytesSent = 0, bytesReceived = 0;
  int lossPercent = 0;  // of arriving datagrams dropped on purpose
  long long droppedDatagrams = 0;
  std::vector<EnetPeerStat> peers;  // admitted ones
  // Packets sent and received on the unguaranteed channel (position syncs).
  long long unguaranteedSent = 0, unguaranteedReceived = 0;
  long long packetsSent = 0;  // game packets (batches and lone messages)
};
const EnetTransportState* EnetStateOf(const NetTransport* transport);

// A lossy link for tests ("--net-loss", "dev_netloss"): that percentage of
// the datagrams arriving at every later session's host are dropped (the
// library resends what is guaranteed).
void SetNetLossPercent(int percent);
// The same for a transport made here (false for another kind); 100 makes a
// dead machine: it hears nothing more and says no goodbye.
bool SetLinkLossPercent(NetTransport* transport, int percent);
