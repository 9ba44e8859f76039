// Firing: the fire order's chain (turn, raise, aim, rounds), the dispatcher's
// handlers of holding, aiming, raising and firing, and each round's shot:
// whether it hits, where it flies, what it meets, and the bullet that
// carries it there.
#include "Monster/actions/Shots.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimExecutor.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/ShotEffects.h"
#include "Monster/actions/ShotRules.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "models/SceneModel.h"
#include "rules/GameComplexity.h"

namespace {

// Animation states.
constexpr int kAimingStates[3] = {4, 3, 2};  // AIMING_LAY, _SIT, _STAND
constexpr int kRaimingStand = 80, kRshootStand = 88;
// The trace of a round: level, scenery and actors.
constexpr std::uint32_t kShotFlags = 0x1049F;

// Unlike PoseIndex, a negative pose reads as lying here.
int ClampedPoseRow(const ZMonster& a) { return std::clamp(a.CurrentPose, 0, 2); }

int AimKindOf(const ZMonster& a) {
  return a.m_Aim.m_AimKind > 0 ? a.m_Aim.m_AimKind : std::max(1, a.m_Aim.CursorAimingType);
}

RoundRecord g_lastRound;

}  // namespace

const RoundRecord& LastRound() { return g_lastRound; }

int GraceKillsLeft = 0;

// ---- the fire order ----

int CountRounds(const ZMonster& a, int fireMode, int rounds, bool rifleGrenade) {
  if (rifleGrenade) return 1;
  const WeaponInfo* w = GetHeldWeaponInfo(a);
  switch (fireMode) {
    case fkCutOff: {
      const int cut = w && w->CutOff > 0 ? w->CutOff : 3;
      return std::min(cut, rounds);
    }
    case fkShortBurst:
      return std::min(int(5 - 3 * RandomFloat()), rounds);
    case fkAutomatic: {
      if (IsBotSide(a.SideIndex)) return std::min(rounds, 10);
      const int L = a.m_Aim.m_BurstRecord.MyFTBurstLen;
      if (L <= 0) return rounds;
      const int s = L < rounds ? int((0.2f - 0.0019f * float(a.SkillInfo.Get(skExperience))) * float(L) + 1) : 0;
      const int n = L - s + (s > 0 ? RandomInt(2 * s) : 0);
      return std::clamp(n, 1, std::max(1, rounds));
    }
    default:
      return 1;
  }
}

