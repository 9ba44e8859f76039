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
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/HitSpread.h"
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
#include "Monster/actors/SkillInfo.h"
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
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "models/MotionData.h"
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

// The camera event of a hold that spots a new enemy; the state of a calm
// man sitting idle; the behaviour graph's event of an empty weapon.
constexpr int kCamHoldSpotsEnemy = 4, kPanicSit = 157, kAiEventOutOfAmmo = 8;
constexpr int kPrepareLauncherStand = 0, kPrepareLauncherSit = 1;

WeaponAim AimKindOf(const ZMonster& a) {
  return int(a.m_Aim.m_AimKind) > 0 ? a.m_Aim.m_AimKind : AimKindOrSnap(a.m_Aim.CursorAimingType);
}

RoundRecord g_lastRound;

}  // namespace

const RoundRecord& LastRound() { return g_lastRound; }
void ForgetLastRound() { g_lastRound = RoundRecord{}; }

int GraceKillsLeft = 0;

// ---- the fire order ----

int DoubleMagazineCut(const Item* weapon, int rounds, int n) {
  const WeaponData* w = weapon ? weapon->Weapon() : nullptr;
  const ClipInfo* clip = w && w->Clip ? w->Clip->ClipInfoOf() : nullptr;
  if (!clip || (clip->PairedBy < 0 && !clip->ForceDouble)) return -1;
  // The burst stops where the first half runs dry; the flip comes next.
  const int threshold = w->Clip->GetCapacity() / 2 + 1;
  if (rounds >= threshold && rounds - n < threshold) return rounds - threshold + 1;
  return -1;
}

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
      if (n->WType == ActionKind::akAim || n->WType == ActionKind::akShot || n->WType == ActionKind::akPrepareFire ||
          KindNumber(n->WType) == 28) {
        *link = n->next;
        DestroyQueuedAction(n, true);
      } else {
        link = &n->next;
      }
    }
  }
  Item* held = m_Actor.BodyInfo.GetItemInHands();
  const int rounds = held ? held->GetRounds() : 0;
  const WeaponAim savedAim = m_Actor.m_Aim.CursorAimingType;
  if (rifleGrenade) m_Actor.m_Aim.CursorAimingType = WeaponAim::Snap;
  const WeaponInfo* w = GetHeldWeaponInfo(m_Actor);
  if (w && w->Class == wcMachinegun && GetQueuedEndPose() == 2) m_Actor.m_Aim.CursorAimingType = WeaponAim::Snap;
  const int fireMode = m_Actor.m_Aim.CursorBurstType;
  if (fireMode != fkSingle) repeat = false;
  int n = CountRounds(m_Actor, fireMode, rounds, rifleGrenade);
  const int flipAt = rifleGrenade ? -1 : DoubleMagazineCut(held, rounds, n);
  if (flipAt >= 0) n = flipAt;
  Vec3 point = given;
  bool absolute = !target || (!replace && !m_Actor.m_Perception.CanSee(target, false));
  if (!absolute) {
    if (m_Actor.m_Aim.CursorAimingType != WeaponAim::Aimed && m_Actor.m_Aim.CursorAimingType != WeaponAim::Optic) {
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
    QueuedAction* r = NewQueuedAction(ActionKind::akShot);
    if (!r) break;
    r->Options = target ? ActionWord::Actor(target) : ActionWord();
    r->Options1 = fireMode | (m_Actor.m_Aim.CursorAimingType == WeaponAim::Snap ? 0x10000 : 0) |
                  (rifleGrenade ? 0x1000000 : 0) | (i == 0 ? 0x100 : 0);
    r->Destination = r->Origin = point;
    SetActionDuration(&m_Actor, r);
    *tail = r;
    tail = &r->next;
  }
  if (flipAt >= 0) {
    if (QueuedAction* flip = NewQueuedAction(ActionKind::akReload)) {
      flip->Origin = flip->Destination = m_Actor.m_Position;
      SetActionDuration(&m_Actor, flip);
      *tail = flip;
    }
  }
  QueuedAction* aim = NewQueuedAction(ActionKind::akAim);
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
  const int want = int(m_Actor.m_Aim.CursorAimingType);
  const int have = int(m_Actor.m_Aim.m_AimKind);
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
  if (!matches) chain = MakePrepareFireAction(m_Actor.m_Position, worldPoint, WeaponAim(want), aim);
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
  RaiseFireTutorialEvents(m_Actor, fireMode, int(m_Actor.m_Aim.CursorAimingType), false);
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

namespace {

Vec3 UnitOr(const Vec3& v, const Vec3& fallback) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 1e-6f && std::isfinite(l) ? v / l : fallback;
}

// A pellet's direction turned off the line of fire by its load's spread:
// the two axes across the line are its horizontal one (the world x axis
// for a line straight up or down) and the one square to both.
Vec3 SpreadPelletDirection(const Vec3& dir, const AmmoInfo& load) {
  const GaussDraw d = SampleGaussianHit(std::tan(load.Spread2), std::tan(load.Spread1), 0.97f, 1000000.0f);
  Vec3 across = Cross(Vec3(0, 1, 0), dir);
  across = UnitOr(across, Vec3(1, 0, 0));
  const Vec3 up = UnitOr(Cross(dir, across), Vec3(0, 1, 0));
  return UnitOr(dir + across * d.x + up * d.y, dir);
}

// One trace for the flag 0x2: the level alone, no body confirms it.
bool LevelOnlyTrace(const Vec3& from, const Vec3& to, LineHit& out) {
  out = LineHit{};
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !world->HasCollision()) return false;
  Vec3 a = from, b = to;
  SegmentHit hit;
  if (!world->TestSegment(a, b, kShotFlags, 0xFFFFFFFFu, hit) || hit.m_T >= 1.0f) return false;
  out.hit = true;
  out.point = hit.m_Point;
  out.normal = hit.m_Normal;
  out.distance = Vec3Distance(hit.m_Point, from);
  out.triangle = hit.m_Tri;
  out.actor = hit.m_Model ? ActorOfModel(hit.m_Model) : nullptr;
  out.objectHit = out.actor == nullptr;
  return true;
}

