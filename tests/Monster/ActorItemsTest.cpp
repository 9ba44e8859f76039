// Items between actors and the world: throws and drops, scripted gifts,
// throwing knives at their angles, stuck knives and their wounds, the nearest
// live explosive, traps, pose tests, the look-around, and the messages peers
// send about all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/GroundItemTestHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"
#include "support/TestSupport.h"

namespace {

using actortest::AsFakeSet;
using actortest::NewItem;

// The neighbours that are still seams: what the network is told.
struct Neighbours : actortest::RecordingNeighbours {
  // Filled together with throwPlaces, one entry in both lists for a call of SendThrow. An entry of
  // throwPlaces without a value means that the throw named no place.
  std::vector<ZMonster*> throwsSent;
  std::vector<std::optional<ItemPlace>> throwPlaces;
  std::vector<std::pair<Item*, int>> gifts;
  std::vector<KnifeHitRecord> knivesSent;
  void SendThrow(ZMonster* a, WorldObject*, const ItemPlace* place, bool) override {
    throwsSent.push_back(a);
    // The place is copied out of the pointer, so a test can still read it long after the sender's
    // own record has gone.
    throwPlaces.push_back(place ? std::optional<ItemPlace>(*place) : std::nullopt);
  }
  // Two kinds of news end in this list. A scripted gift is recorded with the id -1, while an item
  // let go to the ground is recorded with the id of its new ground object, so the tests tell them
  // apart by the second value.
  void SendGiveItem(ZMonster*, Item* i, int id) override { gifts.push_back({i, id}); }
  std::vector<std::pair<Item*, bool>> uses;
  void SendItemUse(ZMonster*, Item* i, bool toAll) override { uses.push_back({i, toAll}); }
  // The hook hands the record over untyped. The cast holds as long as the sender passes a
  // KnifeHitRecord, and the copy keeps its values for the checks that follow the call.
  void SendKnifeHit(ZMonster*, const void* r) override { knivesSent.push_back(*static_cast<const KnifeHitRecord*>(r)); }
  // A new item's form here: its definition's name and a zero.
  Item* ReadItemForm(const std::uint8_t* d, std::size_t n, std::size_t* used) override {
    // The search for the zero stays within the n bytes received. It has to come before the lookup,
    // because FindItemDef takes the bytes as a string and a name without its zero would be read
    // past the end.
    const void* end = std::memchr(d, 0, n);
    const char* name = reinterpret_cast<const char*>(d);
    if (!end || !FindItemDef(name)) return nullptr;
    *used = std::size_t(static_cast<const std::uint8_t*>(end) - d) + 1;
    // The count set above covers the name and its zero, so "Stim" uses 5 bytes. A caller that was
    // given 6 can tell that one byte was left over and refuse the message. The new item belongs to
    // the caller.
    return NewItem(name);
  }
  // Worn armour (pockets 1 and 7) stays.
  bool StaysOnFallenBody(PocketSet* s, const Item* i) override {
    // Reading a pocket by index adds an empty entry for a number the map did not hold. The test
    // for a null item comes first, as otherwise a null would match such an empty pocket and count
    // as worn.
    auto& p = AsFakeSet(s)->pockets;
    return i && (p[kHeadArmourPocket] == i || p[kBodyArmourPocket] == i);
  }
};

// The explosives' hooks, recorded.
struct ExplosiveCalls : actortest::RecordingActions {
  // The second value is the side the watch was asked for, the first the object watched. Nothing
  // here owns the objects, they stay with the test.
  std::vector<std::pair<WorldObject*, int>> watched;
  std::vector<std::pair<Item*, ZMonster*>> armed;
  void TripWireAddWatched(WorldObject* w, ZMonster*, int side) override { watched.push_back({w, side}); }
  void ArmExplosive(Item* i, ZMonster* owner) override { armed.push_back({i, owner}); }
};

// The impacts the combat code took: each leaves a wound of kind 11 that
// names its attacker.
std::vector<const Wound*> Impacts(const ZMonster* a) {
  // The pointers lead into the actor's own wound list, so they are good only while those wounds
  // exist. Wounds of other kinds are passed over, which lets a test add its own wound without
  // disturbing the count.
  std::vector<const Wound*> found;
  for (const Wound* w = a->BodyInfo.wounds; w; w = w->next)
    if (w->damageKind == hkImpact) found.push_back(w);
  return found;
}

// An impact at speed s carries (0.6 .. 1) x s x s x 0.6 of energy.
void ExpectImpactEnergy(const HitTrace& trace, float speed, const char* what) {
  // The lower bound is 0.6 x 0.6 = 0.36 and the upper one 1 x 0.6 = 0.6, both times the speed
  // squared, with a thousandth of slack for rounding. At speed 6 the energy must lie between 12.96
  // and 21.6.
  EXPECT_GE(trace.a, 0.36f * speed * speed * 0.999f) << what;
  EXPECT_LE(trace.a, 0.6f * speed * speed * 1.001f) << what;
}

// A world with the level's ground items. The fakes above outlive the actor
// world, so the actors are released while they are still installed. The
// knives are bayonets whose box model has its "CENTER" at its origin,
// pointing along -x.
struct ItemWorld {
  ItemWorld() {
    // The actor world is a member and so was built before this body, and its own recording fakes
    // installed themselves then. The tests read w.neighbours and w.actions, so these have to be
    // put in last. Without these lines the calls would be recorded in the world's fakes and the
    // lists here would stay empty.
    SetActorHooks(&neighbours);
    SetRecorderStateSource(&neighbours);  // the world's own came later
    SetActionHooks(&actions);
    SetItemHooks(&itemHooks);
    SetLevelObjectLists(&objects, &ground, &mines);
    SetHitTrace(&trace);
    // A box 0.3 long in x, written here and not earlier because the actor world, with the
    // temporary folder it brings, exists by now. The .inf file beside it names the one bone
    // "CENTER" with an identity matrix, which gives the blade its direction.
    objtest::WriteBoxModel("Items\\Bayonet.act", {-0.15f, -0.02f, -0.02f}, {0.15f, 0.02f, 0.02f});
    sqtest::WriteFile("Actors/Items/Bayonet.act.inf", "TotalSceneBones 1 \"CENTER\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    // The rifle's box is 1 long in z and 0.1 thick. It is the model that the drop test hangs in
    // the right hand.
    objtest::WriteBoxModel("Items\\Rifle.act", {-0.05f, -0.05f, -0.5f}, {0.05f, 0.05f, 0.5f});
  }
  // This body runs before the destructors of the members, so the ground objects go while the lists
  // are still registered and the fakes still installed. The members follow in reverse order, the
  // actor world first. Items given to the cursor fake are held there as plain pointers and are
  // freed here, then forgotten.
  ~ItemWorld() {
    DeleteAllObjects(objects);
    DeleteAllObjects(ground);
    DeleteAllObjects(mines);
    for (Item* i : neighbours.dropped) delete i;
    neighbours.dropped.clear();
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    SetItemHooks(nullptr);
    SetHitTrace(nullptr);
  }
  // Gives the actor a fake doll if it came without one. The set belongs to neighbours.sets, and
  // the helpers below cast Inventory straight to FakePocketSet, so an actor with another kind of
  // pocket set must not be used with them.
  ZMonster* Make(const char* name, int side = 0) {
    ZMonster* a = world.Make(name, side);
    if (!a->Inventory) a->Inventory = neighbours.CreateDollPocketSet(a);
    return a;
  }
  // Writes the pocket directly, past the rules of PlaceInPocket, and does not free what was there.
  // A test that swaps items has to delete the old one first or have another owner for it.
  void Hold(ZMonster* a, Item* item) { AsFakeSet(a->Inventory)->pockets[kHandsPocket] = item; }
  // A bayonet lying at the point.
  GroundItem* Knife(const Vec3& at, ZMonster* thrower = nullptr) {
    // The thrower may be null, for a knife that simply lies there. The ground object takes over
    // the new item and goes into the ground list, from which the world's destructor frees it.
    GroundItem* knife = DropItemAt(thrower, NewItem("Bayonet"), at, true);
    knife->UncollidableActor = thrower;
    return knife;
  }
  // Where a ray from `from` along `dir` meets the actor's posed body.
  Vec3 Surface(ZMonster* a, const Vec3& from, const Vec3& dir) {
    // EXPECT_TRUE marks a miss as a failure but does not stop the test, so a point is returned in
    // that case as well. The callers pass a direction of length 1, which makes d the distance
    // along the ray.
    float d = -1;
    EXPECT_TRUE(RayHitsModel(a->m_Model, from, dir, &d)) << "no body on the ray";
    return from + dir * d;
  }

  Neighbours neighbours;
  ExplosiveCalls actions;
  objtest::GroundItemHooks itemHooks;
  HitTrace trace;  // the last hit the combat code took
  // Declared before the actor world, so the lists are still there when the world goes and its
  // actors are released.
  SafeList objects, ground, mines;
  actortest::ActorWorld world;
};

// A row expects an object unless the machine is a client or plays a recording back. The throw is
// reported only where an object was made and somebody has to hear of it, which is while recording
// or as a multiplayer server. A plain local game makes the object and tells nobody.
TEST(ActorItems, ThrowOutCreatesAGroundItemOnlyWhereTheWorldIsKept) {
  struct Case {
    const char* what;
    int networkMode;  // 0 none, 2 client, 3 server
    int recorder;
    bool multiplayer;
    bool created, sent;
  };
  const Case cases[] = {
      {"a local game", 0, 0, false, true, false},       {"while recording", 0, 1, false, true, true},
      {"a multiplayer server", 3, 0, true, true, true}, {"a network client", 2, 0, true, false, false},
      {"during playback", 0, 2, false, false, false},
  };
  for (const Case& c : cases) {
    ItemWorld w;
    // Mode 0 attaches no transport at all and leaves the manager as it was made, which is the
    // local game.
    if (c.networkMode) w.world.SetNetworkMode(c.networkMode);
    w.neighbours.recorder = c.recorder;
    // Set after the world is made, since the recording fakes hold a GameTypeScope that starts on
    // the campaign and would otherwise override the row's choice.
    SetGameType(c.multiplayer ? GameKind::Multiplayer : GameKind::Campaign);
    ZMonster* a = w.Make("Brandt");
    a->m_Position = {2, 0, 5};
    a->SetAngles(0, 1.0f, 0);
    Item* tape = NewItem("Tape");  // 150 units
    // Looked up before the throw, because making the object uses the number up. The multiplayer
    // server's row compares it with the id of the object below.
    const int nextId = PeekNextGroundObjectId();
    WorldObject* o = a->m_Carried.ThrowItemOut(tape, nullptr, nullptr);
    ASSERT_EQ(o != nullptr, c.created) << c.what;
    EXPECT_EQ(int(w.neighbours.throwsSent.size()), c.sent ? 1 : 0) << c.what;
    // A refused throw leaves the item with the caller, so the tape is deleted here. In the other
    // rows the ground object owns it and the world's destructor frees both.
    if (!o) {
      EXPECT_EQ(w.ground.Count(), 0) << c.what;
      delete tape;
      continue;
    }
    EXPECT_TRUE(w.ground.Contains(o)) << c.what;
    EXPECT_EQ(AsGroundItem(o)->GetItem(), tape) << c.what;
    EXPECT_EQ(AsGroundItem(o)->TakeFromGround, 1) << c.what;
    // From the box centre, tossed forward-ish at 4.2..5.4, spinning about a
    // level axis across the flight, light as the item.
    Vec3 bmin, bmax;
    // The actor has not moved since the throw, so its box still gives the point the item started
    // from.
    a->GetBounds(bmin, bmax);
    EXPECT_NEAR(Vec3Distance(o->m_Position, (bmin + bmax) * 0.5f), 0, 1e-4f) << c.what;
    const float speed = Vec3Length(o->m_Velocity);
    EXPECT_GE(speed, 4.2f - 1e-4f) << c.what;
    EXPECT_LE(speed, 5.4f + 1e-4f) << c.what;
    // A dot product of 0 puts the spin axis at a right angle to the flight, and a y of 0 keeps it
    // level. Both are needed, as an upright axis could also be at a right angle to a level flight.
    EXPECT_NEAR(Dot(o->m_SpinAxis, o->m_Velocity), 0, 1e-4f) << c.what;
    EXPECT_EQ(o->m_SpinAxis.y, 0) << c.what;
    // The mass is a thousandth of the item's weight: 150 units make 0.15.
    EXPECT_FLOAT_EQ(o->m_Mass, 0.15f) << c.what;
    EXPECT_TRUE(o->m_PhysicsActive) << c.what;
    EXPECT_EQ(o->UncollidableActor, a) << c.what;
    if (c.sent && c.multiplayer) {
      EXPECT_EQ(o->m_Id, nextId) << c.what;
    }
  }
}

TEST(ActorItems, DropFromHandsLeavesFromTheHandAndEmptiesIt) {
  ItemWorld w;
  ZMonster* a = w.Make("Venn");
  // Asked before anything is held: the answer is null and nothing is created, so the count of
  // objects later starts from none.
  EXPECT_EQ(a->m_Carried.DropItemFromHands(nullptr), nullptr) << "empty hands";
  Item* rifle = NewItem("Rifle");
  w.Hold(a, rifle);
  a->m_Position = {1, 0, 1};
  // The position was written straight into the actor, so its transform has to be brought up to
  // date before the hand's matrix is worked out from it.
  a->UpdateTransform(true);
  // The rifle's model in the right hand.
  auto* hand = new ModelRef;
  hand->Load("Items\\Rifle.act", 1, 0, false, false);
  ASSERT_TRUE(a->BodyModel()->Attach(hand->Model(), a->BodyModel()->Point(kPointRightHand)));
  // The order matters: the body's bones first, then the attached rifle, whose matrix is built from
  // the hand's. The other way round the rifle would still stand where the bones were before.
  a->BodyModel()->UpdateBoneMatrices();
  hand->Model()->UpdateAttachment(true);
  a->InHandsModel = hand;
  // Copied by value before the drop, since InHandsModel is null afterwards and the model is not to
  // be read again.
  const Matrix4 inHand = *hand->Model()->worldMatrix;
  // Only a velocity is filled in. The object is expected to fly with it but to start at the hand,
  // so the start left in the record does not move it.
  LaunchRecord given;
  given.velocity = {0, 0, 2};
  WorldObject* o = a->m_Carried.DropItemFromHands(&given);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  EXPECT_EQ(a->InHandsModel, nullptr);
  // It leaves from where the hand held it.
  EXPECT_NEAR(Vec3Distance(o->m_Position, {inHand.m[3][0], inHand.m[3][1], inHand.m[3][2]}), 0, 1e-3f);
  // The actor's feet are at height 0. A hand matrix that was never updated could agree with the
  // drop point above and still lie on the floor, and this line catches that.
  EXPECT_GT(o->m_Position.y, 0.5f);
  EXPECT_NEAR(Vec3Distance(o->m_Velocity, given.velocity), 0, 1e-6f);
  EXPECT_EQ(AsGroundItem(o)->GetItem(), rifle);

  // A client only asks: the request takes the item over.
  Item* tape = NewItem("Tape");
  w.Hold(a, tape);
  w.world.SetNetworkMode(2);
  // On a client the direct drop returns null and leaves the tape where it is. DropHandsItem below
  // is the path that works there: it empties the hands and sends one request.
  EXPECT_EQ(a->m_Carried.DropItemFromHands(nullptr), nullptr);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), tape) << "a client's drop goes through the server";
  a->m_Carried.DropHandsItem();
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  // The fake has no SendDropFromHands of its own. The call is seen because the hook's base version
  // reports its name through Called, which Count then looks up.
  EXPECT_EQ(w.neighbours.Count("SendDropFromHands"), 1);
}

