/*
 * Carries out the fighting methods a plan hands its units to: direct attack, launcher fire, fire
 * and movement, zone fire and a tactic built on a fire mark and a cover mark. A Step gives tasks
 * to units that have none, runs the queues and unlinks the units it has no more use for, passing
 * them back through the freed list; false ends the sub-plan. Attack, launcher and cover pair work
 * on their own copy of the enemy records, which the seen and down events keep current, while fire
 * and movement reads the plan's list. Load must read fields in the order Save wrote them.
 */
#include "ai/SubPlans.h"

#include <cfloat>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/RoutinePlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/AttackTasks.h"
#include "ai/tasks/CalmIdleTask.h"
#include "ai/tasks/Equipment.h"
#include "ai/tasks/MoveTasks.h"
#include "ai/tasks/StepTasks.h"
#include "ai/tasks/WatchTasks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "rules/GameComplexity.h"

namespace {

// Stands for unreachable or not found in distances and route costs; code that compares squared
// distances uses its square.
constexpr float kSubPlanFar = 1000000.0f;
constexpr float kEyeRaise = 1.4f;
constexpr std::uint32_t kSubPlanSightMask = 0x1049F;

bool SubPlanActorDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

// The difficulty rule that turns the fire-and-movement units into movers and
// lets the cover pair pick its tactics.
bool SubPlanRuleNine() { return ComplexityFlags[9] != 0; }

float SubPlanBoxSize(ZMonster* a) { return a->GetCollisionBox()->diagonal; }

// Takes over a unit already unlinked from its list. With a freed list the caller gets the record,
// otherwise it is released here, so the unit must not be touched after the call.
void PushOnFreed(AiUnit* u, AiUnit** freed) {
  if (!freed) {
    ReleaseAiUnit(u);
    return;
  }
  u->m_Next = *freed;
  *freed = u;
}

// Links the tasks in order (any may be null or a list) and returns the head.
AiTask* ChainSubPlanTasks(std::initializer_list<AiTask*> tasks) {
  // After each append the tail walks to the end of what was added, so whole lists are spliced in:
  // a side step of one task and a rest of three give four tasks in that order. Nulls leave no gap.
  AiTask* head = nullptr;
  AiTask** tail = &head;
  for (AiTask* t : tasks) {
    if (!t) continue;
    *tail = t;
    while (*tail) tail = &(*tail)->Next;
  }
  return head;
}

// The shooter's rough-aim chance at the target (the cover check).
float RoughHitChance(ZMonster* shooter, ZMonster* target) {
  float aimTime = 0;
  ActorShooterFacts me(*shooter), them(*target);
  float h = GetHitChance(me, nullptr, 2, &them, Vec3Distance(shooter->m_Position, target->m_Position), 1.0f, aimTime);
  AdjustHitChance(h, them, 0, -1, me);
  return h;
}

bool LineOfFireSomePose(ZMonster* actor, ZMonster* enemy) {
  return actor->m_Perception.LineOfFireByPose(enemy, false, nullptr, nullptr) > 0;
}

// A free point read from a save belongs to the reader; it goes with its chain.
void FreeOwnedMark(NavMark** mark, bool* owned) {
  // The mark is wrapped in a one-node list because FreeCPList with true frees the marks along with
  // the nodes. Pointer and flag are cleared in every case, so a second call does nothing, and a
  // borrowed level mark is merely forgotten.
  if (*owned && *mark) {
    CPList* node = PoolNew<CPList>(*mark, nullptr);
    FreeCPList(&node, true);
  }
  *mark = nullptr;
  *owned = false;
}

// A checkpoint entry: -2 none, -1 a free point (owned by the caller), else a
// level mark by id.
NavMark* ReadSubPlanMark(TextReader& r, bool* owned) {
  *owned = false;
  const int id = r.ReadInt();
  if (r.Failed() || id == -2) return nullptr;
  if (id == -1) {
    auto* m = new NavMark;
    *owned = true;
    if (!ReadCPEntry(r, m)) {
      LogMessage(5, "AI sub-plan: damaged free point (line %llu)", static_cast<unsigned long long>(r.Line()));
      FreeOwnedMark(&m, owned);
      return nullptr;
    }
    return m;
  }
  // The mark found here belongs to the level, so owned stays false and FreeOwnedMark will not free
  // it.
  CollisionWorld* level = CurrentCollisionWorld();
  NavMark* m = level ? level->FindMarkById(id) : nullptr;
  if (!m) LogMessage(5, "AI sub-plan: no mark %d (line %llu)", id, static_cast<unsigned long long>(r.Line()));
  return m;
}

// Copies the enemy records (each new one in front: reverse order).
AiUnit* CopyEnemyRecords(AiUnit* enemies) {
  // Records whose actor is gone are skipped, and the caller owns the copy.
  AiUnit* out = nullptr;
  for (AiUnit* e = enemies; e; e = e->m_Next)
    if (ZMonster* x = e->Actor()) out = NewAiUnit(0, x, out);
  return out;
}

}  // namespace

// Rates the shot as if the actor were in pose 0, whatever his present pose, so that chances of
// different units and moments can be compared. The pose is changed on the live actor and must be
// put back before returning.
float SubPlanHitChance(ZMonster* actor, ZMonster* enemy) {
  const int k = CanUseAimKind(*actor, WeaponAim(4), 0) ? 4 : 3;
  const float d = Vec3Distance(actor->m_Position, enemy->m_Position);
  const int pose = actor->CurrentPose;
  actor->CurrentPose = 0;
  float aimTime = 0;
  float c;
  {
    ActorShooterFacts me(*actor), them(*enemy);
    c = GetHitChanceIdle(me, nullptr, k, &them, d, 1.0f, aimTime);
    AdjustHitChance(c, them, 0, -1, me);
  }
  actor->CurrentPose = pose;
  return c;
}

// ---- attack (2) and launcher (5) ----

AttackSubPlan::AttackSubPlan(Plan* owner, AiUnit* enemies, SubPlan* next) : SubPlan(owner, next) {
  m_Type = 2;
  m_Enemies = CopyEnemyRecords(enemies);
}

AttackSubPlan::~AttackSubPlan() { FreeUnitList(&m_Enemies); }

