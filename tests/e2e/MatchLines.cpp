// Scenario matches in the running game, started from the main menu as a
// player starts one: Base camp played alone against the computer's raiders,
// and a duel hosted for a peer in this process that joins over UDP on
// 127.0.0.1 through the game's own connection code.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2eBoxes.h"
#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Match.h"
#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/Recorder.h"
#include "MultiPlayer/Scenario.h"
#include "app/AppScenario.h"
#include "app/GameApplication.h"
#include "core/ByteCursor.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "menus/MultiplayerScreens.h"
#include "platform/fs/FileSystem.h"
#include "rules/GameComplexity.h"
#include "tactical/hud/ConsoleInfo.h"
#include "ui/ScreenManager.h"

namespace {

using namespace e2e;

// The joining player's machine: a side table of its own and its connection.
struct MatchPeer {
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
  const GameMessage* Last(GameMessageKind kind) const {
    const GameMessage* last = nullptr;
    for (const GameMessagePtr& m : heard)
      if (IsKind(*m, kind)) last = m.get();
    return last;
  }
  void Send(GameMessageKind kind, std::vector<std::uint8_t> payload) {
    GameMessage m;
    m.type = WireType(kind);
    m.side = 0;
    m.payload = std::move(payload);
    link->SendToServer(m);
  }
};

// Answers every box with OK as BoxAnswerer does; into the match statistics
// box (the one box without a text of its own) it first types `name` over the
// recording's offered name, as a player keeping the recording does.
class StatsBoxAnswerer : public BoxAnswerer {
 public:
  explicit StatsBoxAnswerer(std::string name) : name_(std::move(name)) {}
  void FrameStep() override {
    MessageBoxWindow* box = MessageBoxWindow::Running();
    if (box && !box->Text() && box != typedInto_) {
      // The keys go to the box before its next idle frame answers it.
      typedInto_ = box;
      statsShown = true;
      Key(SDL_SCANCODE_END, SDLK_END);
      for (int i = 0; i < 40; ++i) Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
      for (char c : name_) TypeKey(SDL_Scancode(SDL_SCANCODE_A + (c - 'a')), SDL_Keycode(c), std::string(1, c).c_str());
      AppUiHooks::FrameStep();
      return;
    }
    BoxAnswerer::FrameStep();
  }
  bool statsShown = false;

 private:
  std::string name_;  // lower-case letters only
  MessageBoxWindow* typedInto_ = nullptr;
};

// As StatsBoxAnswerer; the match result's box (a text box) is first held
// open while the peer sends a chat text, until the server has passed it on
// (at most 200 frames): the message queue must flow under an open box.
class HeldResultBoxAnswerer : public StatsBoxAnswerer {
 public:
  HeldResultBoxAnswerer(std::string name, MatchPeer& peer) : StatsBoxAnswerer(std::move(name)), peer_(peer) {}
  void FrameStep() override {
    MessageBoxWindow* box = MessageBoxWindow::Running();
    if (box && box->Text() && !dispatchedUnderBox && held_ < 200) {
      if (held_++ == 0) {
        chatsBefore_ = peer_.Heard(GameMessageKind::kChat);
        std::vector<std::uint8_t> text;
        WriteChatPayload("under the box", false, text);
        peer_.Send(GameMessageKind::kChat, text);
      }
      peer_.Service();
      dispatchedUnderBox = peer_.Heard(GameMessageKind::kChat) > chatsBefore_;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      AppUiHooks::FrameStep();
      return;
    }
    StatsBoxAnswerer::FrameStep();
  }
  bool dispatchedUnderBox = false;

