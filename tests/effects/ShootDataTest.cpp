#include "effects/ShootData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/Hits.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollideTri.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "effects/EffectsFakes.h"
#include "effects/ShotPayload.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "items/ItemTables.h"
#include "world/LightManager.h"
#include "world/Materials.h"

namespace {

using actortest::ActorWorld;
using fxtest::EffectsWorld;

TEST(BulletTracer, HeadAndTailFollowTheBullet) {
  struct Case {
    float d, maximum, segment;
    bool drawn;
    float head, tail;
  };
  const Case cases[] = {
      {0.29f, 10, 1, false, 0, 0},                                                           // under the minimum
      {0.8f, 10, 1, true, 0.8f, 0.3f}, {5, 10, 1, true, 5, 4},    {12, 10, 1, true, 10, 9},  // past the arrival point
      {12, 0.5f, 1, true, 0.5f, 0.3f}, {NAN, 10, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    float head = -1, tail = -1;
    EXPECT_EQ(TracerSpan(c.d, c.maximum, c.segment, 0.3f, &head, &tail), c.drawn) << c.d;
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(head, c.head) << c.d;
    EXPECT_FLOAT_EQ(tail, c.tail) << c.d;
  }
}

// The generator as the target's side AI hears of the attack.
struct KillingHooks : fxtest::FakeEffectsHooks {
  bool voiceBusy = false;
  std::uint32_t stateAtTell = 0;
  bool IsVoiceBusy(ZMonster*) override { return voiceBusy; }
  void TellAttacked(ZMonster*, ZMonster*) override {
    stateAtTell = RandomState();
    calls.emplace_back("TellAttacked");
  }
};

class Bullets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    ball = FindItemDef("Ball");
    ASSERT_NE(ball, nullptr);
    SetEffectsHooks(&hooks);
    SetRecorderStateSource(&hooks);
    CreateEffectManager();
    // The hits the bullets land, worked out by combat's rules.
    SetHitTrace(&trace);
  }
  void TearDown() override {
    SetHitTrace(nullptr);
    FreeEffectManager();
    SetRecorderStateSource(nullptr);
    SetEffectsHooks(nullptr);
  }
  // The energy of the last hit landed (0: none since the last look).
  float TakeHitEnergy() {
    const float e = trace.E0;
    trace.E0 = 0;
    return e;
  }
  // Frames of `dt` game time (the first one is the linking frame's).
  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      gEffectManager->ClearFrameFlag();
      gEffectManager->Tick(dt, dt);
    }
  }
  BulletTemplate Shot(float distance, float speedFactor = 1) {
    BulletTemplate t;
    t.ammo = ball;
    t.speedFactor = speedFactor;
    t.start = Vec3(0, 1, 0);
    t.end = Vec3(0, 1, distance);
    t.distance = distance;
    t.damageKind = 2;
    t.bodyPart = 1;
    return t;
  }

  ActorWorld world;
  KillingHooks hooks;
  HitTrace trace;
  const ItemDef* ball = nullptr;
};

TEST_F(Bullets, OneBulletArrivesOnceWithTheShotsSpeedFactor) {
  ZMonster* shooter = world.Make("Shooter", 0);
  ZMonster* target = world.Make("Target", ZMonster::kNoSideIndex);
  BulletTemplate t = Shot(94, 0.5f);  // 940 x 0.5: 0.2 s in flight
  t.actorHit = target;
  EffItem* item = CreateBullet(t, shooter, nullptr);
  ASSERT_NE(item, nullptr);
  auto* b = static_cast<ShootData*>(item->data);
  EXPECT_TRUE(item->pausable);
  EXPECT_FALSE(item->realTime);
  EXPECT_FLOAT_EQ(b->speed, 470);
  EXPECT_FLOAT_EQ(b->flightTime, 0.2f);
  EXPECT_FLOAT_EQ(b->tracer.segment, 470 / 70.0f);
  EXPECT_FLOAT_EQ(b->tracer.width, 0.02f);
  ASSERT_EQ(hooks.bulletTimes.size(), 1u);
  EXPECT_FLOAT_EQ(hooks.bulletTimes[0], 0.21f);
  EXPECT_EQ(shooter->m_Aim.BulletsInFlight, 1);

  Frames(1, 0.1f);  // linked in this frame: not stepped
  Frames(1, 0.1f);
  EXPECT_EQ(TakeHitEnergy(), 0.0f);
  Frames(1, 0.1f);
  // The round's energy from where it was fired, at the shot's speed factor.
  Vec3 centre;
  target->GetCentrePosition(centre);
  EXPECT_FLOAT_EQ(TakeHitEnergy(), RoundEnergy(*ball->Ammo(), 0.5f, std::sqrt(LengthSq(centre - t.start))));
  Frames(3, 0.1f);
  EXPECT_EQ(TakeHitEnergy(), 0.0f);
  EXPECT_FALSE(gEffectManager->Contains(item));
  EXPECT_EQ(shooter->m_Aim.BulletsInFlight, 0);
}