// Walks the links rather than the units, so that a unit can be cut out without a separate pointer
// to the one before it. Enemies that are down do not count as a shot.
void AttackSubPlan::ReleaseUnitsWithoutShot(AiUnit** freed) {
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (!a) {
      *p = u->m_Next;
      ReleaseAiUnit(u);
      continue;
    }
    float bestChance = -1, bestDist = kSubPlanFar;
    bool any = false;
    for (AiUnit* e = m_Enemies; e; e = e->m_Next) {
      ZMonster* x = e->Actor();
      if (SubPlanActorDown(x)) continue;
      const float d = Vec3Distance(a->m_Position, x->m_Position);
      const float c = SubPlanHitChance(a, x);
      // A nearer enemy wins when its chance is within 0.05 of the best.
      if (c > bestChance || (d < bestDist && c >= bestChance - 0.05f)) {
        // The best chance can fall here: after 0.60 at distance 30, an enemy at 12 with 0.56 wins,
        // since 0.56 is at least 0.55, and 0.56 becomes the value the next enemy is measured
        // against.
        bestChance = c;
        bestDist = d;
        any = true;
      }
    }
    // A unit in the middle of a grenade throw stays even without a shot, or the throw would be
    // lost with its place here.
    if ((any && !HitChanceTooLow(a, bestChance)) || HasUnitTask(u->m_Tasks, utThrowGrenade)) {
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    PushOnFreed(u, freed);
  }
}

// Drops units without a shot, counts attackers and throws, gives new tasks, then runs them. The
// order matters: the counts must be ready before the first choice, and a unit for which no attack
// was found is handed back before anything runs for it.
bool AttackSubPlan::Step(float dt, AiUnit** freed) {
  if (!m_Units) return false;
  ReleaseUnitsWithoutShot(freed);
  m_SinceGrenade += dt;
  int throwing = 0;
  bool counted = false;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    if (HasUnitTask(u->m_Tasks, utThrowGrenade)) ++throwing;
    // The count is made only if some unit needs a task, and once. AddTaskAttackers then adds each
    // new choice, so later units choose with the earlier ones already counted.
    if (!u->m_Tasks && !counted) {
      CountTaskAttackers(m_Units, m_Enemies);
      counted = true;
    }
  }
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (u->m_Tasks || !a) continue;
    // At most two throws at once, and one every 6 seconds.
    const int mode = throwing < 2 && m_SinceGrenade > 6.0f ? 0 : 1;
    AiTask* t = ChooseAttack(a, m_Enemies, mode);
    if (t) {
      // A side step takes the place of the first attack task and the rest follows it. The enemy is
      // read before that task is released, and its Next is cut first so that the rest survives the
      // release.
      if (AiTask* side = BuildSideStepTask(a, GetTaskEnemy(t))) {
        AiTask* rest = t->Next;
        t->Next = nullptr;
        ReleaseAiTask(t);
        t = ChainSubPlanTasks({side, rest});
      }
    }
    u->m_Tasks = t;
    AddTaskAttackers(t, m_Enemies);
    if (HasUnitTask(t, utThrowGrenade)) ++throwing;
  }
  // The timer is held at 0 as long as a throw is queued, so the 6 seconds run from its end. It is
  // reset only after the loop above, which is why two units may both start a throw, but in the
  // same step.
  if (throwing > 0) m_SinceGrenade = 0;
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (u->m_Tasks && a) {
      // A queue that empties in this run does not cost the unit its place: the test came before,
      // and the next step first tries to find it a new attack.
      RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    PushOnFreed(u, freed);
  }
  return true;
}

void AttackSubPlan::OnEnemySeen(ZMonster* enemy) {
  if (!enemy || FindUnitRecord(m_Enemies, enemy)) return;
  // The enemy is recorded only if one of these units sees him with its own eyes; the base class is
  // told either way.
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (a && a->m_Perception.CanSee(enemy, false)) {
      m_Enemies = NewAiUnit(0, enemy, m_Enemies);
      break;
    }
  }
  SubPlan::OnEnemySeen(enemy);
}

void AttackSubPlan::OnEnemyDown(ZMonster* enemy) {
  RemoveUnitRecord(&m_Enemies, enemy);
  SubPlan::OnEnemyDown(enemy);
}

void AttackSubPlan::Save(TextWriter& w) {
  SubPlan::Save(w);
  w.WriteFloat(m_SinceGrenade);
  SaveUnitList(w, m_Enemies);
}

void AttackSubPlan::Load(TextReader& r) {
  SubPlan::Load(r);
  m_SinceGrenade = FiniteOrZero(r.ReadFloat());
  // The constructor may already have copied enemies, so that list is freed before the saved one
  // replaces it.
  FreeUnitList(&m_Enemies);
  m_Enemies = LoadUnitList(r);
}

LauncherSubPlan::LauncherSubPlan(Plan* owner, AiUnit* enemies, SubPlan* next) : AttackSubPlan(owner, enemies, next) {
  m_Type = 5;
}

// Keeps units that have a loaded launcher in hand, are taking one up or are still busy; the others
// go back to the plan. Enemies must exist, unlike in the attack sub-plan, whose Step asks only for
// units.
bool LauncherSubPlan::Step(float dt, AiUnit** freed) {
  if (!m_Units || !m_Enemies) return false;
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    bool stays = false;
    if (a) {
      const WeaponInfo* held = GetHeldWeaponInfo(*a);
      if (!held || held->Class != 8) {
        // With something else in hand, a unit finishes its queued actions first; the launcher is
        // looked for only when the queue is empty.
        if (a->m_Queue.Actions) {
          stays = true;
        } else if (Item* launcher = FindLoadedLauncher(a)) {
          TakeInHands(*a, launcher);
          a->m_Queue.PerformIdleChecks += 10;
          stays = true;
        }
      } else {
        stays = IsLauncherLoaded(*a);
      }
    }
    if (stays) {
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    // A record without an actor is of no use to the plan, so it is released here and not handed
    // back.
    if (a)
      PushOnFreed(u, freed);
    else
      ReleaseAiUnit(u);
  }
  // Cleared before the tasks are built, so that marks left by the last step do not influence this
  // one.
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) e->m_Mark = 0;
  for (AiUnit* u = m_Units; u; u = u->m_Next)
    if (!u->m_Tasks) u->m_Tasks = BuildLauncherTask(u->Actor(), m_Enemies);
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    if (u->m_Tasks) {
      RunPlanUnitTasks(u->Actor(), &u->m_Tasks, 0, dt);
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    PushOnFreed(u, freed);
  }
  return true;
}

// ---- fire and movement (3) ----

FireMoveSubPlan::FireMoveSubPlan(Plan* owner, SubPlan* next) : SubPlan(owner, next) {
  m_Type = 3;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    u->m_Role = kUndecided;
    // Between 0.3 and 1.0, drawn per unit, which spreads the costly line of fire checks over
    // several frames.
    u->m_Timer = RandomFloat() * 0.7f + 0.3f;
  }
  RebuildSpots();
}

