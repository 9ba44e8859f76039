// The plans of a side's special groups: the retreat (type 10: the wounded
// and exhausted leave by an exit, else fall back away from the enemies,
// fighting only when cornered, their routes avoiding what the enemies
// cover), the no-weapon group (type 11: looks for a weapon, rejoins a group
// once armed and calm) and type 12 (a saved form that only runs its units).
#pragma once
#include "ai/Plan.h"

class NavGraph;
class SectorZone;
struct NavMark;

class RetreatPlan : public Plan {
 public:
  // Null group: the object a saved record is read into.
  RetreatPlan(int type, AiGroup* group);
  ~RetreatPlan() override;

  void OnUnitLeft(ZMonster* unit) override;
  void OnUnitJoined(ZMonster* unit) override;
  bool Update(float dt) override;
  void OnEnemyDown(ZMonster* enemy) override;
  bool OnEnemyReports(AiUnit* batch) override;
  void OnNoise(ZMonster* maker, float loudness) override;
  NavGraph* GetNavGraph() override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;
  virtual void DropStaleEnemies(float dt);
  virtual void RecomputeDanger(bool withDanger);

  bool IsEdgeDangerous(const NavMark* a, const NavMark* b, float cost);
  // The mark that leads most directly away from the known enemies, or null.
  NavMark* FindRetreatMark(ZMonster* actor);

  // Kept from the group merge (no GetEnemyList): a special group never
  // merges back into the group that fights the same enemy.
  AiUnit* m_Enemies = nullptr;
  NavGraph* m_DangerGraph = nullptr;
  float m_RecomputeTimer = 0;

 protected:
  // The walk to the retreat mark, else a short hold; false when neither.
  bool GiveFallBackOrders(AiUnit* unit, ZMonster* actor);
  void RunStanding(float dt);
};

class NoWeaponPlan : public RetreatPlan {
 public:
  explicit NoWeaponPlan(AiGroup* group) : RetreatPlan(11, group) {}
  bool Update(float dt) override;
};

class RunOnlyRetreatPlan : public RetreatPlan {
 public:
  explicit RunOnlyRetreatPlan(AiGroup* group) : RetreatPlan(12, group) {}
  bool Update(float dt) override;
};

// The exit of the current sector for the actor: the zone it stands in, else
// the one with the quickest route; none in a multiplayer game.
const SectorZone* FindExitZone(ZMonster* actor, int sector);
// The sector of the current level (-1 without one).
int CurrentLevelSector();
