// Every frame each actor slices the game time over the head of its queue
// and hands each slice to the dispatcher, then animates its model. The
// dispatcher lets the actor's condition take over first (the dead and the
// knocked out lie, the sleeping sleep) and picks the idle state when the
// queue runs empty.
#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/ChooseMotions.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/WorldObject.h"

namespace {

constexpr int kDeathLay = 54, kDeathSit1 = 46, kDeathSit8 = 53, kDeathStand1 = 39, kDeathStand7 = 45;
// What TestAnimStateClearance answers when no bone meets the level.
constexpr float kClearOfTheLevel = 1000000.0f;
constexpr int kSleep = 174, kStandWin = 162, kTalkingIdleState = 176;

int IdleState(const ZMonster& a) {
  const int p = PoseIndex(a.CurrentPose);
  if (p == 2 && a.IsWounded()) return asIdleWoundedStand;
  return kPoseIdleStates[p];
}

}  // namespace

int ChooseDeathAnim(ZMonster& a) {
  const int p = PoseIndex(a.CurrentPose);
  if (p == 0) return kDeathLay;
  // The falls whose end pose keeps every bone clear of the level go on a
  // list; failing any, the one that comes nearest to clear.
  const int first = p == 1 ? kDeathSit1 : kDeathStand1;
  const int last = p == 1 ? kDeathSit8 : kDeathStand7;
  const int hands = ActorHandsType(a);
  int clear[8];
  int clearCount = 0, best = -1;
  float bestClearance = 0;
  // Each fall is tried from the pose he stood in: a fall played on the dead
  // would hold every later one off.
  const int standing = IsDeathState(a.LastAnimationState) ? kPoseIdleStates[p] : a.LastAnimationState;
  for (int state = first; state <= last; ++state) {
    a.LastAnimationState = standing;
    const float c = a.TestAnimStateClearance(state);
    a.LastAnimationState = standing;
    if (c == kClearOfTheLevel) {
      // A launcher or a pistol, a wounded man: the falls made for them.
      if (p == 2 && state == kDeathStand1 && hands == ahtGrenadeLauncher) return state;
      if (p == 2 && state == kDeathStand1 + 1 && a.IsWounded()) return state;
      if (p == 1 && state == kDeathSit1 && hands == ahtGrenadeLauncher) return state;
      if (p == 1 && state == kDeathSit1 + 1 && hands == ahtPistol) return state;
      clear[clearCount++] = state;
    } else if (c > 0 && clearCount == 0 && c > bestClearance) {
      bestClearance = c;
      best = state;
    }
  }
  if (clearCount > 0) return clear[RandomInt(clearCount)];
  return best >= 0 ? best : kDeathStand1;
}

namespace {

// A dead or knocked-out actor leaves its ladder and lies.
void Fall(ZMonster& a) {
  if (a.m_Path.OnLadderID >= 0) {
    const Vec3 from{a.m_Position.x, a.m_Position.y + 0.5f, a.m_Position.z + 0.01f};
    a.m_Path.OnLadderID = -1;
    a.ApplyBlast(from, 10.0f);
  }
  if (a.m_Vitals.DeathAnim == -1) a.m_Vitals.DeathAnim = ChooseDeathAnim(a);
  a.PlayAnimState(a.m_Vitals.DeathAnim);
}

// What an actor with nothing left to do shows.
void PlayIdleChoice(ZMonster& a) {
  ActorHooks& h = ActorNeighbours();
  if (h.HudState() == ScreenId::Talk && MainSelected() == &a && PoseIndex(a.CurrentPose) == 2) {
    a.PlayAnimState(kTalkingIdleState);
    return;
  }
  if (a.m_Path.OnLadderID >= 0) {
    // The climb idle the model has: down when it has that motion.
    const bool down = a.MotionData && a.MotionData->IndexOf(asClimbDownStand, ActorHandsType(a)) >= 0;
    a.PlayAnimState(down ? asClimbDownStand : asClimbUpStand, nullptr, true);
    return;
  }
  if (a.m_Aim.m_AimKind == WeaponAim::Snap) {
    a.PlayAnimState(asRaimStand);
    return;
  }
  if (IsSightAim(a.m_Aim.m_AimKind) || a.m_Aim.m_AimKind == WeaponAim::Launcher) {
    a.PlayAnimState(kPoseAimStates[PoseIndex(a.CurrentPose)]);
    return;
  }
  a.PlayAnimState(IdleState(a));
}

// The level of detail by the camera's distance: 0 within 10, 1 within 20,
// 2 within 40, 3 beyond; 0 when there is no camera.
int CameraDetailLevel(const ZMonster& a) {
  Vec3 camera;
  if (!ActorNeighbours().CameraPosition(&camera)) return 0;
  const Vec3 d = camera - a.m_Position;
  const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
  return d2 > 1600 ? 3 : d2 > 400 ? 2 : d2 > 100 ? 1 : 0;
}

// A held node gets its slice back also when something (a wait for a
// blocker) was put in front of it.
bool IsQueued(const ZMonster& a, const QueuedAction* node) {
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next)
    if (n == node) return true;
  return false;
}

