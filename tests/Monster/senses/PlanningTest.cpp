// Order planning in hard pause: entering and leaving it, the planned list,
// cancelling, and the pockets that planning works on a copy of.
#include <gtest/gtest.h>

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseFixture.h"
#include "core/SafeList.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using sensetest::SenseWorld;

QueuedAction* ListOf(std::initializer_list<ActionKind> kinds) {
  QueuedAction* head = nullptr;
  QueuedAction** tail = &head;
  for (ActionKind k : kinds) {
    *tail = NewQueuedAction(k);
    (*tail)->NetId = 40;
    tail = &(*tail)->next;
  }
  return head;
}

// Copies of the fake pocket sets with copies of their items, as the
// inventory's deep copy makes them.
struct CopyingSenses : sensetest::FakeSenses {
  actortest::RecordingNeighbours* owner = nullptr;
  PocketSet* ClonePocketSet(PocketSet* s) override { return actortest::CopyPocketSet(*owner, s); }
};

TEST(Planning, WaitsForTheHardPauseThenPlans) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {1, 0, 1});
  EXPECT_EQ(a->m_Queue.RequestOrderPlanning(), 2);
  ASSERT_EQ(w.senses.pauseRequests.size(), 1u);
  EXPECT_EQ(w.senses.pauseRequests[0], std::make_pair(std::string("hard"), true));
  EXPECT_EQ(a->m_Queue.EndOrderPlanning(), nullptr);  // still waiting: nothing to end
  EXPECT_FALSE(IsMainSelectedPlanning(a));
  a->m_Queue.BeginOrderPlanning();
  EXPECT_TRUE(IsMainSelectedPlanning(a));
  EXPECT_FALSE(IsMainSelectedPlanning(nullptr));
  EXPECT_TRUE(a->m_Queue.HasPlanningAction());
  QueuedAction* none = a->m_Queue.EndOrderPlanning();
  EXPECT_EQ(none, nullptr);
  // The pause is given back as it was before planning: none of it.
  const std::vector<std::pair<std::string, bool>> restored{
      {"hard", true}, {"pause", false}, {"hard", false}, {"system", false}};
  EXPECT_EQ(w.senses.pauseRequests, restored);
}

TEST(Planning, PlannedBatchesComeBackWithoutReloadsAndInventoryWork) {
  SenseWorld w;
  w.senses.pauseFlags = 2 | 1;  // already in hard pause, and paused
  ZMonster* a = w.Make("Hale", 0, {1, 0, 1});
  EXPECT_EQ(a->m_Queue.RequestOrderPlanning(), 1);
  a->m_Position = {9, 0, 9};  // orders carried out at once move the actor
  a->m_Queue.AppendPlannedBatch(ListOf({ActionKind::akStep, ActionKind::akReload, ActionKind::akTurn}));
  a->m_Queue.AppendPlannedBatch(ListOf({ActionKind::akInventory, ActionKind::akPickUp}));
  EXPECT_EQ(a->m_Queue.m_PlannedOrderCount, 2);
  QueuedAction* planned = a->m_Queue.EndOrderPlanning();
  EXPECT_EQ(QueuedKinds(planned),
            (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akTurn, ActionKind::akDeferred,
                                     ActionKind::akPickUp, ActionKind::akDeferred}));
  for (QueuedAction* q = planned; q; q = q->next) EXPECT_EQ(q->NetId, -1);
  FreeActionList(&planned);
  EXPECT_EQ(a->m_Position, Vec3(1, 0, 1));
  EXPECT_EQ(w.senses.pauseRequests.back(), std::make_pair(std::string("system"), false));
  EXPECT_EQ(w.senses.pauseRequests[w.senses.pauseRequests.size() - 3], std::make_pair(std::string("pause"), true));
}

