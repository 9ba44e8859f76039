// The UDP connection on 127.0.0.1: a client and a server in this process,
// each with its own side table, exchange batches through the real library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/SessionMessages.h"
#include "platform/net/EnetHost.h"
#include "platform/net/SessionHello.h"

namespace {

using Clock = std::chrono::steady_clock;

// Services both ends until `done` or `seconds` passed.
bool PumpUntil(const std::vector<NetTransport*>& ends, const std::function<bool()>& done,
               const std::function<void()>& extra = {}, int seconds = 2) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    for (NetTransport* t : ends) t->Service();
    if (extra) extra();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

GameMessage Chat(const char* text) {
  GameMessage m;
  m.type = WireType(GameMessageKind::kChat);
  m.side = 0;
  m.payload.assign(text, text + std::strlen(text) + 1);
  m.payload.push_back(0);
  return m;
}

// The queued message of that kind (the others before it are dropped).
GameMessagePtr TakeKind(MultiPlayerManager& mp, GameMessageKind kind) {
  while (GameMessagePtr m = mp.TakeIncoming())
    if (IsKind(*m, kind)) return m;
  return nullptr;
}

class EnetSession : public ::testing::Test {
 protected:
  void SetUp() override { Host(""); }
  void Host(const std::string& password) {
    std::string why;
    NetEndpoint e{"", 0, true};
    e.password = password;
    auto s = CreateEnetTransport(serverMp, NetworkRole::Server, e, &why);
    ASSERT_NE(s, nullptr) << why;
    server = s.get();
    serverMp.AttachTransport(std::move(s), NetworkRole::Server);
    port = EnetStateOf(server)->port;
    ASSERT_NE(port, 0);
  }
  NetTransport* Join(MultiPlayerManager& mp, const std::string& password = "") {
    std::string why;
    NetEndpoint e{"127.0.0.1", port};
    e.password = password;
    auto c = CreateEnetTransport(mp, NetworkRole::Client, e, &why);
    EXPECT_NE(c, nullptr) << why;
    NetTransport* raw = c.get();
    mp.AttachTransport(std::move(c), NetworkRole::Client);
    return raw;
  }
  // Joins and takes the two ends' news of it.
  NetTransport* JoinAndSettle(MultiPlayerManager& mp) {
    NetTransport* client = Join(mp);
    EXPECT_TRUE(PumpUntil({server, client}, [&] {
      return EnetStateOf(client)->connected && EnetStateOf(server)->players == 1 && serverMp.IncomingCount() == 1;
    }));
    EXPECT_NE(TakeKind(serverMp, GameMessageKind::kPlayerJoined), nullptr);
    EXPECT_NE(TakeKind(mp, GameMessageKind::kConnectResult), nullptr);
    return client;
  }
  MultiPlayerManager serverMp, clientMp;
  NetTransport* server = nullptr;
  std::uint16_t port = 0;
};

// A batch goes each way; each message carries the number of the
// connection it came by.
TEST_F(EnetSession, BatchesCrossBothWaysStampedWithTheConnection) {
  NetTransport* client = JoinAndSettle(clientMp);
  GameMessage a = Chat("hello"), b = Chat("again");
  a.side = b.side = 0;  // the header names a side; the connection names the player
  client->SendToServer(a);
  client->SendToServer(b);
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return serverMp.IncomingCount() == 2; }))
      << serverMp.IncomingCount() << " queued, " << EnetStateOf(server)->refusedPackets << " refused";
  auto first = serverMp.TakeIncoming();
  auto second = serverMp.TakeIncoming();
  EXPECT_EQ(first->player, 1);
  EXPECT_EQ(second->player, 1);
  EXPECT_EQ(first->payload, a.payload);
  EXPECT_EQ(second->payload, b.payload);

  server->SendToAll(Chat("welcome"));
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return clientMp.IncomingCount() == 1; }));
  auto back = clientMp.TakeIncoming();
  EXPECT_EQ(back->player, 0);
  EXPECT_EQ(back->type, WireType(GameMessageKind::kChat));
}

