#include "app/AppMultiPlayerHooks.h"

#include <unistd.h>

#include <climits>

#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "core/LocalStrings.h"
#include "core/Options.h"
#include "core/SafeList.h"

AppMultiPlayerHooks& AppMultiPlayerHooks::Instance() {
  static AppMultiPlayerHooks hooks;
  return hooks;
}

void AppMultiPlayerHooks::SetActorSide(WorldObject* o, int side) {
  if (ZMonster* a = AsActor(o)) a->SideIndex = std::uint8_t(side >= 0 && side < kMaxSides ? side : kNoSide);
}

int AppMultiPlayerHooks::ActorSideId(WorldObject* o) {
  const ZMonster* a = AsActor(o);
  return a ? a->QuestSide : 0;
}

void AppMultiPlayerHooks::KillActor(WorldObject* o) {
  if (ZMonster* a = AsActor(o)) a->Die(nullptr);
}
void AppMultiPlayerHooks::RemoveFromAiGroup(WorldObject* a) { Hooks().RemoveFromAiGroup(a); }
void AppMultiPlayerHooks::OnSideRemovedFromAi(int side) { Hooks().OnSideRemovedFromAi(side); }
bool AppMultiPlayerHooks::IsMultiplayerGame() { return ::IsMultiplayerGame(); }
bool AppMultiPlayerHooks::IsRecording() { return Hooks().RecorderState() == 1; }
void AppMultiPlayerHooks::RecorderTick(float) {}
int AppMultiPlayerHooks::FacePortraitCount() { return Hooks().FacePortraitCount(); }

void AppMultiPlayerHooks::RenumberDeadActors(int from, int to) {
  if (!gApp || !gApp->m_DeadActors) return;
  for (SafeListIter it(*gApp->m_DeadActors); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>()); a && a->SideIndex == from) SetActorSide(a, to);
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

void AppMultiPlayerHooks::DispatchMessage(GameMessage& m) {
  if (m.type == gmPauseRequest) {
    if (gApp) gApp->m_Pauser.OnPauseRequestMessage(m);
    return;
  }
  Hooks().DispatchGameMessage(m);
}
