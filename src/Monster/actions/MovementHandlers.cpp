// What the dispatcher does for the kinds that move the body: walking legs,
// turns, turning legs, pose and gait changes, waits, doors, ladders,
// pushing past a blocker, hit reactions, waking and the victory gesture.
#include <cmath>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/MotionData.h"
#include "rules/GameComplexity.h"
#include "world/LightManager.h"
#include "world/World.h"

namespace {

constexpr int kTurnStates[3] = {129, 128, 127};
// The behaviour graph's events: a turning walk done, a door opened.
constexpr int kAiEventDoorOpened = 14, kAiEventTurnDone = 15;
// The sound lists of doors (the event tables' DOOR_OPEN and DOOR_CLOSE).
constexpr int kDoorOpenSounds = 8, kDoorCloseSounds = 9;
constexpr int kClimbUpFinal = 37, kClimbDownFinal = 38;

int P(const ZMonster& a) { return a.CurrentPose >= 0 && a.CurrentPose <= 2 ? a.CurrentPose : 2; }

int Idle(const ZMonster& a) {
  if (P(a) == 2 && a.IsWounded()) return asIdleWoundedStand;
  return kPoseIdleStates[P(a)];
}

void ChargePH(ZMonster& a, int type, int moveClass, float step) {
  if (step <= 0) return;
  const float rate = a.SkillInfo.GetActionFactor(type, moveClass);
  a.BodyInfo.SetPH(a.BodyInfo.PH - rate * step, false);
}

// Keeps the actor on the leg: its place for the node's progress, on the
// floor. A floor that drops away or rises too far holds the advance; at the
// start of a leg it is taken anyway. In a network game a walk finished at
// once (`instant`: the server's word that it is over) ends at its end, as
// the server's copy did: nobody in the way here holds it short. The floor
// carries a copy of another machine's man as it carries his owner's: the
// leg's own heights (a walk to a thing lying on the ground ends at its
// height) would leave the copy above or below him for good.
bool WalkStep(ZMonster& a, QueuedAction& head, float step, bool instant = false) {
  const Vec3 previous = a.m_Position;
  Vec3 at;
  GetActionMoveVector(&head, at);
  a.m_Position = at;
  const NetworkRole mode = CurrentNetworkRole();
  const bool networked = mode != NetworkRole::None && mode != NetworkRole::Local;
  const bool copy = networked && !IsControlledHere(&a);
  if (!a.m_Perception.UpdateFloor(false)) {
    if (previous == head.Origin) {
      a.m_Perception.UpdateFloor(true);
    } else {
      a.m_Position = previous;
    }
    head.Origin = a.m_Position;
    head.InitTime = head.Time;
    return true;
  }
  if (copy) return instant || HoldForOwnersWord(a, previous, step);
  if (networked && instant) return true;
  return ResolveWalkBlocker(a, previous);
}

// The blow this walk leads to, when the man who blocks the next stretch of
// the walk is the very opponent: the walk is dropped and the blow starts
// where he stands.
bool DropStepIntoBlow(ZMonster& a, QueuedAction& head) {
  QueuedAction* blow = head.next;
  if (!blow || blow->WType != ActionKind::akHandToHand || a.m_Queue.Actions != &head) return false;
  auto* record = blow->Options.AsRecord<HandToHandRecord>();
  ZMonster* opponent = record ? record->Opponent.AsActor() : nullptr;
  if (!opponent) return false;
  const float time = head.Time;
  head.Time = std::fmin(time, 0.01f);
  ZMonster* blocker = FindBlockerAhead(a);
  head.Time = time;
  if (blocker != opponent) return false;
  record->FirstStep = 0;
  blow->NetId = -1;
  a.m_Queue.PopAction();
  return true;
}

bool StepHandler(ZMonster& a, QueuedAction& head, float step, bool instant) {
  if (step <= 0) {
    a.PlayAnimState(head.Options.Int());
    return true;
  }
  if (DropStepIntoBlow(a, head)) return false;
  int actionClass = 0, moveClass = 0, pose = 2;
  std::uint8_t side = 0;
  GetAnimStateTraits(head.Options.Int(), actionClass, moveClass, pose, side);
  const bool creeping = a.m_CurWalkType == 6 || a.m_CurWalkType == 7;
  if ((moveClass == 6 || moveClass == 7) && !creeping) {
    a.m_Queue.ApplyGait(a.CurrentPose, a.m_CurWalkType == 1 || a.m_CurWalkType == 2 ? 1 : 0);
  } else if (creeping && moveClass != 6 && moveClass != 7 && moveClass < 3) {
    const int w = a.m_CurWalkType;
    a.m_Queue.ApplyGait(a.CurrentPose, w == 1 || w == 2 || w == 7 ? 7 : 6);
  }
  const int state = head.Options.Int();
  a.PlayAnimState(a.m_Identity.SideType == 2 && state == 2 ? 156 : state);
  if (!WalkStep(a, head, step, instant)) return false;
  if (!creeping) CancelAiming(a, true);
  // The walk toward an opponent ends as soon as a blow reaches him; a
  // blocked walk may have cleared the queue, this node with it.
  if (a.m_Queue.Actions == &head && head.next && IsInStrikeReach(a, *head.next)) head.Time = 0;
  ChargePH(a, 0, moveClass, step);
  // Walking trains the legs and the back.
  if (ActorModelInstance* body = a.BodyInstance()) {
    const float practice = body->Model().Speed(kSpeedWalk) * step;
    if (practice > 0) {
      a.SkillInfo.Exercise(skAgility, practice);
      a.SkillInfo.Exercise(skStrength, practice);
    }
  }
  if (P(a) == 0 && moveClass == 5) ActorNeighbours().RaiseTutorialEvent("Strafe Lie");
  return true;
}

// The pose an aimer keeps while he turns: his aim, else his idle.
int KeptPose(const ZMonster& a) {
  if (a.m_Aim.m_AimKind == WeaponAim::Snap) return asRaimStand;
  if (IsSightAim(a.m_Aim.m_AimKind)) return kPoseAimStates[P(a)];
  return Idle(a);
}

bool TurnHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  const bool ok = a.m_Queue.ExecuteTurn();
  if (ComplexityFlags[5] == 0) ChargePH(a, 1, 0, step);
  const bool noAnimation = head.Options1.Int() == -1 && head.Options1.IsValue();
  const bool creeping = a.m_CurWalkType == 6 || a.m_CurWalkType == 7;
  const bool aimReady = a.m_Aim.m_KeepAiming != 0 && head.next && head.next->WType == ActionKind::akAim;
  if (head.Time > 0) {
    if (creeping || aimReady) {
      a.PlayAnimState(KeptPose(a));
    } else if (!noAnimation) {
      a.PlayAnimState(kTurnStates[P(a)]);
      CancelAiming(a, true);
    }
  } else if (!noAnimation) {
    a.PlayAnimState(kTurnStates[P(a)]);
  }
  return ok;
}

