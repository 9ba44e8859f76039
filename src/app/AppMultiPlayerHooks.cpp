#include "app/AppMultiPlayerHooks.h"

#include "MultiPlayer/GameMessagePool.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/Recorder.h"
#include "MultiPlayer/SessionMessages.h"

#include <unistd.h>

#include <climits>

#include "Monster/actions/ActionReplication.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/DeathRecord.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppMatchStats.h"
#include "app/AppScenario.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "menus/MultiplayerScreens.h"
#include "platform/window/Window.h"
#include "strategic/ai/FacePortraits.h"
#include "ui/ScreenManager.h"

AppMultiPlayerHooks& AppMultiPlayerHooks::Instance() {
  static AppMultiPlayerHooks hooks;
  return hooks;
}

void AppMultiPlayerHooks::SetActorSide(WorldObject* a, int side) {
  if (ZMonster* actor = AsActor(a)) actor->SideIndex = std::uint8_t(side >= 0 && side < kMaxSides ? side : kNoSide);
}

int AppMultiPlayerHooks::ActorSideId(WorldObject* a) {
  const ZMonster* actor = AsActor(a);
  return actor ? actor->m_Identity.QuestSide : 0;
}

// A side that leaves a running match loses its men. The leave is no message
// a recording keeps: each death is recorded as the death message a playback
// applies, and its seed drives the death here as it drives the playback's.
void AppMultiPlayerHooks::KillActor(WorldObject* a) {
  ZMonster* actor = AsActor(a);
  if (!actor) return;
  if (!TheRecorder().IsRecording() || actor->IsDead() || !gMultiPlayer) return actor->Die(nullptr);
  DeathRecord record;
  record.seed = std::int32_t(RandomNext());
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kActorKilled, gMultiPlayer->LocalSideIndex());
  WriteDeathPayload(m->payload, actor->GUMID, record.seed, record.killer, record.kind);
  TheRecorder().RecordOutgoing(*m);
  actor->Die(&record);
}

void AppMultiPlayerHooks::RenumberDeadActors(int from, int to) {
  if (!gApp || !gApp->m_DeadActors) return;
  for (SafeListIter it(*gApp->m_DeadActors); it.Next();) {
    ZMonster* actor = AsActor(it.As<WorldObject>());
    if (actor && actor->SideIndex == from) SetActorSide(actor, to);
  }
}

void AppMultiPlayerHooks::CopyPauseSideSlot(int from, int to) {
  if (gApp) gApp->m_Pauser.CopySideSlot(from, to);
}

void AppMultiPlayerHooks::ClearPauseSideSlot(int slot) {
  if (gApp && slot >= 0 && slot < kMaxSides) gApp->m_Pauser.m_Sides[slot] = Pauser::SideSlot{};
}

void AppMultiPlayerHooks::UpdatePauseRealTime(float real) {
  if (gApp) gApp->m_Pauser.UpdateRealTime(real);
}

void AppMultiPlayerHooks::ForgetSidePauseRequests(int side) {
  if (gApp) gApp->m_Pauser.OnSideLeft(side);
}

void AppMultiPlayerHooks::ClearSlomoRule() {
  if (gApp) gApp->m_Pauser.m_Slomo = false;
}

std::string AppMultiPlayerHooks::LastPlayerName() { return gConfig.LastPlayerName; }

std::string AppMultiPlayerHooks::DefaultPlayerName() {
  char host[129] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
  return GetLocalString(93, "Player");
}

namespace {
bool RoutePauseRequestToPauser(const GameMessage& m) {
  if (gApp) gApp->m_Pauser.OnPauseRequestMessage(m);
  return true;
}

// A client takes the server's pause state; nobody else sends one.
bool RoutePauseStateToPauser(const GameMessage& m) {
  if (!gApp || !gMultiPlayer || !IsNetworkClient()) return true;
  PauseStateRecord st;
  if (ReadPauseStatePayload(m.payload.data(), m.payload.size(), gMultiPlayer->SideCount(), st))
    gApp->m_Pauser.ApplyRemoteState(st);
  return true;
}
}  // namespace

void ConnectPauseRequestRoute(bool on) {
  SetGameMessageRoute(GameMessageKind::kPauseRequest, on ? &RoutePauseRequestToPauser : nullptr);
  SetGameMessageRoute(GameMessageKind::kPauseState, on ? &RoutePauseStateToPauser : nullptr);
}

