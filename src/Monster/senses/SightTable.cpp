// The sight table and the questions it answers: line of sight and line of
// fire between actors (cached per ordered pair), the view cone, the seen
// enemies list and the per-side seen flags.
#include "Monster/senses/SightTable.h"

#include <cmath>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SpotState.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/AnimInfo.h"
#include "models/SceneModel.h"
#include "models/SkeletonPose.h"

using senses::AttitudeOf;
using senses::ForEachActor;

namespace {

// Line of sight: the solid level lists and scene objects (not actors).
constexpr std::uint32_t kSightFlags = 0x1049F;
constexpr std::uint32_t kPointFlags = 0x49F;
constexpr std::uint32_t kSceneObjects = 2;
// How far the eye and the target's head may shift on each axis before a stored ray is cast again:
// a shift of 0.5 recasts against a hostile target and keeps the answer for others.
constexpr float kHostileTolerance = 0.1f;
constexpr float kFriendlyTolerance = 1.0f;

SightTable g_table;

int PoseSlot(int pose) { return pose >= 0 && pose <= 2 ? pose : 2; }

// Each axis is tested alone, so with tol 0.1 a move of 0.09 along all three still counts as near.
bool Near(const Vec3& a, const Vec3& b, float tol) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

// The first hit of the sight ray, or none; outside the level nothing blocks.
bool RayBlocked(const Vec3& from, const Vec3& to, std::uint32_t flags, SegmentHit* out = nullptr) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return false;
  Vec3 a = from, b = to;
  SegmentHit hit;
  const bool blocked = world->TestSegment(a, b, flags, kSceneObjects, hit) && hit.m_T < 1.0f;
  if (out) *out = hit;
  return blocked;
}

}  // namespace

// ---- the table ----

void SightTable::Build(const std::vector<ZMonster*>& actors) {
  Free();
  n_ = int(actors.size());
  rows_ = actors;
  records_.assign(std::size_t(n_) * std::size_t(n_), SightRecord{});
  for (int i = 0; i < n_; ++i) rows_[std::size_t(i)]->m_Id = kSightIdBase + i;
}

void SightTable::Free() {
  n_ = 0;
  rows_.clear();
  records_.clear();
  records_.shrink_to_fit();
}

void SightTable::ResetAll() {
  // Outside planning, spoiled end points no longer match in CanSeeActor, which then renews the
  // record; the stored results can stay because they are overwritten there.
  const Vec3 stale{kSightStale, kSightStale, kSightStale};
  for (SightRecord& r : records_) {
    r.eye = r.target = r.weaponTarget = stale;
    for (Vec3& w : r.weaponEye) w = stale;
    r.yaw = kSightStale;
  }
}

int SightTable::RowOf(const ZMonster* actor) const {
  if (!actor) return -1;
  const long long row = static_cast<long long>(actor->m_Id) - kSightIdBase;
  if (row < 0 || row >= n_) return -1;
  // Ids outlive a rebuild: a row counts only for the actor it was made for.
  return rows_[std::size_t(row)] == actor ? int(row) : -1;
}

SightRecord* SightTable::Record(int observerRow, int targetRow) {
  if (observerRow < 0 || observerRow >= n_ || targetRow < 0 || targetRow >= n_) return nullptr;
  // One row per observer: with 5 actors, observer 2 looking at target 3 uses record 2 * 5 + 3 =
  // 13, and the reverse look uses 17.
  return &records_[std::size_t(observerRow) * std::size_t(n_) + std::size_t(targetRow)];
}

SightTable& TheSightTable() { return g_table; }

void BuildSightTable() {
  std::vector<ZMonster*> actors;
  ForEachActor([&](ZMonster* a) { actors.push_back(a); });
  g_table.Build(actors);
}

void FreeSightTable() { g_table.Free(); }
void InvalidateSightTable() { g_table.ResetAll(); }

