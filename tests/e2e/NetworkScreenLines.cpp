// The network game's screens in the running game ("./run --level DEMO"):
// the new-game menu's Network button, the multiplayer menu, hosting with a
// password into the lobby where a peer joins and bots come and go, and the
// find screen that lists a peer's hosted session and joins it. The peer is
// a second connection in this process, made by the same connection code a
// second game uses.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2eBoxes.h"
#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Match.h"
#include "MultiPlayer/Scenario.h"
#include "MultiPlayer/SessionMessages.h"
#include "ai/AiGroup.h"
#include "ai/TacticalAi.h"
#include "app/AppScenario.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "menus/MainMenu.h"
#include "menus/MultiplayerScreens.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {

using namespace e2e;

// The peer's side table and connection.
struct ScreenPeer {
  MultiPlayerManager mp;
  std::unique_ptr<NetTransport> link;
  HRESULT joined = 1;  // 1: no answer yet
  int playerLists = 0;
  int starts = 0;
  std::vector<std::string> chat;
  std::vector<std::vector<std::uint8_t>> settings;
  void Service() {
    if (link) link->Service();
    while (GameMessagePtr m = mp.TakeIncoming()) {
      int number = 0;
      ReadConnectResult(*m, &joined, &number);
      if (IsKind(*m, GameMessageKind::kSidesChanged)) {
        ++playerLists;
        mp.ApplyPlayerList(m->payload.data(), m->payload.size());  // as a client's route does
      }
      starts += IsKind(*m, GameMessageKind::kStartMatch);
      // The host's difficulty starts the load; a client's game then says it has loaded.
      if (IsKind(*m, GameMessageKind::kGameComplexity)) Send(GameMessageKind::kPlayerLoaded, {});
      if (IsKind(*m, GameMessageKind::kLobbySetting)) settings.push_back(m->payload);
      std::string text;
      bool team = false;
      if (IsKind(*m, GameMessageKind::kChat) && ReadChatPayload(m->payload.data(), m->payload.size(), text, team))
        chat.push_back(text);
    }
  }
  void Send(GameMessageKind kind, std::vector<std::uint8_t> payload) {
    GameMessage m;
    m.type = WireType(kind);
    m.side = mp.LocalSideIndex();
    m.payload = std::move(payload);
    link->SendToServer(m);
  }
};

// Frames of the game and the peer until `done`, for at most `seconds`.
template <class F>
bool ScreenFramesUntil(Game& g, ScreenPeer& peer, float seconds, F done) {
  for (int i = 0; i < int(seconds / kFrameSeconds); ++i) {
    g.Frames(1);
    peer.Service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

template <class T>
T* Open() {
  return dynamic_cast<T*>(ScreenManager::Current());
}

// The lines of a text list, joined.
std::string ListText(const TextList& l) {
  std::string all;
  for (int i = 0; i < l.Count(); ++i) all += l.EntryText(i) + "\n";
  return all;
}

// A port no other line uses: the host screen takes a number.
std::uint16_t SparePort() { return std::uint16_t(40000 + (::getpid() % 20000)); }

// Back to the local game the other lines expect.
struct LocalAgain {
  GameKind kind = GameType();
  ~LocalAgain() {
    gMultiPlayer->m_MatchPhase = 0;
    SetGameType(kind);
    gMultiPlayer->SetNetworkMode(NetworkRole::Local);
    ScreenManager::Open(ScreenId::MainHud);
  }
};

// The run log's network lines, for a failure's message.
std::string NetworkLog(const Game& g) {
  std::string out, line;
  const std::string log = g.RunLog();
  for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    line = log.substr(at, end - at);
    if (line.find("Network") != std::string::npos || line.find("Chat") != std::string::npos ||
        line.find("atch") != std::string::npos || line.find("cenario") != std::string::npos ||
        line.find("Lobby") != std::string::npos)
      out += line + "\n";
  }
  return out.size() > 3000 ? out.substr(out.size() - 3000) : out;
}

// The side of the player of that name in this game's table, or kNoSide.
int SideNamed(const std::string& name) {
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i)
    if (gMultiPlayer->Side(i) && gMultiPlayer->Side(i)->m_Player.name == name) return i;
  return kNoSide;
}

// Frames of the game alone until `done`, for at most `seconds` of the clock.
template <class F>
bool WallClockFrames(Game& g, float seconds, F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    g.Frames(1);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether a text list shows the text, however it wrapped it.
bool ListShows(const TextList& l, const std::string& text) {
  const auto squeezed = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
  };
  return squeezed(ListText(l)).find(squeezed(text)) != std::string::npos;
}

// The folder received scenarios are kept in, gone again.
void ForgetReceivedScenarios() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("Scenarios", ec))
    if (entry.path().filename().string() == "!Received!") std::filesystem::remove_all(entry.path(), ec);
  GameScenarioList().Drop();
}

