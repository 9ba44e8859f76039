// The checkpoint route and the zone patrols: units set off one after another
// along the route; the zone leader walks the tree depth first, groups claim
// disjoint zones, doors by the plan's type, alert points first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/PatrolPlans.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "collision/NavMark.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"

namespace {

using aitest::AiTest;

// Drives route and zone plans by hand and checks which walking task each unit gets. Groups are
// built from bots whose actors hold still, so a task changes only when a plan or a test changes
// it. A test calls Update or a single step, reads a unit's goal, fakes the arrival by clearing its
// tasks, and updates again. The zone tests swap a seven-zone tree into the shared tactical AI
// before making their plans, since a plan can claim zones while it is being constructed. Saved
// plans are read back while their group and zones still exist, so pointers can be compared.
class PatrolPlans : public AiTest {
 protected:
  // A group of bot units; each actor holds still so that running the units
  // leaves their new tasks as they were given.
  AiGroup* GroupOf(std::vector<ZMonster*> actors, int behaviour) {
    for (ZMonster* a : actors) {
      a->m_Queue.PerformIdleChecks = 100;
      QueueIdleHold(a, 100, 0);
    }
    // AddAiGroup answers with an index, which FindAiGroup turns into the group itself. The route
    // tests pass behaviour 2 and the zone tests 3.
    return FindAiGroup(bots, AddAiGroup(bots, actors, behaviour, 0));
  }
  // A route of free points (the group owns them).
  static void GiveRoute(AiGroup* g, const std::vector<Vec3>& points) {
    auto* info = new BehInfo(2);
    // The tail is the address of the link to fill next, so points are appended in the order given.
    // The tests depend on that order: a, b, c and then a again.
    CPList** tail = &info->m_Checkpoints;
    for (const Vec3& p : points) {
      auto* m = new NavMark;
      m->position = p;
      *tail = PoolNew<CPList>(m, nullptr);
      tail = &(*tail)->next;
    }
    g->SetBehInfo(info);
  }
  // The point of the unit's first walking task, or a far point for none.
  static Vec3 GoalOf(const AiUnit* u) {
    // A null unit starts with a null task and so gives the far point too. Tasks queued ahead of
    // the walk are passed over.
    for (const AiTask* t = u ? u->m_Tasks : nullptr; t; t = t->Next)
      if (t->Type == utGoTo) return t->Point;
    return Vec3(-999, -999, -999);
  }
  // The unit arrived: it stands there with nothing left to do.
  static void Arrive(AiUnit* u, const Vec3& at) {
    // Both steps are needed: the plan finds the unit's checkpoint from where its actor stands, and
    // it gives no new walk to a unit that still has tasks.
    u->Actor()->m_Position = at;
    FreeUnitTasks(&u->m_Tasks);
  }
};

TEST_F(PatrolPlans, AssignNextCheckpointSendsAUnitOnFromWhereItStands) {
  // The result tells whether the unit stood at a checkpoint. Being 0.05 away from c still counts,
  // and the route wraps to a. The point (5, 0, 5) is about 7.07 from all three checkpoints, so it
  // counts as none of them and the unit is sent to the first.
  const Vec3 a(0, 0, 0), b(10, 0, 0), c(10, 0, 10);
  const struct {
    const char* what;
    Vec3 at;
    bool reached;
    Vec3 next;
  } cases[] = {
      {"at the first", a, true, b},
      {"at the last: round again", c + Vec3(0.05f, 0, 0), true, a},
      {"off the route: the first", Vec3(5, 0, 5), false, a},
  };
  for (const auto& k : cases) {
    ZMonster* unit = Bot("U", k.at);
    AiGroup* g = GroupOf({unit}, 2);
    GiveRoute(g, {a, b, c});
    RoutePlan plan(g);
    // Tasks left from setting up the group or the plan would make the call return false, as the
    // second call below does once the walk has been given.
    FreeUnitTasks(&g->m_Units->m_Tasks);
    EXPECT_EQ(plan.AssignNextCheckpoint(g->m_Units), k.reached) << k.what;
    EXPECT_EQ(GoalOf(g->m_Units), k.next) << k.what;
    // A unit with tasks is left alone.
    EXPECT_FALSE(plan.AssignNextCheckpoint(g->m_Units)) << k.what;
  }
}

TEST_F(PatrolPlans, RouteUnitsStartOneAfterAnotherThenStartUpEnds) {
  const Vec3 a(0, 0, 0), b(10, 0, 0), c(10, 0, 10);
  ZMonster* actors[3] = {Bot("R1", Vec3(0, 0, -5)), Bot("R2", Vec3(1, 0, -5)), Bot("R3", Vec3(2, 0, -5))};
  AiGroup* g = GroupOf({actors[0], actors[1], actors[2]}, 2);
  GiveRoute(g, {a, b, c});
  RoutePlan plan(g);
  // In the group's list order.
  AiUnit* u[3] = {g->m_Units, g->m_Units->m_Next, g->m_Units->m_Next->m_Next};
  // Each unit takes two updates: the first sends it to a, and after its arrival the second sends
  // it on to b. Three units make six updates, and the start-up ends with the sixth.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(plan.Update(0.1f));
    EXPECT_EQ(GoalOf(u[i]), a) << "unit " << i << " starts at the first checkpoint";
    for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(u[j]->m_Tasks) << "unit " << j << " waits for unit " << i;
    EXPECT_TRUE(plan.m_StartUp);
    Arrive(u[i], a);
    ASSERT_TRUE(plan.Update(0.1f));
    EXPECT_EQ(GoalOf(u[i]), b) << "unit " << i << " reached it and walks on";
    if (i < 2) EXPECT_FALSE(u[i + 1]->m_Tasks) << "the next one starts at the next frame";
  }
  EXPECT_FALSE(plan.m_StartUp);
  const std::string saved = aitest::Written([&](TextWriter& w) { plan.Save(w); });
  // A finished start-up leaves no mark in the save; the next test loads one that is still running.
  EXPECT_EQ(saved.find("STARTUP"), std::string::npos) << saved;
}

