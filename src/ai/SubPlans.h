// The sub-plans a combat plan splits its units into: the cover pair (type 1:
// a leader shuttles between a cover mark and a fire mark), the attack (type
// 2: each unit picks grenade, burst or single fire), fire and movement (type
// 3: movers and shooters kept about equal), the zone fire (type 4: one burst
// at where an enemy was) and the launcher (type 5).
#pragma once
#include "ai/Plan.h"
#include "core/MathTypes.h"

struct CPList;
struct NavMark;

// The hit chance a sub-plan weighs a unit's shot by: its best practised aim
// (optic when it can, else aimed), lying, its aiming bonus off, through the
// target's body adjustment.
float SubPlanHitChance(ZMonster* actor, ZMonster* enemy);

class AttackSubPlan : public SubPlan {
 public:
  AttackSubPlan(Plan* owner, AiUnit* enemies, SubPlan* next = nullptr);
  ~AttackSubPlan() override;

  bool Step(float dt, AiUnit** freed) override;
  void OnEnemySeen(ZMonster* enemy) override;
  void OnEnemyDown(ZMonster* enemy) override;
  void OnNoise(ZMonster*, float) override {}
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;

  float m_SinceGrenade = 1000000.0f;
  AiUnit* m_Enemies = nullptr;

 protected:
  // The units without a shot worth taking go to `freed`.
  void ReleaseUnitsWithoutShot(AiUnit** freed);
};

class LauncherSubPlan : public AttackSubPlan {
 public:
  LauncherSubPlan(Plan* owner, AiUnit* enemies, SubPlan* next = nullptr);
  bool Step(float dt, AiUnit** freed) override;
};

class FireMoveSubPlan : public SubPlan {
 public:
  // Unit roles: 0 new, 1 mover, 2 shooter, 3 no chance yet (moves).
  enum Mode : int { kUndecided = 0, kMover = 1, kShooter = 2, kNoChance = 3 };

  explicit FireMoveSubPlan(Plan* owner, SubPlan* next = nullptr);
  ~FireMoveSubPlan() override;

  void AddUnit(ZMonster* actor) override;
  bool Step(float dt, AiUnit** freed) override;
  void OnEnemySeen(ZMonster* enemy) override;
  void OnNoise(ZMonster*, float) override {}
  void Load(TextReader& r) override;

  void RebuildSpots();
  void UpdateUnitMode(float chance, AiUnit* unit);

  CPList* m_Spots = nullptr;  // the nodes are owned, the marks are the level's
  float m_SpotTimer = 8;

 private:
  void GiveMoverTasks(AiUnit* unit, ZMonster* actor, ZMonster* target);
  void GiveShooterTasks(AiUnit* unit, ZMonster* actor, ZMonster* target);
};

class ZoneFireSubPlan : public SubPlan {
 public:
  ZoneFireSubPlan(const Vec3* point, NavMark* mark, Plan* owner, SubPlan* next = nullptr);
  ~ZoneFireSubPlan() override;

  void AddUnit(ZMonster* actor) override;
  bool Step(float dt, AiUnit** freed) override;
  void OnEnemySeen(ZMonster* enemy) override;
  void OnNoise(ZMonster*, float) override {}
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;

  Vec3 m_Point;
  NavMark* m_ZoneMark = nullptr;
  bool m_OwnsZoneMark = false;  // a free point read from a save
};

class CoverPairSubPlan : public SubPlan {
 public:
  CoverPairSubPlan(NavMark* fireMark, NavMark* coverMark, AiUnit* enemies, Plan* owner, SubPlan* next = nullptr);
  ~CoverPairSubPlan() override;

  void AddUnit(ZMonster* actor) override;
  void RemoveUnit(ZMonster* actor) override;
  bool Step(float dt, AiUnit** freed) override;
  void OnEnemySeen(ZMonster* enemy) override;
  void OnEnemyDown(ZMonster* enemy) override;
  void OnUnitDown(ZMonster* actor) override;
  void OnNoise(ZMonster* maker, float loudness) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;
  virtual void ChooseLeader(AiUnit* candidate);

  bool ThreatensFireMark(ZMonster* enemy);
  AiUnit* VisibleEnemies();
  Vec3 MeanEnemyPosition() const;
  float LeaderScore(ZMonster* actor);
  void ChooseTactic();
  AiTask* PlanAttackFrom(ZMonster* actor, const Vec3& point, int* throwCount);
  AiTask* AttackOrFallBack(ZMonster* actor, const Vec3& point);
  void AssignHelpers(AiUnit** freed);
  void StepPeeker(int* throwCount, AiUnit** freed);

  int m_Tactic = 0;  // 0 undecided, 1 leader and helpers, 2 with a peeker, 3 as 1
  AiUnit* m_Enemies = nullptr;
  NavMark* m_FireMark = nullptr;
  NavMark* m_CoverMark = nullptr;
  float m_QuietTimer = 10;
  float m_CheckTimer = 0.5f;
  AiUnit* m_Leader = nullptr;
  AiUnit* m_Peeker = nullptr;
  // Free points read from a save belong to this record.
  bool m_OwnsFireMark = false;
  bool m_OwnsCoverMark = false;

 private:
  // Leader and peeker references that are no longer units are dropped.
  void ForgetLeftUnits();
  // Unlinks the unit (leader and peeker references follow) and pushes it on
  // the front of `freed`.
  void ReleaseUnit(AiUnit** link, AiUnit** freed);
  bool CoverCompromised(float dt);
  bool End();
};