bool StepTurnHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  a.PlayAnimState(head.Options.Int());
  if (!a.m_Queue.ExecuteAnimatedMove(step)) return false;
  CancelAiming(a, false);
  if (!IsPlayingBack()) ChargePH(a, 2, 1, step);
  if (head.Time <= 0) {
    // The turn is done: the aim comes back as the cursor asks, snap only
    // where the weapon allows it.
    WeaponAim aim = WeaponAim::Rough;
    if (a.m_Aim.CursorAimingType == WeaponAim::Snap &&
        (CanUseAimKind(a, WeaponAim::Snap, 0) || CanUseAimKind(a, WeaponAim::Snap, 2)))
      aim = WeaponAim::Snap;
    BeginAim(a, aim);
    GetActionHooks().BehaviourEvent(&a, kAiEventTurnDone);
  }
  return true;
}

bool PoseHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  auto* change = head.Options.AsRecord<PoseChange>();
  if (!change) return true;
  if (a.m_CurWalkType == 6 || a.m_CurWalkType == 7) {
    if (change->WalkType == 0) change->WalkType = 6;
    if (change->WalkType == 1 || change->WalkType == 2) change->WalkType = 7;
  }
  if (head.Options1.Int() == 1) {
    head.Options1 = 0;
    if (!a.CanTakePose(change->Pose)) {
      head.Options1 = 2;
      head.Time = -1.0f;
      return true;
    }
  }
  if (head.Options1.Int() == 0 && change->Pose != a.CurrentPose) {
    int state = 153;
    if (change->Pose == 1) state = a.CurrentPose == 2 ? 151 : 152;
    if (change->Pose == 0) state = 150;
    a.PlayAnimState(state);
  }
  if (head.Time <= 0 && head.Options1.Int() == 0) {
    a.CurrentPose = change->Pose;
    a.m_CurWalkType = change->WalkType;
    a.m_Bounds = ActorPoseBoxes[P(a)];
    a.m_Queue.ApplyGait(change->Pose, change->WalkType);
    static const char* const events[3] = {"SetPose Lay", "SetPose Sit", "SetPose Stand"};
    ActorNeighbours().RaiseTutorialEvent(events[P(a)]);
  }
  if (change->Pose == 0) CancelAiming(a, true);
  ChargePH(a, 3, 1, step);
  return true;
}

