// The order preview: the order a left click would give, run for the main
// selected actor on an emptied queue, read and thrown away. Nothing of the
// actor, the modes or the program's random numbers may change.
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/ActionNames.h"
#include "tactical/controller/Controller.h"
#include "world/World.h"

namespace {

// Everything of the actor an order may touch.
struct SavedActor {
  explicit SavedActor(ZMonster& a)
      : actor(a),
        actions(a.m_Queue.Actions),
        planned(a.m_Queue.m_PlannedList),
        plannedTail(a.m_Queue.m_PlannedTail),
        pose(a.CurrentPose),
        walk(a.m_CurWalkType),
        aimPref(a.m_Aim.CursorAimingType),
        firePref(a.m_Aim.CursorBurstType),
        aimKind(a.m_Aim.m_AimKind),
        burstKind(a.m_Aim.m_BurstType),
        orderKind(a.m_Queue.m_OrderKind),
        aiming(a.m_Aim.m_Aiming),
        position(a.m_Position),
        angles(a.m_Angles),
        random(RandomState()) {
    // The real lists are detached, not copied: only the saved pointers lead to them now. The order
    // code then builds on an empty queue, and what it leaves there is the preview's alone.
    a.m_Queue.Actions = nullptr;
    a.m_Queue.m_PlannedList = a.m_Queue.m_PlannedTail = nullptr;
  }
  // The preview's actions are freed first, while the queue still points at them. Putting the saved
  // pointers back before that would free the actor's real orders.
  ~SavedActor() {
    FreeActionList(&actor.m_Queue.Actions);
    if (actor.m_Queue.m_PlannedList != planned) FreeActionList(&actor.m_Queue.m_PlannedList);
    actor.m_Queue.Actions = actions;
    actor.m_Queue.m_PlannedList = planned;
    actor.m_Queue.m_PlannedTail = plannedTail;
    actor.CurrentPose = pose;
    actor.m_CurWalkType = walk;
    actor.m_Aim.CursorAimingType = aimPref;
    actor.m_Aim.CursorBurstType = firePref;
    actor.m_Aim.m_AimKind = aimKind;
    actor.m_Aim.m_BurstType = burstKind;
    actor.m_Queue.m_OrderKind = orderKind;
    actor.m_Aim.m_Aiming = aiming;
    actor.m_Position = position;
    actor.SetAngles(angles);
    SetRandomState(random);
  }
  ZMonster& actor;
  QueuedAction *actions, *planned, *plannedTail;
  int pose, walk;
  WeaponAim aimPref;
  int firePref;
  WeaponAim aimKind;
  int burstKind, orderKind;
  AimingState aiming;
  Vec3 position, angles;
  std::uint32_t random;
};

// moveClass matters for steps only. Classes 1, 2 and 7 share a colour, 6 has its own, and the
// others look like the kinds not listed.
std::uint32_t KindColour(const QueuedAction& n, int moveClass) {
  // Kind 7 has no name and no builder; a peer may still send it.
  if (KindNumber(n.WType) == 7) return 0xFFFF0000u;
  switch (n.WType) {
    case ActionKind::akStep:
      if (moveClass == 1 || moveClass == 2 || moveClass == 7) return 0xFF0066FFu;
      if (moveClass == 6) return 0xFFAE00E0u;
      return 0xFF00FF00u;
    case ActionKind::akTurn:
    case ActionKind::akStepTurn:
    case ActionKind::akDoor:
    case ActionKind::akLightSwitch:
    case ActionKind::akLadderClimb:
    case ActionKind::akLadderEnd:
      return 0xFFFFFF00u;
    case ActionKind::akAim:
    case ActionKind::akShot:
    case ActionKind::akThrow:
    case ActionKind::akLaunch:
      return 0xFFFF0000u;
    case ActionKind::akPickUp:
      return n.Options.Int() == -1 ? 0xFFFFFFFFu : 0xFFFFFF00u;
    default:
      return 0xFF00FF00u;
  }
}

// Where the rounds of a fire chain go: the aim node's point, made absolute,
// and the actor it is fired at (null: a point).
bool ShotAim(const QueuedAction* q, Vec3* point, ZMonster** target) {
  for (const QueuedAction* n = q; n; n = n->next) {
    if (n->WType != ActionKind::akAim) continue;
    // A point that isn't absolute is an offset from the target's position: a target at (10, 0, 5)
    // with point (0, 1.2, 0) gives (10, 1.2, 5). With no target the point is taken as it stands.
    const AimOrder* o = n->Options.AsRecord<AimOrder>();
    if (!o) return false;
    *target = o->Target.AsActor();
    *point = o->Absolute || !*target ? o->Point : (*target)->m_Position + o->Point;
    return true;
  }
  return false;
}

// Range comes first, then obstacles, then the body part at the aim point. A maxRange of 0 switches
// the range test off; otherwise a distance equal to it is already out of range.
int PreviewShotZone(ZMonster& a, ZMonster* target, const Vec3& muzzle, const Vec3& aim, float maxRange) {
  if (maxRange > 0 && Vec3Distance(muzzle, aim) >= maxRange) return kShotOutOfRange;
  // A little past the point, so that a trace ending on the body still meets it.
  const Vec3 d = aim - muzzle;
  const float len = std::sqrt(LengthSq(d));
  const Vec3 to = len > 1e-4f ? aim + d * (0.3f / len) : aim;
  LineHit hit;
  // Another actor or an object must be met more than 0.05 short of the aim point to block. With
  // the aim 10 away, a hit at 9.9 blocks, while one at 9.97 counts as having arrived.
  if (LineOfFireTrace(a, muzzle, to, hit) && (hit.objectHit || hit.actor != target) && hit.distance < len - 0.05f)
    return kShotBlocked;
  return target ? target->GetBodyPartAt(&aim) : 0;
}

bool LightOnLineOfFire(const Vec3& muzzle, const Vec3& aim) {
  const World* w = CurrentWorld();
  if (!w) return false;
  for (const LevelLight& l : w->m_Lights.Items()) {
    float t = 0;
    // The limit is a squared distance, so a light within 0.1 of the line counts.
    if (l.light && PointSegmentDistSq(l.light->Position, muzzle, aim - muzzle, &t) < 0.01f) return true;
  }
  return false;
}

}  // namespace