// effect and puff are read as well as written: the puff that blocked last time is tried before the
// full search, and -1 means none is remembered. Both pointers must be set.
bool SmokeClear(const Vec3& eye, const Vec3& target, int* effect, int* puff) {
  SenseHooks& h = SenseNeighbours();
  if (*effect >= 0 && *puff >= 0 && h.SmokePuffBlocks(*effect, *puff, eye, target)) return false;
  *effect = *puff = -1;
  int e = -1, p = -1;
  if (h.FindBlockingSmoke(eye, target, &e, &p)) {
    *effect = e, *puff = p;
    return false;
  }
  return true;
}

bool HeldScope(const ZMonster& actor, ScopeFacts& out) {
  const Item* held = actor.BodyInfo.GetItemInHands();
  const Item* scope = held && held->Weapon() ? held->FindAddon(apScope) : nullptr;
  const AddonInfo* info = scope ? scope->AddonInfoOf() : nullptr;
  if (!info) return false;
  out.kind = info->ScopeKind;
  out.viewAngle = info->ViewAngle;
  out.distance = info->Distance;
  out.shadowImpact = info->ShadowImpact;
  return true;
}

float ViewHalfAngleFor(int aimKind, bool pocket2, bool hasWeapon, const ScopeFacts* scope) {
  switch (aimKind) {
    case -1:
    case 0:
    case 1:
      return pocket2 ? 0.7853982f : 1.4137167f;
    case 2:
      return pocket2 ? 0.7853982f : 1.0995574f;
    case 3:
      return 0.7853982f;
    case 4:
      if (!hasWeapon || !scope) return 0.05235988f;
      if (scope->kind == 1) return 0.7853982f;
      return scope->viewAngle * 0.008726646f;
    default:
      return 3.1415927f;
  }
}

// Hostility is judged by the local side, not by the actor's own. ForEachActor cannot be stopped,
// so once seen is set the remaining actors are passed over.
bool ActorSeesEnemy(ZMonster* actor) {
  if (!actor || actor->IsDead()) return false;
  const int local = senses::LocalSide();
  bool seen = false;
  ForEachActor([&](ZMonster* m) {
    if (seen || m == actor || m->IsDead() || m->IsIncapacitated()) return;
    if (AttitudeOf(local, m->SideIndex) != atHostile) return;
    seen = actor->m_Perception.CanSee(m, true);
  });
  return seen;
}

// ---- the actor's questions ----

WeaponAim ActorAim::GetPendingAimKind(bool searchQueue) const {
  auto aimOf = [&](const QueuedAction* a) { return AimKindOfPayload(a).value_or(m_AimKind); };
  const auto isAim = [](const QueuedAction* a) {
    return a->WType == ActionKind::akHold || a->WType == ActionKind::akAim;
  };
  if (m_Actor.m_Queue.Actions && isAim(m_Actor.m_Queue.Actions)) return aimOf(m_Actor.m_Queue.Actions);
  if (searchQueue)
    for (const QueuedAction* a = m_Actor.m_Queue.Actions; a; a = a->next)
      if (isAim(a)) return aimOf(a);
  return m_AimKind;
}

float ActorPerception::GetViewHalfAngle() const {
  ScopeFacts scope;
  const bool hasScope = HeldScope(m_Actor, scope);
  return ViewHalfAngleFor(int(m_Actor.m_Aim.GetPendingAimKind(false)), m_Actor.BodyInfo.GetPocket2Item() != nullptr,
                          hasScope, hasScope ? &scope : nullptr);
}

// Unlike in the view cone, an item in pocket 2 does not narrow this angle: at aim kind 0 the view
// shrinks to 45 degrees while this stays at 81.
float ActorAim::GetAimHalfAngle() const {
  ScopeFacts scope;
  const bool hasScope = HeldScope(m_Actor, scope);
  return ViewHalfAngleFor(int(GetPendingAimKind(false)), false, hasScope, hasScope ? &scope : nullptr);
}

bool ActorPerception::IsInViewCone(const Vec3& point) const {
  const Vec3 level{point.x, m_Actor.m_Position.y, point.z};
  return YawDifference(m_Actor.m_Angles, m_Actor.m_Position, level) < GetViewHalfAngle();
}