// Position syncs go alone on the unguaranteed channel, in order after
// what was queued before them; everything else stays guaranteed.
TEST_F(EnetSession, OnlyPositionSyncsTravelUnguaranteed) {
  NetTransport* client = JoinAndSettle(clientMp);
  GameMessage sync;
  sync.type = WireType(GameMessageKind::kFirstAction);
  sync.side = 0;
  sync.payload.assign(12, 0);
  TheNetStats().Reset();
  server->SendToAll(Chat("before"));
  server->SendToAll(sync);
  server->SendToAll(Chat("after"));
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return clientMp.IncomingCount() == 3; }));
  EXPECT_EQ(EnetStateOf(server)->unguaranteedSent, 1);
  EXPECT_EQ(EnetStateOf(client)->unguaranteedReceived, 1);
  EXPECT_EQ(EnetStateOf(server)->packetsSent, 3) << "the batch is flushed before and after the sync";
  EXPECT_TRUE(IsKind(*TakeKind(clientMp, GameMessageKind::kFirstAction), GameMessageKind::kFirstAction));
  // The frames' packets reach the statistics' histogram.
  long long frames = 0;
  for (long long n : TheNetStats().framesByPackets) frames += n;
  EXPECT_GT(frames, 0);
  EXPECT_EQ(TheNetStats().packets, EnetStateOf(server)->packetsSent + EnetStateOf(client)->packetsSent);
  // "before" went ahead of the sync: a forced flush; no packet held two.
  EXPECT_EQ(TheNetStats().forcedFlushes, 1);
  EXPECT_EQ(TheNetStats().sharedMessages, 0);
  // Two in one frame share a packet.
  while (clientMp.TakeIncoming()) {
  }
  server->SendToAll(Chat("one"));
  server->SendToAll(Chat("two"));
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return clientMp.IncomingCount() == 2; }));
  EXPECT_EQ(TheNetStats().sharedMessages, 2);
  EXPECT_EQ(TheNetStats().forcedFlushes, 1);
  while (clientMp.TakeIncoming()) {
  }

  client->SendToServer(Chat("a client's chat"));
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return serverMp.IncomingCount() == 1; }));
  EXPECT_EQ(EnetStateOf(client)->unguaranteedSent, 0);
}

// A client of another protocol is turned away; raw bytes that are no batch
// reach nothing.
TEST_F(EnetSession, AWrongVersionAndBadBytesAreRefused) {
  std::string why;
  auto stranger = plat::net::Host::Connect("127.0.0.1", port, kNetProtocolVersion + 7, &why);
  ASSERT_NE(stranger, nullptr) << why;
  bool refused = false;
  std::uint32_t reason = 0;
  PumpUntil(
      {server}, [&] { return refused; },
      [&] {
        std::vector<plat::net::HostEvent> events;
        stranger->Service(0, events);
        for (auto& e : events)
          if (e.kind == plat::net::HostEvent::Kind::kDisconnect) refused = true, reason = e.data;
      });
  EXPECT_TRUE(refused);
  EXPECT_EQ(reason, std::uint32_t(kNetInvalidVersion));
  EXPECT_EQ(EnetStateOf(server)->players, 0);

  // A peer of the right version, driven by hand.
  auto raw = plat::net::Host::Connect("127.0.0.1", port, kNetProtocolVersion, &why);
  ASSERT_NE(raw, nullptr) << why;
  std::vector<std::uint8_t> greeting;
  auto pumpRaw = [&] {
    std::vector<plat::net::HostEvent> events;
    raw->Service(0, events);
    for (auto& e : events)
      if (e.kind == plat::net::HostEvent::Kind::kReceive && e.channel == kSessionControlChannel) greeting = e.bytes;
  };
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return !greeting.empty(); }, pumpRaw));
  // Game bytes before the answer reach nothing.
  const std::vector<std::uint8_t> early = {1, 45, 0, 'h', 'i', 0, 0};
  raw->Send(1, 0, early.data(), early.size(), true);
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return EnetStateOf(server)->refusedPackets == 1; }, pumpRaw));
  plat::net::HelloAnswer answer;
  answer.name = "Raw";
  std::vector<std::uint8_t> bytes;
  plat::net::WriteHelloAnswer(answer, bytes);  // no password: any proof
  raw->Send(1, kSessionControlChannel, bytes.data(), bytes.size(), true);
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return EnetStateOf(server)->players == 1; }, pumpRaw));
  ASSERT_NE(TakeKind(serverMp, GameMessageKind::kPlayerJoined), nullptr);
  // A second answer, a local-only type (1, "player joined") and a batch cut short.
  const std::vector<std::uint8_t> local = {3, 1, 0}, cut = {9, 45, 0, 'h', 'i'};
  raw->Send(1, kSessionControlChannel, bytes.data(), bytes.size(), true);
  raw->Send(1, 0, local.data(), local.size(), true);
  raw->Send(1, 0, cut.data(), cut.size(), true);
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return EnetStateOf(server)->refusedPackets == 4; }, pumpRaw));
  EXPECT_EQ(serverMp.IncomingCount(), 0u);
  EXPECT_EQ(EnetStateOf(server)->players, 1);
}

