// The combat reaction plans on the senses tests' yard (60 x 60, a wall
// across z 10 from x -10 to 10, a hut at x, z -20..-14, child marks at the
// corners of both): which sub-plan a
// unit is given, the ground analysis and its danger layer, the danger test
// of an edge, and the enemy list's updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/SubPlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

// Stages small fights on a walled test level and checks what a reaction plan decides: the sub-plan
// for each unit, the nav marks it closes, the path hooks it lays and the enemies it keeps. The
// tests arm actors, group those of the bot side, hand a list of reported enemies to
// NewReactionPlan and, save for the record test, push the plan on the group. Much of the plan's
// state can be read as soon as PushPlan returns, so anything that shapes the choice (facing,
// building, child marks, layer use) has to be set before the plan is made.
class CombatPlans : public ::testing::Test {
 protected:
  CombatPlans() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  // The body runs before the member w is destroyed, so the actors still exist while the AI state
  // is freed and their queued actions are dropped.
  ~CombatPlans() override {
    FreeTacticalAi();
    for (ZMonster* a : w.actors.actors) a->m_Queue.ClearActions(true);
  }

  // Passing nullptr as the item leaves the hands pocket empty but still gives the actor an
  // inventory. The large PerformIdleChecks value keeps the actor's own re-think far off, so the
  // plan under test is what fills its queue.
  ZMonster* Armed(const char* name, int side, const Vec3& at, const char* item = "Rifle") {
    ZMonster* a = w.Make(name, side, at);
    a->m_Queue.PerformIdleChecks = 1000;
    a->Inventory = w.actors.neighbours.CreateDollPocketSet(a);
    if (item) {
      Item* i = actortest::NewItem(item);
      if (i->Weapon()) i->SetRounds(30);
      actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = i;
    }
    return a;
  }
  ZMonster* Enemy(const Vec3& at) { return Armed("Enemy", 0, at); }
  AiGroup* GroupOf(std::vector<ZMonster*> actors, int behaviour = 3) {
    return FindAiGroup(bots, AddAiGroup(bots, actors, behaviour, 0));
  }
  // Each record is put in front of the list so far, so the list runs opposite to the arguments:
  // {e, f} gives f, then e. A test that depends on enemy order has to build its list from the tail
  // instead.
  static AiUnit* Reports(std::initializer_list<ZMonster*> enemies) {
    AiUnit* list = nullptr;
    for (ZMonster* e : enemies) list = NewAiUnit(0, e, list);
    return list;
  }
  static NavGraph* Graph() { return CurrentCollisionWorld()->m_Graph.get(); }
  // Gives the type of the first sub-plan holding a record of the actor, or -1 when none does; type
  // 0 is a real answer, so it can't stand for "none".
  static int SubPlanTypeOf(Plan* p, const ZMonster* a) {
    for (SubPlan* s = p->m_SubPlans; s; s = s->m_Next)
      if (FindUnitRecord(s->m_Units, a)) return s->m_Type;
    return -1;
  }

  sensetest::SenseWorld w;
  int bots = 1;
};

// The yard as if its marks had no child marks (no cover mark forms) while
// it lives: each mark's children are set aside and given back.
class NoChildMarks {
 public:
  // The comma keeps both steps under the if: the children are saved first, then cleared. A mark
  // listed twice is saved once, since its children are already null the second time. The object
  // must be alive when the plan is made and pushed.
  NoChildMarks() {
    for (CPList* n = CurrentCollisionWorld()->m_Marks; n; n = n->next)
      if (n->mark->children) kept_.emplace_back(n->mark, n->mark->children), n->mark->children = nullptr;
  }
  ~NoChildMarks() {
    for (auto& [mark, children] : kept_) mark->children = children;
  }
  // A copy would hold the same pointers and give the children back a second time, perhaps while
  // the original still needs them hidden.
  NoChildMarks(const NoChildMarks&) = delete;
  NoChildMarks& operator=(const NoChildMarks&) = delete;

 private:
  std::vector<std::pair<NavMark*, CPList*>> kept_;
};

