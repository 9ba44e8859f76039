// How long a queued action takes before it runs: walking and turning from
// the actor model's speeds, its scale, load and fatigue; aiming from the hit
// chance rules; the rest from the animation or a fixed short time.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "items/WeaponRules.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"

namespace {

// Load factor: weight over capacity when over, else 1; a capacity of 0 or
// less counts as 1 so the factor stays finite.
float LoadFactorOf(ZMonster* a) {
  const int capacity = a->SkillInfo.GetCarryCapacity();
  const float weight = float(a->BodyInfo.GetLoad());
  const float cap = std::max(float(capacity), 1.0f);
  return weight > float(capacity) ? weight / cap : 1.0f;
}

// Fatigue divisor; an InitPH of 0 or less counts as 1.
float FatigueOf(const ZMonster* a) {
  const float init = std::max(a->BodyInfo.InitPH, 1.0f);
  return 1 + 0.3f * (a->BodyInfo.InitPH - a->BodyInfo.PH) / init;
}

// World objects carry no scale of their own yet: every actor is 1.0.
float ScaleOf(const ZMonster*) { return 1.0f; }

// The model's speed index for a move class and pose; -1 where none is listed.
int SpeedIndex(int moveClass, int pose) {
  static const int table[8][3] = {
      {kSpeedLieWalk, kSpeedCrouchWalk, kSpeedWalk},              // walk
      {-1, kSpeedCrouchRun, kSpeedRun},                           // run
      {kSpeedFastRun, kSpeedFastRun, kSpeedFastRun},              // fast run
      {kSpeedLieWalkBack, kSpeedCrouchWalkBack, kSpeedWalkBack},  // back step
      {-1, kSpeedCrouchStrafe, kSpeedStandStrafe},                // side step
      {kSpeedLieRoll, kSpeedLieRoll, kSpeedLieRoll},              // side step lying
      {-1, kSpeedCrouchWalk, kSpeedWalk},                         // creep
      {-1, kSpeedCrouchRun, kSpeedRun},                           // run-creep
  };
  if (moveClass < 0 || moveClass > 7 || pose < 0 || pose > 2) return -1;
  return table[moveClass][pose];
}

// The model's speed; 0 when the model has none (or lists 0 or less, which
// is logged once per model and then treated as unlisted).
float ModelSpeed(const ZMonster* a, int index) {
  if (index < 0) return 0;
  ActorModelInstance* body = a->BodyInstance();
  if (!body) return 0;
  const float v = body->Model().Speed(index);
  if (v > 0 && std::isfinite(v)) return v;
  static std::set<std::string> warned;
  const std::string key = body->Model().Path() + "/" + ActorSpeedNames[index];
  if (warned.insert(key).second)
    LogMessage(4, "Actor model \"%s\": speed %s is %g; the move uses its factor alone", body->Model().Path().c_str(),
               ActorSpeedNames[index], double(v));
  return 0;
}

float NonNegativeOr(float t, float fallback) { return std::isfinite(t) && t >= 0 ? t : fallback; }

}  // namespace

float GetStanceSpeedFactor(ZMonster* a, int speedClass, int moveClass, int pose) {
  if (!a || speedClass < 0 || speedClass > 2) return 1.0f;
  float f;
  if (speedClass == 1) {
    f = pose == 0 ? 0.5f : pose == 1 ? 0.9090909f : 1.0f;
  } else {
    f = (moveClass == 4 || moveClass == 5) ? 1.0f : 1.0f / LoadFactorOf(a);
  }
  if (moveClass != 4 && moveClass != 5) f /= FatigueOf(a);
  if (speedClass == 2) f *= 3.3333333f;
  return f;
}

float GetMoveSpeed(ZMonster* a, int speedClass, int moveClass, int pose) {
  if (!a || speedClass < 0 || speedClass > 2) return 1.0f;
  const float s = ScaleOf(a);
  float v = GetStanceSpeedFactor(a, speedClass, moveClass, pose) * (speedClass == 1 ? 1 / s : 1.0f);
  const float model = ModelSpeed(a, SpeedIndex(moveClass, pose));
  if (model > 0) v *= model * s;
  return v;
}

float GetMoveTimeFactor(ZMonster* a, float x) {
  if (!a) return x;
  float t = LoadFactorOf(a) * x / FatigueOf(a);
  const int pose = a->CurrentPose;
  const int index = pose == 0 ? kSpeedLieWalk : pose == 1 ? kSpeedCrouchRun : kSpeedRun;
  const float model = ModelSpeed(a, index);
  if (model > 0) t *= ScaleOf(a) * model;
  return t;
}

