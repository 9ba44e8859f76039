/*
 * Decides how an actor attacks and then carries the decision out. ChooseAttack picks a grenade
 * throw, a launcher shot, a burst at a cluster or a single target and returns it as a task; the
 * run functions handed out by AttackTaskBehaviour later turn that task into queued actions. A run
 * function returns true to stay alive and does nothing while the queue still holds actions. The
 * weighing code changes an actor's pose, aim and queue for a moment to ask hypothetical questions,
 * so everything it touches must be put back before other code looks at the actor.
 */
#include "ai/tasks/AttackTasks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/Equipment.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "rules/GameComplexity.h"

namespace {

// ChooseDuel skips an option whose time reaches this value, and passes it as the bound where a
// step sets no time limit.
constexpr float kUnusableTime = 1000000.0f;

// Null counts as down, so the result of a record's lookup can be passed in unchecked.
bool AttackTargetIsDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

// The pose for the duration of a few hit-chance calls, then back.
class PoseForHitChance {
 public:
  // Writes the field directly instead of queuing a pose change. The destructor puts the old pose
  // back on every way out of the scope, which is why copying is forbidden: a copy would restore it
  // a second time.
  PoseForHitChance(ZMonster* actor, int pose) : actor_(actor), saved_(actor->CurrentPose) { actor->CurrentPose = pose; }
  ~PoseForHitChance() { actor_->CurrentPose = saved_; }
  PoseForHitChance(const PoseForHitChance&) = delete;
  PoseForHitChance& operator=(const PoseForHitChance&) = delete;

 private:
  ZMonster* actor_;
  int saved_;
};

// The shooter's hit chance with the weapon in hands (light 1), through the
// target's body-part adjustment.
float AdjustedHitChance(ZMonster* shooter, int aimKind, ZMonster* target, float distance, int bodyPart) {
  float aimTime = 0;
  ActorShooterFacts me(*shooter), them(*target);
  float h = GetHitChance(me, nullptr, aimKind, &them, distance, 1.0f, aimTime);
  AdjustHitChance(h, them, bodyPart, -1, me);
  return h;
}

// h is the single-shot chance from AdjustedHitChance; callers ask for rounds 1 and 2 and join all
// three in BurstHitFromSingle.
float AdjustedBurstRound(ZMonster* shooter, ZMonster* target, float h, int round, int bodyPart) {
  ActorShooterFacts me(*shooter), them(*target);
  float c = GetBurstRoundHitChance(me, h, round);
  AdjustHitChance(c, them, bodyPart, -1, me);
  return c;
}

bool CanUseAim(const ZMonster* a, int aimKind, int fireKind) { return CanUseAimKind(*a, WeaponAim(aimKind), fireKind); }

bool HasLineOfFireInSomePose(ZMonster* actor, ZMonster* enemy) {
  return actor->m_Perception.LineOfFireByPose(enemy, false, nullptr, nullptr) > 0;
}

// The enemy has a blow queued against the actor.
bool FightsHandToHand(const ZMonster* enemy, const ZMonster* actor) {
  // Walks the whole queue, so a blow still waiting behind other actions counts too.
  for (const QueuedAction* a = enemy->m_Queue.Actions; a; a = a->next)
    if (a->WType == ActionKind::akHandToHand)
      if (const auto* r = a->Options.AsRecord<HandToHandRecord>(); r && r->Opponent.AsActor() == actor) return true;
  return false;
}

// Without a manager or a side the result is empty, and IsThrowSafe then finds nobody near the
// point and returns true.
std::vector<ZMonster*> SideMembersOf(int side) {
  std::vector<ZMonster*> out;
  GameSide* gs = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!gs) return out;
  for (SafeListIter it(gs->m_Members); it.Next();)
    if (ZMonster* m = AsActor(it.As<WorldObject>())) out.push_back(m);
  return out;
}

// ---- the grenade choice ----

// Where a throw of the item at the point from the place and pose comes
// down: short of the point out of reach, or where the flight meets the
// level (the throw order's own flight, with the computer side's arc).
bool ThrowLandingPoint(ZMonster* actor, Item* item, const Vec3& from, int pose, Vec3* point) {
  // point comes in as the aim and leaves as the landing place. It may already be altered when the
  // function fails, so callers hand in a copy of the enemy's position.
  Vec3 release, velocity;
  float angle = 0;
  if (!actor->m_Queue.ComputeThrowTrajectory(release, velocity, *point, angle, nullptr, pose, item, from)) return false;
  LevelArcQuery q;
  ArcSolution s;
  const float top = ThrowTopSpeed(actor->SkillInfo.GetThrowSpeed(), item->GetWeight());
  if (!SolveThrow(q, release, *point, HeadingDirection(actor->m_Angles.y), top, nullptr, s)) return false;
  *point = s.target;
  return true;
}

// The seed is the scatter drawn while choosing. It travels to the task in the record's m_Timer, so
// the throw repeats the scatter that was checked here.
struct ThrowCandidate {
  ZMonster* enemy;
  float seed;
};

