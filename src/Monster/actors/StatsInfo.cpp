/*
 * Counts what an actor does and suffers, such as kills, shots, hits and wounds, and derives its
 * nickname from the totals. The Record methods raise the counters, pass events of the local side
 * on to the game's own statistics, and most end in OnChanged, which recomposes the nickname for
 * local actors. GetStat maps the counters to the numbered statistics that the nickname rules use.
 * The second half is a small timer-driven state machine that spaces out an actor's phrases about
 * sighted enemies.
 */
#include "Monster/actors/StatsInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

bool HostileToLocal(const ZMonster* a) { return a && gMultiPlayer && gMultiPlayer->IsHostileToLocal(a->SideIndex); }

void CountStat(const ZMonster* owner, GameStat stat) {
  if (owner && owner->IsOnLocalSide()) ActorNeighbours().CountGameStat(stat);
}

bool ValidKind(int kind) { return kind >= 0 && kind < kDamageKinds; }

}  // namespace

StatsInfo::StatsInfo(ZMonster* owner) : owner(owner) { ComposeNickname(false); }

StatsInfo::~StatsInfo() = default;

// Summed in 64 bits and capped at the largest int, so a long list of large counters cannot wrap to
// a negative total.
int StatsInfo::TotalKills() const {
  long long sum = 0;
  for (int k : kills) sum += k;
  return int(std::min<long long>(sum, 0x7FFFFFFF));
}

// The numbers follow the name table of the nickname rules. Cases 5 to 11 pick single damage kinds
// out of kills, and an unknown number reads as 0.
int StatsInfo::GetStat(int index) const {
  switch (index) {
    case 1:
      return civilians;
    case 2:
      return soldiers;
    case 3:
      return animals;
    case 4:
      return TotalKills();
    case 5:
      return kills[10];
    case 6:
      return kills[3];
    case 7:
      return kills[1];
    case 8:
      return kills[7];
    case 9:
      return kills[5];
    case 10:
      return kills[9];
    case 11:
      return kills[12];
    case 12:
      return shots;
    case 13:
      return hits;
    case 14:
      // The product is taken in 64 bits because hits * 100 could overflow an int. 12 hits from 40
      // shots give 30, and no shots give 0.
      return shots > 0 ? int(static_cast<long long>(hits) * 100 / shots) : 0;
    case 15: {
      // Gives the count of kind 3 when no other kind has more, so a tie still counts; otherwise 0.
      for (int k : kills)
        if (k > kills[3]) return 0;
      return kills[3];
    }
    case 16:
      return grenadeThrows;
    case 17:
      return wounds[0];
    case 18:
      return wounds[1];
    case 19:
      return wounds[2];
    case 20:
      return wounds[0] + wounds[1] + wounds[2];
    case 21:
      // Converting a float outside the int range is undefined, so luck is clamped first, and NaN
      // or infinity becomes 0.
      return std::isfinite(luck) ? int(std::clamp(luck, -2.0e9f, 2.0e9f)) : 0;
    default:
      return 0;
  }
}

// The order must match Load. The nickname is not written, since Load composes it again from the
// counters.
void StatsInfo::Save(TextWriter& w) const {
  for (int k : kills) w.WriteInt(k);
  for (int v : wounds) w.WriteInt(v);
  w.WriteInt(shots);
  w.WriteInt(hits);
  w.WriteInt(grenadeThrows);
  w.WriteKey("Kills");
  w.WriteInt(soldiers);
  w.WriteInt(civilians);
  w.WriteInt(animals);
  w.WriteInt(hostileKills);
  w.WriteFloat(luck);
  w.WriteKey("CanCountHit");
  w.WriteByte(CanCountHit ? 1 : 0);
}

bool StatsInfo::Load(TextReader& r) {
  // Counters are never negative, and small enough that their sums (all
  // kills, all wounds) stay ints.
  auto count = [&r] { return std::clamp(r.ReadInt(), 0, kMaxStatCounter); };
  for (int& k : kills) k = count();
  for (int& v : wounds) v = count();
  shots = count();
  hits = count();
  grenadeThrows = count();
  // Both keyed blocks are optional; without one its fields keep the values they had.
  if (r.IsKeyword("Kills", true)) {
    soldiers = count();
    civilians = count();
    animals = count();
    hostileKills = count();
    luck = r.ReadFloat();
    if (!std::isfinite(luck)) luck = 0;
  }
  if (r.IsKeyword("CanCountHit", true)) CanCountHit = r.ReadBool();
  // Without synonyms there is no random draw, so the same counters and rules give the same
  // nickname after every load.
  ComposeNickname(false);
  return !r.Failed();
}

