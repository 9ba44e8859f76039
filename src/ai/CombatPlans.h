// The reaction plans that carry a group through a fight once enemies are
// reported: the combat plan (type 9: ground analysis, cover pairs, a danger
// layer over the routes) and the quick combat plan (type 14: fire at the
// marks around the enemies). Both hand each unit to a sub-plan by the best
// target it has.
#pragma once
#include <vector>

#include "ai/Plan.h"

struct NavMark;

class FightPlan : public Plan {
 public:
  FightPlan(int type, AiGroup* group, AiUnit* batch);
  ~FightPlan() override;

  bool Update(float dt) override;
  void OnEnemyDown(ZMonster* enemy) override;
  bool OnEnemyReports(AiUnit* batch) override;
  AiUnit* GetEnemyList() override { return m_Enemies; }
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;
  void ReplanPositions() override { AnalyseMarks(); }

  // Each listed unit's actor gets a sub-plan (the records stay the caller's).
  virtual void AssignUnits(AiUnit* units) = 0;
  virtual void AnalyseMarks() = 0;

  // The unit's scores against the known enemies (steps shared by both types).
  struct TargetScore {
    AiUnit* best = nullptr;
    AiUnit* launcherTarget = nullptr;
    float bestChance = -1, maxChance = -1;
  };
  TargetScore ScoreTargets(ZMonster* actor, bool sureShotDropsLauncher);
  // The actor joins the first sub-plan of the type (made when there is none);
  // false when a launcher sub-plan had no room for it.
  bool JoinSubPlan(int type, ZMonster* actor);

  AiUnit* m_Enemies = nullptr;
  float m_ReactionTimer = 0;
  float m_AnalysisTimer = 0;

 protected:
  float NewReactionTime() const;
  void StartTimers(bool dayFactor);
};

class CombatPlan : public FightPlan {
 public:
  // Null group: the object a saved record is read into.
  CombatPlan(AiGroup* group, AiUnit* batch);
  ~CombatPlan() override;

  void OnUnitLeft(ZMonster* unit) override;
  void OnUnitJoined(ZMonster* unit) override;
  void ReleaseFireMark(NavMark* mark) override;
  void AssignUnits(AiUnit* units) override;
  void AnalyseMarks() override;

  bool IsEdgeDangerous(const NavMark* a, const NavMark* b, float cost);
  void AssignCover(AiUnit** candidates);
  static int CountCoverHolders(const NavMark* mark, const AiGroup* group);

  struct UnderFire {
    NavMark* mark;
    int enemyId;
  };
  struct CoverMark {
    NavMark* mark;
    float value;
  };
  // Front first, as the analysis puts them in front.
  std::vector<UnderFire> m_UnderFire;
  std::vector<CoverMark> m_CoverMarks;
  // Node indexes closed to the layer, and the layer (0 none).
  std::vector<int> m_Excluded;
  int m_Layer = 0;

 private:
  bool PrefersCover(ZMonster* actor);
  void DropLayer();
  void FollowLayer(ZMonster* actor);
};

class QuickCombatPlan : public FightPlan {
 public:
  QuickCombatPlan(AiGroup* group, AiUnit* batch);

  void OnUnitJoined(ZMonster* unit) override;
  void AssignUnits(AiUnit* units) override;
  void AnalyseMarks() override;
  bool SendToEnemyMark(ZMonster* actor);

  struct EnemyMark {
    NavMark* mark;
    float value;
  };
  std::vector<EnemyMark> m_EnemyMarks;
};

// Every actor of every side whose route tests still name the plan loses
// them (its danger layer too).
void DropRouteTestsOf(void* plan);
// The day factor of a reaction: 0.4 at night, 0.75 while the sun is down, 1.
float ReactionDayFactor();