AiTask* ChooseGrenade(ZMonster* actor, AiUnit* enemies, const Vec3& endPos, int endPose) {
  // Looks for the two enemies standing closest together, and falls back to the single one nearest
  // to the actor. The landing test uses the place and pose the actor will have after its queued
  // actions, not the present ones.
  Item* grenade = GetGrenadeToThrow(*actor);
  if (!grenade) return nullptr;
  std::vector<ThrowCandidate> candidates;
  for (AiUnit* e = enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    Vec3 p = x->m_Position;
    float seed = 0;
    ScatterThrowPoint(actor, &p, &seed, false);
    if (!ThrowLandingPoint(actor, grenade, endPos, endPose, &p)) continue;
    // Both sides are squared: a landing point more than 6 from the enemy is rejected. The point is
    // raised by 0.1 so that the line to side members starts just above the ground.
    if (LengthSq(p - x->m_Position) > 36.0f || !IsThrowSafe(actor->SideIndex, p + Vec3(0, 0.1f, 0))) continue;
    candidates.push_back({x, seed});
    // An enemy inside a level area counts twice: it pairs with itself.
    if (x->m_Perception.m_Building != -1) candidates.push_back({x, seed});
  }
  if (candidates.empty()) return nullptr;
  int first = -1, second = -1;
  float best = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      // A doubled enemy is at distance 0 from itself and so beats any pair standing apart. With
      // one enemy in a level area the candidates are x and x, d is 0, and both records name x.
      const float d = Vec3Distance(candidates[i].enemy->m_Position, candidates[j].enemy->m_Position);
      if (first < 0 || d < best) {
        first = int(i), second = int(j);
        best = d;
      }
    }
  // first is still -1 with a single candidate, because the inner loop never runs then. best is a
  // plain distance here, unlike the squared values around it.
  if (first < 0 || best > 6.0f) {
    // No pair close enough: the single candidate nearest to the actor.
    first = 0;
    second = -1;
    float nearest = LengthSq(candidates[0].enemy->m_Position - actor->m_Position);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
      const float d = LengthSq(candidates[i].enemy->m_Position - actor->m_Position);
      if (d < nearest) {
        first = int(i);
        nearest = d;
      }
    }
  }
  auto payload = std::make_unique<TargetListPayload>();
  AiUnit* head = NewAiUnit(0, candidates[std::size_t(first)].enemy, nullptr);
  head->m_Timer = candidates[std::size_t(first)].seed;
  if (second >= 0) {
    // The second record goes in front of the first. The order does not matter, since the run
    // averages the points.
    head = NewAiUnit(0, candidates[std::size_t(second)].enemy, head);
    head->m_Timer = candidates[std::size_t(second)].seed;
  }
  payload->targets = head;
  AiTask* task = NewAiTask(utThrowGrenade, nullptr, 0, nullptr);
  task->Block = std::move(payload);
  // This happens while choosing, so a caller that throws the returned task away has still given
  // the order to take up the grenade.
  TakeInHands(*actor, grenade);
  return task;
}

// ---- the burst at a cluster ----

struct AngleEntry {
  // Bearing relative to the first accepted enemy, in whole degrees; that enemy itself has 0.
  int degrees;
  ZMonster* enemy;
};

// Gathers visible enemies worth a burst into a ring sorted by bearing, then asks FindHitCluster
// for the densest group. Returns null when no enemy passes the filter or the group is too loose to
// be worth the rounds.
AiTask* ChooseClusterBurst(ZMonster* actor, AiUnit* enemies, int leastAttackers) {
  std::vector<AngleEntry> ring;
  int taken = 0;
  float sumHit = 0, nearest = 0;
  float y0 = 0;
  for (AiUnit* e = enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    const float d = Vec3Distance(actor->m_Position, x->m_Position);
    const float h = AdjustedHitChance(actor, 2, x, d, 0);
    // Besides poor chances and unseen enemies, this leaves out those whose mark is more than two
    // above the least, which spreads the fire over the side's targets.
    if (h < 0.4f || e->m_Mark > leastAttackers + 2 || !actor->m_Perception.CanSee(x, false)) continue;
    int degrees = 0;
    const float yaw = Vec3YawTo(actor->m_Position, x->m_Position);
    if (taken == 0) {
      y0 = yaw;
      nearest = d;
    } else {
      float a = yaw - y0;
      // Brings a large negative difference round the circle: y0 = 3.0 and yaw = -3.0 give -6.0,
      // then 0.283, or 16 degrees. A large positive one stays, so 6.0 becomes 343; FindHitCluster
      // closes that gap by adding 360 to negative spans, giving 17.
      if (a < -3.14159265f) a += 6.28318531f;
      degrees = int(a * 57.2957763f);
      nearest = std::min(nearest, d);
    }
    ++taken;
    sumHit += h;
    // Sorted ascending; an equal angle goes after the ones already there.
    auto at =
        std::upper_bound(ring.begin(), ring.end(), degrees, [](int v, const AngleEntry& r) { return v < r.degrees; });
    ring.insert(at, {degrees, x});
  }
  if (taken == 0) return nullptr;
  // The better the average chance, the wider the arc allowed. The filter keeps the average at 0.4
  // or more, so the window starts near 15 degrees and grows to about 40 at 0.6 and 65 at 0.8.
  const int window = int((sumHit / float(taken) - 0.4f) * 124.99999f + 15.0f);
  const int count = int(ring.size());
  std::vector<int> degrees(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) degrees[i] = ring[i].degrees;
  const HitCluster best = FindHitCluster(degrees.data(), count, window);
  const int bestStart = best.start, bestCount = best.count, bestSpan = best.span;
  // Three or more enemies always qualify; a pair must fit into a third of the window, so with a
  // window of 40 its span has to be below 13. A looser result passes only when the nearest enemy
  // is closer than 6 or the actor holds a machinegun.
  const bool tight = bestCount > 2 || (bestCount == 2 && bestSpan < window / 3);
  if (!tight && !(nearest < 6.0f || HoldsMachinegun(actor))) return nullptr;
  // From the window's start on, each new record in front: the list ends
  // with the start's enemy.
  AiUnit* list = nullptr;
  // The modulo is needed because the best window can run past the end of the ring and continue at
  // its start.
  for (int i = 0; i < bestCount; ++i) list = NewAiUnit(0, ring[std::size_t((bestStart + i) % count)].enemy, list);
  auto payload = std::make_unique<TargetListPayload>();
  payload->targets = list;
  AiTask* task = NewAiTask(utBurstAtGroup, nullptr, 0, nullptr);
  task->Block = std::move(payload);
  return task;
}

// ---- the single target ----

