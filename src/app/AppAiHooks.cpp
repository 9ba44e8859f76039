/*
 * Connects the game's hook tables to the tactical AI. The shell hooks decide whether the AI may
 * run in a frame and free it; the actor hooks turn actors into groups with behaviour infos and
 * pass on notices; the action hooks read a group's plan and roles back. Several hooks share their
 * name with the global AI function they call, so the leading :: is what keeps a hook from calling
 * itself.
 */
#include "app/AppShellHooks.h"

#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/Plan.h"
#include "ai/PositionQueries.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiUnit.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppAiTasks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppItemUseHooks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "collision/NavMark.h"
#include "core/SmallBlockPool.h"
#include "objects/ObjectModels.h"

// A network client takes the server's word for the computer sides: its
// countdown neither runs nor draws from the game's generator.
bool AppShellHooks::IsTacticalAiEnabled() {
  // Without a multiplayer manager only m_Disabled decides.
  return !TheTacticalAi().m_Disabled && !(gMultiPlayer && gMultiPlayer->NetworkMode() == NetworkRole::Client);
}

bool AppShellHooks::AnySideNeedsAiEveryFrame() { return AiNeedsEveryFrame(); }

void AppShellHooks::TickTacticalAi(float game) {
  // A playback moves the computer's men through its records alone.
  if (HUDState == ScreenId::RecorderPanel || TheRecorder().IsPlayingBack()) return;
  // While the main selected actor has a nonzero planning state the whole AI skips its tick, not
  // just that actor's group.
  if (const ZMonster* main = MainSelected(); main && main->m_Queue.m_PlanningState != 0) return;
  ::TickTacticalAi(game);
}

void AppShellHooks::FreeTacticalAi() {
  // While a sector is entered the actors keep their group numbers (their
  // groups are made again from them).
  TheTacticalAi().m_EnteringSector = gApp && gApp->m_RunningCommand == acEnterSector;
  ::FreeTacticalAi();
  // The flag holds only for the duration of the free; left set, it would still claim a sector
  // entry after this one is over.
  TheTacticalAi().m_EnteringSector = false;
}

// ---- actors ----

int AppActorHooks::CreateAiGroup(int side, ZMonster* const* actors, int count, int behaviour, int aiLevel,
                                 const Vec3* checkpoints, int pointCount) {
  // An empty request makes no group and answers -1.
  if (!actors || count <= 0) return -1;
  std::vector<ZMonster*> list(actors, actors + count);
  // The ratings are made before the group is built from the same list.
  RateAiUnits(list);
  const int index = AddAiGroup(side, list, behaviour, aiLevel);
  AiGroup* group = FindAiGroup(side, index);
  // Checkpoints are used for behaviour 2 alone; with another behaviour they are ignored.
  if (group && behaviour == 2 && checkpoints && pointCount > 0) {
    // The route's points, owned by the behaviour info, in the given order.
    CPList** tail = &group->m_BehInfo->m_Checkpoints;
    // The tail points at the link to fill next: first m_Checkpoints itself, then the next field of
    // the node just added. With three points the list reads 0, 1, 2 without a walk to its end for
    // each one.
    for (int i = 0; i < pointCount; ++i) {
      auto* point = new NavMark;
      point->position = checkpoints[i];
      *tail = PoolNew<CPList>(point, nullptr);
      tail = &(*tail)->next;
    }
  }
  return index;
}

// Takes ownership of info on every path: it is deleted when the actor or side is missing or the
// group cannot be found, and otherwise handed to the new group. The caller must not use or delete
// it afterwards.
int AppActorHooks::AdoptBehInfo(int side, ZMonster* actor, BehInfo* info) {
  if (!actor || !AiSide(side)) {
    delete info;
    return -1;
  }
  std::vector<ZMonster*> one{actor};
  // The group of one takes its behaviour from the info, or 3 when info is null.
  const int index = AddAiGroup(side, one, info ? info->m_Type : 3, 2);
  if (AiGroup* group = FindAiGroup(side, index))
    group->SetBehInfo(info);
  else
    delete info;
  return index;
}

