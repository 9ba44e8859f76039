// Walkers in each other's way on the baked test level: stopping, waiting,
// re-planning around a standing actor, asking it to step aside, and two
// soldiers passing in the narrow lane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseFixture.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/Routes.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "items/Item.h"

namespace {

using sensetest::SenseWorld;

constexpr float kFrame = 1.0f / 60;

struct Blocking : ::testing::Test {
  SenseWorld w;
  int bots = 0;
  void SetUp() override {
    w.Level();
    bots = w.AddSide(false, atAllied);
    w.actors.mp.Side(bots)->m_Player.ai = true;
  }
  void TearDown() override {
    for (ZMonster* a : w.actors.actors) {
      FreeActionList(&a->m_Queue.Actions);
      FreeBlockingLists(a);
    }
  }
  void Frames(int n, std::initializer_list<ZMonster*> actors) {
    for (int i = 0; i < n; ++i)
      for (ZMonster* a : actors) a->Update(kFrame, kFrame);
  }
  // A case's pair out of the way of the next: no actions, dead, hidden, far off.
  static void PutAside(ZMonster* a, ZMonster* b) {
    for (ZMonster* m : {a, b}) {
      FreeActionList(&m->m_Queue.Actions);
      m->BodyInfo.PH = 0;
      m->WorldObject::SetVisible(false);
    }
    SenseWorld::Place(a, {20, 0, 20});
    SenseWorld::Place(b, {22, 0, 22});
  }
  static bool Arrived(const ZMonster* a, const Vec3& p) {
    return !a->m_Queue.Actions && std::hypot(a->m_Position.x - p.x, a->m_Position.z - p.z) < 0.1f;
  }
};

TEST_F(Blocking, RouteCostOfThreeLegsStopsAtTheFirstImpossibleOne) {
  BoundBox box({-0.3f, 0.2f, -0.3f}, {0.3f, 1.8f, 0.3f});
  const Vec3 a{-10, 0, -8}, b{-10, 0, -6}, c{-9, 0, -6}, d{-9, 0, -4};
  const float sum = RouteSegmentCost(a, b, box) + RouteSegmentCost(b, c, box) + RouteSegmentCost(c, d, box);
  EXPECT_FLOAT_EQ(RouteCostThreeLegs(a, b, c, d, box), sum);
  // Through the yard wall.
  EXPECT_FLOAT_EQ(RouteCostThreeLegs(a, {0, 0, 8}, {0, 0, 12}, d, box), 1000000.0f);
}

TEST_F(Blocking, TheBlockerFoundIsAtTheEndOfTheStepAndNotHandled) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -4.9f});
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4.5f});
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), b);
  // Behind the step: not in the way.
  EXPECT_EQ(FindBlockingActor(b, {-10, 0, -4.6f}), nullptr);
  ListAddUnique(a->m_Path.HandlingBlocker, b);
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), nullptr);
  FreeActorLinks(a->m_Path.HandlingBlocker);
  b->BodyInfo.PH = 0;
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), nullptr);
}

TEST_F(Blocking, AMemberOnALadderTheLevelDoesNotHaveBlocksWhereHeStands) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -4.9f});
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4.5f});
  CollisionWorld* level = CurrentCollisionWorld();
  ASSERT_NE(level, nullptr);
  for (int id : {-1, -7, int(level->m_Ladders.size()), 100000}) {
    b->m_Path.OnLadderID = id;
    EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), b) << "ladder id " << id;
  }
  b->m_Path.OnLadderID = -1;
}

// The player's walker whose walk ends right at a standing friend stops.
TEST_F(Blocking, APlayersWalkerEndingAtAFriendStops) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, -4}, 0, 1));
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4.2f});
  Frames(300, {a, b});
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_LT(a->m_Position.z, -4.6f);
  EXPECT_NEAR(b->m_Position.z, -4.2f, 1e-4f);
}

