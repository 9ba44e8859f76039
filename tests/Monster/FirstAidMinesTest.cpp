// Picking up, first aid and mines on actors with the real queue code; the
// controller and the explosives are recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/GroundItemTestHooks.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/senses/SenseHooks.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "rules/GameComplexity.h"
#include "support/QueuedKinds.h"

namespace {

// Stands in for the explosives and the controller while it lives: the constructor makes it the
// current item-use hooks and the destructor clears them again. The queue code's calls then end up
// in these vectors, which the tests read afterwards.
struct RecordingItemUse : ItemUseHooks {
  std::vector<std::string> calls;
  std::vector<WorldObject*> detonated;
  std::vector<Item*> onCursor;
  std::vector<ZMonster*> layers;
  int silentLays = 0;
  bool squadLists = false;
  RecordingItemUse() { SetItemUseHooks(this); }
  ~RecordingItemUse() override {
    SetItemUseHooks(nullptr);
    // Items handed to the cursor belong to this recorder, so a test must not delete them itself.
    for (Item* i : onCursor) delete i;
  }
  void Called(const char* name) override { calls.push_back(name); }
  // A laid mine goes into the level's mine list; who laid it and how is kept.
  WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& point, bool silent) override {
    // The layer is noted before the drop, so every lay is counted, whatever DropItemInto returns.
    layers.push_back(owner);
    if (silent) ++silentLays;
    return DropItemInto(owner, LevelLists().mines, item, point, false);
  }
  void DetonatePlaced(WorldObject* mine) override {
    detonated.push_back(mine);
    // The mine is only marked, not deleted. The pointer kept in detonated stays usable until the
    // mine list is emptied.
    if (mine) mine->m_Removed = 1;
  }
  void TakeItemOnCursor(ZMonster*, Item* item) override { onCursor.push_back(item); }
  // False unless a test sets squadLists, so by default an actor's entry counts as one that no
  // squad lists.
  bool SquadListsEntry(void*) override { return squadLists; }
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// The ground items' own hooks (dropping, removing).
struct PlacingItemHooks : objtest::GroundItemHooks {
  PlacingItemHooks() { SetItemHooks(this); }
  ~PlacingItemHooks() override { SetItemHooks(nullptr); }
};

class ItemUse : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the three lists already exist when the level is
  // pointed at them.
  ItemUse() { SetLevelObjectLists(&objects, &ground, &mines); }
  // This body runs before any member is destroyed, so the objects are deleted while the recording
  // hooks are still set. The level must let go of the lists before they are destroyed as members.
  ~ItemUse() override {
    DeleteAllObjects(objects);
    DeleteAllObjects(ground);
    DeleteAllObjects(mines);
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    // The flag is global and some tests set it; left on, it would change the first-aid results of
    // later tests.
    ComplexityFlags[3] = 0;
  }
  ZMonster* Make(const char* name, int side = 0) {
    ZMonster* a = world.Make(name, side);
    // An actor without an id gets one from 5000 up, because character entries and throw messages
    // find an actor by GUMID.
    if (a->GUMID < 0) a->GUMID = 5000 + int(world.actors.size());
    if (!a->Inventory) a->Inventory = world.neighbours.CreateDollPocketSet(a);
    return a;
  }
  // Writes straight into the hands pocket, past the pick-up rules. Whatever was there is
  // overwritten and not freed, so the caller has to deal with the old item first. The actor needs
  // the fake pocket set that Make provides.
  static void Hold(ZMonster* a, Item* item) { actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = item; }
  static int Count(SafeList& list) {
    int n = 0;
    for (SafeListIter it(list); it.Next();) ++n;
    return n;
  }
  static WorldObject* First(SafeList& list) {
    SafeListIter it(list);
    return it.Next() ? it.As<WorldObject>() : nullptr;
  }
  // A first-aid node run for one slice.
  static bool RunFirstAid(ZMonster& healer, ZMonster* patient, float dt, bool first) {
    // The node never enters the healer's queue; its handler is called directly, so it has to be
    // destroyed here.
    QueuedAction* n = NewQueuedAction(ActionKind::akFirstAid);
    n->Options = ActionWord::Actor(patient);
    // Options1 of 1 marks the first step, the one in which the kit's own strength is added to the
    // patient.
    n->Options1 = first ? 1 : 0;
    n->Time = n->InitTime = 1;
    const bool done = GetActionKindHandler(ActionKind::akFirstAid)(healer, *n, dt, false);
    DestroyQueuedAction(n, true);
    return done;
  }

