// Orders that use items, on actors with the real queue code: the chains the
// throw builder queues by pose, the grenade's release and scatter, the
// seeded put-down spin, and the refusals of the reload and check builders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/senses/SenseHooks.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "support/QueuedKinds.h"

namespace {

// Gives each test its own object, ground and mine lists, registered as the level's, so that what
// the queue lets go can be counted. The destructor empties the lists and then unregisters them,
// while the world, which is declared before them and outlives them, still exists.
class ItemActions : public ::testing::Test {
 protected:
  ItemActions() { SetLevelObjectLists(&objects, &ground, &mines); }
  ~ItemActions() override {
    DeleteAllObjects(objects);
    DeleteAllObjects(ground);
    DeleteAllObjects(mines);
    SetLevelObjectLists(nullptr, nullptr, nullptr);
  }
  // Adds a pocket set where the world made the actor without one, because Hold writes straight
  // into it.
  ZMonster* Make(const char* name, int side = 0) {
    ZMonster* a = world.Make(name, side);
    if (!a->Inventory) a->Inventory = world.neighbours.CreateDollPocketSet(a);
    return a;
  }
  // Writes the slot directly, past any rule about what fits the hands. An item already there is
  // overwritten, not deleted.
  static void Hold(ZMonster* a, Item* item) { actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = item; }
  int GroundCount() {
    int n = 0;
    for (SafeListIter it(ground); it.Next();) ++n;
    return n;
  }

  actortest::ActorWorld world;
  SafeList objects, ground, mines;
};

// Pose 0 has to change before the throw and change back after it, which gives four nodes; poses 1
// and 2 throw as they are, with a turn and a throw.
TEST_F(ItemActions, ThrowChainsByPose) {
  struct Case {
    int pose;
    std::vector<ActionKind> kinds;
  };
  const Case cases[] = {
      {0, {ActionKind::akPose, ActionKind::akTurn, ActionKind::akThrow, ActionKind::akPose}},
      // The change back to sitting takes no time: the queue drops it.
      {1, {ActionKind::akTurn, ActionKind::akThrow}},
      {2, {ActionKind::akTurn, ActionKind::akThrow}},
  };
  for (const Case& c : cases) {
    ZMonster* a = Make("Hale");
    Hold(a, actortest::NewItem("Grenade"));
    a->ForcePose(c.pose, 0);
    a->m_Queue.QueueThrowAt({6, 0, 0}, false);
    EXPECT_EQ(QueuedKinds(a), c.kinds) << "pose " << c.pose;
    // The throw is not at a fixed place, third in the chain for pose 0 and second for the others,
    // so it is searched for by kind.
    const QueuedAction* t = a->m_Queue.Actions;
    while (t && t->WType != ActionKind::akThrow) t = t->next;
    ASSERT_NE(t, nullptr);
    const auto* v = t->Options.AsRecord<ThrowVector>();
    ASSERT_NE(v, nullptr);
    // The target lies at x = 6, so a throw toward it must have a positive x velocity.
    EXPECT_GT(v->Velocity.x, 0) << "toward the point";
    EXPECT_TRUE(std::isfinite(v->Velocity.y));
    // Both t and v point into this list, so it is freed only after the last check on them.
    FreeActionList(&a->m_Queue.Actions);
  }
}

// With empty hands both builders must leave the queue untouched, without even a turn or a pose
// change in it.
TEST_F(ItemActions, NothingInHandsQueuesNoThrow) {
  ZMonster* a = Make("Hale");
  a->m_Queue.QueueThrowAt({6, 0, 0}, false);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  a->m_Queue.QueueWeaponCheck(false);
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
}

// A launch takes the aim kind the actor's player (or AI) chose: snap fires
// from the hip, flagged on the launch and its aim; a kind no launch knows
// aims.
TEST_F(ItemActions, LaunchTakesTheActorsAimKind) {
  ZMonster* a = Make("Hale");
  Item* rifle = actortest::NewItem("Rifle");
  ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("GL"), 0));
  Hold(a, rifle);
  // Kinds 1 to 3 are kept as chosen, while 0 and 9 lie outside that range and become 3. Only kind
  // 1 counts as snap.
  struct Case {
    int chosen;
    int aimKind;
    bool snap;
  } const cases[] = {{1, 1, true}, {2, 2, false}, {3, 3, false}, {0, 3, false}, {9, 3, false}};
  for (const Case& c : cases) {
    // Emptied before each case, so that the search below finds only the nodes of this launch.
    a->m_Queue.ClearActions(true);
    a->m_Aim.CursorAimingType = WeaponAim(c.chosen);
    Vec3 point{0, 0, 30};
    a->m_Queue.QueueLaunch(point, false);
    const QueuedAction *launch = nullptr, *aim = nullptr;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
      if (n->WType == ActionKind::akLaunch) launch = n;
      if (n->WType == ActionKind::akAim) aim = n;
    }
    ASSERT_NE(launch, nullptr) << c.chosen;
    ASSERT_NE(aim, nullptr) << c.chosen;
    const auto* order = launch->Options.AsRecord<LaunchOrder>();
    ASSERT_NE(order, nullptr);
    // Snap shows twice on the launch node: kind 1 gives Ricochet 1 in the order and 0x10000 in
    // Options1, and the other kinds give 0 in both.
    EXPECT_EQ(order->Ricochet, c.snap ? 1 : 0) << c.chosen;
    EXPECT_EQ(launch->Options1.Int(), c.snap ? 0x10000 : 0) << c.chosen;
    ASSERT_NE(aim->Options.AsRecord<AimOrder>(), nullptr);
    EXPECT_EQ(aim->Options.AsRecord<AimOrder>()->AimKind, WeaponAim(c.aimKind)) << c.chosen;
  }
}

