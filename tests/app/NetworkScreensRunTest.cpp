// The network game's screens drawn by the real game and held against golden
// pictures: the host screen, the find screen with two sessions found, the
// lobby of a hosted Base camp at two screen sizes and its scenario page, and
// the match statistics box. What the machine itself would show (its system,
// its interfaces, its name) is replaced by fixed texts first.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "DemoShotRun.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Scenario.h"
#include "app/AppUiHooks.h"
#include "core/Options.h"
#include "menus/MultiplayerScreens.h"
#include "support/TestSupport.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace {

// The screen size is a parameter, so one set of helpers serves both the large and the small lobby
// pictures. Because the base class depends on W and H, its members have to be reached through
// this-> inside the template.
template <int W, int H>
class NetworkScreensRunOf : public apptest::DemoShotRunOf<ShellHooks, W, H> {
 protected:
  // Passes on a null game when the start failed, so every caller asserts the result before using
  // it.
  GameApplication* Start() {
    GameApplication* app = this->StartBareGame();
    if (app) this->RunFrames(app, 2);
    return app;
  }
  // Gives null both when no screen is current and when the current one is of another type, so one
  // check by the caller covers both.
  template <class T>
  T* OpenScreen(ScreenId id, GameApplication* app) {
    ScreenManager::Open(id);
    this->RunFrames(app, 1);
    return dynamic_cast<T*>(ScreenManager::Current());
  }
  // A lobby of Base camp hosted by Hale with a bot, and a line of chat.
  void ShowLobby(GameApplication* app) {
    // The port and the scenario are written to the configuration before hosting begins. A port of
    // 0 means none was found, and the helper stops there.
    gConfig.LastPort = sqtest::FreeUdpPort();
    ASSERT_NE(gConfig.LastPort, 0);
    std::snprintf(gConfig.LastScenario, sizeof gConfig.LastScenario, "base-camp");
    HostFromCommandLine("Hale", "");
    // No frame runs between hosting and this cast, so the lobby must already be the current screen
    // when HostFromCommandLine returns.
    auto* lobby = dynamic_cast<LobbyScreen*>(ScreenManager::Current());
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(CurrentScenario().valid);
    lobby->ChooseRole(0);
    UiController().ClickWidget(lobby->m_BotLevels[1]);
    UiController().ClickWidget(lobby->m_AddBot);
    lobby->AddChatLine("Hale: ready when you are", 0xff000000u);
    // These frames come after the bot and the chat line are added, so the compared picture is
    // drawn with both in place.
    this->RunFrames(app, 3);
  }
};

using NetworkScreensRun = NetworkScreensRunOf<640, 480>;
using NetworkScreensSmallRun = NetworkScreensRunOf<320, 240>;

// The order of the devices matters: TheHostScreen picks one by its index.
ProviderInfo FixedProviders() {
  ProviderInfo p;
  p.tcpip = true;
  p.tcpDevices = {{"All interfaces", ""}, {"lo (127.0.0.1)", "127.0.0.1"}, {"eth0 (192.168.1.20)", "192.168.1.20"}};
  p.computerName = "fieldpc";
  return p;
}

TEST_F(NetworkScreensRun, TheHostScreen) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  gConfig.LastPort = 0;
  gConfig.LastProvider = 0;
  // Counted from zero, 2 is the third device of FixedProviders, the eth0 entry.
  gConfig.LastDeviceIndex = 2;
  auto* host = OpenScreen<NetSetupScreen>(ScreenId::NetSetup, app);
  ASSERT_NE(host, nullptr);
  // OpenScreen has already run a frame with the machine's own values. The fixed ones therefore go
  // in now, before FillInfo, and two more frames are drawn before the comparison.
  host->m_Providers = FixedProviders();
  host->m_Version = "Linux 6.1 (x86_64)";
  host->m_HaveVersion = true;
  host->FillInfo();
  host->m_PlayerName->SetText("Hale");
  host->m_Password->SetText("sesame");
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("net_host"), "");
  ShutDownGame(app);
}

TEST_F(NetworkScreensRun, TheFindScreenWithTwoSessions) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  gConfig.LastProvider = 0;
  std::snprintf(gConfig.LastAddress, sizeof gConfig.LastAddress, "%s", "");
  auto* find = OpenScreen<FindGameScreen>(ScreenId::FindGame, app);
  ASSERT_NE(find, nullptr);
  find->Cancel();  // no search of the real network
  find->m_Rows = {MakeSessionRow(1000, "Ann", 12, 0, "Base camp at dawn"),
                  MakeSessionRow(1001, "Quist", 48, 2, "Turtle hunt")};
  // The rows were replaced directly, so the table is rebuilt before a row of it is selected; row 0
  // is Ann's session.
  find->RebuildTable();
  find->SelectRow(0);
  find->m_PlayerName->SetText("Bob");
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("net_find"), "");
  ShutDownGame(app);
}