// False frees the list nodes alone; the marks belong to the level's graph.
FireMoveSubPlan::~FireMoveSubPlan() { FreeCPList(&m_Spots, false); }

void FireMoveSubPlan::AddUnit(ZMonster* actor) {
  SubPlan::AddUnit(actor);
  if (AiUnit* u = FindUnitRecord(m_Units, actor)) u->m_Role = kUndecided;
  if (actor) ClearActionsUnlessOnOrders(actor);
}

void FireMoveSubPlan::OnEnemySeen(ZMonster* enemy) {
  // A timer at 0 runs out in the next Step, so each unit makes its full check there and does not
  // wait for its turn.
  for (AiUnit* u = m_Units; u; u = u->m_Next) u->m_Timer = 0;
  SubPlan::OnEnemySeen(enemy);
  RebuildSpots();
}

void FireMoveSubPlan::Load(TextReader& r) {
  SubPlan::Load(r);
  RebuildSpots();
}

// Balances movers against shooters, the unit itself included in the counts. Undecided units join
// the smaller side and a tie makes a mover, so three in a row become mover, shooter, mover. A
// chance of 0.05 or less gives kNoChance, which is counted on neither side.
void FireMoveSubPlan::UpdateUnitMode(float chance, AiUnit* unit) {
  if (SubPlanRuleNine()) {
    unit->m_Role = kMover;
    return;
  }
  int movers = 0, shooters = 0;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    if (u->m_Role == kMover) ++movers;
    if (u->m_Role == kShooter) ++shooters;
  }
  switch (unit->m_Role) {
    case kUndecided:
      unit->m_Role = chance <= 0.05f ? kNoChance : shooters < movers ? kShooter : kMover;
      break;
    case kMover:
      // Called again when a unit has run out of work, this makes the roles alternate. Of two
      // movers and one shooter, a mover turns shooter, leaving 1 and 2; a shooter asked next turns
      // mover again. A lone unit stays a mover, as at least two must be decided.
      if (movers >= shooters && movers + shooters >= 2) {
        unit->m_Role = kShooter;
        FreeUnitTasks(&unit->m_Tasks);
        if (ZMonster* a = unit->Actor()) ClearActionsUnlessOnOrders(a);
      }
      break;
    case kShooter:
      if (movers < shooters) unit->m_Role = kMover;
      break;
    default:
      break;
  }
}

// Collects marks that an armed enemy can reach with fire but that have a neighbouring mark turned
// away from him, so a mover there has cover close by. The list borrows the level's marks.
void FireMoveSubPlan::RebuildSpots() {
  FreeCPList(&m_Spots, false);
  // Set before the early returns, so a level without a graph or a plan without enemies is not
  // tried again on every step.
  m_SpotTimer = 8;
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* graph = level ? level->m_Graph.get() : nullptr;
  AiUnit* enemies = m_Plan ? m_Plan->GetEnemyList() : nullptr;
  if (!graph || !enemies) return;
  SafeList* dead = ActorNeighbours().DeadActors();
  // In the graph's order (the level's mark list runs newest first): the
  // spots' order decides which of the nearest a mover draws.
  for (int i = 0; i < graph->m_Count - 2; ++i) {
    NavNode* node = graph->Node(i);
    NavMark* s = node ? node->mark : nullptr;
    if (!s) continue;
    // Where people died lately is no place to go.
    float deaths = 0;
    if (dead)
      for (SafeListIter it(*dead); it.Next();) {
        ZMonster* d = AsActor(it.As<WorldObject>());
        if (d && LengthSq(d->m_Position - s->position) < 4.0f && d->m_Vitals.TimeIAmDead < 50.0f)
          deaths += 50.0f - d->m_Vitals.TimeIAmDead;
      }
    // A body nearer than 2 adds 50 less the time since death. Two bodies dead for 10 and 15 add 40
    // and 35, and 75 rules the mark out; a single body adds at most 50 and cannot do so alone.
    if (deaths > 60.0f) continue;
    ZMonster* threat = nullptr;
    for (AiUnit* e = enemies; e && !threat; e = e->m_Next) {
      ZMonster* x = e->Actor();
      if (!x || x->IsIncapacitated() || !CanFire(*x, false)) continue;
      if (s->building != 0 && s->building != x->m_Perception.m_Building) continue;
      const Vec3 rel = x->m_Position - s->position;
      // Negative against both sides means the enemy lies in the quarter the mark is shut off from.
      // Here that rejects him as a threat; for the child marks below the same test is what makes
      // them cover.
      if (Dot(rel, s->side1) < 0 && Dot(rel, s->side2) < 0) continue;
      const Vec3 up(0, kEyeRaise, 0);
      if (SegmentCostWithin(x->m_Position + up, MarkAnchorPoint(s, x) + up, 39.0f) >= kSubPlanFar) continue;
      threat = x;
    }
    if (!threat) continue;
    // These values are written into the level's shared marks, not into copies, so other users of
    // the marks see them.
    s->value = 0;
    float nearest = kSubPlanFar;
    for (AiUnit* e = enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor(); x && !x->IsIncapacitated())
        nearest = std::min(nearest, Vec3Distance(x->m_Position, s->position));
    // The nearest enemy here may be another than the threat, since those unable to fire are
    // measured too.
    if (nearest >= 39.0f) continue;
    bool spot = false;
    for (CPList* c = s->children; c; c = c->next) {
      NavMark* m = c->mark;
      if (!m || !m->flag) continue;
      m->value = 1;
      const Vec3 rel = threat->m_Position - m->position;
      if (Dot(rel, m->side1) < 0 && Dot(rel, m->side2) < 0) spot = true;
    }
    if (spot) m_Spots = PoolNew<CPList>(s, m_Spots);
  }
}