void ActionQueueState::FireAt(ZMonster* target, const Vec3& given, bool replace, bool rifleGrenade, bool repeat) {
  if (replace) {
    QueuedAction** link = &Actions;
    // The running head stays; queued aims, rounds and raises go.
    if (*link) link = &(*link)->next;
    while (QueuedAction* n = *link) {
      if (n->WType == akAim || n->WType == akShot || n->WType == akPrepareFire || n->WType == 28) {
        *link = n->next;
        DestroyQueuedAction(n, true);
      } else {
        link = &n->next;
      }
    }
  }
  Item* held = m_Actor.BodyInfo.GetItemInHands();
  const int rounds = held ? held->GetRounds() : 0;
  const int savedAim = m_Actor.m_Aim.CursorAimingType;
  if (rifleGrenade) m_Actor.m_Aim.CursorAimingType = 1;
  const WeaponInfo* w = GetHeldWeaponInfo(m_Actor);
  if (w && w->Class == wcMachinegun && GetQueuedEndPose() == 2) m_Actor.m_Aim.CursorAimingType = 1;
  const int fireMode = m_Actor.m_Aim.CursorBurstType;
  if (fireMode != fkSingle) repeat = false;
  const int n = CountRounds(m_Actor, fireMode, rounds, rifleGrenade);
  Vec3 point = given;
  bool absolute = !target || (!replace && !m_Actor.m_Perception.CanSee(target, false));
  if (!absolute) {
    if (m_Actor.m_Aim.CursorAimingType != 3 && m_Actor.m_Aim.CursorAimingType != 4) {
      Vec3 muzzle;
      if (!m_Actor.m_Aim.GetMuzzlePosition(muzzle, false)) m_Actor.GetHeadPosition(muzzle);
      target->m_Aim.TraceShot(point, muzzle, false, true);
    }
    point = point - target->m_Position;
  }
  // The rounds, in firing order.
  QueuedAction* first = nullptr;
  QueuedAction** tail = &first;
  for (int i = 0; i < n; ++i) {
    QueuedAction* r = NewQueuedAction(akShot);
    if (!r) break;
    r->Options = target ? ActionWord::Actor(target) : ActionWord();
    r->Options1 = fireMode | (m_Actor.m_Aim.CursorAimingType == 1 ? 0x10000 : 0) | (rifleGrenade ? 0x1000000 : 0) |
                  (i == 0 ? 0x100 : 0);
    r->Destination = r->Origin = point;
    SetActionDuration(&m_Actor, r);
    *tail = r;
    tail = &r->next;
  }
  QueuedAction* aim = NewQueuedAction(akAim);
  if (!aim) {
    FreeActionList(&first);
    m_Actor.m_Aim.CursorAimingType = savedAim;
    return;
  }
  auto* order = NewPayload<AimOrder>();
  if (order) {
    order->Absolute = absolute ? 1 : 0;
    order->AimKind = m_Actor.m_Aim.CursorAimingType;
    order->Target = target ? ActionWord::Actor(target) : ActionWord();
    order->Point = point;
    order->Repeat = repeat ? 1 : 0;
    aim->Options = OwnedWord(order);
  }
  aim->Destination = point;
  aim->Origin = m_Actor.m_Position;
  aim->next = first;
  const Vec3 worldPoint = absolute ? point : point + target->m_Position;
  const int want = m_Actor.m_Aim.CursorAimingType;
  const int have = m_Actor.m_Aim.m_AimKind;
  const bool matches = have >= std::max(1, want) && have <= 4 && want >= 1 && want <= 4;
  if (matches && m_Actor.m_Aim.IsAimedAt(worldPoint, true)) {
    aim->Time = aim->InitTime = 0.05f;
  } else {
    SetActionDuration(&m_Actor, aim);
    if (matches && m_Actor.m_Aim.IsAimedAt(worldPoint, false)) {
      aim->Time *= 0.5f;
    } else if (m_Actor.m_CurWalkType == 6 || m_Actor.m_CurWalkType == 7) {
      aim->Time *= 0.7f;
    }
    aim->InitTime = aim->Time;
  }
  QueuedAction* chain = aim;
  if (!matches) chain = MakePrepareFireAction(m_Actor.m_Position, worldPoint, want, aim);
  QueuedAction* turn = MakeTurnAction(worldPoint, 0, replace);
  if (turn) {
    if (matches) turn->Options1 = -1;
    turn->next = chain;
    chain = turn;
  }
  if (replace) {
    InsertActions(chain);
  } else {
    QueueActions(chain);
  }
  RaiseFireTutorialEvents(m_Actor, fireMode, m_Actor.m_Aim.CursorAimingType, false);
  m_Actor.m_Aim.CursorAimingType = savedAim;
}

// ---- one round ----

ZMonster* ActorOfModel(CollisionObject* model) {
  auto* scene = dynamic_cast<SceneModel*>(model);
  for (SceneModel* s = scene; s; s = s->parent)
    if (auto* a = dynamic_cast<ZMonster*>(s->owner)) return a;
  return nullptr;
}