  // Members are destroyed in reverse order, so the world outlives both hook objects and the lists.
  actortest::ActorWorld world;
  RecordingItemUse use;
  PlacingItemHooks items;
  SafeList objects, ground, mines;
};

// ---- first aid ----

TEST_F(ItemUse, TreatmentHealsWoundsAtTheMedicsRate) {
  struct Case {
    const char* what;
    bool self;
    float distance;
    float wound;
    bool healed;
  };
  // MED 0: (0 + 3) x dt x speed 1 per second; a quarter on oneself.
  const Case cases[] = {
      {"another, near", false, 1.0f, 2.5f, true},
      {"oneself", true, 0.0f, 2.5f, false},
      {"too far", false, 1.6f, 2.5f, false},
  };
  // For another actor the step is worth 3, which covers the wound of 2.5. On oneself it is worth
  // 0.75 and 1.75 is left. At 1.6 away nothing is treated, so reach ends somewhere between 1.0 and
  // 1.6.
  for (const Case& c : cases) {
    ZMonster* medic = Make("Medic");
    ZMonster* patient = c.self ? medic : Make("Patient");
    medic->SkillInfo.Set(skMedicine, 0);
    Hold(medic, actortest::NewItem("Medkit"));
    // When the medic is the patient this moves the medic, which is why that row has a distance of
    // 0.
    patient->m_Position = {c.distance, 0, 0};
    patient->BodyInfo.AddWound(nullptr, 1, 2, c.wound, kNoBleed);
    RunFirstAid(*medic, patient, 1.0f, true);
    const Wound* w = patient->BodyInfo.wounds;
    // A healed wound is expected to stay in the list with nothing pending, so a null head is a
    // failure even in the healed row.
    ASSERT_NE(w, nullptr) << c.what;
    EXPECT_EQ(w->pendingDamage == 0, c.healed) << c.what << ": " << w->pendingDamage;
  }
}

TEST_F(ItemUse, OnlyAnIncapacitatedPatientIsSetToTheFloor) {
  struct Case {
    float ph;
    bool rule;
    float expected;  // in InitPH shares; 2 = unchanged
  };
  const Case cases[] = {
      {50, false, 2},        // conscious, no wounds: untouched
      {-150, false, -0.3f},  // down, no rule: below zero and stunned
      {-150, true, 0.1f},    // down, the easy rule and a local medic: 0.1
  };
  for (const Case& c : cases) {
    // Written in each row, since the flag would otherwise carry over from the row before.
    ComplexityFlags[3] = c.rule ? 1 : 0;
    ZMonster* medic = Make("Medic");
    ZMonster* patient = Make("Patient");
    Hold(medic, actortest::NewItem("Medkit"));
    patient->m_Position = {1, 0, 0};
    patient->BodyInfo.PH = c.ph;
    const float init = patient->BodyInfo.InitPH;
    // Not the first step: the kit's own strength is not added again.
    EXPECT_TRUE(RunFirstAid(*medic, patient, 0.1f, false));
    // The marker 2 has to be tested first, as it would otherwise fall into the last branch.
    if (c.expected == 2) {
      EXPECT_FLOAT_EQ(patient->BodyInfo.PH, c.ph);
      EXPECT_FALSE(patient->IsStunned());
    } else if (c.expected < 0) {
      EXPECT_NEAR(patient->BodyInfo.PH, c.expected * init, 0.01f);
    } else {
      // In this branch 0.1 is the PH value itself, not a share of InitPH: the patient ends just
      // above zero.
      EXPECT_FLOAT_EQ(patient->BodyInfo.PH, 0.1f);
    }
  }
}

TEST_F(ItemUse, TheKitsStrengthStopsAtThreeTimesTheInitialAndCountsAUse) {
  ZMonster* medic = Make("Medic");
  Item* kit = actortest::NewItem("Medkit");
  Hold(medic, kit);
  // Starting at 2.9 times InitPH leaves room for only a tenth of InitPH, so the exact 3 expected
  // below shows the cap at work and not merely the sum.
  medic->BodyInfo.PH = 2.9f * medic->BodyInfo.InitPH;
  EXPECT_TRUE(medic->m_Queue.UseMedikitOnSelf(kit));
  EXPECT_FLOAT_EQ(medic->BodyInfo.PH, 3 * medic->BodyInfo.InitPH);
  ASSERT_NE(kit->Usage(), nullptr);
  EXPECT_FLOAT_EQ(kit->Usage()->NumOfUsages, 1);
  EXPECT_FLOAT_EQ(medic->m_Vitals.Adrenaline[6], 6);  // the calming
}

