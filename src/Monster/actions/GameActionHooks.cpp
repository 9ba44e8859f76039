/*
 * Passes the actor code's hook calls on to the actor's own methods or to free functions of the
 * action code, mostly guarding against a null actor with a no-op or a neutral answer. Constructing
 * the object installs the handlers that perform queued actions, so one must exist before such
 * actions can run. Per-frame work is split: ActorTick refreshes perception and draws order
 * markers, while ActorUpdate either rehearses planned orders or runs the real update. The methods
 * here keep no state in the object; what they change lives in the actor they are given.
 */
#include "Monster/actions/GameActionHooks.h"

#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actions/ShotEffects.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ZMonster.h"
#include "models/MotionData.h"

GameActionHooks::GameActionHooks() {
  // The static initialiser runs the comma chain once per program, however many hook objects,
  // derived ones included, are constructed.
  static const bool handlers =
      (InstallMovementHandlers(), InstallItemActionHandlers(), InstallFireHandlers(), InstallHandToHand(), true);
  (void)handlers;
}

GameActionHooks& GameActionHooks::Instance() {
  static GameActionHooks hooks;
  return hooks;
}

std::uint8_t GameActionHooks::DefaultBreakable(int kind) { return DefaultBreakableOf(kind); }

void GameActionHooks::ClearActions(ZMonster* a, bool all) {
  if (a) a->ClearActions(all);
}

void GameActionHooks::QueueActions(ZMonster* a, QueuedAction* list) {
  if (a) {
    a->QueueActions(list);
  } else {
    // The caller has handed the list over, so with no actor to take it the nodes are freed here
    // rather than leaked.
    FreeActionList(&list);
  }
}

void GameActionHooks::QueueVictoryPose(ZMonster* a, float seconds) {
  if (a) a->QueueVictoryPose(seconds);
}

bool GameActionHooks::HasMoveQueued(const ZMonster* a) { return a && a->HasMoveQueued(); }

void GameActionHooks::FreePendingList(ZMonster* a) {
  if (!a) return;
  FreeActionList(&a->m_PlannedList);
  // The tail pointed into the list just freed, so it must be cleared along with it.
  a->m_PlannedTail = nullptr;
}

// The actor's tick: which sides see it and what it is about to do; the
// queue runs in the update.
void GameActionHooks::ActorTick(ZMonster* a, float dt) {
  if (!a) return;
  a->UpdatePerception(dt);
  DrawOrderMarkers(*a);
}

void GameActionHooks::ActorUpdate(ZMonster* a, float dt, float scaledDt) {
  if (!a) return;
  if (a->IsPlanningOrders()) {
    RehearseOrders(*a);
    return;
  }
  UpdateActor(*a, dt, scaledDt);
}

void GameActionHooks::AnimateModel(ZMonster* a, float dtAnim, float dtBlend, bool force) {
  if (a) AnimateActorModel(*a, dtAnim, dtBlend, force);
}

float GameActionHooks::AnimationSpeedFactor(const ZMonster* a) { return a && a->MoveFactor > 0 ? a->MoveFactor : 1.0f; }

int GameActionHooks::HandsType(const ZMonster* a) { return a ? ActorHandsType(*a) : 0; }

void GameActionHooks::PlayAnimState(ZMonster* a, int state) {
  if (a) a->PlayAnimState(state);
}

bool GameActionHooks::HasStateMotions(const ZMonster* a, int state) {
  if (!a) return false;
  auto* actor = const_cast<ZMonster*>(a);
  // The ladder is built only to learn whether motions exist for the state, and this probe owns it
  // and has to delete it.
  MotionLadder* ladder = actor->ChooseMotions(state, actor->GetHandsType(), false);
  delete ladder;
  return ladder != nullptr;
}

void GameActionHooks::ForcePose(ZMonster* a, int pose, int walkType) {
  if (a) a->ForcePose(pose, walkType);
}

// The leading :: picks the free function; without it the call would resolve to this method and
// recurse without end.
void GameActionHooks::SetActionDuration(ZMonster* a, QueuedAction* action) { ::SetActionDuration(a, action); }

Vec3 GameActionHooks::GetQueuedEndPosition(const ZMonster* a) {
  Vec3 p;
  if (a) a->GetQueuedEndPosition(p);
  return p;
}

Vec3 GameActionHooks::GetQueuedEndHeading(const ZMonster* a) {
  Vec3 h;
  if (a) a->GetQueuedEndHeading(h);
  return h;
}

int GameActionHooks::GetQueuedEndPose(const ZMonster* a) { return a ? a->GetQueuedEndPose() : 2; }

int GameActionHooks::GetQueuedEndLadder(const ZMonster* a) { return a ? a->GetQueuedEndLadder() : -1; }

void GameActionHooks::SetQueuedEndPosition(ZMonster* a, const Vec3& p) {
  if (a) a->SetQueuedEndPosition(p);
}

Vec3 GameActionHooks::QueuedMoveVelocity(const ZMonster* a) {
  const QueuedAction* head = a ? a->Actions : nullptr;
  // The negated comparison also turns away a NaN duration, and it keeps the division below from
  // meeting zero. A step of 6 units with InitTime 3 gives a speed of 2.
  if (!head || head->WType != akStep || !(head->InitTime > 0)) return {};
  return (head->Destination - head->Origin) * (1 / head->InitTime);
}

void GameActionHooks::Delay(ZMonster* a, float seconds, int) {
  if (a) a->StunLocal(seconds, false);
}

void GameActionHooks::ChangeHealth(ZMonster* a, int cause, float amount) {
  if (a) a->ChangeAdrenaline(cause, amount);
}

float GameActionHooks::RouteCost(const ZMonster*, const Vec3* p, const BoundBox& box) {
  // The points must be an array of four, the ends of three joined legs; a missing array gets a
  // prohibitive cost.
  return p ? RouteCostThreeLegs(p[0], p[1], p[2], p[3], box) : 1000000.0f;
}

void GameActionHooks::SendSighting(int side, const std::uint8_t* payload, int size) {
  SendSightingMessage(side, payload, size);
}
