/*
 * Carries game messages between a server and its clients over ENet, with a service thread driving
 * the connections beside the game's thread. Outgoing messages gather in a batch per peer and leave
 * with the frame, or earlier when a batch fills or an unguaranteed message follows. Incoming
 * packets and connection news wait in a list that the frame's Service call hands to the manager. A
 * connection must be greeted, answer with a name and password proof, and be welcomed before its
 * game packets are taken. The threads share state under one mutex, and the service thread reads a
 * per-frame snapshot instead of the manager.
 */
#include "MultiPlayer/EnetTransport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/SessionMessages.h"
#include "core/Log.h"
#include "platform/net/EnetHost.h"
#include "platform/net/SessionHello.h"
#include "platform/net/SessionSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGuaranteedChannel = 0;
// Position syncs only: a lost one is made good by the next.
constexpr int kUnguaranteedChannel = 1;
// Decides the channel in Queue: a kFirstAction message goes out unreliably and alone, any other
// kind joins the peer's guaranteed batch.
bool IsUnguaranteed(const GameMessage& m) { return IsKind(m, GameMessageKind::kFirstAction); }
// A client numbers its server 0.
constexpr int kServerPlayer = 0;
// The service thread's longest wait for traffic: the library's resends and
// pings keep their time.
constexpr int kServiceWaitMs = 5;

std::atomic<int> g_lossPercent{0};

// One connection's state. On a server, a record that has a player number but is not admitted is
// counted in live_.waiting, and an admitted one in live_.players; code that changes or erases a
// record must move the matching count too.
struct PeerRecord {
  int player = -1;
  // Past the greeting: a server's player who answered it, a client's
  // server that welcomed it.
  bool admitted = false;
  plat::net::HelloNonce nonce{};
  // Start of the time a server allows for the answer; DropSilentPeers measures from here.
  Clock::time_point greetedAt{};
  Clock::time_point windowStart{};
  int packetsInWindow = 0;
  // Not cleared when a new window starts, so a flooding peer is logged once per connection rather
  // than once per dropped packet.
  bool floodLogged = false;
  EnetPeerStat stat;
};

// What the game last published of its side table, for the service thread.
struct SideSnapshot {
  int matchPhase = 0;
  // May be larger than players.size(), because TakeSnapshot skips an index for which the manager
  // returns no side.
  int sideCount = 0;
  std::vector<int> players;  // the side table's player numbers
  std::string localName;
};

// From the service thread to the game's frame: a message the connection
// made, or a batch a peer sent (read and checked by the frame).
struct Arrival {
  // Null marks the other case: a peer's batch, held in bytes along with the peer and player it
  // came from.
  GameMessagePtr message;
  int peer = -1;
  int player = -1;
  std::vector<std::uint8_t> bytes;
};

// Replaces control characters, so a tab in a name becomes '?'. The cast matters where char is
// signed: a UTF-8 byte such as 0xC3 would otherwise be negative, count as below 32 and be
// replaced.
std::string Printable(std::string text) {
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '?';
  return text;
}

// The mutex is not recursive. The Send methods, Publish and SetLoss lock it themselves, while the
// private methods from Queue downwards expect it to be held, so a held section must not call back
// into the locking ones.
class EnetTransport final : public NetTransport {
 public:
  EnetTransport(MultiPlayerManager& manager, NetworkRole role, std::unique_ptr<plat::net::Host> host,
                std::string password, std::string sessionName)
      : manager_(manager),
        role_(role),
        host_(std::move(host)),
        password_(std::move(password)),
        sessionName_(std::move(sessionName)) {
    // Asked of the host rather than taken from the endpoint, since a server may have been opened
    // on any free port.
    live_.port = host_->Port();
    host_->SetLossPercent(g_lossPercent.load());
    if (role_ == NetworkRole::Server) {
      plat::net::FillRandom(instance_.data(), instance_.size());
      host_->AnswerStrayDatagrams(
          [this](const std::uint8_t* data, std::size_t size) { return AnswerSearch(data, size); });
    }
    // The first snapshot must exist before the thread starts, because Greet judges the match phase
    // and the free player numbers by it. The thread comes last, when everything Run touches is set
    // up.
    snapshot_ = TakeSnapshot();
    Publish();
    thread_ = std::thread([this] { Run(); });
  }
  ~EnetTransport() override {
    Close();
    plat::net::WipeSecret(password_);
  }

