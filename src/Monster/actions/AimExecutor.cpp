// The aim executor and burst planning (see AimExecutor.h).
#include "Monster/actions/AimExecutor.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"

namespace {

constexpr int kCamTargetLost = 11;
constexpr float kAimLineReach = 300.0f;

// Null while nobody records. The vector belongs to the caller of RecordPlannedRounds and must
// outlive the recording; PlanBurst appends to it and does not clear it.
std::vector<PlannedRound>* g_plannedRounds = nullptr;

// Only the machine that owns the actor plans its rounds.
bool PlansHere(const ZMonster& a) {
  // A playback plans nothing. In a network game the server also plans for the bot sides, besides
  // its own.
  if (IsPlayingBack()) return false;
  if (!IsMultiplayerGame()) return true;
  const NetworkRole mode = CurrentNetworkRole();
  if (mode != NetworkRole::Client && mode != NetworkRole::Server) return true;
  return a.IsOnLocalSide() || (mode == NetworkRole::Server && IsBotSide(a.SideIndex));
}

Vec3 CentrePositionOf(const ZMonster& t) {
  Vec3 c;
  t.GetCentrePosition(c);
  return c;
}

// The line from the muzzle through the point, 300 units long.
Vec3 Extend(const Vec3& muzzle, Vec3 point, float heading) {
  Vec3 d = point - muzzle;
  // A point closer than 0.5 to the muzzle gives a poor direction, so it is first moved one unit
  // farther out.
  if (Vec3Length(d) < 0.5f) {
    PushPointBeyond(point, muzzle, heading);
    d = point - muzzle;
  }
  const float l = Vec3Length(d);
  return l > 1e-6f ? muzzle + d * (kAimLineReach / l) : point;
}

// Practice a burst brings: shooting, sniping, gunfighting.
struct Practice {
  bool prepared = false;
  float amount[3] = {};
  void Drop() { prepared = false; }
};

Practice PracticeFor(int aimKind) {
  static constexpr float kTable[4][3] = {{0.05f, 0, 0.5f}, {0.5f, 0, 0.2f}, {1.0f, 0, 0}, {0, 1.0f, 0}};
  Practice p;
  // Other aim kinds leave the practice unprepared, which later means that none is paid.
  if (aimKind < 1 || aimKind > 4) return p;
  p.prepared = true;
  for (int i = 0; i < 3; ++i) p.amount[i] = kTable[aimKind - 1][i];
  return p;
}

float ChanceAt(ZMonster& a, Item* weapon, int aimKind, ZMonster* u, float distance, const Vec3& point) {
  float aimTime = 0;
  ActorShooterFacts facts(a);
  if (u) {
    ActorShooterFacts tf(*u);
    return GetHitChance(facts, weapon, aimKind, &tf, distance, 1.0f, aimTime);
  }
  // A point, not a body: the ground's height stands where a light is read
  // (the chance clamps it).
  Vec3 ground;
  DropPointToGround(point, ground);
  return GetHitChance(facts, weapon, aimKind, nullptr, distance, ground.y, aimTime);
}

// Decides the fate of each shot node directly behind the aim before it is fired: where it points,
// its chance, its scatter and whom it meets. The results go into the nodes' Destination, Options
// and Options1, and the recoil drift carries over from one round to the next.
void PlanBurst(ZMonster& a, QueuedAction& head, AimOrder* order, ZMonster* T) {
  Item* weapon = a.BodyInfo.GetItemInHands();
  QueuedAction* first = head.next;
  if (!weapon || !first || first->WType != ActionKind::akShot) return;
  AddWeaponAdoptation(a, weapon, 1);
  Vec3 muzzle;
  if (!a.m_Aim.GetMuzzlePosition(muzzle, false)) a.GetHeadPosition(muzzle);
  Vec3 lastPoint = head.Destination;
  // An absolute order holds a point in the world; otherwise its point is an offset from the
  // target's position. Without an order the head's destination is taken as a world point.
  const bool absolute = !order || order->Absolute;
  const Vec3 orderPoint = order ? order->Point : head.Destination;
  const Vec3 basePoint = absolute || !T ? orderPoint : T->m_Position + orderPoint;
  const int aimKind = int(order ? order->AimKind : AimKindOrSnap(a.m_Aim.m_AimKind));
  Practice practice;
  if (T && senses::AttitudeOf(a.SideIndex, T->SideIndex) == atHostile) {
    a.SkillInfo.Exercise(skExperience, 1.0f);
    practice = PracticeFor(aimKind);
  }
  const WeaponInfo* w = weapon->WeaponInfoOf();
  BurstDrift drift;
  drift.k = RecoilFactor(*weapon, ActorShooterFacts(a), CanDeployBipod(a));
  const float spreadStep = BurstSpreadStep(a.SkillInfo.Get(skShooting));
  // The factor is 1/110, so experience 100 gives 1 and experience 0 gives about 0.09.
  drift.expFactor = float(a.SkillInfo.Get(skExperience) + 10) * 0.009090909f;
  drift.familiarity = GetWeaponAdoptation(a, weapon);
  drift.start = w ? w->BurstHitStart : 0;
  float m = 1.0f;
  BurstScatterMemory scatter;
  const bool lies = a.CurrentPose == 0;
  const float heading = a.m_Angles.y;
  for (QueuedAction* S = first; S && S->WType == ActionKind::akShot; S = S->next) {
    Vec3 point;
    if (S->Destination.x == lastPoint.x && S->Destination.y == lastPoint.y && S->Destination.z == lastPoint.z) {
      point = basePoint;
      if (drift.n >= 2) m = std::min(m + spreadStep, 1.5f);
    } else {
      m = 1.0f;
      if (absolute || !T) {
        point = S->Destination;
      } else {
        const Vec3 off = S->Destination - head.Destination;
        // A shot within one unit of the aim's own offset keeps its offset; one farther off falls
        // back to the aim's.
        point =
            T->m_Position + (off.x * off.x + off.y * off.y + off.z * off.z <= 1 ? S->Destination : head.Destination);
      }
    }
    point = Extend(muzzle, point, heading);
    // A line that misses the target's direction is laid again through the shot's offset from him,
    // and failing that through his centre.
    if (T && !IsPointTowardTarget(a, T, point)) {
      point = T->m_Position + S->Destination;
      if (!IsPointTowardTarget(a, T, point)) point = CentrePositionOf(*T);
      point = Extend(muzzle, point, heading);
    }
    LineHit hit;
    LineOfFireTrace(a, muzzle, point, hit);
    if (!hit.hit && T) {
      T->m_Aim.TraceShot(point, muzzle, false, true);
      point = Extend(muzzle, point, heading);
      LineOfFireTrace(a, muzzle, point, hit);
    }
    int flags = S->Options1.Int();
    PlannedRound planned;
    planned.driftSide = drift.side;
    planned.driftUp = drift.up;
    // With nothing on the line there is no chance to work out: the node keeps the far end of the
    // line and gets neither a hit nor a miss flag.
    if (!hit.hit) {
      S->Destination = S->Origin = point;
    } else {
      lastPoint = point = hit.point;
      const float distance = hit.distance;
      ZMonster* U = hit.actor;
      float p = ChanceAt(a, weapon, aimKind, U, distance, point) * m;
      if (!std::isfinite(p)) p = 0.05f;
      bool capped = false;
      // While grace kills are left, the player's men have double the chance, and a shot that would
      // meet one of them is pinned at 5% and skips the limits below.
      if (GraceKillsLeft >= 1) {
        if (a.IsOnLocalSide()) {
          p *= 2;
        } else if (U && U->IsOnLocalSide()) {
          p = 0.05f;
          practice.Drop();
          capped = true;
        }
      }
      if (!capped) {
        if (p < 0.05f) {
          p = 0.05f;
          practice.Drop();
        }
        p = std::min(p, 1.0f);
        if (p < 0.5f) practice.Drop();
        // Practice shrinks with the chance and compounds over the rounds: 0.75 leaves half, and a
        // second round at 0.75 leaves a quarter. Any round below 0.5 drops it.
        if (practice.prepared)
          for (float& v : practice.amount) v *= (p - 0.5f) * 2;
      }
      const bool sure = p > 0.99f;
      const Point2 offset = BurstScatter(scatter, p, distance, lies);
      // The drift angles become side and height offsets at the distance of the hit: 0.1 rad at 20
      // units is about 2 units.
      const Point2 deviation{std::sin(drift.side) * distance + offset.x, std::sin(drift.up) * distance + offset.y};
      Vec3 dir;
      ComputeShotDirection(dir, muzzle, point, deviation);
      S->Destination = S->Origin = point;
      // The line runs on past the aimed point, so a round that slips by its mark can still meet
      // something behind it.
      Vec3 impact = point + dir * 20.0f;
      LineHit second;
      LineOfFireTrace(a, muzzle, impact, second);
      if (second.hit) impact = second.point;
      ZMonster* X = second.hit ? second.actor : nullptr;
      // A sure round that met no actor is given to the target, unless something stopped it before
      // or just behind him. With the target at 10, a stop at 9 stays a miss and a stop at 12
      // becomes a hit, with the impact moved back to distance 10.
      if (!X && sure && T) {
        const float D = Vec3Distance(T->m_Position, muzzle);
        if (!second.hit || second.distance > D + 1) {
          const Vec3 to = impact - muzzle;
          const float l = Vec3Length(to);
          if (l > 1e-6f) impact = muzzle + to * (D / l);
          X = T;
        }
      }
      if (X) {
        S->Options = ActionWord::Actor(X);
        flags |= kShotPlannedHit | (sure ? kShotSure : 0);
      } else {
        flags |= kShotPlannedMiss;
        // Paid at the first planned miss and then dropped, so a burst pays at most once here; a
        // repeating order pays nothing.
        if (practice.prepared && (!order || !order->Repeat)) {
          a.SkillInfo.Exercise(skShooting, practice.amount[0]);
          a.SkillInfo.Exercise(skSniping, practice.amount[1]);
          a.SkillInfo.Exercise(skGunfighting, practice.amount[2]);
          practice.Drop();
        }
      }
      S->Options1 = flags;
      planned.metSomething = true;
      planned.distance = distance;
      planned.chance = p;
      planned.offset = offset;
      planned.hit = X != nullptr;
      planned.sure = sure;
      planned.actor = X;
      planned.impact = impact;
    }
    planned.point = point;
    if (g_plannedRounds) g_plannedRounds->push_back(planned);
    // Advancing after the round is recorded keeps the stored drift equal to the one it was planned
    // with.
    drift.Advance();
  }
  // Each round sweeps from its own point toward the next one's.
  for (QueuedAction* S = first; S && S->WType == ActionKind::akShot; S = S->next) {
    // This needs a pass of its own because a node's next point is final only after the loop above.
    // Points A, B, C become A to B, B to C and C to C.
    S->Origin = S->Destination;
    if (S->next && S->next->WType == ActionKind::akShot) S->Destination = S->next->Destination;
  }
  if (order) {
    order->Point = head.Destination;
    // FireAt below takes this point, so the offset is turned into a world position first.
    if (T && !order->Absolute) order->Point = T->m_Position + head.Destination;
  }
  if (order && order->Repeat && CanFire(a, false))
    a.m_Queue.FireAt(T, order->Point, false, (first->Options1.Int() & kShotRifleGrenade) != 0, true);
}

}  // namespace

