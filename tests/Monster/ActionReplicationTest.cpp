// Actions in a network game, seen from one machine at a time: what the
// owner, a client and the server send and what the other end's messages do.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actors/ActorItems.h"
#include "MultiPlayer/Loopback.h"
#include "core/ByteCursor.h"
#include "objects/ObjectLists.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const MessageSender kServer{true, -1};

class ActionReplication : public ::testing::Test {
 protected:
  // The test world's actors leave without the game's release hook: what
  // was kept for them goes here.
  ~ActionReplication() override {
    for (ZMonster* a : world.actors) {
      FreeActionList(&a->m_Queue.Actions);
      ForgetActionReplica(*a);
    }
  }
  // This machine's role; what it sends is kept in `wire->sent`.
  void Be(NetworkRole role) {
    auto t = std::make_unique<LoopbackTransport>(1);
    wire = t.get();
    world.mp.AttachTransport(std::move(t), role);
  }
  // A side played from another machine (player 2).
  int RemotePlayerSide() {
    const int s = world.AddSide(true, 1);
    world.mp.Side(s)->m_Player.playerNumber = 2;
    world.mp.Side(s)->m_Player.ai = false;
    return s;
  }
  static QueuedAction* Queue(ZMonster* a, QueuedAction* n) {
    n->Time = n->InitTime = 2.0f;
    n->next = a->m_Queue.Actions;
    a->m_Queue.Actions = n;
    return n;
  }
  int Count(GameMessageKind kind) const {
    int n = 0;
    for (const auto& s : wire->sent) n += IsKind(s.message, kind);
    return n;
  }
  const LoopbackTransport::Sent* Last(GameMessageKind kind) const {
    for (auto it = wire->sent.rbegin(); it != wire->sent.rend(); ++it)
      if (IsKind(it->message, kind)) return &*it;
    return nullptr;
  }
  static Bytes IdOnly(const ZMonster* a, int id) {
    Bytes b;
    WriteActionSyncPayload(b, a->GUMID, nullptr, id);
    return b;
  }
  static Bytes WithAction(const ZMonster* a, const QueuedAction& action) {
    Bytes b;
    WriteActionSyncPayload(b, a->GUMID, &action, action.NetId);
    return b;
  }
  static bool Apply(GameMessageKind kind, const Bytes& b, const MessageSender& from) {
    return ApplyActionSyncPayload(WireType(kind), b.data(), b.size(), from);
  }

  actortest::ActorWorld world;
  LoopbackTransport* wire = nullptr;
};

// The owner proposes once, runs only after the server's word, keeps a
// finished action at its head and lets it go when the server ends it.
TEST_F(ActionReplication, AClientsOwnActionWaitsForTheServerFromStartToEnd) {
  Be(NetworkRole::Client);
  ZMonster* rey = world.Make("Rey", 0);
  QueuedAction* step = Queue(rey, NewQueuedAction(ActionKind::akStep));
  step->Destination = {3, 0, 0};

  EXPECT_FALSE(ReplicationGate(*rey));
  EXPECT_FALSE(ReplicationGate(*rey));
  ASSERT_EQ(Count(GameMessageKind::kActionAdd), 1) << "proposed once, not every frame";
  const auto* add = Last(GameMessageKind::kActionAdd);
  EXPECT_EQ(add->route, "server");
  ByteCursor c(add->message.payload);
  EXPECT_EQ(c.I32(), rey->GUMID);
  EXPECT_EQ(c.U8(), 1);
  std::size_t used = 0;
  std::unique_ptr<QueuedAction, void (*)(QueuedAction*)> sent(
      ReadQueuedActionNet(add->message.payload.data() + 5, add->message.payload.size() - 5, &used, nullptr),
      [](QueuedAction* a) { DestroyQueuedAction(a, true); });
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->NetId, step->NetId);
  EXPECT_EQ(sent->Destination.x, 3);

  ASSERT_TRUE(Apply(GameMessageKind::kActionUpdate, IdOnly(rey, step->NetId), kServer));
  EXPECT_TRUE(ReplicationGate(*rey));

  EXPECT_FALSE(OnActionFinished(*rey, step)) << "a client leaves a replicated head for the server to end";
  EXPECT_EQ(rey->m_Queue.Actions, step);
  ASSERT_TRUE(Apply(GameMessageKind::kActionRemove, IdOnly(rey, step->NetId), kServer));
  EXPECT_EQ(rey->m_Queue.Actions, nullptr);
  ASSERT_NE(FindActionReplica(*rey), nullptr);
  EXPECT_EQ(FindActionReplica(*rey)->copy, nullptr);
  EXPECT_EQ(Count(GameMessageKind::kActionAdd), 1);
}

