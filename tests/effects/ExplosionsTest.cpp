#include "effects/Explosions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/ObjectFixtures.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actors/ActorRegistry.h"
#include "MultiPlayer/Loopback.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/DamageDigits.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsFakes.h"
#include "effects/EffectsSection.h"
#include "effects/ExplosionMessages.h"
#include "effects/PlacedExplosives.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "objects/ExplosionWave.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using fxtest::EffectsWorld;

TEST(ExplosionWave, TheStepPassingTheDistanceStillReachesIt) {
  const struct {
    float last, radius, distance;
    bool goesOn;
    float from, to;
  } cases[] = {
      {0, 0.5f, 6, true, 0, 0.5f},     {5.5f, 6, 6, true, 5.5f, 6},
      {5.5f, 6.5f, 6, false, 5.5f, 6},  // ends, but only after hitting up to 6
      {6, 7.5f, 7, false, 6, 7},        // 10 fps: a crate at 6.9 is hit
      {7.5f, 9, 7, false, 7.5f, 7},     // nothing left to hit
  };
  for (const auto& c : cases) {
    float from = -1, to = -1;
    EXPECT_EQ(WaveShell(c.last, c.radius, c.distance, &from, &to), c.goesOn) << c.radius;
    EXPECT_FLOAT_EQ(from, c.from) << c.radius;
    EXPECT_FLOAT_EQ(to, c.to) << c.radius;
  }
}

// An object that counts the blasts that reach it.
class Target : public WorldObject {
 public:
  explicit Target(const Vec3& at) : WorldObject(-1, at, nullptr, true, 0, true) {
    m_Bounds.min = Vec3(-0.2f, -0.2f, -0.2f);
    m_Bounds.max = Vec3(0.2f, 0.2f, 0.2f);
    InitPhysics(10, true);
  }
  float OnBlast(const ExplosionWave& wave, float power) override {
    blasts.push_back(wave.LastRadius);
    (void)power;
    return 0;
  }
  std::vector<float> blasts;
};

class Explosions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    SetLevelObjectLists(&objects, &ground, &mines);
  }
  void TearDown() override {
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    for (SafeListIter it(objects); it.Next();) delete static_cast<WorldObject*>(it.Value());
    objects.Clear();
    FreeItemDefs();
  }
  Target* AddTarget(const Vec3& at) {
    auto* t = new Target(at);
    objects.PushBack(t);
    return t;
  }
  // Frames of dt until the wave is gone; the game time it lived.
  float Run(EffectsWorld& fx, float dt) {
    fx.Frame(dt, dt);  // the linking frame
    float lived = 0;
    for (int i = 0; i < 1000 && fx.m().Count(etExplosionWave) > 0; ++i) {
      fx.Frame(dt, dt);
      lived += dt;
    }
    return lived;
  }
  SafeList objects, ground, mines;
  objtest::BoxLevel level{50, -10, 50};
};

TEST_F(Explosions, AWaveOfSixUnitsLivesFourTenthsAndHitsEachTargetOnce) {
  EffectsWorld fx;
  const ItemDef* he = FindItemDef("HE");
  ASSERT_NE(he, nullptr);
  Target* near = AddTarget(Vec3(2, 0.5f, 0));
  Target* far = AddTarget(Vec3(0, 0.5f, 5.5f));
  Target* beyond = AddTarget(Vec3(7, 0.5f, 0));
  ASSERT_NE(CreateExplosionWave(Vec3(0, 0.5f, 0), he, nullptr), nullptr);
  EXPECT_NEAR(Run(fx, 1.0f / 30), 0.4f, 0.05f);
  EXPECT_EQ(near->blasts.size(), 1u);
  EXPECT_EQ(far->blasts.size(), 1u);
  EXPECT_TRUE(beyond->blasts.empty());
  EXPECT_FALSE(near->HasBlastId(0)) << "the wave's id leaves the lists with it";
}

TEST_F(Explosions, ASlowFrameRateDoesNotShortenTheReach) {
  EffectsWorld fx;
  Target* edge = AddTarget(Vec3(5.9f, 0.5f, 0));
  ASSERT_NE(CreateExplosionWave(Vec3(0, 0.5f, 0), FindItemDef("HE"), nullptr), nullptr);
  Run(fx, 0.14f);  // radii 2.1, 4.2, 6.3
  EXPECT_EQ(edge->blasts.size(), 1u);
}