AiTask* ChooseSingleTarget(ZMonster* actor, AiUnit* enemies, int leastAttackers) {
  // Scores each standing enemy in line of fire by the estimated time of one shot with aim kind 2,
  // from the present pose; the lowest score wins. The factors below bend that time into a
  // preference.
  ZMonster* chosen = nullptr;
  float best = 0;
  for (AiUnit* e = enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (AttackTargetIsDown(x) || !HasLineOfFireInSomePose(actor, x)) continue;
    float t = EstimateFireTime(actor, x, 2, 0, -1, 0);
    const int c = e->m_Mark - leastAttackers;
    // A mark above the least makes an enemy less attractive: a surplus of 0, 1, 2 or 3 multiplies
    // the time by 1, 1.5, 2 or 4. The two formulas differ so that the penalty climbs faster from 2
    // on.
    if (e->m_Mark < leastAttackers + 2)
      t *= 0.5f * float(c) + 1.0f;
    else
      t = 2.0f * t * float(c - 1);
    if (actor->m_Aim.IsAimedAt(x->m_Position, true)) t *= 0.3f;
    if (LengthSq(x->m_Position - actor->m_Position) < 16.0f) t *= 0.5f;
    // Adding 1 before doubling puts an enemy in a hit reaction at 2 or more, even if its time was
    // close to 0.
    if (HasHitReaction(x)) t = 2.0f * (t + 1.0f);
    if (!chosen || t < best) {
      chosen = x;
      best = t;
    }
  }
  // The task stores the GUMID and not the pointer, so RunAttackTask looks the enemy up again and
  // notices if it is gone.
  return chosen ? NewAiTask(utAttack, nullptr, chosen->GUMID, nullptr) : nullptr;
}

// ---- type 8: the grenade throw ----

bool RunThrowGrenadeTask(ZMonster* actor, AiTask* task, int) {
  // Returning true keeps the task until the queued actions have played; the test comes first so
  // that nothing is added on top of them.
  if (actor->m_Queue.Actions) return true;
  auto* payload = task->BlockAs<TargetListPayload>();
  if (!payload || !payload->targets) return false;
  Vec3 sum;
  int n = 0;
  for (AiUnit* t = payload->targets; t; t = t->m_Next) {
    ZMonster* x = t->Actor();
    if (AttackTargetIsDown(x)) continue;
    Vec3 p = x->m_Position;
    // Reuses the seed kept at choosing, so direction and share of the scatter stay the same, but
    // applies them to where the enemy stands now.
    ScatterThrowPoint(actor, &p, &t->m_Timer, true);
    sum = sum + p;
    ++n;
  }
  if (n > 0) {
    const Vec3 c = sum * (1.0f / float(n));
    // The check is repeated because side members and targets may have moved since the choice, and
    // the centre of several points was never tested. If it fails nothing is thrown, and the task
    // ends on its next run all the same.
    if (IsThrowSafe(actor->SideIndex, c + Vec3(0, 0.1f, 0))) actor->m_Queue.QueueThrowAt(c, false);
  }
  // The next run finds no list and ends, once the throw has played.
  task->Block.reset();
  task->Data = 0;
  return true;
}

// ---- type 11: the burst at a group ----

bool RunBurstAtGroupTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  auto* payload = task->BlockAs<TargetListPayload>();
  if (!payload || payload->done) return false;
  // Drops targets that are down, gone or out of sight. What stays has a living actor, and the code
  // below relies on that when it uses Actor() without a null test.
  for (AiUnit** link = &payload->targets; *link;) {
    ZMonster* x = (*link)->Actor();
    if (AttackTargetIsDown(x) || !actor->m_Perception.CanSee(x, false)) {
      AiUnit* gone = *link;
      *link = gone->m_Next;
      ReleaseAiUnit(gone);
    } else {
      link = &(*link)->m_Next;
    }
  }
  if (!payload->targets) {
    payload->done = true;
    return false;
  }
  ZMonster* first = payload->targets->Actor();
  AiUnit* lastRecord = payload->targets;
  int n = 0;
  float headAbove = 0;
  for (AiUnit* t = payload->targets; t; t = t->m_Next) {
    const ZMonster* x = t->Actor();
    const float h = x->GetHeadHeight() - x->m_Position.y;
    headAbove = n == 0 ? h : std::min(headAbove, h);
    lastRecord = t;
    ++n;
  }
  Vec3 p = first->m_Position, q = lastRecord->Actor()->m_Position;
  p.y += 0.6f * headAbove;
  q.y += 0.6f * headAbove;
  const float d2 = LengthSq(p - actor->m_Position);
  // Aim kind 1 is tried only within 10 and in pose 2, with the complexity flag at 0; otherwise
  // kind 2 is used.
  const int aim = d2 <= 100.0f && actor->CurrentPose == 2 && ComplexityFlags[8] == 0 ? 1 : 2;
  ActorAim& a = actor->m_Aim;
  if (n == 1) {
    if (CanUseAim(actor, aim, 1)) {
      a.CursorAimingType = WeaponAim(aim);
      a.CursorBurstType = 1;
      actor->m_Queue.FireAt(first, p, true, false, false);
    } else {
      a.CursorAimingType = WeaponAim(CanUseAim(actor, aim, 2) ? aim : 2);
      a.CursorBurstType = 2;
      // Both ends of the sweep are the same point, so all its rounds go to the one remaining
      // target.
      FireSweep(*actor, first, p, p, true, 3 + RandomInt(3));
    }
  } else {
    const Vec3 along = q - p;
    const float len = std::sqrt(LengthSq(along));
    // Two targets on the same spot give no direction, and dividing by the length would fail.
    // Otherwise the line is stretched by 0.4 at each end to sweep past the outer targets.
    if (len > 0) {
      const Vec3 d = along * (1.0f / len);
      p = p - d * 0.4f;
      q = q + d * 0.4f;
    }
    a.CursorAimingType = WeaponAim(CanUseAim(actor, aim, 3) ? aim : 2);
    a.CursorBurstType = 3;
    // Beyond 20 an actor in pose 2 changes pose before the sweep is queued: to pose 1 if an enemy
    // spots it and the range is under 30, else to pose 0.
    if (actor->CurrentPose == 2 && d2 > 400.0f) {
      if (actor->m_Perception.GetEnemySpotter() && d2 < 900.0f)
        actor->m_Queue.SetPose(1, 0, true);
      else
        actor->m_Queue.SetPose(0, 0, true);
    }
    // Two targets get 16 rounds plus a draw, three get 24 plus a draw; above three, -1 is passed
    // instead of a count.
    const int rounds = n > 3 ? -1 : 8 * n + RandomInt(10);
    FireSweep(*actor, first, p, q, false, rounds);
  }
  // Only the flag ends the task. The list is kept because BurstAtGroupEnemyDown strikes targets
  // off it while the sweep plays.
  payload->done = true;
  return true;
}