// Reads the aim from the actor's queue, so it must run while the previewed order is still there.
// Without a usable aim node the record stays as it was.
void Controller::PreviewShot(OrderPreview* record, ZMonster& a) {
  Vec3 aim;
  ZMonster* target = nullptr;
  if (!ShotAim(a.m_Queue.Actions, &aim, &target)) return;
  record->Object = target;
  record->HasAim = true;
  record->AimPoint = aim;
  Vec3 muzzle;
  if (!a.m_Aim.GetMuzzlePosition(muzzle, false)) muzzle = a.m_Position + Vec3(0, a.m_Aim.GetMuzzleHeight(), 0);
  const Item* weapon = a.BodyInfo.GetItemInHands();
  const WeaponInfo* info = weapon ? weapon->WeaponInfoOf() : nullptr;
  // Without weapon data the range passed is 0, so the shot is never shown as out of range.
  record->Zone = PreviewShotZone(a, target, muzzle, aim, info ? info->MaxRange : 0);
  record->LightOnLine = LightOnLineOfFire(muzzle, aim);
  if (!ProjectToScreen(aim, &record->AimScreenX, &record->AimScreenY)) record->HasAim = false;
  if (const TacticalCamera* cam = m_Host.Camera()) record->CameraDistance = Vec3Distance(cam->m_Position, aim);
}

