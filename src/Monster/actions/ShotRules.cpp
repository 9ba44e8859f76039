// What a round stirs besides its hits (see ShotRules.h).
#include "Monster/actions/ShotRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/WeaponRules.h"

namespace {

// Bystanders farther than this from the line are left alone; hostile ones
// count as nearer.
constexpr float kProvokeReach = 3.0f, kHostileNearer = 0.3f;
constexpr float kPhraseSeconds = 4.5f;
// A burst longer than this many rounds is announced to the AI.
constexpr int kLongBurst = 8;
constexpr int kWarnSweep = 2;
constexpr float kWarnSeconds = 1.0f;

// Scores a shot at the straight-line distance between the two, for the weapon now in the shooter's
// hands. A positive m_AimKind decides the aim; otherwise the cursor's aiming type stands in.
float ChanceAgainst(ZMonster& shooter, ZMonster& other) {
  float aimTime = 0;
  ActorShooterFacts facts(shooter), tf(other);
  const int kind =
      int(int(shooter.m_Aim.m_AimKind) > 0 ? shooter.m_Aim.m_AimKind : AimKindOrSnap(shooter.m_Aim.CursorAimingType));
  return GetHitChance(facts, shooter.BodyInfo.GetItemInHands(), kind, &tf,
                      Vec3Distance(shooter.m_Position, other.m_Position), 1.0f, aimTime);
}

}  // namespace

// ComputeRound calls this once per round, after the pellets are traced, so round holds the first
// pellet's line and the body it met.
ZMonster* ProvokeNearLine(ZMonster& shooter, const RoundRecord& round) {
  if (IsBotSide(shooter.SideIndex) || IsMultiplayerGame() || IsPlayingBack()) return nullptr;
  const Vec3 line = round.end - round.start;
  ZMonster* nearest = nullptr;
  float best = 0;
  senses::ForEachActor([&](ZMonster* m) {
    if (m == &shooter || m->IsDead() || !m->m_Aim.m_AttackReaction || senses::SideKind(m->SideIndex) != 1 ||
        !m->IsVisible())
      return;
    const std::uint8_t attitude = senses::AttitudeOf(m->SideIndex, shooter.SideIndex);
    if (attitude == atAllied) return;
    float t = 0;
    const float q = PointSegmentDistSq(m->m_Position, round.start, line, &t);
    // A bystander whose nearest point is the very start of the line is skipped, and so is one
    // whose distance is not a finite number.
    if (!(t > 0) || !std::isfinite(q)) return;
    // Hostile distance shrinks before the comparison: a hostile 5 m off counts as 1.5 and beats a
    // neutral at 2 m.
    const float d = std::sqrt(q) * (attitude == atHostile ? kHostileNearer : 1.0f);
    if (!nearest || d < best) nearest = m, best = d;
  });
  // Neutrality is tested only after the choice, so a hostile who wins it keeps a neutral farther
  // down the ranking from being provoked. The body the round itself met is left out too.
  if (!nearest || !(best < kProvokeReach) || nearest == round.actor ||
      senses::AttitudeOf(nearest->SideIndex, shooter.SideIndex) != atNeutral)
    return nullptr;
  if (nearest->m_Aim.m_Provoked) {
    ProvokeSide(*nearest, shooter);
  } else {
    GetActionHooks().ShowLastPhrase(nearest, kProvokedPhrase, kPhraseSeconds);
    nearest->m_Aim.m_Provoked = 1;
  }
  return nearest;
}

// Counts the unbroken run of shots at the head of the queue, the one being fired included: nine
// warn, eight do not.
bool WarnOfLongBurst(ZMonster& shooter, const Vec3& point) {
  int rounds = 0;
  for (const QueuedAction* n = shooter.m_Queue.Actions; n && n->WType == ActionKind::akShot; n = n->next) ++rounds;
  if (rounds <= kLongBurst || IsBotSide(shooter.SideIndex)) return false;
  const Vec3 at = shooter.m_Position;
  const float radius = Vec3Distance(point, at);
  Vec3 farthest = point;
  float most = 0;
  for (const QueuedAction* n = shooter.m_Queue.Actions; n && n->WType == ActionKind::akShot; n = n->next) {
    const Vec3 d = n->Destination - at;
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A destination at the shooter has no direction to project along.
    if (!(l > 1e-6f) || !std::isfinite(l)) continue;
    // Each destination is brought to the same range as point, so the comparison measures the swing
    // of the burst and not its depth. With the shooter at the origin and point at (10,0,0), a
    // destination of (0,0,20) becomes (0,0,10) and q is 200.
    const Vec3 projected = at + d * (radius / l);
    const float q = LengthSq(projected - point);
    // The destination is kept as queued; the projected point serves only to rank it.
    if (q > most) most = q, farthest = n->Destination;
  }
  GetActionHooks().AddGlobalWarning(kWarnSweep, shooter.SideIndex, at, point, farthest, kWarnSeconds);
  return true;
}

float RoundLuck(ZMonster& shooter, const RoundRecord& round, ZMonster* target) {
  if (!target || target->IsDead()) return 0;
  float luck = 0;
  // Each body the projectiles met other than the target counts once:
  // luck to hit an enemy, bad luck to hit anyone else.
  std::vector<const ZMonster*> counted;
  bool targetHit = false;
  const int projectiles = std::max(1, int(round.pellets.size()));
  for (int i = 0; i < projectiles; ++i) {
    // With no pellets stored, Pellet(0) is built from the record's own fields, so the loop still
    // sees one projectile.
    ZMonster* other = round.Pellet(i).actor;
    if (!other) continue;
    if (other == target) {
      targetHit = true;
      continue;
    }
    if (std::find(counted.begin(), counted.end(), other) != counted.end()) continue;
    counted.push_back(other);
    const float bits = 10 * LuckBits(ChanceAgainst(shooter, *other));
    // The shooter's attitude to the body decides the sign here, whereas ProvokeNearLine asks for
    // the bystander's attitude to the shooter.
    luck += senses::AttitudeOf(shooter.SideIndex, other->SideIndex) == atHostile ? bits : -bits;
  }
  const float p = ChanceAgainst(shooter, *target);
  // One pellet on the target is enough for a hit. At a chance of 0.25 a hit adds LuckBits(0.25)
  // and a miss takes off LuckBits(0.75).
  luck += targetHit ? LuckBits(p) : -LuckBits(1 - p);
  return luck;
}

float RoundChance(ZMonster& shooter, ZMonster* target) {
  return target && !target->IsDead() ? ChanceAgainst(shooter, *target) : 0.0f;
}

// FireAt calls this before it restores the cursor's aiming type, so an aim it forced to Snap is
// reported as such.
void RaiseFireTutorialEvents(ZMonster& a, int fireMode, int aimKind, bool sweep) {
  ActorHooks& h = ActorNeighbours();
  if (GameType() != GameKind::Tutorial || !a.IsOnLocalSide()) return;
  h.RaiseTutorialEvent("Fire Action");
  if (sweep || fireMode != 0) h.RaiseTutorialEvent("Burst Fire Action");
  static const char* const kByAim[4] = {"SnapFire", "RoughFire", "AimFire", "AimOptFire"};
  // Kinds count from 1, so 3 raises "AimFire"; a kind outside 1 to 4 raises no aim event.
  if (aimKind >= 1 && aimKind <= 4) h.RaiseTutorialEvent(kByAim[aimKind - 1]);
}