// A walker another machine owns (here a client's copy of a peer's soldier)
// does not walk through a friend standing at the end of his walk: he waits
// there, as his owner's copy does, for the owner's word. Without it he goes
// on after a while rather than stand for good.
TEST_F(Blocking, AWalkerOwnedElsewhereWaitsAtAFriendForHisOwnersWord) {
  struct Case {
    const char* what;
    bool ownerCancels;  // the owner's word comes: the walk is called off
  };
  const Case cases[] = {{"the owner calls the walk off", true}, {"no word comes", false}};
  const int peers = w.AddSide(false, atAllied);
  for (const Case& c : cases) {
    w.actors.SetNetworkMode(NetworkRole::Client);
    ZMonster* a = w.Make("Pike", peers, {-10, 0, -8});
    ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, 2}, 0, 1)) << c.what;
    // A copy waits for its owner's word on a turn: the walk starts facing its way.
    while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akStep) a->m_Queue.PopAction();
    ASSERT_NE(a->m_Queue.Actions, nullptr) << c.what;
    // The friend steps onto the leg after it was planned.
    const Vec3 from = a->m_Queue.Actions->Origin, to = a->m_Queue.Actions->Destination;
    ASSERT_GT(Vec3Length(to - from), 2.5f) << c.what;
    const Vec3 there = from + Vec3Normalize(to - from) * 2.0f;
    ZMonster* b = w.Make("Quist", peers, there);
    // Half pace (his owner leads): up to the friend, short of the end of the wait.
    Frames(300, {a, b});
    const float gap = Vec3Length(b->m_Position - a->m_Position);
    EXPECT_NE(a->m_Queue.Actions, nullptr) << c.what << ": he waits with his walk";
    EXPECT_LT(Vec3Length(a->m_Position - from), 1.9f) << c.what << ": he stops short of the friend";
    EXPECT_GT(Vec3Length(a->m_Position - from), 0.5f) << c.what << ": he walked";
    if (c.ownerCancels) a->m_Queue.ClearActions(true);
    Frames(600, {a, b});
    if (c.ownerCancels) {
      EXPECT_EQ(a->m_Queue.Actions, nullptr) << c.what;
      EXPECT_NEAR(Vec3Length(b->m_Position - a->m_Position), gap, 1e-3f) << c.what;
    } else {
      EXPECT_GT(Vec3Length(a->m_Position - from), 2.5f) << c.what << ": he walks on through";
    }
    EXPECT_NEAR(Vec3Length(b->m_Position - there), 0, 1e-4f) << c.what << ": the friend is not asked aside";
    w.actors.SetNetworkMode(NetworkRole::None);
    PutAside(a, b);
  }
}

// A player's two soldiers sent to one spot, seen from the server: the first
// stands there, the second meets him on the way. His owner stops him short
// and calls the walk off; the server's copy, still holding the walk, hears
// that word and tells every machine the place it stopped him at, so both
// machines end with him where the server has him, short of his friend.
// (A copy that walked on through ended its walk inside the friend, and the
// owner's call then found nothing left to tell.)
TEST_F(Blocking, TheServerTellsWhereItsCopyStoppedAPlayersWalkerAtAFriend) {
  auto transport = std::make_unique<LoopbackTransport>(0);
  LoopbackTransport* wire = transport.get();
  w.actors.mp.AttachTransport(std::move(transport), NetworkRole::Server);
  const int player = w.AddSide(false, atAllied);
  w.actors.mp.Side(player)->m_Player.playerNumber = 2;
  w.actors.mp.Side(player)->m_Player.ai = false;
  const Vec3 spot{-10, 0, -5};
  ZMonster* flint = w.Make("Flint", player, spot);
  ZMonster* slate = w.Make("Slate", player, {-10, 0, -8});
  // The owner's walk leg to the spot, as his proposal brings it.
  constexpr int walk = 77;
  QueuedAction* leg = NewQueuedAction(ActionKind::akStep);
  leg->Origin = slate->m_Position;
  leg->Destination = spot;
  leg->Time = leg->InitTime = 3.0f;
  leg->NetId = walk;
  std::vector<std::uint8_t> add;
  WriteActionSyncPayload(add, slate->GUMID, leg, walk);
  DestroyQueuedAction(leg, true);
  ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionAdd), add.data(), add.size(),
                                     MessageSender{false, player}));
  ASSERT_NE(slate->m_Queue.Actions, nullptr);
  // Arrivals in this order: the copy walks until he stands at his friend (or
  // his walk is over), then the owner's cancel comes.
  for (int i = 0; i < 600 && slate->m_Queue.Actions && slate->m_Path.HeldForOwner < 0.5f; ++i)
    Frames(1, {slate, flint});
  std::vector<std::uint8_t> cancel;
  WriteActionSyncPayload(cancel, slate->GUMID, nullptr, walk);
  ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionCancel), cancel.data(), cancel.size(),
                                     MessageSender{false, player}));
  const LoopbackTransport::Sent* place = nullptr;
  for (const LoopbackTransport::Sent& sent : wire->sent)
    if (IsKind(sent.message, GameMessageKind::kActorPlace)) place = &sent;
  ASSERT_NE(place, nullptr) << "the server told nobody where he stands";
  ByteCursor c(place->message.payload);
  EXPECT_EQ(c.I32(), slate->GUMID);
  const Vec3 told = c.V3();
  EXPECT_NEAR(Vec3Length(told - slate->m_Position), 0, 1e-4f) << "the place told is the server's";
  EXPECT_GT(std::hypot(told.x - flint->m_Position.x, told.z - flint->m_Position.z), 0.35f)
      << "he was told to stand inside his friend";
  EXPECT_NEAR(Vec3Length(flint->m_Position - spot), 0, 1e-4f) << "the friend is not asked aside";
  w.actors.SetNetworkMode(NetworkRole::None);
}

