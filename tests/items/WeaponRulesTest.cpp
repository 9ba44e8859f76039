// Hit chances, aiming times, balance, readiness and the range table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DemoItems.h"
#include "ItemFixtures.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ShooterFacts.h"
#include "items/WeaponRules.h"

namespace {

using ItemPtr = std::unique_ptr<Item>;

// A shooter whose every value the test sets.
struct FakeShooter : ReferenceShooter {
  using ReferenceShooter::ReferenceShooter;
  float hp = 100, initHp = 100, ph = 100, initPh = 100, adrenaline = 0, steadiness = 1, light = 1;
  float crossing = 0, radius = 0.3f;
  bool crippled[4] = {}, counted = true, bipod = false;
  float HP() const override { return hp; }
  float InitHP() const override { return initHp; }
  float PH() const override { return ph; }
  float InitPH() const override { return initPh; }
  bool Crippled(int w) const override { return crippled[w]; }
  float Adrenaline() const override { return adrenaline; }
  float Steadiness() const override { return steadiness; }
  float LightLevel() const override { return light; }
  bool CountedSide() const override { return counted; }
  bool CanDeployBipod() const override { return bipod; }
  float CollisionRadius() const override { return radius; }
  float CrossingSpeed(const ShooterFacts&) const override { return crossing; }
};

ItemPtr MakeWeapon(const char* name) {
  ItemDef* d = FindItemDef(name);
  EXPECT_NE(d, nullptr) << name;
  return ItemPtr((new Item(0, 0, d, nullptr, 0))->InitSpecificData(0));
}

bool InRange(float c) { return std::isfinite(c) && c >= 0 && c <= 1; }

}  // namespace

TEST(WeaponRules, EveryDemoWeaponGivesFiniteChancesInRange) {
  itemtest::DemoFolderItems folder;
  ASSERT_TRUE(folder.ok);
  ASSERT_EQ(folder.Load(), 0);
  FakeShooter shooter, target;
  target.position = {0, 0, 10};
  for (const auto& d : ItemDefs().defs) {
    if (!d || !d->Weapon()) continue;
    ItemPtr weapon((new Item(0, 0, d.get(), nullptr, 0))->InitSpecificData(0));
    FakeShooter holder(weapon.get());
    for (int pose : {0, 1, 2})
      for (int kind = 1; kind <= 5; ++kind)
        for (int dist = 0; dist <= 200; dist += 5) {
          holder.pose = pose;
          float aim = -1;
          const float c =
              GetHitChance(holder, weapon.get(), kind, dist % 2 ? &target : nullptr, float(dist), 0.5f, aim);
          EXPECT_TRUE(InRange(c)) << d->Name << " kind " << kind << " at " << dist << ": " << c;
          EXPECT_TRUE(std::isfinite(aim) && aim >= 0) << d->Name << " kind " << kind << " at " << dist;
          float adjusted = c;
          AdjustHitChance(adjusted, target, dist % 5, -1, holder);
          EXPECT_TRUE(std::isfinite(adjusted) && adjusted >= 0 && adjusted <= 1) << d->Name;
        }
    for (int kind = 1; kind <= 5; ++kind) EXPECT_TRUE(std::isfinite(GetWeaponReadyTime(shooter, weapon.get(), kind)));
    const float b = GetBalance(weapon.get(), true);
    EXPECT_TRUE(b >= 0 && b <= 1) << d->Name;
    for (int stat = 0; stat < 8; ++stat) {
      const int level = WeaponStatLevel(*d->Weapon(), stat, stat % 2);
      EXPECT_TRUE(level >= 0 && level <= 5);
    }
    float table[kRangeTableSize], nearEnergy, maxEnergy;
    int range;
    GetWeaponRanges(shooter, weapon.get(), 3, table, nearEnergy, maxEnergy, range);
    for (float v : table) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(nearEnergy) && std::isfinite(maxEnergy));
  }
}