TEST(ActorItems, GiveNewItemForcesAKnownDefinitionIntoTheHands) {
  ItemWorld w;
  ZMonster* a = w.Make("Lorne");
  // An unknown name and a null name are both refused before anything changes: no message, and the
  // item in use stays null.
  EXPECT_EQ(a->m_Carried.GiveNewItem("NoSuchThing"), nullptr);
  EXPECT_EQ(a->m_Carried.GiveNewItem(nullptr), nullptr);
  EXPECT_TRUE(w.neighbours.gifts.empty());
  EXPECT_EQ(a->m_Queue.ItemUse, nullptr);
  Item* knife = a->m_Carried.GiveNewItem("Bayonet");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(knife->This->Name, "Bayonet");
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), knife);
  // The gift goes into the hands and also becomes the queue's item in use, so the two pointers
  // have to name the same item.
  EXPECT_EQ(a->m_Queue.ItemUse, knife);
  EXPECT_TRUE(w.neighbours.gifts.empty()) << "a game of one tells nobody";
  // A network game tells player 0.
  SetGameType(GameKind::Multiplayer);
  Item* second = a->m_Carried.GiveNewItem("Bayonet");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(w.neighbours.gifts.size(), 1u);
  // The pair holds the new item and -1, as a gift is not a ground object and has no id to tell.
  EXPECT_EQ(w.neighbours.gifts[0], std::make_pair(second, -1));
  // Without pockets the gift has nowhere to go: destroyed, nothing sent.
  ZMonster* bare = w.Make("Raider", 1);
  // The set is kept aside and put back at the end, so the actor is released with the pockets it
  // was made with.
  PocketSet* pockets = bare->Inventory;
  bare->Inventory = nullptr;
  EXPECT_EQ(bare->m_Carried.GiveNewItem("Bayonet"), nullptr);
  EXPECT_EQ(w.neighbours.gifts.size(), 1u);
  bare->Inventory = pockets;
}

// The outcome does not simply follow the angle: 30 degrees sticks, 45 hits without sticking, 60
// misses, and 120 hits again without sticking. The return value alone cannot tell a stuck knife
// from a miss, as both give false, so the knife count and the ground list are checked beside it.
TEST(ActorItems, KnifeAnglesDecideBetweenStickingHittingAndMissing) {
  struct Case {
    float degrees;
    bool result;  // true: a hit that does not stick
    bool stuck;
  };
  const Case cases[] = {{30, false, true}, {45, true, false}, {60, false, false}, {120, true, false}};
  for (const Case& c : cases) {
    ItemWorld w;
    w.neighbours.recorder = 1;  // recorded hits go out
    ZMonster* thrower = w.Make("Quist");
    ZMonster* target = w.Make("Raider", 1);
    // The knife points along -x at the chest, a centimetre from the body.
    const Vec3 surface = w.Surface(target, {2, 1.3f, 0}, {-1, 0, 0});
    // The knife lies 0.01 outside the surface, near enough to count as touching, and far enough
    // for the check of the recorded point below to tell the two places apart.
    GroundItem* knife = w.Knife(surface + Vec3(0.01f, 0, 0), thrower);
    // It flies at the case's angle to its blade.
    const float r = c.degrees * kPi / 180;
    const Vec3 velocity = Vec3{-std::cos(r), std::sin(r), 0} * 10.0f;
    KnifeHitRecord record;
    EXPECT_EQ(target->m_Carried.TryStickKnife(knife, velocity, record), c.result) << c.degrees;
    EXPECT_EQ(target->m_Carried.KnifeCount(), c.stuck ? 1 : 0) << c.degrees;
    EXPECT_EQ(int(Impacts(target).size()), c.stuck ? 1 : 0) << c.degrees;
    // Only a stuck knife leaves the ground list. The object itself lives on, held by the actor,
    // which is why its id can still be read below.
    EXPECT_EQ(w.ground.Contains(knife), !c.stuck) << c.degrees;
    // Both a hit and a stuck knife are sent, so the 60 degree row is the one that must leave the
    // list empty.
    const bool recorded = c.result || c.stuck;
    ASSERT_EQ(int(w.neighbours.knivesSent.size()), recorded ? 1 : 0) << c.degrees;
    if (!recorded) continue;
    EXPECT_NEAR(w.neighbours.knivesSent[0].angle, r, 1e-4f) << c.degrees;
    EXPECT_EQ(w.neighbours.knivesSent[0].knifeId, knife->m_Id) << c.degrees;
    if (c.stuck) {
      EXPECT_EQ(Impacts(target)[0]->attacker, thrower);
      // The weight scales the speed: 10 x sqrt(300 x 0.004) is about 10.95, whose square is 120.
      // The energy must therefore lie between 43.2 and 72.
      ExpectImpactEnergy(w.trace, 10 * std::sqrt(300 * 0.004f), "a stuck knife");
      // The record names the point on the body and not the knife's own place. The tolerance of
      // 0.001 is a tenth of the gap the knife was set down with.
      EXPECT_NEAR(Vec3Distance(w.neighbours.knivesSent[0].point, surface), 0, 1e-3f);
    }
  }
}

