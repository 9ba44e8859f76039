/*
 * Runs a group's fight: scores the known enemies for each unit, hands the unit to a sub-plan, and
 * repeats this as enemies fall, reports come in or sub-plans give units back. FightPlan holds the
 * enemy list, the timers and the update loop; CombatPlan adds ground analysis, cover and dangerous
 * path edges, while QuickCombatPlan picks marks near the enemies to fire on. The mark analysis
 * must come before units are assigned, because the assignment reads its lists. CombatPlan also
 * leaves callbacks and a path layer outside itself, in actors and graph nodes, and has to take
 * them back before it dies.
 */
#include "ai/CombatPlans.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/PositionQueries.h"
#include "ai/RoutinePlans.h"
#include "ai/SubPlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/Equipment.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/ItemTables.h"
#include "rules/GameComplexity.h"
#include "world/SkyManager.h"

namespace {

// Stands for "blocked", "unreachable" or "no score yet": costs, times and scores are compared with
// it, and its square starts the nearest-distance scans.
constexpr float kFightFar = 1000000.0f;
const Vec3 kFightEye(0, 1.4f, 0);
// The square of the ground analysis's widest mark limit (45 k + 25 with the
// cosine k at most 1, and a little over for its rounding).
constexpr float kWidestLimitSq = 70.01f * 70.01f;

bool Conscious(const ZMonster* a) { return a && !a->IsDead() && !a->IsIncapacitated(); }

float FightBoxSize(ZMonster* a) { return a->GetCollisionBox()->diagonal; }

// The limit is a cost bound given to the query, and a result below kFightFar counts as clear.
// Callers raise both ends by kFightEye when they test sight, but not when they test a walk.
bool ClearWithin(const Vec3& from, const Vec3& to, float limit) {
  return SegmentCostWithin(from, to, limit) < kFightFar;
}

bool FightLineOfFire(ZMonster* actor, ZMonster* enemy) {
  return actor->m_Perception.LineOfFireByPose(enemy, false, nullptr, nullptr) > 0;
}

// Both edge vectors point away from where the point lies.
bool BehindMark(const Vec3& point, const NavMark* m) {
  const Vec3 rel = point - m->position;
  // Both products must be strictly negative, so a point exactly on the line of an edge does not
  // count as behind.
  return Dot(rel, m->side1) < 0 && Dot(rel, m->side2) < 0;
}

// The floor a mark names (0: any) against the floor the actor stands on.
bool OnMarkFloor(const NavMark* m, const ZMonster* a) {
  return m->building == 0 || m->building == a->m_Perception.m_Storey;
}

// The reach of the weapon in hands for the ground analysis.
float WeaponReach(const ZMonster* a) {
  // A curvature of 4 and a range of 100 give 2 * 100 * 0.2 = 40. Empty hands give 0, and a
  // negative curvature is raised to 0 before the root.
  const WeaponInfo* w = GetHeldWeaponInfo(*a);
  return w ? std::sqrt(std::max(0.0f, w->RangeCurvature)) * w->EffectiveRange * 0.2f : 0.0f;
}

template <class Fn>
void ForEachGroupActor(AiGroup* group, Fn fn) {
  for (AiUnit* u = group ? group->m_Units : nullptr; u; u = u->m_Next)
    if (ZMonster* a = u->Actor()) fn(a);
}

bool CombatEdgeTest(void* data, const NavNode* from, const NavEdge* edge) {
  // The data pointer is the CombatPlan itself, passed as void*, so whoever installs this callback
  // must pass a CombatPlan and remove the callback before the plan is destroyed.
  if (!data || !from || !edge || !edge->target) return false;
  return static_cast<CombatPlan*>(data)->IsEdgeDangerous(from->mark, edge->target->mark, edge->cost);
}

bool CombatRouteTest(void* data, const NavMark* start, const NavMark* destination, float cost) {
  return data && static_cast<CombatPlan*>(data)->IsEdgeDangerous(start, destination, cost);
}

}  // namespace

// Searches the members of every side rather than one group's list, so an actor that is no longer
// in the group cannot keep a pointer to a destroyed plan. Only actors whose test data is this very
// plan are touched.
void DropRouteTestsOf(void* plan) {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    if (GameSide* side = gMultiPlayer->Side(s))
      for (SafeListIter it(side->m_Members); it.Next();)
        if (ZMonster* a = AsActor(it.As<WorldObject>()); a && a->m_Path.m_NavBlockTestData == plan) {
          a->m_Perception.SetOccupiedZone(0);
          a->m_Path.m_NavBlockTest = nullptr;
          a->m_Path.m_NavRouteTest = nullptr;
          a->m_Path.m_NavBlockTestData = nullptr;
        }
}

// Shortens the reaction time in the dark: a time of 40 becomes 16 at night and 30 when it is not
// night but the sun is not up. Without a sky manager it stays whole.
float ReactionDayFactor() {
  if (!gSkyManager) return 1.0f;
  if (gSkyManager->IsNight()) return 0.4f;
  return gSkyManager->IsSunUp() ? 1.0f : 0.75f;
}

// ---- shared ----

FightPlan::FightPlan(int type, AiGroup* group, AiUnit* batch) : Plan(group) {
  SetTypeDefaults(type);
  m_Enemies = batch;
}

// The plan owns its enemy records, including the batch given to the constructor.
FightPlan::~FightPlan() { FreeUnitList(&m_Enemies); }

float FightPlan::NewReactionTime() const {
  // Type 14 gets a quarter of the time: a draw of 40 becomes 10.
  const float t = 30.0f + float(RandomInt(20));
  return m_Type == 14 ? t * 0.25f : t;
}