TEST(WeaponRules, EdgesOfTheHitChance) {
  ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
  FakeShooter target;
  // Within reach with a bayonet on the weapon in hands: a sure hit.
  ItemPtr rifle = MakeWeapon("Rifle");
  rifle->AttachNewAddon(FindItemDef("Bayonet"), 0);
  FakeShooter holder(rifle.get());
  float aim = 0;
  EXPECT_FLOAT_EQ(ComputeHitChance(holder, nullptr, 3, &target, 0.5f, 1, aim), 1);
  // Empty hands beyond reach: no chance.
  FakeShooter bare;
  EXPECT_FLOAT_EQ(GetHitChance(bare, nullptr, 3, &target, 5, 1, aim), 0);
  // Optic aim without a scope.
  ItemPtr plain = MakeWeapon("Rifle");
  EXPECT_FLOAT_EQ(GetHitChance(holder, plain.get(), 4, nullptr, 50, 1, aim), 0);
  EXPECT_FLOAT_EQ(aim, kNoAimTime);
  // With one it works, nearer is better, and a shaky actor aims longer.
  plain->AttachNewAddon(FindItemDef("Scope"), 0);
  const float nearChance = GetHitChance(holder, plain.get(), 4, nullptr, 20, 1, aim);
  const float steadyAim = aim;
  EXPECT_GT(nearChance, GetHitChance(holder, plain.get(), 4, nullptr, 190, 1, aim));
  holder.steadiness = 0.5f;
  GetHitChance(holder, plain.get(), 4, nullptr, 20, 1, aim);
  EXPECT_FLOAT_EQ(aim, steadyAim * 2);
  // A fast crossing target is harder; a light out of range clamps.
  holder.steadiness = 1;
  const float still = GetHitChance(holder, plain.get(), 3, &target, 40, 1, aim);
  target.crossing = 5;
  EXPECT_LT(GetHitChance(holder, plain.get(), 3, &target, 40, 1, aim), still);
  EXPECT_TRUE(InRange(GetHitChance(holder, plain.get(), 3, nullptr, 40, 57.5f, aim)));
  // Broken bodies and a nonsense health record stay finite.
  holder.initHp = 0;
  holder.initPh = 0;
  holder.ph = -300;
  holder.adrenaline = 1;
  for (int kind = 1; kind <= 5; ++kind)
    EXPECT_TRUE(InRange(GetHitChance(holder, plain.get(), kind, nullptr, 3, 0, aim)));
  EXPECT_FLOAT_EQ(GetWeaponReadyTime(holder, plain.get(), 5), 11111.0f);
  EXPECT_TRUE(std::isfinite(GetFireTimeFactor(holder, 0.1f, 4)));
  EXPECT_FLOAT_EQ(GetFireTimeFactor(FakeShooter(), 0.1f, 1), 0);  // nothing in hands
}