TEST_F(ItemUse, APatientWhoComesToSaysSo) {
  ZMonster* medic = Make("Medic");
  ZMonster* patient = Make("Patient");
  Hold(medic, actortest::NewItem("Medkit"));
  patient->m_Position = {1, 0, 0};
  patient->BodyInfo.PH = -150;
  // With the rule on, the patient is raised to 0.1, above zero. Without it the treatment would end
  // at -0.3 of InitPH, still down, and nobody would come to.
  ComplexityFlags[3] = 1;
  RunFirstAid(*medic, patient, 0.1f, false);
  ASSERT_FALSE(world.neighbours.phrases.empty());
  // The phrase is compared whole, including its trailing space.
  EXPECT_EQ(world.neighbours.phrases.back().second, "PC regains consciousness ");
}

// ---- picking up ----

TEST_F(ItemUse, TheFirstToPickUpTakesItFromTheOthersOrders) {
  // Computer actors: the player's would take it onto the cursor.
  const int raiders = world.AddSide(true, 1);
  ZMonster* a = Make("Hale", raiders);
  ZMonster* b = Make("Venn", raiders);
  GroundItem* g = DropItemAt(nullptr, actortest::NewItem("Medkit"), {2, 0, 0}, true);
  ASSERT_NE(g, nullptr);
  QueuedAction* other = NewQueuedAction(ActionKind::akPickUp);
  // The order refers to the ground item by id, and that id is what the other actor's pick-up has
  // to search for.
  other->Options = g->m_Id;
  other->Options1 = -1;
  b->m_Queue.Actions = other;
  a->m_Queue.ExecutePickUp(g, false);
  EXPECT_NE(a->BodyInfo.GetItemInHands(), nullptr);
  // The second actor's order is not removed from the queue; its id is replaced by -1, so it no
  // longer points at the item that was taken.
  EXPECT_EQ(b->m_Queue.Actions->Options.Int(), -1);
}

// A live grenade at the feet: the actor is sent to take it up (and the
// pick-up is marked for the behaviour graph).
TEST_F(ItemUse, ALiveGrenadeAtTheFeetIsPickedUp) {
  ZMonster* a = Make("Hale", world.AddSide(true, 1));
  a->m_Position = {0, 0, 0};
  int fuse = 0;
  GroundItem* g = DropItemAt(nullptr, actortest::NewItem("Grenade"), {1, 0, 0}, true);
  ASSERT_NE(g, nullptr);
  // The timer pointer is what makes the grenade live. It points at a local of this test, so it has
  // to be cleared before the test returns.
  g->GetItem()->Grenade->ExplosionTimer = &fuse;
  // The search does more than return the item: for a live grenade it also queues the pick-up
  // examined below.
  EXPECT_EQ(a->m_Carried.FindNearestGroundItem(), g);
  const QueuedAction* pick = a->m_Queue.Actions;
  while (pick && pick->WType != ActionKind::akPickUp) pick = pick->next;
  ASSERT_NE(pick, nullptr) << ::testing::PrintToString(QueuedKinds(a));
  EXPECT_EQ(pick->Options.Int(), g->m_Id);
  ASSERT_NE(pick->next, nullptr);
  EXPECT_EQ(pick->next->WType, ActionKind::akGraphCommand);
  // The grenade is still in the ground list, which the fixture empties after fuse has gone out of
  // scope.
  g->GetItem()->Grenade->ExplosionTimer = nullptr;
}

TEST_F(ItemUse, APickUpTheHandsRefuseLeavesTheItemLying) {
  ZMonster* a = Make("Hale", world.AddSide(true, 1));
  // The hands are full and the backpack has no room, so the item has nowhere to go.
  Hold(a, actortest::NewItem("Medkit"));
  actortest::AsFakeSet(a->Inventory)->backpackCapacity = 0;
  Item* grenade = actortest::NewItem("Grenade");
  GroundItem* g = DropItemAt(nullptr, grenade, {1, 0, 0}, true);
  ASSERT_NE(g, nullptr);
  a->m_Queue.ExecutePickUp(g, false);
  // The ground item must keep the very same item and be neither removed nor hidden; otherwise a
  // refused pick-up would make the grenade disappear.
  EXPECT_EQ(g->GetItem(), grenade);
  EXPECT_FALSE(g->m_Removed);
  EXPECT_FALSE(g->Hidden);
}