// Acts only once the sweep is queued, and only for an enemy on the list, so the fall of some other
// enemy does not cut the burst short.
void BurstAtGroupEnemyDown(ZMonster* actor, AiTask* task, ZMonster* enemy) {
  auto* payload = task->BlockAs<TargetListPayload>();
  if (!payload || !payload->done || !enemy) return;
  if (!RemoveUnitRecord(&payload->targets, enemy)) return;
  // The last target down: the sweep stops.
  if (!payload->targets) actor->m_Queue.ClearActions(false);
}

// ---- type 25: the launcher ----

bool RunLaunchGrenadeTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  // Data is a one-shot flag: BuildLauncherTask sets it to 1, the first run queues the launch and
  // clears it, and the run after the queue empties ends here. Point was fixed at building, so a
  // moving enemy is not followed.
  if (task->Data == 0) return false;
  actor->m_Aim.CursorAimingType = WeaponAim::Launcher;
  actor->m_Aim.CursorBurstType = 0;
  Vec3 at = task->Point;
  actor->m_Queue.QueueLaunch(at, false);
  task->Data = 0;
  return true;
}

// ---- type 12: fire along a line ----

// Rounds the pockets hold for the weapon: each magazine (loose or in a
// carried weapon) that fits it; pinned containers are not looked into.
int PocketRoundsForWeapon(ZMonster* a, Item* weapon) {
  if (!weapon || !weapon->Weapon() || !a->Inventory) return 0;
  struct Count {
    Item* weapon;
    int rounds;
  } count{weapon, 0};
  // The visitor captures nothing and reaches the weapon and the running total through the data
  // pointer.
  ActorNeighbours().ForEachSetItem(
      a->Inventory,
      [](Item* it, void* data) {
        auto* c = static_cast<Count*>(data);
        // A carried weapon counts through its magazine; one without a magazine gives null and is
        // skipped.
        Item* source = it && it->Weapon() ? it->Weapon()->Clip : it;
        if (source && source->GetRounds() > 0 && CanCombineItems(c->weapon, source)) c->rounds += source->GetRounds();
      },
      &count);
  return count.rounds;
}

bool RunFireAtZoneTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  auto* zone = task->BlockAs<ZoneFirePayload>();
  if (!zone || zone->done) return false;
  const Vec3 middle = (zone->from + zone->to) * 0.5f;
  ActorAim& a = actor->m_Aim;
  if (zone->aimingOnly) {
    int aim = 0;
    // Tries the aim kinds from 4 down to 2 and takes the first usable one. With none the task ends
    // without having aimed.
    for (int k : {4, 3, 2})
      if (CanUseAim(actor, k, 0)) {
        aim = k;
        break;
      }
    if (aim == 0) return false;
    a.CursorAimingType = WeaponAim(aim);
    AimAt(*actor, middle);
    zone->done = true;
    return true;
  }
  a.CursorAimingType = WeaponAim::Rough;
  // A sweep needs at least 30 fitting rounds in the pockets, not counting what is loaded. With
  // fewer, one shot goes to the middle of the line.
  if (PocketRoundsForWeapon(actor, actor->BodyInfo.GetItemInHands()) >= 30 &&
      (CanUseAim(actor, 2, 3) || CanUseAim(actor, 2, 2))) {
    a.CursorBurstType = 3;
    // The count shrinks as the draw grows: a draw of 0.5 gives 7.5, cut to 7 rounds.
    FireSweep(*actor, nullptr, zone->from, zone->to, false, int(10.0f - 5.0f * RandomFloat()));
  } else {
    if (!CanUseAim(actor, 2, 0)) return false;
    a.CursorBurstType = 0;
    actor->m_Queue.FireAt(nullptr, middle, false, false, false);
  }
  zone->done = true;
  return true;
}

// ---- type 9: the attack on one enemy ----

void FillFireOptions(ZMonster* actor, ZMonster* enemy, float dist, const std::uint8_t poses[3], bool snapStance,
                     FireOptionTable& table) {
  for (int p = 1; p <= 5; ++p)
    for (int i = 0; i < 3; ++i) {
      FireOption& o = table.at[p][i];
      // Reset first, so that a combination skipped below carries default values and nothing from
      // an earlier filling.
      o = FireOption{};
      // Aim kind 1 exists only in pose 2, and further down only with the snap stance. Poses
      // without a line of fire are skipped.
      if (!poses[i] || (p == 1 && i != 2)) continue;
      // Set ahead of the checks so that usability and hit chance are both asked of the actor in
      // pose i.
      PoseForHitChance pose(actor, i);
      if (!CanUseAim(actor, p, 0) || (p == 1 && !snapStance)) continue;
      const float h = AdjustedHitChance(actor, p, enemy, dist, 0);
      o.singleHit = h;
      o.singleTime = EstimateFireTime(actor, enemy, p, 0, i, 0);
      if (CanUseAim(actor, p, 2)) {
        const float h1 = AdjustedBurstRound(actor, enemy, h, 1, 0);
        const float h2 = AdjustedBurstRound(actor, enemy, h, 2, 0);
        o.burstHit = BurstHitFromSingle(h, h1, h2);
        o.burstTime = EstimateFireTime(actor, enemy, p, 2, i, 0);
      }
    }
}