// The password is proved, never sent: the right one admits the player (the
// server hears his number and name, he hears his number); a wrong or a
// missing one ends the join with the wrong-password result.
TEST_F(EnetSession, OnlyTheRightPasswordIsAdmitted) {
  serverMp.Side(0)->m_Player.SetName("Host");
  Host("sesame");
  const struct {
    const char* password;
    HRESULT result;
  } kCases[] = {
      {"wrong", kNetInvalidPassword}, {"", kNetInvalidPassword}, {"Sesame", kNetInvalidPassword}, {"sesame", kNetOk}};
  int admitted = 0;
  for (const auto& c : kCases) {
    MultiPlayerManager mp;
    mp.LocalSide()->m_Player.SetName("Bob");
    NetTransport* client = Join(mp, c.password);
    ASSERT_TRUE(PumpUntil({server, client}, [&] { return mp.IncomingCount() > 0; })) << c.password;
    HRESULT result = 1;
    int number = -1;
    GameMessagePtr end = TakeKind(mp, GameMessageKind::kConnectResult);
    ASSERT_NE(end, nullptr) << c.password;
    ASSERT_TRUE(ReadConnectResult(*end, &result, &number));
    EXPECT_EQ(result, c.result) << c.password;
    EXPECT_EQ(EnetStateOf(client)->connected, c.result == kNetOk) << c.password;
    if (c.result != kNetOk) continue;
    ++admitted;
    EXPECT_GT(number, 0);
    EXPECT_NE(number, kNoPlayer);
    ASSERT_TRUE(PumpUntil({server, client}, [&] { return serverMp.IncomingCount() > 0; }));
    GameMessagePtr joined = TakeKind(serverMp, GameMessageKind::kPlayerJoined);
    ASSERT_NE(joined, nullptr);
    int heardNumber = 0;
    std::string name;
    ASSERT_TRUE(ReadPlayerJoined(*joined, &heardNumber, &name));
    EXPECT_EQ(heardNumber, number);
    EXPECT_EQ(name, "Bob");
  }
  EXPECT_EQ(admitted, 1);
  EXPECT_EQ(EnetStateOf(server)->players, 1);
  EXPECT_EQ(EnetStateOf(server)->waiting, 0);
  EXPECT_EQ(serverMp.IncomingCount(), 0u) << "the refused joins left no news";
}

// While a match runs nobody joins; a player who leaves is news on the server.
TEST_F(EnetSession, NoJoinDuringAMatchAndALeaveIsHeard) {
  NetTransport* client = JoinAndSettle(clientMp);
  const int number = EnetStateOf(client)->playerNumber;
  serverMp.m_MatchPhase = 2;
  server->Service();  // the frame publishes the match to the connection's thread
  MultiPlayerManager late;
  NetTransport* lateClient = Join(late);
  ASSERT_TRUE(PumpUntil({server, lateClient}, [&] { return late.IncomingCount() > 0; }));
  HRESULT result = kNetOk;
  int unused = 0;
  GameMessagePtr end = TakeKind(late, GameMessageKind::kConnectResult);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(ReadConnectResult(*end, &result, &unused));
  EXPECT_EQ(result, kNetHostRejected);

  client->Close();
  ASSERT_TRUE(PumpUntil({server}, [&] { return serverMp.IncomingCount() > 0; }));
  GameMessagePtr left = TakeKind(serverMp, GameMessageKind::kPlayerLeft);
  ASSERT_NE(left, nullptr);
  int heard = 0;
  ASSERT_TRUE(ReadPlayerLeft(*left, &heard));
  EXPECT_EQ(heard, number);
  EXPECT_EQ(EnetStateOf(server)->players, 0);
}