TEST_F(CombatPlans, EachUnitJoinsTheSubPlanItsTargetsCallFor) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* open = Armed("Open", bots, Vec3(0, 0, -8));
  ZMonster* hidden = Armed("Hidden", bots, Vec3(0, 0, 16));
  // The line from the enemy to this unit crosses z 10 at x 12.5, past the wall's end at x 10, so
  // the wall doesn't hide it. Its empty hands are what set it apart from the other two.
  ZMonster* unarmed = Armed("Unarmed", bots, Vec3(20, 0, 16), nullptr);
  open->m_Angles.y = Vec3YawTo(open->m_Position, e->m_Position);
  open->UpdateTransform();
  AiGroup* g = GroupOf({open, hidden, unarmed});
  const NoChildMarks noCover;
  g->PushPlan(NewReactionPlan(9, g, Reports({e})));
  Plan* p = g->m_Plans;
  ASSERT_EQ(p->m_Type, 9);
  struct Case {
    ZMonster* who;
    int type;
    const char* why;
  } const cases[] = {
      {open, 2, "a clear shot: the attack"},
      {hidden, 0, "unseen enemy, some chance, no cover mark: hold facing it"},
      {unarmed, 3, "no chance at all: fire and movement"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubPlanTypeOf(p, c.who), c.type) << c.why;
}

// With the yard's child marks, the hut's corners are cover from an enemy in
// the open: the unit he cannot see goes to fight from a cover pair, whose
// cover mark is a child mark he cannot see and whose fire mark he can.
TEST_F(CombatPlans, AnUnseenUnitFightsFromACoverPairAtTheHut) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* hidden = Armed("Hidden", bots, Vec3(0, 0, 16));
  AiGroup* g = GroupOf({hidden});
  g->PushPlan(NewReactionPlan(9, g, Reports({e})));
  ASSERT_EQ(SubPlanTypeOf(g->m_Plans, hidden), 1);
  CoverPairSubPlan* pair = nullptr;
  for (SubPlan* s = g->m_Plans->m_SubPlans; s && !pair; s = s->m_Next) pair = dynamic_cast<CoverPairSubPlan*>(s);
  ASSERT_TRUE(pair && pair->m_CoverMark && pair->m_FireMark);
  EXPECT_EQ(pair->m_CoverMark->parent, pair->m_FireMark);
  // Both ends of the sight lines are raised by 1.4, the enemy's eye and the point at the mark
  // alike, so the test is about what blocks a view at that height and not along the ground.
  const Vec3 eye = e->m_Position + Vec3(0, 1.4f, 0), up(0, 1.4f, 0);
  const float d = 0.42f;
  EXPECT_EQ(SegmentCost(eye, pair->m_CoverMark->ApproachPoint(d) + up), kNavImpossible);
  EXPECT_NE(SegmentCost(eye, pair->m_FireMark->ApproachPoint(d) + up), kNavImpossible);
}

TEST_F(CombatPlans, AUnitHoldingFacesTheNearestEnemyEvenWhenItStepsBack) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  e->m_CurWalkType = 3;  // an enemy stepping back
  ZMonster* hidden = Armed("Hidden", bots, Vec3(0, 0, 16));
  // The unit starts with its back to the enemy, so the heading checked below can only come from a
  // turn the plan queued.
  hidden->m_Angles.y = Vec3YawTo(hidden->m_Position, Vec3(0, 0, 30));
  hidden->UpdateTransform();
  AiGroup* g = GroupOf({hidden});
  const NoChildMarks noCover;
  g->PushPlan(NewReactionPlan(9, g, Reports({e})));
  ASSERT_EQ(SubPlanTypeOf(g->m_Plans, hidden), 0);
  Vec3 angles;
  hidden->m_Queue.GetQueuedEndHeading(angles);
  // The enemy lies at (0, 0, -16) from the unit. The starting heading along +z would give -16 and
  // a full turn toward him about +16, so a positive result means within 90 degrees of him.
  EXPECT_GT(Dot(HeadingDirection(angles.y), e->m_Position - hidden->m_Position), 0)
      << "turned toward the enemy, not away";
}

TEST_F(CombatPlans, ARouteGroupLeavesWithTheDefaultBehaviourAndNoRoute) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* a = Armed("Walker", bots, Vec3(5, 0, -8));
  AiGroup* g = GroupOf({a}, 2);
  auto* info = new BehInfo(2);
  // A route of one checkpoint is enough: the null checked later then shows that the route was
  // dropped, not that there never was one.
  info->m_Checkpoints = PoolNew<CPList>(new NavMark, nullptr);
  g->SetBehInfo(info);
  g->PushPlan(NewReactionPlan(9, g, Reports({e})));
  EXPECT_EQ(g->BehType(), 3);
  ASSERT_TRUE(g->m_BehInfo);
  EXPECT_EQ(g->m_BehInfo->m_Checkpoints, nullptr);
  EXPECT_EQ(g->m_Plans->m_Level, plReaction);
  EXPECT_FALSE(g->m_Plans->m_ManagerReacts);
  EXPECT_TRUE(g->m_Plans->m_TakesReports);
}