TEST(Planning, CancellingKeepsTheFirstBatch) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {1, 0, 1});
  a->m_Queue.Actions = ListOf(
      {ActionKind::akStep, ActionKind::akTurn, ActionKind::akDeferred, ActionKind::akStep, ActionKind::akDeferred});
  QueuedAction* second = a->m_Queue.Actions->next->next->next;
  EXPECT_TRUE(a->m_Queue.CancelOrdersFrom(second));
  EXPECT_EQ(QueuedKinds(a->m_Queue.Actions), (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akTurn}));
  // With an item on the cursor nothing is cancelled.
  w.senses.controllerMode = 10;
  EXPECT_TRUE(a->m_Queue.CancelOrdersFrom(nullptr));
  EXPECT_EQ(QueuedKinds(a->m_Queue.Actions), (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akTurn}));
  w.senses.controllerMode = 0;
  EXPECT_TRUE(a->m_Queue.CancelOrdersFrom(nullptr));
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
}

TEST(Planning, PocketsComeBackAsTheyWere) {
  SenseWorld w;
  CopyingSenses senses;
  senses.owner = &w.points;
  senses.pauseFlags = 2;
  ZMonster* a = w.Make("Hale", 0, {1, 0, 1});
  if (!a->Inventory) a->Inventory = w.points.CreateDollPocketSet(a);
  Item* item = actortest::NewItem("Light");
  actortest::AsFakeSet(a->Inventory)->pockets[2] = item;
  PocketSet* real = a->Inventory;
  a->m_Queue.RequestOrderPlanning();
  ASSERT_NE(a->Inventory, real);
  // Planned orders throw the item away and pick another up.
  auto* copy = actortest::AsFakeSet(a->Inventory);
  ASSERT_NE(copy->pockets[2], item);
  delete copy->pockets[2];
  copy->pockets.erase(2);
  copy->pockets[7] = actortest::NewItem("Vest");
  QueuedAction* planned = a->m_Queue.EndOrderPlanning();
  FreeActionList(&planned);
  EXPECT_EQ(a->Inventory, real);
  EXPECT_EQ(actortest::AsFakeSet(real)->pockets.count(7), 0u);
  EXPECT_EQ(actortest::AsFakeSet(real)->pockets[2], item);
  EXPECT_EQ(w.points.Count("DestroyPocketSet"), 1);
}

TEST(Planning, GroundItemsComeBackAsTheyLay) {
  SenseWorld w;
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  GroundItem* lying = DropItemAt(nullptr, actortest::NewItem("Tape"), {2, 0, 2}, true);
  const int id = lying->m_Id;
  w.senses.pauseFlags = 2;
  ZMonster* a = w.Make("Hale", 0, {1, 0, 1});
  a->m_Queue.RequestOrderPlanning();
  // Planning works on a copy: the same id at the same place, the real one hidden.
  ASSERT_EQ(ground.Count(), 1);
  auto* clone = AsGroundItem(static_cast<WorldObject*>(ground.Head()->value));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, lying);
  EXPECT_EQ(clone->m_Id, id);
  EXPECT_EQ(clone->m_Position, lying->m_Position);
  EXPECT_NE(clone->GetItem(), lying->GetItem());
  // Planned orders pick it up and throw another item out.
  RemoveGroundItem(clone);
  PurgeRemovedObjects(ground);
  GroundItem* thrown = DropItemAt(a, actortest::NewItem("Key"), {5, 0, 5}, true);
  EXPECT_GT(thrown->m_Id, id);
  QueuedAction* planned = a->m_Queue.EndOrderPlanning();
  FreeActionList(&planned);
  // Back as it was: the picked-up item lies there again, the thrown one is gone.
  ASSERT_EQ(ground.Count(), 1);
  EXPECT_EQ(ground.Head()->value, lying);
  EXPECT_EQ(lying->m_Id, id);
  DeleteAllObjects(ground);
  SetLevelObjectLists(nullptr, nullptr, nullptr);
}

TEST(Planning, SnapshotNumbersNewObjectsAboveEveryExistingOne) {
  SenseWorld w;
  SetNextGroundObjectId(17);
  SnapshotGroundObjects();
  EXPECT_TRUE(IsGroundSnapshotActive());
  EXPECT_GE(PeekNextGroundObjectId(), 17);
  SetNextGroundObjectId(300);  // planning made objects
  RestoreGroundObjects();
  EXPECT_FALSE(IsGroundSnapshotActive());
  EXPECT_EQ(PeekNextGroundObjectId(), 17);
}

}  // namespace