bool ActorPerception::CanSeePoint(const Vec3& point, bool needCone, const CollisionObject* object) {
  Vec3 eye;
  m_Actor.GetHeadPosition(eye);
  const Vec3 p = point + Vec3(0, 0.1f, 0);
  SegmentHit hit;
  if (RayBlocked(eye, p, kPointFlags, &hit)) {
    // A ray stopped by the very object asked about counts as a clear look; the hit names it by its
    // model or, failing that, through the triangle.
    const CollisionObject* owner = hit.m_Model ? hit.m_Model : (hit.m_Tri ? hit.m_Tri->owner : nullptr);
    if (!object || owner != object) return false;
  }
  if (needCone && !IsInViewCone(p)) return false;
  int effect = -1, puff = -1;
  return SmokeClear(eye, p, &effect, &puff);
}

// Answers from the pair's record when it can, in this order: ray, standing room, smoke, view cone,
// spotting. blockedOut tells two kinds of no apart: true when the ray, the pose or smoke stops the
// look, false when the target is only outside the cone or not yet spotted. Without noticing, cone
// and spotting do not turn the answer to no, except the cone during planning.
bool ActorPerception::CanSeeActor(ZMonster* target, bool noticing, bool* blockedOut, bool fromWeapon, bool poseTest) {
  bool scratch = false;
  bool& blocked = blockedOut ? *blockedOut : scratch;
  if (!target || m_Actor.IsDead()) {
    blocked = true;
    return false;
  }
  SightTable& table = g_table;
  Vec3 eye;
  const bool muzzle = fromWeapon && m_Actor.m_Aim.GetMuzzlePosition(eye, false);
  if (!muzzle) m_Actor.GetHeadPosition(eye);
  Vec3 head;
  target->GetHeadPosition(head);

  const int observerRow = table.RowOf(&m_Actor), targetRow = table.RowOf(target);
  SightRecord* r = table.Record(observerRow, targetRow);
  if (!r) {
    // Not in the table (made after it was built): a plain ray every time.
    ++table.rays;
    const Vec3 aim{target->m_Position.x, head.y, target->m_Position.z};
    if (RayBlocked(eye, aim, kSightFlags)) {
      blocked = true;
      return false;
    }
    blocked = false;
    return !(noticing && !IsInViewCone(target->m_Position));
  }

  // Looks from the weapon have a stored result per pose of the observer, so HasLineOfFireFromPose
  // can try pose after pose without one overwriting another's.
  const int slot = PoseSlot(m_Actor.CurrentPose);
  Vec3& cachedEye = muzzle ? r->weaponEye[slot] : r->eye;
  Vec3& cachedTarget = muzzle ? r->weaponTarget : r->target;
  std::uint8_t& result = muzzle ? r->weaponBlocked[slot] : r->eyeBlocked;
  const float tol =
      AttitudeOf(m_Actor.SideIndex, target->SideIndex) == atHostile ? kHostileTolerance : kFriendlyTolerance;
  const bool planning = m_Actor.m_Queue.IsPlanningOrders();

  // The eye ray, and for the player's own side the extra points of a target
  // whose head is hidden.
  const auto castSight = [&](const Vec3& from, const Vec3& to) -> std::uint8_t {
    ++table.rays;
    bool hit = RayBlocked(from, to, kSightFlags);
    // Computer sides judge by the head alone; the player's own side also
    // looks for the top of a lying body and, for an enemy, its hands.
    if (hit && !senses::IsCountedSide(m_Actor.SideIndex)) {
      Vec3 extra[3];
      int count = 0;
      if (target->CurrentPose == 0 || target->IsIncapacitated()) {
        const BoundBox& box = target->m_Bounds;
        extra[count++] =
            target->m_Position + Vec3((box.min.x + box.max.x) * 0.5f, box.max.y, (box.min.z + box.max.z) * 0.5f);
      }
      if (AttitudeOf(senses::LocalSide(), target->SideIndex) == atHostile) {
        target->GetRightHandPosition(extra[count++]);
        target->GetLeftHandPosition(extra[count++]);
      }
      for (int i = 0; i < count && hit; ++i) {
        ++table.rays;
        hit = RayBlocked(from, extra[i], kSightFlags);
      }
    }
    return hit ? 1 : 0;
  };

  // A noticing look at a target outside the view cone answers no whatever
  // the ray says: the ray waits, for the same end points, until a question
  // needs it. Its answer and the cone's are left as a look with a clear line
  // would have left them.
  const bool mayWait = !muzzle && noticing && !blockedOut && !poseTest;
  bool coneEarly = false;  // the cone was tested before the ray, for this look
  // During planning the stored answer stands even when the end points have moved.
  if (planning || (Near(eye, cachedEye, tol) && Near(head, cachedTarget, tol))) {
    ++table.cacheHits;
    if (result == kSightNotCast && mayWait && !planning) {
      coneEarly = true;
      // inCone holds for one yaw: the cone is tested again only after the actor has turned or the
      // stored yaw was voided.
      if (r->yaw != m_Actor.m_Angles.y) {
        r->yaw = m_Actor.m_Angles.y;
        r->inCone = IsInViewCone(target->m_Position) ? 1 : 0;
      }
      if (!r->inCone) {
        blocked = false;
        return false;
      }
    }
  } else {
    // The points are stored before the ray is cast, so a later look can settle a postponed ray for
    // the same points. The yaw is voided because the cone answer belonged to the old ones.
    cachedEye = eye;
    cachedTarget = head;
    r->yaw = kSightStale;
    if (mayWait) {
      coneEarly = true;
      r->yaw = m_Actor.m_Angles.y;
      r->inCone = IsInViewCone(target->m_Position) ? 1 : 0;
      if (!r->inCone) {
        result = kSightNotCast;
        blocked = false;
        r->smokeEffect = r->smokePuff = -1;
        return false;
      }
    }
    result = castSight(eye, head);
  }
  // Cast between the stored points rather than the current ones, so the result belongs to the
  // points kept in the record.
  if (result == kSightNotCast) result = castSight(cachedEye, cachedTarget);
  if (!result && poseTest) {
    m_Actor.UpdateBounds();
    // result refers into the record, so a pose without room is stored as blocked for these end
    // points.
    if (!m_Actor.CanStandAt(m_Actor.m_Position)) result = 1;
  }
  if (result) {
    blocked = true;
    r->smokeEffect = r->smokePuff = -1;
    return false;
  }

  // Smoke hides a target from the eyes but does not count for a look from the weapon.
  if (!fromWeapon && !SmokeClear(eye, head, &r->smokeEffect, &r->smokePuff)) {
    // The cone is tested again once the smoke clears.
    if (coneEarly) r->yaw = kSightStale;
    blocked = true;
    return false;
  }
  if (r->yaw != m_Actor.m_Angles.y && !planning) {
    r->yaw = m_Actor.m_Angles.y;
    r->inCone = IsInViewCone(target->m_Position) ? 1 : 0;
  }
  // Outside the cone a plain question still goes on to a yes; a noticing or planning one ends
  // here.
  if (!r->inCone) {
    blocked = false;
    if (noticing || planning) return false;
  }
  const bool unspotted = UpdateSpottedByFor(*target, &m_Actor, &r->spot);
  r->smokeEffect = r->smokePuff = -1;
  blocked = false;
  return !(noticing && unspotted);
}