TEST(ActorItems, KnivesGrazeOutOfReachAndHeavyKnivesHitHarder) {
  ItemWorld w;
  ZMonster* target = w.Make("Raider", 1);
  const Vec3 surface = w.Surface(target, {2, 1.3f, 0}, {-1, 0, 0});
  // One whole unit from the body, a hundred times the gap used in the angle test, and moving
  // towards it at 5.
  GroundItem* knife = w.Knife(surface + Vec3(1.0f, 0, 0));
  knife->m_SpinRate = 10;
  knife->m_Velocity = {-5, 0, 0};
  KnifeHitRecord record;
  // Beyond the reach but within a step: it grazes and slows down.
  EXPECT_FALSE(target->m_Carried.TryStickKnife(knife, {-5, 0, 0}, record));
  // Both values fall to a fifth: the spin from 10 to 2 and the speed from -5 to -1. The direction
  // stays the same, so the sign is part of the check.
  EXPECT_FLOAT_EQ(knife->m_SpinRate, 2);
  EXPECT_FLOAT_EQ(knife->m_Velocity.x, -1);
  // A hit record of a 1000-unit knife: speed times sqrt(1000 x 0.004) = 2.
  FindItemDef("Bayonet")->Weight = 1000;
  // Emptied first, so nothing that TryStickKnife wrote into the record can reach the hit applied
  // here.
  record = {};
  record.knifeId = knife->m_Id;
  record.speed = 3;
  target->m_Carried.ApplyKnifeHit(record);
  ASSERT_EQ(Impacts(target).size(), 1u);
  // Speed 3 times the factor 2 gives 6, so the energy lies between 12.96 and 21.6.
  ExpectImpactEnergy(w.trace, 6, "a heavy knife");
  // A record naming no knife on the ground changes nothing.
  record.knifeId = 999;
  target->m_Carried.ApplyKnifeHit(record);
  // The count is still the 1 of the hit before: an id that resolves to no knife adds no wound.
  EXPECT_EQ(Impacts(target).size(), 1u);
}

TEST(ActorItems, StuckKnivesFollowTheirBoneAndReopenTheirWound) {
  ItemWorld w;
  ZMonster* a = w.Make("Rey");
  const Vec3 point = w.Surface(a, {2, 1.1f, 0}, {-1, 0, 0});
  GroundItem* knife = w.Knife(point);
  // Fetched while the knife still holds its item, to compare with what RemoveKnife hands back
  // later.
  Item* blade = knife->GetItem();
  a->m_Carried.StickKnife(knife, point);
  // Sticking moves the knife from the ground list to the actor's own list. From then on the
  // world's destructor does not reach it through the ground list.
  EXPECT_FALSE(w.ground.Contains(knife));
  ASSERT_EQ(a->m_Carried.KnifeCount(), 1);
  // It hangs on a bone and moves with it: the actor steps a unit aside.
  a->m_Position += Vec3(1, 0, 0);
  // Position, transform, bones, knives, in this order: each step reads what the one before it
  // worked out. UpdateKnives on old bone matrices would leave the knife where the actor stood
  // before.
  a->UpdateTransform(true);
  a->BodyModel()->UpdateBoneMatrices();
  a->m_Carried.UpdateKnives();
  EXPECT_NEAR(Vec3Distance(knife->m_Position, point + Vec3(1, 0, 0)), 0, 1e-3f);

  // Its wound had stopped shrinking; taken out, the knife lets it bleed 20 a tick.
  Wound* wound = a->BodyInfo.AddWound(nullptr, 10, bpBody, 0, 0.5f);
  ASSERT_NE(wound, nullptr);
  // The knife's id is what ties the wound to it. RemoveKnife has the knife as its argument and
  // finds the wound to reopen by this number.
  wound->KnifeGOID = knife->m_Id;
  wound->decayTicks = 0;
  wound->timer = 10;
  // The item goes back to the caller, who owns it from here on and deletes it at the end of the
  // test.
  EXPECT_EQ(a->m_Carried.RemoveKnife(knife), blade);
  EXPECT_EQ(a->m_Carried.Knives, nullptr) << "the empty list is freed";
  EXPECT_FLOAT_EQ(wound->bleed, 20);
  const float before = a->BodyInfo.HP;
  // The wound's timer and the step given to Update are both 10, so one bleeding falls due and
  // takes 20 from the health.
  a->BodyInfo.Update(10);
  EXPECT_FLOAT_EQ(a->BodyInfo.HP, before - 20);
  // The list was freed with its last knife, so the same pointer now matches nothing and the answer
  // is null.
  EXPECT_EQ(a->m_Carried.RemoveKnife(knife), nullptr) << "not stuck any more";
  delete blade;
}

TEST(ActorItems, NearestLiveExplosiveSendsTheActorAndMarksThePickUp) {
  ItemWorld w;
  ZMonster* a = w.Make("Hale");
  a->m_Position = {0, 0, 0};
  // The live grenades point their timers at this local variable. The world is declared before it
  // and so outlives it, which means that the pointers have to be cleared again before the test
  // ends.
  int fuse = 0;  // a burning fuse stands for its timer
  auto grenade = [&](const Vec3& at, bool live) {
    GroundItem* g = DropItemAt(nullptr, NewItem("Grenade"), at, true);
    if (live) g->GetItem()->Grenade->ExplosionTimer = &fuse;
    return g;
  };
  // The nearest of the three, but without a burning fuse. It has to be passed over for the live
  // one at distance 1, otherwise the search would be going by distance alone.
  grenade({0.5f, 0, 0}, false);
  // Within reach: no walk (there is no level to walk on), the pick-up at once.
  GroundItem* nearObject = grenade({1, 0, 0}, true);
  GroundItem* farObject = grenade({0, 0, 6}, true);
  EXPECT_EQ(a->m_Carried.FindNearestGroundItem(), nearObject);
  // The search queues actions as well as returning the object. The pick-up need not stand first,
  // so the list is walked until it is found.
  const QueuedAction* pick = a->m_Queue.Actions;
  while (pick && pick->WType != ActionKind::akPickUp) pick = pick->next;
  ASSERT_NE(pick, nullptr) << "no pick-up queued";
  // The pick-up names its target by the object's id. The graph command that follows at time 0 is
  // part of the same plan and must come directly after it.
  EXPECT_EQ(pick->Options.Int(), nearObject->m_Id);
  ASSERT_NE(pick->next, nullptr);
  EXPECT_EQ(pick->next->WType, ActionKind::akGraphCommand);
  EXPECT_EQ(pick->next->Time, 0);
  FreeActionList(&a->m_Queue.Actions);
  // Without their timers the two grenades are no longer live, so the second search finds nothing.
  // It also cuts the pointers to the local variable before the world frees the grenades.
  for (GroundItem* g : {nearObject, farObject}) g->GetItem()->Grenade->ExplosionTimer = nullptr;
  EXPECT_EQ(a->m_Carried.FindNearestGroundItem(), nullptr);
}

TEST(ActorItems, SuspectedTrapsAreWatchedOrSaid) {
  ItemWorld w;
  ZMonster* mine = w.Make("Hale");
  ZMonster* raider = w.Make("Raider", 1);
  WorldObject wire;
  // With true the object is handed over to be watched for the actor's side and a notice is given.
  // With false, below, nothing is watched and the actor says a phrase instead.
  mine->m_Carried.SuspectTrap(&wire, true);
  ASSERT_EQ(w.actions.watched.size(), 1u);
  // The side passed on is the finder's, here side 0.
  EXPECT_EQ(w.actions.watched[0].second, 0);
  // TripWireNotice is not overridden in the fake either, it is counted through Called.
  EXPECT_EQ(w.actions.Count("TripWireNotice"), 1);
  mine->m_Carried.SuspectTrap(&wire, false);
  // The raider stands on side 1 while the local side is 0, so his suspicion adds no phrase and the
  // list keeps the single entry.
  raider->m_Carried.SuspectTrap(&wire, false);
  ASSERT_EQ(w.neighbours.phrases.size(), 1u) << "only the local side speaks";
  EXPECT_EQ(w.neighbours.phrases[0].second, "PC suspects a trap or mine ");
}

