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
#include "platform/net/EnetHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Services both ends until `done` or two seconds passed.
bool PumpUntil(const std::vector<NetTransport*>& ends, const std::function<bool()>& done,
               const std::function<void()>& extra = {}) {
  const auto until = Clock::now() + std::chrono::seconds(2);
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

class EnetSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto s = CreateEnetTransport(serverMp, NetworkRole::Server, {"", 0, true}, &why);
    ASSERT_NE(s, nullptr) << why;
    server = s.get();
    serverMp.AttachTransport(std::move(s), NetworkRole::Server);
    port = EnetStateOf(server)->port;
    ASSERT_NE(port, 0);
  }
  NetTransport* Join(MultiPlayerManager& mp) {
    std::string why;
    auto c = CreateEnetTransport(mp, NetworkRole::Client, {"127.0.0.1", port}, &why);
    EXPECT_NE(c, nullptr) << why;
    NetTransport* raw = c.get();
    mp.AttachTransport(std::move(c), NetworkRole::Client);
    return raw;
  }
  MultiPlayerManager serverMp, clientMp;
  NetTransport* server = nullptr;
  std::uint16_t port = 0;
};

// A batch goes each way; each message carries the number of the
// connection it came by.
TEST_F(EnetSession, BatchesCrossBothWaysStampedWithTheConnection) {
  NetTransport* client = Join(clientMp);
  ASSERT_TRUE(
      PumpUntil({server, client}, [&] { return EnetStateOf(client)->connected && EnetStateOf(server)->players == 1; }));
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
  EXPECT_EQ(reason, kRefusedVersion);
  EXPECT_EQ(EnetStateOf(server)->players, 0);

  auto raw = plat::net::Host::Connect("127.0.0.1", port, kNetProtocolVersion, &why);
  ASSERT_NE(raw, nullptr) << why;
  bool up = false;
  auto pumpRaw = [&] {
    std::vector<plat::net::HostEvent> events;
    raw->Service(0, events);
    for (auto& e : events)
      if (e.kind == plat::net::HostEvent::Kind::kConnect) up = true;
  };
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return up && EnetStateOf(server)->players == 1; }, pumpRaw));
  // A local-only type (1, "player joined") and a batch cut short.
  const std::vector<std::uint8_t> local = {3, 1, 0}, cut = {9, 45, 0, 'h', 'i'};
  raw->Send(1, 0, local.data(), local.size(), true);
  raw->Send(1, 0, cut.data(), cut.size(), true);
  ASSERT_TRUE(PumpUntil(
      {server}, [&] { return EnetStateOf(server)->refusedPackets == 2; }, pumpRaw));
  EXPECT_EQ(serverMp.IncomingCount(), 0u);
}

// A peer that floods is cut off at the rate limit for the rest of the second.
TEST_F(EnetSession, APeerSendingFasterThanAnyGameIsDropped) {
  NetTransport* client = Join(clientMp);
  ASSERT_TRUE(PumpUntil({server, client}, [&] { return EnetStateOf(server)->players == 1; }));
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

}  // namespace
