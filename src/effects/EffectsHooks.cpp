#include "effects/EffectsHooks.h"

#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"

EffectsHooks& GetEffectsHooks() { return HookSlot<EffectsHooks>::Get(); }
void SetEffectsHooks(EffectsHooks* hooks) { HookSlot<EffectsHooks>::Set(hooks); }

bool IsPlayback() {
  const int r = GetEffectsHooks().RecorderState();
  return r == 2 || r == 3;
}
bool IsRecording() { return GetEffectsHooks().RecorderState() == 1; }
bool IsServerOfRunningMatch() { return IsNetworkServer() && gMultiPlayer->m_MatchPhase == 2; }
bool DecidesOutcomes() { return !IsNetworkClient() && !IsPlayback(); }