// Sends the unit towards the target, or to a spot when the target is nearer than 15. The action
// queue serves only to try the route: its end point goes into a task and the queue is emptied
// again.
void FireMoveSubPlan::GiveMoverTasks(AiUnit* u, ZMonster* a, ZMonster* target) {
  Vec3 goal = target->m_Position;
  if (!SubPlanRuleNine() && LengthSq(target->m_Position - a->m_Position) < 225.0f && m_Spots) {
    // One of the eight spots nearest to the unit.
    NavMark* nearest[8];
    float dist[8];
    int n = 0;
    for (CPList* s = m_Spots; s; s = s->next) {
      const float d = LengthSq(s->mark->position - a->m_Position);
      if (n < 8) {
        nearest[n] = s->mark;
        dist[n++] = d;
        continue;
      }
      // With eight kept, a nearer spot replaces the farthest of them. The order within the array
      // is of no account, as the pick below is random.
      int far = 0;
      for (int i = 1; i < 8; ++i)
        if (dist[i] > dist[far]) far = i;
      if (d < dist[far]) {
        nearest[far] = s->mark;
        dist[far] = d;
      }
    }
    goal = MarkAnchorPoint(nearest[RandomInt(n)], a);
  }
  // The route for the call only: no danger channel, free of the crowd, wide
  // of where the unit's own side fell lately.
  const std::uint8_t targetFree = target->m_Path.MoveFreely, ownFree = a->m_Path.MoveFreely;
  const std::uint8_t avoided = a->m_Path.AvoidFreshCorpses;
  const auto blockTest = a->m_Path.m_NavBlockTest;
  const auto routeTest = a->m_Path.m_NavRouteTest;
  // These settings are changed on live actors. Each must be put back after MoveTo, so no return
  // may be added in between, or the danger tests would stay off for good.
  target->m_Path.MoveFreely = 1;
  a->m_Path.MoveFreely = 1;
  a->m_Path.AvoidFreshCorpses = 1;
  a->m_Path.m_NavBlockTest = nullptr;
  a->m_Path.m_NavRouteTest = nullptr;
  m_Plan->m_UseLevelGraph = true;
  a->m_Queue.MoveTo(goal, 1, 0);
  m_Plan->m_UseLevelGraph = false;
  a->m_Path.AvoidFreshCorpses = avoided;
  a->m_Path.m_NavBlockTest = blockTest;
  a->m_Path.m_NavRouteTest = routeTest;
  a->m_Path.MoveFreely = ownFree;
  target->m_Path.MoveFreely = targetFree;
  if (a->m_Queue.Actions) {
    // Two thirds of the route, at most 8 seconds of it, then think again.
    const float t = std::min(a->m_Queue.GetQueueDuration() * 0.67f, 8.0f);
    a->m_Queue.CutActionsAfter(t);
    Vec3 end;
    // The end must be read while the shortened queue still exists; the next line clears it.
    a->m_Queue.GetQueuedEndPosition(end);
    a->m_Queue.ClearActions(true);
    u->m_Tasks = NewSetPoseTask(a, 2, NewGoToAvoidingTask(end, 0, nullptr));
    return;
  }
  // No route was found: the unit attacks from where it is, or failing that holds for 2 to 5
  // seconds, so that it does not search for a route again on the next frame.
  if (!SubPlanRuleNine()) u->m_Tasks = ChooseAttack(a, m_Plan->GetEnemyList(), 1);
  if (!u->m_Tasks) QueueIdleHold(a, RandomFloat() * 3 + 2, 0);
}

// Prefers the given target, then the nearest enemy with a line of fire, and without either aims at
// where the target stands.
void FireMoveSubPlan::GiveShooterTasks(AiUnit* u, ZMonster* a, ZMonster* target) {
  ZMonster* shootAt = LineOfFireSomePose(a, target) ? target : nullptr;
  if (!shootAt) {
    float best = kSubPlanFar * kSubPlanFar;
    for (AiUnit* e = m_Plan->GetEnemyList(); e; e = e->m_Next) {
      ZMonster* x = e->Actor();
      if (!x) continue;
      const float d = LengthSq(x->m_Position - a->m_Position);
      if (d < best && LineOfFireSomePose(a, x)) {
        best = d;
        shootAt = x;
      }
    }
  }
  if (shootAt) {
    const float d = LengthSq(shootAt->m_Position - a->m_Position);
    // Squared distances: beyond 25 pose 0, from 8 to 25 pose 1, closer the present pose. An enemy
    // at 30 gives 900 and pose 0, one at 10 gives 100 and pose 1.
    const int pose = d > 625.0f ? 0 : d > 64.0f ? 1 : a->CurrentPose;
    const std::size_t side = a->SideIndex < a->m_Perception.LastTimeSinceIWasSeen.size() ? a->SideIndex : 0;
    // The time is kept by the enemy for each side that looks for him, hence the shooter's side as
    // index. If that side has not seen him for more than 10, the fire task is built for aiming
    // only.
    const bool aimingOnly = shootAt->m_Perception.LastTimeSinceIWasSeen[side] > 10.0f;
    u->m_Tasks = NewSetPoseTask(a, pose, BuildZoneFireTask(a, nullptr, &shootAt->m_Position, aimingOnly));
    return;
  }
  const int aim = CanUseAimKind(*a, WeaponAim(3), 0) ? 3 : 2;
  u->m_Tasks = NewSetPoseTask(a, a->CurrentPose != 0 ? 1 : 0, NewAimAtTask(target->m_Position, aim));
}

bool FireMoveSubPlan::Step(float dt, AiUnit** freed) {
  if (!m_Units || !m_Plan) return false;
  m_SpotTimer -= dt;
  if (m_SpotTimer <= 0) RebuildSpots();
  AiUnit* enemies = m_Plan->GetEnemyList();
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (!a) {
      *p = u->m_Next;
      ReleaseAiUnit(u);
      continue;
    }
    ZMonster* target = nullptr;
    // The starting values differ on purpose. Between full checks a chance must exceed 0 to give a
    // target, so a unit with no chance at all goes back to the plan; in a full check even a chance
    // of 0 beats -1.
    float best = -1, any = 0;
    u->m_Timer -= dt;
    if (u->m_Timer > 0) {
      for (AiUnit* e = enemies; e; e = e->m_Next)
        if (ZMonster* x = e->Actor())
          if (const float c = SubPlanHitChance(a, x); c > any) {
            target = x;
            any = c;
          }
    } else {
      u->m_Timer = RandomFloat() * 0.7f + 0.3f;
      for (AiUnit* e = enemies; e; e = e->m_Next) {
        ZMonster* x = e->Actor();
        if (!x) continue;
        const float c = SubPlanHitChance(a, x);
        // The target may be an enemy without a line of fire, but the best chance rises only with
        // one. After 0.2 with a line, an enemy at 0.6 behind a wall becomes the target while best
        // stays 0.2.
        if (c > best) {
          target = x;
          if (LineOfFireSomePose(a, x)) best = c;
        }
      }
      if (u->m_Role == kNoChance && best > 0) {
        u->m_Role = kUndecided;
        UpdateUnitMode(best, u);
        if (u->m_Role == kShooter) {
          FreeUnitTasks(&u->m_Tasks);
          ClearActionsUnlessOnOrders(a);
        }
      }
    }
    // A good shot goes back to the plan, and so does a unit with no target.
    if (best > (CanFire(*a, false) ? 0.25f : 0.8f) || !target) {
      *p = u->m_Next;
      // Between full checks best is still -1, so only the lack of a target leads here then. In a
      // full check the bar is 0.25, or 0.8 for a unit that cannot fire at the moment.
      PushOnFreed(u, freed);
      continue;
    }
    if (!u->m_Tasks && !a->m_Queue.Actions) {
      // After a full check without any line of fire this gives 0, which makes an undecided unit
      // kNoChance; it then gets mover tasks.
      if (best == -1) best = any;
      UpdateUnitMode(best, u);
      if (u->m_Role == kShooter)
        GiveShooterTasks(u, a, target);
      else if (u->m_Role == kMover || u->m_Role == kNoChance)
        GiveMoverTasks(u, a, target);
    }
    p = &u->m_Next;
  }
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    // Movers run standing.
    if ((u->m_Role == kMover || u->m_Role == kNoChance) && a->m_Queue.GetQueuedEndPose() != 2 &&
        !a->BodyInfo.m_LegsDamaged && !HasUnitTask(u->m_Tasks, utSetPose)) {
      // The old actions go first, so that the pose change in front of the tasks does not wait
      // behind them. Units with damaged legs are left as they are.
      ClearActionsUnlessOnOrders(a);
      u->m_Tasks = NewSetPoseTask(a, 2, u->m_Tasks);
    }
    RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
  }
  return true;
}