TEST(ActorItems, PoseTestsLeaveThePoseAndLookAroundQueuesFiveSteps) {
  ItemWorld w;
  ZMonster* a = w.Make("Brandt");
  a->CurrentPose = 1;
  // The answer is not looked at. The test may put the actor into pose 2 to measure it, and what
  // counts is that pose 1 is back afterwards.
  a->CanTakePose(2);
  EXPECT_EQ(a->CurrentPose, 1);
  EXPECT_FALSE(a->CanTakePose(3));
  // With nothing in the way the clearance comes back as this large number, while -1 means that the
  // state could not be tested at all. A caller must not take the -1 for a very small clearance.
  EXPECT_EQ(a->TestAnimStateClearance(asIdleStand), 1000000.0f) << "no level in the way";
  EXPECT_EQ(a->TestAnimStateClearance(9999), -1) << "a state without motions";

  a->SetAngles(0, 1.0f, 0);
  // The actor faces 1.0 and looks to 0.5, then to 1.5, and back to 1.0. The time of 4 is shared by
  // the two waits, 2 for each.
  a->LookAround(4, 1.0f);
  ASSERT_EQ(CountActions(a->m_Queue.Actions), 5);
  const ActionKind kinds[] = {ActionKind::akTurn, ActionKind::akWait, ActionKind::akTurn, ActionKind::akWait,
                              ActionKind::akTurn};
  // The zeros belong to the waits and are not compared, because only turns have a heading here.
  const float headings[] = {0.5f, 0, 1.5f, 0, 1.0f};
  int i = 0;
  for (const QueuedAction* q = a->m_Queue.Actions; q; q = q->next, ++i) {
    EXPECT_EQ(q->WType, kinds[i]) << i;
    // Each of the five steps has to be breakable, so that an order can cut the look-around short
    // at whichever step it has reached.
    EXPECT_EQ(q->Breakable, 1) << i;
    if (q->WType == ActionKind::akTurn)
      EXPECT_NEAR(q->Destination.y, headings[i], 1e-5f) << i;
    else
      EXPECT_FLOAT_EQ(q->Time, 2) << i;
  }
  FreeActionList(&a->m_Queue.Actions);
}

TEST(ActorItems, HandsAndFireQuestions) {
  ItemWorld w;
  ZMonster* a = w.Make("Venn");
  EXPECT_TRUE(a->CanUseHandsItem()) << "empty hands";
  w.Hold(a, NewItem("Tape"));
  EXPECT_TRUE(a->CanUseHandsItem()) << "any other item";
  // Hold would only overwrite the pointer, so the old item is freed before the next one takes its
  // pocket.
  delete AsFakeSet(a->Inventory)->pockets[kHandsPocket];
  w.Hold(a, NewItem("Bayonet"));
  EXPECT_FALSE(a->CanUseHandsItem()) << "an add-on of place 7";
  delete AsFakeSet(a->Inventory)->pockets[kHandsPocket];
  w.Hold(a, NewItem("Rifle"));
  EXPECT_FALSE(a->CanUseHandsItem()) << "a weapon";
  // The same rifle that was refused a moment ago is accepted once the fire mode is 6, so the
  // answer depends on the mode as well as on the item.
  a->m_Aim.FireMode = 6;
  EXPECT_TRUE(a->CanUseHandsItem()) << "fire mode 6";
  QueuedAction* aim = NewQueuedAction(ActionKind::akAim);
  QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
  wait->next = aim;
  a->m_Queue.Actions = wait;
  // The queue is a wait followed by an aim. Without an exception the aim counts, and with the aim
  // itself excepted only the wait is left, which is no fire action.
  EXPECT_TRUE(a->HasOtherFireAction(nullptr));
  EXPECT_FALSE(a->HasOtherFireAction(aim));
}

// ---- records and messages ----

TEST(ActorRecords, RoundTripAndRefusals) {
  LaunchRecord launch;
  launch.start = {1, 2, 3};
  launch.velocity = {0, 4, 0};
  launch.spinRate = 5;
  std::vector<std::uint8_t> bytes;
  launch.Write(bytes);
  // The writer has to produce exactly the size the reader expects, since Read refuses a record
  // that is one byte short, as shown below.
  ASSERT_EQ(bytes.size(), LaunchRecord::kWireSize);
  LaunchRecord back;
  ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(back.start, launch.start);
  EXPECT_EQ(back.velocity, launch.velocity);
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size() - 1));
  // The last byte of the record is a flag. All other bytes stay valid, so the refusal that follows
  // is due to the flag alone.
  bytes.back() = 0;
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size())) << "flag 0";

  // Not a number fails every comparison, so a range check written as "refuse if below or above"
  // would let it through. The table therefore has a row for it beside the plain range rows.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float angle, speed;
    Vec3 point;
    bool ok;
  };
  const Case cases[] = {
      {"a plain hit", 0.3f, 12, {1, 1, 1}, true},
      {"angle beyond a half turn", 4, 12, {}, false},
      {"negative speed", 0.3f, -1, {}, false},
      {"speed no number", 0.3f, nan, {}, false},
      {"point beyond the world", 0.3f, 1, {1e9f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    KnifeHitRecord k;
    k.angle = c.angle;
    k.speed = c.speed;
    k.point = c.point;
    // Emptied for each row, so the size check counts one record and not the ones before it.
    bytes.clear();
    k.Write(bytes);
    ASSERT_EQ(bytes.size(), KnifeHitRecord::kWireSize);
    KnifeHitRecord r;
    // Writing takes the values as they are and the limits are enforced on reading. An angle of 4
    // is more than half a turn, about 3.14, and is refused there.
    EXPECT_EQ(r.Read(bytes.data(), bytes.size()), c.ok) << c.what;
  }
}

TEST(ActorMessages, SendersAndValuesAreCheckedBeforeAnythingChanges) {
  ItemWorld w;
  ZMonster* rey = w.Make("Rey", 0);
  ZMonster* raider = w.Make("Raider", w.world.AddSide(true, 1));
  const int ours = rey->GUMID, theirs = raider->GUMID;
  // The first value says whether the word comes from the server, the second which side the sender
  // plays. The server has no side here, hence -1.
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  std::vector<std::uint8_t> b;
  // The three makers share one buffer. They clear it first and return a copy, so a row of the
  // table keeps its own bytes when the next one is built.
  auto death = [&](int gumid, int killer, int kind) {
    b.clear();
    WriteDeathPayload(b, gumid, 7, killer, kind);
    return b;
  };
  auto health = [&](int gumid, float hp, float ph) {
    b.clear();
    WriteHealthPayload(b, gumid, hp, ph, false);
    return b;
  };
  auto blocking = [&](int walker, int blocker, float seconds) {
    b.clear();
    WriteBlockingPayload(b, walker, blocker, seconds);
    return b;
  };
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int mode;  // 2 client, 3 server
    std::vector<std::uint8_t> bytes;
    MessageSender sender;
    bool (*apply)(const std::uint8_t*, std::size_t, const MessageSender&);
    bool ok;
  };
  // The rows run on the same two actors and their order counts. The health goes to 50, then 42,
  // then 40, and the death must come before the second death that is refused because of it.
  const std::vector<Case> cases = {
      {"a client hears health from the server", 2, health(ours, 50, 20), server, ApplyHealthPayload, true},
      {"a knocked-down actor's stamina below 0", 2, health(ours, 42, -18), server, ApplyHealthPayload, true},
      {"stamina far below anything a hit takes", 2, health(ours, 42, -1e6f), server, ApplyHealthPayload, false},
      {"a client refuses a peer", 2, health(ours, 50, 20), peerOfSide0, ApplyHealthPayload, false},
      {"the server takes a side's word for its actor", 3, health(ours, 40, 20), peerOfSide0, ApplyHealthPayload, true},
      {"not for another side's actor", 3, health(ours, 40, 20), peerOfSide1, ApplyHealthPayload, false},
      {"health beyond the ceiling", 2, health(ours, 500, 20), server, ApplyHealthPayload, false},
      {"health without a number", 2, health(ours, inf, 20), server, ApplyHealthPayload, false},
      {"an unknown actor", 2, health(12345, 50, 20), server, ApplyHealthPayload, false},
      {"a short health message", 2, std::vector<std::uint8_t>(5, 0), server, ApplyHealthPayload, false},
      {"damage kind 13", 2, death(theirs, ours, 13), server, ApplyDeathPayload, false},
      {"an unknown killer", 2, death(theirs, 999, 3), server, ApplyDeathPayload, false},
      {"blocking over a minute", 2, blocking(ours, theirs, 61), server, ApplyBlockingPayload, false},
      {"blocking oneself", 2, blocking(ours, ours, 1), server, ApplyBlockingPayload, false},
      {"a real block", 2, blocking(ours, theirs, 2), server, ApplyBlockingPayload, true},
      {"a death", 2, death(theirs, ours, 3), server, ApplyDeathPayload, true},
      {"a second death of the same actor", 2, death(theirs, ours, 3), server, ApplyDeathPayload, false},
  };
  for (const Case& c : cases) {
    w.world.SetNetworkMode(c.mode);
    // Remembered before each message, so that a refused health message can be shown to have left
    // the health alone.
    const float hp = rey->BodyInfo.HP;
    const bool applied = c.apply(c.bytes.data(), c.bytes.size(), c.sender);
    EXPECT_EQ(applied, c.ok) << c.what;
    if (!applied && c.apply == ApplyHealthPayload) {
      EXPECT_EQ(rey->BodyInfo.HP, hp) << c.what;
    }
  }
  // The one accepted death killed the raider. The last accepted health message was the one the
  // server took from side 0, with 40, and the rows after it changed nothing.
  EXPECT_TRUE(raider->IsDead());
  EXPECT_FLOAT_EQ(rey->BodyInfo.HP, 40);
}