// Puts the body into the pose for the length of the checks and then back, since muzzle and head
// are read from the posed model. Pose 3 has animation states of its own but counts as pose 2 in
// CurrentPose.
bool ActorPerception::HasLineOfFireFromPose(int pose, ZMonster* target, int handsType, bool poseTest) {
  if (!target) return false;
  // Lying is refused when the actor is more than 3.0 above the target: 5.0 against 1.5 gives 3.5
  // and no line of fire.
  if (pose == 0 && m_Actor.m_Position.y - target->m_Position.y > 3.0f) return false;
  static const int kStates[4][3] = {
      {FindAnimState("SHOOT_LAY"), FindAnimState("AIMING_LAY"), FindAnimState("IDLE_LAY")},
      {FindAnimState("SHOOT_SIT"), FindAnimState("AIMING_SIT"), FindAnimState("IDLE_SIT")},
      {FindAnimState("SHOOT_STAND"), FindAnimState("AIMING_STAND"), FindAnimState("IDLE_STAND")},
      {FindAnimState("RSHOOT_STAND"), FindAnimState("RAIMING_STAND"), FindAnimState("IDLE_STAND")},
  };
  const int savedPose = m_Actor.CurrentPose;
  const int row = pose >= 0 && pose <= 3 ? pose : 2;
  m_Actor.CurrentPose = row == 3 ? 2 : row;
  if (SceneModel* body = m_Actor.BodyModel(); body && body->IsSkinned())
    PoseBodyForStates(m_Actor, kStates[row], 3, handsType);
  bool r = HasLineOfFire(target, false, poseTest);
  if (r) r = CanSee(target, false);
  ::CanDeployBipod(m_Actor);
  // Goes back before the body is posed again, because StandIdle poses by it.
  m_Actor.CurrentPose = savedPose;
  // Posed again from its current animation; nothing playing yet, its pose's idle state.
  if (SceneModel* body = m_Actor.BodyModel(); body && body->IsSkinned() && !ReapplyBodyPose(m_Actor))
    m_Actor.StandIdle();
  return r;
}

