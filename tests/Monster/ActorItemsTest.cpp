// Items between actors and the world: throws and drops, scripted gifts,
// throwing knives at their angles, stuck knives and their wounds, the nearest
// live explosive, traps, pose tests, the look-around, and the messages peers
// send about all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/objects/ObjectLists.h"
#include "core/Maths.h"
#include "core/SafeList.h"

namespace {

using actortest::AsFakeItem;
using actortest::AsFakeSet;

// A ground item of the fake: a world object that says it is one.
struct FakeGroundItem : WorldObject {
  FakeGroundItem(int id, const Vec3& at) : WorldObject(id, at, "Items\\Knife.act", false, 0, false) {}
  bool IsGroundItem() const override { return true; }
  Item* item = nullptr;
};

// The neighbours with ground items, item parts and model points.
struct Neighbours : actortest::RecordingNeighbours {
  SafeList* ground = nullptr;
  std::vector<std::unique_ptr<FakeGroundItem>> objects;
  std::map<std::string, bool> definitions;  // names CreateItemByName knows
  std::map<const Item*, bool> liveFuse;
  float rayDistance = -1;  // < 0: the ray misses the actor
  Matrix4 handMatrix = Matrix4::Identity();
  bool hasHandMatrix = false;
  float modelScale = 1;
  std::vector<Vec3> bones;  // world positions; bone 0 is the root
  std::vector<ZMonster*> throwsSent;
  std::vector<std::pair<Item*, int>> gifts;
  std::vector<KnifeHitRecord> knivesSent;
  std::vector<std::pair<Item*, ZMonster*>> armed;

  WorldObject* DropItemAt(ZMonster*, Item* item, const Vec3& at, bool) override {
    Called("DropItemAt");
    objects.push_back(std::make_unique<FakeGroundItem>(100 + int(objects.size()), at));
    objects.back()->item = item;
    if (ground) ground->PushBack(objects.back().get());
    return objects.back().get();
  }
  Item* GroundObjectItem(WorldObject* o) override { return static_cast<FakeGroundItem*>(o)->item; }
  Item* DetachGroundItem(WorldObject* o) override {
    Called("DetachGroundItem");
    auto* g = static_cast<FakeGroundItem*>(o);
    Item* item = g->item;
    g->item = nullptr;
    return item;
  }
  Item* CreateItemByName(const char* name) override {
    return definitions.count(name) ? NewItem(name, 10, 300) : nullptr;
  }
  bool HasLiveFuse(Item* i) override { return liveFuse[i]; }
  bool ModelPointMatrix(const ModelRef*, const char*, Matrix4* out) override {
    *out = Matrix4::Identity();
    return true;
  }
  bool HandModelMatrix(const ModelRef*, Matrix4* out) override {
    *out = handMatrix;
    return hasHandMatrix;
  }
  float ModelScale(const ModelRef*) override { return modelScale; }
  bool RayHitsModel(const ModelRef*, const Vec3&, const Vec3&, float* d) override {
    *d = rayDistance;
    return rayDistance >= 0;
  }
  int ModelBoneCount(const ModelRef*) override { return int(bones.size()); }
  bool BoneWorldMatrix(const ModelRef*, int b, Matrix4* out) override {
    *out = Matrix4::Identity();
    out->m[3][0] = bones[std::size_t(b)].x, out->m[3][1] = bones[std::size_t(b)].y,
    out->m[3][2] = bones[std::size_t(b)].z;
    return true;
  }
  void SendThrow(ZMonster* a, WorldObject*) override { throwsSent.push_back(a); }
  void SendGiveItem(ZMonster*, Item* i, int id) override { gifts.push_back({i, id}); }
  void ArmExplosive(Item* i, ZMonster* owner) override { armed.push_back({i, owner}); }
  void SendKnifeHit(ZMonster*, const void* r) override { knivesSent.push_back(*static_cast<const KnifeHitRecord*>(r)); }
};

// Actions that keep what is queued.
struct QueueKeeper : actortest::RecordingActions {
  std::vector<QueuedAction> queued;
  struct Impact {
    ZMonster* attacker;
    float angle, speed;
  };
  std::vector<Impact> impacts;
  std::vector<std::pair<WorldObject*, int>> watched;
  void QueueActions(ZMonster*, QueuedAction* list) override {
    for (QueuedAction* a = list; a; a = a->next) queued.push_back(*a);
    FreeActionList(&list);
  }
  void TakeImpact(ZMonster*, ZMonster* attacker, const Vec3&, float angle, float speed) override {
    impacts.push_back({attacker, angle, speed});
  }
  void TripWireAddWatched(WorldObject* w, ZMonster*, int side) override { watched.push_back({w, side}); }
  void GoToAndUse(ZMonster* a, WorldObject*, const Vec3&, int mode) override {
    Called("GoToAndUse");
    EXPECT_EQ(mode, 2);
    // The action code sends the actor to pick the item up.
    if (QueuedAction* pick = NewQueuedAction(akPickUp)) {
      pick->next = a->Actions;
      a->Actions = pick;
    }
  }
};

// A world with ground items. The fakes above outlive the actor world, so
// the actors are released while they are still installed.
struct ItemWorld {
  ItemWorld() {
    SetActorHooks(&neighbours);
    SetActionHooks(&actions);
    world.services.catalogue["Items\\Knife.act"].name = "Items\\Knife.act";
    neighbours.ground = &ground;
    SetLevelObjectLists(nullptr, &ground, nullptr);
  }
  ~ItemWorld() {
    ground.Clear();
    SetLevelObjectLists(nullptr, nullptr, nullptr);
  }
  ZMonster* Make(const char* name, int side = 0) {
    ZMonster* a = world.Make(name, side);
    if (!a->Inventory) a->Inventory = neighbours.CreateDollPocketSet(a);
    return a;
  }
  void Hold(ZMonster* a, Item* item) { AsFakeSet(a->Inventory)->pockets[kHandsPocket] = item; }