TEST(ActorMessages, AnItemLetGoComesFromWhoMaySendItWithAnIdTheServerGives) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  // The last place lies in a container worn in pocket 7. The fake pockets know no containers and
  // answer null for it, just as they do for a cell other than (0, 0).
  const ItemPlace hands{kHandsPocket}, emptyPocket{kBodyArmourPocket}, otherCell{kHandsPocket, 1, 0},
      inAVest{1, 0, 0, 7, 0, 0};
  // Both differ from -1, which is a real value in this table and means that the message carries no
  // id.
  constexpr int kUsedId = -3, kServerGives = -4;  // stand-ins filled in below
  struct Case {
    const char* what;
    int mode;  // 0 local, 2 client, 3 server
    MessageSender sender;
    int actor;  // 0 ours, else a GUMID
    ItemPlace place;
    int objectId;
    int trim;        // bytes cut from (< 0) or added to the end
    int expectedId;  // of the new ground object; 0: refused
  };
  // A client needs an id from the server, and one that is still free. The server needs -1 and
  // picks the number itself. A local game ignores the 77 it is told and also gives its own.
  const Case cases[] = {
      {"a client hears the server", 2, server, 0, hands, 900, 0, 900},
      {"a client refuses a peer", 2, peerOfSide0, 0, hands, 900, 0, 0},
      {"a client needs an id", 2, server, 0, hands, -1, 0, 0},
      {"an id a ground object has", 2, server, 0, hands, kUsedId, 0, 0},
      {"a pocket with nothing in it", 2, server, 0, emptyPocket, 900, 0, 0},
      {"a cell with nothing in it", 2, server, 0, otherCell, 900, 0, 0},
      {"a vest pocket the actor does not wear", 2, server, 0, inAVest, 900, 0, 0},
      {"an unknown actor", 2, server, 4242, hands, 900, 0, 0},
      {"a short message", 2, server, 0, hands, 900, -1, 0},
      {"a long message", 2, server, 0, hands, 900, 1, 0},
      {"a vest place cut before the vest's cell", 2, server, 0, inAVest, 900, -5, 0},
      {"the server takes a side's word for its actor", 3, peerOfSide0, 0, hands, -1, 0, kServerGives},
      {"but not for another side's actor", 3, peerOfSide1, 0, hands, -1, 0, 0},
      {"nor an id the player chose", 3, peerOfSide0, 0, hands, 900, 0, 0},
      {"a local game gives its own id", 0, server, 0, hands, 77, 0, kServerGives},
  };
  for (const Case& c : cases) {
    ItemWorld w;
    w.world.SetNetworkMode(c.mode);
    ZMonster* rey = w.Make("Rey", 0);
    w.Make("Raider", w.world.AddSide(true, 1));
    // This knife makes one id taken before the message comes. It is also why a refused row expects
    // 1 object on the ground and an accepted one 2.
    const int usedId = w.Knife({})->m_Id;
    Item* grenade = NewItem("Grenade");
    w.Hold(rey, grenade);
    // The grenade is the item in use as well as the held one. Both pointers have to be cleared
    // when it leaves, as the ground object owns it afterwards.
    rey->m_Queue.ItemUse = grenade;

    const int gumid = c.actor == 0 ? rey->GUMID : c.actor;
    std::vector<std::uint8_t> b;
    WriteItemToGroundPayload(b, gumid, c.place, c.objectId == kUsedId ? usedId : c.objectId);
    // A negative trim cuts bytes off the end, a positive one adds zeros. With -5 the cut goes into
    // the part that describes the vest.
    b.resize(std::size_t(int(b.size()) + c.trim));
    // Taken before the message is applied, as applying it uses the number up in the rows where the
    // machine gives its own.
    const int nextId = PeekNextGroundObjectId();
    const bool applied = ApplyItemToGroundPayload(b.data(), b.size(), c.sender);
    ASSERT_EQ(applied, c.expectedId != 0) << c.what;
    // A refusal has to leave everything as it was: grenade in the hand, the knife alone on the
    // ground, nothing sent and nothing armed.
    if (!applied) {
      EXPECT_EQ(rey->BodyInfo.GetItemInHands(), grenade) << c.what;
      EXPECT_EQ(w.ground.Count(), 1) << c.what;
      EXPECT_TRUE(w.neighbours.gifts.empty() && w.actions.armed.empty()) << c.what;
      continue;
    }
    const int id = c.expectedId == kServerGives ? nextId : c.expectedId;
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), nullptr) << c.what;
    EXPECT_EQ(rey->m_Queue.ItemUse, nullptr) << c.what;
    ASSERT_EQ(w.ground.Count(), 2) << c.what;
    // New objects go to the end of the list, behind the knife, so the tail is the dropped grenade.
    GroundItem* dropped = AsGroundItem(static_cast<WorldObject*>(w.ground.Tail()->value));
    ASSERT_NE(dropped, nullptr) << c.what;
    EXPECT_EQ(dropped->GetItem(), grenade) << c.what;
    EXPECT_EQ(dropped->m_Id, id) << c.what;
    EXPECT_EQ(grenade->Grenade->GroundObjectID, id) << c.what << ": arming would not find the object";
    // The grenade is handed on for arming once, with the actor who let it go as its owner. By then
    // it must already know its object's id, which the line above checks.
    ASSERT_EQ(w.actions.armed.size(), 1u) << c.what;
    EXPECT_EQ(w.actions.armed[0].second, rey) << c.what;
    // Only the server passes the message on, with the id it gave.
    if (c.mode == 3) {
      ASSERT_EQ(w.neighbours.gifts.size(), 1u) << c.what;
      EXPECT_EQ(w.neighbours.gifts[0].second, id) << c.what;
    } else {
      EXPECT_TRUE(w.neighbours.gifts.empty()) << c.what;
    }
  }
}

// A launch from the hands: the item leaves the hands as a ground object with
// the id and the state received, or nothing moves at all.
TEST(ActorMessages, AReceivedLaunchIsCheckedWhole) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  constexpr int kUsedId = -3, kArmedId = -4;
  struct Case {
    const char* what;
    MessageSender sender;
    bool known, holding, armed;
    Vec3 offset, velocity;
    int objectId;
    int trim;
    bool applied;
  };
  // An offset from the actor's feet and a velocity of length about 20.6, both well inside the
  // limits. The refused rows change one thing at a time from this.
  const Vec3 hand{0, 1.5f, 0}, fast{0, 5, 20};
  const Case cases[] = {
      {"a launch from the server", server, true, true, false, hand, fast, 900, 0, true},
      {"an armed grenade keeps its own object", server, true, true, true, hand, fast, kArmedId, 0, true},
      {"a peer's word", peerOfSide0, true, true, false, hand, fast, 900, 0, false},
      {"an unknown actor", server, false, true, false, hand, fast, 900, 0, false},
      {"empty hands", server, true, false, false, hand, fast, 900, 0, false},
      {"a short message", server, true, true, false, hand, fast, 900, -1, false},
      {"a long message", server, true, true, false, hand, fast, 900, 1, false},
      {"a velocity not a number", server, true, true, false, hand, {0, nan, 20}, 900, 0, false},
      {"a start at infinity", server, true, true, false, {inf, 1, 0}, fast, 900, 0, false},
      {"a start 4 from the launcher", server, true, true, false, {0, 0, 4}, fast, 900, 0, false},
      {"faster than 300", server, true, true, false, hand, {0, 0, 301}, 900, 0, false},
      {"an id a ground object has", server, true, true, false, hand, fast, kUsedId, 0, false},
      {"no id", server, true, true, false, hand, fast, -1, 0, false},
  };
  for (const Case& c : cases) {
    ItemWorld w;
    w.world.SetNetworkMode(2);
    ZMonster* a = w.Make("Quist");
    // Away from the origin, so a start that was checked against the world's origin and not against
    // the actor would show.
    a->m_Position = {3, 0, 3};
    const int usedId = w.Knife({9, 0, 9})->m_Id;
    Item* grenade = NewItem("Grenade");
    int armedId = -1;
    if (c.armed) {
      // An armed grenade in the hand already has a ground object. It is made here first, and its
      // id is the one that the message has to name.
      grenade->Grenade->Armed = true;
      GroundItem* held = DropItemAt(a, grenade, a->m_Position, false);
      ASSERT_NE(held, nullptr);
      armedId = held->m_Id;
    }
    if (c.holding) w.Hold(a, grenade);
    // Counted after the set-up: 1 for the knife, or 2 with the armed grenade's own object.
    const int before = w.ground.Count();
    ObjectState state;
    state.position = a->m_Position + c.offset;
    state.active = 1;
    state.velocity = c.velocity;
    state.spinAxis = {1, 0, 0};
    state.spinRate = 4;
    const int id = c.objectId == kUsedId ? usedId : c.objectId == kArmedId ? armedId : c.objectId;
    std::vector<std::uint8_t> b;
    WriteHandLaunchPayload(b, c.known ? a->GUMID : 4242, id, state);
    b.resize(std::size_t(int(b.size()) + c.trim));
    ASSERT_EQ(ApplyHandLaunchPayload(b.data(), b.size(), c.sender), c.applied) << c.what;
    if (!c.applied) {
      EXPECT_EQ(a->BodyInfo.GetItemInHands(), c.holding ? grenade : nullptr) << c.what;
      EXPECT_EQ(w.ground.Count(), before) << c.what;
      // With empty hands and no ground object nobody owns the grenade, so the test frees it. In
      // the other refused rows the hands still have it.
      if (!c.holding && !c.armed) delete grenade;
      continue;
    }
    EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr) << c.what;
    // The armed grenade flies as the object it already had, so the count stays the same. An
    // unarmed one gets a new object and adds one.
    EXPECT_EQ(w.ground.Count(), before + (c.armed ? 0 : 1)) << c.what;
    // Looked up by id and not by its place in the list, since a reused object and a new one do not
    // stand in the same place.
    GroundItem* flying = AsGroundItem(FindObjectById(w.ground, id));
    ASSERT_NE(flying, nullptr) << c.what;
    EXPECT_EQ(flying->GetItem(), grenade) << c.what;
    EXPECT_NEAR(Vec3Distance(flying->m_Position, state.position), 0, 1e-4f) << c.what;
  }
}

