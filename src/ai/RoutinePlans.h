// The plans that carry a group when nothing special happens or a quest
// script holds it: idle (type 1), scripted hold (17) and scripted follow
// (18), and the calm plan (16) of a calm group. Made through the
// factories of PlanClasses.h.
#pragma once
#include "ai/Plan.h"

class IdlePlan : public Plan {
 public:
  explicit IdlePlan(AiGroup* group);
  // Ends for the behaviour types that have plans of their own (2, 3, 6, 7);
  // otherwise the units run their own work.
  bool Update(float dt) override;
  // A unit that hears the noise watches its maker first.
  void OnNoise(ZMonster* maker, float loudness) override;
};

class CalmPlan : public Plan {
 public:
  // Frees every unit's tasks.
  explicit CalmPlan(AiGroup* group);
  // Ends (false) as soon as a unit's calm task turns into an alarm.
  bool Update(float dt) override;
  // A calm actor near the visible main selected actor ignores noises.
  void OnNoise(ZMonster* maker, float loudness) override;
};

class ScriptedHoldPlan : public Plan {
 public:
  explicit ScriptedHoldPlan(AiGroup* group);
  // The units stand still until a script or the manager takes the plan off.
  bool Update(float dt) override;
};

class ScriptedFollowPlan : public Plan {
 public:
  ScriptedFollowPlan(AiGroup* group, ZMonster* leader);
  // Ends when the leader is lost; units without tasks follow him.
  bool Update(float dt) override;
  void Save(TextWriter& w) override;
  void Load(TextReader& r) override;
  ZMonster* Leader() const;

 private:
  int m_LeaderId = -1;  // GUMID
};

// The group's units each run their task queue once with the flag.
void RunGroupUnits(AiGroup* group, int flag, float dt);
// A watch task at the point in front of the unit's queue.
void PutWatchTaskInFront(AiUnit* unit, const Vec3& point);
// The AI kind of the actor's side (1 computer, 2 scripted, 3 idle); 1 without a side.
int SideAiKindOf(const ZMonster* actor);
// Orders given from outside the AI (the console, a scene; see
// KeepOrdersGiven) are still queued: the plans leave them be.
bool OnOrdersGiven(const ZMonster* actor);
// The actions are cleared but for the running part, unless they are such
// orders or the actor's emergency plan (a dodge, a dive) has him.
void ClearActionsUnlessOnOrders(ZMonster* actor);
// The unit's tasks of a group plan run; an actor on an emergency plan answers
// to that plan alone (true: still busy), or the plan's steps would undo the
// run from a grenade every frame.
bool RunPlanUnitTasks(ZMonster* actor, AiTask** queue, int flag, float dt);
// The hearing test of the noise handlers: draws once.
bool HearsNoise(const ZMonster* maker, const ZMonster* listener, float loudness);