// A head that changed before the server confirmed it is cancelled once;
// the server's cancel clears the way for the new head.
TEST_F(ActionReplication, AChangedHeadIsCancelledOnceThenTheNewOneIsProposed) {
  Be(NetworkRole::Client);
  ZMonster* rey = world.Make("Rey", 0);
  Queue(rey, NewQueuedAction(ActionKind::akStep));
  EXPECT_FALSE(ReplicationGate(*rey));
  const int firstId = rey->m_Queue.Actions->NetId;
  rey->m_Queue.PopAction();
  Queue(rey, NewQueuedAction(ActionKind::akPose));

  EXPECT_FALSE(ReplicationGate(*rey));
  EXPECT_FALSE(ReplicationGate(*rey));
  ASSERT_EQ(Count(GameMessageKind::kActionCancel), 1);
  ByteCursor c(Last(GameMessageKind::kActionCancel)->message.payload);
  c.I32();
  EXPECT_EQ(c.U8(), 0);
  EXPECT_EQ(c.I32(), firstId);
  EXPECT_EQ(Count(GameMessageKind::kActionAdd), 1);

  ASSERT_TRUE(Apply(GameMessageKind::kActionCancel, IdOnly(rey, firstId), kServer));
  EXPECT_FALSE(ReplicationGate(*rey));
  EXPECT_EQ(Count(GameMessageKind::kActionAdd), 2);
  EXPECT_EQ(Count(GameMessageKind::kActionCancel), 1);
}

TEST_F(ActionReplication, OnlyTurnsOfMoreThanTenDegreesWaitForTheServer) {
  Be(NetworkRole::Client);
  ZMonster* rey = world.Make("Rey", 0);
  QueuedAction* small = Queue(rey, NewQueuedAction(ActionKind::akTurn));
  small->Destination.y = 0.17f;
  EXPECT_TRUE(ReplicationGate(*rey));
  EXPECT_EQ(wire->sent.size(), 0u);
  small->Destination.y = 0.2f;
  EXPECT_FALSE(ReplicationGate(*rey));
  EXPECT_EQ(Count(GameMessageKind::kActionAdd), 1);
}

// The server runs a player's proposal on its copy of the actor, gives the
// shared values (a launched grenade's object id) and tells the owner: the
// whole action when it gave values, else the id alone.
TEST_F(ActionReplication, TheServerTakesAPlayersProposalForHisActorOnly) {
  Be(NetworkRole::Server);
  world.Make("Rey", 0);
  const int side = RemotePlayerSide();
  ZMonster* raider = world.Make("Raider", side);
  const MessageSender player{false, side}, otherPlayer{false, 0};

  QueuedAction* launch = NewQueuedAction(ActionKind::akLaunch);
  auto* order = NewPayload<LaunchOrder>();
  launch->Options = OwnedWord(order);
  launch->NetId = 5;
  const Bytes proposal = WithAction(raider, *launch);
  DestroyQueuedAction(launch, true);

  EXPECT_FALSE(Apply(GameMessageKind::kActionAdd, proposal, otherPlayer));
  EXPECT_EQ(raider->m_Queue.Actions, nullptr);

  const int nextObject = PeekNextGroundObjectId();
  ASSERT_TRUE(Apply(GameMessageKind::kActionAdd, proposal, player));
  ASSERT_NE(raider->m_Queue.Actions, nullptr);
  EXPECT_EQ(raider->m_Queue.Actions->NetId, 5);
  ASSERT_NE(raider->m_Queue.Actions->Options.AsRecord<LaunchOrder>(), nullptr);
  EXPECT_EQ(raider->m_Queue.Actions->Options.AsRecord<LaunchOrder>()->GrenadeId, nextObject);
  const auto* answer = Last(GameMessageKind::kActionUpdate);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->route, "player 2");
  ByteCursor c(answer->message.payload);
  c.I32();
  EXPECT_EQ(c.U8(), 1) << "values were given: the whole action goes back";

  // A walk gives nothing: the owner hears its id.
  raider->m_Queue.PopAction();
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  step->NetId = 6;
  const Bytes walk = WithAction(raider, *step);
  DestroyQueuedAction(step, true);
  ASSERT_TRUE(Apply(GameMessageKind::kActionAdd, walk, player));
  ByteCursor d(Last(GameMessageKind::kActionUpdate)->message.payload);
  d.I32();
  EXPECT_EQ(d.U8(), 0);
  EXPECT_EQ(d.I32(), 6);

  // The server alone ends it, for everybody.
  EXPECT_TRUE(OnActionFinished(*raider, raider->m_Queue.Actions));
  const auto* removed = Last(GameMessageKind::kActionRemove);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->route, "all");
}