 private:
  MatchPeer& peer_;
  int held_ = 0, chatsBefore_ = 0;
};

// Frames of the game (and the peer's service) until `done`, for at most
// `seconds` of game time. A loopback network still needs its packets to
// travel: on a loaded machine the frames run out first, so a line that waits
// on the network gets frames until as many seconds of real time have passed.
bool MatchFramesUntil(Game& g, MatchPeer* peer, float seconds, const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  const auto wall = std::chrono::duration<float>(peer ? seconds : 0.0f);
  for (int i = 0; i < int(seconds / kFrameSeconds) || std::chrono::steady_clock::now() - start < wall; ++i) {
    g.Frames(1);
    if (peer) peer->Service();
    if (done()) return true;
    if (peer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Frames of the game and the peer's service for `seconds` of game time.
void MatchFramesFor(Game& g, MatchPeer* peer, float seconds) {
  for (int i = 0; i < int(seconds / kFrameSeconds); ++i) {
    g.Frames(1);
    if (peer) peer->Service();
    if (peer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A local game again when the line ends, also half-way.
struct LocalGameAfter {
  ~LocalGameAfter() {
    gMultiPlayer->m_MatchPhase = 0;
    gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  }
};

std::vector<std::string> MemberNames(int side) {
  std::vector<std::string> names;
  for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>())) names.push_back(a->Name ? a->Name : "");
  std::sort(names.begin(), names.end());
  return names;
}

void KillSide(int side) {
  std::vector<ZMonster*> members;
  for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>())) members.push_back(a);
  for (ZMonster* a : members) a->Die(nullptr);
}

// The GUID the summary at the end of a player list names.
std::string SummaryGuid(const GameMessage& list) {
  ScenarioSummary sum;
  if (list.payload.size() < kSummaryBytes) return "";
  sum.Read(list.payload.data() + list.payload.size() - kSummaryBytes, kSummaryBytes);
  return sum.Guid();
}

std::string MatchLogTail(const Game& g) {
  const std::string log = g.RunLog();
  return log.size() > 2000 ? log.substr(log.size() - 2000) : log;
}

// The run log's lines that hold `part`.
std::string LogLinesWith(const Game& g, const std::string& part) {
  std::string out;
  const std::string log = g.RunLog();
  for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    if (log.substr(at, end - at).find(part) != std::string::npos) out += log.substr(at, end - at) + "\n";
  }
  return out;
}

// The hands hold nothing (what they held is destroyed).
void DropHands(ZMonster* a) {
  if (Item* held = a->BodyInfo.GetItemInHands()) {
    a->BodyInfo.ClearHandsModel();
    a->BodyInfo.RemoveItem(held);
    delete held;
  }
}

// A new turtle straight into the hands; the name of what they hold then.
std::string HoldTurtle(ZMonster* a) {
  DropHands(a);
  ItemDef* def = FindItemDef("Golden Turtle");
  std::unique_ptr<Item> made = def ? MakeItem(def) : nullptr;
  if (made && a->BodyInfo.TakeInHands(made.get(), true, 0, true)) made.release();
  const Item* held = a->BodyInfo.GetItemInHands();
  return held && held->This ? held->This->Name : "";
}

// The game hosts a network game and `peer` joins it over loopback; the
// peer's side is there when it returns.
void HostForPeer(Game& g, MatchPeer& peer) {
  SetGameType(GameKind::Multiplayer);
  ASSERT_TRUE(Has(g.Say("dev_host any"), "network: server port"));
  const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
  ASSERT_NE(server, nullptr);
  std::string why;
  NetEndpoint e{"127.0.0.1", server->port, false};
  peer.link = CreateEnetTransport(peer.mp, NetworkRole::Client, e, &why);
  ASSERT_NE(peer.link, nullptr) << why;
  ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [] { return gMultiPlayer->FindSideByPlayer(1) != kNoSide; }));
}

// A peer joins the host's duel without a role; the host plays role 0 and
// starts. The server gives the peer the free role before anybody loads: the
// role's setting reaches the peer before the start's notice, so the peer
// loads on it wherever it is (the lobby, another screen, still waiting for
// the scenario). With no role free (a computer side plays it) the peer
// watches.
void FreeRoleAtStartLine(Game& g, bool roleFree) {
  LocalGameAfter after;
  MatchPeer peer;
  HostForPeer(g, peer);
  if (::testing::Test::HasFatalFailure()) return;
  const int local = gMultiPlayer->LocalSideIndex();
  const int peerSide = gMultiPlayer->FindSideByPlayer(1);
  ASSERT_TRUE(Has(g.Say("dev_scenario duel"), "scenario duel"));
  ASSERT_TRUE(Has(g.Say("dev_role " + std::to_string(local) + " 0"), "plays role 0"));
  ASSERT_TRUE(Has(g.Say("dev_role " + std::to_string(peerSide) + " -1"), "plays role -1"));
  if (!roleFree) {
    ASSERT_TRUE(Has(g.Say("dev_bot 1"), "dev_bot: side 2"));
    ASSERT_TRUE(Has(g.Say("dev_role 2 1"), "plays role 1"));
  }
  // The peer's table follows the server's, as a client's does (its checks
  // read the side count).
  const int sides = gMultiPlayer->SideCount();
  ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] {
    const GameMessage* list = peer.Last(GameMessageKind::kSidesChanged);
    return list && SummaryGuid(*list) == "duel" && list->payload.size() > 4 && list->payload[0] == sides;
  }));
  peer.mp.LocalSide()->m_Player.playerNumber = 1;
  const GameMessage* list = peer.Last(GameMessageKind::kSidesChanged);
  ASSERT_TRUE(peer.mp.ApplyPlayerList(list->payload.data(), list->payload.size()));
  ASSERT_EQ(peer.mp.SideCount(), sides);
  const std::size_t heardBefore = peer.heard.size();

  ASSERT_TRUE(Has(g.Say("dev_start"), "match of duel starting"));
  EXPECT_EQ(gMultiPlayer->m_MatchPhase, 1) << "the server waits before it loads";
  ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] { return peer.Heard(GameMessageKind::kGameComplexity) > 0; }));
  // What the peer heard from the start on, in order: the role, then the notice.
  std::vector<std::string> order;
  for (std::size_t i = heardBefore; i < peer.heard.size(); ++i) {
    const GameMessage& m = *peer.heard[i];
    if (IsKind(m, GameMessageKind::kLobbySetting))
      order.push_back("role " + std::to_string(m.payload[1]) + " " + std::to_string(m.payload[2]));
    else if (IsKind(m, GameMessageKind::kGameComplexity))
      order.push_back("start");
  }
  const std::string given = "role " + std::to_string(peerSide) + " 1";
  const std::vector<std::string> expected =
      roleFree ? std::vector<std::string>{given, "start"} : std::vector<std::string>{"start"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(gMultiPlayer->Side(peerSide)->m_Player.assignedToRole, roleFree ? 1 : -1);
  // The server still waits for the peer; a join now is refused.
  MatchPeer late;
  std::string why;
  const NetEndpoint e{"127.0.0.1", EnetStateOf(gMultiPlayer->Transport())->port, false};
  late.link = CreateEnetTransport(late.mp, NetworkRole::Client, e, &why);
  ASSERT_NE(late.link, nullptr) << why;
  EXPECT_TRUE(MatchFramesUntil(g, &late, 1, [&] {
    return g.RunLog().find("refused: a match is running") != std::string::npos;
  })) << MatchLogTail(g);
  const std::vector<std::string> reds{"Red Flint", "Red Slate"};
  EXPECT_EQ(MemberNames(peerSide), roleFree ? reds : std::vector<std::string>());
  int computer = kNoSide;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    if (gMultiPlayer->Side(s)->m_Player.ai) computer = s;
  if (roleFree)
    EXPECT_EQ(computer, kNoSide) << "a computer side plays the player's role";
  else
    EXPECT_EQ(MemberNames(computer), reds);
  // Back to a game alone: only the local side stays.
  for (int s = gMultiPlayer->SideCount() - 1; s >= 0; --s)
    if (s != gMultiPlayer->LocalSideIndex()) gMultiPlayer->RemoveSide(s);
  ScreenManager::Open(ScreenId::MainHud);
}