// Call this before AnalyseMarks, which sets the analysis timer to 8; the other way round the timer
// would be zeroed and the analysis repeated at the first replan. The zero replan timer makes the
// first Update replan at once.
void FightPlan::StartTimers(bool dayFactor) {
  m_ReactionTimer = NewReactionTime() * (dayFactor ? ReactionDayFactor() : 1.0f);
  m_AnalysisTimer = 0;
  m_ReplanTimer = 0;
}

// Makes one pass over the enemies and gathers three answers: the best target, a target worth a
// launcher, and the highest hit chance over all enemies, seen or not. The result depends on list
// order, since each test compares with the best found so far.
FightPlan::TargetScore FightPlan::ScoreTargets(ZMonster* a, bool sureShotDropsLauncher) {
  TargetScore s;
  const bool launcher = FindLoadedLauncher(a) != nullptr;
  float bestScore = kFightFar;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    const float d = Vec3Distance(a->m_Position, x->m_Position);
    const float chance = SubPlanHitChance(a, x);
    if (a->m_Perception.CanSee(x, false)) {
      const bool line = FightLineOfFire(a, x);
      if (launcher && !s.launcherTarget && d > 30 && s.bestChance <= 0.6f && HoldsSniperRifle(x) && line)
        s.launcherTarget = e;
      // A lower score is better, and m_Mark grows with each unit already sent, which spreads the
      // fire. An enemy at 20 with mark 8 scores 20 * 2 = 40 and loses to one at 30 with mark 1.
      // Once a target with a chance above 0.25 is held, a less likely one cannot replace it
      // however near it is.
      const float score = d * std::cbrt(float(e->m_Mark));
      if (score < bestScore && (chance > 0.25f || s.bestChance <= 0.25f)) {
        if (line) {
          s.best = e;
          bestScore = score;
          s.bestChance = chance;
          if (chance >= 0.6f && sureShotDropsLauncher) s.launcherTarget = nullptr;
        } else if (s.bestChance < 0.1f) {
          // Seen but without a line of fire: taken only while nothing better than 0.1 is held, and
          // rated at 0.1 whatever its computed chance.
          s.best = e;
          bestScore = score;
          s.bestChance = 0.1f;
        }
      }
    }
    // Outside the visibility test on purpose of the callers: CombatPlan uses it to tell whether a
    // unit without a visible target is still worth sending to cover.
    s.maxChance = std::max(s.maxChance, chance);
  }
  return s;
}

// Puts the unit into the plan's sub-plan of that type, making one at the front of the list if
// there is none. Returns false only when an existing launcher sub-plan has no enemy left for
// another unit; the caller must then find the unit another task.
bool FightPlan::JoinSubPlan(int type, ZMonster* a) {
  SubPlan* sub = nullptr;
  for (SubPlan* s = m_SubPlans; s && !sub; s = s->m_Next)
    if (s->m_Type == type) sub = s;
  const bool made = !sub;
  if (made) {
    switch (type) {
      case 2:
        sub = new AttackSubPlan(this, m_Enemies, m_SubPlans);
        break;
      case 3:
        sub = new FireMoveSubPlan(this, m_SubPlans);
        break;
      case 5:
        sub = new LauncherSubPlan(this, nullptr, m_SubPlans);
        break;
      default:
        sub = new SubPlan(this, m_SubPlans);
        sub->m_Type = 0;
        break;
    }
    m_SubPlans = sub;
  }
  sub->AddUnit(a);
  if (type == 2 && !made) {
    // A sub-plan made just now received the enemy list in its constructor; an older one may not
    // know the newer enemies, so they are reported again.
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor()) sub->OnEnemySeen(x);
  } else if (type == 5) {
    // The launcher sub-plan is constructed without enemies, so those holding sniper rifles are
    // reported whether it is new or old.
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor(); x && HoldsSniperRifle(x)) sub->OnEnemySeen(x);
    // At most one launcher unit per enemy once the sub-plan exists: with one enemy listed, a
    // second unit makes 2 > 1 and is taken out again.
    if (!made && CountUnits(sub->m_Units) > CountUnits(static_cast<LauncherSubPlan*>(sub)->m_Enemies)) {
      sub->RemoveUnit(a);
      return false;
    }
  }
  if (type != 0) {
    ClearActionsUnlessOnOrders(a);
  } else if (!ComplexityFlags[9]) {
    // Face the nearest known enemy at once (turning as the unit itself walks).
    ZMonster* nearest = nullptr;
    float best = 0;
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor()) {
        const float d = LengthSq(x->m_Position - a->m_Position);
        if (!nearest || d < best) {
          nearest = x;
          best = d;
        }
      }
    if (nearest) a->m_Queue.TurnTo(nearest->m_Position, 0, true);
  }
  return true;
}

