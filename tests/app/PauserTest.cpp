#include "AppTestSupport.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "menus/HallOfFame.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/MainHud.h"

namespace {

std::vector<std::string> g_logLines;
void KeepLogLine(const char* line) { g_logLines.push_back(line); }

class PauseSinglePlayer : public apptest::AppFixture {};

TEST_F(PauseSinglePlayer, HardPauseTwicePlaysTheSoundAndRaisesTheEventOnce) {
  HUDState = ScreenId::MainHud;
  SetGameType(GameKind::Tutorial);  // the pause's events are the tutorial's
  apptest::InterfaceSounds sounds(dir_, {"GUI/Pause1.wav"});
  apptest::QuestEventLog events({"Game Hard Paused", "Game Hard UnPaused"});
  Pauser& p = app->m_Pauser;
  p.RequestHardPause(true);
  p.RequestHardPause(true);
  EXPECT_TRUE(p.IsPaused());
  EXPECT_EQ(sounds.Started(), 1);
  EXPECT_EQ(events.Count("Game Hard Paused"), 1);
  p.RequestHardPause(false);
  EXPECT_FALSE(p.IsPaused());
  EXPECT_EQ(events.Count("Game Hard UnPaused"), 1);
  // A second flag while paused makes no sound.
  p.RequestPause(true);
  p.RequestHardPause(true);
  EXPECT_EQ(sounds.Started(), 2);
}

// Until the HUD has its pause controls, the pause button does what their
// click would: it pauses, and ends a pause or a hard pause.
TEST_F(PauseSinglePlayer, ThePauseButtonPausesAndEndsEitherPause) {
  const int pausesBefore = TheGameStats().Pauses;
  HUDState = ScreenId::MainHud;
  Pauser& p = app->m_Pauser;
  p.OnPauseButton();
  EXPECT_TRUE(p.m_Pause);
  p.OnPauseButton();
  EXPECT_FALSE(p.m_Pause);
  p.RequestHardPause(true);
  // A camera event that asked for the hard pause goes with it.
  apptest::TestActor* a = NewActor(0);
  TheAutoCamera().SetFlag(ceOutOfActions, cfPause);
  TheAutoCamera().QueueEvent(0, 0, ceOutOfActions, a, nullptr, 3.0f, nullptr);
  ASSERT_EQ(TheAutoCamera().Queue().size(), 1u);
  p.OnPauseButton();
  EXPECT_FALSE(p.m_HardPause);
  EXPECT_FALSE(p.IsPaused());
  EXPECT_TRUE(TheAutoCamera().Queue().empty());
  EXPECT_EQ(TheGameStats().Pauses - pausesBefore, 3);

  // The HUD's pause control takes the click: it asks for the hard pause.
  {
    MainHud hud;
    p.OnPauseButton();
    EXPECT_FALSE(p.m_Pause);
    EXPECT_TRUE(p.m_HardPause);
  }
  TheAutoCamera().ClearQueue();
}

TEST_F(PauseSinglePlayer, SystemPauseIsHeldWhileFrozenAndLoadsFromItsBit) {
  Pauser& p = app->m_Pauser;
  p.m_Frozen = true;
  p.RequestSystemPause(true);
  EXPECT_FALSE(p.m_SystemPause);
  p.m_Frozen = false;

  sqtest::WriteFile("pause.txt", "PauseState 6\r\n");
  TextReader r("pause.txt", false);
  ASSERT_TRUE(p.Load(r));
  EXPECT_FALSE(p.m_Pause);
  EXPECT_TRUE(p.m_HardPause);
  EXPECT_TRUE(p.m_SystemPause);
  EXPECT_FALSE(p.m_Slomo);
}

// A server with its own side 0 and two client sides (players 1 and 2).
class PauseServer : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    SetGameType(GameKind::Multiplayer);
    auto t = std::make_unique<LoopbackTransport>(0);
    link = t.get();
    gMultiPlayer->AttachTransport(std::move(t), NetworkRole::Server);
    gMultiPlayer->AddSide(true);
    gMultiPlayer->AddSide(true);
    gMultiPlayer->m_MatchPhase = 2;
    for (int s = 0; s < 3; ++s) {
      NewActor(s);
      gMultiPlayer->Side(s)->m_Player.playerId = 100 + s;  // every player is connected
    }
    app->m_Pauser.InitMatchPauseTime(60.0f, false, false, 1.0f);
    hooks.calls.clear();
  }
  void Request(int player, int kind, bool on) {
    GameMessagePtr m = MakePauseRequestMessage(kind, on);
    m->player = player;
    gMultiPlayer->QueueIncoming(std::move(m));
    gMultiPlayer->ProcessQueue();
  }
  LoopbackTransport* link = nullptr;
};