const Line kMatchLines[] = {
    {"TwoSquadsOnBaseCampPlayTheCheckPlaceUntilTheMatchEnds",
     [](Game& g) {
       LocalGameAfter after;
       const std::vector<std::string> chosen = g.Say("dev_scenario base-camp");
       ASSERT_TRUE(Has(chosen, "scenario base-camp: type 1, 2 roles")) << Joined(chosen);
       // The raiders are a weaker computer side the lobby added.
       const int bot = gMultiPlayer->AddSide(true);
       ASSERT_GT(bot, 0);
       gMultiPlayer->Side(bot)->m_Player.assignedToRole = 1;
       gMultiPlayer->Side(bot)->m_AiLevel = 0;
       ASSERT_TRUE(Has(g.Say("dev_start"), "match of base-camp starting"));
       g.Frames(2);
       ASSERT_TRUE(IsMultiplayerGame());
       ASSERT_EQ(gMultiPlayer->m_MatchPhase, 2);
       const int local = gMultiPlayer->LocalSideIndex();
       EXPECT_EQ(MemberNames(local), (std::vector<std::string>{"Hale", "Quist", "Venn"}));
       int raiders = kNoSide;
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
         if (gMultiPlayer->Side(s)->m_Player.ai) raiders = s;
       ASSERT_NE(raiders, kNoSide) << "the role nobody plays is the computer's";
       EXPECT_EQ(gMultiPlayer->Side(raiders)->m_Player.name, "Raiders");
       EXPECT_EQ(raiders, bot);
       EXPECT_EQ(MemberNames(raiders), (std::vector<std::string>{"Raider Hask", "Raider Pike", "Raider Vos"}));
       // Skills x0.9, truncated: 100 HP, 55 shooting, 45 gunfighting.
       ZMonster* hask = Actor("Raider Hask");
       ASSERT_NE(hask, nullptr);
       EXPECT_EQ(hask->SkillInfo.values[skHP], 90);
       EXPECT_EQ(hask->SkillInfo.values[skShooting], 49);
       EXPECT_EQ(hask->SkillInfo.values[skGunfighting], 40);
       EXPECT_EQ(Actor("Hale")->SkillInfo.values[skShooting], 50) << "a player's soldier keeps his skills";
       EXPECT_EQ(gMultiPlayer->Attitude(local, raiders), atHostile);
       EXPECT_EQ(gMultiPlayer->Attitude(raiders, local), atHostile);
       EXPECT_FALSE(gMultiPlayer->IsLocalSideOut());
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       EXPECT_LT(Vec3Length(hale->m_Position - Vec3(3, 0, -11)), 0.5f);
       RestComputerSides(g);

       // The time limit runs with the game's clock.
       MatchRules& rules = CurrentScenario().rules;
       const float limit = rules.timeLimit;
       g.Seconds(2);
       EXPECT_NEAR(limit - rules.timeLimit, 2.0f, 0.3f);
       EXPECT_TRUE(Has(g.Say("dev_match"), "match: phase 2 scenario base-camp type 1"));

       // Hale on the yard's centre: the squad (not the defenders' colour)
       // gains place time; a pause stops it (it once let attackers win).
       PutActorAt(hale, Vec3(4, 0, -6));
       g.Seconds(1);
       const float held = rules.timeSpent;
       EXPECT_GT(held, 0.5f);
       gApp->m_Pauser.m_Pause = true;
       g.Frames(30);
       EXPECT_NEAR(rules.timeSpent, held, 0.05f) << "no place time while paused";
       gApp->m_Pauser.m_Pause = false;
       g.Seconds(1);
       EXPECT_GT(rules.timeSpent, held + 0.5f);
       PutActorAt(hale, Vec3(3, 0, -11));
       g.Frames(2);
       EXPECT_EQ(rules.timeSpent, 0.0f) << "off the place, the time starts again";

       // The raiders fall: the squad wins, the box says so, the computer's
       // side goes and the game is back in the lobby.
       BoxAnswerer boxes;
       const std::size_t riflesBefore = GroundItemsOf("Falcon AR").size();
       const std::size_t pistolsBefore = GroundItemsOf("Kestrel P9").size();
       KillSide(raiders);
       // Each raider's weapon is thrown out to the ground.
       EXPECT_EQ(GroundItemsOf("Falcon AR").size(), riflesBefore + 2);
       EXPECT_EQ(GroundItemsOf("Kestrel P9").size(), pistolsBefore + 1);
       ASSERT_TRUE(MatchFramesUntil(g, nullptr, 5, [] { return gMultiPlayer->m_MatchPhase == 0; })) << MatchLogTail(g);
       g.Frames(3);
       boxes.Release();
       EXPECT_NE(g.RunLog().find("Match over: result code 0; here won"), std::string::npos) << MatchLogTail(g);
       EXPECT_NE(Joined(boxes.lines).find(GetLocalString(583, "You won.")), std::string::npos) << Joined(boxes.lines);
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s) EXPECT_FALSE(gMultiPlayer->Side(s)->m_Player.ai);
       EXPECT_EQ(gMultiPlayer->Side(local)->MemberCount(), 0) << "the soldiers stay as objects of no side";
       EXPECT_NE(g.RunLog().find("Match ended: back in the lobby"), std::string::npos);
       for (const char* hook :
            {"MatchTimers", "IsDecided", "ScenarioTimeOutPenalty", "IsSidePlayerPresent", "OnActorDeath"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
     }},
    {"TheGoldenTurtleLiesAtItsStartPlaceAndItsOwnTimeRunsInTheHands",
     [](Game& g) {
       LocalGameAfter after;
       ASSERT_TRUE(Has(g.Say("dev_scenario golden-turtle"), "scenario golden-turtle: type 2"));
       // The lobby left Blue's second place empty: that soldier is not made.
       CurrentScenario().roles[0].slots[1] = false;
       ASSERT_TRUE(Has(g.Say("dev_start"), "match of golden-turtle starting"));
       g.Frames(2);
       ASSERT_EQ(gMultiPlayer->m_MatchPhase, 2);
       EXPECT_EQ(MemberNames(gMultiPlayer->LocalSideIndex()), std::vector<std::string>{"Blue Ash"});
       EXPECT_EQ(Actor("Blue Birch"), nullptr);
       // The participants: each side with its first and last soldier.
       ASSERT_EQ(MatchParticipants().size(), 2u);
       EXPECT_EQ(MatchParticipants()[0].firstSoldier, Actor("Blue Ash")->GUMID);
       EXPECT_EQ(MatchParticipants()[0].lastSoldier, Actor("Blue Ash")->GUMID);
       EXPECT_EQ(MatchParticipants()[1].name, "Red");
       EXPECT_EQ(MatchParticipants()[1].lastSoldier, Actor("Red Slate")->GUMID);
       RestComputerSides(g);
       // Every machine drops it with the start's id, at place id mod 3.
       const std::vector<WorldObject*> turtles = GroundItemsOf("Golden Turtle");
       ASSERT_EQ(turtles.size(), 1u);
       const int id = turtles[0]->m_Id;
       EXPECT_GE(id, 60000);
       const Vec3 places[] = {{8.6f, 0.8f, -5.4f}, {0, 0, -10}, {-8, 0, 0}};
       const Vec3 expected = places[id % 3];
       EXPECT_LT(std::hypot(turtles[0]->m_Position.x - expected.x, turtles[0]->m_Position.z - expected.z), 0.5f)
           << "at " << PointWords(turtles[0]->m_Position);
       const MatchRules& rules = CurrentScenario().rules;
       g.Seconds(1);
       EXPECT_EQ(rules.holder, kNoHolder);

       // In a soldier's hands the own-time runs for his side; it starts
       // again when the turtle changes hands.
       const int local = gMultiPlayer->LocalSideIndex();
       ZMonster* ash = Actor("Blue Ash");
       ASSERT_NE(ash, nullptr);
       ASSERT_EQ(HoldTurtle(ash), "Golden Turtle");
       g.Seconds(3);
       EXPECT_EQ(rules.holder, local);
       EXPECT_NEAR(rules.ownTimeLeft, 87.0f, 0.3f);
       ZMonster* flint = Actor("Red Flint");
       ASSERT_NE(flint, nullptr);
       DropHands(ash);
       ASSERT_EQ(HoldTurtle(flint), "Golden Turtle");
       g.Seconds(1);
       EXPECT_EQ(rules.holder, flint->SideIndex);
       EXPECT_NEAR(rules.ownTimeLeft, 89.0f, 0.3f);
       EXPECT_TRUE(Has(g.Say("dev_match"), "holder " + std::to_string(flint->SideIndex)));
     }},
    {"ADuelHostedForAPeerTravelsStartsTalksAndEndsOnBothMachines",
     [](Game& g) {
       LocalGameAfter after;
       MatchPeer peer;
       HostForPeer(g, peer);
       if (::testing::Test::HasFatalFailure()) return;
       const int local = gMultiPlayer->LocalSideIndex();
       const int peerSide = gMultiPlayer->FindSideByPlayer(1);

       // The host's choice reaches the peer in the player list's summary.
       ASSERT_TRUE(Has(g.Say("dev_scenario duel"), "scenario duel"));
       ASSERT_TRUE(Has(g.Say("dev_role " + std::to_string(local) + " 0"), "plays role 0"));
       ASSERT_TRUE(Has(g.Say("dev_role " + std::to_string(peerSide) + " 1"), "plays role 1"));
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] {
         const GameMessage* list = peer.Last(GameMessageKind::kSidesChanged);
         return list && SummaryGuid(*list) == "duel";
       }));
       // The peer's table follows the server's, as a client's does.
       peer.mp.LocalSide()->m_Player.playerNumber = 1;
       const GameMessage* list = peer.Last(GameMessageKind::kSidesChanged);
       ASSERT_TRUE(peer.mp.ApplyPlayerList(list->payload.data(), list->payload.size()));
       ASSERT_EQ(peer.mp.SideCount(), 2);

       // The peer lacks it and asks; the server sends the file's net form.
       std::vector<std::uint8_t> field(kGuidField, 0);
       std::memcpy(field.data(), "duel", 4);
       peer.Send(GameMessageKind::kScenarioRequest, field);
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] { return peer.Heard(GameMessageKind::kScenarioFile) > 0; }));
       const GameMessage* file = peer.Last(GameMessageKind::kScenarioFile);
       const std::size_t n = file->payload[0];
       EXPECT_EQ(std::string(file->payload.begin() + 1, file->payload.begin() + 1 + std::ptrdiff_t(n)), "Duel.sqs");
       Scenario sent;
       std::string why;
       EXPECT_EQ(sent.ReadNet(file->payload.data() + 1 + n, file->payload.size() - 1 - n, GameScenarioCodec(), &why),
                 file->payload.size() - 1 - n)
           << why;
       EXPECT_EQ(sent.guid, "duel");
       EXPECT_EQ(sent.NumRoles(), 2);

       // Start: the difficulty tells the peer to load; the server loads and
       // waits on the wait screen until the peer says it has loaded too.
       ASSERT_TRUE(Has(g.Say("dev_start"), "match of duel starting"));
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] { return peer.Heard(GameMessageKind::kGameComplexity) > 0; }));
       EXPECT_EQ(peer.Last(GameMessageKind::kGameComplexity)->payload.size(), 11u);
       MatchFramesFor(g, &peer, 0.5f);
       EXPECT_EQ(gMultiPlayer->m_MatchPhase, 1) << "the match waits for the peer";
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MultiplayerWait);
       EXPECT_TRUE(gMultiPlayer->m_Loaded[std::size_t(local)]);
       EXPECT_FALSE(gMultiPlayer->m_Loaded[std::size_t(peerSide)]);
       EXPECT_EQ(peer.Heard(GameMessageKind::kStartMatch), 0);
       peer.Send(GameMessageKind::kPlayerLoaded, {});
       // Every side: no computer side (both roles played).
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 5, [&] { return peer.Heard(GameMessageKind::kStartMatch) > 0; }));
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [] { return gMultiPlayer->m_MatchPhase == 2; }));
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       EXPECT_NE(g.RunLog().find(GetLocalString(671, "has loaded.")), std::string::npos);
       // The match is recorded from its start under the next number.
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording);
       const std::string recording = TheRecorder().Name();
       ByteCursor start(peer.Last(GameMessageKind::kStartMatch)->payload);
       EXPECT_GE(start.I32(), 60000);
       EXPECT_EQ(MemberNames(local), (std::vector<std::string>{"Blue Ash", "Blue Birch"}));
       EXPECT_EQ(MemberNames(peerSide), (std::vector<std::string>{"Red Flint", "Red Slate"}));
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s) EXPECT_FALSE(gMultiPlayer->Side(s)->m_Player.ai);
       EXPECT_EQ(gMultiPlayer->Attitude(local, peerSide), atHostile);

       // Chat both ways: the server shows the peer's text and passes it on
       // (to the sender too); its own "Say" reaches the peer.
       std::vector<std::uint8_t> text;
       WriteChatPayload("hold the yard", false, text);
       peer.Send(GameMessageKind::kChat, text);
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] { return peer.Heard(GameMessageKind::kChat) > 0; }))
           << MatchLogTail(g);
       // In the HUD's message log, red: the peer is the enemy.
       bool shown = false;
       for (int i = 0; i < TheConsoleInfo().Count(); ++i)
         if (std::string(TheConsoleInfo().Line(i)).find("]: hold the yard") != std::string::npos)
           shown = TheConsoleInfo().Colour(i) == 0xffff0000u;
       EXPECT_TRUE(shown);
       EXPECT_TRUE(Has(g.Say("Say well met"), "well met"));
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [&] { return peer.Heard(GameMessageKind::kChat) > 1; }));
       std::string said;
       bool team = true;
       const GameMessage* chat = peer.Last(GameMessageKind::kChat);
       ASSERT_TRUE(ReadChatPayload(chat->payload.data(), chat->payload.size(), said, team));
       EXPECT_EQ(said, "well met");
       EXPECT_FALSE(team);

       // The server keeps the timers in step every 8 s.
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 10, [&] { return peer.Heard(GameMessageKind::kTimerSync) > 0; }));

       // The peer's soldiers fall: the match is over for the blue colour.
       HeldResultBoxAnswerer boxes("duelmatch", peer);
       KillSide(peerSide);
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 5, [&] { return peer.Heard(GameMessageKind::kSync) > 0; }));
       EXPECT_EQ(peer.Last(GameMessageKind::kSync)->payload.at(0), 0) << "blue's colour wins";
       ASSERT_TRUE(MatchFramesUntil(g, &peer, 3, [] { return gMultiPlayer->m_MatchPhase == 0; }));
       g.Frames(2);
       boxes.Release();
       EXPECT_NE(g.RunLog().find("Match over: result code 0; here won"), std::string::npos);
       // The match's end shows the statistics; the recording is kept under
       // the name typed there, and the numbered files go.
       EXPECT_TRUE(boxes.statsShown) << "no statistics at the match's end";
       EXPECT_TRUE(boxes.dispatchedUnderBox) << "the result box held the message queue";
       // The lobby counts traffic from nothing again: no soldier's sync of the match.
       for (const std::string& line : TheNetStats().TypeLines(true))
         EXPECT_EQ(line.find("gmPositionSync"), std::string::npos) << line;
       EXPECT_FALSE(TheRecorder().IsRecording());
       EXPECT_NE(g.RunLog().find("Match recording kept: duelmatch"), std::string::npos) << MatchLogTail(g);
       const std::filesystem::path folder = plat::fs::Resolve(kRecordingFolder);
       EXPECT_TRUE(std::filesystem::exists(folder / "duelmatch.sav")) << LogLinesWith(g, "ecord");
       EXPECT_TRUE(std::filesystem::exists(folder / "duelmatch.dsc"));
       for (const char* ext : {".sav", ".dsc", ".rcm"}) {
         EXPECT_FALSE(std::filesystem::exists(folder / (recording + ext))) << ext;
         std::filesystem::remove(folder / (std::string("duelmatch") + ext));
       }
     }},
    {"AClientTakesOnlyTheScenarioItAskedForAndPlaysTheServersMatch",
     [](Game& g) {
       LocalGameAfter after;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 0;
       MatchPeer host;
       std::string why;
       NetEndpoint e{"127.0.0.1", 0, true};
       host.link = CreateEnetTransport(host.mp, NetworkRole::Server, e, &why);
       ASSERT_NE(host.link, nullptr) << why;
       const std::uint16_t port = EnetStateOf(host.link.get())->port;
       ASSERT_TRUE(Has(g.Say("dev_join 127.0.0.1:" + std::to_string(port)), "dev_join: on the way"));
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [] {
         const EnetTransportState* s = EnetStateOf(gMultiPlayer->Transport());
         return IsNetworkClient() && s && s->connected;
       }));
       // The server's welcome gives this machine its number.
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [] { return gMultiPlayer->LocalSide()->m_Player.playerNumber == 1; }));
       const int me = gMultiPlayer->LocalSide()->m_Player.playerNumber;
       auto fromServer = [&](GameMessageKind kind, const std::vector<std::uint8_t>& payload) {
         GameMessage m;
         m.type = WireType(kind);
         m.side = 0;
         m.payload = payload;
         host.link->SendToAll(m);
       };
       // A scenario of the server's that this game's list lacks.
       Scenario remix;
       ASSERT_TRUE(remix.LoadFile("Scenarios\\Duel.sqs", GameScenarioCodec(), &why)) << why;
       remix.guid = "duel-remix";
       auto fileOf = [](const std::string& name, const Scenario& s) {
         std::vector<std::uint8_t> p{std::uint8_t(name.size())};
         p.insert(p.end(), name.begin(), name.end());
         s.WriteNet(p);
         return p;
       };

       // A file nobody asked for is refused and written nowhere.
       fromServer(GameMessageKind::kScenarioFile, fileOf("Stray.sqs", remix));
       // (Up to 3 s: a loaded machine takes its time.)
       EXPECT_TRUE(MatchFramesUntil(g, &host, 3, [&] {
         return g.RunLog().find("Scenario file that was not asked for: refused") != std::string::npos;
       })) << MatchLogTail(g);
       EXPECT_FALSE(plat::fs::Exists("Scenarios\\!Received!\\Stray.sqs"));

       // The lobby's list names it: the client asks the server.
       host.mp.LocalSide()->m_Player.playerNumber = 0;
       const int clientSide = host.mp.AddSide(false);
       ASSERT_GT(clientSide, 0);
       host.mp.Side(clientSide)->m_Player.playerNumber = me;
       host.mp.Side(0)->m_Player.assignedToRole = 0;
       host.mp.Side(clientSide)->m_Player.assignedToRole = 1;
       std::vector<std::uint8_t> list;
       host.mp.WritePlayerList(list);
       const ScenarioSummary sum = ScenarioSummary::FromScenario(remix);
       std::copy(sum.bytes.begin(), sum.bytes.end(), list.end() - std::ptrdiff_t(kSummaryBytes));
       fromServer(GameMessageKind::kSidesChanged, list);
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [&] { return host.Heard(GameMessageKind::kScenarioRequest) > 0; }));
       EXPECT_STREQ(reinterpret_cast<const char*>(host.Last(GameMessageKind::kScenarioRequest)->payload.data()),
                    "duel-remix");

       // Another scenario under the asked-for name is refused; the one asked
       // for is kept under its own safe name.
       Scenario other = remix;
       other.guid = "other";
       fromServer(GameMessageKind::kScenarioFile, fileOf("Remix.sqs", other));
       EXPECT_TRUE(MatchFramesUntil(g, &host, 3, [&] {
         return g.RunLog().find("holds \"other\", not the scenario asked for") != std::string::npos;
       })) << MatchLogTail(g);
       fromServer(GameMessageKind::kScenarioFile, fileOf("Remix.sqs", remix));
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [] { return CurrentScenario().guid == "duel-remix"; }));
       EXPECT_TRUE(plat::fs::Exists("Scenarios\\!Received!\\Remix.sqs"));
       Scenario kept;
       EXPECT_TRUE(kept.LoadFile("Scenarios\\!Received!\\Remix.sqs", GameScenarioCodec(), &why)) << why;
       EXPECT_EQ(kept.guid, "duel-remix");

       // The server's difficulty: this machine loads (it plays role 1, the
       // server role 0), takes the flags and says it has loaded; then the
       // server's start.
       // In the lobby the notice starts a countdown ("starts in N") with
       // Start the client's own; at its end Start loads the match.
       ScreenManager::Open(ScreenId::Lobby);
       g.Frames(2);
       auto* lobby = dynamic_cast<LobbyScreen*>(ScreenManager::Current());
       ASSERT_NE(lobby, nullptr);
       EXPECT_TRUE(lobby->m_Start->m_Disabled) << "a client's Start before the host's";
       std::vector<std::uint8_t> flags(11, 1);
       flags[3] = 0;
       fromServer(GameMessageKind::kGameComplexity, flags);
       MatchFramesFor(g, &host, 1);
       EXPECT_EQ(host.Heard(GameMessageKind::kPlayerLoaded), 0) << "loaded before the countdown ended";
       EXPECT_EQ(gMultiPlayer->m_MatchPhase, 0);
       ASSERT_EQ(ScreenManager::Current(), lobby);
       EXPECT_FALSE(lobby->m_Start->m_Disabled) << "the notice gives the client its Start";
       EXPECT_GT(lobby->m_StartCountdown, 0.0f);
       EXPECT_LT(lobby->m_StartCountdown, kLobbyStartCountdown);
       // The list wraps a line to its width: compared without the blanks.
       auto unspaced = [](std::string t) {
         t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\n'; }), t.end());
         return t;
       };
       std::string messages;
       for (int i = 0; i < lobby->m_Messages->Count(); ++i) messages += lobby->m_Messages->EntryText(i);
       EXPECT_NE(unspaced(messages).find(unspaced(GetLocalString(702, ""))), std::string::npos)
           << "no start notice in the lobby's messages: " << messages;
       ASSERT_TRUE(MatchFramesUntil(g, &host, 6, [&] { return host.Heard(GameMessageKind::kPlayerLoaded) > 0; }))
           << MatchLogTail(g);
       EXPECT_NE(g.RunLog().find("Lobby: the host's match loads here"), std::string::npos);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MultiplayerWait) << "the wait screen while the host waits";
       EXPECT_EQ(gMultiPlayer->m_MatchPhase, 1);
       EXPECT_EQ(ComplexityFlags[3], 0);
       EXPECT_EQ(ComplexityFlags[4], 1);
       std::vector<std::uint8_t> start;
       ByteSink(start).I32(61000);
       fromServer(GameMessageKind::kStartMatch, start);
       ASSERT_TRUE(MatchFramesUntil(g, &host, 5, [] { return gMultiPlayer->m_MatchPhase == 2; })) << MatchLogTail(g);
       EXPECT_EQ(MemberNames(gMultiPlayer->LocalSideIndex()), (std::vector<std::string>{"Red Flint", "Red Slate"}));
       const int serverSide = gMultiPlayer->FindSideByPlayer(0);
       ASSERT_NE(serverSide, kNoSide);
       EXPECT_EQ(MemberNames(serverSide), (std::vector<std::string>{"Blue Ash", "Blue Birch"}));

       // The server's timers; then its word that the red colour won.
       std::vector<std::uint8_t> timers;
       ByteSink(timers).F32(123.0f), ByteSink(timers).F32(0), ByteSink(timers).F32(0);
       fromServer(GameMessageKind::kTimerSync, timers);
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [] { return CurrentScenario().rules.timeLimit < 123.5f; }));
       EXPECT_GT(CurrentScenario().rules.timeLimit, 122.0f);
       BoxAnswerer boxes;
       fromServer(GameMessageKind::kSync, {1});
       ASSERT_TRUE(MatchFramesUntil(g, &host, 3, [] { return gMultiPlayer->m_MatchPhase == 0; }));
       g.Frames(2);
       boxes.Release();
       EXPECT_NE(g.RunLog().find("Match over: result code 1; here won"), std::string::npos);
     }},
    {"ASideWithoutARoleWatchesTheMatchFromTheOutOfMatchScreen",
     [](Game& g) {
       LocalGameAfter after;
       ASSERT_TRUE(Has(g.Say("dev_scenario duel"), "scenario duel"));
       const int local = gMultiPlayer->LocalSideIndex();
       gMultiPlayer->Side(local)->m_Player.assignedToRole = -1;
       ASSERT_TRUE(Has(g.Say("dev_start"), "match of duel starting"));
       ASSERT_EQ(gMultiPlayer->m_MatchPhase, 2);
       EXPECT_EQ(gMultiPlayer->Side(local)->MemberCount(), 0);
       EXPECT_TRUE(gMultiPlayer->IsLocalSideOut());
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::TimedMessage) << "screen 24 from the start";
       // Both roles are the computer's: no two hostile sides with a player,
       // so the match is over at once and the game goes back to the lobby
       // (past the statistics box).
       BoxAnswerer boxes;
       ASSERT_TRUE(MatchFramesUntil(g, nullptr, 3, [] { return gMultiPlayer->m_MatchPhase == 0; }));
       g.Frames(2);
       boxes.Release();
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Lobby);
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s) EXPECT_FALSE(gMultiPlayer->Side(s)->m_Player.ai);
       gMultiPlayer->Side(local)->m_Player.assignedToRole = 0;
       ScreenManager::Open(ScreenId::MainHud);
     }},
    {"ASecondMatchHasOnlyItsOwnSoldiersNumberedAsTheFirstOnes",
     [](Game& g) {
       LocalGameAfter after;
       ASSERT_TRUE(Has(g.Say("dev_scenario duel"), "scenario duel"));
       const int local = gMultiPlayer->LocalSideIndex();
       gMultiPlayer->Side(local)->m_Player.assignedToRole = 0;
       // Every live actor by name with its id, after each match's start. A
       // machine that joins for the second match numbers its soldiers as the
       // first match did: the server must too, or their messages name others.
       std::vector<std::vector<std::pair<std::string, int>>> matches;
       for (int match = 0; match < 2; ++match) {
         ASSERT_TRUE(Has(g.Say("dev_start"), "match of duel starting"));
         g.Frames(2);
         ASSERT_EQ(gMultiPlayer->m_MatchPhase, 2);
         std::vector<std::pair<std::string, int>> live;
         for (int i = 0; ZMonster* a = LiveActor(i); ++i) live.emplace_back(a->Name ? a->Name : "", a->GUMID);
         std::sort(live.begin(), live.end());
         matches.push_back(std::move(live));
         // The computer's side falls: back in the lobby.
         int computer = kNoSide;
         for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
           if (gMultiPlayer->Side(s)->m_Player.ai) computer = s;
         ASSERT_NE(computer, kNoSide);
         BoxAnswerer boxes;
         KillSide(computer);
         ASSERT_TRUE(MatchFramesUntil(g, nullptr, 5, [] { return gMultiPlayer->m_MatchPhase == 0; }))
             << MatchLogTail(g);
         g.Frames(2);
         boxes.Release();
       }
       std::vector<std::string> names;
       for (const auto& [name, id] : matches[0]) names.push_back(name);
       EXPECT_EQ(names, (std::vector<std::string>{"Blue Ash", "Blue Birch", "Red Flint", "Red Slate"}))
           << "soldiers of an earlier match are still about";
       EXPECT_EQ(matches[1], matches[0]) << "the second match's soldiers differ from the first's";
     }},
    {"APlayerWithoutARoleIsGivenTheFreeOneBeforeTheStartsNotice", [](Game& g) { FreeRoleAtStartLine(g, true); }},
    {"APlayerWithoutARoleWatchesWhenNoRoleIsFree", [](Game& g) { FreeRoleAtStartLine(g, false); }},
};

SQ_E2E_LINES(MatchLines, kMatchLines);

}  // namespace
