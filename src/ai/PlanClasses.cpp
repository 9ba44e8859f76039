#include "ai/PlanClasses.h"

#include "Monster/actors/ActorRegistry.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/FoundBodyPlan.h"
#include "ai/PatrolPlans.h"
#include "ai/Plan.h"
#include "ai/PositionQueries.h"
#include "ai/RetreatPlans.h"
#include "ai/RoutinePlans.h"
#include "ai/SubPlans.h"
#include "ai/tasks/AiUnit.h"

namespace {

// Types 6, 7 and 8 (and unknown numbers) are base plans by design.
Plan* BasePlanOfType(int type, AiGroup* group) {
  auto* p = new Plan(group);
  p->SetTypeDefaults(type);
  return p;
}

}  // namespace

Plan* NewPlanOfType(int type, AiGroup* group) {
  if (type == 15) return nullptr;
  switch (type) {
    case 1:
      return new IdlePlan(group);
    case 2:
      return new RoutePlan(group);
    case 3:
    case 4:
      // The zones come with the record; nothing is claimed.
      return new ZonePlan(type, group, nullptr, 0);
    case 5:
      // For the loader the target, the route and the leg come with the record.
      return new BoundingPlan(group, nullptr, 0);
    case 10:
      return new RetreatPlan(10, group);
    case 11:
      return new NoWeaponPlan(group);
    case 12:
      return new RunOnlyRetreatPlan(group);
    case 9:
      // The enemies come with the record (or with the next reports).
      return new CombatPlan(group, nullptr);
    case 14:
      return new QuickCombatPlan(group, nullptr);
    case 13:
      // The body and the finder come with the record.
      return new FoundBodyPlan(group, Vec3(), nullptr, nullptr);
    case 16:
      return new CalmPlan(group);
    case 17:
      return new ScriptedHoldPlan(group);
    case 18:
      // The leader comes with the record.
      return new ScriptedFollowPlan(group, nullptr);
    default:
      break;
  }
  return BasePlanOfType(type, group);
}

SubPlan* NewSubPlanOfType(int type, Plan* owner) {
  // The marks, enemies and point come with the record.
  switch (type) {
    case 1:
      return new CoverPairSubPlan(nullptr, nullptr, nullptr, owner);
    case 2:
      return new AttackSubPlan(owner, nullptr);
    case 3:
      return new FireMoveSubPlan(owner);
    case 4:
      return new ZoneFireSubPlan(nullptr, nullptr, owner);
    case 5:
      return new LauncherSubPlan(owner, nullptr);
    default:
      return new SubPlan(owner);
  }
}

Plan* NewIdlePlan(AiGroup* group) { return new IdlePlan(group); }
Plan* NewRoutePlan(AiGroup* group) { return new RoutePlan(group); }
Plan* NewZonePlan(int type, AiGroup* group, ZoneNode** zone, int share) {
  if (type == 3 || type == 4) return new ZonePlan(type, group, zone, share);
  if (type == 5) return new BoundingPlan(group, zone, share);
  return BasePlanOfType(type, group);
}
Plan* NewCalmPlan(AiGroup* group) { return new CalmPlan(group); }

Plan* NewReactionPlan(int type, AiGroup* group, AiUnit* batch) {
  if (type == 14) return new QuickCombatPlan(group, batch);
  return new CombatPlan(group, batch);
}

Plan* NewBodyFoundPlan(AiGroup* group, const Vec3& at, ZMonster* dead, ZMonster* finder) {
  return new FoundBodyPlan(group, at, dead, finder);
}
// The script names the leader by GUMID.
Plan* NewScriptedPlan(AiGroup* group, int leaderId) {
  return new ScriptedFollowPlan(group, FindActorByGUMID(leaderId));
}

AiTask* BuildZoneFireTask(ZMonster* unit, NavMark* mark, const Vec3* point, bool aimingOnly) {
  if (!mark && !point) return nullptr;
  return BuildZoneFireTask(unit, mark ? MarkAnchorPoint(mark, unit) : *point, aimingOnly);
}