void RecordPlannedRounds(std::vector<PlannedRound>* record) { g_plannedRounds = record; }

float RecoilFactor(const Item& weapon, const ShooterFacts& shooter, bool bipod) {
  const WeaponInfo* w = weapon.WeaponInfoOf();
  float k = w ? GetPostureFactor(*w, shooter) : 1.0f;
  // One attachment counts, the bipod before the others: a posture factor of 0.8 becomes 0.2 with
  // it, whatever else is mounted.
  if (bipod) {
    k *= 0.25f;
  } else if (weapon.FindAddon(apILauncher)) {
    k *= 0.7f;
  } else if (weapon.FindAddon(apBayonet)) {
    k *= 0.9f;
  }
  return k;
}

void BurstDrift::Advance() {
  ++n;
  // Rounds before the weapon's start count leave the drift as it is and draw no random numbers.
  if (n < start) return;
  const float r = (familiarity + expFactor) * 0.45454544f;
  const float q = r * 0.5f + 0.2f;
  const float u1 = RandomFloat();
  const float u2 = RandomFloat();
  // Part of the drift is recentred, then 6 degrees sideways and 4 degrees upward, times k, are
  // taken off. The kick below adds the same angles back, varied at random.
  side = side - u1 * q * side - k * 0.104719765f;
  up = up - u2 * q * up - k * 0.06981317f;
  const int j = n - start;
  // Control builds up over the first drifting rounds: with r = 0.5, c is 0.25, then 0.375, then
  // 0.5. The higher c is, the less the kick varies.
  const float c = j >= 2 ? r : ((1 - r) * float(j) + 1) / ((1 - r) * 2 + 1) * r;
  const float wgt = 1 - c;
  const float u3 = RandomFloat();
  const float u4 = RandomFloat();
  side += ((u3 - 0.6f) * wgt + 1) * 0.6f * k * 0.17453294f;
  up += ((u4 - 0.6f) * wgt + 1) * 0.4f * k * 0.17453294f;
  // A drift past its limit lands at random between 80% and 100% of it, so that long bursts do not
  // stick to one edge.
  if (side > MaxSide()) {
    side = (1 - RandomFloat() * 0.2f) * MaxSide();
  } else if (side < -MaxSide()) {
    side = -(1 - RandomFloat() * 0.2f) * MaxSide();
  }
  if (up > MaxUp()) {
    up = (1 - RandomFloat() * 0.2f) * MaxUp();
  } else if (up < -MaxUp()) {
    up = -(1 - RandomFloat() * 0.2f) * MaxUp();
  }
}