  Neighbours neighbours;
  QueueKeeper actions;
  SafeList ground;
  actortest::ActorWorld world;
};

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
    if (c.networkMode) w.world.SetNetworkMode(c.networkMode);
    w.neighbours.recorder = c.recorder;
    w.neighbours.gameType = c.multiplayer ? 3 : 1;
    ZMonster* a = w.Make("Brandt");
    a->m_Position = {2, 0, 5};
    a->SetAngles(0, 1.0f, 0);
    Item* rock = w.neighbours.NewItem("Rock", 10, 500);
    const int nextId = PeekNextGroundObjectId();
    WorldObject* o = a->ThrowItemOut(rock, nullptr, nullptr);
    ASSERT_EQ(o != nullptr, c.created) << c.what;
    EXPECT_EQ(int(w.neighbours.throwsSent.size()), c.sent ? 1 : 0) << c.what;
    if (!o) {
      EXPECT_EQ(w.neighbours.Count("DropItemAt"), 0) << c.what;
      continue;
    }
    // From the box centre, tossed forward-ish at 4.2..5.4, spinning about a
    // level axis across the flight, light as the item.
    Vec3 bmin, bmax;
    a->GetBounds(bmin, bmax);
    EXPECT_NEAR(Vec3Distance(o->m_Position, (bmin + bmax) * 0.5f), 0, 1e-4f) << c.what;
    const float speed = Vec3Length(o->m_Velocity);
    EXPECT_GE(speed, 4.2f - 1e-4f) << c.what;
    EXPECT_LE(speed, 5.4f + 1e-4f) << c.what;
    EXPECT_NEAR(Dot(o->m_SpinAxis, o->m_Velocity), 0, 1e-4f) << c.what;
    EXPECT_EQ(o->m_SpinAxis.y, 0) << c.what;
    EXPECT_FLOAT_EQ(o->m_Mass, 0.5f) << c.what;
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
  EXPECT_EQ(a->DropItemFromHands(nullptr), nullptr) << "empty hands";
  Item* rifle = w.neighbours.NewItem("Rifle", 0, 3000);
  w.Hold(a, rifle);
  a->InHandsModel = reinterpret_cast<ModelRef*>(std::uintptr_t(0x50));
  w.neighbours.hasHandMatrix = true;
  w.neighbours.handMatrix.m[3][0] = 0.8f;  // the hand, in a model drawn twice as large
  w.neighbours.handMatrix.m[3][1] = 2.4f;
  w.neighbours.modelScale = 2;
  a->m_Position = {1, 0, 1};
  LaunchRecord given;
  given.velocity = {0, 0, 2};
  WorldObject* o = a->DropItemFromHands(&given);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  EXPECT_EQ(a->InHandsModel, nullptr);
  EXPECT_NEAR(Vec3Distance(o->m_Position, {1.4f, 1.2f, 1}), 0, 1e-4f);
  EXPECT_NEAR(Vec3Distance(o->m_Velocity, given.velocity), 0, 1e-6f);
  EXPECT_EQ(w.neighbours.GroundObjectItem(o), rifle);