TEST_F(NetworkScreensRun, TheLobbyOfAHostedBaseCamp) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  ShowLobby(app);
  EXPECT_EQ(CompareShot("net_lobby_640"), "");
  // The lobby left the game hosting, so it goes back to local play before shutting down.
  gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  ShutDownGame(app);
}

TEST_F(NetworkScreensSmallRun, TheLobbyOnASmallScreen) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  ShowLobby(app);
  EXPECT_EQ(CompareShot("net_lobby_320"), "");
  gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  ShutDownGame(app);
}

TEST_F(NetworkScreensRun, TheLobbysScenarioPage) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  ShowLobby(app);
  auto* lobby = dynamic_cast<LobbyScreen*>(ScreenManager::Current());
  ASSERT_NE(lobby, nullptr);
  UiController().ClickWidget(lobby->m_ScenarioPage);
  // The click gets a frame to take effect before the page is checked and a scenario is selected on
  // it.
  RunFrames(app, 1);
  ASSERT_TRUE(lobby->OnScenarioPage());
  lobby->m_ScenarioList->Select(1);
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("net_lobby_scenarios"), "");
  gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  ShutDownGame(app);
}

// Takes the statistics box's third frame, then answers it.
class StatsShot : public AppUiHooks {
 public:
  // The previous hooks are remembered in the initializer list, before the body installs this
  // object in their place. They must outlive this object, since the destructor puts them back.
  explicit StatsShot(std::function<std::string()> shoot) : shoot_(std::move(shoot)), before_(&GetUiHooks()) {
    SetUiHooks(this);
  }
  ~StatsShot() { SetUiHooks(before_); }
  // The base step runs first. Only steps with a message box running are counted: the first two
  // return early, the third takes the picture and answers OK. Should the box still run on a later
  // step, it is answered again, but the picture is not retaken.
  void FrameStep() override {
    AppUiHooks::FrameStep();
    if (!MessageBoxWindow::Running() || ++frames_ < 3) return;
    if (!shot) why = shoot_();
    shot = true;
    MessageBoxWindow::AnswerRunning(mbOk);
  }
  // Tells a matching picture from one never taken, since why is empty in both cases.
  bool shot = false;
  std::string why;

 private:
  std::function<std::string()> shoot_;
  UiHooks* before_;
  int frames_ = 0;
};

TEST_F(NetworkScreensRun, TheStatisticsOfAFinishedMatch) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  MatchStatsData d;
  d.entrants = {{1, "Hale", 10, 12}, {2, "Raiders", 13, 14}, {3, "Ann", 15, 15}};
  StatsCard hale{"Hale", nullptr, nullptr, false, {12, 7, 2, 3, 1, 1.5f}};
  StatsCard venn{"Venn", nullptr, nullptr, true, {4, 0, 0, 0, 0, -0.5f}};
  StatsCard quist{"Quist", nullptr, nullptr, false, {0, 0, 0, 0, 0, 0}};
  // One list of cards per entrant, in the same order: Hale's has three, the other two are empty.
  // Venn's negative last value and Quist's zeros put those cases in the picture too.
  d.cards = {{hale, venn, quist}, {}, {}};
  d.chosenTab = 0;
  d.elapsed = 754;
  d.unpaused = 700;
  d.received = 183204;
  d.sent = 96331;
  d.offerRecording = true;
  d.recordingName = "BaseCamp_1";
  // Must exist before RunMatchStats, which returns only once the box is answered; the picture can
  // only be taken from inside its frame steps.
  StatsShot shot([this] { return CompareShot("net_stats"); });
  const MatchStatsAnswer a = RunMatchStats(d);
  EXPECT_TRUE(shot.shot);
  EXPECT_EQ(shot.why, "");
  EXPECT_TRUE(a.offered);
  EXPECT_TRUE(a.keepRecording) << "the toggle is on at first";
  // Nothing edits the name while the box is up, so the suggested one comes back unchanged.
  EXPECT_EQ(a.name, "BaseCamp_1");
  ShutDownGame(app);
}

}  // namespace