// The same seen from the server while the owner's machine stalls: the copy
// waits at the friend for the owner's word, then walks on through. When the
// word (the owner stopped there and called the walk off) comes late, the
// copy goes back to where it waited and every machine is told that place,
// whether the copy's walk still went on or was over.
TEST_F(Blocking, AnOwnersLateWordPutsTheServersCopyWhereItWaited) {
  struct Case {
    const char* what;
    float beyond;  // how far past the friend the walk goes on
    bool over;     // the copy's walk has ended when the word comes
  };
  const Case cases[] = {{"the copy still walks on", 4.0f, false}, {"the copy's walk is over", 0.0f, true}};
  auto transport = std::make_unique<LoopbackTransport>(0);
  LoopbackTransport* wire = transport.get();
  w.actors.mp.AttachTransport(std::move(transport), NetworkRole::Server);
  const int player = w.AddSide(false, atAllied);
  w.actors.mp.Side(player)->m_Player.playerNumber = 2;
  w.actors.mp.Side(player)->m_Player.ai = false;
  int walk = 77;
  for (const Case& c : cases) {
    const Vec3 spot{-10, 0, -5};
    ZMonster* flint = w.Make("Flint", player, spot);
    ZMonster* slate = w.Make("Slate", player, {-10, 0, -8});
    QueuedAction* leg = NewQueuedAction(ActionKind::akStep);
    leg->Origin = slate->m_Position;
    leg->Destination = spot + Vec3{0, 0, c.beyond};
    leg->Time = leg->InitTime = 3.0f + c.beyond;
    leg->NetId = ++walk;
    std::vector<std::uint8_t> add;
    WriteActionSyncPayload(add, slate->GUMID, leg, walk);
    DestroyQueuedAction(leg, true);
    ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionAdd), add.data(), add.size(),
                                       MessageSender{false, player}))
        << c.what;
    // No word comes for a long while: he waits, then walks on through.
    bool waited = false;
    Vec3 waitedAt{};
    for (int i = 0; i < 1200; ++i) {
      Frames(1, {slate, flint});
      if (!waited && slate->m_Path.HeldForOwner > 0) {
        waited = true;
        waitedAt = slate->m_Position;
      }
      const bool through = waited && Vec3Length(slate->m_Position - waitedAt) > 1.0f;
      if (c.over ? !slate->m_Queue.Actions : through) break;
    }
    ASSERT_TRUE(waited) << c.what;
    ASSERT_GT(Vec3Length(slate->m_Position - waitedAt), 0.3f) << c.what << ": he walked on";
    ASSERT_EQ(slate->m_Queue.Actions == nullptr, c.over) << c.what;
    // The owner's late word.
    wire->sent.clear();
    std::vector<std::uint8_t> cancel;
    WriteActionSyncPayload(cancel, slate->GUMID, nullptr, walk);
    ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionCancel), cancel.data(), cancel.size(),
                                       MessageSender{false, player}))
        << c.what;
    const LoopbackTransport::Sent* place = nullptr;
    for (const LoopbackTransport::Sent& sent : wire->sent)
      if (IsKind(sent.message, GameMessageKind::kActorPlace)) place = &sent;
    ASSERT_NE(place, nullptr) << c.what << ": the server told nobody where he stands";
    ByteCursor b(place->message.payload);
    EXPECT_EQ(b.I32(), slate->GUMID) << c.what;
    const Vec3 told = b.V3();
    EXPECT_NEAR(Vec3Length(told - slate->m_Position), 0, 1e-4f) << c.what << ": the place told is the server's";
    EXPECT_NEAR(Vec3Length(told - waitedAt), 0, 1e-3f) << c.what << ": the place told is where he waited";
    EXPECT_EQ(slate->m_Queue.Actions, nullptr) << c.what;
    // A second word finds nothing more to tell.
    wire->sent.clear();
    ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionCancel), cancel.data(), cancel.size(),
                                       MessageSender{false, player}))
        << c.what;
    EXPECT_TRUE(wire->sent.empty()) << c.what;
    PutAside(slate, flint);
  }
  w.actors.SetNetworkMode(NetworkRole::None);
}