// ---- zone fire (4) ----

ZoneFireSubPlan::ZoneFireSubPlan(const Vec3* point, NavMark* mark, Plan* owner, SubPlan* next)
    : SubPlan(owner, next), m_Point(point ? *point : Vec3()), m_ZoneMark(mark) {
  m_Type = 4;
}

// A mark passed to the constructor is borrowed; one read by Load as a free point is owned, and
// FreeOwnedMark tells them apart by the flag.
ZoneFireSubPlan::~ZoneFireSubPlan() { FreeOwnedMark(&m_ZoneMark, &m_OwnsZoneMark); }

void ZoneFireSubPlan::AddUnit(ZMonster* actor) {
  if (!actor || FindUnitRecord(m_Units, actor)) return;
  m_Units = NewAiUnit(0, actor, m_Units);
  m_Units->m_Timer = RandomFloat() * 5 + 3;
  // Zero means the fire task is still to be given. Step sets 1 with the task, so a unit fires on
  // the zone once and then leaves.
  m_Units->m_Mark = 0;
}

bool ZoneFireSubPlan::Step(float dt, AiUnit** freed) {
  if (!m_Units) return false;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    if (u->m_Tasks || u->m_Mark != 0) continue;
    u->m_Tasks = BuildZoneFireTask(u->Actor(), m_ZoneMark, &m_Point, false);
    u->m_Mark = 1;
  }
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (a && u->m_Tasks) RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
    // Tested after the run, so a unit that has just finished leaves in the same step, while one
    // with actions still queued is kept until they end.
    if (a && (u->m_Tasks || a->m_Queue.Actions)) {
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    PushOnFreed(u, freed);
  }
  return m_Units != nullptr;
}

void ZoneFireSubPlan::OnEnemySeen(ZMonster* enemy) {
  for (AiUnit* u = m_Units; u && enemy; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || !a->m_Perception.CanSee(enemy, false)) continue;
    if (SubPlanHitChance(a, enemy) > 0.25f && LineOfFireSomePose(a, enemy)) u->m_Timer = 0;
  }
  SubPlan::OnEnemySeen(enemy);
}

void ZoneFireSubPlan::Save(TextWriter& w) {
  SubPlan::Save(w);
  w.WriteVector(m_Point);
  if (m_ZoneMark)
    WriteCPEntry(w, m_ZoneMark);
  else
    w.WriteKey("NoCP");
}

void ZoneFireSubPlan::Load(TextReader& r) {
  SubPlan::Load(r);
  r.ReadVector(&m_Point);
  // One damaged coordinate discards the whole point, so no NaN or infinity reaches the fire task.
  if (!std::isfinite(m_Point.x) || !std::isfinite(m_Point.y) || !std::isfinite(m_Point.z)) m_Point = Vec3();
  FreeOwnedMark(&m_ZoneMark, &m_OwnsZoneMark);
  if (r.IsKeyword("NoCP", true)) return;
  m_ZoneMark = ReadSubPlanMark(r, &m_OwnsZoneMark);
}

// ---- cover pair (1) ----

CoverPairSubPlan::CoverPairSubPlan(NavMark* fireMark, NavMark* coverMark, AiUnit* enemies, Plan* owner, SubPlan* next)
    : SubPlan(owner, next), m_FireMark(fireMark), m_CoverMark(coverMark) {
  m_Type = 1;
  m_Enemies = CopyEnemyRecords(enemies);
  // From 10 to 19 seconds without an enemy in view of the fire mark before new positions are asked
  // for.
  m_QuietTimer = 10.0f + float(RandomInt(10));
}

CoverPairSubPlan::~CoverPairSubPlan() {
  FreeUnitList(&m_Enemies);
  FreeOwnedMark(&m_FireMark, &m_OwnsFireMark);
  FreeOwnedMark(&m_CoverMark, &m_OwnsCoverMark);
}

// Leader and peeker point into the unit list, whose records can be freed elsewhere. Only addresses
// are compared here, so a stale pointer is never followed; call this before using either of them.
void CoverPairSubPlan::ForgetLeftUnits() {
  bool leader = false, peeker = false;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    leader = leader || u == m_Leader;
    peeker = peeker || u == m_Peeker;
  }
  if (!leader) m_Leader = nullptr;
  if (!peeker) m_Peeker = nullptr;
}

void CoverPairSubPlan::ReleaseUnit(AiUnit** link, AiUnit** freed) {
  AiUnit* u = *link;
  *link = u->m_Next;
  // Cleared before the unit is passed on, because without a freed list it is released at once.
  if (u == m_Leader) m_Leader = nullptr;
  if (u == m_Peeker) m_Peeker = nullptr;
  PushOnFreed(u, freed);
}

void CoverPairSubPlan::AddUnit(ZMonster* actor) {
  ForgetLeftUnits();
  if (!actor || FindUnitRecord(m_Units, actor)) return;
  // A changed head count can change the tactic, so the next Step chooses anew.
  m_Tactic = 0;
  AiUnit* u = NewAiUnit(0, actor, nullptr);
  ChooseLeader(u);
  u->m_Next = m_Units;
  m_Units = u;
}