namespace {

// Everybody learns the table after a player came or went.
void SendPlayerList() {
  std::vector<std::uint8_t> payload;
  gMultiPlayer->WritePlayerList(payload);
  SendGameMessage(GameMessageKind::kSidesChanged, payload);
}

// The server admitted a player: he gets a side.
bool RoutePlayerJoined(const GameMessage& m) {
  int number = 0;
  std::string name;
  if (!gMultiPlayer || !IsNetworkServer() || !ReadPlayerJoined(m, &number, &name)) return true;
  const int side = gMultiPlayer->AddPlayerSide(number, name);
  if (side < 0) {
    LogMessage(4, "Network: player %d (%s) has no side; sent away", number, name.c_str());
    gMultiPlayer->KickPlayer(number);
    return true;
  }
  LogMessage(3, "Network: player %d (%s) takes side %d", number, name.c_str(), side);
  SendPlayerList();
  LobbyRefresh();
  return true;
}

bool RoutePlayerLeft(const GameMessage& m) {
  int number = 0;
  if (!gMultiPlayer || !IsNetworkServer() || !ReadPlayerLeft(m, &number)) return true;
  const int side = gMultiPlayer->RemovePlayerSide(number);
  if (side != kNoSide) LogMessage(5, "Network: player %d left; side %d removed", number, side);
  LobbySideLeft(side);
  SendPlayerList();
  DecideAfterLeaveWhileLoading();
  LobbyRefresh();
  return true;
}

// A client's table follows the server's.
bool RoutePlayerList(const GameMessage& m) {
  if (!gMultiPlayer || !IsNetworkClient()) return true;
  if (!gMultiPlayer->ApplyPlayerList(m.payload.data(), m.payload.size())) {
    LogMessage(4, "Network: the server's player list was not taken");
    return true;
  }
  TakeLobbySummary(m.payload.data(), m.payload.size());
  LobbyRefresh();
  return true;
}

// The end of a join: the number the server gave, or why it failed.
bool RouteConnectResult(const GameMessage& m) {
  HRESULT result = kNetOk;
  int number = 0;
  if (!gMultiPlayer || !IsNetworkClient() || !ReadConnectResult(m, &result, &number)) return true;
  if (result == kNetOk) {
    if (GameSide* local = gMultiPlayer->LocalSide()) local->m_Player.playerNumber = number;
    LogMessage(3, "Network: joined as player %d", number);
    FindGameConnectResult(result);
    return true;
  }
  LogMessage(5, "Network: could not join: %s", GetNetworkErrorText(result));
  gMultiPlayer->CloseSession();
  FindGameConnectResult(result);
  return true;
}

// The server is gone: the player is told, the match's recording is kept
// under a numbered name (nothing the player typed names a lost game), and
// the main menu takes over.
bool RouteSessionLost(const GameMessage&) {
  if (!gMultiPlayer || !IsNetworkSession()) return true;
  const char* text = GetLocalString(670, "The connection to the game was lost.");
  LogMessage(5, "Network: %s", text);
  gMultiPlayer->CloseSession();
  GamePlayRecorder& rec = TheRecorder();
  if (rec.IsRecording()) {
    rec.SetFileName(std::string());
    rec.Stop(true);
  }
  // The menu first: the box waits on the player, and the lobby or the match
  // must not stay behind it (nor an item on the cursor hold the screen).
  PutCursorItemBack();
  ScreenManager::Open(ScreenId::MainMenu);
  LogMessage(3, "Network: back to the main menu");
  ShowTextBoxAfterDispatch(text);
  return true;
}

}  // namespace

void ConnectSessionRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kPlayerJoined, on ? &RoutePlayerJoined : nullptr);
  SetGameMessageRoute(GameMessageKind::kPlayerLeft, on ? &RoutePlayerLeft : nullptr);
  SetGameMessageRoute(GameMessageKind::kConnectResult, on ? &RouteConnectResult : nullptr);
  SetGameMessageRoute(GameMessageKind::kSidesChanged, on ? &RoutePlayerList : nullptr);
  SetGameMessageRoute(GameMessageKind::kSessionLost, on ? &RouteSessionLost : nullptr);
}

void AppShellHooks::BroadcastPauseState() {
  if (!gApp || !gMultiPlayer || !IsNetworkServer()) return;
  std::vector<std::uint8_t> payload;
  WritePauseStatePayload(gApp->m_Pauser.MakeState(), gMultiPlayer->SideCount(), payload);
  SendGameMessage(GameMessageKind::kPauseState, payload);
}

// On a pause request every walker's and long climber's copy is brought to
// the server's time.
void AppShellHooks::SyncAllPositions() { ::SyncAllPositions(); }

bool AppActorHooks::SyncPosition(ZMonster* a) { return !a || ReplicationGate(*a); }

bool AppActorHooks::SyncActionQueue(ZMonster* a, QueuedAction* head) { return !a || OnActionFinished(*a, head); }

void AppActorHooks::ClearReplicatedActions(ZMonster* a) {
  if (a) ForgetActionReplica(*a);
}

std::unique_ptr<NetTransport> AppMultiPlayerHooks::CreateTransport(NetworkRole mode) {
  if (!gMultiPlayer) return nullptr;
  std::string why;
  std::unique_ptr<NetTransport> t = CreateEnetTransport(*gMultiPlayer, mode, SessionEndpoint(), &why);
  // The transport keeps its own copy; this one goes at once.
  WipeEndpointPassword(SessionEndpoint());
  if (!t) LogMessage(2, "Network: %s", why.c_str());
  return t;
}

int AppMultiPlayerHooks::FacePortraitCount() { return PatrolPortraits().Count(); }

void AppShellHooks::FreeMultiplayerNodes() {
  const std::size_t freed = FreePooledGameMessages();
  if (freed) LogMessage(2, "Network: %zu pooled messages freed", freed);
}
