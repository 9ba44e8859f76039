/*
 * Tests the manager's table of sides, its message routing, its lock and its save form, with fakes
 * in place of the game and the network. RecordingHooks notes what the manager asks of the game,
 * NotedRoutes notes the messages dispatched, and LoopbackTransport links one manager to another.
 * Sides are addressed by index, and a removal or merge shifts the later ones, so members and
 * attitudes have to move along, while the player number stays with the player. Messages are queued
 * first and reach a receiver when Tick or ProcessQueue runs. Routes, side names and gMultiPlayer
 * outlive a test, so the tests that set them clear or restore them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "support/GameTypeScope.h"
#include "support/TestSupport.h"

namespace {

// Fake actors are plain tokens; the hooks keep their side bytes.
struct RecordingHooks : MultiPlayerHooks {
  // Holds what the manager last wrote for an actor, while sideId below is what a test sets in
  // advance. An actor missing from sideId reads as 0, since the map's index operator adds a zero
  // entry.
  std::map<WorldObject*, int> sideOf;
  std::map<WorldObject*, int> sideId;
  // One list for several hooks, so that a test can check the order of the calls as well as their
  // number.
  std::vector<std::string> calls;
  GameTypeScope gameType;
  void SetActorSide(WorldObject* a, int side) override { sideOf[a] = side; }
  int ActorSideId(WorldObject* a) override { return sideId[a]; }
  // Notes the death and does nothing else: the actor stays on its side, so a removal cannot count
  // on deaths to empty the member list.
  void KillActor(WorldObject*) override { calls.push_back("kill"); }
  void OnSideRemovedFromAi(int side) override { calls.push_back("ai-drop " + std::to_string(side)); }
  void CopyPauseSideSlot(int from, int to) override {
    calls.push_back("pause-slot " + std::to_string(from) + "->" + std::to_string(to));
  }
  void ForgetSidePauseRequests(int side) override { calls.push_back("pause-forget " + std::to_string(side)); }
};

// Receivers of a few types that note what reached them.
std::vector<std::string> g_dispatched;
bool NoteDispatched(const GameMessage& m) {
  // The second number is the sender's player number; a message that a local game queued for itself
  // shows -1.
  g_dispatched.push_back("dispatch " + std::to_string(m.type) + " from " + std::to_string(m.player));
  return true;
}
// Installs the noting receiver for the given types and takes it off again when the scope ends. The
// notes outlive a test, so the constructor clears them first.
struct NotedRoutes {
  explicit NotedRoutes(std::initializer_list<int> types) : types_(types) {
    g_dispatched.clear();
    for (int t : types_) SetGameMessageRoute(t, NoteDispatched);
  }
  ~NotedRoutes() {
    // Sets the routes to null and not to what they were before, so two of these scopes for the
    // same type must not be nested.
    for (int t : types_) SetGameMessageRoute(t, nullptr);
  }
  std::vector<int> types_;
};

// Makes a token address, 16 bytes apart for each number: Actor(1) is 0x1010. No object lies there,
// so the pointer may be compared and used as a map key but never followed.
WorldObject* Actor(int n) { return reinterpret_cast<WorldObject*>(std::uintptr_t(0x1000 + 16 * n)); }

class SideTable : public ::testing::Test {
 protected:
  RecordingHooks hooks;
  // Declared after hooks because it is built with their address; members are destroyed in reverse
  // order, so the hooks also outlive it.
  MultiPlayerManager mp{&hooks};
};

TEST_F(SideTable, StartsWithTheLocalSideAndNeutralNewSides) {
  ASSERT_EQ(mp.SideCount(), 1);
  EXPECT_EQ(mp.LocalSideIndex(), 0);
  EXPECT_EQ(mp.LocalSide()->m_Player.playerNumber, 0);
  // Before sides exist the matrix is all hostile with a zero diagonal.
  EXPECT_EQ(mp.Attitude(5, 6), atHostile);
  EXPECT_EQ(mp.Attitude(6, 6), atAllied);

  // AddSide returns the new side's index, and its argument says whether the computer plays the
  // side.
  EXPECT_EQ(mp.AddSide(true), 1);
  EXPECT_EQ(mp.AddSide(false), 2);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(mp.Attitude(a, b), a == b ? atAllied : atNeutral) << a << "," << b;
  // Only counted sides take player numbers.
  EXPECT_EQ(mp.Side(1)->m_Player.playerNumber, 1);
  EXPECT_TRUE(mp.Side(1)->m_Player.ai);
  EXPECT_EQ(mp.Side(2)->m_Player.playerNumber, kNoPlayer);
}

// A computer side added after players joined takes a number none of them
// holds: the player list names each side by its number.
TEST_F(SideTable, AComputerSideTakesANumberNoPlayerHolds) {
  // The computer side takes the lowest free number above the host's 0: 2 when 1 is taken, 3 when 1
  // and 2 are taken in either order, and 1 when only 3 is taken.
  const struct {
    const char* what;
    std::vector<int> joined;  // numbers the connection gave joining players
    int expected;
  } kCases[] = {
      {"player 1 joined", {1}, 2},
      {"players 1 and 2 joined", {2, 1}, 3},
      {"player 3 joined, 1 is free", {3}, 1},
  };
  for (const auto& c : kCases) {
    MultiPlayerManager m{&hooks};
    // AddSide(false) leaves the side without a player number, so the test writes in the one the
    // connection would give.
    for (int n : c.joined) m.Side(m.AddSide(false))->m_Player.playerNumber = n;
    const int bot = m.AddSide(true);
    EXPECT_EQ(m.Side(bot)->m_Player.playerNumber, c.expected) << c.what;
    std::vector<std::uint8_t> list;
    m.WritePlayerList(list);
    MultiPlayerManager client{&hooks};
    // ApplyPlayerList refuses a list that does not name this machine's player, so the client takes
    // the number of the first one who joined.
    client.LocalSide()->m_Player.playerNumber = c.joined.front();
    EXPECT_TRUE(client.ApplyPlayerList(list.data(), list.size())) << c.what;
  }
}

TEST_F(SideTable, SeventeenthSideIsRefused) {
  // Side 0 exists from the start, so the loop begins at 1 and each index returned equals i.
  for (int i = 1; i < kMaxSides; ++i) ASSERT_EQ(mp.AddSide(true), i);
  EXPECT_EQ(mp.AddSide(true), -1);
  EXPECT_EQ(mp.SideCount(), kMaxSides);
}

TEST_F(SideTable, RemovingASideMovesLaterSidesWithAttitudesAndMembers) {
  mp.AddSide(true);
  mp.AddSide(true);
  // With side 1 gone, the attitude of 0 to 2 is read as 0 to 1, and that of 2 to 0 as 1 to 0. The
  // hostility of 2 to 1 has to vanish: if the row moved without its column, it would land on the
  // new side 1's own diagonal, which is checked to be allied.
  mp.SetAttitude(0, 2, atHostile);
  mp.SetAttitude(2, 0, atAllied);
  mp.SetAttitude(2, 1, atHostile);
  mp.AddMember(2, Actor(1));
  mp.AddMember(1, Actor(2));
  // RemoveSide returns the number of sides left; a refused index gives the same count unchanged.
  EXPECT_EQ(mp.RemoveSide(1), 2);
  ASSERT_EQ(mp.Side(1)->Index(), 1);
  EXPECT_TRUE(mp.Side(1)->HasMember(Actor(1)));
  EXPECT_EQ(hooks.sideOf[Actor(1)], 1);
  EXPECT_EQ(mp.Attitude(0, 1), atHostile);
  EXPECT_EQ(mp.Attitude(1, 0), atAllied);
  EXPECT_EQ(mp.Attitude(1, 1), atAllied);
  // The order counts here: the AI drops the side before the pause slot of side 2 is copied down to
  // slot 1.
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"ai-drop 1", "pause-slot 2->1"}));
  // Outside a running multiplayer match members are not killed; bad indices are refused.
  EXPECT_EQ(mp.RemoveSide(7), 2);
  EXPECT_EQ(mp.RemoveSide(-1), 2);
}

TEST_F(SideTable, RemovingASideInAMatchKillsItsMembers) {
  SetGameType(GameKind::Multiplayer);
  // The test before this one does not start a match and sees no kill; here the game kind and the
  // phase together make the removal kill.
  mp.m_MatchPhase = 2;
  mp.AddSide(true);
  mp.AddMember(1, Actor(1));
  mp.AddMember(1, Actor(2));
  mp.RemoveSide(1);  // the fake death leaves the actors on the list: still ends
  EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "kill"), 2);
  EXPECT_EQ(mp.SideCount(), 1);
}

TEST_F(SideTable, MergeKeepsTheAttitudesOfTheRemainingSides) {
  mp.AddSide(true);  // 1
  mp.AddSide(true);  // 2
  mp.AddSide(true);  // 3
  // 1 and 2 are allies with the same view of everyone; 3 differs.
  for (int s : {1, 2}) {
    mp.SetAttitude(s, 0, atHostile);
    mp.SetAttitude(0, s, atHostile);
    mp.SetAttitude(s, 3, atNeutral);
  }
  mp.SetAttitude(1, 2, atAllied);
  mp.SetAttitude(2, 1, atAllied);
  mp.SetAttitude(3, 0, atAllied);
  // Side 2 is merged into the lower side 1, so this actor must turn up there with his side byte
  // rewritten.
  mp.AddMember(2, Actor(5));
  mp.MergeSidesWithSameAttitudes();
  ASSERT_EQ(mp.SideCount(), 3);
  EXPECT_TRUE(mp.Side(1)->HasMember(Actor(5)));
  EXPECT_EQ(hooks.sideOf[Actor(5)], 1);
  EXPECT_EQ(mp.Attitude(1, 0), atHostile);
  EXPECT_EQ(mp.Attitude(0, 1), atHostile);
  // Former side 3 is now side 2 and keeps its row.
  EXPECT_EQ(mp.Attitude(2, 0), atAllied);
  // This was the attitude of side 1 to side 3, which has moved down to index 2.
  EXPECT_EQ(mp.Attitude(1, 2), atNeutral);
}

TEST_F(SideTable, CountHostileActorsCountsOnlyHostileSides) {
  mp.AddSide(true);
  mp.AddSide(true);
  // Attitudes have a direction, and only this one is set. The count for side 0 finds the two
  // actors of side 1, while the count for side 1 finds none, because side 0 is still neutral to
  // it.
  mp.SetAttitude(1, 0, atHostile);
  mp.AddMember(0, Actor(1));
  mp.AddMember(1, Actor(2));
  mp.AddMember(1, Actor(3));
  mp.AddMember(2, Actor(4));  // neutral
  EXPECT_EQ(mp.CountHostileActors(0), 2);
  EXPECT_EQ(mp.CountHostileActors(1), 0);
}

TEST_F(SideTable, AssignToSidePutsThePlayersActorsOnTheLocalSide) {
  // The side id decides: kPlayerSideId leads to the local side, and the other actors, whose id
  // reads as 0 here, go to side 1.
  hooks.sideId[Actor(1)] = kPlayerSideId;
  EXPECT_EQ(mp.AssignToSide(Actor(1)), 0);
  EXPECT_EQ(mp.AssignToSide(Actor(2)), 1);  // side 1 is made on demand
  EXPECT_EQ(mp.SideCount(), 2);
  EXPECT_EQ(mp.AssignToSide(Actor(3)), 1);
  EXPECT_EQ(mp.Side(1)->MemberCount(), 2);
}

TEST_F(SideTable, PlayerNamesAreCutToTheirField) {
  PlayerRecord r;
  r.SetName(std::string(100, 'x'));
  EXPECT_EQ(r.name.size(), std::size_t(kPlayerNameLength));
}

// Players the server admits get sides by their numbers; a leaver's pause
// requests go while his slot is still his, and the player list of the
// table reads as every end reads it.
TEST_F(SideTable, PlayersComeAndGoByTheirNumbers) {
  // The index and the number are separate: number 3 sits at index 1 and number 5 at index 2.
  EXPECT_EQ(mp.AddPlayerSide(3, "Bob"), 1);
  EXPECT_EQ(mp.AddPlayerSide(5, "Eve"), 2);
  const struct {
    // The refused numbers must add no side either, which the count of 3 in the player list
    // confirms further down.
    int number;
    const char* why;
  } kRefused[] = {{3, "taken"}, {0, "the host's"}, {kNoPlayer, "no player"}, {256, "not a byte"}, {-1, "negative"}};
  for (const auto& c : kRefused) EXPECT_EQ(mp.AddPlayerSide(c.number, "X"), -1) << c.why;
  const GameSide* bob = mp.Side(1);
  EXPECT_FALSE(bob->m_Player.ai);
  EXPECT_EQ(bob->m_Player.playerId, 3);
  EXPECT_EQ(bob->m_Player.name, "Bob");

  GameMessage list;
  list.type = WireType(GameMessageKind::kSidesChanged);
  list.side = 0;
  mp.WritePlayerList(list.payload);
  // Null means that the form check has no objection; the source is given as the server, since that
  // is where a client gets its list.
  EXPECT_EQ(CheckGameMessageForm(list, MessageSource::kFromServer, mp.Limits()), nullptr);
  EXPECT_EQ(list.payload[0], 3);  // sides

  // Cleared so that the first entry below is the first call the removal itself makes.
  hooks.calls.clear();
  EXPECT_EQ(mp.RemovePlayerSide(3), 1);
  ASSERT_GE(hooks.calls.size(), 2u);
  // Once Bob's side is gone, index 1 belongs to Eve, so the same call made later would forget her
  // requests and not his.
  EXPECT_EQ(hooks.calls.front(), "pause-forget 1");
  EXPECT_EQ(mp.SideCount(), 2);
  EXPECT_EQ(mp.Side(1)->m_Player.name, "Eve");
  EXPECT_EQ(mp.RemovePlayerSide(3), kNoSide) << "gone already";
  EXPECT_EQ(mp.RemovePlayerSide(0), kNoSide) << "the local side never leaves";
}

// A client's table follows the server's list: the departed go, the rest
// take their places (with their members), the new arrive; a list that does
// not name this machine's player, or does not read, changes nothing.
TEST_F(SideTable, AClientsTableFollowsThePlayerList) {
  MultiPlayerManager server;
  server.Side(0)->m_Player.SetName("Host");
  ASSERT_EQ(server.AddPlayerSide(3, "Bob"), 1);
  ASSERT_EQ(server.AddPlayerSide(5, "Eve"), 2);
  // This client is number 5, which the server's list holds at index 2, so its local side has to
  // move from 0 to 2 and take its member along.
  mp.LocalSide()->m_Player.playerNumber = 5;
  mp.LocalSide()->m_Player.SetName("Eve");
  mp.AddMember(0, Actor(1));
  // Number 9 is not in the server's list, so this side plays the one who has left.
  const int gone = mp.AddSide(false);
  mp.Side(gone)->m_Player.playerNumber = 9;
  std::vector<std::uint8_t> list;
  server.WritePlayerList(list);

  ASSERT_TRUE(mp.ApplyPlayerList(list.data(), list.size()));
  ASSERT_EQ(mp.SideCount(), 3);
  const char* names[] = {"Host", "Bob", "Eve"};
  const int numbers[] = {0, 3, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mp.Side(i)->m_Player.name, names[i]) << i;
    EXPECT_EQ(mp.Side(i)->m_Player.playerNumber, numbers[i]) << i;
  }
  EXPECT_EQ(mp.LocalSideIndex(), 2);
  EXPECT_TRUE(mp.Side(2)->HasMember(Actor(1)));
  EXPECT_EQ(hooks.sideOf[Actor(1)], 2) << "the member's side byte moved with it";
  EXPECT_EQ(mp.FindSideByPlayer(9), kNoSide);

  MultiPlayerManager stranger;
  stranger.LocalSide()->m_Player.playerNumber = 7;
  // Twelve bytes end inside the list, whose three names alone take ten, so the reader runs out in
  // the middle.
  std::vector<std::uint8_t> cut(list.begin(), list.begin() + 12);
  const struct {
    const char* what;
    MultiPlayerManager* table;
    std::vector<std::uint8_t> bytes;
  } kIgnored[] = {{"not ours", &stranger, list}, {"cut short", &mp, cut}, {"empty", &mp, {}}};
  for (const auto& c : kIgnored) {
    // By now mp holds the three sides of the applied list and the stranger only its own, so the
    // count is taken for each table.
    const int before = c.table->SideCount();
    EXPECT_FALSE(c.table->ApplyPlayerList(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(c.table->SideCount(), before) << c.what;
  }
}

TEST(SideNames, PicksFreeNamesFirst) {
  SeedRandom(7);
  LoadSideNameTable({"Alpha", "Bravo"});
  std::string a, b, c;
  int sa = PickSideName(a), sb = PickSideName(b);
  EXPECT_NE(a, b);
  // Two draws have used up both names, so the one released here is the only free one, and c must
  // equal a whichever name came first.
  ReleaseSideName(sa);
  PickSideName(c);
  EXPECT_EQ(c, a);
  ReleaseSideName(sb);
  // The name table is not part of a manager, so it is emptied here to keep these names out of
  // later tests.
  LoadSideNameTable({});
}

TEST(NetworkErrors, MapsCodesToTheirStrings) {
  EXPECT_EQ(NetworkErrorStringId(0), 606);
  EXPECT_EQ(NetworkErrorStringId(kNetFail), 633);
  EXPECT_EQ(NetworkErrorStringId(HRESULT(0x80158630u)), 643);
  // A code without a string of its own falls back to 645.
  EXPECT_EQ(NetworkErrorStringId(HRESULT(0x12345678)), 645);
}

TEST(GameLock, IsRecursiveAndKeepsOtherThreadsOutUntilFullyReleased) {
  MultiPlayerManager mp;
  mp.Lock();
  mp.Lock();
  EXPECT_EQ(mp.LockDepth(), 2);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    mp.Lock();
    entered = true;
    // The depth belongs to the present holder: both levels of the first thread are gone, so this
    // thread starts again at 1.
    EXPECT_EQ(mp.LockDepth(), 1);
    mp.Unlock();
  });
  // One level released: the other thread still waits.
  EXPECT_TRUE(mp.ReleaseLockOnce());
  // The pause gives a faulty lock time to let the other thread in. With a working lock the check
  // below holds however slow the machine is.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  mp.Unlock();
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(mp.LockDepth(), 0);
  // Releasing without holding is refused, not a crash.
  EXPECT_FALSE(mp.ReleaseLockOnce());
  // An Unlock without a matching Lock must not take the depth below zero.
  mp.Unlock();
  EXPECT_EQ(mp.LockDepth(), 0);
}

TEST(GameLock, ReleaseOnceLetsAWaitingThreadRunAndRetakes) {
  MultiPlayerManager mp;
  mp.Lock();
  std::atomic<int> stage{0};
  std::thread handler([&] {
    // Set before the lock is asked for, so the main thread knows that the handler is running.
    // Whether it already waits does not matter, as it gets in once the lock is released.
    stage = 1;
    mp.Lock();  // a network handler queues under the lock
    mp.QueueIncoming(MakeGameMessage(16));
    stage = 2;
    mp.Unlock();
  });
  while (stage.load() == 0) std::this_thread::yield();
  // The handler needs the lock to reach stage 2, so without this release the loop below would
  // never end.
  ASSERT_TRUE(mp.ReleaseLockOnce());
  while (stage.load() != 2) std::this_thread::yield();
  mp.Lock();
  // Joining with the lock held cannot hang, because the main thread could retake the lock only
  // after the handler's Unlock.
  handler.join();
  EXPECT_EQ(mp.IncomingCount(), 1u);
  EXPECT_TRUE(mp.HoldsLock());
  mp.Unlock();
}

TEST(Routing, LocalGameAndLocalSideQueueForThemselves) {
  RecordingHooks hooks;
  NotedRoutes routes{19};
  MultiPlayerManager mp{&hooks};
  mp.SetNetworkMode(NetworkRole::Local);
  mp.SendTo(0, *MakeGameMessage(19));
  EXPECT_EQ(mp.IncomingCount(), 1u);
  mp.SendTo(9, *MakeGameMessage(19));  // no such side: dropped
  EXPECT_EQ(mp.IncomingCount(), 1u);
  mp.Tick(0.016f);
  // The message waited in the queue until Tick, and it was dispatched once.
  EXPECT_EQ(g_dispatched, (std::vector<std::string>{"dispatch 19 from -1"}));
  EXPECT_EQ(mp.IncomingCount(), 0u);
}

TEST(Routing, ClientSendsToServerAndRelaysToOtherSides) {
  RecordingHooks serverHooks, clientHooks;
  NotedRoutes routes{19, 23, 45};
  MultiPlayerManager server{&serverHooks}, client{&clientHooks};
  auto st = std::make_unique<LoopbackTransport>(0);
  auto ct = std::make_unique<LoopbackTransport>(1);
  // Each end is told of the other: the server reaches the client as player 1, and the client has
  // one link to the server.
  st->ConnectClient(1, &client);
  ct->ConnectServer(&server);
  // The transports are moved into the managers below, which own them from then on; these plain
  // pointers stay behind to read what was sent.
  LoopbackTransport* clientLink = ct.get();
  LoopbackTransport* serverLink = st.get();
  server.AttachTransport(std::move(st), NetworkRole::Server);
  client.AttachTransport(std::move(ct), NetworkRole::Client);
  // The server's table: itself, player 1 (the client) and player 2.
  for (int player : {1, 2}) server.Side(server.AddSide(false))->m_Player.playerNumber = player;
  client.AddSide(true);
  client.AddSide(true);

  GameMessagePtr m = MakeGameMessage(GameMessageKind::kPauseRequest);
  m->payload = {1, 1};
  // The true asks for a copy in the sender's own queue as well, which is why both counts below are
  // 1.
  client.Send(*m, true);
  ASSERT_EQ(server.IncomingCount(), 1u);
  EXPECT_EQ(client.IncomingCount(), 1u);  // the local copy

  client.SendTo(0, *MakeGameMessage(19));  // its own side: local queue
  EXPECT_EQ(client.IncomingCount(), 2u);
  GameMessagePtr chat = MakeGameMessage(GameMessageKind::kChat);
  chat->payload = {'h', 'i', 0, 0};
  client.SendTo(2, *chat);                 // another side: relayed
  client.SendTo(2, *MakeGameMessage(19));  // relayed, but only the server sends it
  // The three are the pause request and the two relayed messages; the one for the client's own
  // side never reached the transport.
  ASSERT_EQ(clientLink->sent.size(), 3u);
  EXPECT_EQ(clientLink->sent[0].route, "server");
  EXPECT_EQ(clientLink->sent[0].message.side, 0);  // stamped with the local side
  EXPECT_EQ(clientLink->sent[1].route, "relay 2");
  // The server sees the connection's player number on what arrives, passes
  // the chat on to player 2 and refuses the position sync from a client.
  server.ProcessQueue();
  // Type 45 has a receiver here too, but the chat is addressed to player 2, so the server passes
  // it on without dispatching it.
  EXPECT_EQ(g_dispatched, (std::vector<std::string>{"dispatch 23 from 1"}));
  ASSERT_EQ(serverLink->sent.size(), 1u);
  EXPECT_EQ(serverLink->sent[0].route, "player 2");
  EXPECT_EQ(serverLink->sent[0].message.type, 45);
  // The client stamped its own index, 0, on the message. On the server that player is side 1, so
  // the stamp is rewritten before the chat goes on.
  EXPECT_EQ(serverLink->sent[0].message.side, 1);  // the sender's side on the server

  // Closing also drops the two messages that still wait in the client's queue, and the table
  // returns to the local side alone.
  client.CloseSession();
  EXPECT_EQ(client.NetworkMode(), NetworkRole::None);
  EXPECT_EQ(client.SideCount(), 1);
  EXPECT_EQ(client.IncomingCount(), 0u);
}

TEST(Routing, NetworkModesWithoutANetworkFail) {
  MultiPlayerManager mp;
  // The client role needs a transport, and none is attached. The failed attempts leave the manager
  // usable, since the local mode still works afterwards.
  EXPECT_EQ(mp.SetNetworkMode(NetworkRole::Client), kNetFail);
  EXPECT_EQ(mp.SetNetworkMode(NetworkRole(7)), kNetFail);  // a number read from outside
  EXPECT_EQ(mp.SetNetworkMode(NetworkRole::Local), kNetOk);
  EXPECT_EQ(mp.NetworkMode(), NetworkRole::Local);
}

// "Is this a network game" has one answer, the side table's role, and the
// game type does not change it: a match on one machine is no session.
TEST(Routing, TheNetworkQuestionsAskTheSideTablesRole) {
  // The loop points the global at managers of its own, so the earlier value is kept and put back
  // at the end.
  MultiPlayerManager* saved = gMultiPlayer;
  struct Case {
    const char* what;
    bool manager;
    NetworkRole role;
    GameKind game;
    bool session, server, client;
  };
  const Case kCases[] = {
      {"no side table", false, NetworkRole::None, GameKind::Multiplayer, false, false, false},
      {"a campaign", true, NetworkRole::None, GameKind::Campaign, false, false, false},
      {"a match on one machine", true, NetworkRole::Local, GameKind::Multiplayer, false, false, false},
      {"the server", true, NetworkRole::Server, GameKind::Multiplayer, true, true, false},
      {"a client", true, NetworkRole::Client, GameKind::Multiplayer, true, false, true},
  };
  for (const Case& c : kCases) {
    GameTypeScope type{c.game};
    MultiPlayerManager mp;
    // The local role is set directly, while the two network roles come in with a transport,
    // because SetNetworkMode fails without one.
    if (c.role == NetworkRole::Local) ASSERT_EQ(mp.SetNetworkMode(NetworkRole::Local), kNetOk);
    if (c.role == NetworkRole::Server || c.role == NetworkRole::Client)
      mp.AttachTransport(std::make_unique<LoopbackTransport>(0), c.role);
    gMultiPlayer = c.manager ? &mp : nullptr;
    EXPECT_EQ(CurrentNetworkRole(), c.manager ? c.role : NetworkRole::None) << c.what;
    EXPECT_EQ(IsNetworkSession(), c.session) << c.what;
    EXPECT_EQ(IsNetworkServer(), c.server) << c.what;
    EXPECT_EQ(IsNetworkClient(), c.client) << c.what;
    // This question follows the game kind alone, so it is true for a match on one machine, where
    // IsNetworkSession is false.
    EXPECT_EQ(IsMultiplayerGame(), c.game == GameKind::Multiplayer) << c.what;
  }
  gMultiPlayer = saved;
}

}  // namespace

namespace {

class SideSave : public sqtest::TempFolderTest {};

TEST_F(SideSave, RoundTripKeepsSidesPlayersAndAttitudes) {
  {
    MultiPlayerManager mp;
    mp.AddSide(true);
    mp.AddSide(true);
    // Double quotes enclose a name in the saved text, so those inside it come back as single
    // quotes, as the check after loading shows.
    mp.LocalSide()->m_Player.SetName("Local \"hero\"");
    mp.SetAttitude(1, 2, atHostile);
    mp.SetAttitude(2, 0, atAllied);
    // Writer and manager both end with this block, so what is loaded below can come only from the
    // file.
    TextWriter w("sides.txt", false);
    ASSERT_TRUE(mp.Save(w));
    ASSERT_TRUE(w.Close());
  }
  MultiPlayerManager loaded;
  TextReader r("sides.txt", false);
  ASSERT_TRUE(loaded.Load(r));
  ASSERT_EQ(loaded.SideCount(), 3);
  EXPECT_EQ(loaded.LocalSideIndex(), 0);
  EXPECT_EQ(loaded.Side(2)->m_Player.playerNumber, 2);
  EXPECT_TRUE(loaded.Side(1)->m_Player.ai);
  EXPECT_EQ(loaded.LocalSide()->m_Player.name, "Local 'hero'");
  EXPECT_EQ(loaded.Attitude(1, 2), atHostile);
  EXPECT_EQ(loaded.Attitude(2, 0), atAllied);
  EXPECT_EQ(loaded.Attitude(0, 1), atNeutral);
  // The numbers 0, 1 and 2 are held by loaded sides, so a new computer side has to get 3; a load
  // that lost them would give out a number twice.
  EXPECT_EQ(loaded.AddSide(true), 3);
  EXPECT_EQ(loaded.Side(3)->m_Player.playerNumber, 3);
}

TEST_F(SideSave, BadCountsIndicesAndAttitudesAreRefused) {
  const std::string record = "ManID 0 PlayerName \"A\" AI 0 Type 0 AssignedToRole 0 ";
  // Writes the whole 16 by 16 table with the given value at index 5. With one side in use that
  // entry concerns a side that does not exist, so a bad value is refused there too.
  auto matrix = [](int bad) {
    std::string m = "AttitudeMatrix ";
    for (int i = 0; i < 256; ++i) m += std::to_string(i == 5 ? bad : 1) + " ";
    return m;
  };
  // The cases spoil, in order, the side count from above and below, the local side's index, an
  // attitude and a player number. The last one loads, so the loop expects success for index 5
  // alone.
  const std::string cases[] = {
      "NumSides 17 " + record,
      "NumSides -1 ",
      "NumSides 1 " + record + "PlayerSideIndex 3 " + matrix(1),
      "NumSides 1 " + record + "PlayerSideIndex 0 " + matrix(7),
      "NumSides 1 ManID 900 PlayerName \"A\" AI 0 Type 0 AssignedToRole 0 PlayerSideIndex 0 " + matrix(1),
      "NumSides 1 " + record + "PlayerSideIndex 0 AttitudeMatrix 1 1",  // cut short: zeros are fine
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sqtest::WriteFile("bad.txt", cases[i]);
    MultiPlayerManager mp;
    // A second side, so that each load meets a table that is already in use.
    mp.AddSide(true);
    TextReader r("bad.txt", false);
    EXPECT_EQ(mp.Load(r), i == 5) << cases[i].substr(0, 40);
    // Refused or not, a load must leave at least one side and a local side, since the rest of the
    // manager works on them.
    EXPECT_GE(mp.SideCount(), 1);
    EXPECT_NE(mp.LocalSide(), nullptr);
  }
}

}  // namespace