TEST_F(ItemUse, LeavingWithoutACharacterEntryEnds) {
  ZMonster* a = Make("Hale");
  a->m_Queue.QueueLeaveSector(0);
  ASSERT_NE(a->m_Queue.Actions, nullptr);
  // With no character entry under the actor's GUMID the handler reports the node as done, and no
  // entry is told to leave.
  EXPECT_TRUE(GetActionKindHandler(ActionKind::akLeaveSector)(*a, *a->m_Queue.Actions, 0, false));
  EXPECT_EQ(use.Count("EntryLeavesSector"), 0);
  // With one that no squad lists, it leaves by itself (and holds the node).
  world.neighbours.characters[a->GUMID] = 1;
  // The direct call above did not unlink the node although it returned true, so the same node can
  // be run again. Now false is expected, which keeps it in the queue.
  EXPECT_FALSE(GetActionKindHandler(ActionKind::akLeaveSector)(*a, *a->m_Queue.Actions, 0, false));
  EXPECT_EQ(use.Count("EntryLeavesSector"), 1);
}

// Tying a wire or cleaning a weapon: a kit node that ends when its time is up
// and, with no mode, changes nothing of the actor's senses.
TEST_F(ItemUse, ItemWorkIsATimedKitNode) {
  ZMonster* a = Make("Hale");
  const float hearing = a->m_Perception.HearVisCam[0];
  a->m_Queue.QueueItemWork(10);
  a->m_Queue.QueueItemWork(-1);
  std::vector<QueuedAction*> work;
  for (QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akUseKit) work.push_back(n);
  ASSERT_EQ(work.size(), 2u);
  EXPECT_FLOAT_EQ(work[0]->Time, 10);
  // A negative time is stored as 0, so such a node ends at once when run with a slice of 0.
  EXPECT_FLOAT_EQ(work[1]->Time, 0);
  EXPECT_TRUE(GetActionKindHandler(ActionKind::akUseKit)(*a, *work[1], 0, false));
  EXPECT_EQ(a->m_Perception.HearVisCam[0], hearing);
}

// ---- mines ----

TEST_F(ItemUse, TheMinesTypeSaysHowItIsLaid) {
  struct Case {
    const char* mine;
    std::vector<int> modes;  // of the kind-11 nodes, in order
  };
  const Case cases[] = {
      {"Mine", {0}},
      {"Charge", {0}},
      {"Wire Mine", {2, 1}},
  };
  for (const Case& c : cases) {
    ZMonster* a = Make("Hale");
    Hold(a, actortest::NewItem(c.mine));
    // Both ends are passed for every type, but only the wire mine makes two nodes of them: mode 2
    // for the first end, then mode 1 for the second.
    a->m_Queue.QueuePlaceMine({0.5f, 0, 0}, {0.5f, 0, 3});
    std::vector<int> modes;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
      if (n->WType == ActionKind::akSetTrap) {
        modes.push_back(n->Options.Int());
        if (n->Options.Int() == 1) {
          // The second end must not be deletable, because a first end without it stays half laid.
          EXPECT_EQ(n->Deletable, 0) << c.mine;
        }
      }
    }
    EXPECT_EQ(modes, c.modes) << c.mine;
    FreeActionList(&a->m_Queue.Actions);
  }
}

TEST_F(ItemUse, OneLandMineInTenGoesOffAsItIsLaid) {
  ZMonster* a = Make("Hale");
  int blasts = 0;
  constexpr int kLays = 10000;
  for (int i = 0; i < kLays; ++i) {
    // A fresh seed for each lay makes the sequence the same on every run, so the count below
    // cannot vary from run to run.
    SeedRandom(std::uint32_t(i + 1));
    Hold(a, actortest::NewItem("Mine"));
    const std::size_t before = use.detonated.size();
    a->m_Queue.ExecutePlaceMine({1, 0, 0}, 0, nullptr);
    blasts += int(use.detonated.size() - before);
    // From here on the older pointers in use.detonated refer to deleted mines. Only the size of
    // that vector may be used in this test.
    if (i % 500 == 0) DeleteAllObjects(mines);
  }
  // The tolerance admits 900 to 1100 blasts. For a chance of one in ten the standard deviation
  // over 10000 lays is about 30, so the margin is a little over three of them.
  EXPECT_NEAR(double(blasts) / kLays, 0.10, 0.01);
  // Every lay is the actor's own, with its set line.
  EXPECT_EQ(std::count(use.layers.begin(), use.layers.end(), a), kLays);
  EXPECT_EQ(use.silentLays, 0);
  // A controlled charge never does.
  const std::size_t before = use.detonated.size();
  // At the land mine's rate, 200 lays without a blast would have a chance of less than one in a
  // billion.
  for (int i = 0; i < 200; ++i) {
    Hold(a, actortest::NewItem("Charge"));
    a->m_Queue.ExecutePlaceMine({1, 0, 0}, 0, nullptr);
  }
  EXPECT_EQ(use.detonated.size(), before);
}