  void SendToServer(const GameMessage& m) override {
    if (role_ != NetworkRole::Client) return;
    std::lock_guard<std::mutex> lock(mu_);
    Queue(kFirstPeer, m);
  }
  // Connections still in the greeting are passed over; they get game messages only once TakeAnswer
  // has admitted them.
  void SendToAll(const GameMessage& m) override {
    if (role_ != NetworkRole::Server) return;
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& [peer, record] : peers_)
      if (record.admitted) Queue(peer, m);
  }
  // Has no role check: on a client the one record carries player 0, so sending to player 0 reaches
  // the server once it has welcomed us.
  void SendToPlayer(int playerNumber, const GameMessage& m) override {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& [peer, record] : peers_)
      if (record.admitted && record.player == playerNumber) Queue(peer, m);
  }
  void RelayToSide(int side, const GameMessage& m) override {
    // The server hands it on: the target side, then the whole message.
    GameMessage relay;
    // The payload is one byte for the target side followed by the complete inner message, so for
    // side 3 it starts with 3. On a server nothing goes out, as SendToServer returns at once
    // there.
    relay.type = WireType(GameMessageKind::kRelay);
    relay.side = m.side;
    relay.payload.push_back(std::uint8_t(side));
    WriteGameMessage(m, relay.payload);
    SendToServer(relay);
  }
  // The game's frame: publishes the side table for the service thread,
  // sends the frame's batches and takes what arrived.
  void Service() override {
    // Readable without the mutex here because Close, on this same thread, is what resets the host.
    if (!host_) return;
    SideSnapshot snap = TakeSnapshot();
    std::vector<Arrival> arrivals;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Must come before the snapshot is moved away on the next line, which would leave the name
      // empty.
      AnswerGreeting(snap.localName);
      snapshot_ = std::move(snap);
      FlushBatches();
      // Takes the whole list in one step, so the mutex is free while batches are parsed and
      // queued. A manager that sent a message in response while it was held would deadlock.
      arrivals.swap(arrivals_);
    }
    for (Arrival& a : arrivals) {
      if (a.message) {
        manager_.QueueIncoming(std::move(a.message));
        continue;
      }
      // Parsed here and not on the service thread, because the limits come from the manager. A
      // refused batch is dropped whole and counted once, however many messages it held.
      BatchRead read =
          ReadGameMessageBatch(a.bytes.data(), a.bytes.size(), IncomingSource(), a.player, manager_.Limits());
      if (read.Refused()) {
        ++refusedByFrame_;
        continue;
      }
      const std::size_t count = read.messages.size();
      for (GameMessagePtr& m : read.messages) manager_.QueueIncoming(std::move(m));
      std::lock_guard<std::mutex> lock(mu_);
      // Looked up again, since the peer may have gone between its packet's arrival and this frame.
      if (auto it = peers_.find(a.peer); it != peers_.end()) it->second.stat.messagesReceived += count;
    }
    Publish();
    // Once a frame: the packets this frame sent.
    TheNetStats().CountFrame(state_.packetsSent - packetsAtService_);
    // With 120 packets at the last call and 127 now, the frame counted 7, and 127 becomes the next
    // base.
    packetsAtService_ = state_.packetsSent;
  }
  // Only starts the disconnect. The record and the player count stay until the disconnect event
  // reaches Gone, which also tells the game that the player left.
  void Kick(int playerNumber) override {
    if (!host_ || role_ != NetworkRole::Server) return;
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [peer, r] : peers_)
      if (r.player == playerNumber) {
        LogMessage(5, "Network: player %d sent away", playerNumber);
        host_->Disconnect(peer, std::uint32_t(kNetHostRejected));
        return;
      }
  }
  void Close() override {
    if (!host_) return;
    // Ends Run after its current round. The join happens without the mutex, because Run needs it
    // to finish that round; joining while holding it would hang.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Sends what is still queued before the host goes; once host_ is null, a second Close
      // returns at its first line and the Send methods queue nothing.
      FlushBatches();
      host_.reset();
      peers_.clear();
      arrivals_.clear();
      live_.connected = false;
      live_.players = 0;
      live_.waiting = 0;
    }
    state_.connected = false;
    state_.players = 0;
    state_.waiting = 0;
    state_.peers.clear();
    plat::net::WipeSecret(password_);
  }
  void SetLoss(int percent) {
    std::lock_guard<std::mutex> lock(mu_);
    if (host_) host_->SetLossPercent(percent);
  }

  // The game thread's copy of the counters, renewed by Publish, so readers there need no lock.
  EnetTransportState state_;

 private:
  static constexpr int kFirstPeer = 1;  // a client's one peer
  long long packetsAtService_ = 0;

  MessageSource IncomingSource() const {
    return role_ == NetworkRole::Server ? MessageSource::kFromClient : MessageSource::kFromServer;
  }

  // Reads the manager, so it belongs to the game's thread; the result is handed over under the
  // mutex.
  SideSnapshot TakeSnapshot() const {
    SideSnapshot s;
    s.matchPhase = manager_.m_MatchPhase;
    s.sideCount = manager_.SideCount();
    for (int i = 0; i < s.sideCount; ++i)
      if (const GameSide* g = manager_.Side(i)) s.players.push_back(g->m_Player.playerNumber);
    if (const GameSide* local = manager_.LocalSide()) s.localName = local->m_Player.name;
    return s;
  }

  // The service thread's counters become the game's view.
  void Publish() {
    std::lock_guard<std::mutex> lock(mu_);
    // The copy also replaces last frame's peer list, which is then rebuilt below. The frame's own
    // refusals are added to the fresh copy each time, so they are not summed twice.
    state_ = live_;
    state_.refusedPackets += refusedByFrame_;
    if (!host_) return;
    state_.lossPercent = host_->LossPercent();
    state_.droppedDatagrams = host_->DroppedDatagrams();
    for (auto& [peer, r] : peers_) {
      // Connections still in the greeting are left out of the published list.
      if (!r.admitted) continue;
      host_->PeerLink(peer, r.stat.loss, r.stat.roundTripMs);
      r.stat.player = r.player;
      state_.peers.push_back(r.stat);
    }
  }

  // ---- under mu_ ----

  void Queue(int peer, const GameMessage& m) {
    if (!host_) return;
    if (auto it = peers_.find(peer); it != peers_.end()) ++it->second.stat.messagesSent;
    std::vector<std::uint8_t>& batch = batches_[peer];
    if (IsUnguaranteed(m)) {
      // Behind what was queued before it, in a packet of its own.
      SendBatch(peer, batch, true);
      std::vector<std::uint8_t> lone;
      WriteLoneMessage(m, lone);
      if (host_->Send(peer, kUnguaranteedChannel, lone.data(), lone.size(), false)) {
        Count(peer, lone.size());
        ++live_.unguaranteedSent;
      }
      return;
    }
    // A failed append is taken to mean "does not fit" and must leave the batch as it was, since
    // that batch is then sent and the append tried once more on the emptied one. A second failure
    // means the message is too large for any batch.
    if (AppendToBatch(batch, m)) {
      ++batchMessages_[peer];
      return;
    }
    SendBatch(peer, batch, true);
    if (AppendToBatch(batch, m)) {
      ++batchMessages_[peer];
      return;
    }
    // Too large to share a packet: alone.
    std::vector<std::uint8_t> lone;
    WriteLoneMessage(m, lone);
    // Same channel as the batches, so the large message keeps its place behind those sent before
    // it.
    if (host_->Send(peer, kGuaranteedChannel, lone.data(), lone.size(), true)) Count(peer, lone.size());
  }
  void Count(int peer, std::size_t bytes) {
    live_.bytesSent += bytes;
    ++live_.packetsSent;
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.stat.bytesSent += bytes;
  }
  // `forced`: sent before the frame's end (full, or a lone message follows).
  void SendBatch(int peer, std::vector<std::uint8_t>& batch, bool forced = false) {
    // An empty batch costs no packet and does not count as a forced flush.
    if (batch.empty()) return;
    if (!host_->Send(peer, kGuaranteedChannel, batch.data(), batch.size(), true)) {
      LogMessage(5, "Network: a batch of %zu bytes for peer %d was not sent", batch.size(), peer);
    } else {
      Count(peer, batch.size());
      NetStats& st = TheNetStats();
      // Counts messages that shared a packet: a batch of three adds 3, a batch of one adds
      // nothing.
      if (const int n = batchMessages_[peer]; n > 1) st.sharedMessages += n;
      if (forced) ++st.forcedFlushes;
    }
    batchMessages_[peer] = 0;
    // Cleared whether or not the send succeeded; a batch the host did not take is logged and not
    // tried again.
    batch.clear();
  }
  void FlushBatches() {
    if (!host_) return;
    for (auto& [peer, batch] : batches_) SendBatch(peer, batch);
    host_->Flush();
  }

  // The service thread: the library's events as they come.
  void Run() {
    while (!stop_) {
      // Waits outside the mutex, so the game's thread can queue and publish meanwhile. The Service
      // call below is given a wait of 0 and so does not hold the mutex through a pause.
      host_->WaitForTraffic(kServiceWaitMs);
      std::lock_guard<std::mutex> lock(mu_);
      std::vector<plat::net::HostEvent> events;
      host_->Service(0, events);
      for (plat::net::HostEvent& e : events) Take(e);
      DropSilentPeers();
    }
  }

  // Gives the lowest number from 1 to 255 that is not taken, or -1. Both sources are needed: a
  // peer just greeted is not in the side table yet, and a side need not have a connection. With
  // sides 0 and 1 and a greeted peer 2, the result is 3, unless that is kNoPlayer.
  int FreePlayerNumber() const {
    for (int n = 1; n < 256; ++n) {
      if (n == kNoPlayer) continue;
      bool used = std::find(snapshot_.players.begin(), snapshot_.players.end(), n) != snapshot_.players.end();
      for (const auto& [peer, r] : peers_) used = used || r.player == n;
      if (!used) return n;
    }
    return -1;
  }

  void Arrive(GameMessagePtr m) {
    Arrival a;
    a.message = std::move(m);
    arrivals_.push_back(std::move(a));
  }

  void Take(plat::net::HostEvent& e) {
    using Kind = plat::net::HostEvent::Kind;
    switch (e.kind) {
      case Kind::kConnect:
        if (role_ == NetworkRole::Client) {
          // The record tells Gone later that the server was reached, and lets SessionControl
          // accept the greeting.
          peers_[e.peer].player = kServerPlayer;
          LogMessage(3, "Network: reached the server; waiting for its greeting");
        } else {
          Greet(e);
        }
        return;
      case Kind::kDisconnect:
        Gone(e);
        return;
      case Kind::kReceive:
        // Counted before dispatch, because Receive moves the bytes out of the event.
        live_.bytesReceived += e.bytes.size();
        if (auto it = peers_.find(e.peer); it != peers_.end()) it->second.stat.bytesReceived += e.bytes.size();
        if (e.channel == kUnguaranteedChannel) ++live_.unguaranteedReceived;
        if (e.channel == kSessionControlChannel)
          SessionControl(e);
        else
          Receive(e);
        return;
    }
  }

  // A server's new connection: refused at once, or greeted.
  void Greet(const plat::net::HostEvent& e) {
    const std::string from = host_->PeerAddress(e.peer);
    auto refuse = [&](HRESULT result, const char* why) {
      LogMessage(5, "Network: %s refused: %s", from.c_str(), why);
      host_->Disconnect(e.peer, std::uint32_t(result));
    };
    // The connect data is the version the client passed to Host::Connect.
    if (e.data != kNetProtocolVersion) return refuse(kNetInvalidVersion, "another protocol version");
    if (snapshot_.matchPhase != 0) return refuse(kNetHostRejected, "a match is running");
    // Connections still waiting count as well, so several greetings at once cannot promise more
    // places than there are.
    if (live_.players + live_.waiting >= kMaxRemotePlayers || snapshot_.sideCount > kMaxRemotePlayers)
      return refuse(kNetSessionFull, "the session is full");
    const int number = FreePlayerNumber();
    if (number < 0) return refuse(kNetSessionFull, "no player number is free");
    PeerRecord& r = peers_[e.peer];
    r.player = number;
    r.admitted = false;
    r.greetedAt = Clock::now();
    plat::net::Greeting g;
    g.playerNumber = std::uint8_t(number);
    if (!plat::net::FillRandom(r.nonce.data(), r.nonce.size())) {
      peers_.erase(e.peer);
      return refuse(kNetFail, "no random numbers for its greeting");
    }
    g.nonce = r.nonce;
    g.instance = instance_;
    std::vector<std::uint8_t> bytes;
    plat::net::WriteGreeting(g, bytes);
    host_->Send(e.peer, kSessionControlChannel, bytes.data(), bytes.size(), true);
    ++live_.waiting;
    LogMessage(3, "Network: %s connected; greeted as player %d", from.c_str(), number);
  }

  void SessionControl(const plat::net::HostEvent& e) {
    auto it = peers_.find(e.peer);
    // Control packets are taken between greeting and admission only; a repeated answer from an
    // admitted player is refused here.
    if (it == peers_.end() || it->second.player < 0 || it->second.admitted) {
      ++live_.refusedPackets;
      return;  // nothing of the greeting is owed on this connection
    }
    if (role_ == NetworkRole::Server)
      TakeAnswer(e.peer, it->second, e.bytes);
    else
      TakeGreetingOrWelcome(e.peer, it->second, e.bytes);
  }

  void TakeAnswer(int peer, PeerRecord& r, const std::vector<std::uint8_t>& bytes) {
    const std::string from = host_->PeerAddress(peer);
    // Erases the record that r refers to, so nothing may use r afterwards; callers return at once.
    // With the record gone, the later disconnect event finds nothing in Gone and waiting is
    // lowered just once.
    auto refuse = [&](HRESULT result, const std::string& why) {
      LogMessage(5, "Network: %s refused: %s", from.c_str(), why.c_str());
      ++live_.refusedPackets;
      --live_.waiting;
      peers_.erase(peer);
      host_->Disconnect(peer, std::uint32_t(result));
    };
    plat::net::HelloAnswer answer;
    std::string why;
    if (!plat::net::ReadHelloAnswer(bytes.data(), bytes.size(), answer, &why)) return refuse(kNetHostRejected, why);
    // A session without a password does not look at the proof. Otherwise both ends derive it from
    // the password, this connection's nonce and the session's instance, so a proof made for
    // another nonce does not match.
    if (!password_.empty()) {
      const plat::net::HelloProof expected = plat::net::ProvePassword(password_, r.nonce, instance_);
      if (!plat::net::ProofMatches(expected, answer.proof)) return refuse(kNetInvalidPassword, "wrong password");
    }
    r.admitted = true;
    --live_.waiting;
    ++live_.players;
    std::vector<std::uint8_t> welcome;
    plat::net::WriteWelcome(std::uint8_t(r.player), welcome);
    host_->Send(peer, kSessionControlChannel, welcome.data(), welcome.size(), true);
    LogMessage(5, "Network: player %d (%s) joined from %s", r.player, answer.name.c_str(), from.c_str());
    // The game hears of the player at its next Service call.
    Arrive(MakePlayerJoined(r.player, answer.name));
  }

  // The first byte tells the two apart, and the order is fixed: one greeting, then the welcome. A
  // welcome before the greeting or a second greeting is refused and counted, but the connection
  // stays.
  void TakeGreetingOrWelcome(int peer, PeerRecord& r, const std::vector<std::uint8_t>& bytes) {
    std::string why;
    if (!bytes.empty() && bytes[0] == std::uint8_t(plat::net::HelloKind::kWelcome)) {
      std::uint8_t number = 0;
      if (!plat::net::ReadWelcome(bytes.data(), bytes.size(), number, &why) || !greeted_) {
        ++live_.refusedPackets;
        LogMessage(4, "Network: the server's welcome refused: %s", greeted_ ? why.c_str() : "before its greeting");
        return;
      }
      r.admitted = true;
      live_.connected = true;
      live_.playerNumber = number;
      LogMessage(5, "Network: joined the session as player %d", int(number));
      Arrive(MakeConnectResult(kNetOk, number));
      return;
    }
    plat::net::Greeting g;
    if (greeted_ || !plat::net::ReadGreeting(bytes.data(), bytes.size(), g, &why)) {
      ++live_.refusedPackets;
      LogMessage(4, "Network: the server's greeting refused: %s", greeted_ ? "a second greeting" : why.c_str());
      return;
    }
    greeted_ = true;
    // Answered by the next frame, with the player's name as it is then.
    pendingGreeting_ = g;
    greetingPeer_ = peer;
  }

  // A client's answer to its server's greeting (the frame, under mu_).
  void AnswerGreeting(const std::string& name) {
    if (!pendingGreeting_ || !host_) return;
    plat::net::HelloAnswer answer;
    answer.proof = plat::net::ProvePassword(password_, pendingGreeting_->nonce, pendingGreeting_->instance);
    answer.name = Printable(name);
    std::vector<std::uint8_t> out;
    plat::net::WriteHelloAnswer(answer, out);
    host_->Send(greetingPeer_, kSessionControlChannel, out.data(), out.size(), true);
    // Answers a greeting once; later frames return at the top.
    pendingGreeting_.reset();
  }

  // A search for sessions gets this one's name and state, at most
  // kMaxSearchAnswersPerSecond times a second (a spoofed sender must not
  // make the server a flood's mirror). On the service thread, inside the
  // library's service.
  std::vector<std::uint8_t> AnswerSearch(const std::uint8_t* data, std::size_t size) {
    plat::net::SearchQuery q;
    if (!plat::net::ReadSearchQuery(data, size, q, nullptr)) return {};
    const Clock::time_point now = Clock::now();
    // The count restarts with the first query more than a second after the window opened; until
    // then, queries beyond the limit get an empty reply.
    if (now - answerWindow_ > std::chrono::seconds(1)) {
      answerWindow_ = now;
      answersInWindow_ = 0;
    }
    // Over the limit: unanswered (the library drops what is not its own).
    if (++answersInWindow_ > kMaxSearchAnswersPerSecond) return {};
    std::vector<std::uint8_t> out;
    plat::net::SearchAnswer a;
    a.version = kNetProtocolVersion;
    a.time = q.time;
    // Clamped to fit the byte, so a phase of 5 is sent as 2 and -1 as 0.
    a.matchState = std::uint8_t(std::clamp(snapshot_.matchPhase, 0, 2));
    // Admitted remote players; neither waiting connections nor the server's own player are
    // included.
    a.players = std::uint8_t(live_.players);
    a.name = Printable(snapshot_.localName);
    a.sessionName = Printable(sessionName_);
    plat::net::WriteSearchAnswer(a, out);
    return out;
  }

  // Connections that never answered the greeting go.
  void DropSilentPeers() {
    if (role_ != NetworkRole::Server || live_.waiting == 0) return;
    const Clock::time_point now = Clock::now();
    for (auto it = peers_.begin(); it != peers_.end();) {
      PeerRecord& r = it->second;
      if (r.player >= 0 && !r.admitted && now - r.greetedAt > std::chrono::seconds(kHelloAnswerSeconds)) {
        LogMessage(5, "Network: %s refused: no answer to the greeting", host_->PeerAddress(it->first).c_str());
        host_->Disconnect(it->first, std::uint32_t(kNetTimedOut));
        // Lowered here because the record is erased; the disconnect event that follows finds none
        // and leaves the counts alone.
        --live_.waiting;
        batches_.erase(it->first);
        batchMessages_.erase(it->first);
        it = peers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Turns a lost connection into counts and news. An admitted player leaving a server becomes a
  // player-left message; a client gets session-lost if it had been welcomed, or else a failed
  // connect result.
  void Gone(const plat::net::HostEvent& e) {
    auto it = peers_.find(e.peer);
    const bool known = it != peers_.end() && it->second.player >= 0;
    const bool admitted = known && it->second.admitted;
    if (role_ == NetworkRole::Server) {
      if (admitted) {
        --live_.players;
        LogMessage(5, "Network: player %d left", it->second.player);
        Arrive(MakePlayerLeft(it->second.player));
      } else if (known) {
        --live_.waiting;
      }
    } else if (admitted) {
      live_.connected = false;
      LogMessage(5, "Network: the server ended the connection");
      Arrive(MakeSessionLost());
    } else if (!ended_) {
      // The server's reason is the join's result; a server that never
      // answered gives none.
      HRESULT result = HRESULT(e.data);
      // Failure HRESULTs have the top bit set, so 0x80004005 is passed on as it is. Data of 0
      // carries no reason: a server that was reached counts as having rejected us, one that was
      // not as giving no response.
      if ((e.data & 0x80000000u) == 0) result = known ? kNetHostRejected : kNetNoResponse;
      LogMessage(5, "Network: the server refused the connection (%08x)", unsigned(result));
      Arrive(MakeConnectResult(result, 0));
    }
    if (role_ == NetworkRole::Client) ended_ = true;
    // Erased last, since the branches above still read the record through the iterator.
    if (it != peers_.end()) peers_.erase(it);
    batches_.erase(e.peer);
    batchMessages_.erase(e.peer);
  }

  // A batch from an admitted peer waits for the frame, which reads it.
  void Receive(plat::net::HostEvent& e) {
    auto it = peers_.find(e.peer);
    if (it == peers_.end() || !it->second.admitted) {
      ++live_.refusedPackets;
      return;  // not admitted
    }
    PeerRecord& r = it->second;
    const Clock::time_point now = Clock::now();
    // A fixed window per peer: packets beyond the limit are dropped until one arrives more than a
    // second after the window opened.
    if (now - r.windowStart > std::chrono::seconds(1)) {
      r.windowStart = now;
      r.packetsInWindow = 0;
    }
    if (++r.packetsInWindow > kMaxPeerPacketsPerSecond) {
      ++live_.refusedPackets;
      if (!r.floodLogged) LogMessage(4, "Network: player %d sends too fast; packets dropped", r.player);
      r.floodLogged = true;
      return;
    }
    if (e.bytes.size() > kMaxPacketBytes) {
      ++live_.refusedPackets;
      LogMessage(4, "Network: a packet of %zu bytes from player %d refused", e.bytes.size(), r.player);
      return;
    }
    Arrival a;
    a.peer = e.peer;
    a.player = r.player;
    a.bytes = std::move(e.bytes);
    arrivals_.push_back(std::move(a));
  }

  MultiPlayerManager& manager_;  // the game's thread only
  // Not changed after construction, so both threads read it without the mutex.
  NetworkRole role_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Kept apart from live_ because the game's thread raises it without the mutex; Publish adds the
  // two.
  int refusedByFrame_ = 0;  // batches the frame refused

  // Everything below is shared with the service thread, under mu_.
  std::mutex mu_;
  std::unique_ptr<plat::net::Host> host_;
  std::map<int, PeerRecord> peers_;
  std::map<int, std::vector<std::uint8_t>> batches_;
  std::map<int, int> batchMessages_;  // messages in each batch
  std::vector<Arrival> arrivals_;
  SideSnapshot snapshot_;
  // The running counters, changed under the mutex; state_ is their published copy.
  EnetTransportState live_;
  std::string password_;
  std::string sessionName_;                             // a server's, for searches
  plat::net::InstanceId instance_{};                    // a server's session
  bool greeted_ = false;                                // a client had its greeting
  std::optional<plat::net::Greeting> pendingGreeting_;  // a client's, to answer
  int greetingPeer_ = -1;
  bool ended_ = false;  // a client's connection ended
  Clock::time_point answerWindow_{};
  int answersInWindow_ = 0;
};

}  // namespace

std::unique_ptr<NetTransport> CreateEnetTransport(MultiPlayerManager& manager, NetworkRole role,
                                                  const NetEndpoint& endpoint, std::string* why) {
  // Port 0 means the default port. A server asking for any free port passes 0 to Listen instead,
  // and the real number is then found in live_.port.
  const std::uint16_t port = endpoint.port ? endpoint.port : plat::net::kDefaultPort;
  std::unique_ptr<plat::net::Host> host;
  if (role == NetworkRole::Server) {
    // One connection more than the player limit, so that a client arriving at a full session can
    // still connect and be told by Greet that it is full.
    host = plat::net::Host::Listen(endpoint.anyFreePort ? 0 : port, kMaxRemotePlayers + 1, why, endpoint.bindAddress);
  } else if (role == NetworkRole::Client) {
    host =
        plat::net::Host::Connect(endpoint.host.empty() ? "127.0.0.1" : endpoint.host, port, kNetProtocolVersion, why);
  } else if (why) {
    *why = "neither client nor server";
  }
  if (!host) return nullptr;
  return std::make_unique<EnetTransport>(manager, role, std::move(host), endpoint.password, endpoint.sessionName);
}

NetEndpoint& SessionEndpoint() {
  static NetEndpoint endpoint;
  return endpoint;
}

// The transport holds its own copy of the password, so the endpoint's can be wiped once the
// transport is created.
void WipeEndpointPassword(NetEndpoint& endpoint) { plat::net::WipeSecret(endpoint.password); }

// Null for a null pointer or another kind of transport. The result points into the transport and
// must not outlive it.
const EnetTransportState* EnetStateOf(const NetTransport* transport) {
  const auto* t = dynamic_cast<const EnetTransport*>(transport);
  return t ? &t->state_ : nullptr;
}

// Takes effect for transports created afterwards, which read it in their constructor;
// SetLinkLossPercent changes one that is already open. Values are clamped, so 150 becomes 100.
void SetNetLossPercent(int percent) { g_lossPercent = std::clamp(percent, 0, 100); }

bool SetLinkLossPercent(NetTransport* transport, int percent) {
  auto* t = dynamic_cast<EnetTransport*>(transport);
  if (t) t->SetLoss(std::clamp(percent, 0, 100));
  return t != nullptr;
}