TEST_F(PatrolPlans, WhenTheAwaitedUnitDiesTheNextStartsAtOnce) {
  AiGroup* g = GroupOf({Bot("R1", Vec3(0, 0, -5)), Bot("R2", Vec3(1, 0, -5))}, 2);
  GiveRoute(g, {Vec3(0, 0, 0), Vec3(10, 0, 0)});
  RoutePlan plan(g);
  ASSERT_TRUE(plan.Update(0.1f));
  AiUnit* u2 = g->m_Units->m_Next;
  ZMonster* awaited = g->m_Units->Actor();
  EXPECT_FALSE(u2->m_Tasks);
  // OnUnitDown alone moves the plan's current unit on to the second one. The walk itself comes
  // with the next Update, with no wait for an arrival that can't happen any more.
  awaited->BodyInfo.HP = 0;
  plan.OnUnitDown(awaited);
  EXPECT_EQ(plan.CurrentUnit(), u2);
  ASSERT_TRUE(plan.Update(0.1f));
  EXPECT_EQ(GoalOf(u2), Vec3(0, 0, 0));
  // The start-up state survives a save.
  const std::string saved = aitest::Written([&](TextWriter& w) { SavePlanStack(w, &plan); });
  TextReader r(saved.data(), saved.size(), false);
  Plan* loaded = LoadPlanStack(r);
  auto* back = dynamic_cast<RoutePlan*>(loaded);
  ASSERT_TRUE(back) << saved;
  EXPECT_TRUE(back->m_StartUp);
  // The group is still alive, so the loaded reference must resolve to the very same unit object,
  // not to a copy.
  EXPECT_EQ(back->CurrentUnit(), u2);
  FreePlanStack(&loaded);
}

// ---- the zone patrols ----

