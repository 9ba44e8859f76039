/*
 * Keeps the installed hook table and answers, from network role and recorder state, whether this
 * machine decides outcomes.
 */
#include "effects/EffectsHooks.h"

#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "game/RecorderState.h"

EffectsHooks& GetEffectsHooks() { return HookSlot<EffectsHooks>::Get(); }
void SetEffectsHooks(EffectsHooks* hooks) { HookSlot<EffectsHooks>::Set(hooks); }

bool IsPlayback() {
  const int r = RecorderStateNow();
  return r == 2 || r == 3;
}
bool IsRecording() { return IsRecorderRecording(); }
// The role test comes first, so gMultiPlayer is read only on a server.
bool IsServerOfRunningMatch() { return IsNetworkServer() && gMultiPlayer->m_MatchPhase == 2; }
bool DecidesOutcomes() { return !IsNetworkClient() && !IsPlayback(); }
