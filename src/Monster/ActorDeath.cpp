/*
 * Posts an actor's death once: a flag and the hooks' dead list stop repeats, and one filled record
 * is sent out when needed, then handed to the command hook.
 */
#include <cstring>

#include "Monster/ActorHooks.h"
#include "Monster/ZMonster.h"
#include "core/SafeList.h"
#include "core/Utility.h"

void ZMonster::PostDeath(ZMonster* killer, int damageKind) {
  ActorHooks& h = ActorNeighbours();
  if (m_DeathPosted) return;
  if (SafeList* dead = h.DeadActors(); dead && dead->Contains(static_cast<WorldObject*>(this))) return;
  m_DeathPosted = true;
  auto* record = new DeathRecord;
  record->seed = ReseedRandom();
  record->killer = killer ? killer->GUMID : -1;
  record->kind = damageKind;
  if (IsMultiplayerGameType() || h.RecorderState() == 1) h.SendDeath(this, *record);
  h.PostDeathCommand(GUMID, record);
}
