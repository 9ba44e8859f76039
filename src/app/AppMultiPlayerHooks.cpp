#include "app/AppMultiPlayerHooks.h"

#include "MultiPlayer/MessageRoutes.h"

#include <unistd.h>

#include <climits>

#include "Monster/actions/ActionReplication.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/SafeList.h"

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

void AppMultiPlayerHooks::KillActor(WorldObject* a) {
  if (ZMonster* actor = AsActor(a)) actor->Die(nullptr);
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

NetEndpoint& SessionEndpoint() {
  static NetEndpoint endpoint;
  return endpoint;
}

std::unique_ptr<NetTransport> AppMultiPlayerHooks::CreateTransport(NetworkRole mode) {
  if (!gMultiPlayer) return nullptr;
  std::string why;
  std::unique_ptr<NetTransport> t = CreateEnetTransport(*gMultiPlayer, mode, SessionEndpoint(), &why);
  if (!t) LogMessage(2, "Network: %s", why.c_str());
  return t;
}