// Fire from the actor no hostile sees: take time over the head shot.
FireChoice ChooseUnseenAttack(ZMonster* actor, ZMonster* enemy, float dist, const std::uint8_t poses[3],
                              const FireOptionTable& table) {
  // Stays in pose 0 only if already there, with a line and at least 25 away; otherwise takes pose
  // 1 beyond 8 and pose 2 in the remaining cases.
  const int q = actor->CurrentPose == 0 && poses[0] && dist >= 25.0f ? 0 : poses[1] && dist > 8.0f ? 1 : 2;
  float r = 0;
  if (CanUseAim(actor, 2, 1) || CanUseAim(actor, 2, 2)) {
    PoseForHitChance pose(actor, q);
    const float h = AdjustedHitChance(actor, 2, enemy, dist, 1);
    r = BurstHitFromSingle(h, AdjustedBurstRound(actor, enemy, h, 1, 1), AdjustedBurstRound(actor, enemy, h, 2, 1));
  }
  const int v = CanUseAim(actor, 4, 0) ? 4 : 3;
  float g = 0;
  if (poses[0]) {
    PoseForHitChance pose(actor, 0);
    g = AdjustedHitChance(actor, v, enemy, dist, 1);
  }
  FireChoice c{q, 2, false, true, true};
  float score = r;
  if (r == 0 || CompareHitBands(r, table.at[2][q].burstHit) < 0) {
    c = FireChoice{q, 2, true, false, true};
    score = table.at[2][1].burstHit;
  }
  // A later candidate has to reach a higher hit band to replace the current one. With 0.62 held
  // and 0.68 offered both lie between 0.6 and 0.7, so the earlier choice stays. A score of 0 is
  // always replaced.
  if (score == 0 || CompareHitBands(score, g) < 0) {
    c = FireChoice{0, v, false, true, true};
    score = g;
  }
  const int plain = poses[0] ? 0 : poses[1] ? 1 : 2;
  if (score == 0 || CompareHitBands(score, table.at[v][plain].singleHit) < 0)
    c = FireChoice{plain, v, false, false, true};
  return c;
}

// First estimates how fast and how surely the enemy could hit back, then looks for an option that
// beats this, loosening the demands step by step. The threat, the bounds and the number of the
// step that decided are left in seen.
FireChoice ChooseDuel(ZMonster* actor, ZMonster* enemy, float dist, const std::uint8_t poses[3],
                      const FireOptionTable& table, AttackWeighing& seen) {
  // What the enemy could do to the actor.
  ThreatEntry(&threat)[6][2] = seen.threat;
  for (int k = 1; k <= 5; ++k) {
    if (!CanUseAim(enemy, k, 0)) continue;
    const float h = AdjustedHitChance(enemy, k, actor, dist, 0);
    threat[k][0] = {h, EstimateFireTime(enemy, actor, k, 0, -1, 0)};
    if (CanUseAim(enemy, k, 2)) {
      const float b =
          BurstHitFromSingle(h, AdjustedBurstRound(enemy, actor, h, 1, 0), AdjustedBurstRound(enemy, actor, h, 2, 0));
      threat[k][1] = {b, EstimateFireTime(enemy, actor, k, 2, enemy->CurrentPose, enemy->m_CurWalkType)};
    }
  }
  ThreatEntry t;
  bool found = false;
  for (int k = 1; k <= 5; ++k)
    for (int m = 0; m < 2; ++m)
      if (threat[k][m].hit >= 0.4f && (!found || threat[k][m].time < t.time)) {
        t = threat[k][m];
        found = true;
      }
  const bool close = FightsHandToHand(enemy, actor) || dist < 5.0f;
  if (close) {
    // In a close fight the enemy's fire hardly matters: the hit bar drops to 0.01 and the time to
    // beat is the actor's own aim-kind-1 shot in its present pose.
    t = {0.01f, table.at[1][std::clamp(actor->CurrentPose, 0, 2)].singleTime};
  } else if (!found) {
    // With no option at 0.4 the enemy is assumed to get into pose 0 and take a careful shot, with
    // aim kind 4 if usable and otherwise 3.
    const int v = CanUseAim(enemy, 4, 0) ? 4 : 3;
    t.time = EstimateFireTime(enemy, actor, v, 0, 0, 0);
    PoseForHitChance lying(enemy, 0);
    t.hit = AdjustedHitChance(enemy, v, actor, dist, 0);
  }
  const float T = t.time;
  // A chance of 0 becomes 0.1, or the accuracy bar of the following steps would let everything
  // through.
  const float Y = t.hit == 0 ? 0.1f : t.hit;
  seen.threatTime = T;
  seen.threatHit = Y;

  FireChoice c;
  float bound = kUnusableTime, w = 0;
  for (int i = 0; i < 3; ++i) {
    const FireOption& optic = table.at[4][i];
    // Prefers aim kind 4 where it clearly pays: above 0.6 while kind 2 in the same pose gets 0.4
    // at most. Lowering bound each time leaves the fastest such pose.
    if (optic.singleHit > 0.6f && table.at[2][i].singleHit <= 0.4f && optic.singleTime < bound) {
      c = FireChoice{i, 4, false, false, true};
      bound = optic.singleTime;
      w = optic.singleHit;
      seen.step = 1;
    }
  }
  // Comes after the loop on purpose: an aim-kind-1 shot at close quarters overrides the choice
  // made there.
  if (close && actor->CurrentPose == 2 && table.at[1][2].singleHit > 0) {
    c = FireChoice{2, 1, false, false, true};
    w = table.at[1][2].singleHit;
    seen.step = 2;
  }
  // Walks the table greedily, tightening the limits with each option taken. With a bound of 2.0
  // and a bar of 0.5, an option of 1.8 and 0.5 is taken; after it 1.9 with 0.9 is too slow and 1.5
  // with 0.45 too inaccurate. The fastest mode holds the bar at 0.4, and the most accurate mode
  // ignores time. Loop order can therefore affect the result.
  auto scan = [&](float b, float minHit, bool fastest, bool mostAccurate) {
    for (int p = 1; p <= 5; ++p)
      for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 3; ++i) {
          const FireOption& o = table.at[p][i];
          const float hit = m ? o.burstHit : o.singleHit;
          const float time = m ? o.burstTime : o.singleTime;
          if (time >= kUnusableTime) continue;
          bool take;
          if (mostAccurate)
            take = hit >= minHit;
          else if (fastest)
            take = time <= b && hit >= 0.4f;
          else
            take = time <= b && hit >= minHit;
          if (!take) continue;
          c = FireChoice{i, p, m == 1, false, true};
          b = time;
          if (!fastest) minHit = hit;
          w = hit;
        }
  };
  const auto step = [&](int number, float b, float minHit, bool fastest, bool mostAccurate) {
    // An earlier success makes the remaining steps do nothing, so their order below is their
    // priority.
    if (c.chosen) return;
    scan(b, minHit, fastest, mostAccurate);
    if (c.chosen) seen.step = number;
  };
  // For a threat of T = 2.0 and Y = 0.6 the steps ask for 2.0 and 0.6, then 2.6 and 0.6, then 2.0
  // and 0.5, then the fastest shot of at least 0.4, and last the most accurate one at any speed.
  step(3, T, Y, false, false);
  step(4, 1.3f * T, Y, false, false);
  step(5, T, 0.8333333f * Y, false, false);
  step(6, kUnusableTime, 0, true, false);
  step(7, kUnusableTime, 0, false, true);
  // In a long-range exchange where either side has less than 0.25, pose 0 is taken if it has a
  // line. Only the pose changes, so aim kind 1 can end up with pose 0; RunAttackTask corrects
  // that.
  if (c.chosen && (w < 0.25f || Y < 0.25f) && poses[0] && dist > 25.0f) c.pose = 0;
  return c;
}

