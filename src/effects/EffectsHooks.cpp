#include "effects/EffectsHooks.h"

#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"

EffectsHooks& GetEffectsHooks() { return HookSlot<EffectsHooks>::Get(); }
void SetEffectsHooks(EffectsHooks* hooks) { HookSlot<EffectsHooks>::Set(hooks); }

namespace {
int Mode() { return gMultiPlayer ? gMultiPlayer->NetworkMode() : 1; }
}  // namespace

bool IsPlayback() {
  const int r = GetEffectsHooks().RecorderState();
  return r == 2 || r == 3;
}
bool IsRecording() { return GetEffectsHooks().RecorderState() == 1; }
bool IsServerOfRunningMatch() { return Mode() == 3 && gMultiPlayer && gMultiPlayer->m_MatchPhase == 2; }
bool DecidesOutcomes() { return !IsNetworkClient() && !IsPlayback(); }