class ZonePatrols : public PatrolPlans {
 protected:
  // A root (0) with two children (1, 4), each with two children (2, 3; 5, 6).
  ZonePatrols() {
    ZoneNode* root = Node(0, nullptr, Vec3(0, 0, 0));
    ZoneNode* c1 = Node(1, root, Vec3(-20, 0, -20));
    Node(2, c1, Vec3(-30, 0, -30));
    Node(3, c1, Vec3(-10, 0, -30));
    ZoneNode* c2 = Node(4, root, Vec3(20, 0, -20));
    Node(5, c2, Vec3(10, 0, -30));
    Node(6, c2, Vec3(30, 0, -30));
    // The tree already there is freed before its pointer is overwritten, or nothing could reach it
    // again. From here on the tactical AI holds the new zones, while their centre marks stay with
    // the fixture.
    FreeZoneTree(TheTacticalAi().m_ZoneRoot);
    TheTacticalAi().m_ZoneRoot = root;
  }
  ZoneNode* Node(int id, ZoneNode* parent, const Vec3& at) {
    auto* z = new ZoneNode;
    z->id = id;
    marks.push_back(std::make_unique<NavMark>());
    marks.back()->position = at;
    // The zone keeps a plain pointer. When the vector grows it moves its unique_ptrs but not the
    // marks they own, so the centres set earlier stay valid.
    z->centre = marks.back().get();
    z->parent = parent;
    if (parent)
      for (ZoneNode*& slot : parent->children)
        if (!slot) {
          // The first empty slot is taken, so children stand in the order they were made. The
          // expected walk below relies on this.
          slot = z;
          break;
        }
    return z;
  }
  std::vector<std::unique_ptr<NavMark>> marks;
};

TEST_F(ZonePatrols, TheWalkGoesDepthFirstOverTheTree) {
  AiGroup* g = GroupOf({Bot("L")}, 3);
  ZonePlan plan(3, g, nullptr, 0);
  std::vector<int> visited;
  for (int i = 0; i < 12; ++i) {
    plan.StepZone(false);
    ASSERT_TRUE(plan.m_Current);
    visited.push_back(plan.m_Current->id);
  }
  // One round takes nine steps, then starts again at the root. The walk goes straight from 2 to
  // its sibling 3, returns to the parent 1 after the last child, and from there goes on to 4
  // without passing through the root.
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 1, 4, 5, 6, 4, 0, 1, 2}));
  EXPECT_EQ(g->m_Zone, plan.m_Current);
}

TEST_F(ZonePatrols, TwoPlansWithSharesOfTwoClaimDisjointZones) {
  AiGroup* g1 = GroupOf({Bot("A")}, 3);
  AiGroup* g2 = GroupOf({Bot("B")}, 3);
  // Both plans get the address of the same cursor. The claims are made during construction, as the
  // counts below are taken before any update.
  ZoneNode* cursor = nullptr;
  ZonePlan first(3, g1, &cursor, 2);
  ZonePlan second(3, g2, &cursor, 2);
  int held1 = 0, held2 = 0;
  for (int id = 0; id <= 6; ++id) {
    ZoneNode* z = FindZoneById(TheTacticalAi().m_ZoneRoot, id);
    // A zone names one claiming group, so it can't be counted for both. Two zones each leaves
    // three of the seven unclaimed.
    held1 += z->claimedBy == g1;
    held2 += z->claimedBy == g2;
  }
  EXPECT_EQ(held1, 2);
  EXPECT_EQ(held2, 2);
  EXPECT_EQ(first.m_Current->claimedBy, g1);
  EXPECT_EQ(second.m_Current->claimedBy, g2);
  // Groups going away give their zones back.
  RemoveSideAi(bots);
  // The tree outlives the groups, so a claim left behind would point to a group that is gone.
  for (int id = 0; id <= 6; ++id) EXPECT_EQ(FindZoneById(TheTacticalAi().m_ZoneRoot, id)->claimedBy, nullptr) << id;
}