// Speaks first and counts afterwards, since the phrases depend on the state before this kill: the
// total so far and the time, place and side of the previous victim.
void StatsInfo::RecordKill(ZMonster* victim, int kind) {
  if (!owner || !victim) return;
  ActorHooks& h = ActorNeighbours();
  const float now = h.GameTime();
  const bool victimHostile = HostileToLocal(victim);
  if (owner->IsOnLocalSide()) {
    // A multiple kill needs two hostile victims less than 1 second and 4 units apart.
    if (TotalKills() > 0 && now - lastKillTime < 1.0f && Vec3Distance(victim->m_Position, lastKillPosition) < 4 &&
        victimHostile && lastKillHostile)
      h.SayPhrase(owner, "More than one enemy killed ");
    if (victimHostile && victim->SpeechState) {
      if (victim->SpeechState->firstHit)
        h.SayPhrase(owner, "PC kills target with one shot ");
      else if (victim->SpeechState->wasHit)
        h.SayPhrase(owner, "PC kills target ");
    }
  }
  lastKillTime = now;
  lastKillPosition = victim->m_Position;
  lastKillHostile = victimHostile;
  // Sorted by the side type the victim started with, while hostileKills below goes by the present
  // attitude between the two sides. One kill can raise both.
  switch (victim->m_Identity.InitialSideType) {
    case 2:
      if (!victim->m_Identity.IsNPCWithSide && victim->SpeechState && victim->SpeechState->countsCivilians != 0) {
        CountStat(owner, gsCiviliansKilled);
        ++civilians;
        if (::SpeechState* s = owner->SpeechState.get()) {
          if (now - s->lastCivilianPhraseTime > 5.0f || !s->civilianPhrase) h.SayPhrase(owner, "PC kills a civilian ");
          // Refreshed even when nothing is said. Once civilianPhrase is set, kills at 10, 14 and
          // 18 seconds keep the later two silent, as each falls within 5 seconds of the one
          // before.
          s->lastCivilianPhraseTime = now;
        }
      }
      break;
    case 1:
      CountStat(owner, gsSoldiersKilled);
      ++soldiers;
      break;
    case 3:
      ++animals;
      break;
    default:
      break;
  }
  if (gMultiPlayer && gMultiPlayer->Attitude(owner->SideIndex, victim->SideIndex) == atHostile) {
    ++hostileKills;
    CountStat(owner, gsEnemiesKilled);
  }
  if (ValidKind(kind))
    ++kills[kind];
  else
    LogMessage(4, "Kill of damage kind %d is not counted by kind", kind);
  OnChanged();
}

void StatsInfo::RecordDeath(ZMonster*, int) { CountStat(owner, gsMembersKilled); }

void StatsInfo::RecordShot() {
  ++shots;
  // Allows one hit to be counted; RecordHit clears it again, so a shot that strikes several times
  // adds a single hit.
  CanCountHit = true;
  CountStat(owner, gsShots);
  OnChanged();
}

void StatsInfo::RecordGrenadeThrow() {
  ++grenadeThrows;
  OnChanged();
}

void StatsInfo::RecordHit(ZMonster* target) {
  if (!owner || !target || target->IsDead() || !CanCountHit) return;
  ++hits;
  OnChanged();
  CountStat(owner, gsHits);
  CanCountHit = false;
}

// Grades the wound from its pending damage and the body's state. With HP 50 of 100 and PH not low,
// damage 10 is slight, 11 is middle and 60 is heavy; with HP below 30 of 100 any damage is heavy.
// Middle and heavy share one game statistic.
void StatsInfo::RecordWound(ZMonster*) {
  const Wound* w = owner ? owner->BodyInfo.wounds : nullptr;
  if (!w) {
    OnChanged();
    return;
  }
  const ::BodyInfo& b = owner->BodyInfo;
  const float d = w->pendingDamage;
  if (d > b.HP || b.HP < 0.3f * b.InitHP || b.PH < 0.1f * b.MaxPH) {
    ++wounds[2];
    CountStat(owner, gsSeriousWounds);
  } else if (d <= 0.2f * b.HP) {
    ++wounds[0];
    CountStat(owner, gsSlightWounds);
  } else {
    ++wounds[1];
    CountStat(owner, gsSeriousWounds);
  }
  OnChanged();
}

void StatsInfo::OnChanged() {
  if (owner && owner->IsOnLocalSide()) ComposeNickname(true);
}

void StatsInfo::ComposeNickname(bool useSynonyms) {
  int stats[kStatCount];
  for (int i = 0; i < kStatCount; ++i) stats[i] = GetStat(i);
  std::string why;
  const std::string nick = ComposeNicknameFor(stats, useSynonyms, &why);
  // An empty result, as when no rules are loaded, keeps the former nickname and explanation.
  if (nick.empty()) return;
  nickname = nick;
  explanation = why;
}

// ---- voice reactions to enemies in sight ----

void SpeechState::CancelPending() {
  if (!pending) return;
  ActorNeighbours().CancelTimer(pending);
  pending = nullptr;
}

void SpeechState::StartTimer(float seconds) {
  // The new number makes any timer started earlier stale, because OnTimer ignores a counter that
  // is not the latest.
  ++callCounter;
  pending = ActorNeighbours().StartSpeechTimer(seconds, this, callCounter);
}

// State 0 is idle, 1 waits half a second to see whether more enemies appear, 3 follows the phrase
// for a single enemy, and 2 is a silence in which sightings are ignored.
void SpeechState::OnEnemySighted() {
  switch (sightState) {
    case 0:
      sightState = 1;
      StartTimer(0.5f);
      break;
    case 1:
    case 3:
      ActorNeighbours().SayPhrase(owner, sightState == 1 ? "PC sees multiple enemies " : "PC sees another enemy ");
      sightState = 2;
      StartTimer(3.0f);
      break;
    default:
      break;
  }
}

// Without further sightings a single enemy is announced after 0.5 seconds, state 3 lasts 2 more
// and the silence another 3, so the machine is idle again after 5.5 seconds.
void SpeechState::OnTimer(int counter) {
  if (counter != callCounter) return;
  pending = nullptr;
  switch (sightState) {
    case 1:
      ActorNeighbours().SayPhrase(owner, "PC sees an enemy ");
      sightState = 3;
      StartTimer(2.0f);
      break;
    case 3:
      sightState = 2;
      StartTimer(3.0f);
      break;
    case 2:
      sightState = 0;
      break;
    default:
      break;
  }
}

void ZMonster::OnEnemySighted() {
  if (SpeechState) SpeechState->OnEnemySighted();
}