void QueueHandToHandAttack(ZMonster* actor, ZMonster* enemy) {
  // The blow is not started from pose 0, so the change to pose 1 is queued ahead of it. After that
  // a fixed bayonet is preferred, then a loose one taken in hand, then neither.
  if (actor->CurrentPose == 0) actor->m_Queue.SetPose(1, 0, false);
  if (ActorWeaponHasBayonet(actor)) {
    QueueHandToHand(*actor, enemy, 1, 5, true);
  } else if (Item* bayonet = FindLooseBayonet(actor)) {
    TakeInHands(*actor, bayonet);
    QueueHandToHand(*actor, enemy, 2, 5, true);
  } else {
    QueueHandToHand(*actor, enemy, 0, 5, true);
  }
}

bool RunAttackTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  ZMonster* enemy = task->DataActor();
  if (AttackTargetIsDown(enemy)) return false;
  const float dist = Vec3Distance(actor->m_Position, enemy->m_Position);
  const bool canFire = CanFire(*actor, false);
  float reach = actor->m_Radius + enemy->m_Radius;
  // An actor that cannot fire closes in from farther off: radii of 0.4 each give a reach of 0.8,
  // raised here to 2.0.
  if (!canFire) reach = std::max(reach, 2.0f);
  if (reach >= dist) {
    // The task decides again once the fight's actions are over.
    QueueHandToHandAttack(actor, enemy);
    return true;
  }
  if (!GetHeldWeaponInfo(*actor)) {
    // With no weapon in the hands a loose bayonet is thrown instead; without one the task ends.
    Item* bayonet = FindLooseBayonet(actor);
    if (!bayonet) return false;
    if (actor->CurrentPose == 0) actor->m_Queue.SetPose(1, 0, false);
    if (!IsHoldingBayonet(*actor)) TakeInHands(*actor, bayonet);
    Vec3 centre;
    enemy->GetCentrePosition(centre);
    // The throw is given as an offset from the enemy's position, so this turns its centre into
    // that form.
    const Vec3 offset = centre - enemy->m_Position;
    actor->m_Queue.QueueThrowToMonster(enemy, offset.x, offset.y, offset.z, false);
    task->Data = 0;
    return true;
  }
  const AttackWeighing weighed = WeighAttack(actor, enemy);
  // No line of fire or no way to shoot: the actor turns to the enemy, and false hands the decision
  // back to the caller.
  if (weighed.lines < 1 || !canFire) {
    actor->m_Queue.TurnTo(enemy->m_Position, actor->m_Queue.GetQueuedEndWalkType(), false);
    return false;
  }
  const bool unseen = weighed.unseen;
  const FireChoice c = weighed.choice;
  if (!c.chosen) {
    // No usable option at all: face the enemy and let the plan think again.
    actor->m_Queue.TurnTo(enemy->m_Position, actor->m_Queue.GetQueuedEndWalkType(), false);
    return false;
  }
  int aim = c.aim;
  // A burst uses fire kind 1 when the aim allows it and kind 2 otherwise; kind 0 is the single
  // shot.
  const int mode = !c.burst ? 0 : CanUseAim(actor, unseen ? 2 : aim, 1) ? 1 : 2;
  Vec3 point;
  if (unseen) {
    if (c.head)
      enemy->GetHeadPosition(point);
    else
      enemy->GetCentrePosition(point);
  } else {
    Vec3 lo, hi;
    enemy->GetBounds(lo, hi);
    point = (lo + hi) * 0.5f;
  }
  actor->m_Queue.SetPose(c.pose, 0, false);
  // Aim kind 1 belongs to pose 2 only, and ChooseDuel may have moved the pose afterwards.
  if (aim == 1 && c.pose != 2) aim = 2;
  actor->m_Aim.CursorAimingType = WeaponAim(aim);
  actor->m_Aim.CursorBurstType = mode;
  Vec3 muzzle;
  // The head position stands in when no muzzle position can be had.
  if (!actor->m_Aim.GetMuzzlePosition(muzzle, false)) actor->GetHeadPosition(muzzle);
  enemy->m_Aim.TraceShot(point, muzzle, true, true);
  actor->m_Queue.FireAt(enemy, point, false, false, false);
  task->Data = 0;
  return true;
}

}  // namespace

// Works out everything RunAttackTask needs to decide, without queuing anything. On an early return
// the choice stays unchosen, so callers must test lines and chosen before using it.
AttackWeighing WeighAttack(ZMonster* actor, ZMonster* enemy) {
  AttackWeighing w;
  if (!actor || !enemy) return w;
  const float dist = Vec3Distance(actor->m_Position, enemy->m_Position);
  std::uint8_t snapStance = 0;
  int n = actor->m_Perception.LineOfFireByPose(enemy, false, w.poses, &snapStance);
  // Rules out low poses at short range: pose 0 under 25, pose 1 under 8. At a distance of 6 with
  // lines in all three poses only pose 2 is left and n falls from 3 to 1. The count has to follow
  // each cleared entry, as lines is tested by the caller.
  if (w.poses[0] && dist < 25.0f) w.poses[0] = 0, --n;
  if (w.poses[1] && dist < 8.0f) w.poses[1] = 0, --n;
  w.lines = n;
  w.snapStance = snapStance != 0;
  if (n < 1 || !CanFire(*actor, false)) return w;
  FillFireOptions(actor, enemy, dist, w.poses, w.snapStance, w.options);
  // Being unspotted is not enough: under 10 the actor still fights it out as a duel.
  w.unseen = !actor->m_Perception.GetEnemySpotter() && dist >= 10.0f;
  w.choice = w.unseen ? ChooseUnseenAttack(actor, enemy, dist, w.poses, w.options)
                      : ChooseDuel(actor, enemy, dist, w.poses, w.options, w);
  return w;
}