bool LineOfFireTrace(ZMonster& a, const Vec3& from, const Vec3& to, LineHit& out) {
  out = LineHit{};
  Vec3 dir = to - from;
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  dir = dir / length;
  float best = length;
  if (CollisionWorld* world = CurrentCollisionWorld(); world && world->HasCollision()) {
    // The shooter's own body and gun never stop its round.
    Vec3 start = from;
    for (int pass = 0; pass < 4; ++pass) {
      SegmentHit hit;
      // Clipped to the level first: a line that leaves the level's grid
      // (every 300 m shot line does) would otherwise meet nothing at all.
      Vec3 clippedFrom = start, end = to;
      if (!world->TestSegment(clippedFrom, end, kShotFlags, 0xFFFFFFFFu, hit) || hit.m_T >= 1.0f) break;
      ZMonster* owner = hit.m_Model ? ActorOfModel(hit.m_Model) : nullptr;
      if (owner == &a) {
        start = hit.m_Point + dir * 0.05f;
        continue;
      }
      out.hit = true;
      out.point = hit.m_Point;
      out.normal = hit.m_Normal;
      out.distance = best = Vec3Distance(hit.m_Point, from);
      out.triangle = hit.m_Tri;
      out.actor = owner;
      out.objectHit = owner == nullptr;
      break;
    }
  }
  // Actors are not in the level's grid: the nearest body the line meets
  // before the level stops it.
  ZMonster* nearest = nullptr;
  float nearestAt = best;
  for (int i = 0; i < LiveActorCount(); ++i) {
    ZMonster* m = LiveActor(i);
    if (!m || m == &a || !m->m_Model) continue;
    const Vec3 off = m->m_Position - from;
    const float along = off.x * dir.x + off.y * dir.y + off.z * dir.z;
    if (along < -2 || along > nearestAt + 2) continue;
    const Vec3 side = off - dir * along;
    if (side.x * side.x + side.y * side.y + side.z * side.z > 4) continue;
    float d = 0;
    if (RayHitsModel(m->m_Model, from, dir, &d) && d >= 0 && d < nearestAt) {
      nearestAt = d;
      nearest = m;
    }
  }
  if (nearest) {
    out.hit = true;
    out.point = from + dir * nearestAt;
    out.normal = dir * -1.0f;
    out.distance = nearestAt;
    out.objectHit = false;
    out.triangle = nullptr;
    out.actor = nearest;
  }
  return out.hit;
}

float MisfireChance(const Item& weapon) {
  const WeaponInfo* w = weapon.WeaponInfoOf();
  const WeaponData* data = weapon.Weapon();
  if (!w || !data) return 0;
  const float c = 0.95f - weapon.GetConditionRatio();
  if (c < 0) return 0;
  const Item* clip = data->Clip;
  const float m = w->MisfireProb;
  return (1.1f - 0.1f * (clip ? clip->GetConditionRatio() : 0.0f)) * (m + (1 - m) * c * c * c);
}

float ShotSpeedFactor(const Item& weapon) {
  const WeaponInfo* w = weapon.WeaponInfoOf();
  if (!w || !weapon.Weapon()) return 1;
  // A silencer slows, heat past half the capacity slows more.
  float speed = w->SpeedModifier > 0 ? w->SpeedModifier : 1.0f;
  if (weapon.FindAddon(apSilencer)) speed *= 0.85f;
  if (w->HeatCapacity > 0) {
    const float d = weapon.Weapon()->Heat / w->HeatCapacity;
    if (d > 0.5f) {
      const float e = std::max(0.0f, 1 - (d - 0.8f) * 0.8333333f);
      speed *= e * e * 0.7f + 0.3f;
    }
  }
  return speed;
}