// A launched round flies under full gravity; a rocket (wave ammunition)
// under a tenth of it.
TEST_F(ItemActions, ARocketFliesNearlyFlat) {
  ItemDef* he = FindItemDef("HE");
  ASSERT_NE(he, nullptr);
  ASSERT_NE(he->Grenade(), nullptr);
  // The definition is shared by the rounds made from it, so the type is changed there and not on
  // one item. The first value is kept to be put back after the loop.
  auto* grenade = const_cast<GrenadeInfo*>(he->Grenade());
  const int type = grenade->GrenadeType;
  struct Case {
    int grenadeType;
    float gravity;
  } const cases[] = {{type, 1.0f}, {gtRPG, 0.1f}};
  for (const Case& c : cases) {
    grenade->GrenadeType = c.grenadeType;
    ZMonster* a = Make("Hale");
    Item* rifle = actortest::NewItem("Rifle");
    ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("GL"), 0));
    Item* round = actortest::NewItem("HE");
    round->SetRounds(1);
    // The launcher is an addon of the rifle, and the round to fire is whatever its Loaded points
    // to.
    rifle->FindAddon(apILauncher)->Addon()->Loaded = round;
    Hold(a, rifle);
    LaunchOrder order;
    order.Angle = 0.2f;
    // The round from the first case still lies in the list during the second, so the count is
    // compared with the one before the launch.
    const int before = GroundCount();
    EXPECT_TRUE(a->m_Queue.ExecuteLaunch({0, 0, 30}, &order)) << "type " << c.grenadeType;
    ASSERT_EQ(GroundCount(), before + 1) << "type " << c.grenadeType;
    WorldObject* flying = nullptr;
    // Ends on the last entry, which is the new round only because new objects are added at the end
    // of the list.
    for (SafeListIter it(ground); it.Next();) flying = it.As<WorldObject>();
    ASSERT_NE(flying, nullptr);
    EXPECT_FLOAT_EQ(flying->m_GravityScale, c.gravity) << "type " << c.grenadeType;
  }
  grenade->GrenadeType = type;
}