bool WaitHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  a.PlayAnimState(Idle(a));
  if (head.Options1.IsZero()) return true;
  if (head.Time > 0) return true;
  head.Time = -step;
  return false;
}

// The opened door stays the head; one more second of the walk follows it,
// then a turn back to the door and its closing, none of which may be cut
// short; the rest of the old orders come after.
void CloseDoorBehind(ZMonster& a, int index) {
  QueuedAction* door = a.m_Queue.Actions;
  a.m_Queue.Actions = door->next;
  door->next = nullptr;
  QueuedAction *firstSecond = nullptr, *later = nullptr;
  a.m_Queue.SplitActionsAt(1.0f, firstSecond, later);
  a.m_Queue.Actions = door;
  a.m_Queue.QueueActions(firstSecond);
  Vec3 lo, hi;
  if (CurrentCollisionWorld()->SwitchObjectBox(index, lo, hi))
    a.m_Queue.TurnTo((lo + hi) * 0.5f, a.m_Queue.GetQueuedEndWalkType(), false);
  if (QueuedAction* shut = NewQueuedAction(ActionKind::akDoor)) {
    shut->Options = index;
    shut->Options1 = 1;
    a.m_Queue.GetQueuedEndPosition(shut->Origin);
    shut->Destination = shut->Origin;
    SetActionDuration(&a, shut);
    a.m_Queue.QueueActions(shut);
  }
  for (QueuedAction* n = a.m_Queue.Actions; n; n = n->next) n->Breakable = n->Deletable = 0;
  a.m_Queue.QueueActions(later);
}

bool DoorHandler(ZMonster& a, QueuedAction& head, float, bool) {
  // The level's switch table: the game's scene, or the tools' bare level.
  CollisionWorld* world = CurrentCollisionWorld();
  const int index = head.Options.Int();
  if (!world || index < 0 || index >= world->SwitchCount()) {
    LogOncePerKey("A door order names no door of the level:", index);
    head.Time = 0;
    return true;
  }
  const int ordered = head.Options1.Int();
  if ((world->SwitchState(index) != 0) != (ordered != 0)) {
    head.Time = 0;
    return true;
  }
  a.PlayAnimState(kPoseUseStates[P(a)]);
  if (head.Time > 0 || a.m_Queue.IsPlanningOrders()) {
    CancelAiming(a, true);
    return true;
  }
  ActorHooks& h = ActorNeighbours();
  if (!world->SwitchObjectState(index, true, a.IsOnLocalSide())) {
    head.Breakable = 0;
    a.m_Queue.ClearActions(false);
    h.RaiseQuestEvent("Door is locked");
    h.SayPhrase(&a, "Locked ");
    h.PlaySoundAt("Door.wav", head.Destination, 1.0f, 300.0f, 0, &a);
    return true;
  }
  // The door's own sound, drawn from its weighted list.
  const bool opened = world->SwitchState(index) != 0;
  const char* sound = GetActionHooks().PickEventSound(opened ? kDoorOpenSounds : kDoorCloseSounds);
  h.PlaySoundAt(sound && *sound ? sound : "Door.wav", head.Destination, 10.0f, 10.0f, 0, &a);
  if (opened) {
    GetActionHooks().BehaviourEvent(&a, kAiEventDoorOpened);
    // Others shut a locked door behind them; the player's men leave it open.
    if (!a.IsOnLocalSide() && world->SwitchLocked(index) && a.m_Queue.Actions == &head) CloseDoorBehind(a, index);
  }
  return true;
}