TEST_F(ItemUse, AStringMinesFirstEndWaitsForItsSecond) {
  ZMonster* a = Make("Hale");
  Hold(a, actortest::NewItem("Wire Mine"));
  QueuedAction* first = NewQueuedAction(ActionKind::akSetTrap);
  QueuedAction* second = NewQueuedAction(ActionKind::akSetTrap);
  first->Options = 2;
  second->Options = 1;
  second->Destination = {1, 0, 4};
  // The link matters: laying the first end passes the mine's id on to the node of the second end,
  // which it reaches from the node it is given.
  first->next = second;
  a->m_Queue.ExecutePlaceMine({1, 0, 0}, 2, first);
  WorldObject* placed = First(mines);
  ASSERT_NE(placed, nullptr);
  Item* item = AsGroundItem(placed)->GetItem();
  EXPECT_EQ(item->Mine()->State, 1);
  // Options1 now names the half-laid mine, which is how the second call knows which one to finish.
  EXPECT_EQ(second->Options1.Int(), placed->m_Id);
  a->m_Queue.ExecutePlaceMine(second->Destination, 1, second);
  // The same item goes from state 1, one end set, to state 3, and its object moves from z 0 to the
  // second end at z 4. No second mine is made.
  EXPECT_EQ(item->Mine()->State, 3);
  EXPECT_FLOAT_EQ(placed->m_Position.z, 4);
  EXPECT_EQ(use.Count("ShowStringModels"), 1);
  // These nodes were never put into the actor's queue, so the test frees them, each on its own.
  DestroyQueuedAction(first, true);
  DestroyQueuedAction(second, true);

  // A first end alone stays half laid.
  Hold(a, actortest::NewItem("Wire Mine"));
  a->m_Queue.ExecutePlaceMine({3, 0, 0}, 2, nullptr);
  int halfLaid = 0;
  // The finished mine from above is still in this list with state 3, so only the lone first end is
  // counted.
  for (SafeListIter it(mines); it.Next();)
    if (AsGroundItem(it.As<WorldObject>())->GetItem()->Mine()->State == 1) ++halfLaid;
  EXPECT_EQ(halfLaid, 1);
}

TEST_F(ItemUse, ADisarmedMineGoesToTheCursorOnlyForThePlayersActors) {
  const int raiders = world.AddSide(true, 1);
  for (int side : {0, raiders}) {
    ZMonster* a = Make(side == 0 ? "Hale" : "Raider", side);
    GroundItem* mine = DropItemInto(nullptr, &mines, actortest::NewItem("Mine"), {0.5f, 0, 0}, true);
    ASSERT_NE(mine, nullptr);
    // Fetched before disarming, because the ground object lets go of its item and GetItem returns
    // null afterwards.
    Item* item = mine->GetItem();
    // The recorder lives through both rounds, so the change in the cursor list is compared and not
    // its length.
    const std::size_t cursor = use.onCursor.size();
    a->m_Queue.ExecuteDisarm(mine);
    EXPECT_TRUE(mine->m_Removed);
    EXPECT_EQ(item->Mine()->State, 4);
    EXPECT_EQ(mine->GetItem(), nullptr);
    if (side == 0) {
      EXPECT_EQ(use.onCursor.size(), cursor + 1);
    } else {
      EXPECT_EQ(use.onCursor.size(), cursor);
      EXPECT_EQ(a->BodyInfo.GetItemInHands(), item);
    }
  }
}

