// What a fired round does around it (see ShotEffects.h).
#include "Monster/actions/ShotEffects.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Casings.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

// Automatic camera events of a shot: the squad under fire, the squad firing.
constexpr int kCamUnderFire = 6, kCamFires = 8;
constexpr int kMusicUnderFire = 12;
// Near misses: within this squared distance of the line heard, within
// kFrightNear frightened much.
constexpr float kNearMissFar = 104.0f, kFrightNear = 4.0f;

// Queues the camera event and, when the event's flags ask for it, also requests a hard pause.
void PostCamera(int event, ZMonster* watcher, ZMonster* seen, float duration) {
  ActionHooks& h = GetActionHooks();
  h.AutoCameraQueueEvent(0, 0, event, watcher, seen, duration, nullptr);
  if (h.AutoCameraFlags(event) & kAutoCameraPauseFlag) SenseNeighbours().RequestHardPause(true);
}

}  // namespace

// Picks between the silenced and the open report and decides on the flash. The return value speaks
// of the flash alone: the sound may well have been played when it is false.
bool PlayShotEffects(ZMonster& shooter, Item& weapon, const Vec3& start, bool launcher) {
  ActorHooks& h = ActorNeighbours();
  const WeaponInfo* w = weapon.WeaponInfoOf();
  // A launcher round is not muffled by a silencer on the weapon, so it takes the loud path.
  if (!launcher && weapon.FindAddon(apSilencer)) {
    const ItemDef* ammo = weapon.GetAmmoDef();
    const AmmoInfo* info = ammo ? ammo->Ammo() : nullptr;
    if (info && !info->AmmoSound.empty()) h.PlaySoundAt(info->AmmoSound.c_str(), start, 15.0f, 10.0f, 0, nullptr);
    // A silenced shot is still heard close by.
    h.MakeNoise(&shooter, start, 10.0f);
    return false;
  }
  // Played before the visibility check, so a hidden enemy is still heard when his flash is held
  // back.
  if (w && !w->ShootSound.empty()) h.PlaySoundAt(w->ShootSound.c_str(), start, 25.0f, 300.0f, 150.0f, &shooter);
  // A hidden enemy's flash from a spot nobody of the squad sees stays dark
  // (an enemy: hostile to the local side, not merely another side).
  const int local = LocalSideIndex();
  const bool enemy = local != kNoSide && senses::AttitudeOf(shooter.SideIndex, local) == atHostile;
  // With a spotter already known the scan is skipped; otherwise one living squad member who sees
  // the muzzle point is enough.
  if (enemy && !shooter.m_Perception.GetLocalSideSpotter()) {
    bool seen = false;
    for (int i = 0; i < LiveActorCount() && !seen; ++i) {
      ZMonster* m = LiveActor(i);
      if (m && m != &shooter && m->IsOnLocalSide() && !m->IsDead())
        seen = m->m_Perception.CanSeePoint(start, true, nullptr);
    }
    if (!seen) return false;
  }
  return h.CreateShotEffect(&shooter, &weapon, start);
}

float NearMissStress(float q) {
  // Written as a negation so that NaN is caught along with negative values.
  if (!(q >= 0)) return 0;
  // Falls from 1.0 on the line to 0.3 at squared distance 4. The outer slope starts from the same
  // 0.3 and reaches 0 at 104, so there is no jump between them.
  if (q <= kFrightNear) return (kFrightNear - q) * 0.175f + 0.3f;
  if (q <= kNearMissFar) return (kNearMissFar - q) * 0.003f;
  return 0;
}

// Goes through the living actors once for two separate effects: the whiz for the local squad, and
// stress for actors hostile to the shooter. One actor can get both.
void ApplyNearMisses(const RoundRecord& round, float speed, int count, ZMonster& shooter, const ZMonster* target) {
  const Vec3 line = round.end - round.start;
  // Stress changes the game state, so clients and playbacks leave it out; the whiz is played on
  // them as well.
  const bool decides = !IsNetworkClient() && !IsPlayingBack();
  for (int i = 0; i < LiveActorCount(); ++i) {
    ZMonster* m = LiveActor(i);
    if (!m || m->IsDead()) continue;
    const float q = PointSegmentDistSq(m->m_Position, round.start, line, nullptr);
    if (!std::isfinite(q)) continue;
    if (m->IsOnLocalSide() && q <= kNearMissFar && m != &shooter) {
      const float d = Vec3Distance(shooter.m_Position, m->m_Position);
      // The delay uses the straight distance from shooter to listener: 50 units at speed 400 give
      // 0.125. A speed of zero gives no delay.
      const float delay = speed > 0 ? d / speed : 0.0f;
      ActorNeighbours().OnNearMiss(m, delay, q, count, m == target);
    }
    if (decides && senses::AttitudeOf(m->SideIndex, shooter.SideIndex) == atHostile) {
      const float stress = NearMissStress(q);
      if (stress > 0) m->m_Vitals.ChangeAdrenaline(4, stress);
    }
  }
}

// Runs once for a fired round. The tutorial event is raised even with empty hands, while the rest
// needs a weapon. The flight time worked out here sets how long the camera events last.
void ShootEffects(ZMonster& a, const RoundRecord& round, int pellets, bool report, bool lastRound, bool grenade,
                  ZMonster* target) {
  ActorNeighbours().RaiseTutorialEvent("Shoot");
  Item* weapon = a.BodyInfo.GetItemInHands();
  if (!weapon) return;
  const WeaponInfo* w = weapon->WeaponInfoOf();
  // Only weapons with a flash kind go through PlayShotEffects; the others just play their shooting
  // sound.
  if (w && w->FlashKind != 0) {
    PlayShotEffects(a, *weapon, round.start, grenade);
  } else if (w && !w->ShootSound.empty()) {
    ActorNeighbours().PlaySoundAt(w->ShootSound.c_str(), round.start, 25.0f, 300.0f, 150.0f, &a);
  }
  const AmmoInfo* ammo = round.ammo ? round.ammo->Ammo() : nullptr;
  // Ammunition that is missing or has no muzzle speed counts as 403, before the round's own factor
  // is applied.
  const float speed = (ammo && ammo->MuzzleSpeed > 0 ? ammo->MuzzleSpeed : 403.0f) * round.speedFactor;
  // With speed 403 and distance 80.6 this is 0.2; a negative distance counts as zero.
  const float flight = speed > 0 ? std::max(0.0f, round.distance) / speed : 0.0f;
  // Rounds that are neither reported nor the last post no music or camera event, so a burst does
  // not repeat them for each round.
  if (target && target->IsOnLocalSide() && (report || lastRound)) {
    ActorNeighbours().PostMusicEvent(kMusicUnderFire);
    PostCamera(kCamUnderFire, target, &a, flight);
  }
  ActorNeighbours().OnShot();
  ApplyNearMisses(round, speed, pellets, a, target);
  if (a.IsOnLocalSide() && (report || lastRound))
    PostCamera(kCamFires, &a, round.actor ? round.actor : target, std::max(0.1f, flight));
  if (ammo) {
    // Grenades, and weapons without a clip, pass null for the clip data; the casing itself depends
    // only on known ammunition.
    const Item* clip = grenade ? nullptr : weapon->Weapon() ? weapon->Weapon()->Clip : nullptr;
    EjectCasing(a, *ammo, clip ? clip->ClipInfoOf() : nullptr, a.m_Angles.y);
  }
}