TEST(WeaponRules, BodyPartsThrowsAndCurves) {
  ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
  ItemPtr rifle = MakeWeapon("Rifle");
  FakeShooter shooter(rifle.get()), target;
  for (float c : {0.0f, 0.3f, 0.74f, 0.75f, 0.9f, 0.999f}) {
    for (int part = 0; part < 5; ++part) {
      float a = c;
      AdjustHitChance(a, target, part, -1, shooter);
      EXPECT_LE(a, 0.99f);
      EXPECT_GE(a, 0);
    }
  }
  float sure = 1;
  AdjustHitChance(sure, target, 0, -1, shooter);
  EXPECT_FLOAT_EQ(sure, 1);
  // Buckshot doubles the chance up close and falls to 5% past 20 units.
  Tables().ammo[0]->Pellets = 9;
  target.position = {0, 0, 25};
  float c = 0.2f, plainC = 0.2f;
  AdjustHitChance(c, target, 0, 2, shooter);
  Tables().ammo[0]->Pellets = 1;
  AdjustHitChance(plainC, target, 0, 2, shooter);
  EXPECT_NEAR(c, plainC * 2 * 0.05f, 1e-6);

  for (float d : {0.0f, 1.0f, 10.0f, 200.0f})
    for (int kind = -1; kind < 9; ++kind) {
      const float t = ThrowHitChance(shooter, kind, d, 0.5f);
      EXPECT_TRUE(t >= 0 && t <= 1);
    }
  EXPECT_FLOAT_EQ(Falloff(0, 2, 1, 5, -1, 1), 1);
  EXPECT_FLOAT_EQ(Falloff(9, 2, 1, 5, -1, 1), 0.04f);
  EXPECT_TRUE(std::isfinite(Falloff(3, 0, 1, 5, 1, 1)));  // a flat curve
  // An effective range at the maximum range: full strength, then nothing.
  WeaponInfo w;
  w.MaxRange = 50;
  w.EffectiveRange = 50;
  EXPECT_FLOAT_EQ(WeaponFalloff(w, 49), 1);
  EXPECT_FLOAT_EQ(WeaponFalloff(w, 51), 0.04f);
  w.MaxRange = 0;
  EXPECT_TRUE(std::isfinite(WeaponFalloff(w, 10)));
  w.MaxRange = 100;
  w.EffectiveRange = 40;
  w.RangeCurvature = 3;
  // At the effective range the curve stands at its middle: (0.5 - A(1)) / (A(s0) - A(1)).
  EXPECT_NEAR(WeaponFalloff(w, 40), 0.549f, 1e-3);
  EXPECT_GT(WeaponFalloff(w, 30), WeaponFalloff(w, 40));
  EXPECT_GT(WeaponFalloff(w, 40), WeaponFalloff(w, 60));

  // Posture steadies bursts less as weapons get heavier, without a jump.
  w.Weight = 1000;
  const float light = GetPostureFactor(w, shooter);
  w.Weight = 1001;
  EXPECT_NEAR(GetPostureFactor(w, shooter), light, 1e-3);
  w.Weight = 10000;
  EXPECT_NEAR(GetPostureFactor(w, shooter), light * 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(WeaponClassCurve(wcPistol, 600), 0.2f);
  EXPECT_FLOAT_EQ(WeaponClassCurve(wcGrenade, 5000), 0.1f);
}

TEST(WeaponRules, BalanceAndStatLevels) {
  ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
  ItemPtr rifle = MakeWeapon("Rifle");
  const float loaded = GetBalance(rifle.get(), true);
  EXPECT_FLOAT_EQ(GetBalance(rifle.get(), false), 0.55f);
  EXPECT_GT(rifle->Weapon()->BalanceCache, 0);
  rifle->AttachNewAddon(FindItemDef("GL"), 0);
  EXPECT_LT(GetBalance(rifle.get(), true), loaded);
  ItemPtr scope = MakeWeapon("Scope");
  EXPECT_FLOAT_EQ(GetBalance(scope.get(), true), 0.5f);
  // A weightless weapon gets no corrections rather than a division by zero.
  Tables().weapons[0]->Weight = 0;
  EXPECT_FLOAT_EQ(GetBalance(rifle.get(), true), 0.55f);
  Tables().weapons[0]->Weight = 3400;

  // The rifle is alone in its class: the middle level either way.
  const WeaponInfo& r = *FindItemDef("Rifle")->Weapon();
  EXPECT_EQ(WeaponStatLevel(r, 0, true), 2);
  EXPECT_EQ(WeaponStatLevel(r, 0, false), 3);
  EXPECT_EQ(GetWeaponClass(r), wcRifle);
}

TEST(WeaponRules, ABurstsScatterAveragesEachDrawWithTheThreeBefore) {
  // The miss draws come in a set order; a chance under 0.75 takes them as drawn.
  struct Draws : ItemHooks {
    std::vector<Point2> draws;
    std::size_t next = 0;
    void DeviationDraw(float, float, float, float, float* x, float* y) override {
      const Point2 d = draws[next++ % draws.size()];
      *x = d.x;
      *y = d.y;
    }
  } hooks;
  hooks.draws = {{4, -8}, {8, 0}, {-4, 4}, {0, 12}, {16, 16}};
  SetItemHooks(&hooks);
  struct Case {
    bool upOnly;
    std::vector<Point2> expected;
  };
  const Case cases[] = {
      {false, {{4, -8}, {5, -6}, {2.25f, -4.5f}, {2.8125f, -1.625f}, {6.515625f, 0.96875f}}},
      // A lying shooter's misses only go up: the draw's height is taken whole.
      {true, {{4, 8}, {5, 6}, {2.25f, 6.5f}, {2.8125f, 8.125f}, {6.515625f, 9.15625f}}},
  };
  for (const Case& c : cases) {
    // A new burst starts over rather than averaging with the last one.
    BurstScatterMemory memory;
    hooks.next = 0;
    for (std::size_t r = 0; r < c.expected.size(); ++r) {
      const Point2 got = BurstScatter(memory, 0.5f, 30, c.upOnly);
      EXPECT_FLOAT_EQ(got.x, c.expected[r].x) << "round " << r + 1 << (c.upOnly ? " up only" : "");
      EXPECT_FLOAT_EQ(got.y, c.expected[r].y) << "round " << r + 1 << (c.upOnly ? " up only" : "");
    }
  }
  SetItemHooks(nullptr);
  // Each further round at one point widens by a fifteenth of a percent a skill point.
  EXPECT_FLOAT_EQ(BurstSpreadStep(0), 1.0f / 30);
  EXPECT_FLOAT_EQ(BurstSpreadStep(100), 0.1f);
}
