// The plan of a group one of whose units found a dead ally its side did not
// know of (type 13): the finder runs to the body and waits there a moment
// while the others follow him; then the plan ends. Any noise, loss or enemy
// report ends it at the next frame, leaving the group to the manager.
#pragma once
#include "ai/Plan.h"
#include "core/MathTypes.h"

class FoundBodyPlan : public Plan {
 public:
  // Without a finder the unit nearest to the point that sees it leads.
  FoundBodyPlan(AiGroup* group, const Vec3& bodyPoint, ZMonster* dead, ZMonster* finder);

  void OnUnitLeft(ZMonster* unit) override;
  bool Update(float dt) override;
  void OnUnitDown(ZMonster* unit) override;
  bool OnEnemyReports(AiUnit* batch) override;
  void OnNoise(ZMonster* maker, float loudness) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;

  ZMonster* Finder() const;
  ZMonster* Dead() const;
  const Vec3& BodyPoint() const { return m_BodyPoint; }
  bool Waited() const { return m_Waited; }

 private:
  // Frees every unit's tasks and clears their actions but the running part.
  void ClearUnits();

  int m_FinderId = -1;  // GUMIDs, -1 none
  Vec3 m_BodyPoint;
  bool m_Waited = false;
  int m_DeadId = -1;
};