  // A client only asks: the request takes the item over.
  Item* pistol = w.neighbours.NewItem("Pistol", 0, 900);
  w.Hold(a, pistol);
  w.world.SetNetworkMode(2);
  EXPECT_EQ(a->DropItemFromHands(nullptr), nullptr);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), pistol) << "a client's drop goes through the server";
  a->DropHandsItem();
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  EXPECT_EQ(w.neighbours.destroyed, std::vector<std::string>{"Pistol"});
}

TEST(ActorItems, GiveNewItemForcesAKnownDefinitionIntoTheHands) {
  ItemWorld w;
  w.neighbours.definitions["Knife"] = true;
  ZMonster* a = w.Make("Lorne");
  EXPECT_EQ(a->GiveNewItem("NoSuchThing"), nullptr);
  EXPECT_EQ(a->GiveNewItem(nullptr), nullptr);
  EXPECT_TRUE(w.neighbours.gifts.empty());
  EXPECT_EQ(a->ItemUse, nullptr);
  Item* knife = a->GiveNewItem("Knife");
  ASSERT_NE(knife, nullptr);
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), knife);
  EXPECT_EQ(a->ItemUse, knife);
  ASSERT_EQ(w.neighbours.gifts.size(), 1u);
  EXPECT_EQ(w.neighbours.gifts[0].second, -1);
  // Without pockets the gift has nowhere to go: destroyed, nothing sent.
  ZMonster* bare = w.Make("Raider", 1);
  bare->Inventory = nullptr;
  EXPECT_EQ(bare->GiveNewItem("Knife"), nullptr);
  EXPECT_EQ(w.neighbours.destroyed, std::vector<std::string>{"Knife"});
  EXPECT_EQ(w.neighbours.gifts.size(), 1u);
}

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
    w.neighbours.bones = {{0, 0, 0}, {0, 1.5f, 0}, {0, 1.0f, 0}};
    w.neighbours.rayDistance = 0.01f;  // within any reach
    auto* knife = static_cast<FakeGroundItem*>(
        w.neighbours.DropItemAt(thrower, w.neighbours.NewItem("Knife", 10, 100), {0, 1.2f, 0}, true));
    knife->UncollidableActor = thrower;
    // The knife points along -x; it flies at the case's angle to that.
    const float r = c.degrees * kPi / 180;
    const Vec3 velocity = Vec3{-std::cos(r), std::sin(r), 0} * 10.0f;
    KnifeHitRecord record;
    EXPECT_EQ(target->TryStickKnife(knife, velocity, record), c.result) << c.degrees;
    EXPECT_EQ(target->KnifeCount(), c.stuck ? 1 : 0) << c.degrees;
    EXPECT_EQ(int(w.actions.impacts.size()), c.stuck ? 1 : 0) << c.degrees;
    EXPECT_EQ(w.ground.Contains(knife), !c.stuck) << c.degrees;
    const bool recorded = c.result || c.stuck;
    ASSERT_EQ(int(w.neighbours.knivesSent.size()), recorded ? 1 : 0) << c.degrees;
    if (!recorded) continue;
    EXPECT_NEAR(w.neighbours.knivesSent[0].angle, r, 1e-4f) << c.degrees;
    EXPECT_EQ(w.neighbours.knivesSent[0].knifeId, knife->m_Id) << c.degrees;
    if (c.stuck) {
      EXPECT_EQ(w.actions.impacts[0].attacker, thrower);
      EXPECT_NEAR(w.actions.impacts[0].speed, 10, 1e-3f);
    }
  }
}