bool IsPointTowardTarget(const ZMonster& a, const ZMonster* t, const Vec3& point) {
  if (!t) return true;
  // At arm's length the angle says little, so every point counts as being on him.
  if (Vec3Length(t->m_Position - a.m_Position) <= 1.5f) return true;
  // Toward his body, not his feet: close up a point on his chest or head
  // lies well above the line to his feet, and is still on him.
  const Vec3 toTarget = CentrePositionOf(*t) - a.m_Position;
  const float lt = Vec3Length(toTarget);
  if (!(lt > 1e-6f)) return true;
  const Vec3 toPoint = point - a.m_Position;
  const float lp = Vec3Length(toPoint);
  if (!(lp > 1e-6f)) return false;
  const float dot = (toTarget.x * toPoint.x + toTarget.y * toPoint.y + toTarget.z * toPoint.z) / (lt * lp);
  // A cosine of 0.98 allows about 11.5 degrees, measured from the shooter's position and not from
  // his muzzle.
  return dot >= 0.98f;
}

void PushPointBeyond(Vec3& point, const Vec3& origin, float heading) {
  const Vec3 d = point - origin;
  const float l = Vec3Length(d);
  // On the origin there is no line: the heading gives one.
  const Vec3 u = l > 1e-6f ? d / l : HeadingDirection(heading);
  point = point + u;
}