TEST_F(CombatPlans, WithEveryLayerTakenThePlanLaysNoHooksAndClosesNoMarks) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* a = Armed("Unit", bots, Vec3(5, 0, -8));
  NavGraph* graph = Graph();
  ASSERT_TRUE(graph);
  for (int full : {0, 1}) {
    // The first pass leaves all 13 layers free and the second marks each as used, so the plan
    // finds none to take and must report layer 0.
    for (int i = 1; i <= 13; ++i) graph->m_SlotUsers[i] = full;
    AiGroup* g = GroupOf({a});
    auto* plan = static_cast<CombatPlan*>(NewReactionPlan(9, g, Reports({e})));
    g->PushPlan(plan);
    if (full) {
      EXPECT_EQ(plan->m_Layer, 0);
      EXPECT_TRUE(plan->m_Excluded.empty());
      EXPECT_EQ(a->m_Path.m_NavBlockTest, nullptr);
    } else {
      ASSERT_GT(plan->m_Layer, 0);
      EXPECT_EQ(a->m_Path.m_NavSlot, plan->m_Layer);
      EXPECT_EQ(a->m_Path.m_NavBlockTestData, plan);
      ASSERT_FALSE(plan->m_Excluded.empty()) << "the far corners of the yard";
      // The layer and node number are copied out because the plan must not be read once PopPlan
      // has taken it off the group. The closed mark shows as one bit per layer in closedSlots, so
      // layer 3 is the bit with value 8.
      const int layer = plan->m_Layer;
      const int node = plan->m_Excluded.front();
      EXPECT_TRUE(graph->Node(node)->closedSlots & (1u << layer));
      g->PopPlan();
      EXPECT_FALSE(graph->Node(node)->closedSlots & (1u << layer)) << "the layer is given back";
      EXPECT_EQ(a->m_Path.m_NavBlockTest, nullptr);
      EXPECT_EQ(a->m_Path.m_NavSlot, 0);
    }
    RemoveFromAiGroup(a);
  }
  for (int i = 1; i <= 13; ++i) graph->m_SlotUsers[i] = 0;
}

TEST_F(CombatPlans, IndoorsTheAnalysisKeepsOnlyTheMarksWithinTen) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* a = Armed("Unit", bots, Vec3(5, 0, -8));
  a->m_Perception.m_Building = 1;
  AiGroup* g = GroupOf({a});
  auto* plan = static_cast<CombatPlan*>(NewReactionPlan(9, g, Reports({e})));
  g->PushPlan(plan);
  NavGraph* graph = Graph();
  std::vector<bool> excluded(std::size_t(graph->m_Count), false);
  for (int i : plan->m_Excluded) excluded[std::size_t(i)] = true;
  int near = 0;
  for (int i = 0; i < graph->m_Count - 2; ++i) {
    const NavMark* m = graph->GetNodeMark(i);
    if (!m) continue;
    // The nearer of the two actors counts: a mark 15 from the unit but 9 from the enemy gives 9
    // and stays open. Exactly 10 is still open.
    const float d = std::min(Vec3Distance(m->position, a->m_Position), Vec3Distance(m->position, e->m_Position));
    EXPECT_EQ(excluded[std::size_t(i)], d > 10) << "mark " << i << " at " << d;
    near += d <= 10;
  }
  // Without an open mark the loop would pass on a plan that simply closed everything.
  EXPECT_GT(near, 0);
}