void CoverPairSubPlan::RemoveUnit(ZMonster* actor) {
  // Compared before the unit is freed.
  ForgetLeftUnits();
  AiUnit* u = actor ? FindUnitRecord(m_Units, actor) : nullptr;
  if (u && u == m_Peeker) m_Peeker = nullptr;
  if (u && u == m_Leader) m_Leader = nullptr;
  SubPlan::RemoveUnit(actor);
  // The new leader is sought after the removal, or the unit that is leaving could be chosen again.
  if (!m_Leader) ChooseLeader(nullptr);
}

// Role score over the time to reach the cover mark, found by queueing the walk on an emptied queue
// that is then restored. The time includes work already queued. At equal role scores, 5 seconds
// count twice as much as 15, as the divisors are 10 and 20.
float CoverPairSubPlan::LeaderScore(ZMonster* actor) {
  if (!actor || !m_CoverMark) return -kSubPlanFar;
  const float before = actor->m_Queue.GetQueueDuration();
  QueuedAction* kept = actor->m_Queue.Actions;
  actor->m_Queue.Actions = nullptr;
  if (actor->CurrentPose != 2) actor->m_Queue.SetPose(2, 0, false);
  actor->m_Queue.QueueMoveTo(MarkAnchorPoint(m_CoverMark, actor), 1, 0);
  const float t = actor->m_Queue.Actions ? before + actor->m_Queue.GetQueueDuration() : kSubPlanFar;
  FreeActionList(&actor->m_Queue.Actions);
  actor->m_Queue.Actions = kept;
  return RoleScore(1, actor) / (t + 5);
}

void CoverPairSubPlan::ChooseLeader(AiUnit* candidate) {
  if (candidate) {
    ZMonster* leader = m_Leader ? m_Leader->Actor() : nullptr;
    // A newcomer must score strictly more than the leader, so a tie changes nothing; without a
    // leader he is taken whatever his score.
    if (!m_Leader || LeaderScore(leader) < LeaderScore(candidate->Actor())) m_Leader = candidate;
    return;
  }
  AiUnit* best = nullptr;
  // FLT_MIN is a tiny positive number, so a unit scoring zero or less is not chosen. If none
  // scores more, the leader is null and Step ends the sub-plan.
  float bestScore = FLT_MIN;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (SubPlanActorDown(a)) continue;
    const float s = LeaderScore(a);
    if (s > bestScore) {
      bestScore = s;
      best = u;
    }
  }
  m_Leader = best;
}

void CoverPairSubPlan::ChooseTactic() {
  int n = 0, inside = 0;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ++n;
    if (ZMonster* a = u->Actor(); a && a->m_Perception.m_Building != -1) ++inside;
  }
  m_Tactic = 1;
  // A single unit, a group with more than half its units in a building, or the rule being off
  // keeps tactic 1. Two of three inside stop here, since 3 is less than 4; two of four go on.
  if (n == 1 || n < 2 * inside || !SubPlanRuleNine()) return;
  AiGroup* group = GroupOfActor(m_Units->Actor());
  switch (group ? group->m_Mode : -1) {
    case 0:
      // The draws 0 to 70 are 71 of 100, so tactic 1 comes up in 71 percent of cases.
      m_Tactic = RandomInt(100) <= 70 ? 1 : 2;
      break;
    case 1:
      m_Tactic = RandomInt(100) >= 71 ? 3 : 2;
      break;
    case 2:
      m_Tactic = n == 2 ? (RandomInt(100) >= 50 ? 3 : 2) : 3;
      break;
    default:
      // Left undecided: this step gives neither peeker nor helpers any work, and the next one
      // chooses again.
      m_Tactic = 0;
      break;
  }
}

// True if the line from the fire mark to the enemy, both raised to eye height, is free; a hit at
// its very end counts as free. The first unit only serves to work out the anchor point.
bool CoverPairSubPlan::ThreatensFireMark(ZMonster* enemy) {
  ZMonster* first = m_Units ? m_Units->Actor() : nullptr;
  if (!first || !enemy || !m_FireMark) return false;
  CollisionWorld* level = CurrentCollisionWorld();
  if (!level) return true;
  const Vec3 up(0, kEyeRaise, 0);
  Vec3 from = MarkAnchorPoint(m_FireMark, first) + up, to = enemy->m_Position + up;
  SegmentHit hit;
  return !level->TestSegment(from, to, kSubPlanSightMask, 2, hit) || hit.m_T >= 1.0f;
}

AiUnit* CoverPairSubPlan::VisibleEnemies() {
  AiUnit* out = nullptr;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next)
    if (ZMonster* x = e->Actor(); x && ThreatensFireMark(x)) out = NewAiUnit(0, x, out);
  return out;
}

Vec3 CoverPairSubPlan::MeanEnemyPosition() const {
  Vec3 sum;
  int n = 0;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next)
    if (ZMonster* x = e->Actor()) {
      sum = sum + x->m_Position;
      ++n;
    }
  // Without a living record there is nothing to average, and this also avoids the division by
  // zero.
  if (n == 0) return m_FireMark ? m_FireMark->position : Vec3();
  return sum * (1.0f / float(n));
}

// Moves the actor to the point for the choice and back again; nothing may return in between. The
// transform is updated both times, since it must match the position. The task list runs in order:
// wait, hold while under fire, step out, attack.
AiTask* CoverPairSubPlan::PlanAttackFrom(ZMonster* actor, const Vec3& point, int* throwCount) {
  // The choice as if the actor stood at the point facing the enemies.
  const Vec3 pos = actor->m_Position, angles = actor->m_Angles;
  QueuedAction* kept = actor->m_Queue.Actions;
  actor->m_Queue.Actions = nullptr;
  actor->m_Position = point;
  actor->m_Angles.y = Vec3YawTo(point, MeanEnemyPosition());
  actor->UpdateTransform();
  AiTask* t = ChooseAttack(actor, m_Enemies, *throwCount >= 2 ? 1 : 0);
  FreeActionList(&actor->m_Queue.Actions);
  actor->m_Queue.Actions = kept;
  actor->m_Position = pos;
  actor->m_Angles = angles;
  actor->UpdateTransform();
  AddTaskAttackers(t, m_Enemies);
  if (HasUnitTask(t, utThrowGrenade)) ++*throwCount;
  ZMonster* enemy = GetTaskEnemy(t);
  // An attack without an enemy of its own, or no attack, still needs someone to face, so the first
  // record is taken.
  if (!enemy && m_Enemies) enemy = m_Enemies->Actor();
  return ChainSubPlanTasks({NewHoldDelayTask(enemy), NewHoldUnderFireTask(point.x, point.y, point.z, nullptr),
                            NewStepFacingTask(point, enemy), t});
}

