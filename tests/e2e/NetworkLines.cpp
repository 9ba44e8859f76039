// Network sessions in the running game ("./run --level DEMO"): the game
// hosts a UDP session on 127.0.0.1 and a peer in this process joins it
// through the same connection code, as a second game would. The peer's
// player takes a raider's side; his walk goes over the wire, the server
// runs it on its copy, confirms it to the peer and ends it for everybody.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "game/GameModes.h"

namespace {

using namespace e2e;

// The peer's view: its own side table's queue, its connection.
struct Peer {
  MultiPlayerManager mp;
  std::unique_ptr<NetTransport> link;
  std::vector<GameMessagePtr> heard;
  void Service() {
    link->Service();
    while (GameMessagePtr m = mp.TakeIncoming()) heard.push_back(std::move(m));
  }
  int Heard(GameMessageKind kind) const {
    int n = 0;
    for (const GameMessagePtr& m : heard) n += IsKind(*m, kind);
    return n;
  }
};

// Frames of the game and the peer's service until `done` (at most `seconds`
// of game time).
template <class F>
bool NetFramesUntil(Game& g, Peer& peer, float seconds, F done) {
  for (int i = 0; i < int(seconds / kFrameSeconds); ++i) {
    g.Frames(1);
    peer.Service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

const Line kNetworkLines[] = {
    {"AJoinedPlayersWalkCrossesTheWireAndRunsOnTheServer",
     [](Game& g) {
       g.Frames(2);
       RestComputerSides(g);
       ZMonster* pike = nullptr;
       const int local = gMultiPlayer->LocalSideIndex();
       for (int s = 0; s < gMultiPlayer->SideCount() && !pike; ++s) {
         if (s == local || !gMultiPlayer->Side(s)) continue;
         for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
           if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value())); a && !a->IsDead()) pike = a;
       }
       ASSERT_NE(pike, nullptr) << "a computer side's soldier";
       // A session starts from a fresh side table (the lobby fills it).
       const std::vector<std::string> hosted = g.Say("dev_host any");
       ASSERT_TRUE(Has(hosted, "network: server port")) << Joined(hosted);
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);

       Peer peer;
       std::string why;
       peer.link = CreateEnetTransport(peer.mp, NetworkRole::Client, {"127.0.0.1", server->port}, &why);
       ASSERT_NE(peer.link, nullptr) << why;
       ASSERT_TRUE(NetFramesUntil(g, peer, 3, [&] { return server->players == 1; })) << "the peer is admitted";
       EXPECT_TRUE(Has(g.Say("dev_netstat"), "players 1"));

       // The match the lobby would start: the raiders' side is the peer's.
       const int peerSide = gMultiPlayer->AddSide(true);
       ASSERT_GE(peerSide, 0);
       gMultiPlayer->AddMember(peerSide, pike);
       ASSERT_EQ(pike->SideIndex, peerSide);
       GameSide* side = gMultiPlayer->Side(peerSide);
       const GameKind kindBefore = GameType();
       side->m_Player.ai = false;
       side->m_Player.playerNumber = 1;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;

       // The peer's proposal: a walk of about two metres, built as an owner
       // builds it.
       const Vec3 from = pike->m_Position;
       const Vec3 to = from + Vec3(2, 0, 0);
       ASSERT_TRUE(pike->m_Queue.QueueMoveTo(to, 0, 0));
       QueuedAction* built = pike->m_Queue.Actions;
       pike->m_Queue.Actions = nullptr;
       const QueuedAction* walk = built;
       while (walk && walk->WType != akStep) walk = walk->next;
       ASSERT_NE(walk, nullptr) << "the move has a step";
       GameMessage add;
       add.type = WireType(GameMessageKind::kActionAdd);
       add.side = pike->SideIndex;
       QueuedAction* proposed = CloneAction(walk);
       proposed->NetId = 40;
       proposed->Origin = from;
       WriteActionSyncPayload(add.payload, pike->GUMID, proposed, proposed->NetId);
       DestroyQueuedAction(proposed, true);
       FreeActionList(&built);
       peer.link->SendToServer(add);

       ASSERT_TRUE(NetFramesUntil(g, peer, 2, [&] { return peer.Heard(GameMessageKind::kActionUpdate) > 0; }))
           << "the server confirms the proposal to its owner";
       ASSERT_TRUE(NetFramesUntil(g, peer, 10, [&] { return peer.Heard(GameMessageKind::kActionRemove) > 0; }))
           << "the server ends the walk for everybody";
       const float moved = Vec3Length(pike->m_Position - from);
       EXPECT_GT(moved, 0.5f) << "the raider walked on the server";
       EXPECT_LT(Vec3Length(pike->m_Position - to), 1.5f);
       const GameMessagePtr* removed = nullptr;
       for (const GameMessagePtr& m : peer.heard)
         if (IsKind(*m, GameMessageKind::kActionRemove)) removed = &m;
       ByteCursor c((*removed)->payload);
       EXPECT_EQ(c.I32(), pike->GUMID);
       EXPECT_EQ(c.U8(), 0);
       EXPECT_EQ(c.I32(), 40);

       for (const char* hook : {"CreateTransport", "SyncPosition", "SyncActionQueue"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook << " answered its default";

       // Back to the game the other suites' lines expect.
       peer.link->Close();
       gMultiPlayer->m_MatchPhase = 0;
       SetGameType(kindBefore);
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
};

SQ_E2E_LINES(NetworkLines, kNetworkLines, "--level", "DEMO");

}  // namespace