TEST(ActorItems, KnivesGrazeOutOfReachAndHeavyKnivesHitHarder) {
  ItemWorld w;
  ZMonster* target = w.Make("Raider", 1);
  auto* knife = static_cast<FakeGroundItem*>(
      w.neighbours.DropItemAt(nullptr, w.neighbours.NewItem("Axe", 10, 1000), {0, 1, 0}, true));
  knife->m_SpinRate = 10;
  knife->m_Velocity = {-5, 0, 0};
  KnifeHitRecord record;
  // Beyond the reach but within a step: it grazes and slows down.
  w.neighbours.rayDistance = 1.0f;
  EXPECT_FALSE(target->TryStickKnife(knife, {-5, 0, 0}, record));
  EXPECT_FLOAT_EQ(knife->m_SpinRate, 2);
  EXPECT_FLOAT_EQ(knife->m_Velocity.x, -1);
  // A hit record of a 1000-unit knife: speed times sqrt(1000 x 0.004) = 2.
  record = {};
  record.knifeId = knife->m_Id;
  record.speed = 3;
  target->ApplyKnifeHit(record);
  ASSERT_EQ(w.actions.impacts.size(), 1u);
  EXPECT_FLOAT_EQ(w.actions.impacts[0].speed, 6);
  // A record naming no knife on the ground changes nothing.
  record.knifeId = 999;
  target->ApplyKnifeHit(record);
  EXPECT_EQ(w.actions.impacts.size(), 1u);
}

TEST(ActorItems, StuckKnivesFollowTheirBoneAndReopenTheirWound) {
  ItemWorld w;
  ZMonster* a = w.Make("Rey");
  w.neighbours.bones = {{0, 0, 0}, {0, 1.5f, 0}, {0.2f, 1.0f, 0}};
  Item* blade = w.neighbours.NewItem("Knife", 10, 100);
  WorldObject* knife = w.neighbours.DropItemAt(nullptr, blade, {0.25f, 1.1f, 0}, true);
  a->StickKnife(knife, {0.25f, 1.1f, 0});
  EXPECT_FALSE(w.ground.Contains(knife));
  // It hangs on bone 2 (the nearest, the root left out) and moves with it.
  w.neighbours.bones[2] = {1.2f, 1.0f, 0};
  a->UpdateKnives();
  EXPECT_NEAR(Vec3Distance(knife->m_Position, {1.25f, 1.1f, 0}), 0, 1e-4f);

  // Its wound had stopped shrinking; taken out, the knife lets it bleed 20 a tick.
  Wound* wound = a->BodyInfo.AddWound(nullptr, 10, bpBody, 0, 0.5f);
  ASSERT_NE(wound, nullptr);
  wound->KnifeGOID = knife->m_Id;
  wound->decayTicks = 0;
  wound->timer = 10;
  EXPECT_EQ(a->RemoveKnife(knife), blade);
  EXPECT_EQ(a->Knives, nullptr) << "the empty list is freed";
  EXPECT_FLOAT_EQ(wound->bleed, 20);
  const float before = a->BodyInfo.HP;
  a->BodyInfo.Update(10);
  EXPECT_FLOAT_EQ(a->BodyInfo.HP, before - 20);
  EXPECT_EQ(a->RemoveKnife(knife), nullptr) << "not stuck any more";
}

TEST(ActorItems, NearestLiveExplosiveSendsTheActorAndMarksThePickUp) {
  ItemWorld w;
  ZMonster* a = w.Make("Hale");
  a->m_Position = {0, 0, 0};
  Item* dud = w.neighbours.NewItem("Dud");
  Item* near = w.neighbours.NewItem("Near");
  Item* far = w.neighbours.NewItem("Far");
  w.neighbours.liveFuse[near] = w.neighbours.liveFuse[far] = true;
  w.neighbours.DropItemAt(nullptr, dud, {0.5f, 0, 0}, true);
  WorldObject* nearObject = w.neighbours.DropItemAt(nullptr, near, {3, 0, 0}, true);
  w.neighbours.DropItemAt(nullptr, far, {0, 0, 6}, true);
  EXPECT_EQ(a->FindNearestGroundItem(), nearObject);
  ASSERT_EQ(CountActions(a->Actions), 2);
  EXPECT_EQ(a->Actions->WType, akPickUp);
  EXPECT_EQ(a->Actions->next->WType, akGraphCommand);
  EXPECT_EQ(a->Actions->next->Time, 0);
  w.neighbours.liveFuse.clear();
  EXPECT_EQ(a->FindNearestGroundItem(), nullptr);
}