bool ComputeRound(ZMonster& a, ZMonster* target, const Vec3& point, int flags, RoundRecord& out) {
  out = RoundRecord{};
  const bool grenade = (flags & 0x1000000) != 0;
  if (grenade || !CanFire(a, false)) return false;
  Item* weapon = a.BodyInfo.GetItemInHands();
  // A misfire: the player's worn weapons jam.
  if (!IsMultiplayerGame() && a.IsOnLocalSide() && ComplexityFlags[0] == 0) {
    const float b = MisfireChance(*weapon);
    if (RandomFloat() < b) {
      weapon->Weapon()->Jammed = true;
      ActorHooks& h = ActorNeighbours();
      h.PlaySoundAt("weapon\\dryfire.wav", a.m_Position, 15.0f, 5.0f, 0, &a);
      h.SayPhrase(&a, "Impossible to perform ");
      // The rest of the burst goes.
      if (QueuedAction* head = a.m_Queue.Actions) {
        while (QueuedAction* n = head->next) {
          if (n->WType != akShot && n->WType != akAim) break;
          head->next = n->next;
          DestroyQueuedAction(n, true);
        }
      }
      out.misfire = true;
      if (a.StatsInfo) a.StatsInfo->luck -= LuckBits(b);
      return false;
    }
    out.luck += LuckBits(1 - b);
  }
  out.speedFactor = ShotSpeedFactor(*weapon);
  out.ammo = weapon->GetAmmoDef();
  out.damageKind = GetDamageKind(weapon->This, false);
  Vec3 muzzle;
  if (!a.m_Aim.GetMuzzlePosition(muzzle, false)) a.GetHeadPosition(muzzle);
  out.start = muzzle;
  if ((flags & 0x5) == 0x5) out.planned = RoundRecord::kHit;
  if ((flags & 0xA) == 0xA) out.planned = RoundRecord::kMiss;
  Vec3 dir = point - muzzle;
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(length > 1e-6f)) return false;
  dir = dir / length;
  // Facing: forward and within the pose's vertical limits.
  const float h = a.m_Angles.y;
  static constexpr float kDown[3] = {-0.5f, -0.985f, -0.985f}, kUp[3] = {0.5f, 0.94f, 0.985f};
  const int pose = ClampedPoseRow(a);
  if (Dot(dir, HeadingDirection(h)) <= 0 || dir.y < kDown[pose] || dir.y > kUp[pose]) return false;
  const float range = 300.0f;
  Vec3 end = muzzle + dir * range;
  out.end = end;
  out.distance = range > 100 ? range / 2 : range;
  // A planned miss is led past every body on its line, at most 20 times.
  for (int pass = 0; pass < 20; ++pass) {
    LineHit hit;
    LineOfFireTrace(a, muzzle, end, hit);
    out.actor = nullptr;
    // A sure hit reaches the target through thin cover behind it.
    if ((flags & 0x10) && target && !hit.actor) {
      const float D = Vec3Distance(muzzle, target->m_Position);
      if (!hit.hit || hit.distance > D + 1) {
        hit.hit = true;
        hit.point = muzzle + dir * D;
        hit.normal = dir * -1.0f;
        hit.distance = D;
        hit.objectHit = false;
        hit.triangle = nullptr;
        hit.actor = target;
      }
    }
    if (!hit.hit) {
      out.end = end;
      out.distance = range > 100 ? range / 2 : Vec3Distance(end, muzzle);
      out.objectHit = false;
      out.triangle = nullptr;
      break;
    }
    out.end = hit.point;
    out.normal = hit.normal;
    out.distance = hit.distance;
    out.triangle = hit.triangle;
    out.objectHit = hit.objectHit;
    if (!hit.actor) break;
    if (IsBotSide(a.SideIndex) && senses::AttitudeOf(a.SideIndex, hit.actor->SideIndex) != atHostile) return false;
    out.actor = hit.actor;
    out.bodyPart = hit.actor->GetBodyPartAt(&out.end);
    if (!(flags & 0x8) || pass == 19) break;
    Vec3 past = out.end;
    hit.actor->m_Aim.ComputeShotDirection(past, muzzle, 1.0f);
    Vec3 d2 = past - muzzle;
    const float l2 = std::sqrt(d2.x * d2.x + d2.y * d2.y + d2.z * d2.z);
    if (!(l2 > 1e-6f)) break;
    dir = d2 / l2;
    end = muzzle + dir * range;
    out.actor = nullptr;
    out.end = end;
  }
  ProvokeNearLine(a, out);
  out.luck += RoundLuck(a, out, target);
  return true;
}

void FaceToward(ZMonster& a, const Vec3& point) {
  if (point.x == a.m_Position.x && point.z == a.m_Position.z) return;
  a.SetAngles(a.m_Angles.x, Vec3YawTo(a.m_Position, point), a.m_Angles.z);
}

bool ExecuteShot(ZMonster& a, const Vec3& point, ZMonster* target, int flags) {
  const bool grenade = (flags & 0x1000000) != 0;
  if (a.m_Queue.IsPlanningOrders()) {
    ExpendRound(a, grenade);
    return false;
  }
  if (IsNetworkClient() || IsPlayingBack()) return false;
  RoundRecord round;
  if (!ComputeRound(a, target, point, flags, round)) return false;
  const int pellets = round.ammo && round.ammo->Ammo() ? std::max(1, round.ammo->Ammo()->Pellets) : 1;
  round.report = (flags & 0x100) != 0;
  round.grenade = grenade;
  round.target = target;
  WarnOfLongBurst(a, point);
  ActorNeighbours().FireRound(&a, round, pellets);
  const QueuedAction* next = a.m_Queue.Actions ? a.m_Queue.Actions->next : nullptr;
  ShootEffects(a, round, pellets, (flags & 0x100) != 0, !next || next->WType != akShot, grenade, target);
  ExpendRound(a, grenade);
  // Counted through the statistics: the shot may then count one hit.
  if (a.StatsInfo) {
    a.StatsInfo->CountShot();
    a.StatsInfo->luck += round.luck;
  }
  g_lastRound = round;
  return true;
}