// The round shown in the launcher leaves from where it is shown and turned
// as it is shown there, whatever the model's scale.
TEST_F(ItemActions, ALaunchedRoundLeavesAsTheRoundShownInTheLauncher) {
  for (float scale : {1.0f, 2.0f}) {
    ZMonster* a = Make("Hale");
    a->m_Angles = {0, 0.3f, 0};
    Item* rifle = actortest::NewItem("Rifle");
    ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("GL"), 0));
    Item* round = actortest::NewItem("HE");
    round->SetRounds(1);
    // The shown model hangs on the grenade state, so a round without one gets it here.
    if (!round->Grenade) round->Grenade = std::make_unique<GrenadeState>();
    Matrix4 turned;
    MatrixRotationY(turned, 1.1f);
    Vec3 want;
    // The expected angles come from the pure rotation, before any scale is applied.
    MatrixToEuler(turned, want);
    Matrix4 placed = turned;
    // Only the three rotation rows are scaled. At scale 2 they have length 2, and the launch must
    // take that out again to arrive at the same angles; the position in row 3 is set afterwards
    // and stays as written.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) placed.m[row][col] *= scale;
    placed.m[3][0] = 1.0f;
    placed.m[3][1] = 1.5f;
    placed.m[3][2] = 2.0f;
    auto* shown = new ModelRef;
    // No file has this name, yet the reference must still offer a model, because all the launch
    // needs from it is the world matrix set below.
    shown->Load("launcher round that no pack has", 0, 0, true, false);
    ASSERT_NE(shown->Model(), nullptr);
    shown->Model()->SetWorldMatrix(&placed);
    round->Grenade->Model = shown;
    rifle->FindAddon(apILauncher)->Addon()->Loaded = round;
    Hold(a, rifle);
    LaunchOrder order;
    order.Angle = 0.2f;
    const int before = GroundCount();
    EXPECT_TRUE(a->m_Queue.ExecuteLaunch({0, 0, 30}, &order));
    ASSERT_EQ(GroundCount(), before + 1);
    WorldObject* flying = nullptr;
    for (SafeListIter it(ground); it.Next();) flying = it.As<WorldObject>();
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(round->Grenade->Model, nullptr) << "the shown round is let go";
    EXPECT_NEAR(flying->m_Angles.x, want.x, 1e-4f) << "scale " << scale;
    EXPECT_NEAR(flying->m_Angles.y, want.y, 1e-4f) << "scale " << scale;
    EXPECT_NEAR(flying->m_Angles.z, want.z, 1e-4f) << "scale " << scale;
    // The same point is expected at both scales, so a scale that leaked into the position would
    // show at 2.
    EXPECT_NEAR(Vec3Distance(flying->m_Position, Vec3(1.0f, 1.5f, 2.0f)), 0, 1e-3f) << "scale " << scale;
  }
}

// A put-down queued before its item was known takes the item in use when
// it runs; one that has let its item go takes nothing more.
TEST_F(ItemActions, APutDownWithoutItsItemTakesThePendingOne) {
  // With -1 in the order and the kit pending, the order takes 4242. Without a pending item it
  // stays -1, and an order marked as released or already naming item 77 keeps its value even
  // though the kit is pending.
  struct Case {
    std::int32_t itemId;  // in the order when it runs
    bool pending;         // an item is in use
    bool takes;
  } cases[] = {{-1, true, true}, {-1, false, false}, {kPutDownReleased, true, false}, {77, true, false}};
  for (const Case& c : cases) {
    ZMonster* a = Make("Hale");
    Item* kit = actortest::NewItem("Medkit");
    kit->m_Id = 4242;
    a->m_Queue.SetPendingUse(c.pending ? kit : nullptr, nullptr);
    // The node is built by hand because the case needs an order whose item is not yet known.
    // Options takes the payload over, while the plain pointer is kept to read it back.
    QueuedAction* n = NewQueuedAction(ActionKind::akPutDown);
    auto* order = NewPayload<PutDownOrder>();
    ASSERT_TRUE(n && order);
    order->ItemId = c.itemId;
    n->Options = OwnedWord(order);
    // A step of 0.01 against a time of 1.0 leaves the node far from finished, so the order can
    // still be read after the dispatch.
    n->Time = n->InitTime = 1.0f;
    n->Origin = n->Destination = a->m_Position;
    a->m_Queue.Actions = n;
    DispatchHeadAction(*a, 0.01f, false);
    EXPECT_EQ(order->ItemId, c.takes ? 4242 : c.itemId) << "id " << c.itemId << (c.pending ? " with" : " without");
    EXPECT_EQ(order->ArmedId, -1) << "a medkit is never armed";
    // The queue and the pending use let go of the kit before it is deleted, so neither is left
    // pointing at it.
    a->m_Queue.ClearActions(true);
    a->m_Queue.SetPendingUse(nullptr, nullptr);
    delete kit;
  }
}

TEST_F(ItemActions, AReleasedGrenadeFliesOnceFromTheHand) {
  ZMonster* a = Make("Hale");
  Item* grenade = actortest::NewItem("Grenade");
  Hold(a, grenade);
  // The first vector is the target and the second the velocity; the z speed of 8 is looked for
  // again on the flying object.
  a->m_Queue.ExecuteGrenadeThrow({0, 0, 10}, {0, 4, 8});
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  ASSERT_EQ(GroundCount(), 1);
  // The dispatcher calls again in the rest of the node: nothing more flies.
  a->m_Queue.ExecuteGrenadeThrow({0, 0, 10}, {0, 4, 8});
  EXPECT_EQ(GroundCount(), 1);
  SafeListIter it(ground);
  ASSERT_TRUE(it.Next());
  WorldObject* o = it.As<WorldObject>();
  EXPECT_NEAR(o->m_Velocity.z, 8, 0.5f);
  EXPECT_TRUE(std::isfinite(o->m_SpinAxis.x));
}