AiTask* CoverPairSubPlan::AttackOrFallBack(ZMonster* actor, const Vec3& point) {
  AiTask* t = ChooseAttack(actor, m_Enemies, 1);
  // He stays out for another attack only if its enemy has a hit reaction; otherwise the chosen
  // tasks are freed and he steps back to the point.
  if (ZMonster* enemy = GetTaskEnemy(t); enemy && HasHitReaction(enemy)) return t;
  FreeUnitTasks(&t);
  return NewStepBackTask(point);
}

void CoverPairSubPlan::AssignHelpers(AiUnit** freed) {
  ZMonster* leader = m_Leader ? m_Leader->Actor() : nullptr;
  for (AiUnit** p = &m_Units; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (u == m_Leader || u == m_Peeker || !a) {
      p = &u->m_Next;
      continue;
    }
    // A helper with an enemy spotter goes back to the plan instead of trailing the leader.
    if (a->m_Perception.GetEnemySpotter()) {
      ReleaseUnit(p, freed);
      continue;
    }
    if (u->m_Tasks) {
      // A helper standing idle on its way gets a random watch mark to aim at. The aim goes in
      // front of the old tasks, which carry on afterwards.
      if (!a->m_Queue.Actions && !IsAiming(*a) && !HasUnitTask(u->m_Tasks, utAimAt) &&
          !HasUnitTask(u->m_Tasks, utSideStep)) {
        int count = 0;
        CPList* marks = FindWatchMarks(a, &count);
        if (count > 0) {
          CPList* pick = marks;
          for (int i = RandomInt(count); i > 0 && pick->next; --i) pick = pick->next;
          AiTask* aim = ChainSubPlanTasks({NewAimAtTask(MarkAnchorPoint(pick->mark, a), 2), u->m_Tasks});
          u->m_Tasks = NewSetPoseTask(a, 1, aim);
        }
        FreeCPList(&marks, false);
      }
    } else if (leader) {
      u->m_Tasks = NewFollowActorTask(leader, nullptr);
    }
    p = &u->m_Next;
  }
}

// Alternates the second unit between a cover point and a fire point, set off from the marks by
// body size to leave room for the leader. A missing or fallen peeker is first replaced by the best
// scoring unit other than the leader.
void CoverPairSubPlan::StepPeeker(int* throwCount, AiUnit** freed) {
  ZMonster* peeker = m_Peeker ? m_Peeker->Actor() : nullptr;
  if (SubPlanActorDown(peeker)) {
    m_Peeker = nullptr;
    float best = -kSubPlanFar;
    for (AiUnit* u = m_Units; u; u = u->m_Next) {
      ZMonster* a = u->Actor();
      if (u == m_Leader || SubPlanActorDown(a)) continue;
      if (const float s = LeaderScore(a); s > best) {
        best = s;
        m_Peeker = u;
      }
    }
  }
  ZMonster* leader = m_Leader ? m_Leader->Actor() : nullptr;
  if (!m_Peeker || !leader) {
    m_Tactic = 1;
  } else if (!m_Peeker->m_Tasks) {
    peeker = m_Peeker->Actor();
    const float bP = SubPlanBoxSize(peeker), bL = SubPlanBoxSize(leader);
    const Vec3 fire = m_FireMark->side1 + m_FireMark->side2, cover = m_CoverMark->side1 + m_CoverMark->side2;
    const Vec3 v = (fire + cover) * 0.55f;
    // If both box diagonals are 1 and both marks have the same side sum, p1 lies 2.1 times that
    // sum from the fire mark and p2 1.6 times from the cover mark.
    const Vec3 p1 = m_FireMark->position + fire * (0.5f * (bP + bL)) + v * bP;
    const Vec3 p2 = m_CoverMark->position + cover * (0.5f * bL) + v * bP;
    if (Vec3Distance(peeker->m_Position, p2) <= 0.8f * bP) {
      m_Peeker->m_Tasks = PlanAttackFrom(peeker, p1, throwCount);
    } else if (Vec3Distance(peeker->m_Position, p1) <= 0.8f * bP) {
      m_Peeker->m_Tasks = AttackOrFallBack(peeker, p2);
    } else if (QueuedAction* route = peeker->m_Path.BuildPath(p2, 1, false, 0, nullptr)) {
      // Built only to learn whether a route exists, then freed; the run task is given just the
      // point.
      FreeActionList(&route);
      m_Peeker->m_Tasks = NewSetPoseTask(peeker, 2, NewRunToTask(p2, 0, nullptr));
    } else {
      for (AiUnit** p = &m_Units; *p; p = &(*p)->m_Next)
        if (*p == m_Peeker) {
          ReleaseUnit(p, freed);
          break;
        }
    }
  }
  AssignHelpers(freed);
}

// Step must have made sure that the leader exists. While he rests at the cover mark, being seen by
// one enemy is enough, on every step. Otherwise a check every half second asks whether an enemy
// sees the cover point, or sees the leader on open ground.
bool CoverPairSubPlan::CoverCompromised(float dt) {
  ZMonster* leader = m_Leader->Actor();
  const bool atCover = IsAtMark(m_CoverMark, leader);
  const QueuedAction* head = leader->m_Queue.Actions;
  if ((!head || head->WType == ActionKind::akHold) && atCover) {
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor(); x && x->m_Perception.CanSee(leader, false)) return true;
    return false;
  }
  m_CheckTimer -= dt;
  if (m_CheckTimer > 0) return false;
  const Vec3 coverPoint = MarkAnchorPoint(m_CoverMark, leader);
  const bool atFire = IsAtMark(m_FireMark, leader);
  const AiTask* task = m_Leader->m_Tasks;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    if (x->m_Perception.CanSeePoint(coverPoint, false, nullptr)) return true;
    // Between the marks, being seen counts if he has no task, is in his delay or faces a rough
    // chance of 0.6 or more; with less he carries on.
    if (!atCover && !atFire && (!task || task->Type == utHoldDelay || RoughHitChance(x, leader) >= 0.6f) &&
        x->m_Perception.CanSee(leader, false))
      return true;
  }
  m_CheckTimer = 0.5f;
  return false;
}

bool CoverPairSubPlan::End() {
  if (m_Plan) m_Plan->ReleaseFireMark(m_FireMark);
  if (m_CoverMark) m_CoverMark->value = 0;
  // False so that Step can give up the marks and finish in one statement.
  return false;
}