TEST(ActorItems, SuspectedTrapsAreWatchedOrSaid) {
  ItemWorld w;
  ZMonster* mine = w.Make("Hale");
  ZMonster* raider = w.Make("Raider", 1);
  WorldObject wire;
  mine->SuspectTrap(&wire, true);
  ASSERT_EQ(w.actions.watched.size(), 1u);
  EXPECT_EQ(w.actions.watched[0].second, 0);
  EXPECT_EQ(w.actions.Count("TripWireNotice"), 1);
  mine->SuspectTrap(&wire, false);
  raider->SuspectTrap(&wire, false);
  ASSERT_EQ(w.neighbours.phrases.size(), 1u) << "only the local side speaks";
  EXPECT_EQ(w.neighbours.phrases[0].second, "PC suspects a trap or mine ");
}

TEST(ActorItems, PoseTestsLeaveThePoseAndLookAroundQueuesFiveSteps) {
  ItemWorld w;
  ZMonster* a = w.Make("Brandt");
  a->CurrentPose = 1;
  a->CanTakePose(2);
  EXPECT_EQ(a->CurrentPose, 1);
  EXPECT_FALSE(a->CanTakePose(3));
  EXPECT_EQ(a->TestAnimStateClearance(asIdleStand), -1) << "a state without motions";

  a->SetAngles(0, 1.0f, 0);
  a->LookAround(4, 1.0f);
  ASSERT_EQ(w.actions.queued.size(), 5u);
  const int kinds[] = {akTurn, akWait, akTurn, akWait, akTurn};
  const float headings[] = {0.5f, 0, 1.5f, 0, 1.0f};
  for (int i = 0; i < 5; ++i) {
    const QueuedAction& q = w.actions.queued[std::size_t(i)];
    EXPECT_EQ(q.WType, kinds[i]) << i;
    EXPECT_EQ(q.Breakable, 1) << i;
    if (q.WType == akTurn)
      EXPECT_NEAR(q.Destination.y, headings[i], 1e-5f) << i;
    else
      EXPECT_FLOAT_EQ(q.Time, 2) << i;
  }
}

TEST(ActorItems, HandsAndFireQuestions) {
  ItemWorld w;
  ZMonster* a = w.Make("Venn");
  EXPECT_TRUE(a->CanUseHandsItem()) << "empty hands";
  w.Hold(a, w.neighbours.NewItem("Rifle", 0));
  EXPECT_FALSE(a->CanUseHandsItem()) << "a weapon";
  a->FireMode = 6;
  EXPECT_TRUE(a->CanUseHandsItem()) << "fire mode 6";
  QueuedAction* aim = NewQueuedAction(akAim);
  QueuedAction* wait = NewQueuedAction(akWait);
  wait->next = aim;
  a->Actions = wait;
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
  ASSERT_EQ(bytes.size(), LaunchRecord::kWireSize);
  LaunchRecord back;
  ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(back.start, launch.start);
  EXPECT_EQ(back.velocity, launch.velocity);
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size() - 1));
  bytes.back() = 0;
  EXPECT_FALSE(back.Read(bytes.data(), bytes.size())) << "flag 0";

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
    bytes.clear();
    k.Write(bytes);
    ASSERT_EQ(bytes.size(), KnifeHitRecord::kWireSize);
    KnifeHitRecord r;
    EXPECT_EQ(r.Read(bytes.data(), bytes.size()), c.ok) << c.what;
  }
}

TEST(ActorMessages, SendersAndValuesAreCheckedBeforeAnythingChanges) {
  ItemWorld w;
  ZMonster* rey = w.Make("Rey", 0);
  ZMonster* raider = w.Make("Raider", w.world.AddSide(true, 1));
  const int ours = rey->GUMID, theirs = raider->GUMID;
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  std::vector<std::uint8_t> b;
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
  const std::vector<Case> cases = {
      {"a client hears health from the server", 2, health(ours, 50, 20), server, ApplyHealthPayload, true},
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
    const float hp = rey->BodyInfo.HP;
    const bool applied = c.apply(c.bytes.data(), c.bytes.size(), c.sender);
    EXPECT_EQ(applied, c.ok) << c.what;
    if (!applied && c.apply == ApplyHealthPayload) {
      EXPECT_EQ(rey->BodyInfo.HP, hp) << c.what;
    }
  }
  EXPECT_TRUE(raider->IsDead());
  EXPECT_FLOAT_EQ(rey->BodyInfo.HP, 40);
}