float EstimateActionDuration(ZMonster* a, const QueuedAction* n) {
  if (!n) return 0;
  // Kind 30 has no name and no builder; a peer may still send it.
  if (KindNumber(n->WType) == 30) return 0.0f;
  switch (n->WType) {
    case ActionKind::akStep:
    case ActionKind::akTurn:
    case ActionKind::akStepTurn: {
      if (!a) return 0.02f;
      int actionClass = 0, moveClass = 0, pose = 2;
      std::uint8_t side = 0;
      GetAnimStateTraits(n->Options.Int(), actionClass, moveClass, pose, side);
      const float v = GetMoveSpeed(a, KindNumber(n->WType), moveClass, pose);
      if (!(v > 0)) return 0.02f;
      if (n->WType != ActionKind::akTurn) return NonNegativeOr(Vec3Distance(n->Origin, n->Destination) / v, 0.02f);
      const float d = n->Origin.y - n->Destination.y;
      float u = std::pow(std::fabs(d) * 0.31830987f, 1.1f);
      if (d > 0) u *= 1.3f;
      u /= pose == 0 ? 3.0f : pose == 1 ? 2.0f : 1.0f;
      return NonNegativeOr(u / v, 0.02f);
    }
    case ActionKind::akHold: {
      if (!a) return 0.02f;
      float aimTime = 0;
      GetHitChance(ActorShooterFacts(*a), nullptr, n->Options.Int(), nullptr, Vec3Distance(n->Origin, n->Destination),
                   1.0f, aimTime);
      return NonNegativeOr(aimTime, 0.02f);
    }
    case ActionKind::akAim: {
      if (!a) return 0.02f;
      const auto* order = n->Options.AsRecord<AimOrder>();
      ZMonster* target = order ? order->Target.AsActor() : nullptr;
      Vec3 point = n->Destination;
      if (order && !order->Absolute && target) point = point + target->m_Position;
      float aimTime = 0;
      if (target) {
        ActorShooterFacts facts(*target);
        GetHitChance(ActorShooterFacts(*a), nullptr, int(order ? order->AimKind : WeaponAim::Rough), &facts,
                     Vec3Distance(n->Origin, point), 1.0f, aimTime);
      } else {
        GetHitChance(ActorShooterFacts(*a), nullptr, int(order ? order->AimKind : WeaponAim::Rough), nullptr,
                     Vec3Distance(n->Origin, point), 1.0f, aimTime);
      }
      return NonNegativeOr(aimTime, 0.02f);
    }
    case ActionKind::akPrepareFire:
      return a ? NonNegativeOr(GetWeaponReadyTime(ActorShooterFacts(*a), nullptr, n->Options.Int()), 0.05f) : 0.05f;
    case ActionKind::akLadderClimb: {
      if (!a) return 0.02f;
      const float climb = ModelSpeed(a, kSpeedClimbLadder) * ScaleOf(a);
      const float d = Vec3Distance(n->Origin, n->Destination) * FatigueOf(a) * LoadFactorOf(a);
      return climb > 0 ? NonNegativeOr(d / climb, 1.0f) : NonNegativeOr(d, 1.0f);
    }
    case ActionKind::akLadderEnd:
      return a ? a->GetAnimStateDuration(n->Options.Int() != 0 ? asClimbUpFinalStand : asClimbDownFinalStand) : 0.5f;
    case ActionKind::akWakeUp:
      return a ? a->GetAnimStateDuration(asSleepToStand) : 0.5f;
    case ActionKind::akPose:
    case ActionKind::akShot:
    case ActionKind::akThrow:
    case ActionKind::akLaunch:
    case ActionKind::akSetTrap:
    case ActionKind::akDisarm:
    case ActionKind::akReload:
    case ActionKind::akPickUp:
    case ActionKind::akPutDown:
    case ActionKind::akInventory:
    case ActionKind::akDoor:
    case ActionKind::akLightSwitch:
    case ActionKind::akHandToHand:
    case ActionKind::akThrowToActor:
    case ActionKind::akFirstAid:
      return kTimeFromAnimation;
    case ActionKind::akWeaponCheck:
      return 0.5f;
    default:
      return 0.02f;
  }
}

void SetActionDuration(ZMonster* a, QueuedAction* n) {
  if (!n) return;
  n->Time = n->InitTime = EstimateActionDuration(a, n);
}