// Another machine's put-down of an armed explosive: this copy of the
// actor holds an item of its own for it, which goes; the put-down lets go
// of the explosive whose ground object is already here. Anything else in
// the ground object's place changes nothing.
TEST(ActorItems, ARemotePutDownOfAnArmedExplosiveTakesTheOneHere) {
  const struct {
    const char* what;
    bool busy;   // the put-down already runs here
    bool armed;  // the object named holds an armed explosive
  } kCases[] = {{"a new put-down", false, true}, {"a running put-down", true, true}, {"a knife there", false, false}};
  for (const auto& c : kCases) {
    ItemWorld w;
    w.world.SetNetworkMode(2);
    w.Make("Quist");
    const int side = w.world.AddSide(true, 1);
    // The side is made another human player's, neither this machine's nor the computer's, so that
    // the put-down counts as one coming from another machine.
    w.world.mp.Side(side)->m_Player.playerNumber = 2;
    w.world.mp.Side(side)->m_Player.ai = false;
    ZMonster* raider = w.Make("Raider", side);
    Item* held = NewItem("Grenade");
    w.Hold(raider, held);
    // The id is saved because the item may be destroyed below, after which the pointer must not be
    // read.
    const int heldId = held->m_Id;
    Item* explosive = nullptr;
    int objectId = -1;
    if (c.armed) {
      explosive = NewItem("Grenade");
      explosive->Grenade->Armed = true;
      objectId = DropItemAt(raider, explosive, raider->m_Position, false)->m_Id;
    } else {
      objectId = w.Knife({1, 0, 1})->m_Id;
    }
    // Builds a put-down as it would arrive. The action owns its order through Options. Both
    // actions a row can make carry NetId 3, so the second one is taken for the same action and not
    // for a new one.
    auto putDown = [&](int itemId, int armedId) {
      QueuedAction* n = NewQueuedAction(ActionKind::akPutDown);
      auto* order = NewPayload<PutDownOrder>();
      order->ItemId = itemId;
      order->ArmedId = armedId;
      n->Options = OwnedWord(order);
      n->NetId = 3;
      return n;
    };
    // The running put-down names the item held here and no explosive yet. The message that follows
    // has to correct this order in place, which is why one action is expected in the queue and not
    // two.
    if (c.busy) raider->m_Queue.Actions = putDown(heldId, -1);
    ApplyAction(*raider, putDown(-1, objectId));
    ASSERT_NE(raider->m_Queue.Actions, nullptr) << c.what;
    EXPECT_EQ(CountActions(raider->m_Queue.Actions), 1) << c.what;
    const auto* order = raider->m_Queue.Actions->Options.AsRecord<PutDownOrder>();
    EXPECT_EQ(order->ArmedId, objectId) << c.what;
    if (c.armed) {
      // The message named the item as -1, and the order ends with the id of the explosive found
      // through its ground object. Item ids differ between machines, so only the object's id can
      // be used to find it.
      EXPECT_EQ(order->ItemId, explosive->m_Id) << c.what;
      EXPECT_EQ(raider->BodyInfo.GetItemInHands(), nullptr) << c.what;
      // Searching by the saved id shows that the item was destroyed without touching its memory.
      EXPECT_EQ(FindItemById(heldId), nullptr) << c.what << ": the copy's own item is gone";
    } else {
      // A knife is no armed explosive, so the order falls back on what the hands hold and that
      // item stays there.
      EXPECT_EQ(order->ItemId, heldId) << c.what;
      EXPECT_EQ(raider->BodyInfo.GetItemInHands(), held) << c.what;
    }
    // The queue and what the replication remembers of this actor are cleared before the row's
    // world goes.
    FreeActionList(&raider->m_Queue.Actions);
    ForgetActionReplica(*raider);
  }
}

// An item used up in one go: used here (and, on the server, told to
// everybody) only when everything in the message holds.
TEST(ActorMessages, AReceivedItemUseIsCheckedWhole) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  // The second place is in the hands pocket too, but at cell (1, 0), where the fake has no item.
  const ItemPlace hands{kHandsPocket}, otherCell{kHandsPocket, 1, 0};
  struct Case {
    const char* what;
    int mode;  // 2 client, 3 server
    MessageSender sender;
    bool known;
    const char* item;
    ItemPlace place;
    int trim;
    bool applied;
  };
  const Case cases[] = {
      {"a client hears the server", 2, server, true, "Stim", hands, 0, true},
      {"the server takes a side's word for its actor", 3, peerOfSide0, true, "Stim", hands, 0, true},
      {"but not for another side's actor", 3, peerOfSide1, true, "Stim", hands, 0, false},
      {"a client refuses a peer", 2, peerOfSide0, true, "Stim", hands, 0, false},
      {"an unknown actor", 2, server, false, "Stim", hands, 0, false},
      {"a cell with nothing in it", 2, server, true, "Stim", otherCell, 0, false},
      {"a medikit that heals over time", 2, server, true, "Medkit", hands, 0, false},
      {"a grenade", 2, server, true, "Grenade", hands, 0, false},
      {"a short message", 2, server, true, "Stim", hands, -1, false},
      {"a long message", 2, server, true, "Stim", hands, 1, false},
  };
  for (const Case& c : cases) {
    ItemWorld w;
    w.world.SetNetworkMode(c.mode);
    ZMonster* a = w.Make("Rey", 0);
    w.Make("Raider", w.world.AddSide(true, 1));
    Item* item = NewItem(c.item);
    w.Hold(a, item);
    std::vector<std::uint8_t> b;
    WriteItemUsePayload(b, c.known ? a->GUMID : 4242, c.place);
    // One byte too few or too many must be refused as a whole, even though all the fields before
    // the end are good.
    b.resize(std::size_t(int(b.size()) + c.trim));
    ASSERT_EQ(ApplyItemUsePayload(b.data(), b.size(), c.sender), c.applied) << c.what;
    // The stim's calm is what shows it was taken.
    EXPECT_EQ(a->m_Vitals.Adrenaline[6], c.applied ? 4.0f : 0.0f) << c.what;
    // The item is expected in the hands in the accepted rows as well: applying the message brings
    // its effect and does not take the item out of the pocket.
    EXPECT_EQ(a->BodyInfo.GetItemInHands(), item) << c.what;
    // The server passes an accepted use on, with the flag that sends it to all. A client that has
    // just heard it must stay silent.
    if (c.applied && c.mode == 3) {
      ASSERT_EQ(w.neighbours.uses.size(), 1u) << c.what;
      EXPECT_EQ(w.neighbours.uses[0], std::make_pair(item, true)) << c.what;
    } else {
      EXPECT_TRUE(w.neighbours.uses.empty()) << c.what;
    }
  }
}

// A fallen soldier's kit: the machine that owns him asks (a client) or
// throws (the server), and every copy of him throws the item the message
// names by its place, whatever he holds.
TEST(ActorMessages, AFallenSoldiersKitIsThrownByTheItemsPlaces) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  // The last place is a pocket that the set-up leaves empty. The others hold the stim, the rifle
  // and the item worn as armour.
  const ItemPlace light{kLightPocket}, hands{kHandsPocket}, armour{kBodyArmourPocket}, empty{kHeadArmourPocket};
  LaunchRecord launch;
  launch.start = {1, 1, 1};
  launch.velocity = {0, 0, 3};
  struct Case {
    const char* what;
    bool request;  // a drop request (to the server), else the server's throw
    int mode;      // 2 client, 3 server
    MessageSender sender;
    bool dead;
    const ItemPlace* place;  // null: none named
    int itemByte;            // written over the item byte; -1 leaves it
    const char* thrown;      // the item that lands ("" refused)
  };
  // A throw from the server is followed by place, whether the soldier lives or not. A request is
  // stricter: a living soldier may let go only of what he holds and names no place, while a dead
  // one must name the place and may not give up worn armour.
  const Case cases[] = {
      {"a client's copy throws the item at the place", false, 2, server, true, &light, -1, "Stim"},
      {"the held item when its place is named", false, 2, server, true, &hands, -1, "Rifle"},
      {"a living actor's named throw", false, 2, server, false, &light, -1, "Stim"},
      {"a dead actor's throw names its item", false, 2, server, true, nullptr, -1, ""},
      {"a place with nothing in it", false, 2, server, true, &empty, -1, ""},
      {"an item byte other than 0, 1 or 2", false, 2, server, true, &light, 3, ""},
      {"a client refuses a peer's throw", false, 2, peerOfSide0, true, &light, -1, ""},
      {"the server takes the request for the player's fallen soldier", true, 3, peerOfSide0, true, &light, -1, "Stim"},
      {"not for another side's soldier", true, 3, peerOfSide1, true, &light, -1, ""},
      {"a living soldier lets go only of what he holds", true, 3, peerOfSide0, false, &light, -1, ""},
      {"which the request then names no place for", true, 3, peerOfSide0, false, nullptr, -1, "Rifle"},
      {"a dead soldier holds nothing to let go", true, 3, peerOfSide0, true, nullptr, -1, ""},
      {"a named place with nothing in it", true, 3, peerOfSide0, true, &empty, -1, ""},
      {"worn armour stays on the fallen soldier", true, 3, peerOfSide0, true, &armour, -1, ""},
      {"a client does not throw on request", true, 2, server, true, &light, -1, ""},
  };
  // The game type is shared by the whole program, so it is kept here and put back after the last
  // row.
  const GameKind kind = GameType();
  for (const Case& c : cases) {
    ItemWorld w;
    SetGameType(GameKind::Multiplayer);
    w.world.SetNetworkMode(c.mode);
    ZMonster* rey = w.Make("Rey", 0);
    w.Make("Raider", w.world.AddSide(true, 1));
    // Three pockets hold three different items, so a throw from the wrong place would show in
    // which item lands and which pocket is empty.
    Item* rifle = NewItem("Rifle");
    Item* stim = NewItem("Stim");
    w.Hold(rey, rifle);
    AsFakeSet(rey->Inventory)->pockets[kLightPocket] = stim;
    Item* vest = NewItem("Medkit");  // worn as armour here
    AsFakeSet(rey->Inventory)->pockets[kBodyArmourPocket] = vest;
    // Setting the health to 0 makes the soldier dead without running his death, so his pockets are
    // still as they were filled.
    if (c.dead) rey->BodyInfo.HP = 0;
    std::vector<std::uint8_t> b;
    if (c.request)
      WriteDropRequestPayload(b, rey->GUMID, c.place);
    else
      WriteThrowPayload(b, rey->GUMID, c.place, 40, launch);
    // The item byte stands right behind the four bytes of the actor's id. The values 0, 1 and 2
    // are the ones the reader knows.
    if (c.itemByte >= 0) b[4] = std::uint8_t(c.itemByte);
    const bool applied =
        c.request ? ApplyDropPayload(b.data(), b.size(), c.sender) : ApplyThrowPayload(b.data(), b.size(), c.sender);
    const std::string thrown = c.thrown;
    EXPECT_EQ(applied, !thrown.empty()) << c.what;
    ASSERT_EQ(w.ground.Count(), thrown.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), thrown == "Rifle" ? nullptr : rifle) << c.what;
    EXPECT_EQ(AsFakeSet(rey->Inventory)->pockets[kLightPocket], thrown == "Stim" ? nullptr : stim) << c.what;
    // The worn item stays in each row, also in the one whose request names its pocket.
    EXPECT_EQ(AsFakeSet(rey->Inventory)->pockets[kBodyArmourPocket], vest) << c.what;
    if (thrown.empty()) continue;
    const GroundItem* landed = AsGroundItem(static_cast<WorldObject*>(w.ground.Head()->value));
    ASSERT_NE(landed, nullptr) << c.what;
    EXPECT_EQ(landed->GetItem(), thrown == "Rifle" ? rifle : stim) << c.what;
    // The throw carries the object's id 40, which the copy has to use. A request carries none, the
    // server picks one itself, so there is nothing to compare.
    if (!c.request) {
      EXPECT_EQ(landed->m_Id, 40) << c.what;
      continue;
    }
    // The server's throw names the same place to the other machines.
    ASSERT_EQ(w.neighbours.throwPlaces.size(), 1u) << c.what;
    // A request that named no place, the living soldier's, leads to a throw without one. The
    // receivers then take the item from the hands.
    EXPECT_EQ(w.neighbours.throwPlaces[0].has_value(), c.place != nullptr) << c.what;
    if (c.place && w.neighbours.throwPlaces[0]) EXPECT_EQ(w.neighbours.throwPlaces[0]->pocket, c.place->pocket);
  }
  SetGameType(kind);
}