TEST(ActorMessages, AnItemLetGoComesFromWhoMaySendItWithAnIdTheServerGives) {
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfSide1{false, 1};
  const ItemPlace hands{kHandsPocket}, emptyPocket{kBodyArmourPocket}, otherCell{kHandsPocket, 1, 0},
      inAVest{1, 0, 0, 7, 0, 0};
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
    w.neighbours.DropItemAt(nullptr, w.neighbours.NewItem("Knife", 10, 200), {}, true);
    const int usedId = w.neighbours.objects.back()->m_Id;
    Item* grenade = w.neighbours.NewItem("Grenade", 10, 400);
    w.Hold(rey, grenade);
    rey->ItemUse = grenade;

    const int gumid = c.actor == 0 ? rey->GUMID : c.actor;
    std::vector<std::uint8_t> b;
    WriteItemToGroundPayload(b, gumid, c.place, c.objectId == kUsedId ? usedId : c.objectId);
    b.resize(std::size_t(int(b.size()) + c.trim));
    const int nextId = PeekNextGroundObjectId();
    const bool applied = ApplyItemToGroundPayload(b.data(), b.size(), c.sender);
    ASSERT_EQ(applied, c.expectedId != 0) << c.what;
    if (!applied) {
      EXPECT_EQ(rey->BodyInfo.GetItemInHands(), grenade) << c.what;
      EXPECT_EQ(w.neighbours.objects.size(), 1u) << c.what;
      EXPECT_TRUE(w.neighbours.gifts.empty() && w.neighbours.armed.empty()) << c.what;
      continue;
    }
    const int id = c.expectedId == kServerGives ? nextId : c.expectedId;
    EXPECT_EQ(rey->BodyInfo.GetItemInHands(), nullptr) << c.what;
    EXPECT_EQ(rey->ItemUse, nullptr) << c.what;
    ASSERT_EQ(w.neighbours.objects.size(), 2u) << c.what;
    EXPECT_EQ(w.neighbours.objects[1]->item, grenade) << c.what;
    EXPECT_EQ(w.neighbours.objects[1]->m_Id, id) << c.what;
    ASSERT_EQ(w.neighbours.armed.size(), 1u) << c.what;
    EXPECT_EQ(w.neighbours.armed[0].second, rey) << c.what;
    // Only the server passes the message on, with the id it gave.
    if (c.mode == 3) {
      ASSERT_EQ(w.neighbours.gifts.size(), 1u) << c.what;
      EXPECT_EQ(w.neighbours.gifts[0].second, id) << c.what;
    } else {
      EXPECT_TRUE(w.neighbours.gifts.empty()) << c.what;
    }
  }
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
  WriteThrowPayload(b, a->GUMID, 40, launch);
  EXPECT_FALSE(ApplyThrowPayload(b.data(), b.size(), server)) << "nothing to throw";
  Item* grenade = w.neighbours.NewItem("Grenade", 10, 400);
  w.Hold(a, grenade);
  EXPECT_TRUE(ApplyThrowPayload(b.data(), b.size(), server));
  EXPECT_EQ(a->BodyInfo.GetItemInHands(), nullptr);
  ASSERT_EQ(w.neighbours.objects.size(), 1u);
  EXPECT_EQ(w.neighbours.objects[0]->item, grenade);
  EXPECT_NEAR(Vec3Distance(w.neighbours.objects[0]->m_Position, launch.start), 0, 1e-5f);

  KnifeHitRecord hit;
  hit.knifeId = 555;
  hit.angle = 0.2f;
  hit.speed = 8;
  b.clear();
  WriteKnifePayload(b, a->GUMID, hit);
  EXPECT_FALSE(ApplyKnifePayload(b.data(), b.size(), server)) << "no such knife";
  hit.knifeId = w.neighbours.objects[0]->m_Id;
  b.clear();
  WriteKnifePayload(b, a->GUMID, hit);
  EXPECT_TRUE(ApplyKnifePayload(b.data(), b.size(), server));
  EXPECT_EQ(a->KnifeCount(), 1);
}

}  // namespace
