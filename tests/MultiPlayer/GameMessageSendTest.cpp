// The sends game code makes from a payload: who gets the message and how
// often the recorder sees it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MultiPlayer/GameMessagePool.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"

namespace {

struct RecordingMultiPlayerHooks : MultiPlayerHooks {
  bool recording = true;
  std::vector<GameMessage> recorded;
  bool IsRecording() override { return recording; }
  void RecordOutgoing(const GameMessage& m) override { recorded.push_back(m); }
};

// A server with the local side 0, players on sides 1, 2 and 4, a bot on 3.
class GameMessageSend : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = std::make_unique<LoopbackTransport>(0);
    link = t.get();
    mp.AttachTransport(std::move(t), NetworkRole::Server);
    for (int i = 1; i <= 4; ++i) {
      ASSERT_EQ(mp.AddSide(true), i);
      mp.Side(i)->m_Player.ai = i == 3;
    }
    saved = gMultiPlayer;
    gMultiPlayer = &mp;
  }
  void TearDown() override { gMultiPlayer = saved; }

  std::vector<std::string> Routes() const {
    std::vector<std::string> r;
    for (const auto& s : link->sent) r.push_back(s.route);
    return r;
  }

  RecordingMultiPlayerHooks hooks;
  MultiPlayerManager mp{&hooks};
  LoopbackTransport* link = nullptr;
  MultiPlayerManager* saved = nullptr;
  const std::vector<std::uint8_t> payload{1, 2, 3};
};

TEST_F(GameMessageSend, ToEverybodyIsRecordedOnce) {
  SendGameMessage(42, payload);
  EXPECT_EQ(Routes(), (std::vector<std::string>{"all"}));
  ASSERT_EQ(hooks.recorded.size(), 1u);
  EXPECT_EQ(hooks.recorded[0].type, 42);
  EXPECT_EQ(hooks.recorded[0].side, 0);
  EXPECT_EQ(hooks.recorded[0].payload, payload);
}

TEST_F(GameMessageSend, ToSidesGoesOnceEachAndSkipsSidesOutsideTheTable) {
  SendGameMessageTo({1, 1, kNoSide, -1, 2}, 13, payload);
  EXPECT_EQ(Routes(), (std::vector<std::string>{"player 1", "player 2"}));
  ASSERT_EQ(hooks.recorded.size(), 1u);
  EXPECT_EQ(hooks.recorded[0].type, 13);

  link->sent.clear();
  SendGameMessageTo({4}, 28, payload, false);
  EXPECT_EQ(Routes(), (std::vector<std::string>{"player 4"}));
  EXPECT_EQ(hooks.recorded.size(), 1u);  // not recorded again

  hooks.recording = false;
  RecordGameMessage(13, payload);
  EXPECT_EQ(hooks.recorded.size(), 1u);
}

TEST_F(GameMessageSend, RelayPassesOnToOtherPlayersOnly) {
  GameMessage m;
  m.type = 50;
  m.side = 1;
  m.payload = payload;
  RelayGameMessage(m, 1, 2);  // not back to the sender, nor to side 2, the bot or us
  EXPECT_EQ(Routes(), (std::vector<std::string>{"player 4"}));
  EXPECT_EQ(link->sent[0].message.side, 1);
  EXPECT_TRUE(hooks.recorded.empty());

  // Only a server relays.
  MultiPlayerManager client{&hooks};
  auto t = std::make_unique<LoopbackTransport>(1);
  LoopbackTransport* clientLink = t.get();
  client.AttachTransport(std::move(t), NetworkRole::Client);
  client.AddSide(true);
  gMultiPlayer = &client;
  RelayGameMessage(m, 0);
  EXPECT_TRUE(clientLink->sent.empty());
  gMultiPlayer = &mp;
}

TEST(GameMessageSendWithoutManager, DoesNothing) {
  MultiPlayerManager* saved = gMultiPlayer;
  gMultiPlayer = nullptr;
  const std::vector<std::uint8_t> payload{1};
  SendGameMessage(1, payload);
  SendGameMessageTo({1}, 1, payload);
  RecordGameMessage(1, payload);
  RelayGameMessage(GameMessage{}, 1);
  gMultiPlayer = saved;
}

}  // namespace

// Each thread keeps a few freed messages of its own; a thread that ends
// hands them to the shared pool, so none is lost.
TEST(GameMessagePool, AnEndingThreadHandsItsMessagesToTheSharedPool) {
  FreePooledGameMessages();
  constexpr std::size_t kMessages = 10;
  std::thread worker([] {
    std::vector<GameMessagePtr> held;
    for (std::size_t i = 0; i < kMessages; ++i) held.push_back(NewGameMessage());
    held.clear();  // into the worker's own cache
  });
  worker.join();
  EXPECT_EQ(FreePooledGameMessages(), kMessages);
  // A message taken here and freed here comes back to this thread.
  GameMessage* first = NewGameMessage().get();
  GameMessagePtr again = NewGameMessage();
  EXPECT_EQ(again.get(), first);
  again->type = 45;
  again.reset();
  EXPECT_EQ(NewGameMessage()->type, 0) << "a reused message starts empty";
}
