// Aim and burst: what the cursor asks for, the aim in progress (kind, point,
// direction, time aimed), the burst, the bipod's support, the rounds in
// flight and the weapon adaptation list.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "game/WeaponAim.h"
#include "models/ModelActor.h"

// The burst record of the fire code.
struct BurstRecord {
  int MyFTBurstLen = 0;
};

// One entry of the weapon adaptation list: how used the actor is to a
// weapon (by definition index), in hundredths.
struct WeaponAdoption {
  int weapon = 0;
  float value = 0;
};

class ZMonster;
class ActorAim {
 public:
  explicit ActorAim(ZMonster& actor) : m_Actor(actor) {}
  ActorAim(const ActorAim&) = delete;
  ActorAim& operator=(const ActorAim&) = delete;

  // ---- senses and paths (ShotTrace, SightTable, Spotting, PathBuilder,
  // OrderPlanning, LookAtViews) ----
  // Shot points: a point of the model a shot from the shooter reaches, and a
  // point near the actor that it misses.
  void TraceShot(Vec3& aim, const Vec3& shooter, bool tryGiven, bool needClearLine);
  void ComputeShotDirection(Vec3& aim, const Vec3& shooter, float accuracy);
  bool GetMuzzlePosition(Vec3& out, bool launcher);
  float GetMuzzleHeight();

  // Sight and line of fire.
  WeaponAim GetPendingAimKind(bool searchQueue) const;
  float GetAimHalfAngle() const;
  bool IsAimedAt(const Vec3& point, bool needAiming) const;

  // ---- state ----
  WeaponAim CursorAimingType = WeaponAim::Rough;
  int CursorBurstType = 0;
  Vec3 m_AimPoint;
  std::uint8_t IsAimingPoint = 0;
  // Actions and combat (neutral until they act).
  WeaponAim m_AimKind = WeaponAim::None;
  int m_AimSubMode = 0;
  Vec3 m_AimDirection;
  std::uint8_t m_KeepAiming = 0;
  int m_LastAimingType = 0;
  AimingState m_Aiming;
  // The aim in progress: time aimed, settled, the fire kind and distance.
  float m_AimingTime = 0;
  std::uint8_t m_AimedInfo = 0;
  int m_BurstType = 0;
  float m_AimingDistance = 0;
  BurstRecord m_BurstRecord;
  int FireMode = 0;
  int BulletsInFlight = 0;  // fired and not yet ended
  // Hits may turn a neutral actor on its attacker (quest scripts switch it).
  std::uint8_t m_AttackReaction = 1;
  // A round passed close by while its side was neutral to the shooter's: the
  // next one turns it.
  std::uint8_t m_Provoked = 0;
  // "Out of ammo" was said; cleared when the weapon has rounds again.
  std::uint8_t m_SaidOutOfAmmo = 0;
  std::array<Vec3, 2> BipodTest{Vec3{1000000, 1000000, 1000000}, Vec3{1000000, 1000000, 1000000}};
  // The bipod's support, sitting and standing: -1 unknown, 0 none, 1 found.
  std::array<int, 2> BipodSupport{-1, -1};
  // Oldest first; one entry a weapon (a save's repeated weapon: the last
  // read counts, as FindWeaponAdoption looks from the back).
  std::vector<WeaponAdoption> WeaponAdoptationList;
  WeaponAdoption* FindWeaponAdoption(int weapon);
  const WeaponAdoption* FindWeaponAdoption(int weapon) const;

 private:
  ZMonster& m_Actor;
};