// Beyond combat's rules for the hit, the arrival draws one number of the
// program's generator and no more (a hit on the dead is no hit).
TEST_F(Bullets, TheArrivalDrawsOneNumberOfItsOwn) {
  ZMonster* shooter = world.Make("Shooter", 0);
  ZMonster* target = world.Make("Target", ZMonster::kNoSideIndex);
  target->BodyInfo.HP = 0;
  BulletTemplate t = Shot(10);
  t.actorHit = target;
  ASSERT_NE(CreateBullet(t, shooter, nullptr), nullptr);
  SeedRandom(99);
  RandomNext();
  const std::uint32_t afterOneDraw = RandomState();
  SeedRandom(99);
  Frames(3, 0.1f);
  EXPECT_EQ(shooter->m_Aim.BulletsInFlight, 0);
  EXPECT_EQ(RandomState(), afterOneDraw);
}

// A bullet's light burns its whole time even when the bullet is over
// sooner: a blast's first fragment carries the blast's light for half a
// second, while its short streak ends at once.
TEST_F(Bullets, TheLightBurnsItsTimeAfterTheBulletHasEnded) {
  LightManager lights;
  gLightManager = &lights;
  struct Case {
    float lightTime, distance, life;
    int framesLit;  // of 0.05 s, after the linking frame
  };
  const Case cases[] = {
      {0.5f, 1.0f, 0.05f, 9},  // a blast's fragment 0: its streak capped at 0.05 s
      {0.3f, 0.5f, 10.0f, 5},  // a light outlasting a short flight
      {0.0f, 1.0f, 10.0f, 0},
  };
  for (const Case& c : cases) {
    BulletTemplate t = Shot(c.distance);
    t.lightTime = c.lightTime;
    EffItem* item = CreateBullet(t, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    auto* b = static_cast<ShootData*>(item->data);
    b->gravity = true;
    b->life = std::min(b->life, c.life);
    Frames(1, 0.05f);  // linked in this frame: not stepped
    int lit = 0;
    for (int f = 0; f < 20 && gEffectManager->Contains(item); ++f) {
      Frames(1, 0.05f);
      if (!lights.DynamicLights().empty()) ++lit;
    }
    EXPECT_EQ(lit, c.framesLit) << c.lightTime;
    EXPECT_FALSE(gEffectManager->Contains(item)) << c.lightTime;
    EXPECT_TRUE(lights.DynamicLights().empty()) << c.lightTime;
  }
  gLightManager = nullptr;
}

// A loopback of one arrival: the server decides on the arrival's seed, a
// client (here a playback, the same path) replays it from the record. Both
// send the ricochet the same way.
TEST_F(Bullets, AServerAndItsClientSendARicochetTheSameWay) {
  auto* ammo = const_cast<AmmoInfo*>(ball->Ammo());
  ASSERT_NE(ammo, nullptr);
  const float savedChance = ammo->AmmoParamA, savedAngle = gMaterialDescs[1].ricochetAngle;
  ammo->AmmoParamA = 0.9f;
  gMaterialDescs[1].ricochetAngle = 1.0f;
  CollideTri metal{};
  metal.material = 1;
  ArrivalRecord record;
  record.seed = 4321;
  Vec3 sent[2];
  for (int machine = 0; machine < 2; ++machine) {
    hooks.recorder = machine == 0 ? 0 : 2;
    EffItem* item = CreateBullet(Shot(10), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    auto* b = static_cast<ShootData*>(item->data);
    b->direction = Vec3Normalize(Vec3(0.2f, 0, 1));  // about 78 degrees from the wall's normal
    b->hitNormal = Vec3(-1, 0, 0);
    b->targetObject = &metal;
    std::vector<EffItem*> before;
    for (EffItem* i = gEffectManager->running; i; i = i->next) before.push_back(i);
    {
      SeededRandomScope seeded(std::uint32_t(record.seed));
      ASSERT_TRUE(RicochetBullet(b, &record)) << machine;
    }
    EffItem* follower = nullptr;
    for (EffItem* i = gEffectManager->running; i; i = i->next)
      if (i->type == etShootData && std::find(before.begin(), before.end(), i) == before.end()) follower = i;
    ASSERT_NE(follower, nullptr) << machine;
    sent[machine] = static_cast<ShootData*>(follower->data)->direction;
  }
  EXPECT_EQ(record.ricochet, 1);
  EXPECT_NEAR(sent[0].x, sent[1].x, 1e-6f);
  EXPECT_NEAR(sent[0].y, sent[1].y, 1e-6f);
  EXPECT_NEAR(sent[0].z, sent[1].z, 1e-6f);
  EXPECT_LT(sent[0].x, 0.0f);  // away from the wall
  ammo->AmmoParamA = savedChance;
  gMaterialDescs[1].ricochetAngle = savedAngle;
}

// A bullet whose target left the collision grid on its way (a mesh taken
// out of the grid) arrives as a miss: no sparks where it would have struck.
// The same bullet with its target kept throws sparks; a client, and a
// recording played back, keep the target (the server decides).
TEST_F(Bullets, ABulletWhoseTargetLeftTheGridArrivesAsAMiss) {
  struct Case {
    const char* what;
    bool dropped;
    int recorder;  // 2: a recording played back
    bool sparks;
  } cases[] = {{"kept", false, 0, true}, {"dropped", true, 0, false}, {"dropped in playback", true, 2, true}};
  for (const Case& c : cases) {
    hooks.recorder = c.recorder;
    CollideTri wall{};
    wall.material = 1;
    BulletTemplate t = Shot(10);
    t.objectHit = true;
    t.targetObject = &wall;
    t.hitNormal = Vec3(0, 0, -1);
    EffItem* item = CreateBullet(t, nullptr, nullptr);
    ASSERT_NE(item, nullptr) << c.what;
    if (c.dropped) gEffectManager->DropShotTarget(&wall);
    const auto* b = static_cast<const ShootData*>(item->data);
    EXPECT_EQ(b->targetObject == nullptr, c.dropped && c.recorder == 0) << c.what;
    Frames(4, 0.1f);
    EXPECT_FALSE(gEffectManager->Contains(item)) << c.what;
    EXPECT_EQ(gEffectManager->Count(etSpark) > 0, c.sparks) << c.what;
    gEffectManager->Reset();
  }
  hooks.recorder = 0;
}

TEST_F(Bullets, AHostileTargetKilledOrHurtHasItsFollowUps) {
  struct Case {
    bool dead;
    const char* hook;  // the follow-up that must run
    const char* not_;  // and the one that must not
  };
  for (const Case& c :
       {Case{true, "PostKilledEnemy", "TellAttacked"}, Case{false, "TellAttacked", "PostKilledEnemy"}}) {
    const int enemies = world.AddSide(true, atHostile);
    ZMonster* shooter = world.Make("Shooter", 0);
    // A target that lies dead when the bullet arrives, or one the hit
    // cannot kill.
    ZMonster* target = world.Make("Target", enemies, 1e6f);
    if (c.dead) target->BodyInfo.HP = 0;
    shooter->StatsInfo->CanCountHit = true;
    hooks.calls.clear();
    BulletTemplate t = Shot(10);
    t.actorHit = target;
    CreateBullet(t, shooter, nullptr);
    Frames(3, 0.1f);
    auto called = [&](const char* name) {
      return std::find(hooks.calls.begin(), hooks.calls.end(), name) != hooks.calls.end();
    };
    EXPECT_TRUE(called(c.hook)) << c.hook;
    EXPECT_FALSE(called(c.not_)) << c.not_;
    // The shooter's statistics count a hit on the living.
    EXPECT_EQ(shooter->StatsInfo->hits, c.dead ? 0 : 1) << c.hook;
  }
}

// The target's remark queue lives only where it is on the local side: the
// arrival draws the same whether it is busy or not.
TEST_F(Bullets, TheTargetsBusyVoiceLeavesTheGeneratorInStep) {
  const int enemies = world.AddSide(true, atHostile);
  ZMonster* shooter = world.Make("Shooter", 0);
  std::uint32_t states[2] = {};
  for (int busy = 0; busy < 2; ++busy) {
    // A fresh target each time: the first hit changed the first one.
    ZMonster* target = world.Make("Target", enemies, 1e6f);
    hooks.voiceBusy = busy != 0;
    BulletTemplate t = Shot(10);
    t.actorHit = target;
    CreateBullet(t, shooter, nullptr);
    SeedRandom(7);
    Frames(3, 0.1f);
    states[busy] = hooks.stateAtTell;
  }
  EXPECT_NE(states[0], 0u);
  EXPECT_EQ(states[0], states[1]);
}

TEST_F(Bullets, ATracerOfNoLengthEndsWithItsLife) {
  EffItem* item = CreateBullet(Shot(0.2f), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  auto* b = static_cast<ShootData*>(item->data);
  Frames(2, 0.01f);
  EXPECT_FALSE(b->tracer.done);
  EXPECT_TRUE(gEffectManager->Contains(item));
  Frames(2, 0.01f);
  EXPECT_FALSE(gEffectManager->Contains(item));
  // A shot of no length at all: no direction, no number that is not one.
  EffItem* still = CreateBullet(Shot(0), nullptr, nullptr);
  ASSERT_NE(still, nullptr);
  auto* s = static_cast<ShootData*>(still->data);
  Frames(2, 0.004f);  // its life is 0.01 s
  ASSERT_TRUE(gEffectManager->Contains(still));
  EXPECT_TRUE(std::isfinite(s->position.x) && std::isfinite(s->position.z));
}

TEST_F(Bullets, AClientsNetworkedBulletWaitsForTheArrivalMessage) {
  world.SetNetworkMode(2);
  ZMonster* target = world.Make("Target", 0);
  BulletTemplate t = Shot(10);
  t.actorHit = target;
  EffItem* item = CreateBullet(t, nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  item->SetID(5);
  auto* b = static_cast<ShootData*>(item->data);
  EXPECT_TRUE(hooks.bulletTimes.empty());  // no bullet time in a network game
  Frames(10, 0.1f);
  EXPECT_EQ(TakeHitEnergy(), 0.0f);
  EXPECT_TRUE(gEffectManager->Contains(item));  // it waits
  ArrivalRecord record;
  record.stopped = 1;
  BulletArrival(b, &record);
  EXPECT_TRUE(b->stopped);
  EXPECT_GT(TakeHitEnergy(), 0.0f);
  EXPECT_EQ(item->ID, -1);
  Frames(2, 0.1f);
  EXPECT_FALSE(gEffectManager->Contains(item));
}

TEST_F(Bullets, ShooterAndTargetAreForgottenWhenTheyLeave) {
  ZMonster* shooter = world.Make("Shooter", 0);
  ZMonster* target = world.Make("Target", 0);
  BulletTemplate t = Shot(10);
  t.actorHit = target;
  EffItem* item = CreateBullet(t, shooter, nullptr);
  gEffectManager->ForgetActor(shooter);
  gEffectManager->ForgetActor(target);
  auto* b = static_cast<ShootData*>(item->data);
  EXPECT_EQ(b->shooter, nullptr);
  EXPECT_EQ(b->targetActor, nullptr);
  Frames(5, 0.1f);
  EXPECT_EQ(TakeHitEnergy(), 0.0f);
}

// ---- the shot payload ----

ShotPayload TwoBullets() {
  ShotPayload p;
  p.speedFactor = 0.9f;
  p.ammoDef = 1;
  p.shot = 41;
  p.damageKind = 3;
  ShotPayload::Bullet hit;
  hit.actorGumid = 12;
  hit.bodyPart = 4;
  hit.start = Vec3(1, 2, 3);
  hit.end = Vec3(4, 5, 6);
  hit.distance = 5.2f;
  ShotPayload::Bullet wall = hit;
  wall.actorGumid = -1;
  wall.bodyPart = 0;
  wall.objectHit = true;
  wall.normal = Vec3(0, 1, 0);
  wall.objectId = 77;
  p.bullets = {hit, wall};
  return p;
}

TEST(ShotPayload, RoundTripsFieldByField) {
  const ShotPayload p = TwoBullets();
  std::vector<std::uint8_t> bytes;
  p.Write(bytes);
  // 15 bytes of the shot, 4 + 1 + 28 + 1 for the actor hit, 4 + 28 + 1 + 16 for the wall.
  EXPECT_EQ(bytes.size(), 15u + 34u + 49u);
  ShotPayload q;
  std::size_t used = 0;
  ASSERT_TRUE(q.Read(bytes.data(), bytes.size(), &used));
  EXPECT_EQ(used, bytes.size());
  EXPECT_FLOAT_EQ(q.speedFactor, 0.9f);
  EXPECT_EQ(q.ammoDef, 1);
  EXPECT_EQ(q.shot, 41);
  EXPECT_EQ(q.damageKind, 3);
  ASSERT_EQ(q.bullets.size(), 2u);
  EXPECT_EQ(q.bullets[0].actorGumid, 12);
  EXPECT_EQ(q.bullets[0].bodyPart, 4);
  EXPECT_FALSE(q.bullets[0].objectHit);
  EXPECT_TRUE(q.bullets[1].objectHit);
  EXPECT_EQ(q.bullets[1].objectId, 77);
  EXPECT_FLOAT_EQ(q.bullets[1].normal.y, 1);
  EXPECT_FLOAT_EQ(q.bullets[1].end.z, 6);
}

TEST(ShotPayload, RefusesDamagedRecordsWhole) {
  const ShotPayload p = TwoBullets();
  std::vector<std::uint8_t> good;
  p.Write(good);
  // Every cut is refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ShotPayload q = TwoBullets();
    q.shot = -5;
    EXPECT_FALSE(q.Read(good.data(), n)) << n;
    EXPECT_EQ(q.shot, -5) << "a refused read changed the payload";
  }
  struct Case {
    const char* name;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
  };
  const float nan = NAN;
  std::uint8_t nanBytes[4];
  std::memcpy(nanBytes, &nan, 4);
  const Case cases[] = {
      {"body part 6", 19, {6}},
      {"object flag 2", 15 + 34 + 32, {2}},
      {"a start that is no number", 20, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}},
      {"a speed factor that is no number", 1, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + std::ptrdiff_t(c.at));
    ShotPayload q;
    EXPECT_FALSE(q.Read(bad.data(), bad.size())) << c.name;
  }
}

TEST(ShotPayload, GetBulletResolvesTheAmmunition) {
  ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
  ShotPayload p = TwoBullets();
  const ItemDef* ball = FindItemDef("Ball");
  ASSERT_NE(ball, nullptr);
  p.ammoDef = std::uint16_t(ball->Index);
  BulletTemplate t;
  ASSERT_TRUE(p.GetBullet(1, t));
  EXPECT_EQ(t.ammo, ball);
  EXPECT_FLOAT_EQ(t.speedFactor, 0.9f);
  EXPECT_TRUE(t.objectHit);
  EXPECT_EQ(t.actorHit, nullptr);
  EXPECT_EQ(t.targetObject, nullptr);  // no level
  EXPECT_EQ(t.damageKind, 3);
  EXPECT_FALSE(p.GetBullet(2, t));
  EXPECT_FALSE(p.GetBullet(-1, t));
  p.ammoDef = std::uint16_t(FindItemDef("Rifle")->Index);
  EXPECT_FALSE(p.GetBullet(0, t));
  p.ammoDef = 60000;
  EXPECT_FALSE(p.GetBullet(0, t));
}

}  // namespace