// A client hears from the server that a walk is over (its copy reached the
// end) while a man stands at that end here: the walk ends at its end all
// the same, for the client's own man (his machine was slow; an enemy stands
// there now) and for another machine's (held at a friend meanwhile), as it
// did on the server. A word about a walk that is over calls nothing off.
TEST_F(Blocking, AClientFinishingAWalkOnTheServersWordMeetsAManAtItsEnd) {
  struct Case {
    const char* what;
    bool own;  // this machine's man, else a copy of another machine's
  };
  const Case cases[] = {{"the client's own man", true}, {"another machine's man", false}};
  const int enemies = w.AddSide(true, atHostile);
  const int peers = w.AddSide(false, atAllied);
  int walk = 40;
  int lane = 0;
  for (const Case& c : cases) {
    auto transport = std::make_unique<LoopbackTransport>(0);
    LoopbackTransport* wire = transport.get();
    w.actors.mp.AttachTransport(std::move(transport), NetworkRole::Client);
    const float x = lane++ % 2 ? -8.0f : -10.0f;
    ZMonster* a = w.Make("Pike", c.own ? 0 : peers, {x, 0, -8});
    ASSERT_TRUE(a->m_Queue.MoveTo({x, 0, -4}, 0, 1)) << c.what;
    while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akStep) a->m_Queue.PopAction();
    ASSERT_NE(a->m_Queue.Actions, nullptr) << c.what;
    QueuedAction* leg = a->m_Queue.Actions;
    leg->NetId = ++walk;
    const Vec3 from = a->m_Position, end = leg->Destination;
    ASSERT_GT(Vec3Length(end - from), 2.0f) << c.what;
    // At the end of the leg: an enemy of his own man, a friend of the copy.
    ZMonster* b = w.Make("Dunn", c.own ? enemies : peers, end);
    // The copy comes up to the friend and waits; his own man has not moved
    // yet (his machine was slow).
    if (!c.own)
      for (int i = 0; i < 600 && a->m_Path.HeldForOwner < 0.5f; ++i) Frames(1, {a, b});
    wire->sent.clear();
    std::vector<std::uint8_t> remove;
    WriteActionSyncPayload(remove, a->GUMID, nullptr, walk);
    ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionRemove), remove.data(), remove.size(),
                                       MessageSender{true, -1}))
        << c.what;
    const float left = std::hypot(a->m_Position.x - end.x, a->m_Position.z - end.z);
    EXPECT_LT(left, 0.01f) << c.what << ": he is not where the server's copy ended";
    EXPECT_TRUE(wire->sent.empty()) << c.what;
    EXPECT_FALSE(a->m_Queue.Actions && a->m_Queue.Actions->NetId == walk) << c.what << ": the walk stays";
    EXPECT_NEAR(Vec3Length(b->m_Position - end), 0, 1e-4f) << c.what;
    w.actors.SetNetworkMode(NetworkRole::None);
    PutAside(a, b);
  }
}