// Where one projectile flies and what it meets. False: a bot side's round
// would meet a body not hostile to it.
bool TracePellet(ZMonster& a, ZMonster* target, const Vec3& start, Vec3 dir, float range, int flags, PelletTrace& out) {
  Vec3 end = start + dir * range;
  out = PelletTrace{};
  out.start = start;
  out.end = end;
  out.distance = range > 100 ? range / 2 : range;
  // A planned miss is led past every body on its line, at most 20 times.
  for (int pass = 0; pass < 20; ++pass) {
    LineHit hit;
    if (flags & 0x2)
      LevelOnlyTrace(start, end, hit);
    else
      LineOfFireTrace(a, start, end, hit);
    out.actor = nullptr;
    // A sure hit reaches the target through thin cover behind it.
    if ((flags & 0x10) && target && !hit.actor) {
      const float D = Vec3Distance(start, target->m_Position);
      if (!hit.hit || hit.distance > D + 1) {
        hit.hit = true;
        hit.point = start + dir * D;
        hit.normal = dir * -1.0f;
        hit.distance = D;
        hit.objectHit = false;
        hit.triangle = nullptr;
        hit.actor = target;
      }
    }
    if (!hit.hit) {
      out.end = end;
      out.distance = range > 100 ? range / 2 : Vec3Distance(end, start);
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
    hit.actor->m_Aim.ComputeShotDirection(past, start, 1.0f);
    Vec3 d2 = past - start;
    const float l2 = std::sqrt(d2.x * d2.x + d2.y * d2.y + d2.z * d2.z);
    if (!(l2 > 1e-6f)) break;
    dir = d2 / l2;
    end = start + dir * range;
    out.actor = nullptr;
    out.end = end;
  }
  return true;
}

}  // namespace

void RoundRecord::TakePellet(const PelletTrace& p) {
  start = p.start;
  end = p.end;
  normal = p.normal;
  distance = p.distance;
  actor = p.actor;
  bodyPart = p.bodyPart;
  triangle = p.triangle;
  objectHit = p.objectHit;
}

PelletTrace RoundRecord::Pellet(int i) const {
  if (i >= 0 && i < int(pellets.size())) return pellets[std::size_t(i)];
  PelletTrace p;
  p.start = start;
  p.end = end;
  p.normal = normal;
  p.distance = distance;
  p.actor = actor;
  p.bodyPart = bodyPart;
  p.triangle = triangle;
  p.objectHit = objectHit;
  return p;
}