// ---- shared helpers ----

void ScatterThrowPoint(ZMonster* actor, Vec3* point, float* seed, bool reuse) {
  // The spread falls with throwing skill: 0.25 of the distance at skill 0, 0.15 at 50 and 0.05 at
  // 100.
  const float k = std::clamp(float(100 - actor->SkillInfo.Get(skThrowing)) * 0.002f + 0.05f, 0.05f, 0.25f);
  // Uses the actor's height so that the scatter grows with horizontal distance alone.
  const Vec3 level(point->x, actor->m_Position.y, point->z);
  const float d = Vec3Distance(actor->m_Position, level);
  float m, f;
  if (reuse) {
    // One float carries both draws: the whole part is the share of the spread in percent, the
    // fraction the direction. A seed of 37.25 means a quarter turn and 37 percent; at distance 20
    // and k = 0.15 the point moves by 1.11.
    m = std::floor(*seed);
    f = *seed - m;
  } else {
    // The fraction is drawn first, then the whole part.
    f = RandomFloat();
    m = std::floor(RandomFloat() * 100.0f);
    *seed = m + f;
  }
  const Vec3 dir = HeadingDirection(f * 6.28318531f);
  *point = *point + dir * (d * m * 0.01f * k);
}

bool IsThrowSafe(int side, const Vec3& point) {
  // A member counts only when within 12 and with a clear line from the point, so cover protects.
  // The thrower is not left out if it is on the member list.
  for (ZMonster* m : SideMembersOf(side))
    if (LengthSq(m->m_Position - point) < 144.0f && m->HasClearLineFrom(point)) return false;
  return true;
}

// Times a shot by really queuing it on an otherwise empty queue, reading the duration and undoing
// it all. A pose of -1 leaves the actor in its present one.
float EstimateFireTime(ZMonster* actor, ZMonster* target, int aimKind, int fireMode, int pose, int walkType) {
  if (!actor || !target || !CanFire(*actor, false)) return 5.0f;
  ActionQueueState& q = actor->m_Queue;
  // The real actions are set aside so that neither their duration nor their end pose enters the
  // estimate.
  QueuedAction* kept = std::exchange(q.Actions, nullptr);
  const WeaponAim keptAim = actor->m_Aim.CursorAimingType;
  const int keptBurst = actor->m_Aim.CursorBurstType;
  const int keptPose = actor->CurrentPose;
  // The trial's own draws (the fire order picks a point of the body it can
  // hit) are taken back: an estimate leaves the game's stream as it was.
  const std::uint32_t keptRandom = RandomState();
  if (pose != -1) q.SetPose(pose, walkType, false);
  actor->m_Aim.CursorBurstType = fireMode;
  actor->m_Aim.CursorAimingType = WeaponAim(aimKind);
  q.FireAt(target, target->m_Position, false, false, false);
  const float t = q.GetQueueDuration();
  // The trial actions are freed before the pointer is put back; the other way round the real queue
  // would be destroyed.
  FreeActionList(&q.Actions);
  q.Actions = kept;
  actor->m_Aim.CursorAimingType = keptAim;
  actor->m_Aim.CursorBurstType = keptBurst;
  actor->CurrentPose = keptPose;
  SetRandomState(keptRandom);
  return t;
}

// Compares chances by band, so small differences count as equal: 0.65 against 0.55 gives 1 because
// 0.6 lies between them, while 0.62 against 0.68 gives 0.
int CompareHitBands(float a, float b) {
  static const float kBounds[] = {0.1f, 0.25f, 0.4f, 0.6f, 0.7f, 0.8f};
  for (float bound : kBounds) {
    if (bound > b && bound <= a) return 1;
    if (bound > a && bound <= b) return -1;
  }
  return 0;
}

// Slides a window over bearings sorted in ascending order and treated as a ring. For 0, 5, 40, 45,
// 50 and a window of 15 it first finds 0 and 5, moves its start to 40, collects three and returns
// start 2, count 3, span 10.
HitCluster FindHitCluster(const int* degrees, int count, int window) {
  HitCluster best;
  if (!degrees || count <= 0) return best;
  auto spanOf = [&](int from, int to) {
    const int span = degrees[to] - degrees[from];
    return span < 0 ? span + 360 : span;
  };
  int s = 0, e = 0, inWindow = 0, previous = 0;
  auto join = [&](int span) {
    ++inWindow;
    previous = span;
    // More records win; with equal counts the narrower group does, and a full tie keeps the
    // earlier one.
    if (inWindow > best.count || (inWindow == best.count && span < best.span)) best = {s, inWindow, span};
  };
  for (;;) {
    int span = spanOf(s, e);
    // A record must fit the window and also not leave too wide a gap: with a window of 30, a step
    // of 20 or more from the last record moves the start on.
    if (span <= window && float(span - previous) < 2.0f / 3.0f * float(window)) {
      join(span);
    } else {
      // The window's start moves on until the new record fits; the record
      // then joins at once.
      do {
        // Once the start would pass the last record every possible start has been tried. This also
        // ends the search when the wrapped end no longer fits.
        if (s + 1 >= count) return best;
        ++s;
        --inWindow;
        span = spanOf(s, e);
      } while (span > window);
      join(span);
    }
    e = (e + 1) % count;
    // The end has come round to the start, so all records are already in the window.
    if (e == s) return best;
  }
}