// Returns false when the fight cannot go on as planned: the reaction time ran out, the group or
// the enemy list is empty, or after a replan some unit has no sub-plan.
bool FightPlan::Update(float dt) {
  m_ReactionTimer -= dt;
  if (m_ReactionTimer <= 0 || !m_Group || !m_Group->m_Units) return false;
  ZMonster* first = m_Group->m_Units->Actor();
  if (first)
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor(); x && x->m_Perception.GetSpotter(first->SideIndex)) {
        // Any listed enemy spotted by the group's side renews the time, so the timer measures how
        // long the side has gone without spotting one. The side is read from the first unit alone.
        m_ReactionTimer = NewReactionTime();
        break;
      }
  // Walks by the address of the link, so a record can be unlinked without a separate previous
  // pointer; the link is moved on before the record is released. Queued shots at a fallen enemy
  // are cancelled first, while its actor is still at hand.
  for (AiUnit** p = &m_Enemies; *p;) {
    AiUnit* e = *p;
    e->m_Timer -= dt;
    ZMonster* x = e->Actor();
    if (x && !x->IsDead() && !x->IsIncapacitated()) {
      p = &e->m_Next;
      continue;
    }
    if (x) ForEachGroupActor(m_Group, [&](ZMonster* a) { a->m_Queue.CancelShotsAt(x); });
    *p = e->m_Next;
    ReleaseAiUnit(e);
  }
  if (!m_Enemies) return false;
  // Must come before the countdown below, so that a timer changed here takes effect in this same
  // update.
  ZeroTimerWhenIdle(m_Group->m_Units, &m_ReplanTimer);
  m_ReplanTimer -= dt;
  m_AnalysisTimer -= dt;
  if (m_ReplanTimer > 0) {
    // Between replans the sub-plans are not stepped and units are not reassigned; only tasks
    // already given to the units advance.
    for (SubPlan* s = m_SubPlans; s; s = s->m_Next)
      for (AiUnit* u = s->m_Units; u; u = u->m_Next)
        if (ZMonster* a = u->Actor(); a && u->m_Tasks) RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
    return true;
  }
  m_ReplanTimer = RandomFloat() + 0.5f;
  // Tested only during a replan, so an analysis that falls due in between waits for the next one.
  // It precedes the sub-plan steps and the assignment, which then work with fresh marks.
  if (m_AnalysisTimer <= 0) AnalyseMarks();
  AiUnit* freed = nullptr;
  for (SubPlan* s = m_SubPlans; s;) {
    // The successor is read first because DropSubPlan may remove the current sub-plan. Units of
    // dropped or stepped sub-plans collect in the freed list.
    SubPlan* next = s->m_Next;
    if (!s->Step(dt, &freed)) DropSubPlan(s, &freed);
    s = next;
  }
  if (freed) {
    if (m_Type == 9)
      for (AiUnit* u = freed; u; u = u->m_Next)
        if (ZMonster* a = u->Actor()) {
          AiTask* none = nullptr;
          RunPlanUnitTasks(a, &none, 0, dt);
        }
    AssignUnits(freed);
    // The assignment takes only the actors from these records and the sub-plans get their units by
    // actor, so the records still belong to this method.
    FreeUnitList(&freed);
  }
  int held = 0;
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) held += CountUnits(s->m_Units);
  // Each unit should be held by a sub-plan: a group of four with three held gives false.
  return m_SubPlans && held == CountUnits(m_Group->m_Units);
}

void FightPlan::OnEnemyDown(ZMonster* enemy) {
  Plan::OnEnemyDown(enemy);
  if (enemy && RemoveUnitRecord(&m_Enemies, enemy))
    ForEachGroupActor(m_Group, [&](ZMonster* a) { a->m_Queue.CancelShotsAt(enemy); });
  // Brings the next analysis closer without forcing it now: 6 left become 3, and a second loss
  // makes it 1.5.
  m_AnalysisTimer *= 0.5f;
}

bool FightPlan::OnEnemyReports(AiUnit* batch) {
  const bool any = TakeEnemyReports(&m_Enemies, batch);
  if (any) m_AnalysisTimer *= 0.5f;
  // Replans at the next update even when the batch brought nothing new; only the analysis timer
  // depends on that.
  m_ReplanTimer = 0;
  return true;
}

void FightPlan::Save(TextWriter& w) {
  Plan::Save(w);
  SaveUnitList(w, m_Enemies);
}

void FightPlan::Load(TextReader& r) {
  Plan::Load(r);
  FreeUnitList(&m_Enemies);
  m_Enemies = LoadUnitList(r);
  // The save here holds the enemy list but no marks, so they are worked out again from the loaded
  // enemies.
  AnalyseMarks();
}

// ---- type 9 ----

CombatPlan::CombatPlan(AiGroup* group, AiUnit* batch) : FightPlan(9, group, batch) {
  // The object made for loading takes the day into account, the group's not.
  StartTimers(group == nullptr);
  // A plan made for loading stops here; Load fills its enemies and runs the analysis later.
  if (!group) return;
  // Called from this constructor because FightPlan's constructor runs before the derived part
  // exists and could not reach this version. AssignUnits needs the cover marks it finds.
  AnalyseMarks();
  AssignUnits(group->m_Units);
  group->SetBehInfo(new BehInfo(3));
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) e->m_Timer = 0;
}

CombatPlan::~CombatPlan() {
  // The layer's closed bits, the units' danger channel and the callbacks all outlive the plan
  // unless removed here; a callback left behind would be called with a dangling pointer.
  DropLayer();
  ClearDangerChannel(m_Group ? m_Group->m_Units : nullptr);
  DropRouteTestsOf(this);
}

void CombatPlan::DropLayer() {
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  // Reopens only the nodes this plan recorded as closed, using the layer number they were closed
  // with; layer 3 clears the bit of value 8. Layer 0 means nothing was closed. Run it before
  // m_Layer or m_Excluded is replaced.
  if (g && m_Layer > 0)
    for (int i : m_Excluded)
      if (NavNode* n = g->Node(i)) n->closedSlots &= ~(1u << m_Layer);
  m_Excluded.clear();
}