bool ComputeRound(ZMonster& a, ZMonster* target, const Vec3& point, int flags, RoundRecord& out) {
  out = RoundRecord{};
  const bool grenade = (flags & 0x1000000) != 0;
  Item* weapon = a.BodyInfo.GetItemInHands();
  if (grenade) {
    // The rifle grenade flies from the cup: it needs one loaded there.
    if (!weapon || !IsRifleGrenadeLoaded(a, nullptr)) return false;
  } else if (!CanFire(a, false)) {
    return false;
  }
  // A misfire: the player's worn weapons jam.
  if (!grenade && !IsMultiplayerGame() && a.IsOnLocalSide() && ComplexityFlags[0] == 0) {
    const float b = MisfireChance(*weapon);
    if (RandomFloat() < b) {
      weapon->Weapon()->Jammed = true;
      ActorHooks& h = ActorNeighbours();
      h.PlaySoundAt("weapon\\dryfire.wav", a.m_Position, 15.0f, 5.0f, 0, &a);
      h.SayPhrase(&a, "Impossible to perform ");
      // The rest of the burst goes.
      if (QueuedAction* head = a.m_Queue.Actions) {
        while (QueuedAction* n = head->next) {
          if (n->WType != ActionKind::akShot && n->WType != ActionKind::akAim) break;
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
  if (grenade) {
    const Item* cup = weapon->FindAddon(apILauncher);
    out.speedFactor = 1;
    out.ammo = cup ? cup->GetAmmoDef() : nullptr;
  } else {
    out.speedFactor = ShotSpeedFactor(*weapon);
    out.ammo = weapon->GetAmmoDef();
  }
  out.damageKind = GetDamageKind(weapon->This, false);
  Vec3 muzzle;
  if (!a.m_Aim.GetMuzzlePosition(muzzle, grenade)) a.GetHeadPosition(muzzle);
  if ((flags & 0x5) == 0x5) out.planned = RoundRecord::kHit;
  if ((flags & 0xA) == 0xA) out.planned = RoundRecord::kMiss;
  Vec3 dir = point - muzzle;
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(length > 1e-6f)) return false;
  dir = dir / length;
  const AmmoInfo* load = out.ammo ? out.ammo->Ammo() : nullptr;
  const int count = load ? std::max(1, load->Pellets) : 1;
  const float range = 300.0f;
  // Facing: forward and within the pose's vertical limits.
  static constexpr float kDown[3] = {-0.5f, -0.985f, -0.985f}, kUp[3] = {0.5f, 0.94f, 0.985f};
  const int pose = ClampedPoseRow(a);
  const Vec3 forward = HeadingDirection(a.m_Angles.y);
  out.pellets.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    Vec3 d = dir, start = muzzle;
    if (count > 1) {
      // Each pellet of a load flies its own line, leaving a little ahead.
      d = SpreadPelletDirection(dir, *load);
      start = muzzle + d * (RandomFloat() * 0.05f);
    }
    if (Dot(d, forward) <= 0 || d.y < kDown[pose] || d.y > kUp[pose]) return false;
    if (!TracePellet(a, target, start, d, range, flags, out.pellets[std::size_t(i)])) return false;
  }
  out.TakePellet(out.pellets.front());
  ProvokeNearLine(a, out);
  out.luck += RoundLuck(a, out, target);
  out.chance = RoundChance(a, target);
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
  const int pellets = std::max(1, int(round.pellets.size()));
  round.report = (flags & 0x100) != 0;
  round.grenade = grenade;
  round.target = target;
  WarnOfLongBurst(a, point);
  ActorNeighbours().FireRound(&a, round, pellets);
  const QueuedAction* next = a.m_Queue.Actions ? a.m_Queue.Actions->next : nullptr;
  ShootEffects(a, round, pellets, (flags & 0x100) != 0, !next || next->WType != ActionKind::akShot, grenade, target);
  ExpendRound(a, grenade);
  // Counted through the statistics: the shot may then count one hit.
  if (a.StatsInfo) {
    a.StatsInfo->CountShot();
    a.StatsInfo->luck += round.luck;
  }
  g_lastRound = round;
  return true;
}

// ---- the aimer's upkeep ----

bool ActionQueueState::HasSpareAmmo() const {
  return GetItemHooks().FindActorItem(&m_Actor, [](const Item* i) {
    const int family = i ? i->Family() : -1;
    return (family == ifAmmo || family == ifClip) && i->GetRounds() > 0;
  }) != nullptr;
}

void ActionQueueState::ReturnToAimPoint(Vec3* origin, Vec3* lookAt, WeaponAim aimKind) {
  if (!origin || !lookAt) return;
  // The queue (the hold first) waits while the way back is planned.
  QueuedAction* waiting = Actions;
  Actions = nullptr;
  auto plan = [&](int walkType) {
    MoveTo(*origin, walkType, 0);
    TurnTo(*lookAt, 1, false);
    QueuedAction* p = Actions;
    Actions = nullptr;
    return p;
  };
  auto duration = [](const QueuedAction* list) {
    float t = 0;
    for (; list; list = list->next) t += list->Time == kTimeFromAnimation ? 0.1f : list->Time;
    return t;
  };
  QueuedAction* walk = plan(1);
  const int sideSteps = m_Actor.CurrentPose == 0 ? 5 : 4;
  QueuedAction* side = plan(sideSteps);
  // Side steps unless walking round is much quicker.
  if (duration(walk) * 1.2f > duration(side)) {
    FreeActionList(&walk);
    Actions = side;
  } else {
    FreeActionList(&side);
    Actions = walk;
  }
  if (!IsNotAiming(aimKind)) StartAiming(m_Actor, aimKind);
  QueueActions(waiting);
}

// ---- the dispatcher's handlers ----

namespace {

bool HoldsWeapon(const ZMonster& a) { return GetHeldWeaponInfo(a) != nullptr; }

void PlayIdle(ZMonster& a, QueuedAction& head) {
  head.Time = 0;
  a.PlayAnimState(kPoseIdleStates[ClampedPoseRow(a)]);
}

bool IsAimingHold(int aim) { return aim >= 1 && aim <= 5; }

// An aiming hold of the player's man ends when he spots a new enemy: the
// warning sound, the camera on the enemy for his reaction time.
bool HoldEndsOnNewEnemy(ZMonster& a, QueuedAction& head) {
  ZMonster* enemy = a.m_Perception.UpdateCovers();
  if (!enemy) return false;
  head.Time = 0;
  ActionHooks& h = GetActionHooks();
  h.PlayUi("GUI\\Enemy.WAV");
  h.AutoCameraQueueEvent(0, 0, kCamHoldSpotsEnemy, &a, enemy, a.SkillInfo.GetReactionTime(), nullptr);
  return true;
}

// Holding the weapon up tires the arms: by its weight, fully standing,
// less sitting, not at all lying. True when a man of the player's side is
// left too weak to hold his aim (the hold drops it).
bool ChargeHoldingUp(ZMonster& a, QueuedAction& head, int aim, float gameStep) {
  if (!(gameStep > 0) || ComplexityFlags[5] != 0) return false;
  const float rate = a.SkillInfo.SkillFactor(2 * a.BodyInfo.GetHandsWeight());
  static constexpr float kByPose[3] = {0.0f, 0.4f, 1.0f};
  const float factor = aim == 1 ? 1.0f : kByPose[ClampedPoseRow(a)];
  a.BodyInfo.SetPH(a.BodyInfo.PH - rate * gameStep * factor, false);
  if (!a.IsOnLocalSide() || !(a.BodyInfo.PH < 0.1f * a.BodyInfo.InitPH)) return false;
  head.Options = 0;
  a.m_Aim.m_AimKind = WeaponAim::None;
  return true;
}

bool HoldHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  const WeaponAim aimType = WeaponAimOr(head.Options.Int(), WeaponAim::None);
  const int aim = int(aimType);
  bool dropped = false;
  if (a.m_Path.OnLadderID >= 0) {
    const bool down = a.MotionData && a.MotionData->IndexOf(asClimbDownStand, ActorHandsType(a)) >= 0;
    a.PlayAnimState(down ? asClimbDownStand : asClimbUpStand, nullptr, true);
  } else {
    // Pushed off his place: an aimer goes back to it and aims again; any
    // other hold starts over where he now stands.
    const Vec3 off = a.m_Position - head.Origin;
    const float d2 = off.x * off.x + off.y * off.y + off.z * off.z;
    if (d2 >= 0.0001f && d2 < 4.0f) {
      if (aim != 0 && aim != -1) {
        head.Time += step;
        a.m_Queue.ReturnToAimPoint(&head.Origin, &head.Destination, aimType);
        head.Time -= step;
        return false;
      }
      head.Origin = head.Destination = a.m_Position;
    }
    const int row = ClampedPoseRow(a);
    if (aim == 1) {
      a.PlayAnimState(asRaimStand);
    } else if (aim >= 2 && aim <= 5) {
      a.PlayAnimState(kPoseAimStates[row]);
    } else if (row == 2 && a.IsWounded()) {
      a.PlayAnimState(asIdleWoundedStand);
    } else if (row == 1 && a.m_Identity.SideType == 2) {
      a.PlayAnimState(kPanicSit);
    } else {
      a.PlayAnimState(kPoseIdleStates[row]);
    }
    if (IsAimingHold(aim) && a.IsOnLocalSide() && HoldEndsOnNewEnemy(a, head)) return true;
    if (IsAimingHold(aim)) dropped = ChargeHoldingUp(a, head, aim, step);
  }
  if (!head.Options1.IsZero()) {
    if (head.Time > 0) return true;
    head.Time = 0;
    return false;
  }
  if (head.Time > 0) return true;
  if (!a.IsOnLocalSide()) return true;
  if (dropped) return true;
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
  const WeaponAim kind = order ? order->AimKind : AimKindOf(a);
  a.PlayAnimState(kind == WeaponAim::Snap ? kRaimingStand : kAimingStates[ClampedPoseRow(a)]);
  return true;
}

// A launcher brought up shows unfolded, its round in the tube.
void ShowLauncherReady(ZMonster& a, Item& launcher) {
  if (!launcher.AltMode) launcher.ShowInHands(&a, true);
  const WeaponData* data = launcher.Weapon();
  const ClipData* clip = data && data->Clip ? data->Clip->Clip() : nullptr;
  Item* round = clip ? clip->Ammo : nullptr;
  if (round && round->Grenade && !round->Grenade->Model && a.InHandsModel)
    round->Grenade->AttachModel(round, a.InHandsModel);
}

bool PrepareFireHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (!HoldsWeapon(a)) {
    PlayIdle(a, head);
    return true;
  }
  const WeaponAim kind = WeaponAimOr(head.Options.Int(), WeaponAim::None);
  if (head.Time > 0) BeginAim(a, kind);
  // The raise is over: the aim behind it turns the shooter at once.
  if (head.Time <= 0 && !IsMultiplayerGame()) {
    CancelAiming(a, false);
    if (head.next && head.next->WType == ActionKind::akAim) ExecuteAim(a, *head.next, false, false);
  }
  const int row = ClampedPoseRow(a);
  Item* held = a.BodyInfo.GetItemInHands();
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  if (kind == WeaponAim::Launcher && w && w->Class == wcLauncher) {
    ShowLauncherReady(a, *held);
    // The launcher comes up to the shoulder, then it is held on aim.
    if (!head.Options1.IsZero())
      a.PlayAnimState(kPoseAimStates[row]);
    else if (row > 0)
      a.PlayAnimState(row == 1 ? kPrepareLauncherSit : kPrepareLauncherStand);
    return true;
  }
  a.PlayAnimState(kind == WeaponAim::Snap ? kRaimingStand : kAimingStates[row]);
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
      // Said once until the weapon is loaded again, and only with nothing
      // left to load it from.
      if (!a.m_Queue.HasSpareAmmo() && !a.m_Aim.m_SaidOutOfAmmo) {
        ActorNeighbours().SayPhrase(&a, "Out of ammo in weapon ");
        a.m_Aim.m_SaidOutOfAmmo = 1;
      }
      head.Time = 0;
      return GetActionHooks().BehaviourEvent(&a, kAiEventOutOfAmmo) == 0;
    }
  }
  a.m_Aim.m_SaidOutOfAmmo = 0;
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
  SetActionKindHandler(ActionKind::akHold, HoldHandler);
  SetActionKindHandler(ActionKind::akAim, AimHandler);
  SetActionKindHandler(ActionKind::akShot, ShotHandler);
  SetActionKindHandler(ActionKind::akPrepareFire, PrepareFireHandler);
}

bool QueueTargetsActor(const ZMonster& a, const ZMonster& target) {
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next) {
    if (n->WType == ActionKind::akShot && n->Options.AsActor() == &target) return true;
    if (n->WType != ActionKind::akAim) continue;
    const auto* order = n->Options.AsRecord<AimOrder>();
    if (order && order->Target.AsActor() == &target) return true;
  }
  return false;
}

std::optional<WeaponAim> AimKindOfPayload(const QueuedAction* n) {
  const auto* order = n && n->WType == ActionKind::akAim ? n->Options.AsRecord<AimOrder>() : nullptr;
  if (!order) return std::nullopt;
  return order->AimKind;
}

void DecrementEasyStart() {
  if (GraceKillsLeft > 0) --GraceKillsLeft;
}