// A walk leg as its owner's machine sends it: its heights are the path's
// (a walk to a thing on the ground ends at the thing's height). Wherever the
// walk ends, on the server's copy when its time runs out, on a client's copy
// when the server's word ends it, or on the owner's own man (a client's own
// stands at the leg's end each frame until that word comes), he stands on
// the floor there, so every machine has him at one height.
TEST_F(Blocking, AWalkEndsOnTheFloorWhicheverMachineWalksIt) {
  enum class Who { ServersOwnMan, ServersCopy, ClientsCopyOnTheServersWord, ClientsOwnManWaitingForTheWord };
  struct Case {
    const char* what;
    Who who;
    Vec3 from, to;
    float floor;  // the floor's height at the end
  };
  const Vec3 yard{-6, 0, -8}, aboveYard{-6, 0.1f, -5};
  const Vec3 outside{-17.5f, 0, -23}, inHut{-17.5f, 0, -17};  // the hut's floor is raised
  const Case cases[] = {
      {"the server's own man, to a thing above the yard", Who::ServersOwnMan, yard, aboveYard, 0},
      {"the server's own man, into the hut", Who::ServersOwnMan, outside, inHut, 0.15f},
      {"the server's copy, to a thing above the yard", Who::ServersCopy, yard, aboveYard, 0},
      {"the server's copy, into the hut", Who::ServersCopy, outside, inHut, 0.15f},
      {"a client's copy on the server's word, to a thing above the yard", Who::ClientsCopyOnTheServersWord, yard,
       aboveYard, 0},
      {"a client's copy on the server's word, into the hut", Who::ClientsCopyOnTheServersWord, outside, inHut, 0.15f},
      {"the client's own man waiting at the end for the server's word, above the yard",
       Who::ClientsOwnManWaitingForTheWord, yard, aboveYard, 0},
      {"the client's own man waiting at the end for the server's word, in the hut", Who::ClientsOwnManWaitingForTheWord,
       outside, inHut, 0.15f},
  };
  SetGameType(GameKind::Multiplayer);
  w.actors.neighbours.networkFinishes = true;
  const int player = w.AddSide(false, atAllied);
  w.actors.mp.Side(player)->m_Player.playerNumber = 2;
  w.actors.mp.Side(player)->m_Player.ai = false;
  int walk = 200;
  for (const Case& c : cases) {
    const bool own = c.who == Who::ServersOwnMan || c.who == Who::ClientsOwnManWaitingForTheWord;
    const bool client = c.who == Who::ClientsCopyOnTheServersWord || c.who == Who::ClientsOwnManWaitingForTheWord;
    w.actors.mp.AttachTransport(std::make_unique<LoopbackTransport>(0),
                                client ? NetworkRole::Client : NetworkRole::Server);
    ZMonster* a = w.Make("Flint", own ? 0 : player, c.from);
    // As on the game's levels, whose floors name their building: the floor
    // is not looked for again every frame.
    a->m_Perception.m_HasFloorRecord = 1;
    QueuedAction* leg = NewQueuedAction(ActionKind::akStep);
    leg->Origin = c.from;
    leg->Destination = c.to;
    leg->Time = leg->InitTime = 4.0f;
    leg->NetId = ++walk;
    if (own) {
      a->m_Queue.Actions = leg;
    } else {
      std::vector<std::uint8_t> add;
      WriteActionSyncPayload(add, a->GUMID, leg, walk);
      DestroyQueuedAction(leg, true);
      // The owner proposes it to the server; the server gives it to the clients.
      const MessageSender from = client ? MessageSender{true, -1} : MessageSender{false, player};
      const GameMessageKind kind = client ? GameMessageKind::kActionUpdate : GameMessageKind::kActionAdd;
      ASSERT_TRUE(ApplyActionSyncPayload(WireType(kind), add.data(), add.size(), from)) << c.what;
    }
    ASSERT_NE(a->m_Queue.Actions, nullptr) << c.what;
    if (client) {
      // Part of the way (his own man: all of it, and on), then the word that
      // the server's copy is there.
      Frames(c.who == Who::ClientsOwnManWaitingForTheWord ? 300 : 60, {a});
      ASSERT_NE(a->m_Queue.Actions, nullptr) << c.what;
      std::vector<std::uint8_t> remove;
      WriteActionSyncPayload(remove, a->GUMID, nullptr, walk);
      ASSERT_TRUE(ApplyActionSyncPayload(WireType(GameMessageKind::kActionRemove), remove.data(), remove.size(),
                                         MessageSender{true, -1}))
          << c.what;
    } else {
      for (int i = 0; i < 1200 && a->m_Queue.Actions; ++i) Frames(1, {a});
    }
    EXPECT_EQ(a->m_Queue.Actions, nullptr) << c.what << ": the walk is not over";
    EXPECT_LT(std::hypot(a->m_Position.x - c.to.x, a->m_Position.z - c.to.z), 0.01f) << c.what;
    EXPECT_NEAR(a->m_Position.y, c.floor, 1e-3f) << c.what << ": he stands off the floor";
    w.actors.SetNetworkMode(NetworkRole::None);
    FreeActionList(&a->m_Queue.Actions);
    a->BodyInfo.PH = 0;
    a->WorldObject::SetVisible(false);
    SenseWorld::Place(a, {20, 0, 20});
  }
}

