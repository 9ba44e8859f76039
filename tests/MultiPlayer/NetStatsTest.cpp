// The session's traffic figures: by type each way (what the side table
// sends and takes from a connection), and frames by the packets they sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/NetStats.h"

namespace {

GameMessage Message(GameMessageKind kind, std::size_t payload) {
  GameMessage m;
  m.type = WireType(kind);
  m.side = 0;
  m.payload.assign(payload, 0);
  return m;
}

TEST(NetStats, CountsByTypeEachWayAndFramesByPackets) {
  MultiPlayerManager server;
  server.AttachTransport(std::make_unique<LoopbackTransport>(0), NetworkRole::Server);
  ASSERT_EQ(server.AddSide(false), 1);
  server.Side(1)->m_Player.playerNumber = 1;
  TheNetStats().Reset();

  GameMessage chat = Message(GameMessageKind::kChat, 4);
  server.Send(chat, false);
  server.Send(chat, false);
  GameMessage sync = Message(GameMessageKind::kFirstAction, 12);
  server.SendTo(1, sync);
  // From player 1's connection: counted whether taken or refused.
  GameMessage add = Message(GameMessageKind::kActionAdd, 3);
  add.player = 1;
  server.Dispatch(add);
  // This machine's own messages are no traffic.
  GameMessage own = Message(GameMessageKind::kChat, 4);
  server.Dispatch(own);

  const NetStats& st = TheNetStats();
  EXPECT_EQ(st.sent[45].messages, 2);
  EXPECT_EQ(st.sent[45].bytes, 12);
  EXPECT_EQ(st.sent[19].bytes, 14);
  EXPECT_EQ(st.bytesSent, 26);
  EXPECT_EQ(st.received[24].messages, 1);
  EXPECT_EQ(st.bytesReceived, 5);
  EXPECT_EQ(st.TypeLines(true), (std::vector<std::string>{"gmPositionSync 1 msgs 14 B", "gmChat 2 msgs 12 B"}));
  EXPECT_EQ(st.TypeLines(false), (std::vector<std::string>{"gmActionAdd 1 msgs 5 B"}));

  TheNetStats().CountFrame(0);
  TheNetStats().CountFrame(2);
  TheNetStats().CountFrame(2);
  TheNetStats().CountFrame(40);
  EXPECT_EQ(st.packets, 44);
  EXPECT_EQ(st.framesByPackets[0], 1);
  EXPECT_EQ(st.framesByPackets[2], 2);
  EXPECT_EQ(st.framesByPackets[NetStats::kPacketBuckets], 1) << "the last bucket takes the rest";
  EXPECT_EQ(st.HistogramLine().rfind("packets/frame 0:1 1:0 2:2 ", 0), 0u) << st.HistogramLine();
  EXPECT_NE(st.HistogramLine().find(" 16+:1"), std::string::npos);

  TheNetStats().Reset();
  EXPECT_EQ(TheNetStats().bytesSent, 0);
  EXPECT_TRUE(TheNetStats().TypeLines(true).empty());
}

}  // namespace