// A remote actor busy with something else does not queue what it is told;
// the shared values of the action it runs are taken.
TEST_F(ActionReplication, ABusyRemoteActorOnlyTakesSharedValues) {
  Be(NetworkRole::Client);
  world.Make("Rey", 0);
  ZMonster* raider = world.Make("Raider", RemotePlayerSide());
  QueuedAction* running = Queue(raider, NewQueuedAction(ActionKind::akLaunch));
  running->Options = OwnedWord(NewPayload<LaunchOrder>());
  running->NetId = 5;

  QueuedAction* update = NewQueuedAction(ActionKind::akLaunch);
  auto* order = NewPayload<LaunchOrder>();
  order->GrenadeId = 777;
  update->Options = OwnedWord(order);
  update->NetId = 5;
  const Bytes values = WithAction(raider, *update);
  update->NetId = 9;
  const Bytes another = WithAction(raider, *update);
  DestroyQueuedAction(update, true);

  ASSERT_TRUE(Apply(GameMessageKind::kActionUpdate, values, kServer));
  ASSERT_TRUE(Apply(GameMessageKind::kActionUpdate, another, kServer));
  EXPECT_EQ(CountActions(raider->m_Queue.Actions), 1);
  EXPECT_EQ(raider->m_Queue.Actions, running);
  EXPECT_EQ(running->Options.AsRecord<LaunchOrder>()->GrenadeId, 777);

  // An idle one takes it as its queue.
  raider->m_Queue.PopAction();
  ASSERT_TRUE(Apply(GameMessageKind::kActionUpdate, another, kServer));
  ASSERT_NE(raider->m_Queue.Actions, nullptr);
  EXPECT_EQ(raider->m_Queue.Actions->NetId, 9);
}

// A remote walker already on the leg takes the leg as the server has it;
// how far along it is stays its own, never past the leg's new length.
TEST_F(ActionReplication, ABusyRemoteWalkerTakesTheServersLeg) {
  Be(NetworkRole::Client);
  world.Make("Rey", 0);
  ZMonster* raider = world.Make("Raider", RemotePlayerSide());
  const struct { float initTime, expectedTime; } kCases[] = {{3.0f, 1.5f}, {1.0f, 1.0f}};
  for (const auto& c : kCases) {
    FreeActionList(&raider->m_Queue.Actions);
    QueuedAction* walking = Queue(raider, NewQueuedAction(ActionKind::akStep));
    walking->NetId = 5;
    walking->Origin = {0, 0, 0};
    walking->Destination = {2, 0, 0};
    walking->Time = 1.5f;
    QueuedAction* server = NewQueuedAction(ActionKind::akStep);
    server->NetId = 5;
    server->Origin = {0.5f, 0, 0};
    server->Destination = {2, 0, 1};
    server->Options = 90;
    server->Time = server->InitTime = c.initTime;
    const Bytes update = WithAction(raider, *server);
    DestroyQueuedAction(server, true);
    ASSERT_TRUE(Apply(GameMessageKind::kActionUpdate, update, kServer));
    ASSERT_EQ(raider->m_Queue.Actions, walking);
    EXPECT_EQ(walking->Origin, Vec3(0.5f, 0, 0));
    EXPECT_EQ(walking->Destination, Vec3(2, 0, 1));
    EXPECT_EQ(walking->Options.Int(), 90);
    EXPECT_FLOAT_EQ(walking->InitTime, c.initTime);
    EXPECT_FLOAT_EQ(walking->Time, c.expectedTime);
  }
}

