// Plans and sub-plans: a group runs a stack of plans, only the top one is
// stepped; a plan owns sub-plans, each with its units and their task
// queues. The two factories make an object from a saved type number.
#pragma once
#include "ai/tasks/AiUnit.h"

class AiGroup;
class NavGraph;
class TextReader;
class TextWriter;
class ZMonster;
struct NavMark;
struct Vec3;

// How the manager treats a plan.
enum PlanLevel : int { plRoutine = 0, plReaction = 1, plTeam = 2, plScripted = 3 };

class SubPlan;

class Plan {
 public:
  explicit Plan(AiGroup* group, Plan* next = nullptr);
  virtual ~Plan();
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  virtual void OnUnitLeft(ZMonster* unit);
  virtual void OnUnitJoined(ZMonster* unit);
  // False: the plan has ended (the side tick pops and destroys it).
  virtual bool Update(float dt);
  virtual void OnEnemyDown(ZMonster* enemy);
  virtual void OnUnitDown(ZMonster* unit);
  // True takes the batch (the plan frees it); false leaves it with the side.
  virtual bool OnEnemyReports(AiUnit* batch);
  virtual void OnNoise(ZMonster* maker, float loudness);
  virtual void OnBodyFound(ZMonster* dead, ZMonster* finder);
  virtual NavGraph* GetNavGraph();
  virtual AiUnit* GetEnemyList();
  virtual AiUnit* FindUnitWithTask(int taskType);
  virtual ZMonster* GetLeader();
  virtual void SetAlertPoint(const Vec3* point);
  virtual void Save(TextWriter& w);
  virtual void Load(TextReader& r);
  // A cover pair gave its fire mark up: the plan's entry for it goes.
  virtual void ReleaseFireMark(NavMark* mark);
  // A sub-plan found no enemy for long: the plan looks at the ground anew.
  virtual void ReplanPositions();

  // Sets the field defaults of a type (level and the four flags).
  void SetTypeDefaults(int type);
  void AppendSubPlan(SubPlan* sub);
  // Unlinks and destroys the sub-plan, its remaining units going to `freed`.
  void DropSubPlan(SubPlan* sub, AiUnit** freed);
  // Reported enemies not yet known join `enemies` and the sub-plans hear of
  // each; the rest of the batch is released. True when any was new.
  bool TakeEnemyReports(AiUnit** enemies, AiUnit* batch);

  int m_Level = plRoutine;
  int m_Type = 0;
  AiGroup* m_Group = nullptr;
  SubPlan* m_SubPlans = nullptr;
  bool m_UseLevelGraph = true;
  float m_ReplanTimer = 0;
  bool m_Flag = true;
  bool m_ManagerReacts = true;
  bool m_TakesReports = false;
  Plan* m_Next = nullptr;
};

class SubPlan {
 public:
  SubPlan(Plan* owner, SubPlan* next = nullptr);
  virtual ~SubPlan();
  SubPlan(const SubPlan&) = delete;
  SubPlan& operator=(const SubPlan&) = delete;

  virtual void AddUnit(ZMonster* actor);
  virtual void RemoveUnit(ZMonster* actor);
  // Runs every unit's tasks once; units whose actor has nothing queued go
  // to `freed`. False when no unit is left.
  virtual bool Step(float dt, AiUnit** freed);
  virtual void OnEnemySeen(ZMonster* enemy);
  virtual void OnEnemyDown(ZMonster* enemy);
  virtual void OnUnitDown(ZMonster* actor);
  virtual void OnNoise(ZMonster* maker, float loudness);
  virtual void Save(TextWriter& w);
  virtual void Load(TextReader& r);

  // Moves every unit, in order, to the front of `*list`.
  void TakeUnits(AiUnit** list);

  Plan* m_Plan = nullptr;
  int m_Type = 0;
  float m_Delay = 0;
  AiUnit* m_Units = nullptr;
  SubPlan* m_Next = nullptr;
};

void SavePlanStack(TextWriter& w, Plan* top);
// Plans while the next token is "Plan", the first read on top. A record that
// gives no plan (type 15) is read into a base record and dropped (logged); so
// is one that reads into the record after it (not of its type's form), the
// reader going on at the next record.
Plan* LoadPlanStack(TextReader& r);
// An empty plan of the type the next record names (the type is only peeked).
Plan* CreatePlan(TextReader& r);
SubPlan* LoadSubPlanList(TextReader& r, Plan* owner);
void FreePlanStack(Plan** top);

// A sound of an actor reaches the top plans of the bot sides that do not
// see it.
void NotifyNoise(ZMonster* maker, float loudness);
// The per-enemy value the unit's group's reaction plan keeps (types 9, 14).
float GetEnemyValue(ZMonster* unit, ZMonster* enemy);
void SetEnemyValue(ZMonster* unit, ZMonster* enemy, float value);