// A finished head: a network game lets the replication decide (a client
// then drops the rest of the frame); a playback leaves it to the recorded
// stream. True when the rest of the frame is dropped.
bool FinishHead(ZMonster& a, QueuedAction* head) {
  if (IsMultiplayerGame()) {
    if (ActorNeighbours().SyncActionQueue(&a, head) && a.m_Queue.Actions == head) a.m_Queue.PopAction();
    return IsNetworkClient();
  }
  ActorHooks& h = ActorNeighbours();
  const int recorder = RecorderStateNow();
  if (recorder == 1) h.RecordFinishedAction(&a, head);
  // The recorded stream ends the heads it started; what the actor queued
  // for itself (a hold, a small turn) ends here as it did while recording.
  if ((recorder == 2 || recorder == 3) && IsReplicatedAction(*head)) return true;
  a.m_Queue.PopAction();
  return false;
}

// A man of the player's knocked far below his strength is held at a floor
// he can come back from: a little under zero while enemies remain, zero
// once none is left.
void KeepExhaustionFloor(ZMonster& a) {
  if (!a.IsOnLocalSide() || IsMultiplayerGame() || !a.IsIncapacitated()) return;
  const float initPH = a.BodyInfo.InitPH;
  if (!(a.BodyInfo.PH < -0.201f * initPH)) return;
  const bool enemies = gMultiPlayer && gMultiPlayer->CountHostileActors(a.SideIndex) > 0;
  a.BodyInfo.SetPH(enemies ? -0.2f * initPH : 0.0f, false);
}

// Guards against a nested update of the same actor (a handler that ends up
// updating its own actor again).
int g_updateDepth = 0;
// The actor being updated and his step.
const ZMonster* g_updating = nullptr;
float g_updatingStep = 0;

}  // namespace

namespace {

// A put-down ordered before its item was known takes the item the actor
// has in use now, and the armed object that goes with it.
void TakePendingItemForPutDown(ZMonster& a, QueuedAction& head) {
  auto* order = head.WType == ActionKind::akPutDown ? head.Options.AsRecord<PutDownOrder>() : nullptr;
  auto* use = static_cast<PendingUse*>(a.m_Queue.m_PendingUse);
  if (!order || order->ItemId != -1 || !use || !use->item) return;
  order->ItemId = use->item->m_Id;
  WorldObject* armed = IsItemArmed(use->item, true) ? ItemGroundObject(use->item) : nullptr;
  if (armed) order->ArmedId = armed->m_Id;
}

}  // namespace

bool DispatchHeadAction(ZMonster& a, float step, bool instant) {
  if (a.m_Queue.Actions) TakePendingItemForPutDown(a, *a.m_Queue.Actions);
  // Nothing to aim with: no aim is held.
  if (a.m_Aim.m_AimKind != WeaponAim::None && !GetHeldWeaponInfo(a)) CancelAiming(a, true);
  if (a.IsDead() || a.IsIncapacitated()) {
    Fall(a);
    return false;
  }
  if (a.BodyInfo.IsSleepingNow) {
    if (!a.m_Queue.Actions || a.m_Queue.Actions->WType == ActionKind::akHold) {
      a.PlayAnimState(kSleep);
      return true;
    }
    // The strategic squad wakes its members; without one the actor wakes.
    if (!ActorNeighbours().WakeMembers(&a)) a.BodyInfo.IsSleepingNow = false;
    if (a.BodyInfo.IsSleepingNow) {
      a.m_Queue.ClearActions(true);
      return true;
    }
    if (QueuedAction* wake = NewQueuedAction(ActionKind::akWakeUp)) {
      wake->Origin = wake->Destination = a.m_Position;
      wake->Breakable = 0;
      wake->Deletable = 0;
      SetActionDuration(&a, wake);
      wake->next = a.m_Queue.Actions;
      a.m_Queue.Actions = wake;
    }
    return false;
  }
  a.m_Vitals.DeathAnim = -1;
  if (IsMultiplayerGame() && !instant && !ActorNeighbours().SyncPosition(&a)) {
    // Out of step with its owner: paused or remote actors wait, except
    // walking legs at half speed.
    if (!a.m_Queue.Actions || ActorNeighbours().IsPaused() || !IsControlledHere(&a)) return false;
    if (a.m_Queue.Actions->WType != ActionKind::akStep) return false;
    step *= 0.5f;
  } else if (IsMultiplayerGame() && !instant) {
    // What the server gave runs at the pace that brings it level with the server's copy.
    step = CatchUpStep(a, step);
  } else if (IsNetworkSession() && !instant && !IsControlledHere(&a)) {
    // Remote actors wait for their owner, except walking legs at half speed.
    if (!a.m_Queue.Actions || a.m_Queue.Actions->WType != ActionKind::akStep) return false;
    step *= 0.5f;
  }
  if (RecorderStateNow() == 1) ActorNeighbours().RecordQueuedActions(&a);
  bool answer = true;
  if (QueuedAction* head = a.m_Queue.Actions) {
    if (ActionKindHandler handler = GetActionKindHandler(head->WType)) {
      answer = handler(a, *head, step, instant);
    } else {
      LogOncePerKey("Nothing performs action kind", KindNumber(head->WType));
      head->Time = 0;
    }
  }
  if (!a.m_Queue.Actions) PlayIdleChoice(a);
  return answer;
}