// The clone is separate from the group's own info, so it must end in AdoptBehInfo or
// DestroyBehInfo. Null means no group or no info.
BehInfo* AppActorHooks::CopyGroupBehInfo(int side, int group) {
  AiGroup* g = FindAiGroup(side, group);
  return g && g->m_BehInfo ? g->m_BehInfo->Clone() : nullptr;
}

void AppActorHooks::DestroyBehInfo(BehInfo* info) { delete info; }

void AppActorHooks::StartEmergencyPlan(ZMonster* a, ZMonster* attacker) { AttackOnSight(a, attacker); }

namespace {

// Notices reach the AI only while a level is ready and no recording plays back.
bool AiTakesNotices() { return IsLevelLoaded() && !TheRecorder().IsPlayingBack(); }

}  // namespace

void AppActorHooks::NotifyAiEvent(int side, int group, int kind, ZMonster* a, ZMonster* other) {
  // The hook and the global function take the same arguments, so without the :: this would compile
  // and recurse endlessly.
  if (AiTakesNotices()) ::NotifyAiEvent(side, group, kind, a, other);
}

// The notice goes to the side and group of the actor shot at, not the shooter's.
void AppEffectsHooks::TellAttacked(ZMonster* target, ZMonster* shooter) {
  if (target && AiTakesNotices())
    ::NotifyAiEvent(target->SideIndex, target->m_Identity.AssignedToGroup, tnUnderFire, target, shooter);
}

// ---- the side table ----

void AppMultiPlayerHooks::RemoveFromAiGroup(WorldObject* a) { ::RemoveFromAiGroup(AsActor(a)); }

void AppMultiPlayerHooks::OnSideRemovedFromAi(int side) { RemoveSideAi(side); }

void AppMultiPlayerHooks::MoveSideAi(int from, int to) { ::MoveSideAi(from, to); }

// ---- actions ----

NavGraph* AppActionHooks::GetGroupPlanArea(const ZMonster* a) {
  // A group without a plan gives null, just as an actor without a group does.
  AiGroup* g = GroupOfActor(a);
  return g && g->m_Plans ? g->m_Plans->GetNavGraph() : nullptr;
}

int AppActionHooks::GroupUnitValue(const ZMonster* a) {
  const AiGroup* g = GroupOfActor(a);
  const AiUnit* u = g ? FindUnitRecord(g->m_Units, a) : nullptr;
  return u ? u->m_Role : 0;
}

void AppActionHooks::AddGlobalWarning(int kind, int side, const Vec3& at, const Vec3& point, const Vec3& destination,
                                      float seconds) {
  ::AddGlobalWarning(kind, side, at, point, destination, seconds);
}

// The hook takes side before kind and the AI function kind before side. Both are ints, so the
// compiler would not notice a mix-up.
void AppItemUseHooks::AddPointWarning(int side, int kind, float seconds, const Vec3& origin, const Vec3& end) {
  ::AddPointWarning(kind, side, origin, end, seconds);
}

void AppItemUseHooks::FinishScriptTask(ZMonster* a) {
  // When the task was finished, the AI's timer is put below zero instead of running out its
  // remaining wait.
  if (::FinishScriptTask(a) && gApp) gApp->m_TacticalAiTimer = -1.0f;
}

namespace {

// Command 3 takes the actor off the level once the frame is done.
void PostActorRemoval(ZMonster* actor) {
  if (!gApp || !actor) return;
  // The actor travels as a pointer and the id is left at -1, so the actor must still exist when
  // the command runs.
  gApp->PostCommand(acRemoveActor, -1)->actor = actor;
}

}  // namespace

// Starts from the AI's own table and replaces one entry, so removals go through the command queue.
AiTaskUpcalls GameAiTaskUpcalls() {
  AiTaskUpcalls up = TacticalAiUpcalls();
  up.removeFromLevel = &PostActorRemoval;
  return up;
}