// Messages that may not act are refused whole, nothing queued.
TEST_F(ActionReplication, MessagesFromTheWrongEndOrMisshapenAreRefused) {
  Be(NetworkRole::Client);
  world.Make("Rey", 0);
  ZMonster* raider = world.Make("Raider", RemotePlayerSide());
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  step->NetId = 3;
  const Bytes good = WithAction(raider, *step);
  DestroyQueuedAction(step, true);
  Bytes longer = good;
  longer.push_back(0);
  Bytes badForm = good;
  badForm[5] = 200;  // no such kind
  Bytes unknown = good;
  unknown[0] ^= 0x55;
  Bytes removeWithAction = good;
  struct Case {
    const char* what;
    GameMessageKind kind;
    Bytes payload;
    MessageSender from;
  };
  const Case cases[] = {
      {"an update from a peer", GameMessageKind::kActionUpdate, good, MessageSender{false, 1}},
      {"a proposal to a client", GameMessageKind::kActionAdd, good, kServer},
      {"a byte too many", GameMessageKind::kActionUpdate, longer, kServer},
      {"a form of no kind", GameMessageKind::kActionUpdate, badForm, kServer},
      {"an unknown actor", GameMessageKind::kActionUpdate, unknown, kServer},
      {"a remove that carries an action", GameMessageKind::kActionRemove, removeWithAction, kServer},
      {"cut short", GameMessageKind::kActionUpdate, Bytes(good.begin(), good.begin() + 20), kServer},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Apply(c.kind, c.payload, c.from)) << c.what;
    EXPECT_EQ(raider->m_Queue.Actions, nullptr) << c.what;
  }
  EXPECT_TRUE(Apply(GameMessageKind::kActionUpdate, good, kServer));
  EXPECT_NE(raider->m_Queue.Actions, nullptr);
}

TEST(ActionCatchUp, TheFactorBringsTheLocalCopyToTheReceivedTime) {
  struct Case {
    float local, received, horizon, factor;
  };
  const Case cases[] = {
      {3, 3, 3, 1},        // in step
      {8, 2, 5, 2.2f},     // behind: faster over five seconds
      {0.5f, 2, 1, 0},     // ahead by more than is left: stands
      {10, 9, 5, 1.2f},    // a little behind
      {2, 2.5f, 2, 0.75f}  // a little ahead with little left
  };
  for (const Case& c : cases) {
    float h = -1, f = -1;
    CatchUpTo(c.local, c.received, &h, &f);
    EXPECT_FLOAT_EQ(h, c.horizon) << c.local << " / " << c.received;
    EXPECT_FLOAT_EQ(f, c.factor) << c.local << " / " << c.received;
  }
}

// The server tells where an actor's action stands once it moved far enough;
// a client runs its copy faster for a while to catch up.
TEST_F(ActionReplication, PositionSyncsSpeedACopyThatFellBehind) {
  Be(NetworkRole::Server);
  ZMonster* rey = world.Make("Rey", 0);
  QueuedAction* step = Queue(rey, NewQueuedAction(ActionKind::akStep));
  EXPECT_FALSE(ReplicationGate(*rey));
  ASSERT_TRUE(ReplicationGate(*rey)) << "the server confirms its own at once";
  EXPECT_EQ(Count(GameMessageKind::kFirstAction), 0);
  rey->m_Position = {0.5f, 0, 0};
  ReplicationGate(*rey);
  EXPECT_EQ(Count(GameMessageKind::kFirstAction), 0) << "not far enough yet";
  rey->m_Position = {1.5f, 0, 0};
  step->Time = 2.0f;
  ReplicationGate(*rey);
  ReplicationGate(*rey);
  ASSERT_EQ(Count(GameMessageKind::kFirstAction), 1) << "once per distance";
  const Bytes sync = Last(GameMessageKind::kFirstAction)->message.payload;

  // The same bytes on a client whose copy is further from its end.
  Be(NetworkRole::Client);
  ZMonster* raider = world.Make("Raider", RemotePlayerSide());
  QueuedAction* copy = Queue(raider, NewQueuedAction(ActionKind::akStep));
  copy->NetId = step->NetId;
  copy->Time = 8.0f;
  Bytes forRaider = sync;
  std::memcpy(forRaider.data(), &raider->GUMID, 4);
  ASSERT_TRUE(ApplyPositionSyncPayload(forRaider.data(), forRaider.size(), kServer));
  const ActionReplicaState* r = FindActionReplica(*raider);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->horizon, 5.0f);
  EXPECT_FLOAT_EQ(r->catchUp, 2.2f);
  EXPECT_FLOAT_EQ(CatchUpStep(*raider, 0.1f), 0.22f);
  EXPECT_FALSE(ApplyPositionSyncPayload(forRaider.data(), forRaider.size(), MessageSender{false, 1}));
}

}  // namespace