// Runs one slice of an aim: it checks that the target is still in view, settles the point to aim
// at, turns the actor, and plans the burst when finished. On the way it may turn an order on a
// target into one on a fixed point, rewriting the shots behind it as well, or free the nodes
// behind the head.
void ExecuteAim(ZMonster& a, QueuedAction& head, bool finished, bool watchTarget) {
  auto* order = head.Options.AsRecord<AimOrder>();
  // Set before the ownership test below clears finished, so machines that do not plan mark the aim
  // as done too.
  if (finished) a.m_Aim.m_AimedInfo = 1;
  ZMonster* T = order ? order->Target.AsActor() : nullptr;
  if (order) {
    if (watchTarget && a.IsOnLocalSide()) {
      const bool visible = T && !T->IsDead() && CanFire(a, false) && a.m_Perception.CanSee(T, false);
      if (visible) {
        order->TargetSeen = 1;
      } else {
        // A repeating order ends once its target is out of view: the aim's time runs out and all
        // nodes behind it are freed.
        if (order->Repeat) {
          order->Repeat = 0;
          head.Time = 0;
          FreeActionList(&head.next);
        }
        ActionHooks& h = GetActionHooks();
        // TargetSeen is cleared with the event, so the loss is reported again only after the
        // target has been seen once more.
        if (order->TargetSeen && T && !T->IsDead() && CanFire(a, false) && !h.AutoCameraHasEvent(kCamTargetLost, &a)) {
          order->TargetSeen = 0;
          h.AutoCameraQueueEvent(0, 0, kCamTargetLost, &a, nullptr, 2.5f, nullptr);
          if (h.AutoCameraFlags(kCamTargetLost) & kAutoCameraPauseFlag) SenseNeighbours().RequestHardPause(true);
        }
      }
    } else {
      order->TargetSeen = 1;
    }
  }
  if (!PlansHere(a)) finished = false;
  const bool absolute = !order || order->Absolute;
  const int aimKind = int(order ? order->AimKind : AimKindOrSnap(a.m_Aim.m_AimKind));
  Vec3 point;
  if (!T || absolute) {
    point = head.Destination;
    // The fixed point no longer lies toward the target: aim and shots move to his present centre
    // and stop naming him.
    if (T && !IsPointTowardTarget(a, T, point)) {
      point = CentrePositionOf(*T);
      head.Destination = point;
      if (order) {
        order->Absolute = 1;
        order->Point = point;
        order->Target = ActionWord();
      }
      for (QueuedAction* n = head.next; n && n->WType == ActionKind::akShot; n = n->next) {
        n->Destination = point;
        n->Options = ActionWord();
      }
      T = nullptr;
    }
    FaceToward(a, point);
  } else {
    // Aim kinds 3 and 4 keep the chosen offset on the body; the others go for the centre.
    point = aimKind == 3 || aimKind == 4 ? T->m_Position + head.Destination : CentrePositionOf(*T);
    if (a.m_Perception.CanSee(T, false)) {
      if (!IsPointTowardTarget(a, T, point)) {
        point = CentrePositionOf(*T);
        // The order stays relative here, so head and shots store the offset from the target and
        // follow him as he moves.
        head.Destination = point - T->m_Position;
        for (QueuedAction* n = head.next; n && n->WType == ActionKind::akShot; n = n->next)
          n->Destination = point - T->m_Position;
      }
      FaceToward(a, T->m_Position);
    } else {
      const Vec3 p0 = point;
      Vec3 muzzle;
      if (!a.m_Aim.GetMuzzlePosition(muzzle, false)) a.GetHeadPosition(muzzle);
      // An unseen target is not followed: the actor aims straight ahead along his heading, and p0
      // keeps the followed point for the comparison below.
      point = muzzle + HeadingDirection(a.m_Angles.y) * kAimLineReach;
      if (!IsPointTowardTarget(a, T, point)) {
        point = CentrePositionOf(*T);
        head.Destination = point - T->m_Position;
        for (QueuedAction* n = head.next; n && n->WType == ActionKind::akShot; n = n->next)
          n->Destination = point - T->m_Position;
      }
      FaceToward(a, point);
      // He counts as lost when the aim finishes unseen, or when he is more than 10 degrees off the
      // line ahead.
      if (finished || AngleAtVertex(point, a.m_Position, p0) > 0.17453294f) {
        // The target is lost: the order aims at the point it had.
        QueuedAction* n = head.next;
        while (n && n->WType == ActionKind::akPrepareFire) n = n->next;
        for (; n && n->WType == ActionKind::akShot && n->Options.AsActor() == T; n = n->next) {
          n->Options = ActionWord();
          // Each shot keeps its distance from the aim: on one axis, a shot at 3 behind an aim at 1
          // moves to 102 when the new point is 100. The aim's old destination is needed for this,
          // so it is replaced after the loop.
          n->Destination = n->Destination - head.Destination + point;
          if (order) order->Point = n->Destination;
        }
        head.Destination = point;
        if (order) {
          order->Absolute = 1;
          order->Target = ActionWord();
        }
        T = nullptr;
      }
    }
  }
  a.m_Aim.m_AimPoint = point;
  a.m_Aim.IsAimingPoint = 1;
  a.m_Aim.m_Aiming.targetPoint = point;
  Item* weapon = a.BodyInfo.GetItemInHands();
  // False just for a relative order whose target is gone, which leaves the aim kind as it was.
  if (T || !order || order->Absolute) {
    if (int(a.m_Aim.m_AimKind) != aimKind) BeginAim(a, WeaponAim(aimKind));
    a.m_Aim.m_Aiming.aimKind = aimKind;
    if (T && weapon) {
      float aimTime = 0;
      ActorShooterFacts facts(a), tf(*T);
      GetHitChance(facts, weapon, aimKind, &tf, Vec3Distance(a.m_Position, point), 1.0f, aimTime);
      // The aim can get shorter but not longer, and the share still to run is kept: 1 s left of 2
      // s becomes 0.5 s of 1 s. Time is scaled first because it needs the old InitTime.
      if (std::isfinite(aimTime) && aimTime >= 0 && aimTime < head.InitTime && head.InitTime > 0) {
        head.Time = head.Time * aimTime / head.InitTime;
        head.InitTime = aimTime;
      }
    }
  }
  if (order) a.m_Aim.m_Aiming.direction = order->Extra;
  if (!finished || !(CanFire(a, false))) return;
  if (IsMultiplayerGame() && IsNetworkServer() && !a.IsOnLocalSide() && !IsBotSide(a.SideIndex)) {
    // AnimateActorModel may leave distant idle actors in an old pose. Forcing it with no time
    // added brings the bones up to date before the burst of a remote player's man is traced
    // against them.
    for (int i = 0; i < LiveActorCount(); ++i)
      if (ZMonster* m = LiveActor(i)) AnimateActorModel(*m, 0, 0, true);
  }
  PlanBurst(a, head, order, T);
}