void CombatPlan::FollowLayer(ZMonster* a) {
  ZMonster* first = m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr;
  // The first unit is the one the slot is copied from, so it has nothing to follow.
  if (!first || first == a) return;
  a->m_Perception.SetOccupiedZone(first->m_Path.m_NavSlot);
  a->m_Path.m_NavBlockTest = CombatEdgeTest;
  a->m_Path.m_NavRouteTest = CombatRouteTest;
  a->m_Path.m_NavBlockTestData = this;
}

void CombatPlan::OnUnitLeft(ZMonster* unit) {
  Plan::OnUnitLeft(unit);
  if (!unit) return;
  unit->m_Perception.SetOccupiedZone(0);
  // The callbacks are cleared only if they are this plan's own; another plan may have installed
  // its tests since.
  if (unit->m_Path.m_NavBlockTestData == this) {
    unit->m_Path.m_NavBlockTest = nullptr;
    unit->m_Path.m_NavRouteTest = nullptr;
    unit->m_Path.m_NavBlockTestData = nullptr;
  }
}

void CombatPlan::OnUnitJoined(ZMonster* unit) {
  if (!unit) return;
  // Done before the assignment, because the search for cover builds paths with this unit's path
  // settings and must already respect the dangerous edges.
  if (m_Group && m_Group->m_Units) FollowLayer(unit);
  AiUnit* one = NewAiUnit(0, unit, nullptr);
  AssignUnits(one);
  FreeUnitList(&one);
  m_ReplanTimer = 0;
}

void CombatPlan::ReleaseFireMark(NavMark* mark) {
  for (auto it = m_CoverMarks.begin(); it != m_CoverMarks.end(); ++it)
    if (it->mark == mark) {
      m_CoverMarks.erase(it);
      return;
    }
}

// An edge is dangerous when an enemy can see either end or the middle, or can see the point where
// its line towards a mark under fire crosses the edge. Edges costing less than 2 are never
// dangerous, which also spares the sight tests.
bool CombatPlan::IsEdgeDangerous(const NavMark* a, const NavMark* b, float cost) {
  if (cost < 2 || !a || !b) return false;
  const Vec3 A = MarkAnchorPoint(a, 0.2f), B = MarkAnchorPoint(b, 0.2f);
  const Vec3 mid = (A + B) * 0.5f;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    const Vec3 eye = x->m_Position + kFightEye;
    if (ClearWithin(eye, A + kFightEye, 315) || ClearWithin(eye, B + kFightEye, 315) ||
        ClearWithin(eye, mid + kFightEye, 315))
      return true;
    // A mark under fire seen past the edge: the line from the enemy through
    // it crosses the edge.
    const Vec3 n = Cross(B - A, x->m_Position - A);
    const float nn = Dot(n, n);
    // Zero when the enemy stands in line with the edge and the three points span no plane; the
    // negated test rejects NaN as well.
    if (!(nn > 0)) continue;
    const Vec3 across = Cross(B - A, n);
    for (const UnderFire& f : m_UnderFire) {
      const Vec3 q = MarkAnchorPoint(f.mark, FightBoxSize(x));
      // The mark's anchor is dropped onto the plane through both ends and the enemy, so that the
      // crossing can be found in two dimensions.
      const Vec3 s = q - n * (Dot(q - A, n) / nn);
      // Keeps only points inside the sphere that has the edge as its diameter. With ends at x = 0
      // and 4, a point at (2, 1) gives -4 + 1 = -3 and stays, while (2, 3) gives 5 and is skipped.
      if (Dot(A - s, B - s) >= 0) continue;
      const float den = Dot(s - x->m_Position, across);
      if (den == 0) continue;
      // The vector across lies in the plane at right angles to the edge, so this ratio stretches
      // the ray from the enemy until it meets the edge's line. A zero denominator means the ray
      // runs parallel to it.
      const Vec3 t = x->m_Position + (s - x->m_Position) * (Dot(A - x->m_Position, across) / den);
      if (!(t.x > std::min(A.x, B.x) && t.x < std::max(A.x, B.x) && t.z > std::min(A.z, B.z) &&
            t.z < std::max(A.z, B.z)))
        continue;
      if (ClearWithin(eye, t + kFightEye, 315)) return true;
    }
  }
  return false;
}