TEST_F(Explosions, TimePassingOnTheMapHitsOnlyWhatTheWaveWouldStillReach) {
  EffectsWorld fx;
  Target* hit = AddTarget(Vec3(0.5f, 0.5f, 0));
  Target* ahead = AddTarget(Vec3(0, 0.5f, 5.5f));
  Target* beyond = AddTarget(Vec3(30, 0.5f, 0));
  EffItem* wave = CreateExplosionWave(Vec3(0, 0.5f, 0), FindItemDef("HE"), nullptr);
  ASSERT_NE(wave, nullptr);
  fx.Frame(0.05f, 0.05f);
  fx.Frame(0.05f, 0.05f);  // radius 0.75
  ASSERT_EQ(hit->blasts.size(), 1u);
  ASSERT_TRUE(ahead->blasts.empty());
  EXPECT_TRUE(fx.m().CompleteAfterTravel());
  EXPECT_EQ(fx.m().Count(etExplosionWave), 0);
  EXPECT_EQ(hit->blasts.size(), 1u) << "not twice";
  EXPECT_EQ(ahead->blasts.size(), 1u);
  EXPECT_TRUE(beyond->blasts.empty()) << "not the whole map";
}

TEST_F(Explosions, ARunningWaveIsSavedAndGoesOnAfterLoading) {
  std::string text;
  {
    EffectsWorld fx;
    EffItem* wave = CreateExplosionWave(Vec3(1, 0.5f, 2), FindItemDef("HE"), nullptr);
    ASSERT_NE(wave, nullptr);
    static_cast<ExplosionWave*>(wave->data)->MasterGUMID = 12;
    fx.Frame(0.1f, 0.1f);
    fx.Frame(0.1f, 0.1f);  // radius 1.5
    TextWriter out(&text);
    SaveEffectsSection(out);
    out.Close();
  }
  EffectsWorld fx;
  Target* ahead = AddTarget(Vec3(1, 0.5f, 6));
  TextReader in(text.data(), text.size(), false);
  EXPECT_EQ(LoadEffectsSection(in), 1);
  EffItem* item = fx.m().FindNextOfType(etExplosionWave, nullptr);
  ASSERT_NE(item, nullptr);
  auto* wave = static_cast<ExplosionWave*>(item->data);
  EXPECT_FLOAT_EQ(wave->Radius, 1.5f);
  EXPECT_FLOAT_EQ(wave->Center.z, 2);
  EXPECT_EQ(wave->Weapon, FindItemDef("HE"));
  // The thrower is looked up when the wave hits: the actors may be read after
  // the effects, so no actor 12 here does not lose him.
  EXPECT_EQ(wave->MasterGUMID, 12);
  Run(fx, 0.05f);
  EXPECT_EQ(ahead->blasts.size(), 1u) << "it reaches on where it stood";
  // A weapon index that names nothing drops the record.
  const std::size_t at = text.find("Weapon");
  ASSERT_NE(at, std::string::npos);
  std::string bad = text.substr(0, at) + "Weapon 99999\n" + text.substr(text.find('\n', at) + 1);
  TextReader badIn(bad.data(), bad.size(), false);
  EXPECT_EQ(LoadEffectsSection(badIn), 0);
}

TEST_F(Explosions, FiguresComeFromTheGrenadeOrMineRecord) {
  ExplosiveFigures f;
  ASSERT_TRUE(FiguresOf(FindItemDef("Grenade"), f));
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(f.fragments, 120);
  EXPECT_FLOAT_EQ(f.waveDistance, 8);
  EXPECT_FLOAT_EQ(f.fuseMin, 3);
  EXPECT_FLOAT_EQ(f.fuseMax, 4);
  EXPECT_LT(f.secondMin, 0);
  ASSERT_TRUE(FiguresOf(FindItemDef("Mine"), f));
  EXPECT_EQ(f.type, -1);
  EXPECT_FLOAT_EQ(f.waveDistance, 6);
  EXPECT_FALSE(FiguresOf(FindItemDef("Wave"), f));
  EXPECT_FALSE(FiguresOf(nullptr, f));
}