// An item the actor never carried (a new one, a box's emptied copy) comes
// whole: every copy of him throws that item, whatever he holds.
TEST(ActorMessages, ANewItemsThrowBringsTheItemItself) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0};
  LaunchRecord launch;
  launch.start = {1, 1, 1};
  launch.velocity = {0, 0, 3};
  // Writes the form that the fake reader above understands: the name and a zero.
  auto form = [](const char* name) {
    const std::string s(name);
    std::vector<std::uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
  };
  struct Case {
    const char* what;
    MessageSender sender;
    bool dead;
    std::vector<std::uint8_t> form;
    const char* thrown;  // "" refused
  };
  const Case cases[] = {
      {"the item named by its form lands", server, false, form("Stim"), "Stim"},
      {"a fallen soldier's too", server, true, form("Grenade"), "Grenade"},
      {"a form the reader refuses", server, false, form("Nothing"), ""},
      {"a form ending before its room does", server, false,
       [&] {
         // One byte behind the zero. The reader uses 5 of the 6 bytes, and a form that does not
         // fill its room exactly is refused.
         auto f = form("Stim");
         f.push_back(7);
         return f;
       }(),
       ""},
      {"no form at all", server, false, {}, ""},
      {"a peer's word on a client", peerOfSide0, false, form("Stim"), ""},
  };
  const GameKind kind = GameType();
  for (const Case& c : cases) {
    ItemWorld w;
    SetGameType(GameKind::Multiplayer);  // each world starts a game of its own
    w.world.SetNetworkMode(2);
    ZMonster* rey = w.Make("Rey", 0);
    Item* rifle = NewItem("Rifle");
    // The rifle is there to be left alone. A throw that took the held item and not the one in the
    // message would empty the hands.
    w.Hold(rey, rifle);
    if (c.dead) rey->BodyInfo.HP = 0;
    std::vector<std::uint8_t> b;
    WriteNewItemThrowPayload(b, rey->GUMID, c.form, 40, launch);
    const std::string thrown = c.thrown;
    EXPECT_EQ(ApplyThrowPayload(b.data(), b.size(), c.sender), !thrown.empty()) << c.what;
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), rifle) << c.what;
    ASSERT_EQ(w.ground.Count(), thrown.empty() ? 0 : 1) << c.what;
    if (thrown.empty()) continue;
    const GroundItem* landed = AsGroundItem(static_cast<WorldObject*>(w.ground.Head()->value));
    ASSERT_NE(landed, nullptr) << c.what;
    ASSERT_NE(landed->GetItem(), nullptr) << c.what;
    // The item is made on arrival, so there is no pointer to compare. Its definition shows that it
    // is the one the form named.
    EXPECT_EQ(landed->GetItem()->This, FindItemDef(c.thrown)) << c.what;
    EXPECT_EQ(landed->m_Id, 40) << c.what;
  }
  SetGameType(kind);
}

// The ground items still lying (a taken one is only marked until the frame's end).
std::vector<GroundItem*> Lying(SafeList& ground) {
  std::vector<GroundItem*> out;
  // The list's own Count would still include the marked objects, so a test that takes something
  // from the ground has to count this way.
  for (SafeListIter it(ground); it.Next();)
    if (GroundItem* g = AsGroundItem(it.As<WorldObject>()); g && !g->m_Removed) out.push_back(g);
  return out;
}

// What the server sends, kept for the client's turn.
struct SentMessages : NetTransport {
  // The list belongs to the test, the transport only points to it. The four ways of sending all
  // add to the same list, which keeps the order of the messages but not whom they were meant for.
  std::vector<GameMessage>* out;
  explicit SentMessages(std::vector<GameMessage>* o) : out(o) {}
  void SendToServer(const GameMessage& m) override { out->push_back(m); }
  void SendToAll(const GameMessage& m) override { out->push_back(m); }
  void SendToPlayer(int, const GameMessage& m) override { out->push_back(m); }
  void RelayToSide(int, const GameMessage& m) override { out->push_back(m); }
};

// A soldier with full hands picks up a stim in a network game: the server
// throws his rifle out and takes the stim; a client's copy does nothing on
// its own and, hearing the throw and the take in the order sent, ends as
// the server did.
TEST(ActorMessages, APickUpWithFullHandsEndsAlikeOnTheServerAndAClient) {
  constexpr int kStimId = 30, kRifleId = 31;
  const GameKind kind = GameType();
  std::vector<GameMessage> sent, clientSent;
  std::optional<ItemPlace> thrownFrom;
  // The server has to go first. Its message and the place its throw named are kept outside the
  // loop and are what the client's turn is fed with.
  for (int mode : {3, 2}) {
    ItemWorld w;
    SetGameType(GameKind::Multiplayer);  // each world starts a game of its own
    w.world.mp.AttachTransport(std::make_unique<SentMessages>(mode == 3 ? &sent : &clientSent), NetworkRole(mode));
    // A third player's man: neither machine lifts the stim onto a cursor.
    ZMonster* rey = w.Make("Rey", w.world.AddSide(true, 0));
    Item* rifle = NewItem("Rifle");
    w.Hold(rey, rifle);
    // With no room in the backpack the stim can only go into the hands, so the rifle has to leave
    // them.
    AsFakeSet(rey->Inventory)->backpackCapacity = 0;
    GroundItem* lying = DropItemAt(nullptr, NewItem("Stim"), {1, 0, 1}, true);
    // The id is set by hand, so that the stim has the same number in both worlds.
    lying->SetNetId(kStimId);
    Item* stim = lying->GetItem();
    // Run on both machines. The server carries it out, the client must change nothing until it
    // hears the two messages below.
    rey->m_Queue.ExecutePickUp(lying, false);
    if (mode == 2) {
      EXPECT_EQ(rey->BodyInfo.GetItemInHands(), rifle) << "a client took it before the server's word";
      ASSERT_EQ(Lying(w.ground).size(), 1u);
      ASSERT_TRUE(thrownFrom.has_value());
      LaunchRecord launch;
      launch.start = {0, 1, 0};
      launch.velocity = {0, 0, 3};
      std::vector<std::uint8_t> b;
      // The throw goes out through the fake hook and not through the transport, so its message is
      // built here from the place recorded in the server's turn. It must be applied before the
      // take, which needs empty hands.
      WriteThrowPayload(b, rey->GUMID, &*thrownFrom, kRifleId, launch);
      const MessageSender server{true, -1};
      ASSERT_TRUE(ApplyThrowPayload(b.data(), b.size(), server));
      ASSERT_EQ(sent.size(), 1u);
      ASSERT_EQ(sent[0].type, WireType(GameMessageKind::kTakeGroundItem));
      // The server's message, naming this world's Rey.
      ByteCursor told(sent[0].payload);
      // Skips the actor's id, which is the one from the server's world. The number after it is the
      // ground object's id and is the same in both.
      told.I32();
      std::vector<std::uint8_t> take;
      WriteTakeGroundPayload(take, rey->GUMID, told.I32());
      EXPECT_TRUE(ApplyTakeGroundPayload(take.data(), take.size(), server));
      EXPECT_TRUE(clientSent.empty()) << "the client told the server of its own";
    }
    // Both machines: the stim in the hands, the rifle alone on the ground.
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), stim) << mode;
    const std::vector<GroundItem*> left = Lying(w.ground);
    ASSERT_EQ(left.size(), 1u) << mode;
    EXPECT_EQ(left[0]->GetItem(), rifle) << mode;
    if (mode == 3) {
      ASSERT_EQ(w.neighbours.throwPlaces.size(), 1u);
      // Kept for the client's turn, in which this world and its fakes no longer exist.
      thrownFrom = w.neighbours.throwPlaces[0];
      ASSERT_TRUE(thrownFrom.has_value()) << "the throw names no place";
      EXPECT_EQ(thrownFrom->pocket, kHandsPocket);
      ASSERT_EQ(sent.size(), 1u);
      std::vector<std::uint8_t> expected;
      // The take is compared byte by byte with one written for this actor and the stim, which
      // settles its contents as well as its kind.
      WriteTakeGroundPayload(expected, rey->GUMID, kStimId);
      EXPECT_EQ(sent[0].payload, expected);
    }
  }
  SetGameType(kind);
}

