// Network sessions in the running game ("./run --level DEMO"): the game
// hosts a UDP session on 127.0.0.1 and a peer in this process joins it
// through the same connection code, as a second game would. The peer's
// player takes a raider's side; his walk goes over the wire, the server
// runs it on its copy, confirms it to the peer and ends it for everybody.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "E2eBoxes.h"
#include "E2eGame.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/HostSearch.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SessionMessages.h"
#include "app/AppScenario.h"
#include "app/AppUiHooks.h"
#include "core/ByteCursor.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "inventory/pockets/ItemNet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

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

// The peer's join as his own side table heard it: the result, or 1 when
// nothing came.
HRESULT JoinResult(const Peer& peer) {
  for (const GameMessagePtr& m : peer.heard) {
    HRESULT result = 1;
    int number = 0;
    if (ReadConnectResult(*m, &result, &number)) return result;
  }
  return 1;
}

std::unique_ptr<NetTransport> PeerLink(Peer& peer, NetworkRole role, std::uint16_t port, const char* password) {
  NetEndpoint e{"127.0.0.1", port, role == NetworkRole::Server};
  e.password = password;
  std::string why;
  std::unique_ptr<NetTransport> link = CreateEnetTransport(peer.mp, role, e, &why);
  EXPECT_NE(link, nullptr) << why;
  return link;
}

// A living soldier of a computer side.
ZMonster* ComputerSoldier() {
  const int local = gMultiPlayer->LocalSideIndex();
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (s == local || !gMultiPlayer->Side(s)) continue;
    for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
      if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value())); a && !a->IsDead()) return a;
  }
  return nullptr;
}

// The server's word on an actor's walk leg (id 40): the leg from `from` to
// `to` as the actor's own walk would build it.
GameMessage WalkUpdate(ZMonster* a, const Vec3& from, const Vec3& to) {
  GameMessage m;
  m.type = WireType(GameMessageKind::kActionUpdate);
  m.side = 0;
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  step->NetId = 40;
  step->Origin = from;
  step->Destination = to;
  step->Options = 135;  // walking
  step->Time = step->InitTime = Vec3Length(to - from) / 1.5f;
  WriteActionSyncPayload(m.payload, a->GUMID, step, step->NetId);
  DestroyQueuedAction(step, true);
  return m;
}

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

// Two living soldiers, whatever the earlier lines left of the side table:
// the player's Hale when he lives, and another that is not a quest figure.
std::pair<ZMonster*, ZMonster*> TwoSoldiers() {
  ZMonster* first = Actor("Hale");
  if (first && first->IsDead()) first = nullptr;
  ZMonster* second = nullptr;
  for (int id = 0; id < 4096 && !(first && second); ++id) {
    ZMonster* a = FindActorByGUMID(id);
    if (!a || a->IsDead() || a == first || a->m_Identity.QuestSide == 1001) continue;
    (first ? second : first) = a;
  }
  return {first, second};
}

// The end of the run log, for a failing expectation.
std::string LogTail(const Game& g) {
  const std::string log = g.RunLog();
  return log.size() > 2000 ? log.substr(log.size() - 2000) : log;
}

// Leaves the side table's game as the other lines expect it, also when a
// line fails half-way: a local game, no match. Made after the peer, so the
// session ends before the peer goes.
struct BackToLocal {
  GameKind kind = GameType();
  ~BackToLocal() {
    gMultiPlayer->m_MatchPhase = 0;
    SetGameType(kind);
    gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  }
};

// The actor's hands hold a new item of that name and nothing else; the
// name of what they hold then.
std::string HoldNew(ZMonster* a, const char* name) {
  if (Item* held = a->BodyInfo.GetItemInHands()) {
    a->BodyInfo.ClearHandsModel();
    a->BodyInfo.RemoveItem(held);
    delete held;
  }
  // Straight into the hands: a gift would be announced to the peers.
  ItemDef* def = FindItemDef(name);
  std::unique_ptr<Item> made = def ? MakeItem(def) : nullptr;
  if (made && a->BodyInfo.TakeInHands(made.get(), true, 0, true)) made.release();
  const Item* held = a->BodyInfo.GetItemInHands();
  return held && held->This ? held->This->Name : "";
}

// The ground object with that id, or null.
WorldObject* GroundObject(int id) {
  SafeList* ground = LevelLists().ground;
  return ground ? FindObjectById(*ground, id) : nullptr;
}