// Returns how many of the three poses give a line of fire and marks them in poses: lying and
// standing clear give {1, 0, 1} and 2. Without poses a yes for the current pose is enough and
// returns 1 at once, leaving raised unwritten.
int ActorPerception::LineOfFireByPose(ZMonster* target, bool needCone, std::uint8_t* poses, std::uint8_t* raised) {
  std::uint8_t bytes[3] = {};
  const int current = PoseSlot(m_Actor.CurrentPose);
  if (!m_Actor.InHandsModel) {
    const bool r = CanSee(target, needCone);
    bytes[current] = r ? 1 : 0;
    if (poses) std::memcpy(poses, bytes, 3);
    if (raised) *raised = bytes[2];
    return r ? 1 : 0;
  }
  if (!target || (needCone && !IsInViewCone(target->m_Position))) return 0;
  const int hands = m_Actor.GetHandsType();
  int count = 0;
  bool currentTried = false;
  if (!poses) {
    if (HasLineOfFireFromPose(current, target, hands, false)) return 1;
    currentTried = true;
  }
  for (int p = 0; p < 3; ++p) {
    if (currentTried && p == current) continue;
    // Only a pose the actor would have to change into is tested for room.
    if (HasLineOfFireFromPose(p, target, hands, p != current)) {
      bytes[p] = 1;
      ++count;
    }
  }
  // The raised pose is tried only when plain standing worked.
  if (raised) *raised = bytes[2] ? (HasLineOfFireFromPose(3, target, hands, current != 2) ? 1 : 0) : 0;
  if (poses) std::memcpy(poses, bytes, 3);
  return count;
}

// Goes by the attitude of the actor's own side, where ActorSeesEnemy and UpdateSeenEnemies go by
// the local side's.
bool ActorPerception::SeesNoEnemy() {
  bool none = true;
  ForEachActor([&](ZMonster* m) {
    if (!none || m == &m_Actor || AttitudeOf(m_Actor.SideIndex, m->SideIndex) != atHostile) return;
    if (CanSee(m, true)) none = false;
  });
  return none;
}

bool ActorAim::IsAimedAt(const Vec3& point, bool needAiming) const {
  if (needAiming && !IsAimingPoint) return false;
  const float a = AngleAtVertex(m_AimPoint, m_Actor.m_Position, point);
  // The limits are 5 degrees for Snap, 3 for Rough, 2 for Aimed and 1 for any other kind; an angle
  // equal to the limit passes.
  float limit = 0.0174533f;
  switch (CursorAimingType) {
    case WeaponAim::Snap:
      limit = 0.0872665f;
      break;
    case WeaponAim::Rough:
      limit = 0.0523599f;
      break;
    case WeaponAim::Aimed:
      limit = 0.0349066f;
      break;
    default:
      break;
  }
  return a <= limit;
}