// The miss is measured as a share of the horizontal distance from hand to target: at most 0.05 of
// it at skill 100 and 0.25 at skill 0. Over a thousand seeds the worst miss must stay under that
// share and also come near it, so scatter that is too small fails as well. For skill 0 the worst
// must lie between 0.225 and 0.26.
TEST_F(ItemActions, GrenadeScatterStaysWithinTheSkillsShare) {
  ZMonster* a = Make("Hale");
  Item* grenade = actortest::NewItem("Grenade");
  Hold(a, grenade);
  for (int thr : {100, 0}) {
    a->SkillInfo.Set(skThrowing, thr);
    const float share = thr == 100 ? 0.05f : 0.25f;
    float most = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
      SeedRandom(seed);
      // Set again for each seed, so that a throw which changed the skill could not affect the next
      // one.
      a->SkillInfo.Set(skThrowing, thr);
      ThrowRecord r;
      ASSERT_TRUE(a->m_Queue.PrepareGrenadeThrow(r, {0, 0, 20}, {0, 5, 10}));
      // Measured from the hand position in the record, which is known only once the throw has been
      // prepared.
      const float d = std::hypot(20.0f - r.hand.z, r.hand.x);
      most = std::fmax(most, std::hypot(r.target.x, r.target.z - 20) / d);
    }
    EXPECT_LE(most, share + 0.01f) << thr;
    EXPECT_GT(most, share * 0.9f) << thr;
  }
}

// Two separate rifles are put down with the same stamp. Their spins must match exactly, and the
// shared random state must be the same after the release as before it.
TEST_F(ItemActions, PutDownSpinIsTheSameFromOneStampAndLeavesTheStream) {
  ZMonster* a = Make("Hale");
  float spins[2];
  for (float& spin : spins) {
    Item* rifle = actortest::NewItem("Rifle");
    Hold(a, rifle);
    PutDownOrder order;
    // The order names its item by id, so it has to carry the id of the rifle now in the hands.
    order.ItemId = rifle->m_Id;
    order.Point = {0, 2, 3};
    order.Stamp = 1234;
    SeedRandom(77);
    const std::uint32_t before = RandomState();
    WorldObject* o = a->m_Queue.ReleaseItem({0, 0, 3}, order);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(RandomState(), before) << "the put-down draws in its own guard";
    EXPECT_EQ(order.ItemId, kPutDownReleased) << "let go once";
    EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
    spin = o->m_SpinRate;
  }
  EXPECT_EQ(spins[0], spins[1]);
}

// Planning already in hard pause, on a copy of the doll made as the
// inventory makes it: copies of the items under the same ids.
struct PlanningSenses : SenseHooks {
  // Must be set before planning starts, since the cloning below dereferences it.
  actortest::RecordingNeighbours* owner = nullptr;
  int PauseFlags() override { return 2; }
  PocketSet* ClonePocketSet(PocketSet* s) override { return actortest::CopyPocketSet(*owner, s); }
};

// The queue run to its end, each node at once.
void CarryOut(ZMonster& a) {
  // The limit of 100 turns ends the loop if a node keeps putting new ones in front of itself.
  for (int guard = 0; a.m_Queue.Actions && guard < 100; ++guard) {
    QueuedAction* head = a.m_Queue.Actions;
    head->Time = 0;
    DispatchHeadAction(a, 0, true);
    // Popped only when the dispatch left the node in place. If it has already gone, the head is
    // the next order, and popping that would skip it without running it.
    if (a.m_Queue.Actions == head) a.m_Queue.PopAction();
  }
}