// A computer-side walker asks the standing actor to step aside, waits for
// it, then walks on.
TEST_F(Blocking, ABotWalkerMakesTheBlockerStepAsideAndWaits) {
  ZMonster* a = w.Make("Raider", bots, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, -4}, 0, 1));
  ZMonster* b = w.Make("Moss", bots, {-10, 0, -4.2f});
  bool waited = false, stepped = false;
  for (int i = 0; i < 900 && !Arrived(a, {-10, 0, -4}); ++i) {
    Frames(1, {a, b});
    if (a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akWait &&
        a->m_Queue.Actions->Options1.AsActor() == b)
      waited = true;
    if (std::fabs(b->m_Position.x + 10) > 0.3f) stepped = true;
  }
  EXPECT_TRUE(waited);
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(Arrived(a, {-10, 0, -4}));
}

// A standing actor in the middle of a long leg: the walker walks around
// it and the other waits for it meanwhile.
TEST_F(Blocking, ABlockedWalkReplansAroundTheBlocker) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, 2}, 0, 1));
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4});
  bool aside = false, bWaited = false;
  for (int i = 0; i < 1200 && !Arrived(a, {-10, 0, 2}); ++i) {
    Frames(1, {a, b});
    if (std::fabs(a->m_Position.x + 10) > 0.3f) aside = true;
    if (b->m_Queue.Actions && b->m_Queue.Actions->WType == ActionKind::akWait &&
        b->m_Queue.Actions->Options1.AsActor() == a)
      bWaited = true;
  }
  EXPECT_TRUE(aside);
  EXPECT_TRUE(bWaited);
  EXPECT_TRUE(Arrived(a, {-10, 0, 2}));
  EXPECT_NEAR(b->m_Position.z, -4, 0.01f);
  // Once the walker is through, nobody waits any more.
  Frames(200, {a, b});
  EXPECT_EQ(b->m_Queue.Actions, nullptr);
  EXPECT_EQ(a->m_Path.HandlingBlocker, nullptr);
}