// The server's take is followed only where it can be: on a client, from
// the server, for a ground item there, into hands with room.
TEST(ActorMessages, ATakeIsRefusedWholeUnlessItResolves) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0};
  struct Case {
    const char* what;
    int mode;
    int recorder;  // 2: a recording plays back
    MessageSender sender;
    int objectId;
    bool handsFull;
    int trim;
    bool applied;
  };
  // The word is followed in two cases: on a client when it comes from the server, and in a
  // playback. The server itself, and a game on one machine, refuse it even when all the ids are
  // good.
  const Case cases[] = {
      {"a client hears the server", 2, 0, server, 30, false, 0, true},
      {"a peer's word", 2, 0, peerOfSide0, 30, false, 0, false},
      {"on the server", 3, 0, peerOfSide0, 30, false, 0, false},
      {"a ground object not here", 2, 0, server, 99, false, 0, false},
      {"a negative id", 2, 0, server, -1, false, 0, false},
      {"no room: the hands were not emptied first", 2, 0, server, 30, true, 0, false},
      {"a short message", 2, 0, server, 30, false, -1, false},
      {"a long message", 2, 0, server, 30, false, 1, false},
      {"a playback of the server's recording", 0, 2, server, 30, false, 0, true},
      {"a playback, the ground object not here", 0, 2, server, 99, false, 0, false},
      {"a game on one machine", 0, 0, server, 30, false, 0, false},
  };
  const GameKind kind = GameType();
  for (const Case& c : cases) {
    ItemWorld w;
    SetGameType(GameKind::Multiplayer);  // each world starts a game of its own
    w.world.SetNetworkMode(c.mode);
    w.neighbours.recorder = c.recorder;
    // Another player's man: what he takes stays in his hands here.
    ZMonster* rey = w.Make("Rey", w.world.AddSide(true, 0));
    // His own pick-up of it, as a playback replays it.
    QueuedAction* pickUp = NewQueuedAction(ActionKind::akPickUp);
    // The pick-up names the ground object by its id, the same 30 that the stim gets below.
    pickUp->Options = 30;
    rey->m_Queue.Actions = pickUp;
    AsFakeSet(rey->Inventory)->backpackCapacity = 0;
    // Null when the hands start empty, so the same comparison further down covers both kinds of
    // refused row.
    Item* rifle = c.handsFull ? NewItem("Rifle") : nullptr;
    if (rifle) w.Hold(rey, rifle);
    GroundItem* lying = DropItemAt(nullptr, NewItem("Stim"), {1, 0, 1}, true);
    lying->SetNetId(30);
    Item* stim = lying->GetItem();
    std::vector<std::uint8_t> b;
    WriteTakeGroundPayload(b, rey->GUMID, c.objectId);
    b.resize(std::size_t(int(b.size()) + c.trim));
    EXPECT_EQ(ApplyTakeGroundPayload(b.data(), b.size(), c.sender), c.applied) << c.what;
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), c.applied ? stim : rifle) << c.what;
    EXPECT_EQ(Lying(w.ground).size(), c.applied ? 0u : 1u) << c.what;
    // Taken by the recorded word, nothing is left for the replayed pick-up.
    const bool spent = pickUp->Options.Int() == -1 && pickUp->Options1.Int() == -1;
    EXPECT_EQ(spent, c.applied && c.recorder == 2) << c.what;
    FreeActionList(&rey->m_Queue.Actions);
  }
  SetGameType(kind);
}

// What the cursor was given.
struct CursorTaker : ItemUseHooks {
  std::vector<Item*> onCursor;
  // Installs itself for its lifetime. The cursor owns the items it was given, so the destructor
  // first takes itself out of the hooks and then frees them.
  CursorTaker() { SetItemUseHooks(this); }
  ~CursorTaker() override {
    SetItemUseHooks(nullptr);
    for (Item* i : onCursor) delete i;
  }
  void TakeItemOnCursor(ZMonster*, Item* item) override { onCursor.push_back(item); }
};

// In a network game the picked-up item ends on the cursor of the picker's
// own player only: the server's for its own man after its take, a client's
// for its own man when the server's word comes; everybody else's copy keeps
// it in the hands.
TEST(ActorMessages, APickedUpItemGoesOntoThePickersOwnCursorOnly) {
  const MessageSender server{true, -1};
  struct Case {
    const char* what;
    int mode;      // 3: the server picks up; 2: a client hears its word
    int recorder;  // 2: a recording plays back
    bool ownMan;   // on this machine's side
    bool bot;      // his side is played by the computer
    bool handsFull;
    bool lifted;
  };
  // The item is lifted when the man stands on this machine's side and the game is live. A
  // computer's man, another player's man and a playback leave it in the hands.
  const Case cases[] = {
      {"the server's own man", 3, 0, true, false, false, true},
      {"the server's own man, his rifle thrown out first", 3, 0, true, false, true, true},
      {"the server, another player's man", 3, 0, false, false, false, false},
      {"the server, a computer's man", 3, 0, false, true, false, false},
      {"a client's own man", 2, 0, true, false, false, true},
      {"a client, another player's man", 2, 0, false, false, false, false},
      {"a playback of the server's own man", 0, 2, true, false, false, false},
  };
  const GameKind kind = GameType();
  for (const Case& c : cases) {
    ItemWorld w;
    CursorTaker cursor;
    SetGameType(GameKind::Multiplayer);  // each world starts a game of its own
    std::vector<GameMessage> sent;
    // Mode 0 is the playback, which runs without a transport.
    if (c.mode) {
      w.world.mp.AttachTransport(std::make_unique<SentMessages>(&sent), NetworkRole(c.mode));
    }
    w.neighbours.recorder = c.recorder;
    // Side 0 is the local side, so only a man on it is this machine's own.
    const int side = c.ownMan ? 0 : w.world.AddSide(true, 0);
    if (c.bot) w.world.mp.Side(side)->m_Player.ai = true;
    ZMonster* rey = w.Make("Rey", side);
    QueuedAction* pickUp = NewQueuedAction(ActionKind::akPickUp);
    pickUp->Options = 30;
    rey->m_Queue.Actions = pickUp;
    AsFakeSet(rey->Inventory)->backpackCapacity = 0;
    if (c.handsFull) w.Hold(rey, NewItem("Rifle"));
    GroundItem* lying = DropItemAt(nullptr, NewItem("Stim"), {1, 0, 1}, true);
    lying->SetNetId(30);
    Item* stim = lying->GetItem();
    if (c.mode == 3) {
      rey->m_Queue.ExecutePickUp(lying, false);
      ASSERT_FALSE(sent.empty()) << c.what;
      // The take must be the last message sent, also when the rifle was thrown out before it.
      EXPECT_EQ(sent.back().type, WireType(GameMessageKind::kTakeGroundItem)) << c.what << ": the take is told first";
    } else {
      std::vector<std::uint8_t> b;
      WriteTakeGroundPayload(b, rey->GUMID, 30);
      ASSERT_TRUE(ApplyTakeGroundPayload(b.data(), b.size(), server)) << c.what;
      // Our own copy of the pick-up, coming later, must not drop the cursor's item.
      if (c.mode == 2) EXPECT_EQ(pickUp->Options.Int() == -1, c.lifted) << c.what;
    }
    EXPECT_TRUE(Lying(w.ground).size() == (c.handsFull ? 1u : 0u))
        << c.what << ": only the thrown-out rifle lies there";
    // The stim is in one place and not in two: on the cursor with empty hands, or in the hands
    // with nothing on the cursor.
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), c.lifted ? nullptr : stim) << c.what;
    EXPECT_EQ(cursor.onCursor, c.lifted ? std::vector<Item*>{stim} : std::vector<Item*>{}) << c.what;
    FreeActionList(&rey->m_Queue.Actions);
  }
  SetGameType(kind);
}

TEST(ActorMessages, ReceivedKnivesAndThrowsMoveOnlyWhatExists) {
  ItemWorld w;
  w.world.SetNetworkMode(2);
  const MessageSender server{true, -1};
  ZMonster* a = w.Make("Quist");
  std::vector<std::uint8_t> b;
  LaunchRecord launch;
  launch.start = {1, 1, 1};
  launch.velocity = {0, 0, 3};
  // The throw names no place, which means the item in the hands. The same bytes are refused while
  // the hands are empty and accepted once they hold the grenade.
  WriteThrowPayload(b, a->GUMID, nullptr, 40, launch);
  EXPECT_FALSE(ApplyThrowPayload(b.data(), b.size(), server)) << "nothing to throw";
  Item* grenade = NewItem("Grenade");
  w.Hold(a, grenade);
  EXPECT_TRUE(ApplyThrowPayload(b.data(), b.size(), server));
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  ASSERT_EQ(w.ground.Count(), 1);
  GroundItem* thrown = AsGroundItem(static_cast<WorldObject*>(w.ground.Head()->value));
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->GetItem(), grenade);
  EXPECT_NEAR(Vec3Distance(thrown->m_Position, launch.start), 0, 1e-5f);

  KnifeHitRecord hit;
  hit.knifeId = 555;
  hit.angle = 0.2f;
  hit.speed = 8;
  b.clear();
  WriteKnifePayload(b, a->GUMID, hit);
  EXPECT_FALSE(ApplyKnifePayload(b.data(), b.size(), server)) << "no such knife";
  // The hit finds its object by the id alone, so the grenade that was just thrown can stand in for
  // a knife here. Only the id differs from the refused message.
  hit.knifeId = thrown->m_Id;
  b.clear();
  WriteKnifePayload(b, a->GUMID, hit);
  EXPECT_TRUE(ApplyKnifePayload(b.data(), b.size(), server));
  EXPECT_EQ(a->m_Carried.KnifeCount(), 1);
}

}  // namespace