// A light switch: the use animation, then the switch's lamps change over
// (not while rehearsing a plan).
bool LightSwitchHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseUseStates[P(a)]);
  if (head.Time > 0 || a.m_Queue.IsPlanningOrders()) {
    CancelAiming(a, true);
    return true;
  }
  World* world = CurrentWorld();
  const int index = head.Options.Int();
  if (!world || index < 0 || index >= int(world->m_SwitchLights.size())) {
    LogOncePerKey("A light switch order names no switch of the level:", index);
    return true;
  }
  if (gLightManager) gLightManager->AddLights(world->m_SwitchLights[std::size_t(index)]);
  return true;
}

// The level's ladder record, or null (logged once per id).
const CollisionWorld::Ladder* LadderOf(int id) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (world && id >= 0 && id < int(world->m_Ladders.size())) return &world->m_Ladders[std::size_t(id)];
  LogOncePerKey("A ladder order names no ladder of the level:", id);
  return nullptr;
}

// One actor per ladder; a climber going down stops above someone at the
// foot, one stepping off the top waits for room there.
bool LadderIsFree(ZMonster& a, int ladder, int mode, const Vec3& target) {
  if (!gMultiPlayer) return true;
  const float mySize = a.GetCollisionBox()->diagonal;
  for (int s = 0; s < ZMonster::kSides; ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      ZMonster* m = AsActor(it.As<WorldObject>());
      if (!m || m == &a || m->IsDead()) continue;
      if (m->m_Path.OnLadderID == ladder) return false;
      const float reach = (m->GetCollisionBox()->diagonal + 0.75f * mySize) / 2;
      const float dx = m->m_Position.x - (mode == 2 ? target.x : a.m_Position.x);
      const float dz = m->m_Position.z - (mode == 2 ? target.z : a.m_Position.z);
      const bool near = dx * dx + dz * dz < reach * reach;
      if (mode == 1 && near && m->m_Position.y + 1.7f >= a.m_Position.y && m->m_Position.y < a.m_Position.y)
        return false;
      if (mode == 2 && near && std::fabs(m->m_Position.y - target.y) < 0.4f) return false;
    }
  }
  return true;
}

Vec3 Along(const QueuedAction& n) {
  const float e = n.InitTime > 0 ? 1 - n.Time / n.InitTime : 1;
  return n.Origin * (1 - e) + n.Destination * e;
}

bool ClimbHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  const int ladder = head.Options1.Int();
  if (!LadderOf(ladder)) {
    head.Time = 0;
    a.m_Path.OnLadderID = -1;
    return true;
  }
  const bool up = head.Destination.y >= head.Origin.y;
  // Waiting at the foot or the top for the ladder; and all the way down,
  // someone standing at the foot holds the climber above him.
  if ((a.m_Path.OnLadderID != ladder || !up) && !LadderIsFree(a, ladder, up ? 0 : 1, head.Destination)) {
    a.PlayAnimState(up ? asClimbUpStand : asClimbDownStand, nullptr, true);
    return false;
  }
  a.m_Path.OnLadderID = ladder;
  a.CurrentPose = 2;
  if (head.InitTime <= 0) {
    a.m_Position = head.Destination;
  } else {
    a.m_Position = Along(head);
  }
  a.PlayAnimState(up ? asClimbUpStand : asClimbDownStand);
  if (head.Options.Int() == 0 && head.Time <= 0) {
    a.m_Path.OnLadderID = -1;
    a.CurrentPose = 2;
    if (IsControlledHere(&a)) a.m_Queue.ApplyGait(2, a.m_CurWalkType);
  }
  ChargePH(a, 0, 0, step);
  return true;
}

