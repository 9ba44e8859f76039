// The grips of the weapon in an actor's hands, as the arms' aim reads them:
// the same points the models library takes from the weapon it hangs on a
// preview body, and, carried through the hand bone's pose, on the drawn
// weapon's own points.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "Monster/ActorFakes.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/AnimInfo.h"
#include "models/ChooseMotions.h"
#include "models/ModelActor.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "models/SoldierFolder.h"

namespace {

// Row 3 of the matrix holds the translation, so this drops the rotation and keeps the position;
// the distances below therefore compare places only, not how a grip is turned.
Vec3 At(const Matrix4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

TEST(HeldWeaponPoints, RifleGripsAreTheModelsLibrarysAndSitOnTheDrawnRifle) {
  actortest::ActorWorld world;
  std::error_code ec;
  // The model paths below are relative, so the link has to exist before the first load; if it
  // cannot be made, the test stops here.
  std::filesystem::create_symlink(modeltest::Soldier().game / "Actors" / "Items", "Actors/Items", ec);
  ASSERT_FALSE(ec) << ec.message();
  ZMonster* a = world.Make("Hale");
  // Standing off the origin and turned, the actor would expose a pose that left out its world
  // matrix.
  a->m_Position = {3, 0, -2};
  a->m_Angles.y = 0.6f;
  a->UpdateTransform(true);
  AttachHandModel(*a, "Items\\AssaultRifle.act");
  ASSERT_NE(a->InHandsModel, nullptr);

  PreviewActor preview;
  ASSERT_TRUE(preview.Load("Actors\\Monsters\\soldier.act"));
  ModelRef rifle;
  rifle.Load("Items\\AssaultRifle.act", 1, 0, false, false);
  preview.HoldWeapon(rifle.Model());
  // A reference into the preview, so the preview must go on holding the rifle while the loop reads
  // it.
  const HeldWeaponPoints& expected = preview.weaponPoints;
  ASSERT_TRUE(expected.hasBackPoint && expected.hasLeftHand);

  SceneModel* body = a->BodyModel();
  SceneModel* hand = a->InHandsModel->Model();
  const Matrix4* keys = body->skinned->Model().ReferenceKeys();
  // Far below any real grip, so the first state passes the movement check at the end of the loop.
  Vec3 lastButt(0, -100, 0);
  for (const char* state : {"IDLE_STAND", "AIMING_STAND"}) {
    SCOPED_TRACE(state);
    ::PlayAnimState(*a, FindAnimState(state), false);
    // The order matters: the motion is advanced, written into the body's bone matrices and
    // finished there, and only then does the rifle follow the hand. An earlier attachment update
    // would leave it at the previous pose.
    a->MotionData->Advance(1.0f, 1.0f);
    a->MotionData->Apply(body->boneMatrices.data());
    body->UpdateBoneMatrices();
    hand->UpdateAttachment(true);
    HeldWeaponPoints held;
    ASSERT_TRUE(a->GetHeldWeaponPoints(held));
    ASSERT_TRUE(held.hasBackPoint && held.hasLeftHand);
    EXPECT_EQ(held.bone, expected.bone);
    // Takes a point from the hand bone's space through its reference key and current matrix into
    // the world, multiplying left to right.
    const Matrix4 pose = keys[held.bone] * body->boneMatrices[std::size_t(held.bone)] * a->WorldMatrix();
    const struct {
      const char* name;
      const Matrix4& game;
      const Matrix4& models;
    } points[] = {{"BACKPOINT", held.backPoint, expected.backPoint}, {"LEFTHAND", held.leftHand, expected.leftHand}};
    for (const auto& p : points) {
      SCOPED_TRACE(p.name);
      EXPECT_LT(Vec3Distance(At(p.game), At(p.models)), 0.005f);
      Matrix4 drawn;
      ASSERT_TRUE(hand->GetPointWorldMatrix(hand->FindBone(p.name), &drawn, true));
      EXPECT_LT(Vec3Distance(At(p.game * pose), At(drawn)), 0.005f);
    }
    // The second pose holds the rifle elsewhere.
    const Vec3 butt = At(held.backPoint * pose);
    EXPECT_GT(Vec3Distance(butt, lastButt), 0.05f);
    lastButt = butt;
  }
  // The rifle is declared after the preview and so is destroyed first; letting go here keeps the
  // preview from holding a model that is gone.
  preview.HoldWeapon(nullptr);
}

}  // namespace