// The analysis skips the angle scan where the distance alone decides and
// stops it at the first pair that brings a mark within its limit; it must
// answer as the plain reading of the rule does: every (unit, enemy) pair's
// cosine for every mark, the widest deciding; the first enemy in list order
// with a clear line puts a mark under fire.
TEST_F(CombatPlans, TheAnalysisAnswersAsThePlainReadingOfItsRule) {
  struct Case {
    const char* name;
    std::vector<Vec3> units, enemies;
    bool indoors;
  };
  const Case cases[] = {
      {"one pair across the wall", {{5, 0, 20}}, {{0, 0, 0}}, false},
      {"a pair in a corner: far marks", {{-26, 0, -26}}, {{-18, 0, -20}}, false},
      {"two against three spread", {{-20, 0, 20}, {20, 0, 22}}, {{0, 0, -5}, {-25, 0, -25}, {25, 0, -20}}, false},
      {"enemy behind the unit", {{0, 0, -20}}, {{0, 0, -26}}, false},
      {"indoors: the fixed limit", {{5, 0, -8}, {6, 0, -9}}, {{0, 0, 0}}, true},
  };
  NavGraph* graph = Graph();
  ASSERT_TRUE(graph);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZMonster*> units, enemies;
    for (const Vec3& p : c.units) {
      units.push_back(Armed("Unit", bots, p));
      units.back()->m_Perception.m_Building = c.indoors ? 1 : -1;
    }
    AiUnit* batch = nullptr;
    // Appending through the tail keeps the enemies in the order of the case, which matters because
    // the first one with a clear line is the one recorded for a mark.
    AiUnit** tail = &batch;
    for (const Vec3& p : c.enemies) {
      enemies.push_back(Enemy(p));
      *tail = NewAiUnit(0, enemies.back(), nullptr);
      tail = &(*tail)->m_Next;
    }
    AiGroup* g = GroupOf(units);
    auto* plan = static_cast<CombatPlan*>(NewReactionPlan(9, g, batch));
    g->PushPlan(plan);
    ASSERT_GT(plan->m_Layer, 0);
    // The plain reading. The enemies reach as far as their weapons, 10 at
    // least.
    float enemyRange = 10;
    // The longest reach among the enemies serves for all of them. With a curvature of 4 and an
    // effective range of 50 it is 2 * 50 * 0.2 = 20. A negative curvature is raised to 0 first, as
    // its square root would not be a number.
    for (ZMonster* x : enemies)
      if (const WeaponInfo* wi = GetHeldWeaponInfo(*x))
        enemyRange = std::max(enemyRange, std::sqrt(std::max(0.0f, wi->RangeCurvature)) * wi->EffectiveRange * 0.2f);
    std::vector<int> excluded;
    std::vector<std::pair<const NavMark*, int>> underFire;
    for (int i = 0; i < graph->m_Count - 2; ++i) {
      const NavMark* m = graph->GetNodeMark(i);
      if (!m) continue;
      float dNearSq = 1e12f;
      for (ZMonster* a : units) dNearSq = std::min(dNearSq, LengthSq(a->m_Position - m->position));
      for (ZMonster* x : enemies) dNearSq = std::min(dNearSq, LengthSq(x->m_Position - m->position));
      float limit = 10;
      if (!c.indoors) {
        // k is the cosine of the angle, seen from a unit, between the mark and an enemy. It starts
        // at -1, the lowest a cosine can be, so the pair that lines up best decides.
        float k = -1;
        for (ZMonster* a : units)
          for (ZMonster* x : enemies)
            k = std::max(k,
                         Dot(Vec3Normalize(m->position - a->m_Position), Vec3Normalize(x->m_Position - a->m_Position)));
        // A mark straight toward an enemy (k = 1) may lie 70 away, one at 60 degrees (k = 0.5)
        // 47.5, and one abeam or behind 25. The two branches meet at k = 0, so the limit has no
        // jump.
        limit = k > 0 ? 45 * k + 25 : 25;
      }
      // Both sides are squared to spare a root. A closed mark leaves the loop here and so is never
      // listed as under fire.
      if (dNearSq > limit * limit) {
        excluded.push_back(i);
        continue;
      }
      for (ZMonster* x : enemies) {
        const Vec3 rel = x->m_Position - m->position;
        // The enemy is passed over only when he is on the negative side of both vectors; one
        // product of zero or more is enough to go on to the line test.
        if (Dot(rel, m->side1) < 0 && Dot(rel, m->side2) < 0) continue;
        const Vec3 eye(0, 1.4f, 0);
        if (SegmentCostWithin(x->m_Position + eye, MarkAnchorPoint(m, x->GetCollisionBox()->diagonal) + eye,
                              enemyRange) >= 1000000.0f)
          continue;
        // Inserting at the front puts the highest node number first. The comparison below is
        // ordered, so this has to match the order of the plan's own list, while the closed marks
        // run upward.
        underFire.insert(underFire.begin(), {m, x->GUMID});
        break;
      }
    }
    EXPECT_EQ(plan->m_Excluded, excluded);
    std::vector<std::pair<const NavMark*, int>> game;
    for (const CombatPlan::UnderFire& f : plan->m_UnderFire) game.push_back({f.mark, f.enemyId});
    EXPECT_EQ(game, underFire);
    EXPECT_FALSE(excluded.empty() && c.indoors) << "the case shows no closed mark";
    g->PopPlan();
    for (ZMonster* a : units) RemoveFromAiGroup(a);
  }
}