// While some unit needs a task, the member list is swapped for the enemies in view of the fire
// mark, so that attacks are chosen among those. The cover check gets the full list back for its
// call.
bool CoverPairSubPlan::Step(float dt, AiUnit** freed) {
  if (!m_Units || !m_Enemies) return false;
  ForgetLeftUnits();
  ZMonster* leader = m_Leader ? m_Leader->Actor() : nullptr;
  if (SubPlanActorDown(leader) || !m_FireMark || !m_CoverMark) return false;
  int throwCount = 0;
  AiUnit* full = nullptr;  // the whole list while the step works on the visible part
  bool setAside = false;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    if (HasUnitTask(u->m_Tasks, utThrowGrenade)) ++throwCount;
    if (!u->m_Tasks && !setAside) {
      full = m_Enemies;
      m_Enemies = VisibleEnemies();
      setAside = true;
      CountTaskAttackers(m_Units, m_Enemies);
    }
  }
  // Every return after the swap must pass through here: it frees the temporary list and restores
  // the full one, which only the local pointer holds until then.
  auto putBack = [&] {
    if (!setAside) return;
    FreeUnitList(&m_Enemies);
    m_Enemies = full;
    setAside = false;
  };
  if (m_Tactic == 0) ChooseTactic();
  {
    // The cover check weighs every enemy, seen from the fire mark or not.
    AiUnit* visible = m_Enemies;
    if (setAside) m_Enemies = full;
    const bool seen = CoverCompromised(dt);
    if (setAside) m_Enemies = visible;
    if (seen) {
      putBack();
      return End();
    }
  }
  // Empty only when the list was swapped and no enemy is in view of the fire mark. The quiet time
  // then runs; one enemy in view starts it afresh.
  if (!m_Enemies) {
    m_QuietTimer -= dt;
    if (m_QuietTimer <= 0) {
      putBack();
      if (m_Plan) m_Plan->ReplanPositions();
      return false;
    }
  } else {
    m_QuietTimer = 10.0f + float(RandomInt(10));
    if (!m_Leader->m_Tasks) {
      // The leader's cycle: from cover he plans an attack out of the fire mark, at the fire mark
      // he attacks again or falls back, and anywhere else he first runs to cover.
      if (IsAtMark(m_CoverMark, leader)) {
        m_Leader->m_Tasks = PlanAttackFrom(leader, MarkAnchorPoint(m_FireMark, leader), &throwCount);
      } else if (IsAtMark(m_FireMark, leader)) {
        m_Leader->m_Tasks = AttackOrFallBack(leader, MarkAnchorPoint(m_CoverMark, leader));
      } else {
        m_Leader->m_Tasks = NewSetPoseTask(leader, 2, NewRunToTask(MarkAnchorPoint(m_CoverMark, leader), 0, nullptr));
        RunPlanUnitTasks(leader, &m_Leader->m_Tasks, 0, dt);
        // The run was tried at once; if it leaves no task, the sub-plan ends.
        if (!m_Leader->m_Tasks) {
          putBack();
          return false;
        }
      }
    }
    if (m_Tactic == 2)
      StepPeeker(&throwCount, freed);
    else if (m_Tactic == 1 || m_Tactic == 3)
      AssignHelpers(freed);
  }
  for (AiUnit* u = m_Units; u; u = u->m_Next)
    if (ZMonster* a = u->Actor(); a && u->m_Tasks) RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
  putBack();
  return true;
}

void CoverPairSubPlan::OnEnemySeen(ZMonster* enemy) {
  if (!enemy || FindUnitRecord(m_Enemies, enemy)) return;
  if (ThreatensFireMark(enemy)) m_Enemies = NewAiUnit(0, enemy, m_Enemies);
  SubPlan::OnEnemySeen(enemy);
}

void CoverPairSubPlan::OnEnemyDown(ZMonster* enemy) {
  RemoveUnitRecord(&m_Enemies, enemy);
  SubPlan::OnEnemyDown(enemy);
}

void CoverPairSubPlan::OnUnitDown(ZMonster* actor) {
  ForgetLeftUnits();
  AiUnit* u = actor ? FindUnitRecord(m_Units, actor) : nullptr;
  if (u && u == m_Peeker) m_Peeker = nullptr;
  // Only a fallen leader is taken out here, and RemoveUnit then picks the next one. A fallen
  // peeker just loses the role, and StepPeeker replaces him.
  if (!m_Leader || (u && u == m_Leader)) RemoveUnit(actor);
}

void CoverPairSubPlan::OnNoise(ZMonster* maker, float loudness) {
  if (!maker || !(loudness > 0)) return;
  ForgetLeftUnits();
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (u == m_Leader || u == m_Peeker || !a) continue;
    const float d = Vec3Distance(maker->m_Position, a->m_Position);
    // The same odds as HearsNoise: loudness 30 at distance 20 gives 10 over 15, about 0.67.
    if (!(RandomFloat() < (loudness - d) / (0.5f * loudness))) continue;
    bool seesEnemy = false;
    for (AiUnit* e = m_Enemies; e && !seesEnemy; e = e->m_Next)
      if (ZMonster* x = e->Actor()) seesEnemy = a->m_Perception.CanSee(x, true);
    if (!seesEnemy) u->m_Tasks = ChainSubPlanTasks({NewWatchPointTask(maker->m_Position), u->m_Tasks});
  }
}

void CoverPairSubPlan::Save(TextWriter& w) {
  // The two references are written by their place in the unit list, so pointers to units that have
  // left must be dropped first.
  ForgetLeftUnits();
  SubPlan::Save(w);
  w.WriteInt(m_Tactic);
  SaveUnitList(w, m_Enemies);
  WriteCPEntry(w, m_FireMark);
  WriteCPEntry(w, m_CoverMark);
  w.WriteFloat(m_QuietTimer);
  w.WriteFloat(m_CheckTimer);
  WriteUnitRef(w, m_Units, m_Leader);
  WriteUnitRef(w, m_Units, m_Peeker);
}

void CoverPairSubPlan::Load(TextReader& r) {
  SubPlan::Load(r);
  m_Tactic = r.ReadInt();
  // An unknown tactic becomes 0, which makes the next Step choose one.
  if (m_Tactic < 0 || m_Tactic > 3) m_Tactic = 0;
  FreeUnitList(&m_Enemies);
  m_Enemies = LoadUnitList(r);
  FreeOwnedMark(&m_FireMark, &m_OwnsFireMark);
  FreeOwnedMark(&m_CoverMark, &m_OwnsCoverMark);
  m_FireMark = ReadSubPlanMark(r, &m_OwnsFireMark);
  m_CoverMark = ReadSubPlanMark(r, &m_OwnsCoverMark);
  m_QuietTimer = FiniteOrZero(r.ReadFloat());
  m_CheckTimer = FiniteOrZero(r.ReadFloat());
  // Read last, after the base class has rebuilt the units these references point to.
  m_Leader = ReadUnitRef(r, m_Units);
  m_Peeker = ReadUnitRef(r, m_Units);
}