TEST_F(ItemUse, ARemoteControllerSetsOffOnlyItsOwnMines) {
  ZMonster* a = Make("Hale");
  Item* detonator = actortest::NewItem("Detonator");
  ASSERT_NE(detonator->Usage(), nullptr);
  // A detonator and its charges are matched by number: its usage GUID against each mine's
  // ControllerID. Here 77 fits the first charge, and 78 keeps the second out.
  detonator->Usage()->GUID = 77;
  GroundItem* own = DropItemInto(nullptr, &mines, actortest::NewItem("Charge"), {1, 0, 0}, true);
  GroundItem* other = DropItemInto(nullptr, &mines, actortest::NewItem("Charge"), {2, 0, 0}, true);
  own->GetItem()->Mine()->ControllerID = 77;
  other->GetItem()->Mine()->ControllerID = 78;
  {
    // The controller asking what a click would do sets nothing off.
    struct Previewing : SenseHooks {
      Previewing() { SetSenseHooks(this); }
      ~Previewing() override { SetSenseHooks(nullptr); }
      bool ControllerPlanning() override { return true; }
    } previewing;
    a->m_Queue.TriggerRemoteMines(detonator);
    EXPECT_TRUE(use.detonated.empty());
  }
  a->m_Queue.TriggerRemoteMines(detonator);
  ASSERT_EQ(use.detonated.size(), 1u);
  EXPECT_EQ(use.detonated[0], own);
  // The detonator was never put into a pocket, so no actor owns it.
  delete detonator;
}

TEST_F(ItemUse, KindsElevenAndTwelveFindTheirMineById) {
  ZMonster* a = Make("Hale");
  GroundItem* mine = DropItemInto(nullptr, &mines, actortest::NewItem("Mine"), {0.5f, 0, 0}, true);
  ASSERT_TRUE(a->m_Queue.QueueDisarm(mine));
  // The disarm node is taken from the end of the queue, as other actions may have been queued
  // ahead of it.
  QueuedAction* node = a->m_Queue.GetLastAction();
  ASSERT_EQ(node->WType, ActionKind::akDisarm);
  EXPECT_EQ(node->Options.Int(), mine->m_Id);
  // Gone meanwhile: the node ends with nothing done.
  DeleteAllObjects(mines);
  // No time is left, so the handler comes to the disarming itself instead of waiting. The node
  // holds an id and not a pointer, so looking for the deleted mine simply finds nothing.
  node->Time = 0;
  EXPECT_TRUE(GetActionKindHandler(ActionKind::akDisarm)(*a, *node, 0, false));
  EXPECT_TRUE(use.onCursor.empty());
}

}  // namespace

namespace {

TEST_F(ItemUse, ArmourIsChangedStanding) {
  ZMonster* a = Make("Hale");
  a->ForcePose(0, 0);
  QueuedAction* n = NewQueuedAction(ActionKind::akInventory);
  n->Options = 9;
  n->Time = n->InitTime = 1;
  // The node has to be in the queue, since the handler puts the pose changes around it there.
  a->m_Queue.Actions = n;
  // False keeps the node: the actor has to stand up first, so a pose goes in ahead of the change
  // and another behind it.
  EXPECT_FALSE(GetActionKindHandler(ActionKind::akInventory)(*a, *n, 0.1f, false));
  EXPECT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akPose, ActionKind::akInventory, ActionKind::akPose}));
  // A change of the pockets of the belt is done where the actor lies.
  FreeActionList(&a->m_Queue.Actions);
  QueuedAction* belt = NewQueuedAction(ActionKind::akInventory);
  belt->Options = 1;
  belt->Time = belt->InitTime = 1;
  a->m_Queue.Actions = belt;
  // The belt change is done in place. The queue still lists its node alone because a direct call
  // does not unlink it.
  EXPECT_TRUE(GetActionKindHandler(ActionKind::akInventory)(*a, *belt, 0.1f, false));
  EXPECT_EQ(QueuedKinds(a), std::vector<ActionKind>{ActionKind::akInventory});
}

}  // namespace

