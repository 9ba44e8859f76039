// Dangers announced to every computer unit (global warnings: a grenade's
// point or area, a long burst's line of fire) and the emergency plans they
// and sudden enemies start: a short task queue of the actor's own that
// takes precedence for a few seconds.
#pragma once
#include <cstdint>

#include "Monster/actors/ActorPathState.h"
#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;
struct AiTask;

enum WarningKind : int { wkDangerPoint = 1, wkLineOfFire = 2, wkDangerArea = 3 };

struct GlobalWarning {
  int m_Kind = 0;
  std::uint8_t m_Side = 255;
  Vec3 m_Origin, m_End, m_Dest2;
  float m_TimeLeft = 0;
  GlobalWarning* m_Next = nullptr;
};

// At most one per actor, owned by the actor (ZMonster::m_EmergencyPlan) and
// made by NewEmergencyPlan alone.
struct EmergencyPlan : ActorPlan {
  AiTask* m_Tasks = nullptr;
  float m_TimeLeft = 0;
  bool m_EndWhenDone = true;
  void (*m_OnEnd)(ZMonster* unit) = nullptr;

  EmergencyPlan() = default;
  ~EmergencyPlan() override;
  EmergencyPlan(const EmergencyPlan&) = delete;
  EmergencyPlan& operator=(const EmergencyPlan&) = delete;
  // The time, then the task queue.
  void Save(TextWriter& w) const;
  void Load(TextReader& r);
};

// The global list, newest first.
GlobalWarning* GlobalWarnings();
void AddGlobalWarning(int kind, int side, const Vec3& origin, const Vec3& end, const Vec3& end2, float seconds);
void AddPointWarning(int kind, int side, const Vec3& origin, const Vec3& end, float seconds);
void AgeGlobalWarnings(float dt);
void FreeGlobalWarnings();
void SaveWarnings(TextWriter& w);
// "GlobalWarning" records, read (at most 4,096) in saved order.
void LoadWarnings(TextReader& r);

void CheckWarnings(ZMonster* unit);
void StepEmergencyPlan(ZMonster* unit, float dt);
void FreeEmergencyPlan(ZMonster* unit);
// A new plan on the unit, owned by it (its old one freed first).
EmergencyPlan& NewEmergencyPlan(ZMonster* unit, AiTask* tasks, float seconds);

// The reactions; each replaces or creates the unit's emergency plan.
void DodgeDanger(ZMonster* unit, const GlobalWarning& warning);
void LookAwayFromDanger(ZMonster* unit, const GlobalWarning& warning);
void HitTheGround(ZMonster* unit, const Vec3& origin, float seconds);
void EndHitTheGround(ZMonster* unit);
void ReactToEnemy(ZMonster* unit, ZMonster* enemy);
void AttackOnSight(ZMonster* unit, ZMonster* enemy);
bool IsAimPointClear(ZMonster* unit, const Vec3& point);
// Plans given from outside (quest scripts, the character store).
// Leaving the sector by the exit zone of those corners (none: no plan).
void ResetEmergencyPlan(ZMonster* actor, const Vec3 (*exitZone)[4]);
void GoToPlan(ZMonster* actor, const Vec3& point);
void ApproachPlan(ZMonster* actor, ZMonster* target);