TEST_F(PauseServer, StaysPausedUntilTheLastSideWithdraws) {
  Pauser& p = app->m_Pauser;
  Request(1, prPause, true);
  Request(2, prPause, true);
  EXPECT_TRUE(p.m_Pause);
  EXPECT_EQ(p.m_Sides[1].requests, 1);
  EXPECT_EQ(p.m_Sides[2].requests, 1);
  EXPECT_EQ(hooks.Count("SyncAllPositions"), 1);  // only when the game became paused
  Request(1, prPause, false);
  EXPECT_TRUE(p.m_Pause);
  Request(2, prPause, false);
  EXPECT_FALSE(p.m_Pause);
  EXPECT_GE(hooks.Count("BroadcastPauseState"), 3);
}

TEST_F(PauseServer, TheSideComesFromTheSendingPlayer) {
  Pauser& p = app->m_Pauser;
  Request(2, prHardPause, true);
  EXPECT_EQ(p.m_Sides[2].requests, 2);
  EXPECT_EQ(p.m_Sides[1].requests, 0);
  // No side plays for player 9, and a short message is refused.
  Request(9, prPause, true);
  GameMessagePtr shortMsg = MakeGameMessage(GameMessageKind::kPauseRequest);
  shortMsg->player = 1;
  gMultiPlayer->QueueIncoming(std::move(shortMsg));
  gMultiPlayer->ProcessQueue();
  EXPECT_FALSE(p.m_Pause);
  // The server's own request goes through its queue as its player.
  p.RequestPause(true);
  EXPECT_FALSE(p.m_Pause);
  gMultiPlayer->ProcessQueue();
  EXPECT_TRUE(p.m_Pause);
  EXPECT_EQ(p.m_Sides[0].requests, 1);
}

TEST_F(PauseServer, EverySideHasASlotAndSlotsMoveWithTheirSides) {
  Pauser& p = app->m_Pauser;
  while (gMultiPlayer->SideCount() < kMaxSides) gMultiPlayer->AddSide(true);
  p.OnSidePauseRequest(prPause, true, 15);  // no pause time yet: refused
  EXPECT_EQ(p.m_Sides[15].requests, 0);
  p.m_Sides[15].remaining = 10.0f;
  p.OnSidePauseRequest(prPause, true, 15);
  EXPECT_EQ(p.m_Sides[15].requests, 1);
  EXPECT_TRUE(p.m_Pause);
  gMultiPlayer->RemoveSide(3);  // side 15 becomes 14
  EXPECT_EQ(p.m_Sides[14].requests, 1);
  EXPECT_EQ(p.m_Sides[15].requests, 0);
  p.OnSideLeft(14);
  EXPECT_FALSE(p.m_Pause);
  // A side made in a freed slot starts without the old side's requests.
  p.OnSidePauseRequest(prPause, true, 14);
  gMultiPlayer->RemoveSide(14);
  EXPECT_EQ(p.m_Sides[14].requests, 0);
}

TEST_F(PauseServer, TransfersRefuseBadAmountsAndSides) {
  Pauser& p = app->m_Pauser;
  EXPECT_FALSE(p.TransferPauseTime(1, 2, 0.0f));
  EXPECT_FALSE(p.TransferPauseTime(1, 2, -5.0f));
  EXPECT_FALSE(p.TransferPauseTime(1, 9, 5.0f));
  EXPECT_FALSE(p.TransferPauseTime(1, 1, 5.0f));
  EXPECT_FLOAT_EQ(p.m_Sides[1].remaining, 60.0f);
  EXPECT_TRUE(p.TransferPauseTime(1, 2, 100.0f));  // capped at what the giver has
  EXPECT_FLOAT_EQ(p.m_Sides[2].remaining, 120.0f);
  EXPECT_FLOAT_EQ(p.m_Sides[1].remaining, -1.0f);
  EXPECT_FALSE(p.TransferPauseTime(1, 2, 1.0f));  // nothing left to give
  // A side without time cannot pause.
  Request(1, prPause, true);
  EXPECT_FALSE(p.m_Pause);
}