// The name of the item a ground object holds ("" for none).
std::string GroundItemName(int id) {
  const GroundItem* g = AsGroundItem(GroundObject(id));
  const Item* item = g ? g->GetItem() : nullptr;
  return item && item->This ? item->This->Name : "";
}

// Ground object ids no object uses: the server's word in a client's lines.
int UnusedGroundIds(int count) {
  for (int first = 70000;; first += 100) {
    bool free = true;
    for (int i = 0; i < count && free; ++i) free = GroundObject(first + i) == nullptr;
    if (free) return first;
  }
}

// The last message of a kind the peer heard, or null.
const GameMessage* LastHeard(const Peer& peer, GameMessageKind kind) {
  const GameMessage* last = nullptr;
  for (const GameMessagePtr& m : peer.heard)
    if (IsKind(*m, kind)) last = m.get();
  return last;
}

// A launch from a metre above the actor, a little up and ahead.
LaunchRecord LaunchFrom(const ZMonster* a) {
  LaunchRecord r;
  r.start = a->m_Position + Vec3(0, 1.2f, 0);
  r.velocity = Vec3(0, 2, 3);
  r.spinAxis = Vec3(1, 0, 0);
  r.spinRate = 3;
  return r;
}

// A server's message as the peer hosting the session sends it.
GameMessage FromHost(GameMessageKind kind, std::vector<std::uint8_t> payload) {
  GameMessage m;
  m.type = WireType(kind);
  m.side = 0;
  m.payload = std::move(payload);
  return m;
}