// Sorts the graph's marks into far ones (closed on the plan's layer), ones under enemy fire, and
// ones that also have a hidden child to step back to. The results replace the old lists only at
// the end, then the dangerous edges are marked from them.
void CombatPlan::AnalyseMarks() {
  // Set before the early return, so a missing level or graph is not retried at every replan.
  m_AnalysisTimer = 8;
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  if (!level || !g || !m_Group) return;
  // Every mark starts as unseen (1); the tests below set 0 on those an enemy can fire at or see.
  for (CPList* n = level->m_Marks; n; n = n->next)
    if (n->mark) n->mark->flag = 1;
  std::vector<ZMonster*> units, enemies;
  ForEachGroupActor(m_Group, [&](ZMonster* a) {
    if (Conscious(a)) units.push_back(a);
  });
  std::vector<int> enemyIndex;  // place in the list, for "from the firing enemy onward"
  std::vector<ZMonster*> listed;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) listed.push_back(e->Actor());
  float ownRange = 10, enemyRange = 10;
  int inside = 0;
  for (ZMonster* a : units) {
    ownRange = std::max(ownRange, WeaponReach(a));
    if (a->m_Perception.m_Building != -1) ++inside;
  }
  for (ZMonster* x : listed)
    if (Conscious(x)) {
      enemies.push_back(x);
      enemyRange = std::max(enemyRange, WeaponReach(x));
    }
  // Open ground while at most half the conscious units are inside: two of four is open, three of
  // four is not. Indoors a fixed limit of 10 replaces the one that depends on direction.
  const bool open = int(units.size()) >= 2 * inside;
  // What the mark tests read of each listed enemy, once per analysis: able
  // (conscious and able to fire), the eye, the box size for anchor points.
  struct Listed {
    bool able = false;
    Vec3 eye;
    float diag = 0;
  };
  // One entry for each list position, also for records without an actor, whose entry stays unable;
  // an index into listed is thus valid here too.
  std::vector<Listed> facts(listed.size());
  for (std::size_t j = 0; j < listed.size(); ++j)
    if (ZMonster* x = listed[j])
      facts[j] = {Conscious(x) && CanFire(*x, false), x->m_Position + kFightEye, FightBoxSize(x)};
  // The positions side by side, read once: the nearest-actor scan of every
  // mark then runs over one array instead of chasing each actor.
  std::vector<Vec3> unitAt, enemyAt;
  for (ZMonster* a : units) unitAt.push_back(a->m_Position);
  for (ZMonster* x : enemies) enemyAt.push_back(x->m_Position);
  // Four running minima, so that one distance need not wait for the last
  // (the minimum is the same in any order).
  auto nearestSq = [](const std::vector<Vec3>& at, const Vec3& p, float best) {
    float b[4] = {best, best, best, best};
    std::size_t i = 0;
    for (; i + 4 <= at.size(); i += 4)
      for (std::size_t k = 0; k < 4; ++k) {
        const float d = LengthSq(at[i + k] - p);
        b[k] = d < b[k] ? d : b[k];
      }
    for (; i < at.size(); ++i) {
      const float d = LengthSq(at[i] - p);
      b[0] = d < b[0] ? d : b[0];
    }
    const float lo = b[0] < b[1] ? b[0] : b[1], hi = b[2] < b[3] ? b[2] : b[3];
    return lo < hi ? lo : hi;
  };
  // Unit to enemy directions, once per analysis.
  std::vector<Vec3> toEnemy;
  // Stored unit by unit, and read back as u * enemies.size() + x; with 5 enemies, unit 2 and enemy
  // 3 are at 13. Changing the loop order would break that lookup.
  for (ZMonster* a : units)
    for (ZMonster* x : enemies) toEnemy.push_back(Vec3Normalize(x->m_Position - a->m_Position));
  SafeList* dead = ActorNeighbours().DeadActors();
  std::vector<UnderFire> underFire;
  std::vector<CoverMark> cover;
  // Must run while m_Layer and m_Excluded still describe the previous analysis, or its bits would
  // stay set in the nodes.
  DropLayer();
  std::vector<int> excluded;
  // An index past the last unit says that no pair has succeeded yet, which skips the shortcut.
  std::size_t lastUnit = units.size(), lastEnemy = 0;
  for (int i = 0; i < g->m_Count - 2; ++i) {
    NavNode* node = g->Node(i);
    NavMark* m = node ? node->mark : nullptr;
    if (!m) continue;
    // The scan over the units gives the starting value for the scan over the enemies, so the
    // result is the nearest conscious actor of either kind.
    const float dNearSq = nearestSq(enemyAt, m->position, nearestSq(unitAt, m->position, kFightFar * kFightFar));
    bool far;
    if (!open) {
      far = dNearSq > 10.0f * 10.0f;
    } else if (dNearSq <= 25.0f * 25.0f) {
      far = false;  // within the least limit whatever the angles
    } else if (dNearSq > kWidestLimitSq) {
      far = true;  // beyond the widest limit whatever the angles
    } else {
      // The limit grows with the angle cosine k of a (unit, enemy) pair: the
      // mark is near as soon as one pair's k puts it within (in any order:
      // the widest k would too), else far. The pair that did so for the
      // mark before is tried first: neighbouring marks share it mostly.
      auto within = [&](std::size_t u, const Vec3& toMark, std::size_t x) {
        const float k = Dot(toMark, toEnemy[u * enemies.size() + x]);
        // A cosine of 1 allows 70 and 0.5 allows 47.5; a mark 40 from the nearest actor needs at
        // least 1/3. Marks on the side away from the enemy, with k at or below 0, never pass by
        // this test.
        const float limit = 45 * k + 25;
        return k > 0 && !(dNearSq > limit * limit);
      };
      far = !(lastUnit < units.size() && within(lastUnit, Vec3Normalize(m->position - unitAt[lastUnit]), lastEnemy));
      for (std::size_t u = 0; u < units.size() && far; ++u) {
        const Vec3 toMark = Vec3Normalize(m->position - unitAt[u]);
        for (std::size_t x = 0; x < enemies.size(); ++x)
          if (within(u, toMark, x)) {
            far = false;
            lastUnit = u;
            lastEnemy = x;
            break;
          }
      }
    }
    if (far) excluded.push_back(i);
    // Each body within 2 of the mark that died less than 50 ago adds the time left to 50. Two
    // bodies dead for 10 add up to 80 and rule the mark out as a fighting place; one dead for 10
    // gives 40 and does not.
    float deaths = 0;
    if (dead)
      for (SafeListIter it(*dead); it.Next();)
        if (ZMonster* d = AsActor(it.As<WorldObject>());
            d && d->m_Vitals.TimeIAmDead < 50.0f && LengthSq(d->m_Position - m->position) < 4.0f)
          deaths += 50.0f - d->m_Vitals.TimeIAmDead;
    if (deaths > 60 || far) continue;
    std::size_t firing = listed.size();
    for (std::size_t j = 0; j < listed.size(); ++j) {
      ZMonster* x = listed[j];
      if (!facts[j].able || !OnMarkFloor(m, x)) continue;
      const Vec3 rel = x->m_Position - m->position;
      // An enemy on the shielded side of the mark's corner cannot fire at someone standing there,
      // so the costlier sight test is skipped.
      if (Dot(rel, m->side1) < 0 && Dot(rel, m->side2) < 0) continue;
      if (!ClearWithin(facts[j].eye, MarkAnchorPoint(m, facts[j].diag) + kFightEye, enemyRange)) continue;
      firing = j;
      underFire.push_back(UnderFire{m, x->GUMID});
      // The first enemy able to hit the mark is enough. Its place in the list is kept, since the
      // hidden children are judged against it and those after it.
      m->flag = 0;
      break;
    }
    if (firing == listed.size()) continue;
    // The nearest distance is the root of the nearest square (one root).
    const float nearestEnemy =
        enemies.empty() ? kFightFar : std::sqrt(nearestSq(enemyAt, m->position, kFightFar * kFightFar));
    // A place from which no enemy is within the group's longest reach is useless for firing,
    // though it remains listed as under fire.
    if (nearestEnemy >= ownRange) continue;
    bool isCover = false;
    for (CPList* c = m->children; c; c = c->next) {
      NavMark* ch = c->mark;
      if (!ch || !ch->value) continue;
      bool seen = false;
      for (std::size_t j = firing; j < listed.size() && !seen; ++j)
        seen = facts[j].able && ClearWithin(facts[j].eye, MarkAnchorPoint(ch, facts[j].diag) + kFightEye, 63);
      ch->flag = seen ? 0 : 1;
      // Cover needs a child that none of the tested enemies sees and whose corner stands between
      // it and the firing enemy. All children are still visited, because their flags decide which
      // one is used later.
      if (!seen && BehindMark(listed[firing]->m_Position, ch)) isCover = true;
    }
    if (isCover) cover.push_back(CoverMark{m, nearestEnemy});
  }
  // Each found mark goes in front of the lists: the last found first.
  std::reverse(underFire.begin(), underFire.end());
  std::reverse(cover.begin(), cover.end());
  m_UnderFire = std::move(underFire);
  m_CoverMarks = std::move(cover);
  // The edge test reads m_UnderFire through the callback, so the new lists must be in place before
  // this call.
  m_Layer = MarkDangerousEdges(m_Group->m_Units, CombatEdgeTest, CombatRouteTest, this);
  // Sized by the graph of this analysis: marks added since count too.
  m_Excluded = std::move(excluded);
  // The far nodes are closed on the layer just obtained, so the bit matches the one DropLayer will
  // clear.
  if (m_Layer > 0)
    for (int i : m_Excluded)
      if (NavNode* n = g->Node(i)) n->closedSlots |= 1u << m_Layer;
  if (m_Layer == 0) m_Excluded.clear();
}