TEST_F(PauseServer, TimeOutWithdrawsTheRequestsAndSkipsAMissingPenaltyItem) {
  Pauser& p = app->m_Pauser;
  struct PenaltyHooks : apptest::RecordingHooks {
    bool ScenarioTimeOutPenalty() override { return true; }
  };
  p.RequestPause(true);
  gMultiPlayer->ProcessQueue();
  ASSERT_TRUE(p.m_Pause);
  ASSERT_FLOAT_EQ(p.m_Sides[0].drainRate, 1.0f);
  PenaltyHooks penalty;
  SetShellHooks(&penalty);
  // The server's own member carries a doll with empty hands (without the
  // pocket rules they refuse the grenade, and the log says so).
  ZMonster* own = Actors().actors[0];
  own->Inventory = CreatePocketSet(pkMonster);
  own->Inventory->SetOwner(own);
  PocketData* hands = own->Inventory->FindPocket(ptHands);
  ASSERT_NE(hands, nullptr);
  p.UpdateRealTime(30.0f);
  EXPECT_NEAR(p.m_Sides[0].remaining, 30.0f, 1e-3);
  p.UpdateRealTime(31.0f);
  EXPECT_EQ(p.m_Sides[0].remaining, -1.0f);
  gMultiPlayer->ProcessQueue();
  EXPECT_FALSE(p.m_Pause);
  EXPECT_FALSE(p.CanPause());
  // The message log says so.
  const ConsoleInfo& log = TheConsoleInfo();
  ASSERT_GT(log.Count(), 0);
  EXPECT_STREQ(log.Line(log.Count() - 1), "Your pause time is used up");
  EXPECT_EQ(hands->m_Items, nullptr);  // no such item: skipped
  itemtest::LoadGameItems({{"KeyItems", R"("Defensive Hand Grenade M61" None "Key.sqb" "Key.act" 40 END)"}});
  p.m_Sides[0].remaining = 0.5f;
  p.m_Sides[0].drainRate = 1.0f;
  g_logLines.clear();
  const bool verbose = VerboseLogging;
  VerboseLogging = true;
  SetLogSink(&KeepLogLine);
  p.UpdateRealTime(1.0f);
  SetLogSink(nullptr);
  VerboseLogging = verbose;
  EXPECT_EQ(hands->m_Items, nullptr);
  bool refused = false;
  for (const std::string& line : g_logLines)
    refused |= line.find("hands refuse \"Defensive Hand Grenade M61\"") != std::string::npos;
  EXPECT_TRUE(refused);
  // The grenade goes with the doll, before its definition.
  delete own->Inventory;
  own->Inventory = nullptr;
  FreeItemDefs();
  FreeWeaponInfos();
  SetShellHooks(&hooks);
}

TEST_F(PauseServer, SlomoSlowsTheGameOncePerRequestingSide) {
  Pauser& p = app->m_Pauser;
  p.InitMatchPauseTime(60.0f, false, true, 0.5f);
  Request(1, prPause, true);
  Request(2, prPause, true);
  p.UpdateRealTime(0.01f);
  EXPECT_FLOAT_EQ(gTimeManager->Velocity(), 0.25f);
  EXPECT_FALSE(p.IsPaused());  // the game keeps running
}

TEST_F(PauseServer, ClientWithoutTimeSendsNoRequest) {
  gMultiPlayer->AttachTransport(std::make_unique<LoopbackTransport>(1), NetworkRole::Client);
  auto* client = static_cast<LoopbackTransport*>(gMultiPlayer->Transport());
  Pauser& p = app->m_Pauser;
  p.RequestPause(true);
  ASSERT_EQ(client->sent.size(), 1u);
  EXPECT_EQ(client->sent[0].route, "server");
  EXPECT_EQ(client->sent[0].message.type, WireType(GameMessageKind::kPauseRequest));
  p.RequestPause(true);  // already pending
  EXPECT_EQ(client->sent.size(), 1u);
  p.m_PendingPause = false;
  p.m_Sides[0].remaining = 0;
  p.RequestPause(true);
  EXPECT_EQ(client->sent.size(), 1u);
}

}  // namespace

// Message 44 names its side count: a reader whose table holds another count
// (a side left between the state and the next player list) refuses it
// instead of reading the rest of the batch at the wrong place.
TEST(PauseStateWire, CarriesTheSideCountAndRefusesAnother) {
  PauseStateRecord st;
  st.flags = 3;
  st.requests[1] = 1;
  st.remaining[2] = 5.5f;
  st.drainRate[3] = 2.0f;
  std::vector<std::uint8_t> bytes;
  WritePauseStatePayload(st, 4, bytes);
  ASSERT_EQ(bytes.size(), 2u + 9u * 4u);
  EXPECT_EQ(bytes[1], 4);
  PauseStateRecord back;
  ASSERT_TRUE(ReadPauseStatePayload(bytes.data(), bytes.size(), 4, back));
  EXPECT_EQ(back.flags, 3);
  EXPECT_EQ(back.requests[1], 1);
  EXPECT_EQ(back.remaining[2], 5.5f);
  EXPECT_EQ(back.drainRate[3], 2.0f);

  std::vector<std::uint8_t> badBits = bytes;
  badBits[0] = 8;
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int sides;
  } kRefused[] = {
      {"a side fewer here", bytes, 3},
      {"a side more here", bytes, 5},
      {"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1), 4},
      {"bytes behind", longer, 4},
      {"unknown bits", badBits, 4},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadPauseStatePayload(c.bytes.data(), c.bytes.size(), c.sides, back));
  }
}