bool AnimateActorModel(ZMonster& a, float dtAnim, float dtBlend, bool force) {
  SceneModel* s = a.BodyModel();
  if (!s || !a.MotionData || !s->IsSkinned()) return false;
  bool f = force;
  if (a.ForcedAnimFrames > 0) {
    --a.ForcedAnimFrames;
    f = true;
  }
  if (dtAnim > 0 || f) {
    // A motion just switched is always shown once.
    const bool switched = a.m_AnimationDirty != 0;
    a.m_AnimationDirty = 1;
    // Far from the camera a man standing idle is not posed anew each frame:
    // the player's own a little farther out than the others.
    if (!f && !switched && !a.IsDead() && !a.IsIncapacitated() &&
        (!a.m_Queue.Actions || a.m_Queue.Actions->WType == ActionKind::akHold)) {
      const int detail = CameraDetailLevel(a);
      a.m_AnimationDirty = a.IsOnLocalSide() ? detail <= 1 : detail == 0;
    }
  }
  if (!a.m_AnimationDirty) {
    a.m_Carried.UpdateKnives();
    return true;
  }
  const float speed = a.AnimationSpeedFactor();
  a.MotionData->Advance(dtAnim * speed, dtBlend * speed);
  a.MotionData->Apply(s->boneMatrices.data());
  a.UpdateTransform();
  s->UpdateBoneMatrices();
  s->UpdateWorldBounds(false);
  s->MarkBonesChanged(true);
  a.UpdateBounds();
  a.m_AnimationDirty = 0;
  // Knives stuck in the body go with it.
  a.m_Carried.UpdateKnives();
  return true;
}

