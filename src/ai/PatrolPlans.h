// The routine plans that walk a group about the level: the checkpoint
// route (type 2) and the zone patrols (types 3 and 4, over the zone tree).
#pragma once
#include "ai/Plan.h"
#include "core/MathTypes.h"

struct ZoneNode;

class RoutePlan : public Plan {
 public:
  explicit RoutePlan(AiGroup* group);
  void OnUnitLeft(ZMonster* unit) override;
  // Ends without a route (behaviour type 2 with checkpoints).
  bool Update(float dt) override;
  void OnUnitDown(ZMonster* unit) override;
  void OnNoise(ZMonster* maker, float loudness) override;
  ZMonster* GetLeader() override;
  void SetAlertPoint(const Vec3* point) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;

  // The unit just reached a checkpoint (it gets the next one either way).
  bool AssignNextCheckpoint(AiUnit* unit);
  AiUnit* CurrentUnit() const;
  bool m_StartUp = true;

 private:
  void PassCurrentOn(ZMonster* leaving);
  int m_CurrentId = -1;  // GUMID of the unit whose start is awaited
};

class ZonePlan : public Plan {
 public:
  // type 3 or 4; `zone` is the caller's cursor over the tree (null or
  // pointing at null: the root), `share` the zones to claim (-1 no limit).
  ZonePlan(int type, AiGroup* group, ZoneNode** zone, int share);
  void OnUnitLeft(ZMonster* unit) override;
  // Ends without a leader, for a mode-2 group of more than one able unit,
  // and for a level without a zone tree.
  bool Update(float dt) override;
  void OnUnitDown(ZMonster* unit) override;
  void OnNoise(ZMonster* maker, float loudness) override;
  ZMonster* GetLeader() override;
  void SetAlertPoint(const Vec3* point) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;
  // The leader's only task: walk to the point (door mode 0 for type 3, 1 for 4).
  virtual void MakeLeaderWalkTask(AiUnit* unit, const Vec3* point);

  // One step of the depth-first walk over the tree.
  void StepZone(bool random);
  AiUnit* LeaderUnit() const;

  ZoneNode* m_Previous = nullptr;
  ZoneNode* m_Current = nullptr;
  int m_LeaderId = -1;  // GUMID
  bool m_AlertPending = false;
  Vec3 m_AlertPoint;
  float m_SpareValue = 1000000.0f;
  Vec3 m_SparePoint;
};

// The zone tree of the level (the tactical AI's).
ZoneNode* PatrolZoneRoot();

struct CPList;
struct NavMark;
struct QueuedAction;

// Type 5, the bounding advance: two units take turns moving along a route
// of walk steps toward a target mark and covering the mover crouched, while
// the others are placed one at a time on cover points beside the leg.
class BoundingPlan : public ZonePlan {
 public:
  // Null group: the object a saved record is read into.
  BoundingPlan(AiGroup* group, ZoneNode** zone, int share);
  ~BoundingPlan() override;

  void OnUnitLeft(ZMonster* unit) override;
  bool Update(float dt) override;
  void OnUnitDown(ZMonster* unit) override;
  void SetAlertPoint(const Vec3* point) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;

  void PickTargetMark();
  void ChooseScout();
  void PlanLeg();
  bool IsCoverPoint(const Vec3& point, ZMonster* guard) const;
  // The guard's place: a candidate mark's centre or a drawn point beside the
  // leg's first half.
  Vec3 FindCoverPoint(ZMonster* guard);
  // Whether a unit of the group other than the runner stands on the step.
  bool StepTakenByOther(const Vec3& step, const AiUnit* runner) const;

  enum State : int { kNoRoute = 0, kBound = 1, kPlaceGuards = 2 };
  NavMark* m_Target = nullptr;
  bool m_OwnsTarget = false;  // a free point read from a save
  QueuedAction* m_Route = nullptr;
  int m_ScoutId = -1, m_GuardId = -1, m_BusyId = -1;  // GUMIDs
  int m_State = kNoRoute;
  CPList* m_Candidates = nullptr;
  int m_CandidateCount = 0;
  Vec3 m_LegStart, m_LegDir, m_LegNormal;
  float m_LegLength = 5;

 private:
  void ClearRefsTo(const ZMonster* unit);
  void DropTarget();
};