// A peer that hosts a session and names its own scenario in the player
// list: `scenario` with `guid`, which this game does not have.
struct HostingPeer : ScreenPeer {
  Scenario scenario;
  std::string fileName = "FarDuel.sqs";
  int requests = 0;
  int joinedNumber = 0;
  void SendPlayerList(const Scenario& named) {
    std::vector<std::uint8_t> payload;
    mp.WritePlayerList(payload);
    payload.resize(payload.size() - kSummaryBytes);
    ScenarioSummary::FromScenario(named).Write(payload);
    GameMessage m;
    m.type = WireType(GameMessageKind::kSidesChanged);
    m.payload = std::move(payload);
    link->SendToAll(m);
  }
  void Serve() {
    if (link) link->Service();
    while (GameMessagePtr m = mp.TakeIncoming()) {
      int number = 0;
      std::string name;
      if (ReadPlayerJoined(*m, &number, &name)) {
        joinedNumber = number;
        mp.AddPlayerSide(number, name);
        SendPlayerList(scenario);
      }
      if (IsKind(*m, GameMessageKind::kScenarioRequest)) {
        ++requests;
        GameMessage reply;
        reply.type = WireType(GameMessageKind::kScenarioFile);
        reply.payload.push_back(std::uint8_t(fileName.size()));
        reply.payload.insert(reply.payload.end(), fileName.begin(), fileName.end());
        scenario.WriteNet(reply.payload);
        link->SendToPlayer(m->player >= 0 ? m->player : joinedNumber, reply);
      }
    }
  }
};

// Answers every box the game waits on (the statistics box has no text) and
// counts them.
class AnyBoxAnswerer : public AppUiHooks {
 public:
  AnyBoxAnswerer() : before_(&GetUiHooks()) { SetUiHooks(this); }
  ~AnyBoxAnswerer() { SetUiHooks(before_); }
  void FrameStep() override {
    if (MessageBoxWindow::Running()) {
      ++boxes;
      MessageBoxWindow::AnswerRunning(mbOk);
    }
    AppUiHooks::FrameStep();
  }
  int boxes = 0;

 private:
  UiHooks* before_;
};