// Two soldiers sent along one line in opposite directions both get there.
TEST_F(Blocking, TwoSoldiersCrossingBothGetThrough) {
  for (const bool bot : {false, true}) {
    const int side = bot ? bots : 0;
    const Vec3 north{-8, 0, 4}, south{-8, 0, -8};
    ZMonster* a = w.Make("North", side, north);
    ZMonster* b = w.Make("South", side, south);
    ASSERT_TRUE(a->m_Queue.MoveTo(south, 0, 1));
    ASSERT_TRUE(b->m_Queue.MoveTo(north, 0, 1));
    bool aside = false;
    for (int i = 0; i < 60 * 60 && !(Arrived(a, south) && Arrived(b, north)); ++i) {
      Frames(1, {a, b});
      aside = aside || std::fabs(a->m_Position.x + 8) > 0.3f || std::fabs(b->m_Position.x + 8) > 0.3f;
    }
    EXPECT_TRUE(aside) << bot;
    EXPECT_TRUE(Arrived(a, south)) << bot << " at " << a->m_Position.x << " " << a->m_Position.z;
    EXPECT_TRUE(Arrived(b, north)) << bot << " at " << b->m_Position.x << " " << b->m_Position.z;
    PutAside(a, b);
  }
}

TEST_F(Blocking, AHostileInTheWayStopsAPlayersWalker) {
  const int enemies = w.AddSide(true, atHostile);
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, 2}, 0, 1));
  ZMonster* e = w.Make("Dunn", enemies, {-10, 0, -4});
  Frames(600, {a, e});
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_LT(a->m_Position.z, -4.3f);
}