void Controller::PreviewOrder(OrderPreview* record, bool cameraMoved) {
  ZMonster* a = MainSelected();
  if (!a || !record) return;
  if (cameraMoved || !m_Host.OnTacticalScreen()) {
    // No m_Mode in use by the switch below should equal -1, so the comparison there fails and the
    // preview is built afresh once the camera rests.
    record->Mode = -1;
    record->Kind = ActionKind::akHold;
    record->TextId = -1;
    return;
  }
  const bool shift = plat::window::IsKeyDown(plat::window::VK_SHIFT),
             ctrl = plat::window::IsKeyDown(plat::window::VK_CONTROL),
             alt = plat::window::IsKeyDown(plat::window::VK_MENU);
  // With the same cursor, mode and keys the record stands as it is, unless a path delay is still
  // running; then the order is tried again on each call.
  if (record->CursorX == m_CursorX && record->CursorY == m_CursorY && record->Mode == m_Mode &&
      record->Shift == shift && record->Ctrl == ctrl && record->Alt == alt && !(m_PreviewPathDelay > 0))
    return;
  *record = OrderPreview{};
  record->CursorX = m_CursorX;
  record->CursorY = m_CursorY;
  record->Mode = m_Mode;
  record->Shift = shift, record->Ctrl = ctrl, record->Alt = alt;

  const int mode = m_Mode;
  const ControllerPayload payload = m_Payload;
  const std::vector<Vec3> arc = m_ThrowArc;
  m_Preview = true;
  {
    // The block's end puts the actor back, so everything read from the previewed queue has to be
    // read inside it. The mode, payload and arc follow after it from their copies, since the order
    // functions work on the controller's own members.
    SavedActor saved(*a);
    switch (mode) {
      case kModeMove:
        if (shift)
          OrderTurn();
        else if (alt)
          OrderStanceStep(false);
        else
          OrderMove(false);
        break;
      case kModeTarget:
        OrderFire(FindMonsterByGUMID(payload.subject, false));
        break;
      case kModeAim:
        if (alt)
          OrderCornerShot();
        else
          OrderFire(nullptr);
        break;
      case kModeThrow:
        OrderThrow();
        break;
      case kModeLaunch:
        OrderLaunch();
        break;
      case kModeMedikit:
        OrderTreat();
        break;
      case kModeHandToHand:
        OrderHandToHand();
        break;
      case kModePlace:
      case kModePlaceSecond:
        OrderPlaceItem();
        break;
      case kModeKnife:
        OrderKnifeThrow();
        break;
      case kModeDetonate:
        OrderDetonate();  // refuses while previewing
        break;
      case kModeTalk: {
        CursorTarget t;
        if (ClassifyUnderCursor(m_CursorX, m_CursorY, &t) && t.kind == ckFriendlyActor) record->Member = t.actor;
        OrderTalk();
        break;
      }
      default:
        break;
    }
    if (const QueuedAction* q = a->m_Queue.Actions) {
      float duration = 0;
      const QueuedAction* decisive = nullptr;
      for (const QueuedAction* n = q; n; n = n->next) {
        duration += n->Time;
        decisive = n;
      }
      // A pose change at the end stands behind the action it closes.
      if (decisive->WType == ActionKind::akPose)
        for (const QueuedAction* n = q; n; n = n->next)
          if (n->WType == ActionKind::akPickUp || n->WType == ActionKind::akLadderEnd) {
            bool onlyPoses = true;
            // Pick up, pose, pose makes the pick-up decisive. Pick up, step, pose doesn't, and the
            // last pose keeps its place.
            for (const QueuedAction* m = n->next; m; m = m->next) onlyPoses &= m->WType == ActionKind::akPose;
            if (onlyPoses) decisive = n;
          }
      record->Kind = decisive->WType == ActionKind::akLadderEnd ? ActionKind::akLadderClimb : decisive->WType;
      record->TextId = ActionNameId(*decisive);
      if (decisive->WType == ActionKind::akStep) record->MoveClass = a->MoveClassOfState(decisive->Options.Int());
      record->Colour = KindColour(*decisive, record->MoveClass);
      // The shot's own time is left out, so aiming for 0.8 and firing for 0.3 shows 0.8, not 1.1.
      if (decisive->WType == ActionKind::akShot) duration -= decisive->Time;
      if ((record->Kind == ActionKind::akHold && duration > 0) || duration < 0) duration = 0;
      record->Duration = duration;
      if (record->Kind == ActionKind::akAim || record->Kind == ActionKind::akShot) PreviewShot(record, *a);
    }
  }
  m_Preview = false;
  m_Mode = mode;
  m_Payload = payload;
  m_ThrowArc = arc;
  // Kept after the restore, so it holds the finished record and no state of the trial order.
  m_LastPreview = *record;
}