const Line kScreenLines[] = {
    {"AnOutOfMatchPlayerSeesTheStatisticsAndGoesToTheMenu",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;
       ScreenManager::Open(ScreenId::TimedMessage);
       g.Frames(2);
       ASSERT_NE(Open<OutOfMatchScreen>(), nullptr);
       g.Seconds(2.5f);  // the notice comes back every two seconds
       {
         AnyBoxAnswerer answer;
         Key(SDL_SCANCODE_Q, SDLK_q);
         g.Frames(3);
         EXPECT_GE(answer.boxes, 1) << "Q shows the statistics box";
       }
       EXPECT_NE(Open<OutOfMatchScreen>(), nullptr) << "the screen stays after the box";
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
     }},
    {"TheNewGameMenuLeadsToHostingAndAPasswordedLobby",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       ScreenManager::Open(ScreenId::NewGame);
       g.Frames(2);
       auto* newGame = Open<NewGameMenu>();
       ASSERT_NE(newGame, nullptr);
       Key(SDL_SCANCODE_N, SDLK_n);  // the Network button's key
       g.Frames(3);
       ASSERT_NE(Open<MultiplayerMenu>(), nullptr) << "N opens the multiplayer menu";
       Key(SDL_SCANCODE_H, SDLK_h);
       g.Frames(3);
       auto* host = Open<NetSetupScreen>();
       ASSERT_NE(host, nullptr) << "H opens the host screen";
       EXPECT_EQ(host->m_Info->EntryText(0), GetLocalString(527, ""));
       EXPECT_TRUE(host->m_Tcpip->m_On) << "TCP/IP is chosen";
       EXPECT_NE(ListText(*host->m_Info).find(GetLocalString(674, "")), std::string::npos) << ListText(*host->m_Info);

       host->m_PlayerName->SetText("Hale");
       host->m_Password->SetText("sesame");
       host->m_SessionName->SetText("");  // hosted under the default name
       const std::uint16_t port = SparePort();
       host->m_Port->SetText(std::to_string(port).c_str());
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);  // Enter hosts as the Host button does
       g.Frames(3);
       auto* lobby = Open<LobbyScreen>();
       ASSERT_NE(lobby, nullptr) << "hosting opens the lobby";
       ASSERT_TRUE(IsNetworkServer());
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.name, "Hale");
       EXPECT_EQ(gConfig.LastPort, int(port));
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);
       EXPECT_EQ(server->port, port);
       EXPECT_EQ(g.RunLog().find("sesame"), std::string::npos) << "the password never reaches the log";

       // A player who knows the password joins and shows in the lobby.
       ScreenPeer bob;
       bob.mp.LocalSide()->m_Player.SetName("Bob");
       NetEndpoint e{"127.0.0.1", port};
       e.password = "sesame";
       std::string why;
       bob.link = CreateEnetTransport(bob.mp, NetworkRole::Client, e, &why);
       ASSERT_NE(bob.link, nullptr) << why;
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 4, [&] { return bob.joined == kNetOk && lobby->m_Sides->Count() == 2; }))
           << ListText(*lobby->m_Sides);
       EXPECT_NE(ListText(*lobby->m_Sides).find("Bob"), std::string::npos);

       // A bot of the chosen level comes, and is kicked without a question.
       UiController().ClickWidget(lobby->m_BotLevels[2]);
       UiController().ClickWidget(lobby->m_AddBot);
       g.Frames(2);
       ASSERT_EQ(gMultiPlayer->SideCount(), 3);
       const GameSide* bot = gMultiPlayer->Side(2);
       EXPECT_TRUE(bot->m_Player.ai);
       EXPECT_EQ(bot->m_Player.type, 2);
       EXPECT_EQ(bot->m_AiLevel, 2) << "its soldiers and AI play hard";
       EXPECT_EQ(bot->m_Player.name, std::string(GetLocalString(697, "")) + GetLocalString(964, ""));
       EXPECT_FALSE(lobby->m_BotLevels[2]->m_On) << "the level toggles are cleared";
       const int listsBefore = bob.playerLists;
       EXPECT_TRUE(ScreenFramesUntil(g, bob, 2, [&] { return bob.playerLists > listsBefore; }))
           << "the peer hears of the bot";
       lobby->m_SelectedSide = 2;
       g.Frames(1);  // Kick comes free for the selected side
       UiController().ClickWidget(lobby->m_Kick);
       g.Frames(2);
       EXPECT_EQ(gMultiPlayer->SideCount(), 2);

       // Kicking the player asks first; Yes sends him away.
       {
         BoxAnswerer yes(mbYes);
         lobby->m_SelectedSide = gMultiPlayer->FindSideByPlayer(1);
         ASSERT_NE(lobby->m_SelectedSide, kNoSide);
         g.Frames(1);
         UiController().ClickWidget(lobby->m_Kick);
         EXPECT_NE(yes.Text().find("Bob?"), std::string::npos) << yes.Text();
         ASSERT_TRUE(ScreenFramesUntil(g, bob, 4, [&] { return gMultiPlayer->SideCount() == 1; }))
             << "the side goes with him";
       }

       // Leave with nobody connected asks nothing and goes to the new-game menu.
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(3);
       EXPECT_NE(Open<NewGameMenu>(), nullptr);
       EXPECT_FALSE(IsNetworkSession());
     }},
    {"TheFindScreenListsAHostedSessionAndJoinsIt",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       // The peer hosts "Camp" on a port of its own.
       ScreenPeer ann;
       ann.mp.LocalSide()->m_Player.SetName("Ann");
       NetEndpoint e{"127.0.0.1", 0, true};
       e.sessionName = "Camp";
       std::string why;
       ann.link = CreateEnetTransport(ann.mp, NetworkRole::Server, e, &why);
       ASSERT_NE(ann.link, nullptr) << why;
       const std::uint16_t port = EnetStateOf(ann.link.get())->port;

       std::snprintf(gConfig.LastAddress, sizeof gConfig.LastAddress, "127.0.0.1:%u", unsigned(port));
       gConfig.LastProvider = 0;
       ScreenManager::Open(ScreenId::MultiplayerMenu);
       g.Frames(2);
       Key(SDL_SCANCODE_F, SDLK_f);
       g.Frames(2);
       auto* find = Open<FindGameScreen>();
       ASSERT_NE(find, nullptr) << "F opens the find screen";
       EXPECT_TRUE(find->Enumerating()) << "TCP/IP searches at once";
       EXPECT_EQ(std::string(find->m_Address->Text()), gConfig.LastAddress);
       ASSERT_TRUE(ScreenFramesUntil(g, ann, 4, [&] { return find->m_Rows.size() == 1; }))
           << "the host answers the search";
       EXPECT_EQ(find->m_Rows[0].cells[0], "Ann");
       EXPECT_EQ(find->m_Rows[0].cells[2], GetLocalString(576, ""));
       EXPECT_EQ(find->m_Rows[0].cells[3], "Camp");
       EXPECT_EQ(find->m_SelectedRow, 0) << "the first host found is selected";
       EXPECT_FALSE(find->m_Connect->m_Disabled);

       // Enter connects to the selected host; the lobby opens once admitted.
       find->m_PlayerName->SetText("Quist");
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
       ASSERT_TRUE(ScreenFramesUntil(g, ann, 5, [&] { return Open<LobbyScreen>() != nullptr; }));
       EXPECT_TRUE(IsNetworkClient());
       EXPECT_STREQ(gConfig.LastPlayerName, "Quist");
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.name, "Quist");
       EXPECT_EQ(EnetStateOf(ann.link.get())->players, 1) << "the host admitted the player";
       ann.link->Close();
     }},
    {"AGameStartedWithJoinIsInTheHostsLobbyUntilItQuits",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       gConfig.LastPort = SparePort() + 1;
       HostFromCommandLine("Ann", "");
       ASSERT_NE(Open<LobbyScreen>(), nullptr) << "hosting from the command line opens the lobby";
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);
       // A second game, as "./run --join 127.0.0.1:PORT --name Bob" starts it.
       const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
       const std::string program = (self.parent_path() / "sqproject").string();
       // The second game's own folder: the same files, a log and options of its own.
       const std::filesystem::path game = std::filesystem::current_path();
       const std::filesystem::path own =
           std::filesystem::temp_directory_path() / ("sq_join_" + std::to_string(getpid()));
       std::filesystem::remove_all(own);
       std::filesystem::create_directories(own / "Log");
       for (const auto& entry : std::filesystem::directory_iterator(game)) {
         const std::string name = entry.path().filename().string();
         if (name != "Log" && name != "Config.sqc") std::filesystem::create_symlink(entry.path(), own / name);
       }
       const std::string data = own.string();
       const std::string where = "127.0.0.1:" + std::to_string(server->port);
       std::vector<std::string> words = {program, "--data", data, "--headless", "--join", where, "--name", "Bob"};
       std::vector<char*> argv;
       for (std::string& w : words) argv.push_back(w.data());
       argv.push_back(nullptr);
       pid_t child = 0;
       ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0) << program;
       const bool joined = WallClockFrames(g, 40, [] { return SideNamed("Bob") != kNoSide; });
       const bool inLobby =
           Open<LobbyScreen>() != nullptr && ListText(*Open<LobbyScreen>()->m_Sides).find("Bob") != std::string::npos;
       // The joined game is ended as closing its window ends it: its goodbye
       // reaches the host.
       kill(child, SIGTERM);
       int status = 0;
       waitpid(child, &status, 0);
       EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second game ends in order: " << status;
       ASSERT_TRUE(joined) << "the second game joined as Bob";
       EXPECT_TRUE(inLobby);
       const auto killed = std::chrono::steady_clock::now();
       EXPECT_TRUE(WallClockFrames(g, 10, [] { return SideNamed("Bob") == kNoSide; }))
           << "the host drops the dead player's side\n"
           << NetworkLog(g);
       std::printf("the host dropped the ended game after %.1f s\n",
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count());
       EXPECT_NE(g.RunLog().find("player 1 left; side"), std::string::npos);
       EXPECT_TRUE(IsNetworkServer()) << "the host goes on";
       std::filesystem::remove_all(own);
     }},
    {"TheLobbyChatsTakesARoleAndStartsTheMatch",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       gConfig.LastPort = SparePort() + 2;
       HostFromCommandLine("Hale", "");
       auto* lobby = Open<LobbyScreen>();
       ASSERT_NE(lobby, nullptr);
       const Scenario& sc = CurrentScenario();
       ASSERT_TRUE(sc.valid) << "the host plays a scenario of the list";
       ASSERT_GE(sc.NumRoles(), 2);

       ScreenPeer bob;
       bob.mp.LocalSide()->m_Player.SetName("Bob");
       NetEndpoint e{"127.0.0.1", std::uint16_t(gConfig.LastPort)};
       std::string why;
       bob.link = CreateEnetTransport(bob.mp, NetworkRole::Client, e, &why);
       ASSERT_NE(bob.link, nullptr) << why;
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 4, [] { return SideNamed("Bob") != kNoSide; }));
       const int bobSide = SideNamed("Bob");

       // Chat both ways: the peer's line shows in the lobby, the lobby's
       // line typed into its chat goes to the peer.
       std::vector<std::uint8_t> chat;
       WriteChatPayload("hi there", false, chat);
       bob.Send(GameMessageKind::kChat, chat);
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] {
         return ListText(*lobby->m_ChatList).find("Bob: hi there") != std::string::npos;
       })) << ListText(*lobby->m_ChatList);
       lobby->m_Chat->SetFocus(true);
       lobby->m_Chat->SetText("ready");
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] { return !bob.chat.empty(); })) << NetworkLog(g);
       EXPECT_EQ(bob.chat.back(), "ready");
       EXPECT_STREQ(lobby->m_Chat->Text(), "") << "the chat line empties";
       // A full chat list drops its oldest lines only.
       for (int i = 0; i < 30; ++i) lobby->AddChatLine("line " + std::to_string(i), 0xff000000u);
       EXPECT_TRUE(ListShows(*lobby->m_ChatList, "line 29")) << ListText(*lobby->m_ChatList);
       EXPECT_TRUE(ListShows(*lobby->m_ChatList, "line 28")) << ListText(*lobby->m_ChatList);

       // The peer asks for the second role; the lobby shows who plays it.
       bob.Send(GameMessageKind::kRoleRequest, RoleRequestPayload(bob.mp.LocalSideIndex(), 1));
       // The peer's own table may not know its side yet: the server's number for it.
       if (bob.mp.LocalSideIndex() != bobSide) bob.Send(GameMessageKind::kRoleRequest, RoleRequestPayload(bobSide, 1));
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] {
         return gMultiPlayer->Side(bobSide)->m_Player.assignedToRole == 1;
       })) << "the server takes the peer's role";
       EXPECT_NE(
           ListText(*lobby->m_Roles).find(sc.roles[1].name + " (" + std::to_string(sc.roles[1].colour + 1) + "): Bob"),
           std::string::npos)
           << ListText(*lobby->m_Roles);

       // The host gives the match a time limit: typed, then Tab; the peer is told.
       lobby->m_Settings[LobbyScreen::kTimeLimit]->SetFocus(true);
       lobby->m_Settings[LobbyScreen::kTimeLimit]->SetText("600");
       Key(SDL_SCANCODE_TAB, SDLK_TAB);
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] { return !bob.settings.empty(); }));
       EXPECT_EQ(bob.settings.back(), LobbySettingPayload(3, 600));
       EXPECT_EQ(CurrentScenario().rules.timeLimit, 600);
       EXPECT_TRUE(lobby->m_Settings[LobbyScreen::kPauseTime]->m_Focus) << "Tab moves on to the pause time";

       // The rule flags and the pause speed go to the peer as they change.
       const bool shared = CurrentScenario().rules.sharedPause;
       UiController().ClickWidget(lobby->m_RuleToggles[0]);
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] { return bob.settings.back()[0] == 7; }));
       EXPECT_EQ(bob.settings.back(), LobbyRuleFlagsPayload(true, shared));
       EXPECT_TRUE(CurrentScenario().rules.timeOutPenalty);
       lobby->m_Slomo->m_Pos = 50;
       lobby->TakeRules();
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 3, [&] { return bob.settings.back()[0] == 8; }));
       EXPECT_EQ(bob.settings.back(), LobbySlomoPayload(SlomoSpeedOfSlider(0.5f)));
       EXPECT_TRUE(CurrentScenario().rules.slomo);

       // The host takes the first role by a click on its line and starts.
       lobby->ChooseRole(0);
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.assignedToRole, 0);
       // The peer leaves the second soldier of its role at home; the peer's
       // slot of another role is refused.
       bob.Send(GameMessageKind::kRoleRequest, SoldierRequestPayload(0, 0, false));
       bob.Send(GameMessageKind::kRoleRequest, SoldierRequestPayload(1, 1, false));
       EXPECT_TRUE(ScreenFramesUntil(g, bob, 3, [&] { return !CurrentScenario().roles[1].slots[1]; })) << NetworkLog(g);
       EXPECT_TRUE(CurrentScenario().roles[0].slots[0]) << "not the sender's role";
       g.Frames(1);
       ASSERT_FALSE(lobby->m_Start->m_Disabled);
       UiController().ClickWidget(lobby->m_Start);
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 10, [&] { return gMultiPlayer->m_MatchPhase == 2 && bob.starts > 0; }))
           << "the match runs here and the peer was told: phase " << gMultiPlayer->m_MatchPhase << ", starts "
           << bob.starts << "\n"
           << NetworkLog(g);
       EXPECT_GT(gMultiPlayer->LocalSide()->MemberCount(), 0) << "the host's role has its soldiers";
       // Roles and soldiers are the lobby's: the running match refuses a change.
       bob.Send(GameMessageKind::kRoleRequest, RoleRequestPayload(bobSide, 0));
       bob.Send(GameMessageKind::kRoleRequest, SoldierRequestPayload(1, 1, true));
       EXPECT_TRUE(ScreenFramesUntil(g, bob, 3, [&] {
         return g.RunLog().find("only in the lobby") != std::string::npos;
       })) << NetworkLog(g);
       EXPECT_EQ(gMultiPlayer->Side(bobSide)->m_Player.assignedToRole, 1);
       EXPECT_FALSE(CurrentScenario().roles[1].slots[1]) << "a soldier switched on in the running match";
       bob.link->Close();
     }},
    {"ABotOfAChosenLevelPlaysItsRoleAtThatSkill",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       gConfig.LastPort = SparePort() + 3;
       HostFromCommandLine("Hale", "");
       auto* lobby = Open<LobbyScreen>();
       ASSERT_NE(lobby, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_scenario base-camp"), "scenario base-camp"));
       const Scenario& sc = CurrentScenario();
       const int raiders = sc.FindRole("Raiders");
       ASSERT_GE(raiders, 0);
       // A role by its name; a name the scenario lacks changes nothing.
       const int local = gMultiPlayer->LocalSideIndex();
       EXPECT_TRUE(Has(g.Say("dev_role " + std::to_string(local) + " Squad"), "plays role 0"));
       EXPECT_TRUE(Has(g.Say("dev_role " + std::to_string(local) + " Nobody"), "no role"));
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.assignedToRole, 0);

       // An easy bot; the host's click on a role gives the selected bot that role.
       UiController().ClickWidget(lobby->m_BotLevels[0]);
       UiController().ClickWidget(lobby->m_AddBot);
       g.Frames(2);
       const int bot = gMultiPlayer->SideCount() - 1;
       ASSERT_TRUE(gMultiPlayer->Side(bot)->m_Player.ai);
       EXPECT_EQ(gMultiPlayer->Side(bot)->m_AiLevel, 0);
       lobby->m_SelectedSide = bot;
       lobby->ChooseRole(raiders);
       EXPECT_EQ(gMultiPlayer->Side(bot)->m_Player.assignedToRole, raiders);
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.assignedToRole, 0) << "the host keeps his own";
       // A press on a soldier of the strip switches the shown side's soldier:
       // the selected bot's, never the host's own role's.
       lobby->SwitchSoldier(0);
       EXPECT_FALSE(CurrentScenario().roles[std::size_t(raiders)].slots[0]);
       EXPECT_TRUE(CurrentScenario().roles[0].slots[0]);
       lobby->SwitchSoldier(0);
       EXPECT_TRUE(CurrentScenario().roles[std::size_t(raiders)].slots[0]);

       // Started, the bot's soldiers have the raiders' skills less a tenth
       // and its group plays at the easy level.
       UiController().ClickWidget(lobby->m_Start);
       ASSERT_TRUE(WallClockFrames(g, 20, [] { return gMultiPlayer->m_MatchPhase == 2; })) << NetworkLog(g);
       GameSide* side = gMultiPlayer->Side(bot);
       ASSERT_NE(side, nullptr);
       ASSERT_GT(side->MemberCount(), 0);
       const ScenarioRole& role = sc.roles[std::size_t(raiders)];
       int checked = 0;
       for (SafeListIter it(side->m_Members); it.Next();) {
         auto* a = dynamic_cast<ZMonster*>(static_cast<WorldObject*>(it.Value()));
         ASSERT_NE(a, nullptr);
         for (const ScenarioSoldier& s : role.soldiers) {
           if (!a->Name || s.name != a->Name) continue;
           SkillInfo written;
           written.Unpack(s.skills.data(), s.skills.size());
           for (int i = 0; i < kSkillCount; ++i)
             EXPECT_EQ(a->SkillInfo.values[i], ComputerSkillValue(written.values[i], 0)) << s.name << " skill " << i;
           ++checked;
         }
         const AiGroup* group = FindAiGroup(bot, a->m_Identity.AssignedToGroup);
         ASSERT_NE(group, nullptr) << "the bot's soldiers are a group of the AI";
         EXPECT_EQ(group->m_Mode, 0) << "the group plays at the bot's level";
       }
       EXPECT_GT(checked, 0);
     }},
    {"TheScenarioPageChangesTheScenarioAndAsksWhilePlayersAreIn",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       gConfig.LastPort = SparePort() + 4;
       HostFromCommandLine("Hale", "");
       auto* lobby = Open<LobbyScreen>();
       ASSERT_NE(lobby, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_scenario base-camp"), "scenario base-camp"));
       ASSERT_GE(lobby->m_ScenarioList->Count(), 3);
       // The page opens on the scenario played; Down picks the next, Apply takes it.
       UiController().ClickWidget(lobby->m_ScenarioPage);
       g.Frames(1);
       ASSERT_TRUE(lobby->OnScenarioPage());
       EXPECT_TRUE(lobby->m_PlayersPage->m_On == 0);
       EXPECT_TRUE(lobby->m_SideArea->m_Hidden) << "the players' page is away";
       ASSERT_NE(lobby->m_ScenarioList->SelectedEntry(), nullptr);
       EXPECT_EQ(lobby->m_ScenarioList->SelectedEntry()->guid, "base-camp");
       const int first = lobby->m_ScenarioList->m_Selected;
       Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
       g.Frames(1);
       const int next = first + 1 < lobby->m_ScenarioList->Count() ? first + 1 : first - 1;
       if (next < first) lobby->m_ScenarioList->Select(next);  // base camp was the last line
       const std::string wanted = lobby->m_ScenarioList->SelectedEntry()->guid;
       ASSERT_NE(wanted, "base-camp");
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);  // Enter applies on this page
       g.Frames(2);
       EXPECT_FALSE(lobby->OnScenarioPage()) << "back to the players";
       EXPECT_EQ(CurrentScenario().guid, wanted);
       EXPECT_STREQ(gConfig.LastScenario, wanted.c_str());

       // Escape on the page cancels: nothing changes. Down on the last line keeps it.
       UiController().ClickWidget(lobby->m_ScenarioPage);
       const int last = lobby->m_ScenarioList->Count() - 1;
       lobby->m_ScenarioList->Select(last);
       Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
       g.Frames(1);
       EXPECT_EQ(lobby->m_ScenarioList->m_Selected, last);
       lobby->m_ScenarioList->SelectGuid("base-camp");
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_FALSE(lobby->OnScenarioPage());
       EXPECT_EQ(CurrentScenario().guid, wanted);
       EXPECT_NE(Open<LobbyScreen>(), nullptr) << "Escape on the page does not leave the lobby";

       // A click chooses the line under the cursor; the wheel has nothing to
       // scroll while every line fits.
       UiController().ClickWidget(lobby->m_ScenarioPage);
       g.Frames(1);
       ScenarioListControl& list = *lobby->m_ScenarioList;
       Click(g, list.m_X + 20, list.m_Y + list.LineHeight() * 2 + list.LineHeight() / 2);
       EXPECT_EQ(list.m_Selected, 2);
       list.OnWheel(-5);
       EXPECT_EQ(list.m_Scroll, 0.0f);
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(1);
       EXPECT_EQ(CurrentScenario().guid, wanted);

       // With a player in, going back to the players asks first: No keeps
       // the scenario, Yes changes it and clears the roles.
       ScreenPeer bob;
       bob.mp.LocalSide()->m_Player.SetName("Bob");
       NetEndpoint e{"127.0.0.1", std::uint16_t(gConfig.LastPort)};
       std::string why;
       bob.link = CreateEnetTransport(bob.mp, NetworkRole::Client, e, &why);
       ASSERT_NE(bob.link, nullptr) << why;
       ASSERT_TRUE(ScreenFramesUntil(g, bob, 4, [] { return SideNamed("Bob") != kNoSide; }));
       gMultiPlayer->Side(SideNamed("Bob"))->m_Player.assignedToRole = 0;
       for (const bool yes : {false, true}) {
         UiController().ClickWidget(lobby->m_ScenarioPage);
         lobby->m_ScenarioList->SelectGuid("base-camp");
         BoxAnswerer answer(yes ? mbYes : mbNo);
         UiController().ClickWidget(lobby->m_PlayersPage);
         g.Frames(1);
         EXPECT_NE(answer.Text().find("Change the scenario"), std::string::npos) << answer.Text();
         EXPECT_FALSE(lobby->OnScenarioPage());
         EXPECT_EQ(CurrentScenario().guid, yes ? "base-camp" : wanted) << yes;
       }
       EXPECT_EQ(gMultiPlayer->Side(SideNamed("Bob"))->m_Player.assignedToRole, -1) << "roles start again";
       bob.link->Close();
     }},
    {"AJoiningGameWaitsForTheHostsScenarioFile",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       ForgetReceivedScenarios();
       // The peer hosts a scenario this game lacks: the duel under a name of its own.
       HostingPeer ann;
       ann.mp.LocalSide()->m_Player.SetName("Ann");
       const ScenarioEntry* duel = GameScenarioList().Find("duel");
       ASSERT_NE(duel, nullptr);
       const std::string duelPath = duel->path;  // the list is made anew after a file came
       std::string why;
       ASSERT_TRUE(ann.scenario.LoadFile(duelPath, GameScenarioCodec(), &why)) << why;
       ann.scenario.guid = "far-away-duel";
       NetEndpoint e{"127.0.0.1", 0, true};
       ann.link = CreateEnetTransport(ann.mp, NetworkRole::Server, e, &why);
       ASSERT_NE(ann.link, nullptr) << why;
       const std::uint16_t port = EnetStateOf(ann.link.get())->port;

       JoinFromCommandLine("127.0.0.1:" + std::to_string(port), "Quist", "");
       const auto served = [&](float seconds, auto done) {
         return WallClockFrames(g, seconds, [&] {
           ann.Serve();
           return done();
         });
       };
       ASSERT_TRUE(served(5, [] { return Open<LobbyScreen>() != nullptr; }));
       auto* lobby = Open<LobbyScreen>();
       // The lobby waits while the file is asked for, then shows the scenario.
       ASSERT_TRUE(served(5, [&] { return ann.requests > 0; })) << NetworkLog(g);
       EXPECT_TRUE(lobby->m_ScenarioMissing || CurrentScenario().guid == "far-away-duel");
       ASSERT_TRUE(served(5, [&] { return CurrentScenario().guid == "far-away-duel"; })) << NetworkLog(g);
       g.Frames(1);
       EXPECT_FALSE(lobby->m_ScenarioMissing);
       EXPECT_FALSE(ListShows(*lobby->m_Messages, GetLocalString(700, ""))) << "the first scenario is no change";

       // The host turns to a scenario this game has: the message says so.
       Scenario known;
       ASSERT_TRUE(known.LoadFile(duelPath, GameScenarioCodec(), &why)) << why;
       ann.SendPlayerList(known);
       ASSERT_TRUE(served(5, [] { return CurrentScenario().guid == "duel"; })) << NetworkLog(g);
       g.Frames(1);
       EXPECT_TRUE(ListShows(*lobby->m_Messages, GetLocalString(700, ""))) << ListText(*lobby->m_Messages);
       EXPECT_FALSE(lobby->m_ScenarioMissing);

       // The host's rule flags and pause speed show on this game's controls.
       for (const std::vector<std::uint8_t>& change :
            {LobbyRuleFlagsPayload(true, false), LobbySlomoPayload(SlomoSpeedOfSlider(0.5f))}) {
         GameMessage m;
         m.type = WireType(GameMessageKind::kLobbySetting);
         m.payload = change;
         ann.link->SendToAll(m);
       }
       ASSERT_TRUE(served(5, [] { return CurrentScenario().rules.slomo; })) << NetworkLog(g);
       g.Frames(1);
       EXPECT_TRUE(lobby->m_RuleToggles[0]->m_On);
       EXPECT_FALSE(lobby->m_RuleToggles[1]->m_On);
       EXPECT_NEAR(lobby->m_Slomo->m_Pos, 50, 0.5f);
       EXPECT_TRUE(lobby->m_Slomo->m_Disabled) << "a client shows the host's values";
       ann.link->Close();
       ForgetReceivedScenarios();
     }},
    {"APlayerLeavingTheLobbyTakesTheSelectionOfHisSideAlong",
     [](Game& g) {
       g.Frames(2);
       LocalAgain after;
       gConfig.LastPort = SparePort() + 5;
       HostFromCommandLine("Hale", "");
       auto* lobby = Open<LobbyScreen>();
       ASSERT_NE(lobby, nullptr);
       const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
       ASSERT_NE(server, nullptr);
       // Bob and Cy join; a bot comes after them.
       ScreenPeer peers[2];
       const std::string names[2] = {"Bob", "Cy"};
       for (int i = 0; i < 2; ++i) {
         peers[i].mp.LocalSide()->m_Player.SetName(names[i]);
         NetEndpoint e{"127.0.0.1", server->port};
         std::string why;
         peers[i].link = CreateEnetTransport(peers[i].mp, NetworkRole::Client, e, &why);
         ASSERT_NE(peers[i].link, nullptr) << why;
         ASSERT_TRUE(ScreenFramesUntil(g, peers[i], 4, [&] { return SideNamed(names[i]) != kNoSide; }))
             << NetworkLog(g);
       }
       // The host's own click on the role Bob plays changes nothing; a free
       // one is his.
       ASSERT_TRUE(Has(g.Say("dev_scenario duel"), "scenario duel"));
       ASSERT_TRUE(Has(g.Say("dev_role " + std::to_string(SideNamed("Bob")) + " 1"), "plays role 1"));
       lobby->m_SelectedSide = gMultiPlayer->LocalSideIndex();
       const int own = gMultiPlayer->LocalSide()->m_Player.assignedToRole;
       ASSERT_NE(own, 1);
       lobby->ChooseRole(1);
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.assignedToRole, own) << "two sides on one role";
       lobby->ChooseRole(0);
       EXPECT_EQ(gMultiPlayer->LocalSide()->m_Player.assignedToRole, 0);
       UiController().ClickWidget(lobby->m_AddBot);
       g.Frames(2);
       ASSERT_EQ(gMultiPlayer->SideCount(), 4);
       ASSERT_TRUE(gMultiPlayer->Side(3)->m_Player.ai);

       // Bob, below the selected bot, leaves: the bot's line stays selected.
       lobby->m_SelectedSide = 3;
       peers[0].link->Close();
       ASSERT_TRUE(WallClockFrames(g, 12, [] { return SideNamed("Bob") == kNoSide; })) << NetworkLog(g);
       g.Frames(1);
       ASSERT_NE(gMultiPlayer->Side(lobby->m_SelectedSide), nullptr);
       EXPECT_TRUE(gMultiPlayer->Side(lobby->m_SelectedSide)->m_Player.ai) << "the selection left the bot";
       // The selected Cy leaves: the selection goes back to the host's own
       // line, not to the side that moved into his place.
       lobby->m_SelectedSide = SideNamed("Cy");
       peers[1].link->Close();
       ASSERT_TRUE(WallClockFrames(g, 12, [] { return SideNamed("Cy") == kNoSide; })) << NetworkLog(g);
       g.Frames(1);
       EXPECT_EQ(lobby->m_SelectedSide, gMultiPlayer->LocalSideIndex());
     }},
};

SQ_E2E_LINES(NetworkScreenLines, kScreenLines, "--level", "DEMO");

}  // namespace