// True when the unit already stands at a cover mark, or can reach the hidden child of one by a
// short leg that no enemy covers.
bool CombatPlan::PrefersCover(ZMonster* a) {
  NavMark* m = FindMarkForActor(a, false);
  if (!m) return false;
  for (const CoverMark& c : m_CoverMarks)
    if (c.mark == m) return true;
  NavMark here;
  here.position = a->m_Position;
  // The way from the unit to its own mark is tested as an edge too, using a temporary mark at the
  // unit's feet; if that is dangerous, the unit should not set out.
  if (IsEdgeDangerous(m, &here, Vec3Distance(m->position, a->m_Position))) return false;
  const float diag = FightBoxSize(a);
  for (const CoverMark& c : m_CoverMarks) {
    NavMark* safe = NavMark::FindFlaggedChild(c.mark);
    if (!safe) continue;
    if (SegmentCostWithin(MarkAnchorPoint(m, diag), MarkAnchorPoint(safe, diag), 10) < kFightFar &&
        !IsEdgeDangerous(m, safe, Vec3Distance(m->position, safe->position)))
      return true;
  }
  return false;
}

// Tries the choices in order for each unit: launcher, direct attack, then cover, with the type 3
// sub-plan for those who fit none. Units meant for cover are collected first and placed together.
void CombatPlan::AssignUnits(AiUnit* units) {
  // One is the neutral load, as its cube root leaves the distance unchanged; each unit sent at an
  // enemy then adds one.
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) e->m_Mark = 1;
  AiUnit* candidates = nullptr;
  AiUnit** tail = &candidates;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    ClearActionsUnlessOnOrders(a);
    const bool canFire = CanFire(*a, false);
    TargetScore s = ScoreTargets(a, true);
    if (s.launcherTarget && JoinSubPlan(5, a)) {
      ++s.launcherTarget->m_Mark;
      continue;
    }
    int remembered = -1;
    if (s.best && PrefersCover(a)) {
      // The target is kept by id while the unit looks for cover, so that it can still attack if no
      // cover is found; -1 means it had none.
      remembered = s.best->m_ActorId;
      s.best = nullptr;
    }
    if (s.best) {
      ++s.best->m_Mark;
      // A unit able to fire attacks from a chance of 0.25, one that is not needs 0.8. At 0.5 the
      // first joins type 2 and the second type 3.
      JoinSubPlan(s.bestChance >= (canFire ? 0.25f : 0.8f) ? 2 : 3, a);
    } else if (s.maxChance >= 0.1f && canFire) {
      *tail = NewAiUnit(0, a, nullptr);
      (*tail)->m_State = remembered;
      tail = &(*tail)->m_Next;
    } else {
      JoinSubPlan(3, a);
    }
  }
  if (!candidates) return;
  AssignCover(&candidates);
  // Whoever is left found no cover: with a remembered target it attacks, without one it joins the
  // type 0 sub-plan.
  for (AiUnit* c = candidates; c; c = c->m_Next)
    if (ZMonster* a = c->Actor()) JoinSubPlan(c->m_State >= 0 ? 2 : 0, a);
  FreeUnitList(&candidates);
}