namespace {

TEST_F(ItemUse, AReceivedGrenadeThrowIsCheckedWhole) {
  world.SetNetworkMode(2);
  const MessageSender server{true, -1};
  ZMonster* a = Make("Quist");
  a->m_Position = {5, 0, 5};
  ThrowRecord good;
  good.hand = {5, 1.5f, 5};
  good.target = {5, 0, 15};
  good.id = 900;
  good.velocity = {0, 5, 8};
  struct Case {
    const char* what;
    bool grenade;
    Vec3 hand;
    int id;
    bool cut;
    bool applied;
  };
  // This item is here to supply an id that is already taken.
  GroundItem* lying = DropItemAt(nullptr, actortest::NewItem("Medkit"), {0, 0, 0}, true);
  ASSERT_NE(lying, nullptr);
  // The good throw has to come last. Once it is applied id 900 is in use, and a later row could be
  // refused for that reason instead of its own.
  const Case cases[] = {
      {"nothing in hands", false, good.hand, 900, false, false},
      {"a short message", true, good.hand, 900, true, false},
      {"a hand far from the thrower", true, {5, 1.5f, 9}, 900, false, false},
      {"an id in use", true, good.hand, lying->m_Id, false, false},
      {"a good throw", true, good.hand, 900, false, true},
  };
  for (const Case& c : cases) {
    Hold(a, c.grenade ? actortest::NewItem("Grenade") : nullptr);
    // Every row starts from the good record and spoils one thing, so a refusal has a single cause.
    // The hand at z 9, for example, is 4 away from a thrower at z 5.
    ThrowRecord r = good;
    r.hand = c.hand;
    r.id = c.id;
    std::vector<std::uint8_t> b;
    WriteGrenadeThrowPayload(b, a->GUMID, r);
    // One missing byte at the end is enough to have the whole message refused.
    if (c.cut) b.resize(b.size() - 1);
    const int before = Count(ground);
    EXPECT_EQ(ApplyGrenadeThrowPayload(b.data(), b.size(), server), c.applied) << c.what;
    EXPECT_EQ(Count(ground), before + (c.applied ? 1 : 0)) << c.what;
    if (!c.applied) {
      // After a refused throw the grenade is still in the hands and is freed here; in the row with
      // empty hands this deletes null, which does nothing. An applied throw puts the grenade on
      // the ground, where the fixture deletes it.
      delete a->BodyInfo.GetItemInHands();
      Hold(a, nullptr);
    }
  }
}

}  // namespace

namespace {

TEST_F(ItemUse, AReloadRelocksOnceAndACheckClearsAJamForARound) {
  ZMonster* a = Make("Hale");
  Item* rifle = actortest::NewItem("Rifle");
  Hold(a, rifle);
  QueuedAction* reload = NewQueuedAction(ActionKind::akReload);
  reload->Time = 0;
  // The node stays at time 0 for three frames, and the lock must sound in only one of them. The
  // node therefore has to be kept across the frames and not made anew.
  for (int frame = 0; frame < 3; ++frame) GetActionKindHandler(ActionKind::akReload)(*a, *reload, 0.1f, false);
  EXPECT_EQ(std::count(world.neighbours.sounds.begin(), world.neighbours.sounds.end(), "lock.wav"), 1);
  DestroyQueuedAction(reload, true);

  for (int roll : {0, 1}) {
    // Jammed again for each roll, so that the second result does not depend on the first. A roll
    // of 0 leaves the jam and a roll of 1 clears it.
    rifle->Weapon()->Jammed = true;
    QueuedAction* check = NewQueuedAction(ActionKind::akWeaponCheck);
    check->Options = roll;
    check->Time = 0;
    GetActionKindHandler(ActionKind::akWeaponCheck)(*a, *check, 0.1f, false);
    EXPECT_EQ(rifle->Weapon()->Jammed, roll == 0) << roll;
    DestroyQueuedAction(check, true);
  }
}

}  // namespace