TEST_F(Explosions, ArmingStartsTheFuseOnce) {
  EffectsWorld fx;
  ItemDef* def = FindItemDef("Grenade");
  ASSERT_NE(def, nullptr);
  Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  ASSERT_NE(item->Grenade, nullptr);
  GroundItem* g = DropItemInto(nullptr, &ground, item, Vec3(0, 0.5f, 0), true);
  ASSERT_NE(g, nullptr);
  item->Grenade->Grenade = g;
  ArmExplosive(item, nullptr);
  EXPECT_TRUE(item->Grenade->Armed);
  ASSERT_NE(item->Grenade->ActivateTimer, nullptr) << "a 3 to 4 s fuse";
  EXPECT_EQ(item->Grenade->ExplosionTimer, nullptr) << "no second stage";
  EXPECT_FALSE(item->Grenade->Explodable);
  ASSERT_NE(item->Grenade->CheckVisTimer, nullptr) << "the danger watch";
  const auto* watch = static_cast<EffectTimer*>(static_cast<EffItem*>(item->Grenade->CheckVisTimer)->data);
  EXPECT_TRUE(watch->repeat);
  EXPECT_FLOAT_EQ(watch->period, 0.2f);
  const float left = static_cast<EffectTimer*>(static_cast<EffItem*>(item->Grenade->ActivateTimer)->data)->TimeLeft;
  EXPECT_GE(left, 3.0f);
  EXPECT_LE(left, 4.0f);
  void* first = item->Grenade->ActivateTimer;
  ArmExplosive(item, nullptr);
  EXPECT_EQ(item->Grenade->ActivateTimer, first) << "armed once";
  // A contact before the fuse burnt bounces on.
  EXPECT_TRUE(ExplosiveContactCallback(g));
  g->m_PhysicsActive = true;  // still rolling: it waits for its next contact
  MarkFuseBurnt(g);
  EXPECT_TRUE(item->Grenade->Explodable);
  for (SafeListIter it(ground); it.Next();) delete static_cast<WorldObject*>(it.Value());
  ground.Clear();
}

// Time passing on the strategic map sets an armed grenade off: its fuse has
// burnt, its second stage has come. The blast ends the explosive's other
// timers and its trail while the pass still holds them; none is freed twice
// or read after it went (ASan), and nothing is left counting down.
TEST_F(Explosions, TimeOnTheMapSetsOffAnArmedGrenade) {
  // The launcher round made an airburst one: no fuse, a second stage of 1 to 1.5 s.
  auto* airburst = const_cast<GrenadeInfo*>(FindItemDef("HE")->Grenade());
  ASSERT_NE(airburst, nullptr);
  airburst->GrenadeType = gtLVAirBurst;
  airburst->GrenadeParams[4] = airburst->GrenadeParams[5] = 0;
  airburst->GrenadeParams[6] = 1;
  airburst->GrenadeParams[7] = 1.5f;
  const struct {
    const char* def;
    bool secondStage, trail;
  } cases[] = {{"Grenade", false, false}, {"HE", true, true}};
  for (const auto& c : cases) {
    EffectsWorld fx;
    Target* near = AddTarget(Vec3(1, 0.5f, 0));
    Item* item = (new Item(0, 0, FindItemDef(c.def), nullptr, 0))->InitSpecificData(0);
    ASSERT_NE(item->Grenade, nullptr) << c.def;
    GroundItem* g = DropItemInto(nullptr, &ground, item, Vec3(0, 0.5f, 0), true);
    ASSERT_NE(g, nullptr);
    item->Grenade->Grenade = g;
    ArmExplosive(item, nullptr);
    ASSERT_EQ(item->Grenade->ExplosionTimer != nullptr, c.secondStage) << c.def;
    ASSERT_EQ(item->Grenade->Trace != nullptr, c.trail) << c.def;
    ASSERT_GT(fx.m().Count(etTimer), 0) << c.def;
    int passes = 0;
    while (fx.m().CompleteAfterTravel() && passes < 8) ++passes;
    EXPECT_LT(passes, 8) << c.def << ": the passes settle";
    EXPECT_EQ(fx.m().Count(etTimer), 0) << c.def;
    EXPECT_EQ(near->blasts.size(), 1u) << c.def << " went off once";
    EXPECT_TRUE(g->m_Removed) << c.def;
    for (SafeListIter it(ground); it.Next();) delete static_cast<WorldObject*>(it.Value());
    ground.Clear();
    objects.Remove(near);
    delete near;
  }
}