int CombatPlan::CountCoverHolders(const NavMark* mark, const AiGroup* group) {
  int count = 0;
  for (int side = 0; side < kAiSides; ++side) {
    if (!IsBotSide(side) || !AiSide(side)) continue;
    for (int i = 0; i < AiSide(side)->GroupCount(); ++i) {
      AiGroup* g = FindAiGroup(side, i);
      if (!g || !g->m_Plans || g->m_Plans->m_Level != plReaction) continue;
      for (SubPlan* s = g->m_Plans->m_SubPlans; s; s = s->m_Next) {
        if (s->m_Type != 1 || static_cast<CoverPairSubPlan*>(s)->m_FireMark != mark) continue;
        // A mark held by another group is out of reach, and INT_MAX says so; holders from the own
        // group are merely counted.
        if (g != group) return INT_MAX;
        count += CountUnits(s->m_Units);
      }
    }
  }
  return count;
}

void CombatPlan::AssignCover(AiUnit** candidates) {
  // Counted once before anyone is placed, so units of one batch can choose the same mark and then
  // share its sub-plan.
  for (CoverMark& c : m_CoverMarks) c.value = float(CountCoverHolders(c.mark, m_Group));
  AiUnit* placed = nullptr;  // the records of the placed units (their remembered enemies)
  for (AiUnit** p = candidates; *p;) {
    AiUnit* u = *p;
    ZMonster* a = u->Actor();
    if (!a) {
      p = &u->m_Next;
      continue;
    }
    float limit = GetMoveTimeFactor(a, 24);
    // Gives the time to reach the mark's hidden child, or kFightFar without a child or a route. It
    // captures limit by reference, so tightening the limit below also applies to later calls. The
    // built route belongs to this function and is freed after being summed.
    auto timeTo = [&](NavMark* mark) {
      NavMark* safe = NavMark::FindFlaggedChild(mark);
      if (!safe) return kFightFar;
      PathRequest request;
      request.limit = limit;
      QueuedAction* route = a->m_Path.BuildPath(MarkAnchorPoint(safe, a), 1, false, 0, &request);
      if (!route) return kFightFar;
      const float t = SumActionTimes(route);
      FreeActionList(&route);
      return t;
    };
    NavMark* chosen = nullptr;
    NavMark* quickest = nullptr;
    float quickestTime = kFightFar;
    for (const CoverMark& c : m_CoverMarks)
      if (c.value == 0)
        if (const float t = timeTo(c.mark); t < quickestTime) {
          quickestTime = t;
          quickest = c.mark;
        }
    if (quickest && quickestTime <= 8) {
      chosen = quickest;
    } else {
      // No free mark lies within 8, so marks already held by the own group are tried. The quickest
      // free one, if any, stays as the fallback.
      limit = std::min(limit, 1.2f * GetMoveTimeFactor(a, 8));
      float bestWeighted = kFightFar;
      for (const CoverMark& c : m_CoverMarks) {
        if (!(c.value > 0) || c.value >= float(INT_MAX)) continue;
        const float t = timeTo(c.mark);
        if (t < quickestTime) {
          quickestTime = t;
          quickest = c.mark;
        }
        // Crowding lengthens the time: 3 with two holders counts as 9 and loses to 4 with one
        // holder, which counts as 8.
        if (t <= 8 && t * (c.value + 1) < bestWeighted) {
          bestWeighted = t * (c.value + 1);
          chosen = c.mark;
        }
      }
      if (!chosen) chosen = quickest;
    }
    bool joined = false;
    if (chosen) {
      CoverPairSubPlan* pair = nullptr;
      for (SubPlan* s = m_SubPlans; s && !pair; s = s->m_Next)
        if (s->m_Type == 1 && static_cast<CoverPairSubPlan*>(s)->m_FireMark == chosen)
          pair = static_cast<CoverPairSubPlan*>(s);
      if (!pair)
        if (NavMark* safe = NavMark::FindFlaggedChild(chosen)) {
          pair = new CoverPairSubPlan(chosen, safe, m_Enemies, this, m_SubPlans);
          m_SubPlans = pair;
        }
      if (pair) {
        pair->AddUnit(a);
        ClearActionsUnlessOnOrders(a);
        joined = true;
      }
    }
    if (!joined) {
      p = &u->m_Next;
      continue;
    }
    *p = u->m_Next;
    // Placed units leave the candidate list, but their records are kept a while for the remembered
    // target in m_State.
    u->m_Next = placed;
    placed = u;
  }
  if (!placed) return;
  AiUnit* freed = nullptr;
  // Steps the cover sub-plans at once with no time passing, so those that cannot work give their
  // units back now and not at the next replan.
  for (SubPlan* s = m_SubPlans; s;) {
    SubPlan* next = s->m_Next;
    if (s->m_Type == 1 && !s->Step(0, &freed)) DropSubPlan(s, &freed);
    s = next;
  }
  AiUnit** end = candidates;
  while (*end) end = &(*end)->m_Next;
  for (AiUnit* f = freed; f; f = f->m_Next) {
    AiUnit* mine = nullptr;
    for (AiUnit* q = placed; q && !mine; q = q->m_Next)
      if (q->m_ActorId == f->m_ActorId) mine = q;
    // Sub-plans return new records without the remembered target, so it is looked up by actor id;
    // units not placed in this call get -1. They then rejoin the candidates for AssignUnits to
    // settle.
    f->m_State = mine ? mine->m_State : -1;
  }
  *end = freed;
  FreeUnitList(&placed);
}