TEST_F(ZonePatrols, TheLeaderWalksWithItsTypesDoorModeAndFollowersFollow) {
  for (int type : {3, 4}) {
    ZMonster* leader = Bot("Leader");
    ZMonster* mate = Bot("Mate");
    AiGroup* g = GroupOf({leader, mate}, 3);
    ZonePlan plan(type, g, nullptr, 0);
    for (ZMonster* a : {leader, mate}) QueueIdleHold(a, 100, 0);
    SeedRandom(9);
    ASSERT_TRUE(plan.Update(0.1f));
    AiUnit* l = plan.LeaderUnit();
    ASSERT_TRUE(l);
    // The walk need not be the leader's first task, so the list is searched for it. Its Data
    // carries the door mode: 1 for type 4 and 0 for type 3.
    const AiTask* walk = l->m_Tasks;
    while (walk && walk->Type != utGoTo) walk = walk->Next;
    ASSERT_TRUE(walk) << type;
    EXPECT_EQ(walk->Data, type == 4 ? 1 : 0) << type;
    ASSERT_TRUE(plan.m_Current);
    EXPECT_EQ(walk->Point, plan.m_Current->centre->position) << type;
    for (AiUnit* u = g->m_Units; u; u = u->m_Next)
      if (u != l) EXPECT_TRUE(HasUnitTask(u->m_Tasks, utFollowActor)) << type;
    // An alert point comes first; after it the walk goes on.
    const Vec3 alert(50, 0, 50);
    plan.SetAlertPoint(&alert);
    EXPECT_FALSE(l->m_Tasks) << "the walk is dropped at once";
    ASSERT_TRUE(plan.Update(0.1f));
    EXPECT_EQ(GoalOf(l), Vec3(50, 0, 50)) << type;
    // Clearing the tasks is enough to end the alert walk; the leader is not moved to the point.
    // The next update then heads for whichever zone is current by then.
    FreeUnitTasks(&l->m_Tasks);
    ASSERT_TRUE(plan.Update(0.1f));
    EXPECT_EQ(GoalOf(l), plan.m_Current->centre->position) << type;
  }
}

TEST_F(ZonePatrols, ThePatrolEndsForAModeTwoGroupALostLeaderOrNoZones) {
  struct Case {
    const char* what;
    int mode;
    bool killLeader;
    bool dropTree;
  } cases[] = {
      {"mode 2 with three able units", 2, false, false},
      {"the leader dead", 0, true, false},
      {"a level without zones", 0, false, true},
  };
  for (const Case& c : cases) {
    ZMonster* a[3] = {Bot("A"), Bot("B"), Bot("C")};
    AiGroup* g = GroupOf({a[0], a[1], a[2]}, 3);
    ZonePlan plan(3, g, nullptr, 0);
    // The patrol must run once before anything is changed, so that the false result below comes
    // from the one change each case makes.
    ASSERT_TRUE(plan.Update(0.1f)) << c.what;
    g->m_Mode = c.mode;
    if (c.killLeader) {
      // The plan is asked who leads, as the leader need not be the first actor of the group.
      ZMonster* leader = plan.GetLeader();
      leader->BodyInfo.HP = 0;
      plan.OnUnitDown(leader);
    }
    ZoneNode* root = TheTacticalAi().m_ZoneRoot;
    // The tree is only unhooked, and it is put back before the plan is destroyed at the end of the
    // round. The check between them is an EXPECT, so the tree is restored even when it fails.
    if (c.dropTree) TheTacticalAi().m_ZoneRoot = nullptr;
    EXPECT_FALSE(plan.Update(0.1f)) << c.what;
    TheTacticalAi().m_ZoneRoot = root;
  }
}

TEST_F(ZonePatrols, AZonePlanKeepsItsWalkThroughASave) {
  ZMonster* leader = Bot("Leader");
  AiGroup* g = GroupOf({leader, Bot("Mate")}, 3);
  ZonePlan plan(4, g, nullptr, 0);
  // Three steps visit zones 0, 1 and 2, so the save is taken in the middle of a walk and not at
  // its start.
  for (int i = 0; i < 3; ++i) plan.StepZone(false);
  const Vec3 alert(1, 2, 3);
  plan.SetAlertPoint(&alert);
  const std::string saved = aitest::Written([&](TextWriter& w) { SavePlanStack(w, &plan); });
  TextReader r(saved.data(), saved.size(), false);
  Plan* loaded = LoadPlanStack(r);
  auto* back = dynamic_cast<ZonePlan*>(loaded);
  ASSERT_TRUE(back) << saved;
  EXPECT_EQ(back->m_Type, 4);
  EXPECT_EQ(back->m_Current, plan.m_Current);
  EXPECT_EQ(back->m_Previous, plan.m_Previous);
  EXPECT_TRUE(back->m_AlertPending);
  EXPECT_EQ(back->m_AlertPoint, Vec3(1, 2, 3));
  EXPECT_EQ(back->GetLeader(), plan.GetLeader());
  FreePlanStack(&loaded);
}

}  // namespace