// Contacts by grenade type: with a fuse of 0 a contact grenade goes off at
// its first contact; an airburst round jumps from each contact and bursts
// 0.17 s after the last; a smoke grenade never goes off by itself.
TEST_F(Explosions, ContactsByTypeWithAFuseOfZero) {
  const struct {
    int type;
    float secondMin;
    bool detonates, jumps, staged;
  } cases[] = {
      {gtLVHighExplosive, -1, true, false, false},
      {gtLVAirBurst, 2.5f, false, true, true},
      {gtHSmoke, -1, false, false, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    auto* info = const_cast<GrenadeInfo*>(FindItemDef("HE")->Grenade());
    info->GrenadeType = c.type;
    info->GrenadeParams[4] = info->GrenadeParams[5] = 0;
    info->GrenadeParams[6] = c.secondMin;
    info->GrenadeParams[7] = c.secondMin < 0 ? -1 : c.secondMin + 0.5f;
    EffectsWorld fx;
    Item* item = (new Item(0, 0, FindItemDef("HE"), nullptr, 0))->InitSpecificData(0);
    GroundItem* g = DropItemInto(nullptr, &ground, item, Vec3(0, 0.5f, 0), true);
    ASSERT_NE(g, nullptr);
    item->Grenade->Grenade = g;
    ArmExplosive(item, nullptr);
    EXPECT_TRUE(item->Grenade->Explodable) << c.type << ": burnt at once";
    EXPECT_EQ(item->Grenade->ExplosionTimer != nullptr, c.staged) << c.type;
    g->m_Velocity = Vec3(1, -3, 0);
    EXPECT_EQ(ExplosiveContactCallback(g), !c.detonates) << c.type;
    EXPECT_EQ(bool(g->m_Removed), c.detonates) << c.type;
    if (c.jumps) {
      EXPECT_FLOAT_EQ(g->m_Velocity.y, 15) << "it jumps from the contact";
      const auto* t = static_cast<EffectTimer*>(static_cast<EffItem*>(item->Grenade->ExplosionTimer)->data);
      EXPECT_FLOAT_EQ(t->TimeLeft, 0.17f) << "and bursts 0.17 s after it";
    }
    if (!c.detonates) {
      fx.Frame(0.1f, 0.1f);
      fx.Frame(0.1f, 0.1f);
      EXPECT_FALSE(g->m_Removed) << c.type << " waits";
    }
    for (SafeListIter it(ground); it.Next();) delete static_cast<WorldObject*>(it.Value());
    ground.Clear();
  }
}

// The thrower leaves the world (a console's removal, a quest, an exit) while
// his grenade flies and his last blast wave runs: the grenade knows him by
// GUMID and finds nobody, the wave forgets him. Nothing freed is read (ASan).
TEST_F(Explosions, AThrowerWhoLeavesWhileHisGrenadeFliesIsNotReadAgain) {
  actortest::ActorWorld actors;
  EffectsWorld fx;
  ZMonster* thrower = actors.Make("Rey", 0);
  thrower->GUMID = 7;
  Item* item = (new Item(0, 0, FindItemDef("HE"), nullptr, 0))->InitSpecificData(0);
  GroundItem* g = DropItemInto(nullptr, &ground, item, Vec3(0, 0.5f, 0), true);
  ASSERT_NE(g, nullptr);
  item->Grenade->Grenade = g;
  ArmExplosive(item, thrower);
  EXPECT_EQ(item->Grenade->OwnerGUMID, 7);
  EffItem* wave = CreateExplosionWave(Vec3(0, 0.5f, 0), FindItemDef("HE"), thrower);
  ASSERT_NE(wave, nullptr);
  // What the actor's release tells the effects (the game's hook calls it).
  actors.mp.RemoveMember(thrower->SideIndex, thrower);
  fx.m().ForgetActor(thrower);
  actors.actors.erase(std::find(actors.actors.begin(), actors.actors.end(), thrower));
  delete thrower;
  EXPECT_EQ(static_cast<ExplosionWave*>(wave->data)->MasterGUMID, 7);
  EXPECT_EQ(FindMonsterByGUMID(7, true), nullptr) << "the wave finds nobody to credit";
  Target* near = AddTarget(Vec3(1, 0.5f, 0));
  DetonateExplosive(g);
  EXPECT_TRUE(g->m_Removed) << "it went off for nobody";
  Run(fx, 1.0f / 30);
  EXPECT_EQ(near->blasts.size(), 2u) << "the running wave and the new one";
  for (SafeListIter it(ground); it.Next();) delete static_cast<WorldObject*>(it.Value());
  ground.Clear();
}

// A ground object whose contact callback answers "done" to the blast is
// destroyed when it lies within 4 of the centre; farther, or with a callback
// that stays, or with none, it is only pushed.
TEST_F(Explosions, ABlastDestroysNearGroundObjectsWhoseCallbackEnds) {
  const struct {
    float x;
    WorldObject::ContactCallback callback;
    bool destroyed;
  } cases[] = {
      {2, [](WorldObject*) { return false; }, true},
      {3.9f, [](WorldObject*) { return false; }, true},
      {4.5f, [](WorldObject*) { return false; }, false},
      {2, [](WorldObject*) { return true; }, false},
      {2, nullptr, false},
  };
  for (const auto& c : cases) {
    EffectsWorld fx;
    Item* item = (new Item(0, 0, FindItemDef("Grenade"), nullptr, 0))->InitSpecificData(0);
    GroundItem* g = DropItemInto(nullptr, &ground, item, Vec3(c.x, 0.5f, 0), true);
    ASSERT_NE(g, nullptr);
    if (c.callback) g->SetCallback(WorldObject::kExplosiveCallbackMode, c.callback, 0);
    ASSERT_NE(CreateExplosionWave(Vec3(0, 0.5f, 0), FindItemDef("HE"), nullptr), nullptr);
    Run(fx, 1.0f / 30);
    EXPECT_EQ(bool(g->m_Removed), c.destroyed) << c.x;
    for (SafeListIter it(ground); it.Next();) delete static_cast<WorldObject*>(it.Value());
    ground.Clear();
  }
}

TEST_F(Explosions, APlacedChargeCountsDownALabelASecondThenIsArmed) {
  actortest::ActorWorld actors;
  EffectsWorld fx;
  ItemDef* def = FindItemDef("Charge");  // a 3 s fuse
  ASSERT_NE(def, nullptr);
  Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  ASSERT_NE(item->Mine(), nullptr);
  WorldObject* o = PlaceExplosive(item, nullptr, Vec3(1, 0, 1), false);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(mines.Contains(o));
  EXPECT_FLOAT_EQ(o->m_Position.y, 0.1f);
  EXPECT_EQ(item->Mine()->State, psCounting);
  auto& n = actors.neighbours;
  ASSERT_EQ(n.hud.size(), 1u) << "the set line";
  // Quarter seconds add up exactly: one label, in the sixth frame (between
  // one and two seconds left: "1 s"), none a second and a quarter later
  // (less than a second left).
  int labels = 0, labelFrame = -1;
  for (int f = 0; f < 17; ++f) {
    const int before = LiveDamageDigits();
    fx.Frame(0.25f, 0.25f);
    if (LiveDamageDigits() > before) ++labels, labelFrame = f;
  }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(labelFrame, 5);
  EndAllDamageDigits();
  EXPECT_EQ(item->Mine()->State, psArmed);
  ASSERT_EQ(n.hud.size(), 2u);
  EXPECT_EQ(n.hud.back().second, 0xFFFF0000u);
  for (SafeListIter it(mines); it.Next();) delete static_cast<WorldObject*>(it.Value());
  mines.Clear();
  fx.Frame(0.1f, 0.1f);
  EXPECT_EQ(fx.m().Count(etPlacedExplosive), 0) << "its object gone, the driver ends";
}

// A mine read from a save goes back as it was: armed stays armed, a counting
// fuse counts on from what was left, a half-laid string waits; a fresh
// placing of the same item starts its whole fuse again.
TEST_F(Explosions, ALoadedMineKeepsItsFuseAFreshOneCountsItsWhole) {
  actortest::ActorWorld actors;
  EffectsWorld fx;
  ItemDef* def = FindItemDef("Charge");  // a 3 s fuse
  ASSERT_NE(def, nullptr);
  struct Case {
    int state;
    float left;
    int stateAfterHalfSecond, stateAfterTwoSeconds;
  };
  const Case cases[] = {
      {psArmed, 0, psArmed, psArmed}, {psCounting, 1.0f, psCounting, psArmed}, {1, 2.0f, 1, 1},  // a string's first end
  };
  for (const Case& c : cases) {
    Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
    MineData* m = item->Mine();
    m->State = c.state;
    m->ActivationTimeLeft = c.left;
    // As the save's reader leaves it: the object in the mines list, no driver.
    WorldObject* o = DropItemInto(nullptr, &mines, item, Vec3(2, 0, 2), false);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(fx.m().Count(etPlacedExplosive), 0);
    ASSERT_TRUE(AdoptLoadedExplosive(o));
    ASSERT_TRUE(AdoptLoadedExplosive(o)) << "adopted twice, still one driver";
    EXPECT_EQ(fx.m().Count(etPlacedExplosive), 1);
    EXPECT_EQ(m->State, c.state);
    EXPECT_FLOAT_EQ(m->ActivationTimeLeft, c.left);
    EXPECT_EQ(m->Object, o);
    for (int f = 0; f < 2; ++f) fx.Frame(0.25f, 0.25f);
    EXPECT_EQ(m->State, c.stateAfterHalfSecond) << c.state;
    for (int f = 0; f < 6; ++f) fx.Frame(0.25f, 0.25f);
    EXPECT_EQ(m->State, c.stateAfterTwoSeconds) << c.state;
    // Laid again (say, picked up and laid by an actor): the whole fuse.
    ClearPlacedExplosives();
    Item* again = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
    again->Mine()->State = c.state;
    ASSERT_NE(PlaceExplosive(again, nullptr, Vec3(2, 0, 2), true), nullptr);
    EXPECT_EQ(again->Mine()->State, psCounting);
    EXPECT_FLOAT_EQ(again->Mine()->ActivationTimeLeft, 3.0f);
    ClearPlacedExplosives();
    for (int f = 0; f < 2; ++f) fx.Frame(0.1f, 0.1f);
  }
  // A damaged save's fuse counts down from nothing.
  Item* bad = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  bad->Mine()->State = psCounting;
  bad->Mine()->ActivationTimeLeft = std::nanf("");
  ASSERT_TRUE(AdoptLoadedExplosive(DropItemInto(nullptr, &mines, bad, Vec3(2, 0, 2), false)));
  fx.Frame(0.1f, 0.1f);
  fx.Frame(0.1f, 0.1f);
  EXPECT_EQ(bad->Mine()->State, psArmed);
  ClearPlacedExplosives();
  for (int f = 0; f < 2; ++f) fx.Frame(0.1f, 0.1f);
}

// A saved list is read into a level that has its own explosives: they go
// first, their drivers end, and a radius mine read back (placed silently, so
// without its ring) gets its arm ring from the set-up that follows.
TEST_F(Explosions, ClearedExplosivesGoAndARadiusMineGetsItsRingBack) {
  actortest::ActorWorld actors;
  EffectsWorld fx;
  ItemDef* def = FindItemDef("Mine");
  ASSERT_NE(def, nullptr);
  // No fixture mine is a radius mine: this one is for the test.
  auto* info = const_cast<MineInfo*>(def->Mine());
  const int type = info->Type;
  info->Type = mtRemoteActing;
  Item* first = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  Item* second = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  ASSERT_NE(PlaceExplosive(first, nullptr, Vec3(1, 0, 1), true), nullptr);
  ASSERT_NE(PlaceExplosive(second, nullptr, Vec3(4, 0, 1), true), nullptr);
  EXPECT_EQ(fx.m().Count(etPlacedExplosive), 2);
  ClearPlacedExplosives();
  EXPECT_EQ(mines.Count(), 0);
  for (int f = 0; f < 2; ++f) fx.Frame(0.1f, 0.1f);  // a new driver sits out its first frame
  EXPECT_EQ(fx.m().Count(etPlacedExplosive), 0);

  Item* silent = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  WorldObject* quiet = PlaceExplosive(silent, nullptr, Vec3(2, 0, 3), true);
  ASSERT_NE(quiet, nullptr);
  ASSERT_NE(ArmRingOf(quiet), nullptr);
  EXPECT_TRUE(ArmRingOf(quiet)->empty()) << "placed silently: no ring";
  // Read back from a save, a radius mine gets its ring.
  Item* read = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  read->Mine()->Pos = Vec3(4, 0, 3);
  WorldObject* o = DropItemInto(nullptr, &mines, read, Vec3(4, 0, 3), false);
  ASSERT_TRUE(AdoptLoadedExplosive(o));
  ASSERT_NE(ArmRingOf(o), nullptr);
  EXPECT_FALSE(ArmRingOf(o)->empty());
  // An object that carries no mine is refused.
  Item* grenade = (new Item(0, 0, FindItemDef("HE"), nullptr, 0))->InitSpecificData(0);
  EXPECT_FALSE(AdoptLoadedExplosive(DropItemInto(nullptr, &mines, grenade, Vec3(6, 0, 3), false)));
  ClearPlacedExplosives();
  ClearPlacedExplosives();  // an empty list stays empty
  EXPECT_EQ(mines.Count(), 0);
  info->Type = type;
}

TEST(ExplosionMessage, RoundTripsAndRefusesDamagedRecordsWhole) {
  ExplosionRecord r;
  r.objectId = 12;
  r.position = Vec3(4, 1, -3);
  r.seed = 777;
  r.firstEffectId = 40;
  std::vector<std::uint8_t> b;
  WriteExplosionPayload(r, b);
  ASSERT_EQ(b.size(), 4u + 12 + 4 + 4 + 1);
  ExplosionRecord back;
  ASSERT_TRUE(ReadExplosionPayload(b.data(), b.size(), back));
  EXPECT_EQ(back.objectId, 12);
  EXPECT_EQ(back.seed, 777);
  EXPECT_EQ(back.firstEffectId, 40);
  EXPECT_FLOAT_EQ(back.position.z, -3);
  EXPECT_TRUE(back.hits.empty());
  // Cut short, one byte too many, a hit that names nobody, a centre far out.
  std::vector<std::uint8_t> cut(b.begin(), b.end() - 1), longer = b;
  longer.push_back(0);
  ExplosionRecord stranger = r;
  stranger.hits.push_back({3, 12345, 1});
  std::vector<std::uint8_t> nobody;
  WriteExplosionPayload(stranger, nobody);
  ExplosionRecord far = r;
  far.position = Vec3(1e9f, 0, 0);
  std::vector<std::uint8_t> farBytes;
  WriteExplosionPayload(far, farBytes);
  for (const auto* bad : {&cut, &longer, &nobody, &farBytes}) {
    EXPECT_FALSE(ReadExplosionPayload(bad->data(), bad->size(), back));
  }
  EXPECT_FALSE(ReceiveExplosion(b.data(), b.size(), false)) << "only the server's";
}

TEST_F(Explosions, BlastMessagesRoundTripAndRefuseWhatDoesNotFit) {
  EffectsWorld fx;
  BlastHit h;
  h.target = 4;
  h.wave = 9;
  h.seed = -77;
  std::vector<std::uint8_t> b;
  WriteBlastHit(h, b);
  ASSERT_EQ(b.size(), 12u);
  BlastHit back;
  ASSERT_TRUE(ReadBlastHit(b.data(), b.size(), back));
  EXPECT_EQ(back.target, 4);
  EXPECT_EQ(back.wave, 9);
  EXPECT_EQ(back.seed, -77);
  EXPECT_FALSE(ReadBlastHit(b.data(), b.size() - 1, back));
  std::vector<std::uint8_t> longer = b;
  longer.push_back(1);
  EXPECT_FALSE(ReadBlastHit(longer.data(), longer.size(), back));
  std::int32_t light = -1;
  std::vector<std::uint8_t> l;
  WriteLightBroken(3, l);
  ASSERT_TRUE(ReadLightBroken(l.data(), l.size(), light));
  EXPECT_EQ(light, 3);
  // Refused whole: a peer's word, no such wave, no such actor, object or light.
  EXPECT_FALSE(ReceiveBlastHitActor(b.data(), b.size(), false));
  EXPECT_FALSE(ReceiveBlastHitActor(b.data(), b.size(), true));
  ASSERT_NE(FindItemDef("Grenade"), nullptr);
  EffItem* wave = CreateExplosionWave(Vec3(), FindItemDef("Grenade"), nullptr);
  ASSERT_NE(wave, nullptr);
  wave->ID = 9;
  EXPECT_FALSE(ReceiveBlastHitActor(b.data(), b.size(), true)) << "GUMID 4 names nobody";
  EXPECT_FALSE(ReceiveBlastHitObject(b.data(), b.size(), true));
  EXPECT_FALSE(ReceiveLightBroken(l.data(), l.size(), true));
}

TEST_F(Explosions, TheServerSendsAnActorsPlaceBeforeTheWavesHitOnHim) {
  actortest::ActorWorld actors;
  auto transport = std::make_unique<LoopbackTransport>(0);
  LoopbackTransport* wire = transport.get();
  actors.mp.AttachTransport(std::move(transport), NetworkRole::Server);
  EffectsWorld fx;
  ZMonster* raider = actors.Make("Raider", 0);
  raider->GUMID = 5;
  const Vec3 to(2, 0, 1);
  raider->Translate(to - raider->m_Position, to - raider->m_Position, to - raider->m_Position);
  EffItem* wave = CreateExplosionWave(Vec3(0, 0.5f, 0), FindItemDef("HE"), nullptr);
  ASSERT_NE(wave, nullptr);
  static_cast<ExplosionWave*>(wave->data)->ID = wave->ID = 9;
  Run(fx, 1.0f / 30);
  std::vector<int> types;
  for (const auto& s : wire->sent) types.push_back(s.message.type);
  // Then the blast's shock to his adrenaline, which the server tells too.
  ASSERT_EQ(types, (std::vector<int>{WireType(GameMessageKind::kActorPlace), WireType(GameMessageKind::kBlastHitActor),
                                     WireType(GameMessageKind::kActorDamage)}));
  ActorPlace place;
  const auto& first = wire->sent[0].message.payload;
  ASSERT_TRUE(ReadActorPlace(first.data(), first.size(), place));
  EXPECT_EQ(place.gumid, 5);
  EXPECT_FLOAT_EQ(place.position.x, 2);
  EXPECT_FLOAT_EQ(place.position.z, 1);
  BlastHit hit;
  const auto& second = wire->sent[1].message.payload;
  ASSERT_TRUE(ReadBlastHit(second.data(), second.size(), hit));
  EXPECT_EQ(hit.target, 5);
  EXPECT_EQ(hit.wave, 9);
  EXPECT_FLOAT_EQ(raider->m_SyncInterval, 1.5f) << "his place is watched closely a while";
  // A peer puts him there; it believes only the server, whole, inside the level.
  raider->Translate(Vec3(3, 0, 0), Vec3(3, 0, 0), Vec3(3, 0, 0));
  std::vector<std::uint8_t> cut(first.begin(), first.end() - 1);
  ActorPlace stranger = place, far = place;
  stranger.gumid = 12345;
  far.position = Vec3(1e9f, 0, 0);
  std::vector<std::uint8_t> strangerBytes, farBytes;
  WriteActorPlace(stranger, strangerBytes);
  WriteActorPlace(far, farBytes);
  EXPECT_FALSE(ReceiveActorPlace(first.data(), first.size(), false));
  for (const auto* bad : {&cut, &strangerBytes, &farBytes})
    EXPECT_FALSE(ReceiveActorPlace(bad->data(), bad->size(), true));
  EXPECT_FLOAT_EQ(raider->m_Position.x, 5);
  ASSERT_TRUE(ReceiveActorPlace(first.data(), first.size(), true));
  EXPECT_FLOAT_EQ(raider->m_Position.x, 2);
  EXPECT_FLOAT_EQ(raider->m_Position.z, 1);
}

}  // namespace