// ---- type 14 ----

QuickCombatPlan::QuickCombatPlan(AiGroup* group, AiUnit* batch) : FightPlan(14, group, batch) {
  // The opposite of CombatPlan: here the group's plan takes the daylight into account and the one
  // made for loading does not.
  StartTimers(group != nullptr);
  if (!group) return;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next) {
    // Tasks and queued actions from earlier plans are cleared before the assignment, which would
    // otherwise add to them.
    FreeUnitTasks(&u->m_Tasks);
    if (ZMonster* a = u->Actor()) ClearActionsUnlessOnOrders(a);
  }
  AnalyseMarks();
  AssignUnits(group->m_Units);
}

void QuickCombatPlan::OnUnitJoined(ZMonster* unit) {
  if (!unit) return;
  // The group's channel, without the danger tests (this plan lays none).
  if (ZMonster* first = m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr; first && first != unit)
    unit->m_Perception.SetOccupiedZone(first->m_Path.m_NavSlot);
  AiUnit* one = NewAiUnit(0, unit, nullptr);
  AssignUnits(one);
  FreeUnitList(&one);
  m_ReplanTimer = 0;
}

void QuickCombatPlan::AnalyseMarks() {
  m_AnalysisTimer = 8;
  m_EnemyMarks.clear();
  CollisionWorld* level = CurrentCollisionWorld();
  if (!level || !m_Group) return;
  // Advanced once before the loop, so the radius queries around all the enemies share one stamp
  // and fill one list.
  level->NextQueryStamp();
  CPList* got = nullptr;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next)
    if (ZMonster* x = e->Actor()) level->CollectMarksInRadius(x->m_Position, 5.0f, &got);
  for (CPList* n = got; n; n = n->next) {
    NavMark* m = n->mark;
    bool seen = false, kept = true;
    for (AiUnit* u = m_Group->m_Units; u && kept; u = u->m_Next) {
      ZMonster* a = u->Actor();
      if (!a || BehindMark(a->m_Position, m)) continue;
      const Vec3 eye = a->m_Position + kFightEye;
      const float diag = FightBoxSize(a);
      if (SegmentCost(eye, MarkAnchorPoint(m, diag) + kFightEye) >= kFightFar) continue;
      seen = true;
      bool spot = false;
      for (CPList* c = m->children; c && !spot; c = c->next)
        spot = c->mark && c->mark->value && ClearWithin(eye, MarkAnchorPoint(c->mark, diag) + kFightEye, 63) &&
               BehindMark(a->m_Position, c->mark);
      // Every unit that sees the mark must also see a valued child whose corner has the unit
      // behind it; one failing unit drops the mark. Units that cannot see it have no say, but at
      // least one must see it.
      kept = spot;
    }
    if (!seen || !kept) continue;
    float value = 0;
    for (AiUnit* e = m_Enemies; e; e = e->m_Next)
      if (ZMonster* x = e->Actor()) {
        const float d2 = LengthSq(x->m_Position - m->position);
        // Enemies near the mark raise its worth: one at distance 5 adds 0.75, and one at 10 or
        // beyond adds nothing.
        if (d2 < 100) value += (100 - d2) * 0.01f;
      }
    m_EnemyMarks.push_back(EnemyMark{m, value});
  }
  FreeCPList(&got, false);
}

bool QuickCombatPlan::SendToEnemyMark(ZMonster* a) {
  if (CountAmmoFor(a->Inventory, a->BodyInfo.GetItemInHands()) < 30) return false;
  EnemyMark* best = nullptr;
  for (EnemyMark& m : m_EnemyMarks)
    if (m.value > 0.3f && (!best || m.value > best->value)) best = &m;
  if (!best) return false;
  // Each unit sent uses up 0.3, which limits the crowd: a mark worth 1.0 takes three units (0.7,
  // 0.4, 0.1) before it falls below the threshold. The next analysis sets the values anew.
  best->value -= 0.3f;
  SubPlan* zone = nullptr;
  for (SubPlan* s = m_SubPlans; s && !zone; s = s->m_Next)
    if (s->m_Type == 4 && static_cast<ZoneFireSubPlan*>(s)->m_ZoneMark == best->mark) zone = s;
  if (!zone) {
    // One zone sub-plan serves each mark, so later units sent to the same mark join it instead of
    // making another.
    zone = new ZoneFireSubPlan(&best->mark->position, best->mark, this, m_SubPlans);
    m_SubPlans = zone;
  }
  zone->AddUnit(a);
  ClearActionsUnlessOnOrders(a);
  return true;
}

void QuickCombatPlan::AssignUnits(AiUnit* units) {
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) e->m_Mark = 1;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    ClearActionsUnlessOnOrders(a);
    // False keeps a launcher target even when another enemy offers a sure shot; CombatPlan drops
    // it in that case.
    TargetScore s = ScoreTargets(a, false);
    if (s.launcherTarget && JoinSubPlan(5, a)) {
      ++s.launcherTarget->m_Mark;
      continue;
    }
    if (s.best && !HitChanceTooLow(a, s.bestChance)) {
      ++s.best->m_Mark;
      JoinSubPlan(2, a);
    } else if (HitChanceTooLow(a, s.bestChance) || !SendToEnemyMark(a)) {
      JoinSubPlan(0, a);
    }
  }
}
