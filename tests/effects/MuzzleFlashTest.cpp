/*
 * Checks the muzzle flash from its arithmetic up to its life among the running effects. The alpha
 * curve and the constants are computed straight from numbers, while the other tests need a fixture
 * that opens the model packs and creates the shared flash meshes. CreateShotEffect adds both an
 * effect item to the manager and a mesh to EffectMeshes, and the tests require that the two
 * disappear together, whether time runs out or the shooter leaves.
 */
#include "effects/MuzzleFlash.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Monster/ActorFakes.h"
#include "core/Maths.h"
#include "effects/EffectsFakes.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "platform/d3d/Mesh.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoFolder.h"
#include "world/World.h"

namespace {

using actortest::ActorWorld;
using fxtest::EffectsWorld;

TEST(MuzzleFlash, AlphaRisesThenFadesOverTheTenthOfASecond) {
  const struct { float t, alpha; } cases[] = {{0, 0.625f}, {0.04f, 1.125f}, {0.1f, 0}, {0.12f, 0}};
  for (const auto& c : cases) EXPECT_NEAR(ShotFlashAlpha(c.t), c.alpha, 1e-5f) << c.t;
}

TEST(MuzzleFlash, ConstantsCarryTheTransposedTransformAlphaAndPhase) {
  Matrix4 world, view = Matrix4::Identity(), projection = Matrix4::Identity();
  MatrixTranslation(world, 1, 2, 3);
  for (float phase : {0.0f, 1.0f}) {
    // With view and projection both identity, the combined transform is the world matrix alone, so
    // the translation 1, 2, 3 must show up unchanged.
    const FlashConstants c = ComputeFlashConstants(world, view, projection, 0.625f, phase);
    // Row r of c0..c3 is column r of the matrix: the translation ends each row.
    EXPECT_FLOAT_EQ(c.transform[0 * 4 + 3], 1);
    EXPECT_FLOAT_EQ(c.transform[1 * 4 + 3], 2);
    EXPECT_FLOAT_EQ(c.transform[2 * 4 + 3], 3);
    EXPECT_FLOAT_EQ(c.transform[3 * 4 + 3], 1);
    EXPECT_FLOAT_EQ(c.colour[0] + c.colour[1] + c.colour[2], 0);
    EXPECT_FLOAT_EQ(c.colour[3], 0.625f);
    EXPECT_FLOAT_EQ(c.blend[0], phase);
  }
}

// The model packs are opened relative to the current folder, so the folder is changed first, and
// CreateWeaponFireFx runs only once the packs are open. TearDown undoes the steps in reverse.
class FlashMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    old_ = plat::fs::CurrentFolder();
    plat::fs::ChangeFolder(sqtest::DemoFolder().game.string());
    OpenModelPacks();
    CreateWeaponFireFx();
  }
  void TearDown() override {
    FreeWeaponFireFx();
    CloseModelPacks();
    plat::fs::ChangeFolder(old_);
    plat::fs::InvalidateCache();
  }
  static WeaponInfo Weapon(int kind) {
    WeaponInfo w;
    w.FlashKind = kind;
    w.FlashParam1 = 0.2f;
    w.FlashParam2 = 0.4f;
    return w;
  }
  std::string old_;
};

TEST_F(FlashMeshes, BothKindsLoadAsPairsOfOneVertexOrder) {
  for (int kind : {1, 2}) {
    MeshObject *small = nullptr, *large = nullptr;
    ASSERT_TRUE(gWeaponFireFx->Pair(kind, &small, &large)) << kind;
    EXPECT_EQ(small->mesh->GetNumVertices(), large->mesh->GetNumVertices());
    // Position and one texture coordinate.
    EXPECT_EQ(small->mesh->GetNumBytesPerVertex(), 20u);
    // The small flash lies inside the large one.
    EXPECT_LT(small->m_BoxMax.z, large->m_BoxMax.z);
  }
}

TEST_F(FlashMeshes, OnlyKindsOneAndTwoFlashAndSilencedShotsShowNone) {
  // These values lie on both sides of the accepted range: a refused Attach must also leave the
  // flash invisible.
  for (int kind : {0, 3, -1}) {
    const WeaponInfo w = Weapon(kind);
    MuzzleFlash f;
    EXPECT_FALSE(f.Attach(&w)) << kind;
    EXPECT_FALSE(f.visible);
  }
  const WeaponInfo w = Weapon(2);
  MuzzleFlash f;
  ASSERT_TRUE(f.Attach(&w));
  EXPECT_TRUE(f.visible);
  EXPECT_FLOAT_EQ(f.duration, 0.1f);
}

TEST_F(FlashMeshes, AShotEffectFollowsTheGunForATenthOfASecondThenGoes) {
  ActorWorld actors;
  EffectsWorld fx;
  ZMonster* shooter = actors.Make("Shooter", 0);
  const WeaponInfo w = Weapon(1);
  EffItem* item = CreateShotEffect(shooter, &w, Vec3(1, 1.5f, 2));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->type, etShotEffect);
  EXPECT_FALSE(item->realTime);
  ASSERT_EQ(EffectMeshes().Meshes().size(), 1u);
  auto* flash = static_cast<MuzzleFlash*>(EffectMeshes().Meshes()[0]);
  // Without a weapon model the flash stands at the shot's start.
  EXPECT_LT(flash->DistanceTo(Vec3(1, 1.5f, 2.1f)), 1e-4f);
  // The time of this frame does not count towards the flash's age. After the next one the age is
  // 0.04 s, so the phase is 0.04 / 0.1 = 0.4; with the linking frame counted it would be 0.6.
  fx.Frame(0.02f, 0.02f);  // the linking frame
  fx.Frame(0.04f, 0.04f);
  EXPECT_NEAR(flash->phase, 0.4f, 1e-5f);
  EXPECT_NEAR(flash->flashAlpha, 1.125f, 1e-5f);
  // This brings the age to 0.11 s, past the duration of 0.1 s.
  fx.Frame(0.07f, 0.07f);
  EXPECT_TRUE(EffectMeshes().Meshes().empty());
  EXPECT_EQ(fx.m().FindNextOfType(etShotEffect, nullptr), nullptr);
}

TEST_F(FlashMeshes, AShooterLeavingTheWorldTakesItsFlashAlong) {
  ActorWorld actors;
  EffectsWorld fx;
  ZMonster* shooter = actors.Make("Shooter", 0);
  const WeaponInfo w = Weapon(2);
  ASSERT_NE(CreateShotEffect(shooter, &w, Vec3()), nullptr);
  // No frame has run yet, so ForgetActor must also reach an effect that is still waiting to be
  // linked, and take its mesh away at once.
  fx.m().ForgetActor(shooter);
  EXPECT_EQ(fx.m().FindNextOfType(etShotEffect, nullptr), nullptr);
  EXPECT_TRUE(EffectMeshes().Meshes().empty());
}

}  // namespace