void UpdateActor(ZMonster& a, float dt, float dtReal) {
  if (g_updateDepth > 0) {
    static bool logged = false;
    if (!logged) LogMessage(4, "Actor \"%s\": update asked again from inside an update; skipped", a.Name ? a.Name : "");
    logged = true;
    return;
  }
  ++g_updateDepth;
  const float unscaledDt = dt, realStep = dtReal;
  KeepExhaustionFloor(a);
  // Adrenaline stretches or shortens the actor's time.
  const float level = a.m_Vitals.Adrenaline[0];
  if (level > 0) {
    dt *= 1 + level * 0.06666667f;
    dtReal *= 1 + level * 0.06666667f;
  } else if (level < 0) {
    dt -= dt * level * 0.033333335f;
    dtReal -= dtReal * level * 0.033333335f;
  }
  g_updating = &a;
  g_updatingStep = dt;
  if (a.IsDead() || a.IsIncapacitated()) a.m_Queue.ClearActions(false);
  UpdateHandledBlockers(a);
  a.m_Queue.StraightenPath();
  // A hold at the end of a local actor's queue never delays new orders.
  if (a.IsOnLocalSide() && a.m_Queue.Actions && a.m_Queue.Actions->WType == ActionKind::akHold &&
      a.m_Queue.Actions->Deletable && a.m_Queue.Actions->next)
    a.m_Queue.PopAction();
  a.m_Vitals.UpdateBreath();
  // The behaviour graph follows its commands at the head of the queue.
  if (dt > 0 && a.m_Queue.ActionGraph) ActorNeighbours().TickActionExecutor(&a, dt);

  float rem = dt;
  float used = rem;
  bool held = false;
  while (rem > 0 && a.m_Queue.Actions) {
    QueuedAction* head = a.m_Queue.Actions;
    if (head->Time == kTimeFromAnimation) a.ComputeActionAnimTime(head, a.CurrentPose);
    if (head->Time > rem) {
      head->Time -= rem;
      used = rem;
      rem = 0;
      break;
    }
    rem -= head->Time;
    float slice = head->Time;
    if (head->WType == ActionKind::akHold && a.IsOnLocalSide() && head->Time <= 0.01f) slice = rem;
    head->Time = 0;
    const ActionKind kind = head->WType;
    const bool ok = DispatchHeadAction(a, slice, false);
    // The node that ran keeps its own fate: given back or popped only while
    // it is still queued; a head a handler popped, inserted or replaced
    // keeps its own time.
    if (!ok) {
      if (IsQueued(a, head)) head->Time = slice;
      held = true;
      break;
    }
    a.m_Queue.LastPerformedAction = kind;
    if (a.m_Queue.Actions == head && head->Time <= 0 && FinishHead(a, head)) rem = 0;
  }
  if (!held) {
    if (a.m_Queue.Actions && a.m_Queue.Actions->Time == kTimeFromAnimation)
      a.ComputeActionAnimTime(a.m_Queue.Actions, a.CurrentPose);
    if (used >= 0) {
      QueuedAction* head = a.m_Queue.Actions;
      if (!DispatchHeadAction(a, used, false)) {
        if (head && IsQueued(a, head)) head->Time = std::min(head->Time + used, head->InitTime);
      } else if (head && a.m_Queue.Actions == head && head->Time <= 0) {
        FinishHead(a, head);
      }
    }
  }
  if (dt > 0) a.PhysicsStep(dt);
  AnimateActorModel(a, a.IsDead() || a.IsIncapacitated() ? dt : std::max(used, 0.0f), dtReal, false);
  ActorNeighbours().PlayFootstep(&a);
  if (dt > 0 && (a.BodyInfo.PH > 0 || !a.IsClearOfActors(a.m_Position))) a.BodyInfo.RecoverPH(dt);
  for (int i = 1; i <= 2; ++i) a.m_Perception.HearVisCam[i] = std::min(1.0f, a.m_Perception.HearVisCam[i] + dt * 0.01f);
  if (!a.m_Perception.m_HasFloorRecord) a.m_Perception.UpdateFloor(false);
  // The hostile marker shows for a while after the actor was picked as a target.
  if (a.HighlightTime > 0) a.HighlightTime = std::max(0.0f, a.HighlightTime - realStep);
  // Only the player's own men work their lights here; the others' follow
  // their owners' messages.
  if (a.IsOnLocalSide()) a.UpdateWeaponLightAndLaser();
  if (a.m_Identity.SavedAttitude != 3) {
    a.m_Identity.AttitudeTimer -= dt;
    if (a.m_Identity.AttitudeTimer <= 0) a.RestoreAttitude();
  }
  if (!a.IsDead() && unscaledDt > 0) {
    a.m_Vitals.ChangeAdrenaline(0, unscaledDt);
    a.m_Vitals.UpdateAdrenalineHistory(unscaledDt);
  }
  g_updating = nullptr;
  g_updatingStep = 0;
  --g_updateDepth;
}

float ActorUpdateStep(const ZMonster& a) { return g_updating == &a ? g_updatingStep : 0.0f; }

// Rehearsal in hard pause: the queue runs at once, every node in turn, and
// the actor stands where its orders leave it. A queue that keeps growing is
// cut off after 64 dispatches per node it started with.
void RehearseOrders(ZMonster& a) {
  if (!a.m_Queue.Actions) return;
  a.m_Queue.AppendPlannedBatch(CloneActionList(a.m_Queue.Actions));
  const int limit = 64 * (CountActions(a.m_Queue.Actions) + 1);
  int runs = 0;
  while (a.m_Queue.Actions) {
    if (++runs > limit) {
      LogMessage(4, "Actor \"%s\": rehearsal stopped after %d actions; the rest released", a.Name ? a.Name : "", limit);
      a.m_Queue.ClearActions(true);
      break;
    }
    QueuedAction* head = a.m_Queue.Actions;
    const ActionKind kind = head->WType;
    head->Time = 0;
    DispatchHeadAction(a, 0, true);
    if (a.m_Queue.Actions == head && head->WType == kind) a.m_Queue.PopAction();
  }
}