float BurstHitFromSingle(float h, float h1, float h2) {
  // One minus the chance that all three rounds miss, with the later rounds weighted down. For 0.5,
  // 0.4 and 0.3 the misses are 0.76 * 0.64 * 0.5 = 0.243, so the burst hits with about 0.757.
  return 1.0f - (1.0f - 0.8f * h2) * (1.0f - 0.9f * h1) * (1.0f - h);
}

// ---- the choice ----

AiTask* ChooseAttack(ZMonster* actor, AiUnit* enemies, int mode) {
  if (!actor) return nullptr;
  Vec3 endPos;
  // Queued actions play before the new task, so distances and the grenade throw are judged from
  // where they will leave the actor.
  actor->m_Queue.GetQueuedEndPosition(endPos);
  const int endPose = actor->m_Queue.GetQueuedEndPose();
  ZMonster* nearest = nullptr;
  float nearestSq = 0;
  int least = 0;
  bool anyInLine = false;
  for (AiUnit* e = enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    const float dsq = LengthSq(x->m_Position - endPos);
    if (!nearest || dsq < nearestSq) {
      nearest = x;
      nearestSq = dsq;
    }
    // The least mark is taken only from enemies that can be fired at; an unreachable one with a
    // low mark would distort the spread of targets.
    if (HasLineOfFireInSomePose(actor, x) && (!anyInLine || e->m_Mark < least)) {
      least = e->m_Mark;
      anyInLine = true;
    }
  }
  // Past this point nearest is set, since any enemy in line has also gone through the distance
  // test.
  if (!anyInLine) return nullptr;
  const float dN = std::sqrt(nearestSq);
  float mine, theirs;
  {
    // The inner braces end the borrowed pose before the choosers below run.
    PoseForHitChance pose(actor, endPose);
    mine = AdjustedHitChance(actor, 2, nearest, dN, 0);
    theirs = AdjustedHitChance(nearest, 2, actor, dN, 0);
  }
  // Mode 2 always weighs a grenade and mode 0 only when shooting looks poor: the own chance is
  // below 0.7 and the actor is either unspotted or hit with less than 0.6. Finding no throw falls
  // through to the guns.
  const bool weighGrenade =
      mode == 2 || (mode == 0 && mine < 0.7f && (!actor->m_Perception.GetEnemySpotter() || theirs < 0.6f));
  if (weighGrenade)
    if (AiTask* t = ChooseGrenade(actor, enemies, endPos, endPose)) return t;
  if (!CanFire(*actor, false)) {
    AiTask* scratch = nullptr;
    // The re-think may put a usable weapon in hands. If it does, its tasks are discarded and the
    // choice goes on; if not, they are returned and belong to the caller.
    RethinkUnit(actor, &scratch);
    if (CanFire(*actor, false))
      FreeUnitTasks(&scratch);
    else if (scratch)
      return scratch;
  }
  // A loaded launcher in hands launches at the enemy: fired as a rifle is,
  // its round would be refused and the unit would stand firing nothing.
  if (const WeaponInfo* held = GetHeldWeaponInfo(*actor); held && held->Class == wcLauncher && IsLauncherLoaded(*actor))
    return BuildLauncherTask(actor, enemies);
  if (CanUseAim(actor, 2, 2))
    if (AiTask* t = ChooseClusterBurst(actor, enemies, least)) return t;
  return ChooseSingleTarget(actor, enemies, least);
}

AiTask* BuildLauncherTask(ZMonster* actor, AiUnit* enemies) {
  if (!actor) return nullptr;
  AiUnit* pick = nullptr;
  for (AiUnit* e = enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x || !actor->m_Perception.CanSee(x, false)) continue;
    // The strict comparison keeps the earlier of two visible enemies with equal marks.
    if (!pick || e->m_Mark < pick->m_Mark) pick = e;
  }
  if (!pick) return nullptr;
  const Vec3 at = pick->Actor()->m_Position;
  // Raising the mark at once steers the next unit that chooses from this list towards another
  // enemy.
  ++pick->m_Mark;
  return NewAiTask(utLaunchGrenade, &at, 1, nullptr);
}

AiTask* BuildZoneFireTask(ZMonster* actor, const Vec3& centre, bool aimingOnly) {
  if (!actor) return nullptr;
  if (!CanFire(*actor, false)) {
    // The re-think may take up another weapon; the fire waits for the next call.
    AiTask* scratch = nullptr;
    RethinkUnit(actor, &scratch);
    FreeUnitTasks(&scratch);
    return nullptr;
  }
  const Vec3 c = centre + Vec3(0, 0.8f, 0);
  Vec3 d = c - actor->m_Position;
  const float len = std::sqrt(LengthSq(d));
  // If the actor stands exactly at the raised centre there is no direction to take, so its heading
  // is used.
  d = len > 0 ? d * (1.0f / len) : HeadingDirection(actor->m_Angles.y);
  // Perpendicular to the line of sight on the level: looking along (0, 0, 1) gives (-1, 0, 0), so
  // the line of fire runs from 2 on one side of the centre to 2 on the other.
  const Vec3 side(-d.z, 0, d.x);
  auto zone = std::make_unique<ZoneFirePayload>();
  zone->from = c - side * 2.0f;
  zone->to = c + side * 2.0f;
  zone->aimingOnly = aimingOnly;
  AiTask* task = NewAiTask(utFireAtZone, nullptr, 0, nullptr);
  task->Block = std::move(zone);
  return task;
}

// Any other type gets the behaviour as constructed. Only the group burst reacts to a fallen enemy
// at once; the others check their target, if they have one, when they run.
AiTaskBehaviour AttackTaskBehaviour(int type) {
  AiTaskBehaviour b;
  switch (type) {
    case utThrowGrenade:
      b.run = &RunThrowGrenadeTask;
      break;
    case utAttack:
      b.run = &RunAttackTask;
      break;
    case utBurstAtGroup:
      b.run = &RunBurstAtGroupTask;
      b.onEnemyDown = &BurstAtGroupEnemyDown;
      break;
    case utLaunchGrenade:
      b.run = &RunLaunchGrenadeTask;
      break;
    case utFireAtZone:
      b.run = &RunFireAtZoneTask;
      break;
    default:
      break;
  }
  return b;
}