namespace {

// Records camera events in parallel vectors: the same index in posts, others and placed belongs to
// one event. lastPos holds only the latest position that was given.
struct CameraPosts : actortest::RecordingActions {
  std::vector<std::pair<int, ZMonster*>> posts;
  std::vector<ZMonster*> others;
  std::vector<bool> placed;
  Vec3 lastPos;
  int flags = 0;
  void AutoCameraQueueEvent(float, float, int event, ZMonster* watcher, ZMonster* other, float,
                            const Vec3* pos) override {
    posts.push_back({event, watcher});
    others.push_back(other);
    placed.push_back(pos != nullptr);
    // The position is copied because the pointer need not outlive the call.
    if (pos) lastPos = *pos;
  }
  int AutoCameraFlags(int) override { return flags; }
};

struct HardPauses : SenseHooks {
  int asked = 0;
  HardPauses() { SetSenseHooks(this); }
  ~HardPauses() override { SetSenseHooks(nullptr); }
  // Only requests to pause are counted; a release leaves the number as it is.
  void RequestHardPause(bool on) override { asked += on ? 1 : 0; }
};

// Building one inside a test makes it the current item-use hooks in place of the fixture's
// recorder, so calls made during its life are found here and not in use. When it goes, no item-use
// hooks are set.
struct Warnings : RecordingItemUse {
  struct Warning {
    int side, kind;
    float seconds;
  };
  std::vector<Warning> warnings;
  void AddPointWarning(int side, int kind, float seconds, const Vec3&, const Vec3&) override {
    warnings.push_back({side, kind, seconds});
  }
};

TEST_F(ItemUse, ARaidersGrenadeIsShownToTheNearestListener) {
  CameraPosts camera;
  ZMonster* hale = Make("Hale");
  hale->m_Position = {0, 0, 10};
  ZMonster* raider = Make("Raider", world.AddSide(true, 1));
  raider->m_Position = {0, 0, 0};
  // Both actors make the same throw, so the single event expected below can only be due to the
  // side of the thrower.
  for (ZMonster* thrower : {hale, raider}) {
    Hold(thrower, actortest::NewItem("Grenade"));
    thrower->m_Queue.ExecuteGrenadeThrow({0, 0, 11}, {0, 4, 8});
  }
  ASSERT_EQ(camera.posts.size(), 1u) << "only the raider's throw is shown";
  EXPECT_EQ(camera.posts[0].first, 9);
  // The watcher is the player's actor, not the raider who threw.
  EXPECT_EQ(camera.posts[0].second, hale);
  // The camera is sent where the grenade falls, a metre up, not to the thrower.
  EXPECT_EQ(camera.others[0], nullptr);
  ASSERT_TRUE(camera.placed[0]);
  EXPECT_EQ(camera.lastPos, Vec3(0, 1, 11));
}

TEST_F(ItemUse, TheGrenadeCamerasPauseFlagPausesTheGame) {
  CameraPosts camera;
  // With bit 8 in the flags, posting the grenade event must also ask for one hard pause.
  camera.flags = 8;
  HardPauses pauses;
  ZMonster* hale = Make("Hale");
  hale->m_Position = {0, 0, 10};
  ZMonster* raider = Make("Raider", world.AddSide(true, 1));
  Hold(raider, actortest::NewItem("Grenade"));
  raider->m_Queue.ExecuteGrenadeThrow({0, 0, 11}, {0, 4, 8});
  EXPECT_EQ(camera.posts.size(), 1u);
  EXPECT_EQ(pauses.asked, 1);
}

TEST_F(ItemUse, ThrownGrenadesWarnTheComputersActors) {
  Warnings warned;
  ZMonster* hale = Make("Hale");
  const int raiders = world.AddSide(true, 1);
  world.mp.Side(raiders)->m_Player.ai = true;
  ZMonster* raider = Make("Raider", raiders);
  // The raider and the target are both shifted by 20, so the two throws are alike except for the
  // thrower's side.
  raider->m_Position = {20, 0, 0};
  Hold(hale, actortest::NewItem("Grenade"));
  hale->m_Queue.ExecuteGrenadeThrow({0, 0, 11}, {0, 4, 8});
  Hold(raider, actortest::NewItem("Grenade"));
  raider->m_Queue.ExecuteGrenadeThrow({20, 0, 11}, {0, 4, 8});
  ASSERT_EQ(warned.warnings.size(), 2u);
  // Each throw gives one warning that carries the side of its thrower: 0 for the first, the
  // raiders' for the second.
  EXPECT_EQ(warned.warnings[0].side, 0);
  EXPECT_EQ(warned.warnings[0].kind, 1);
  EXPECT_FLOAT_EQ(warned.warnings[0].seconds, 4.0f);
  EXPECT_EQ(warned.warnings[1].side, raiders);
}

TEST_F(ItemUse, ADisarmedTripWireGivesBackItsGrenadeAndItsString) {
  ZMonster* a = Make("Raider", world.AddSide(true, 1));
  Item* wire = actortest::NewItem("Wire Mine");
  Item* grenade = actortest::NewItem("Grenade");
  wire->Mine()->Grenade = grenade;
  GroundItem* mine = DropItemInto(nullptr, &mines, wire, {0.5f, 0, 0}, true);
  ASSERT_NE(mine, nullptr);
  a->m_Queue.ExecuteDisarm(mine);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), grenade) << "the grenade first, into the hands";
  // The item object itself is kept and takes on another definition, so the wire pointer stays
  // valid while Mine() turns null.
  EXPECT_EQ(wire->This->Name, "Wire Kit");
  EXPECT_EQ(wire->Mine(), nullptr);
  // A plain mine has nothing tied and stays a mine.
  Item* land = actortest::NewItem("Mine");
  EXPECT_EQ(UntieStringMine(land), nullptr);
  EXPECT_EQ(land->This->Name, "Mine");
  // Untying returned null and left the item alone, so it still belongs to the test.
  delete land;
}

}  // namespace