// A kicked player's connection ends: the client hears the session is lost.
TEST_F(EnetSession, AKickedPlayerLosesTheSession) {
  NetTransport* client = JoinAndSettle(clientMp);
  server->Kick(EnetStateOf(client)->playerNumber);
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return clientMp.IncomingCount() > 0; }));
  EXPECT_NE(TakeKind(clientMp, GameMessageKind::kSessionLost), nullptr);
  EXPECT_FALSE(EnetStateOf(client)->connected);
}

// A peer that floods is cut off at the rate limit for the rest of the second.
TEST_F(EnetSession, APeerSendingFasterThanAnyGameIsDropped) {
  NetTransport* client = JoinAndSettle(clientMp);
  const int sent = kMaxPeerPacketsPerSecond + 50;
  for (int i = 0; i < sent; ++i) {
    client->SendToServer(Chat("x"));
    client->Service();  // one packet each
  }
  ASSERT_TRUE(PumpUntil({server, client},
                        [&] { return int(serverMp.IncomingCount()) + EnetStateOf(server)->refusedPackets >= sent; }));
  EXPECT_EQ(serverMp.IncomingCount(), std::size_t(kMaxPeerPacketsPerSecond));
  EXPECT_EQ(EnetStateOf(server)->refusedPackets, 50);
}

// The connection's own thread greets and admits a player while the game's
// frame is away (a level loading): only the client is serviced meanwhile.
TEST_F(EnetSession, AJoinIsAnsweredWhileTheServersFrameIsAway) {
  NetTransport* client = Join(clientMp);
  ASSERT_TRUE(PumpUntil({client}, [&] { return EnetStateOf(client)->connected; }));
  EXPECT_EQ(serverMp.IncomingCount(), 0u) << "nothing reaches the side table before its frame";
  server->Service();
  EXPECT_NE(TakeKind(serverMp, GameMessageKind::kPlayerJoined), nullptr);
  EXPECT_EQ(EnetStateOf(server)->players, 1);
}

// On a link that loses a third of its datagrams each way every batch still
// arrives, in order; the statistics name the loss and the peer's traffic.
TEST_F(EnetSession, ALossyLinkStillCarriesEveryBatchInOrder) {
  NetTransport* client = JoinAndSettle(clientMp);
  EXPECT_TRUE(SetLinkLossPercent(server, 30));
  EXPECT_TRUE(SetLinkLossPercent(client, 30));
  constexpr int kSent = 60;
  for (int i = 0; i < kSent; ++i) {
    client->SendToServer(Chat(std::to_string(i).c_str()));
    client->Service();
  }
  std::vector<std::string> heard;
  ASSERT_TRUE(PumpUntil(
      {server, client},
      [&] {
        while (GameMessagePtr m = serverMp.TakeIncoming())
          heard.emplace_back(reinterpret_cast<const char*>(m->payload.data()));
        return int(heard.size()) == kSent;
      },
      {}, 20))
      << heard.size() << " of " << kSent;
  for (int i = 0; i < kSent; ++i) EXPECT_EQ(heard[std::size_t(i)], std::to_string(i));
  const EnetTransportState* s = EnetStateOf(server);
  EXPECT_EQ(s->lossPercent, 30);
  EXPECT_GT(s->droppedDatagrams + EnetStateOf(client)->droppedDatagrams, 0);
  ASSERT_EQ(s->peers.size(), 1u);
  EXPECT_EQ(s->peers[0].player, EnetStateOf(client)->playerNumber);
  EXPECT_EQ(s->peers[0].messagesReceived, kSent);
  EXPECT_GT(s->peers[0].bytesReceived, 0);
  EXPECT_FALSE(SetLinkLossPercent(nullptr, 0)) << "no transport to set it on";
}

// The loss asked for before a session is its hosts' from the start.
TEST_F(EnetSession, ALossAskedForBeforeASessionIsItsLinksFromTheStart) {
  SetNetLossPercent(20);
  NetTransport* client = Join(clientMp);
  SetNetLossPercent(0);
  ASSERT_TRUE(PumpUntil(
      {server, client}, [&] { return EnetStateOf(client)->connected; }, {}, 10));
  EXPECT_EQ(EnetStateOf(client)->lossPercent, 20);
  EXPECT_EQ(EnetStateOf(server)->lossPercent, 0);
}

}  // namespace