const Line kNetworkLines[] = {
    {"AJoinedPlayersWalkCrossesTheWireAndRunsOnTheServer",
     [](Game& g) {
       g.Frames(2);
       RestComputerSides(g);
       ZMonster* pike = ComputerSoldier();
       ASSERT_NE(pike, nullptr) << "a computer side's soldier";
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       // A session starts from a fresh side table (the lobby fills it).
       const std::vector<std::string> hosted = g.Say("dev_host any");
       ASSERT_TRUE(Has(hosted, "network: server port")) << Joined(hosted);
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);

       Peer peer;
       peer.link = PeerLink(peer, NetworkRole::Client, server->port, "");
       ASSERT_NE(peer.link, nullptr);
       ASSERT_TRUE(NetFramesUntil(g, peer, 3, [&] { return gMultiPlayer->FindSideByPlayer(1) != kNoSide; }))
           << "the peer is admitted and has a side";
       EXPECT_TRUE(Has(g.Say("dev_netstat"), "players 1"));

       // The match the lobby would start: the raiders' soldier is the peer's.
       const int peerSide = gMultiPlayer->FindSideByPlayer(1);
       gMultiPlayer->AddMember(peerSide, pike);
       ASSERT_EQ(pike->SideIndex, peerSide);
       const GameKind kindBefore = GameType();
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
       while (walk && walk->WType != ActionKind::akStep) walk = walk->next;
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
       // The walk's position syncs come on the unguaranteed channel.
       EXPECT_GT(peer.Heard(GameMessageKind::kFirstAction), 0);
       EXPECT_GT(EnetStateOf(peer.link.get())->unguaranteedReceived, 0);
       EXPECT_EQ(EnetStateOf(gMultiPlayer->Transport())->unguaranteedReceived, 0) << "a client sends none";
       // The traffic by type, and the packets of each frame.
       const std::string stat = Joined(g.Say("dev_netstat"));
       EXPECT_NE(stat.find("sent gmPositionSync"), std::string::npos) << stat;
       EXPECT_NE(stat.find("received gmActionAdd 1 msgs"), std::string::npos) << stat;
       EXPECT_NE(stat.find("packets/frame 0:"), std::string::npos) << stat;
       EXPECT_LT(Vec3Length(pike->m_Position - to), 1.5f);
       const GameMessagePtr* removed = nullptr;
       for (const GameMessagePtr& m : peer.heard)
         if (IsKind(*m, GameMessageKind::kActionRemove)) removed = &m;
       ByteCursor c((*removed)->payload);
       EXPECT_EQ(c.I32(), pike->GUMID);
       EXPECT_EQ(c.U8(), 0);
       EXPECT_EQ(c.I32(), 40);

       // A knife thrown from the hands on the server: every other machine's
       // copy still holds it and hears where its ground object flies.
       gMultiPlayer->AddMember(gMultiPlayer->LocalSideIndex(), hale);
       ASSERT_NE(hale->m_Carried.GiveNewItem("Bayonet"), nullptr);
       hale->m_Queue.ClearActions(false);
       hale->m_Queue.QueueThrowToMonster(pike, 0, 1.2f, 0, false);
       ASSERT_TRUE(NetFramesUntil(g, peer, 5, [&] { return peer.Heard(GameMessageKind::kHandItemLaunch) > 0; }))
           << "the launch of the hands item reaches the peer";
       for (const GameMessagePtr& m : peer.heard)
         if (IsKind(*m, GameMessageKind::kHandItemLaunch)) {
           ByteCursor launch(m->payload);
           EXPECT_EQ(launch.I32(), hale->GUMID);
           EXPECT_GE(launch.I32(), 0) << "the knife's ground object";
         }
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);

       for (const char* hook : {"CreateTransport", "SyncPosition", "SyncActionQueue"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook << " answered its default";

       // Back to the game the other suites' lines expect.
       peer.link->Close();
       gMultiPlayer->m_MatchPhase = 0;
       SetGameType(kindBefore);
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
    {"APasswordedSessionAdmitsOnlyTheRightAnswerAndSeesPlayersComeAndGo",
     [](Game& g) {
       g.Frames(2);
       const std::vector<std::string> hosted = g.Say("dev_host any sesame");
       ASSERT_TRUE(Has(hosted, "network: server port")) << Joined(hosted);
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);
       const int sidesBefore = gMultiPlayer->SideCount();

       Peer wrong;
       wrong.link = PeerLink(wrong, NetworkRole::Client, server->port, "open sesame");
       ASSERT_NE(wrong.link, nullptr);
       ASSERT_TRUE(NetFramesUntil(g, wrong, 3, [&] { return JoinResult(wrong) != 1; }));
       EXPECT_EQ(JoinResult(wrong), kNetInvalidPassword);
       EXPECT_STREQ(GetNetworkErrorText(JoinResult(wrong)), "Wrong password.");
       EXPECT_EQ(gMultiPlayer->SideCount(), sidesBefore);

       Peer bob;
       bob.mp.LocalSide()->m_Player.SetName("Bob");
       bob.link = PeerLink(bob, NetworkRole::Client, server->port, "sesame");
       ASSERT_NE(bob.link, nullptr);
       ASSERT_TRUE(NetFramesUntil(g, bob, 3, [&] { return bob.Heard(GameMessageKind::kSidesChanged) > 0; }))
           << "the player list follows the admission";
       EXPECT_EQ(JoinResult(bob), kNetOk);
       const int bobSide = gMultiPlayer->FindSideByPlayer(EnetStateOf(bob.link.get())->playerNumber);
       ASSERT_NE(bobSide, kNoSide);
       EXPECT_EQ(gMultiPlayer->Side(bobSide)->m_Player.name, "Bob");
       EXPECT_EQ(gMultiPlayer->SideCount(), sidesBefore + 1);
       // Bob's table, as his game takes the list: the host's sides, his own where the host has it.
       bob.mp.LocalSide()->m_Player.playerNumber = EnetStateOf(bob.link.get())->playerNumber;
       for (const GameMessagePtr& m : bob.heard)
         if (IsKind(*m, GameMessageKind::kSidesChanged))
           EXPECT_TRUE(bob.mp.ApplyPlayerList(m->payload.data(), m->payload.size()));
       ASSERT_EQ(bob.mp.SideCount(), gMultiPlayer->SideCount());
       EXPECT_EQ(bob.mp.LocalSideIndex(), bobSide);
       EXPECT_EQ(bob.mp.Side(0)->m_Player.name, gMultiPlayer->Side(0)->m_Player.name);

       bob.link->Close();
       ASSERT_TRUE(NetFramesUntil(g, wrong, 3, [&] { return gMultiPlayer->SideCount() == sidesBefore; }))
           << "the leaver's side goes";
       const std::string log = g.RunLog();
       EXPECT_NE(log.find("refused: wrong password"), std::string::npos);
       EXPECT_NE(log.find("player 1 left"), std::string::npos);
       EXPECT_EQ(log.find("sesame"), std::string::npos) << "the password reached the log";
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
    {"AClientRunsTheServersWalkAndTakesItsChangedLeg",
     [](Game& g) {
       g.Frames(2);
       RestComputerSides(g);
       // Whatever the earlier lines left of the side table: any soldier
       // but the player's own.
       ZMonster* raider = nullptr;
       for (int id = 0; id < 4096 && !raider; ++id)
         if (ZMonster* a = FindActorByGUMID(id);
             a && !a->IsDead() && a != Actor("Hale") && a->m_Identity.QuestSide != 1001)
           raider = a;
       ASSERT_NE(raider, nullptr);
       raider->m_Queue.ClearActions(true);
       Peer host;
       host.link = PeerLink(host, NetworkRole::Server, 0, "");
       ASSERT_NE(host.link, nullptr);
       const std::uint16_t port = EnetStateOf(host.link.get())->port;
       ASSERT_TRUE(Has(g.Say("dev_join 127.0.0.1:" + std::to_string(port)), "dev_join: on the way"));
       ASSERT_TRUE(NetFramesUntil(g, host, 3, [&] { return EnetStateOf(gMultiPlayer->Transport())->connected; }));
       // The table the player list would bring: the raider is the host's.
       const int hostSide = gMultiPlayer->AddSide(false);
       ASSERT_GT(hostSide, 0);
       gMultiPlayer->Side(hostSide)->m_Player.playerNumber = 0;
       gMultiPlayer->AddMember(hostSide, raider);
       const GameKind kindBefore = GameType();
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;

       const Vec3 from = raider->m_Position;
       host.link->SendToAll(WalkUpdate(raider, from, from + Vec3(3, 0, 0)));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] {
         return raider->m_Queue.Actions && raider->m_Queue.Actions->NetId == 40 &&
                Vec3Length(raider->m_Position - from) > 0.2f;
       })) << "the server's walk runs on the client's copy";
       // The server's leg bends: the copy walks the new one.
       const Vec3 bent = from + Vec3(2, 0, 1.5f);
       host.link->SendToAll(WalkUpdate(raider, from, bent));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] {
         return raider->m_Queue.Actions && raider->m_Queue.Actions->Destination == bent;
       })) << "the running leg takes the server's";
       GameMessage remove;
       remove.type = WireType(GameMessageKind::kActionRemove);
       remove.side = 0;
       WriteActionSyncPayload(remove.payload, raider->GUMID, nullptr, 40);
       host.link->SendToAll(remove);
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return !raider->m_Queue.Actions; }));
       EXPECT_LT(Vec3Length(raider->m_Position - bent), 0.3f) << "the leg ends where the server's ends";

       gMultiPlayer->m_MatchPhase = 0;
       SetGameType(kindBefore);
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
    {"AHostedGameAnswersASearchWithItsNameAndState",
     [](Game& g) {
       g.Frames(2);
       ASSERT_TRUE(Has(g.Say("dev_host any"), "network: server port"));
       const std::uint16_t port = EnetStateOf(gMultiPlayer->Transport())->port;
       std::string why;
       std::unique_ptr<HostSearch> search = HostSearch::Start("127.0.0.1", port, &why);
       ASSERT_NE(search, nullptr) << why;
       Peer idle;
       idle.link = PeerLink(idle, NetworkRole::Server, 0, "");  // serviced, never asked
       ASSERT_TRUE(NetFramesUntil(g, idle, 3, [&] {
         search->Service();
         return !search->Hosts().empty();
       })) << "the game answers";
       const FoundHost& found = search->Hosts()[0];
       EXPECT_EQ(found.name, gMultiPlayer->LocalSide()->m_Player.name);
       EXPECT_EQ(found.matchState, 0);
       EXPECT_EQ(found.players, 0);
       EXPECT_EQ(found.address, "127.0.0.1:" + std::to_string(port));
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
    {"AJoinThatIsRefusedSaysWhyAndEndsTheSession",
     [](Game& g) {
       g.Frames(2);
       const struct {
         const char* password;
         int matchPhase;
         const char* text;
       } kCases[] = {{"guess", 0, "could not join: Wrong password."},
                     {"sesame", 2, "could not join: The host refused the connection."}};
       for (const auto& c : kCases) {
         Peer host;
         host.mp.m_MatchPhase = c.matchPhase;
         host.link = PeerLink(host, NetworkRole::Server, 0, "sesame");
         ASSERT_NE(host.link, nullptr);
         const std::uint16_t port = EnetStateOf(host.link.get())->port;
         const std::vector<std::string> said = g.Say("dev_join 127.0.0.1:" + std::to_string(port) + " " + c.password);
         ASSERT_TRUE(Has(said, "dev_join: on the way")) << Joined(said);
         ASSERT_TRUE(NetFramesUntil(g, host, 3, [&] { return !IsNetworkSession(); })) << c.text;
         EXPECT_NE(g.RunLog().find(c.text), std::string::npos) << c.text;
       }
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
     }},
    {"AServersThrowAndDropGoToThePeer",
     [](Game& g) {
       g.Frames(2);
       RestComputerSides(g);
       const auto [hale, pike] = TwoSoldiers();
       ASSERT_NE(pike, nullptr);
       ASSERT_NE(hale, nullptr);
       hale->m_Queue.ClearActions(true);
       pike->m_Queue.ClearActions(true);
       ASSERT_TRUE(Has(g.Say("dev_host any"), "network: server port"));
       Peer peer;
       peer.link = PeerLink(peer, NetworkRole::Client, EnetStateOf(gMultiPlayer->Transport())->port, "");
       ASSERT_NE(peer.link, nullptr);
       ASSERT_TRUE(NetFramesUntil(g, peer, 3, [&] { return gMultiPlayer->FindSideByPlayer(1) != kNoSide; }));
       const int peerSide = gMultiPlayer->FindSideByPlayer(1);
       gMultiPlayer->AddMember(peerSide, pike);
       gMultiPlayer->AddMember(gMultiPlayer->LocalSideIndex(), hale);
       BackToLocal after;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;

       // A grenade thrown here: the peer gets the throw record its copy releases.
       hale->m_Queue.ClearActions(false);
       ASSERT_EQ(HoldNew(hale, "Smoke Grenade"), "Smoke Grenade");
       hale->m_Queue.ExecuteGrenadeThrow(hale->m_Position + Vec3(0, 0, 8), Vec3(0, 4, 6));
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr) << LogTail(g);
       ASSERT_TRUE(NetFramesUntil(g, peer, 2, [&] { return peer.Heard(GameMessageKind::kGrenadeThrow) > 0; }));
       {
         const GameMessage* m = LastHeard(peer, GameMessageKind::kGrenadeThrow);
         ASSERT_EQ(m->payload.size(), 4 + ThrowRecord::kWireSize);
         EXPECT_EQ(ByteCursor(m->payload).I32(), hale->GUMID);
         ThrowRecord r;
         ASSERT_TRUE(r.Read(m->payload.data() + 4, ThrowRecord::kWireSize));
         EXPECT_EQ(GroundItemName(r.id), "Smoke Grenade") << "the record names the grenade's object";
       }

       // Stamina past a mark: the server's word goes to the peer.
       hale->BodyInfo.SetPH(hale->BodyInfo.InitPH, true);
       hale->BodyInfo.SetPH(0.05f * hale->BodyInfo.InitPH, false);
       ASSERT_TRUE(NetFramesUntil(g, peer, 2, [&] {
         for (const GameMessagePtr& m : peer.heard)
           if (IsKind(*m, GameMessageKind::kActorCommand) && m->payload.at(0) == 4) return true;
         return false;
       })) << "actor command 4";
       EXPECT_FALSE(AnsweredDefault("SendStamina"));

       // The peer's soldier lets go of his bayonet: the server drops it and
       // tells everybody where its object flies.
       ASSERT_EQ(HoldNew(pike, "Bayonet"), "Bayonet");
       GameMessage drop;
       drop.type = WireType(GameMessageKind::kItemThrowRequest);
       drop.side = peerSide;
       WriteDropRequestPayload(drop.payload, pike->GUMID, nullptr);
       peer.link->SendToServer(drop);
       ASSERT_TRUE(NetFramesUntil(g, peer, 2, [&] { return peer.Heard(GameMessageKind::kItemThrow) > 0; }))
           << LogTail(g);
       EXPECT_EQ(pike->BodyInfo.GetItemInHands(), nullptr);
       int bayonet = -1;
       {
         ByteCursor c(LastHeard(peer, GameMessageKind::kItemThrow)->payload);
         EXPECT_EQ(c.I32(), pike->GUMID);
         EXPECT_EQ(c.U8(), 0) << "a drop from the hands names no place";
         bayonet = c.I32();
         EXPECT_EQ(GroundItemName(bayonet), "Bayonet");
       }
       // Its flight: the server says where it came to rest (message 43).
       ASSERT_TRUE(NetFramesUntil(g, peer, 10,
                                  [&] {
                                    for (const GameMessagePtr& m : peer.heard)
                                      if (IsKind(*m, GameMessageKind::kWorldObjectState) &&
                                          ByteCursor(m->payload).I32() == bayonet)
                                        return true;
                                    return false;
                                  }))
           << "message 43 of the bayonet" << LogTail(g);
       EXPECT_FALSE(AnsweredDefault("SendObjectState"));
     }},
    {"AClientTakesTheServersThrowsAndKnifeHitAndAsksToDrop",
     [](Game& g) {
       g.Frames(2);
       RestComputerSides(g);
       const auto [hale, raider] = TwoSoldiers();
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(raider, nullptr);
       raider->m_Queue.ClearActions(true);
       hale->m_Queue.ClearActions(true);
       Peer host;
       host.link = PeerLink(host, NetworkRole::Server, 0, "");
       ASSERT_NE(host.link, nullptr);
       const std::uint16_t port = EnetStateOf(host.link.get())->port;
       ASSERT_TRUE(Has(g.Say("dev_join 127.0.0.1:" + std::to_string(port)), "dev_join: on the way"));
       ASSERT_TRUE(NetFramesUntil(g, host, 3, [&] { return EnetStateOf(gMultiPlayer->Transport())->connected; }));
       const int hostSide = gMultiPlayer->AddSide(false);
       ASSERT_GT(hostSide, 0);
       gMultiPlayer->Side(hostSide)->m_Player.playerNumber = 0;
       gMultiPlayer->AddMember(hostSide, raider);
       gMultiPlayer->AddMember(gMultiPlayer->LocalSideIndex(), hale);
       BackToLocal after;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;
       const int id = UnusedGroundIds(4);

       // The server's grenade throw: this copy's thrower lets his grenade go.
       ASSERT_EQ(HoldNew(raider, "Smoke Grenade"), "Smoke Grenade");
       ThrowRecord r;
       r.hand = raider->m_Position + Vec3(0, 1.4f, 0);
       r.target = raider->m_Position + Vec3(0, 0, 8);
       r.id = id;
       r.spin = 7;
       r.velocity = Vec3(0, 4, 6);
       std::vector<std::uint8_t> payload;
       WriteGrenadeThrowPayload(payload, raider->GUMID, r);
       host.link->SendToAll(FromHost(GameMessageKind::kGrenadeThrow, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return GroundObject(id) != nullptr; }))
           << "the grenade flies on the client" << LogTail(g);
       EXPECT_EQ(GroundItemName(id), "Smoke Grenade");
       EXPECT_EQ(raider->BodyInfo.GetItemInHands(), nullptr);

       // The server's item throw, then its knife hit with that bayonet.
       ASSERT_EQ(HoldNew(raider, "Bayonet"), "Bayonet");
       payload.clear();
       WriteThrowPayload(payload, raider->GUMID, nullptr, id + 1, LaunchFrom(raider));
       host.link->SendToAll(FromHost(GameMessageKind::kItemThrow, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return GroundObject(id + 1) != nullptr; }));
       EXPECT_EQ(GroundItemName(id + 1), "Bayonet");
       EXPECT_EQ(raider->BodyInfo.GetItemInHands(), nullptr);
       KnifeHitRecord hit;
       hit.seed = 5;
       hit.angle = 0.1f;
       hit.knifeId = id + 1;
       hit.speed = 6;
       hit.point = raider->m_Position + Vec3(0, 1.1f, 0);
       ASSERT_TRUE(hit.Sticks());
       const int knives = raider->m_Carried.KnifeCount();
       payload.clear();
       WriteKnifePayload(payload, raider->GUMID, hit);
       host.link->SendToAll(FromHost(GameMessageKind::kKnifeHit, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return raider->m_Carried.KnifeCount() == knives + 1; }))
           << "the knife sticks in the client's copy";
       EXPECT_EQ(GroundObject(id + 1), nullptr) << "a stuck knife leaves the ground";

       // The player's soldier drops what he holds: the client asks, and the
       // item lands where the server's answer throws it.
       ASSERT_EQ(HoldNew(hale, "Bayonet"), "Bayonet");
       hale->m_Carried.DropHandsItem();
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return host.Heard(GameMessageKind::kItemThrowRequest) > 0; }));
       EXPECT_EQ(ByteCursor(LastHeard(host, GameMessageKind::kItemThrowRequest)->payload).I32(), hale->GUMID);
       payload.clear();
       WriteThrowPayload(payload, hale->GUMID, nullptr, id + 2, LaunchFrom(hale));
       host.link->SendToAll(FromHost(GameMessageKind::kItemThrow, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return GroundObject(id + 2) != nullptr; }));
       EXPECT_EQ(GroundItemName(id + 2), "Bayonet") << "the item let go is the one that lands";

       // A new item the server's soldier threw (one this copy never saw) comes
       // whole; the server's take of it goes through the player's soldier's
       // empty hands onto this player's cursor, and the server hears it leave
       // the hands.
       std::unique_ptr<Item> made = MakeItem(FindItemDef("Smoke Grenade"));
       ASSERT_NE(made, nullptr);
       std::vector<std::uint8_t> form;
       ASSERT_TRUE(WriteItemNet(made.get(), form));
       payload.clear();
       WriteNewItemThrowPayload(payload, raider->GUMID, form, id + 3, LaunchFrom(raider));
       host.link->SendToAll(FromHost(GameMessageKind::kItemThrow, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return GroundObject(id + 3) != nullptr; })) << LogTail(g);
       EXPECT_EQ(GroundItemName(id + 3), "Smoke Grenade");
       ASSERT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);
       const int movedBefore = host.Heard(GameMessageKind::kItemMoved);
       payload.clear();
       WriteTakeGroundPayload(payload, hale->GUMID, id + 3);
       host.link->SendToAll(FromHost(GameMessageKind::kTakeGroundItem, payload));
       ASSERT_TRUE(NetFramesUntil(g, host, 2, [&] { return Has(g.Say("dev_cursor"), "holds Smoke Grenade"); }))
           << LogTail(g);
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);
       EXPECT_EQ(GroundObject(id + 3), nullptr) << "the taken item still lies on the ground";
       EXPECT_TRUE(NetFramesUntil(g, host, 2, [&] { return host.Heard(GameMessageKind::kItemMoved) > movedBefore; }))
           << "the lift from the hands is told";
       // Given back (as at a match's end): no screen may wait on a held item.
       PutCursorItemBack();
       EXPECT_TRUE(Has(g.Say("dev_cursor"), "holds nothing"));

       const std::string hooks = Joined(g.Say("dev_hooks"));
       for (const char* hook : {"SendThrow", "SendDropFromHands", "SendKnifeHit", "ReadItemForm"}) {
         EXPECT_FALSE(AnsweredDefault(hook)) << hook << " answered its default";
         EXPECT_EQ(hooks.find(hook), std::string::npos) << hook << " is listed by dev_hooks";
       }
     }},
    {"AClientWhoseServerDiesSaysSoAndGoesToTheMainMenu",
     [](Game& g) {
       g.Frames(2);
       Peer host;
       host.link = PeerLink(host, NetworkRole::Server, 0, "");
       ASSERT_NE(host.link, nullptr);
       const std::uint16_t port = EnetStateOf(host.link.get())->port;
       ASSERT_TRUE(Has(g.Say("dev_join 127.0.0.1:" + std::to_string(port)), "dev_join: on the way"));
       ASSERT_TRUE(NetFramesUntil(g, host, 3, [&] { return EnetStateOf(gMultiPlayer->Transport())->connected; }));
       BackToLocal after;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;

       // The box's text is read while it waits, then OK answers it.
       BoxAnswerer reading;
       // The server dies mid-match: it hears nothing more and never answers
       // again (no goodbye).
       ASSERT_TRUE(SetLinkLossPercent(host.link.get(), 100));
       bool lost = false;
       const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       while (!lost && std::chrono::steady_clock::now() < deadline) {
         g.Frames(1);
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
         lost = !IsNetworkSession();
       }
       reading.Release();
       ASSERT_TRUE(lost) << "the client noticed within 30 s";
       const std::string text = GetLocalString(670, "");
       ASSERT_FALSE(text.empty());
       EXPECT_NE(Joined(reading.lines).find(text), std::string::npos) << Joined(reading.lines);
       EXPECT_EQ(MessageBoxWindow::Running(), nullptr);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
       EXPECT_NE(g.RunLog().find(text), std::string::npos);
       g.Frames(2);  // the menu runs on

       ScreenManager::Open(ScreenId::MainHud);
     }},
};

SQ_E2E_LINES(NetworkLines, kNetworkLines, "--level", "DEMO");

}  // namespace