TEST_F(CombatPlans, AnEdgeIsDangerousWhereAnEnemySeesItOrItsLineCrossesAMarkUnderFire) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* a = Armed("Unit", bots, Vec3(25, 0, -25));
  AiGroup* g = GroupOf({a});
  auto* plan = static_cast<CombatPlan*>(NewReactionPlan(9, g, Reports({e})));
  g->PushPlan(plan);
  // With the list empty, the answers below have to come from what the enemy can see.
  plan->m_UnderFire.clear();
  // These marks stand outside the graph and have only a position set. The caller's unique_ptr has
  // to outlive the call that takes the raw pointers.
  auto mark = [](const Vec3& at) {
    auto m = std::make_unique<NavMark>();
    m->position = at;
    return m;
  };
  struct Case {
    Vec3 from, to;
    float cost;
    bool dangerous;
    const char* what;
  } const cases[] = {
      {{-3, 0, -6}, {3, 0, -6}, 6, true, "in the open before the enemy"},
      {{-3, 0, -6}, {3, 0, -6}, 1.5f, false, "too short to count"},
      {{-3, 0, 14}, {3, 0, 14}, 6, false, "behind the wall"},
  };
  // The first two cases share the same 6 long edge, so the cost passed in, not the distance
  // between the marks, makes the second too short. In the third, the enemy's line to (3, 14)
  // crosses z 10 at x 2.1, well inside the wall.
  for (const Case& c : cases) {
    auto from = mark(c.from), to = mark(c.to);
    EXPECT_EQ(plan->IsEdgeDangerous(from.get(), to.get(), c.cost), c.dangerous) << c.what;
  }
}

TEST_F(CombatPlans, TheEnemyListTakesNewReportsAndDropsTheFallen) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* f = Enemy(Vec3(4, 0, 0));
  ZMonster* a = Armed("Unit", bots, Vec3(0, 0, -8));
  AiGroup* g = GroupOf({a});
  auto* plan = static_cast<FightPlan*>(NewReactionPlan(9, g, Reports({e})));
  g->PushPlan(plan);
  // Known values are planted so that the effect of a report shows: a new enemy brings the analysis
  // forward from 8 to 4 and makes the replan due at once.
  plan->m_AnalysisTimer = 8;
  plan->m_ReplanTimer = 3;
  EXPECT_TRUE(plan->OnEnemyReports(Reports({e, f})));
  // The enemy already known is not added twice: a report of e and f on top of e gives two records,
  // not three.
  EXPECT_EQ(CountUnits(plan->m_Enemies), 2);
  EXPECT_FLOAT_EQ(plan->m_AnalysisTimer, 4);
  EXPECT_FLOAT_EQ(plan->m_ReplanTimer, 0);
  // The report is still accepted though it brings no new enemy, and the timer stays at 4 instead
  // of being cut again.
  EXPECT_TRUE(plan->OnEnemyReports(Reports({f})));
  EXPECT_FLOAT_EQ(plan->m_AnalysisTimer, 4) << "nothing new";
  // Killed by someone else: gone at the next update.
  f->BodyInfo.HP = 0;
  plan->Update(0.01f);
  EXPECT_FALSE(FindUnitRecord(plan->m_Enemies, f));
  e->BodyInfo.HP = 0;
  EXPECT_FALSE(plan->Update(0.01f)) << "no enemy left";
}

TEST_F(CombatPlans, BothTypesComeBackFromTheirRecords) {
  ZMonster* e = Enemy(Vec3(0, 0, 0));
  ZMonster* a = Armed("Unit", bots, Vec3(0, 0, -8));
  AiGroup* g = GroupOf({a}, 4);
  for (int type : {9, 14}) {
    // This plan is never pushed on the group, so the unique_ptr is its owner and frees it at the
    // end of each pass.
    std::unique_ptr<Plan> plan(NewReactionPlan(type, g, Reports({e})));
    std::string text;
    {
      TextWriter writer(&text);
      plan->Save(writer);
      writer.Close();
    }
    // The reader takes the buffer's address and size, so the writer must be closed and the text
    // complete by now; a string that grew later could move its buffer.
    TextReader r(text.data(), text.size(), false);
    Plan* back = LoadPlanStack(r);
    ASSERT_TRUE(back) << type;
    EXPECT_EQ(back->m_Type, type);
    EXPECT_TRUE(dynamic_cast<FightPlan*>(back)) << type;
    EXPECT_EQ(CountUnits(back->GetEnemyList()), 1);
    FreePlanStack(&back);
  }
}

}  // namespace