// First aid ordered on a standing comrade: the medic walks to a point just
// short of him and treats him there. The patient is not in the way of the
// walk that brings the medic to him; anybody else standing there still is.
TEST_F(Blocking, AMedicWalksUpToAStandingPatientAndTreatsHim) {
  struct Case {
    const char* what;
    float distance;
    bool bystander;  // another man standing where the walk ends
    bool treated;
  };
  const Case cases[] = {
      {"1 m, within reach", 1, false, true},
      {"3 m", 3, false, true},
      {"6 m", 6, false, true},
      {"6 m, another man at the walk's end", 6, true, false},
  };
  int lane = 0;
  for (const Case& c : cases) {
    const float x = lane++ % 2 ? -8.0f : -10.0f;
    const Vec3 at{x, 0, -2};
    ZMonster* patient = w.Make("Patient", 0, at);
    ZMonster* medic = w.Make("Medic", 0, at - Vec3(0, 0, c.distance));
    if (!medic->Inventory) medic->Inventory = w.points.CreateDollPocketSet(medic);
    Item* kit = actortest::NewItem("Medkit");
    actortest::AsFakeSet(medic->Inventory)->pockets[kHandsPocket] = kit;
    ASSERT_TRUE(medic->m_Queue.IsHoldingUsableMedikit()) << c.what;
    ASSERT_NE(kit->Usage(), nullptr);
    // A treatment's start counts one use of the kit.
    const auto uses = [&] { return kit->Usage()->NumOfUsages; };
    // A bleeding wound: only a treatment stops it.
    patient->BodyInfo.AddWound(nullptr, 1, 2, 0, 2.0f);
    // As the order builds it: a walk to 0.27 m short of him beyond reach,
    // then the treatment.
    Vec3 point = at;
    if (c.distance > 1.5f) {
      point = at - Vec3(0, 0, 0.27f);
      ASSERT_TRUE(medic->m_Queue.QueueMoveTo(point, 0, 0)) << c.what;
    }
    ZMonster* other = c.bystander ? w.Make("Bystander", 0, point + Vec3(0.05f, 0, 0)) : nullptr;
    QueuedAction* treat = MakeQueuedAction(nullptr, ActionKind::akFirstAid, point, point, -1);
    ASSERT_NE(treat, nullptr);
    treat->Options = ActionWord::Actor(patient);
    treat->Options1 = 1;
    medic->m_Queue.QueueActions(treat);
    bool started = false;
    for (int i = 0; i < 60 * 15 && medic->m_Queue.Actions; ++i) {
      Frames(1, {medic, patient});
      if (other) Frames(1, {other});
      started = started || uses() > 0;
    }
    EXPECT_EQ(started, c.treated) << c.what;
    EXPECT_EQ(uses(), c.treated ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(medic->m_Queue.Actions, nullptr) << c.what;
    const float apart = std::hypot(medic->m_Position.x - at.x, medic->m_Position.z - at.z);
    if (c.treated) EXPECT_LT(apart, 1.5f) << c.what;
    ASSERT_NE(patient->BodyInfo.wounds, nullptr) << c.what;
    EXPECT_EQ(patient->BodyInfo.wounds->bleed == 0, c.treated) << c.what << ": " << patient->BodyInfo.wounds->bleed;
    EXPECT_NEAR(patient->m_Position.z, at.z, 1e-4f) << c.what;
    // Out of the way of the next case.
    for (ZMonster* gone : {patient, medic, other}) {
      if (!gone) continue;
      FreeActionList(&gone->m_Queue.Actions);
      gone->BodyInfo.PH = 0;
      gone->WorldObject::SetVisible(false);
      SenseWorld::Place(gone, {20.0f + 2 * float(lane), 0, 20});
    }
  }
}

// After treating a standing man the medic, kneeling a hand's breadth from
// him, gets up again as the order asks: the patient is no obstacle to that.
// Anyone else standing as close still keeps him down.
TEST_F(Blocking, AMedicRisesAfterTreatingAStandingPatientUnlessAnotherManIsInTheWay) {
  struct Case {
    const char* what;
    float patientAway;  // from the medic, ahead
    bool bystander;     // another man 0.27 m behind the medic
    bool stands;
  };
  const Case cases[] = {
      {"the patient 0.27 m ahead", 0.27f, false, true},
      {"the patient 0.9 m ahead, another man 0.27 m behind", 0.9f, true, false},
  };
  int lane = 0;
  for (const Case& c : cases) {
    const Vec3 at{lane++ % 2 ? -8.0f : -10.0f, 0, -2};
    ZMonster* medic = w.Make("Medic", 0, at);
    ZMonster* patient = w.Make("Patient", 0, at + Vec3(0, 0, c.patientAway));
    ZMonster* other = c.bystander ? w.Make("Bystander", 0, at - Vec3(0, 0, 0.27f)) : nullptr;
    if (!medic->Inventory) medic->Inventory = w.points.CreateDollPocketSet(medic);
    Item* kit = actortest::NewItem("Medkit");
    actortest::AsFakeSet(medic->Inventory)->pockets[kHandsPocket] = kit;
    ASSERT_TRUE(medic->m_Queue.IsHoldingUsableMedikit()) << c.what;
    patient->BodyInfo.AddWound(nullptr, 1, 2, 0, 2.0f);
    ASSERT_EQ(medic->CurrentPose, 2) << c.what;
    // As the order builds it: the treatment, then up again.
    QueuedAction* treat =
        MakeQueuedAction(nullptr, ActionKind::akFirstAid, patient->m_Position, patient->m_Position, -1);
    ASSERT_NE(treat, nullptr);
    treat->Options = ActionWord::Actor(patient);
    treat->Options1 = 1;
    medic->m_Queue.QueueActions(treat);
    medic->m_Queue.QueueActions(NewPoseChange(medic, 2, 0));
    bool knelt = false;
    for (int i = 0; i < 60 * 15 && medic->m_Queue.Actions; ++i) {
      Frames(1, {medic, patient});
      if (other) Frames(1, {other});
      knelt = knelt || medic->CurrentPose == 1;
    }
    ASSERT_TRUE(knelt) << c.what << ": the medic never knelt";
    EXPECT_EQ(medic->m_Queue.Actions, nullptr) << c.what;
    ASSERT_NE(patient->BodyInfo.wounds, nullptr) << c.what;
    EXPECT_EQ(patient->BodyInfo.wounds->bleed, 0) << c.what << ": not treated";
    EXPECT_EQ(medic->CurrentPose, c.stands ? 2 : 1) << c.what;
    EXPECT_EQ(patient->m_Path.MoveFreely, 0) << c.what;
    for (ZMonster* gone : {patient, medic, other}) {
      if (!gone) continue;
      FreeActionList(&gone->m_Queue.Actions);
      gone->BodyInfo.PH = 0;
      gone->WorldObject::SetVisible(false);
      SenseWorld::Place(gone, {20.0f + 2 * float(lane), 0, 20});
    }
  }
}

}  // namespace
