// An actor in a blast: pushed like any world object, hurt by the combat code
// through the hit point the blast's reach gives, knocked down by a heavy
// shock once it lands, and then standing where a path leads on.
#include <cmath>

#include "Monster/actions/Hits.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/ExplosionWave.h"

namespace {

constexpr float kKnockDownShock = 0.15f;
constexpr float kKnockDownHealth = 10.0f;
constexpr float kLandingStep = 5.0f;
constexpr float kLandingGiveUp = 100.0f;

void Landed(WorldObject* object) {
  if (ZMonster* a = AsActor(object)) a->OnLanded();
}

// R (four times the explosion's radius) and F of the blast's weapon.
void BlastReach(const ItemDef* def, float& reach, float& factor, int& kind) {
  reach = factor = 0;
  kind = 0;
  if (!def) return;
  if (def->Family == ifMine) {
    if (const MineInfo* mine = def->Mine()) {
      reach = 4 * mine->ExplWaveDist;
      factor = 1;
    }
    return;
  }
  if (def->Family != ifWeapon && def->Family != ifAmmo) return;
  float radius = 0, f = 0;
  if (!ActorNeighbours().ExplosionRecord(def, &radius, &f, &kind)) {
    kind = 0;
    return;
  }
  reach = std::isfinite(radius) ? 4 * radius : 0;
  factor = std::isfinite(f) ? f : 0;
}

}  // namespace

float ZMonster::OnBlastAt(const ExplosionWave* wave, float power) {
  ActorHooks& h = ActorNeighbours();
  SetLandCallback(&Landed);
  Vec3 centre = m_Position;
  if (wave)
    centre = wave->Center;
  else if (!h.PickWorldPoint(&centre))
    centre = m_Position;
  float d = ApplyBlast(centre, power);
  if (!wave) return 0;
  if (!(d > 0)) {
    Vec3 corner;
    FindFarCorner(centre, corner);
    d = Vec3Distance(centre, corner);
  }
  float reach = 0, factor = 0;
  int kind = 0;
  BlastReach(wave->Weapon, reach, factor, kind);
  // Without a reach the blast meets the actor where it stands.
  const float q = reach > 0 ? d * d / reach : 0;
  const Vec3 toCentre = centre - m_Position;
  const float length = Vec3Length(toCentre);
  const Vec3 hit = length > 0 ? m_Position + toCentre * (q / length) : m_Position;
  const float before = BodyInfo.HP;
  float damage =
      TakeBulletHit(*this, FindMonsterByGUMID(wave->MasterGUMID, true), kind, factor, nullptr, 0, hit, m_Position);
  if (!std::isfinite(damage)) damage = 0;
  // The shock is measured against the health the blast found; none left, no shock.
  m_Vitals.BlastShock = before > 0 ? damage / before : 0;
  if (IsControlledHere(this)) {
    m_Queue.ClearActions(true);
    CancelAiming(*this, true);
    m_Vitals.ChangeAdrenaline(4, 3.0f);
    m_Vitals.StunLocal(1.0f, false);
  }
  return d;
}

bool ZMonster::IsBlastKnockedDown() const {
  return m_Vitals.BlastShock > kKnockDownShock || BodyInfo.HP <= kKnockDownHealth;
}

bool ZMonster::IsFallAnimationOver() const {
  if (LastAnimationState != 55 && LastAnimationState != 57 && LastAnimationState != 58) return true;
  if (!MotionData) return true;
  return MotionStageState(MotionData) != 0;
}

void ZMonster::OnLanded() {
  if (IsBlastKnockedDown()) CurrentPose = 0;
  m_Vitals.BlastShock = 0;
  FindLandingPlace();
}

bool ZMonster::FindLandingPlace() {
  const Vec3 start = m_Position;
  auto markUnder = [this](float lift) {
    Vec3 ground;
    DropPointToGround(m_Position + Vec3(0, lift, 0), ground);
    m_Position = ground;
    UpdateTransform(true);
    return FindAreaAt(m_Position + Vec3(0, 0.1f, 0), true);
  };
  NavMark* mark = markUnder(0);
  for (float lift = 0;;) {
    if (!mark) return false;
    const std::uint8_t saved = m_Path.MoveFreely;
    m_Path.MoveFreely = 1;
    const bool reached = m_Path.CanReachMark(mark);
    m_Path.MoveFreely = saved;
    lift += kLandingStep;
    if (reached) return true;
    if (lift >= kLandingGiveUp) break;
    mark = markUnder(lift);
  }
  // Every try failed: back where it landed, and the caller is told.
  m_Position = start;
  UpdateTransform(true);
  return false;
}