bool LadderEndHandler(ZMonster& a, QueuedAction& head, float, bool) {
  const int ladder = head.Options1.Int();
  if (!LadderOf(ladder)) {
    head.Time = 0;
    a.m_Path.OnLadderID = -1;
    return true;
  }
  const bool off = head.Options.Int() != 0;
  if (a.m_Path.OnLadderID != ladder && !LadderIsFree(a, ladder, off ? 2 : 0, head.Destination)) {
    a.PlayAnimState(off ? kClimbUpFinal : kClimbDownFinal, nullptr, true);
    return false;
  }
  a.m_Path.OnLadderID = ladder;
  if (off) {
    if (head.Time > 0) {
      a.m_Position = head.Origin;
      a.PlayAnimState(kClimbUpFinal);
    } else {
      a.m_Position = head.Destination;
      a.CurrentPose = 1;
      a.m_Path.OnLadderID = -1;
      if (IsControlledHere(&a)) a.m_Queue.ApplyGait(1, a.m_CurWalkType);
    }
  } else {
    const Vec3 d = head.Destination - head.Origin;
    if (d.x != 0 || d.z != 0) a.SetAngles(a.m_Angles.x, Vec3YawTo(head.Origin, head.Destination), a.m_Angles.z);
    a.m_Position = {head.Destination.x, head.Origin.y, head.Destination.z};
    a.PlayAnimState(kClimbDownFinal);
  }
  return true;
}

bool PushHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (ZMonster* other = head.Options.AsActor()) CanPushEachOther(&a, other, true, true);
  return true;
}

bool HitReactionHandler(ZMonster& a, QueuedAction& head, float, bool) {
  const int kind = head.Options.Int();
  static const int falls[3] = {54, 49, 43}, getUps[3] = {100, 99, 98};
  if (kind == 1 || a.BodyInfo.PH < 0) {
    const int p = P(a);
    if (head.Time > a.GetAnimStateDuration(getUps[p])) {
      a.PlayAnimState(falls[p]);
    } else if (a.BodyInfo.PH > 7.0f) {
      a.PlayAnimState(getUps[p]);
    } else {
      return false;
    }
    if (head.Time <= 0) a.m_Queue.PerformIdleChecks = 0;
    return true;
  }
  if (kind == 2) {
    static const int aimed[3] = {67, 66, 63}, hurt[3] = {68, 65, 62};
    const bool aiming = IsSightAim(a.m_Aim.m_AimKind);
    a.PlayAnimState(aiming ? aimed[P(a)] : (P(a) == 2 && a.IsWounded()) ? 64 : hurt[P(a)]);
    return true;
  }
  // A stagger: the man keeps his aim (or his idle) while it lasts.
  a.PlayAnimState(KeptPose(a));
  return true;
}

bool WakeUpHandler(ZMonster& a, QueuedAction&, float, bool) {
  a.PlayAnimState(asSleepToStand);
  return true;
}

bool VictoryHandler(ZMonster& a, QueuedAction&, float, bool) {
  a.PlayAnimState(asStandWin);
  return true;
}

}  // namespace

bool ActionQueueState::ExecuteAnimatedMove(float step) {
  QueuedAction* head = Actions;
  if (!head) return true;
  if (!WalkStep(m_Actor, *head, step)) return false;
  if (Actions != head) return true;  // re-planned around a blocker
  const auto* angles = head->Options1.AsRecord<TurnAngles>();
  if (!angles) {
    head->WType = ActionKind::akStep;
    return true;
  }
  if (head->InitTime == 0) {
    m_Actor.SetAngles(angles->DestinationAngle);
  } else {
    const float f = 1 - head->Time / head->InitTime;
    m_Actor.SetAngles(angles->OriginAngle + (angles->DestinationAngle - angles->OriginAngle) * f);
  }
  return true;
}

void InstallMovementHandlers() {
  SetActionKindHandler(ActionKind::akStep, StepHandler);
  SetActionKindHandler(ActionKind::akTurn, TurnHandler);
  SetActionKindHandler(ActionKind::akStepTurn, StepTurnHandler);
  SetActionKindHandler(ActionKind::akPose, PoseHandler);
  SetActionKindHandler(ActionKind::akWait, WaitHandler);
  SetActionKindHandler(ActionKind::akDoor, DoorHandler);
  SetActionKindHandler(ActionKind::akLightSwitch, LightSwitchHandler);
  SetActionKindHandler(ActionKind::akLadderClimb, ClimbHandler);
  SetActionKindHandler(ActionKind::akLadderEnd, LadderEndHandler);
  SetActionKindHandler(ActionKind::akPush, PushHandler);
  SetActionKindHandler(ActionKind::akHitReaction, HitReactionHandler);
  SetActionKindHandler(ActionKind::akWakeUp, WakeUpHandler);
  SetActionKindHandler(ActionKind::akVictory, VictoryHandler);
}