// Keeps the list of enemies in view and returns one newcomer per call, or null. The first call
// fills the list silently, so enemies already in view are not reported as new.
ZMonster* ActorPerception::UpdateSeenEnemies() {
  const int local = senses::LocalSide();
  SeenEnemyList& list = m_SeenEnemies;
  if (list.count == 0) {
    ForEachActor([&](ZMonster* m) {
      if (m != &m_Actor && AttitudeOf(local, m->SideIndex) == atHostile && CanSee(m, true)) list.Add(m, 0);
    });
    // A null entry keeps the count above 0 even with no enemy in view, and ageing does not remove
    // it, so the first-time branch is not taken again until the list is cleared.
    list.Add(nullptr, 0);
    return nullptr;
  }
  ZMonster* fresh = nullptr;
  ForEachActor([&](ZMonster* m) {
    if (fresh || m == &m_Actor || AttitudeOf(local, m->SideIndex) != atHostile || !CanSee(m, true)) return;
    const int i = list.Find(m);
    if (i >= 0) {
      list.items[i].timer = 1.0f;
    } else {
      list.Add(m, 1.0f);
      fresh = m;
    }
  });
  if (fresh) return fresh;
  const float step = SenseNeighbours().FrameGameStep();
  for (int i = 0; i < list.count;) {
    SeenEnemy& e = list.items[i];
    if (e.actor && e.timer != 1.0f) {
      e.timer -= step;
      // An unseen enemy's timer runs from 0 down past -1. With a step of 0.25 the fifth miss makes
      // -1.25 and removes it, and a later sighting reports it as new. A step of 0 ages nothing.
      if (e.timer < -1.0f) {
        list.RemoveAt(i);
        // i stays put: RemoveAt has moved the next entry into this place.
        continue;
      }
    } else {
      e.timer = 0;
    }
    ++i;
  }
  return nullptr;
}

void ActorPerception::SetSeenByPlayer(int side, bool seen) {
  if (side < 0 || side >= kSides) return;
  // In an unrecorded single-player game flag and visibility are set directly, with no check for a
  // change; otherwise only a change goes out, as a message.
  if (!IsMultiplayerGame() && !IsRecordingGame()) {
    SeenBySide[side] = seen ? 1 : 0;
    m_Actor.SetVisible(seen);
    return;
  }
  if ((SeenBySide[side] != 0) == seen) return;
  SeenBySide[side] = seen ? 1 : 0;
  std::uint8_t payload[5];
  const std::int32_t id = m_Actor.GUMID;
  std::memcpy(payload, &id, 4);
  payload[4] = seen ? 1 : 0;
  SendActorCommand(side, 2, payload, int(sizeof payload));
}

// ---- the seen enemies list ----

void SeenEnemyList::Clear() {
  delete[] items;
  items = nullptr;
  count = capacity = 0;
}

void SeenEnemyList::Add(ZMonster* actor, float timer) {
  // Room grows 8, 16, 32. Growing moves the entries, so pointers into items do not outlive it.
  // Duplicates are not checked here; UpdateSeenEnemies calls Find first.
  if (count == capacity) {
    const int grown = capacity ? capacity * 2 : 8;
    SeenEnemy* bigger = new SeenEnemy[std::size_t(grown)];
    for (int i = 0; i < count; ++i) bigger[i] = items[i];
    delete[] items;
    items = bigger;
    capacity = grown;
  }
  items[count++] = {actor, timer};
}

void SeenEnemyList::RemoveAt(int index) {
  if (index < 0 || index >= count) return;
  for (int i = index + 1; i < count; ++i) items[i - 1] = items[i];
  --count;
}

int SeenEnemyList::Find(const ZMonster* actor) const {
  for (int i = 0; i < count; ++i)
    if (items[i].actor == actor) return i;
  return -1;
}