// ---- the dispatcher's handlers ----

namespace {

bool HoldsWeapon(const ZMonster& a) { return GetHeldWeaponInfo(a) != nullptr; }

void PlayIdle(ZMonster& a, QueuedAction& head) {
  head.Time = 0;
  a.PlayAnimState(kPoseIdleStates[ClampedPoseRow(a)]);
}

bool HoldHandler(ZMonster& a, QueuedAction& head, float, bool) {
  const int aim = head.Options.Int();
  if (aim == 1) {
    a.PlayAnimState(asRaimStand);
  } else if (aim >= 2 && aim <= 5) {
    a.PlayAnimState(kPoseAimStates[ClampedPoseRow(a)]);
  } else {
    a.PlayAnimState(kPoseIdleStates[ClampedPoseRow(a)]);
  }
  if (!head.Options1.IsZero()) return head.Time > 0;
  if (head.Time > 0) return true;
  if (!a.IsOnLocalSide()) return true;
  head.Time = 0;
  return false;
}

bool AimHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (!HoldsWeapon(a)) {
    PlayIdle(a, head);
    return true;
  }
  // The burst is planned once, on the first call after the aim's time.
  const bool finished = head.Time <= 0 && head.Options1.IsZero();
  ExecuteAim(a, head, finished, true);
  if (finished) head.Options1 = 1;
  const auto* order = head.Options.AsRecord<AimOrder>();
  const int kind = order ? order->AimKind : AimKindOf(a);
  a.PlayAnimState(kind == 1 ? kRaimingStand : kAimingStates[ClampedPoseRow(a)]);
  return true;
}

bool PrepareFireHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (!HoldsWeapon(a)) {
    PlayIdle(a, head);
    return true;
  }
  const int kind = head.Options.Int();
  if (head.Time > 0) BeginAim(a, kind);
  // The raise is over: the aim behind it turns the shooter at once.
  if (head.Time <= 0 && !IsMultiplayerGame() && head.next && head.next->WType == akAim)
    ExecuteAim(a, *head.next, false, false);
  a.PlayAnimState(kind == 1 ? kRaimingStand : kAimingStates[ClampedPoseRow(a)]);
  return true;
}

bool ShotHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (!HoldsWeapon(a)) {
    PlayIdle(a, head);
    return true;
  }
  const int flags = head.Options1.Int();
  if (IsControlledHere(&a) && (flags & 0x1000000) == 0) {
    const Item* held = a.BodyInfo.GetItemInHands();
    if (held && held->GetRounds() <= 0) {
      if (LogOncePerKey("Out of rounds: the burst ends for actor", a.GUMID))
        ActorNeighbours().SayPhrase(&a, "Out of ammo in weapon ");
      head.Time = 0;
      return true;
    }
  }
  a.PlayAnimState(ClampedPoseRow(a) == 2 && (flags & 0x10000) ? kRshootStand : kPoseShootStates[ClampedPoseRow(a)]);
  if (!(flags & 0x10000000)) {
    ZMonster* target = head.Options.AsActor();
    const Vec3 point = head.Origin;
    FaceToward(a, point);
    ExecuteShot(a, point, target, flags);
    head.Options1 = flags | 0x10000000;
    head.Breakable = 0;
    head.Deletable = 0;
  }
  return true;
}

}  // namespace

void InstallFireHandlers() {
  SetActionKindHandler(akHold, HoldHandler);
  SetActionKindHandler(akAim, AimHandler);
  SetActionKindHandler(akShot, ShotHandler);
  SetActionKindHandler(akPrepareFire, PrepareFireHandler);
}

bool QueueTargetsActor(const ZMonster& a, const ZMonster& target) {
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next) {
    if (n->WType == akShot && n->Options.AsActor() == &target) return true;
    if (n->WType != akAim) continue;
    const auto* order = n->Options.AsRecord<AimOrder>();
    if (order && order->Target.AsActor() == &target) return true;
  }
  return false;
}

int AimKindOfPayload(const QueuedAction* n) {
  const auto* order = n && n->WType == akAim ? n->Options.AsRecord<AimOrder>() : nullptr;
  return order ? order->AimKind : -1;
}

void DecrementEasyStart() {
  if (GraceKillsLeft > 0) --GraceKillsLeft;
}
