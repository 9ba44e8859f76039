// The plan and sub-plan classes by type number (the attack choices the
// sub-plans use are in ai/tasks/AttackTasks.h, the sub-plans in
// ai/SubPlans.h). Types 6, 7 and 8 have no class of their own: they are
// made as base plans carrying the type number and the type's field defaults.
#pragma once
#include "ai/tasks/AttackTasks.h"

class AiGroup;
class Plan;
class SubPlan;
class ZMonster;
struct AiTask;
struct AiUnit;
struct Vec3;
struct ZoneNode;
struct NavMark;

// Plan types 1..18 (15 makes none). For the loader: an empty object.
Plan* NewPlanOfType(int type, AiGroup* group);
// Sub-plan types 1..5; any other number a base sub-plan.
SubPlan* NewSubPlanOfType(int type, Plan* owner);

// The plans the groups and the manager push.
Plan* NewIdlePlan(AiGroup* group);                                                         // 1
Plan* NewRoutePlan(AiGroup* group);                                                        // 2
Plan* NewZonePlan(int type, AiGroup* group, ZoneNode** zone, int share);                   // 3, 4, 5
Plan* NewCalmPlan(AiGroup* group);                                                         // 16
Plan* NewReactionPlan(int type, AiGroup* group, AiUnit* batch);                            // 9, 14
Plan* NewBodyFoundPlan(AiGroup* group, const Vec3& at, ZMonster* dead, ZMonster* finder);  // 13
Plan* NewScriptedPlan(AiGroup* group, int leaderId);                                       // 18

// The zone fire at a mark (its centre) or a point (9.124's builder).
AiTask* BuildZoneFireTask(ZMonster* unit, NavMark* mark, const Vec3* point, bool aimingOnly);