// A throw or put-down planned on the copy of the pockets is carried out
// after the copy is gone: with the real item of the same id, or, when that
// item has left the hands, not at all.
TEST_F(ItemActions, PlannedThrowAndPutDownNameTheirItemById) {
  struct Case {
    const char* name;
    bool toss;  // a put-down, else a throw
    bool gone;  // the planned item is gone before the plan runs
  };
  // Both kinds of order run twice, once with the planned item still held and once with it
  // replaced.
  for (const Case& c : {Case{"Throw", false, false}, Case{"ThrowGone", false, true}, Case{"Put", true, false},
                        Case{"PutGone", true, true}}) {
    SCOPED_TRACE(c.name);
    const char* kind = c.toss ? "Rifle" : "Grenade";
    ZMonster* a = Make(c.name);
    Item* real = actortest::NewItem(kind);
    Hold(a, real);
    // Lives for one case only, so the hooks are taken off again further down, before it goes out
    // of scope.
    PlanningSenses senses;
    senses.owner = &world.neighbours;
    SetSenseHooks(&senses);
    ASSERT_EQ(a->m_Queue.RequestOrderPlanning(), 1);
    // From here until planning ends, the hands hold the copy and a search by id finds the copy,
    // not the real item.
    Item* copy = a->BodyInfo.GetItemInHands();
    ASSERT_NE(copy, real);
    EXPECT_EQ(copy->m_Id, real->m_Id);
    EXPECT_EQ(FindItemById(real->m_Id), copy);
    if (c.toss) {
      a->m_Queue.QueuePutItem(copy, {0, 0, 3}, false, false);
    } else {
      a->m_Queue.QueueThrowAt({6, 0, 0}, false);
    }
    // Carries the orders out on the copied pockets, so the copy leaves the hands and an object
    // appears on the ground for the time being.
    RehearseOrders(*a);
    EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr) << "the rehearsal let the copy go";
    EXPECT_EQ(GroundCount(), 1);
    // Ends the rehearsal: the real pockets and the earlier ground list are back, and the planned
    // nodes are handed over to be queued later.
    QueuedAction* planned = a->m_Queue.EndOrderPlanning();
    SetSenseHooks(nullptr);
    EXPECT_EQ(GroundCount(), 0) << "the rehearsal's object went with the snapshot";
    ASSERT_EQ(a->BodyInfo.GetItemInHands(), real);
    EXPECT_EQ(FindItemById(real->m_Id), real);

    Item* other = nullptr;
    if (c.gone) {
      // Taken out of the hands before it is deleted, so the pocket does not keep a dead pointer.
      // The replacement is of the same kind, which leaves the id as the difference that must stop
      // the order.
      a->BodyInfo.RemoveItem(real);
      delete real;
      other = actortest::NewItem(kind);
      Hold(a, other);
    }
    a->m_Queue.Actions = planned;
    CarryOut(*a);
    EXPECT_EQ(a->m_Queue.Actions, nullptr);
    if (c.gone) {
      EXPECT_EQ(GroundCount(), 0);
      EXPECT_EQ(a->BodyInfo.GetItemInHands(), other) << "another item is not the planned one";
    } else {
      ASSERT_EQ(GroundCount(), 1);
      // The object on the ground must hold the very item that was in the hands, not another copy
      // with its id.
      for (SafeListIter it(ground); it.Next();) EXPECT_EQ(AsGroundItem(it.As<WorldObject>())->GetItem(), real);
      EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
    }
    // The counts above are absolute, so each case has to start with an empty ground.
    DeleteAllObjects(ground);
  }
}

// The trade screen gives no node at all. On the main screen the call with true returns one, with
// Options at 1 and Deletable at 0.
TEST_F(ItemActions, ReloadIsRefusedOnTheTradeScreen) {
  ZMonster* a = Make("Hale");
  world.neighbours.hudState = ScreenId::Trade;
  EXPECT_EQ(a->m_Queue.QueueReload(false, false), nullptr);
  world.neighbours.hudState = ScreenId::MainHud;
  QueuedAction* n = a->m_Queue.QueueReload(false, true);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Options.Int(), 1);
  EXPECT_EQ(n->Deletable, 0);
}

// Reading is where a record is judged: writing accepts the bad values, and Read must then return
// false for a buffer one byte short, for a velocity of 400 and for a spin that is not a number.
TEST_F(ItemActions, ThrowRecordRoundTripsAndRefusesNonsense) {
  ThrowRecord r;
  r.hand = {1, 2, 3};
  r.target = {4, 5, 6};
  r.id = 17;
  r.spin = 7.5f;
  r.velocity = {1, 8, 2};
  std::vector<std::uint8_t> bytes;
  r.Write(bytes);
  ASSERT_EQ(bytes.size(), ThrowRecord::kWireSize);
  ThrowRecord back;
  ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(back.id, 17);
  EXPECT_EQ(back.velocity.y, 8);
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size() - 1));
  ThrowRecord fast = r;
  fast.velocity = {400, 0, 0};
  // Emptied so that the buffer holds this record alone and its size is right, which leaves the
  // velocity as the reason for the refusal.
  bytes.clear();
  fast.Write(bytes);
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size()));
  ThrowRecord bad = r;
  bad.spin = NAN;
  bytes.clear();
  bad.Write(bytes);
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size()));
}

}  // namespace
