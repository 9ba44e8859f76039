// The weapon light's life against the light manager, night vision, and the
// order of the camera framing's views.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/GroundItemTestHooks.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/CameraFraming.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/WeaponLight.h"
#include "Monster/senses/LookAtViews.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "world/LightManager.h"

namespace {

// The game's items forget a weapon's light through this hook.
struct LightForgettingItems : objtest::GroundItemHooks {
  LightForgettingItems() { SetItemHooks(this); }
  ~LightForgettingItems() override { SetItemHooks(nullptr); }
  // Passes the handle on to the weapon light code, so that its own record of the light goes too.
  void RemoveDynamicLight(void* light) override { ForgetWeaponLight(light); }
};

// Publishes a local light manager through the global pointer and installs the item hook, so weapon
// light code runs against real lists that the tests can count.
class WeaponLight : public ::testing::Test {
 protected:
  WeaponLight() { gLightManager = &manager; }
  ~WeaponLight() override {
    // Runs while the manager is still alive and reachable through the global; only after that is
    // the pointer cleared and the member destroyed.
    ForgetAllWeaponLights();
    gLightManager = nullptr;
  }
  ZMonster* Make(const char* name) {
    ZMonster* a = world.Make(name, 0);
    // An actor without an id gets 6000 plus the number of actors in the world, which keeps ids
    // apart as the loop below adds bearers.
    if (a->GUMID < 0) a->GUMID = 6000 + int(world.actors.size());
    if (!a->Inventory) a->Inventory = world.neighbours.CreateDollPocketSet(a);
    return a;
  }
  static Item* LitRifle() {
    Item* rifle = actortest::NewItem("Rifle");
    // EXPECT is used because gtest's ASSERT macros return without a value and so can't stand in a
    // function that returns a pointer.
    EXPECT_TRUE(rifle->AttachNewAddon(FindItemDef("Light"), 0));
    rifle->SetLightOn(true);
    return rifle;
  }
  // Writes the slot directly and doesn't delete what was there, so tests empty the hand before
  // deleting the weapon.
  static void Hold(ZMonster* a, Item* item) { actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = item; }

  actortest::ActorWorld world;
  LightForgettingItems items;
  LightManager manager;
};

TEST_F(WeaponLight, TheLightGoesInEveryWayTheWeaponLeaves) {
  enum Ghost { kSwitchedOff, kOutOfHands, kBearerDies, kItemDestroyed, kAddonRemoved, kManagerReset };
  for (Ghost g : {kSwitchedOff, kOutOfHands, kBearerDies, kItemDestroyed, kAddonRemoved, kManagerReset}) {
    ZMonster* a = Make("Quist");
    Item* rifle = LitRifle();
    Hold(a, rifle);
    // Later counts are compared with this one, so each case is judged only by the light it adds.
    const int before = int(manager.DynamicLights().size());
    a->UpdateWeaponLightAndLaser();
    // The second update must find the light made by the first and not add another.
    a->UpdateWeaponLightAndLaser();
    ASSERT_EQ(int(manager.DynamicLights().size()), before + 1) << "case " << g << ": one light per weapon";
    ASSERT_NE(rifle->Weapon()->Light, nullptr);
    bool deleted = false;
    switch (g) {
      case kSwitchedOff:
        rifle->SetLightOn(false);
        break;
      case kOutOfHands:
        Hold(a, nullptr);
        break;
      case kBearerDies:
        a->BodyInfo.HP = -1;
        break;
      case kItemDestroyed:
        // The hand is emptied first, so the pocket set never points at a deleted rifle.
        Hold(a, nullptr);
        delete rifle;
        deleted = true;
        break;
      case kAddonRemoved:
        // The detached add-on is handed back to the caller, who has to delete it.
        delete rifle->DetachAddon(apLight);
        break;
      case kManagerReset:
        manager.DisableAll();
        break;
    }
    SweepWeaponLights();
    EXPECT_EQ(WeaponLightCount(), 0) << "case " << g;
    // DisableAll empties the manager's whole list, so that case expects 0 and not the earlier
    // count.
    EXPECT_EQ(int(manager.DynamicLights().size()), g == kManagerReset ? 0 : before) << "case " << g;
    // In the destroyed case the rifle is gone and its handle can't be read.
    if (!deleted) {
      EXPECT_EQ(rifle->Weapon()->Light, nullptr) << "case " << g << ": the handle is cleared";
      Hold(a, nullptr);
      delete rifle;
    }
  }
}

TEST_F(WeaponLight, NightVisionIsTheGogglesSwitchedOn) {
  ZMonster* a = Make("Hale");
  EXPECT_EQ(a->GetNightVision(false, true), nullptr);
  Item* goggles = actortest::NewItem("Medkit");  // anything worn in the goggles' pocket
  actortest::AsFakeSet(a->Inventory)->pockets[2] = goggles;
  // The first flag asks for worn goggles whether or not they are switched on; the second finds
  // them only while NightVision is set.
  EXPECT_EQ(a->GetNightVision(true, false), goggles);
  EXPECT_EQ(a->GetNightVision(false, true), nullptr);
  a->m_Perception.NightVision = 1;
  EXPECT_EQ(a->GetNightVision(false, true), goggles);
}

// ---- framing ----

TEST(CameraFraming, APlacedViewKeepsThePointAtItsScreenPlace) {
  CameraRecord camera;
  camera.highest = 40;
  // A projection that agrees with the fields of view.
  camera.projX = 1 / std::tan(camera.fovH * 0.5f);
  camera.projY = 1 / std::tan(camera.fovV * 0.5f);
  const Vec3 a{10, 0, 10};
  // Places across the viewport as fractions of its width: left, middle and right.
  for (float fx : {0.185f, 0.5f, 0.835f}) {
    Vec3 pos, angles;
    PlaceCameraToFrame(camera, a, fx, 0.57f, {0, 0, 1}, 20, pos, angles);
    ASSERT_TRUE(Finite(pos));
    EXPECT_FLOAT_EQ(pos.y, 20);
    EXPECT_LT(pos.z, a.z) << "behind the point along -D";
    CameraRecord c = camera;
    c.position = pos;
    c.angles = angles;
    // Project works from the matrix, so it has to be rebuilt after position and angles change.
    c.UpdateViewMatrix();
    float x, y;
    ASSERT_TRUE(c.Project(a, x, y));
    // The side shift is taken along the ground: near the place asked for.
    EXPECT_NEAR(x / c.viewportWidth, fx, 0.03f) << fx;
  }
  // Under a low ceiling the camera still stands 3 above the point.
  Vec3 pos, angles;
  PlaceCameraToFrame(camera, a, 0.5f, 0.5f, {1, 0, 0}, 1, pos, angles);
  EXPECT_FLOAT_EQ(pos.y, 3);
  // A zero direction is no number nowhere.
  PlaceCameraToFrame(camera, a, 0.5f, 0.5f, {0, 5, 0}, 10, pos, angles);
  // The direction {0, 5, 0} has no part along the ground, so scaling that part to length 1 would
  // divide by zero.
  EXPECT_TRUE(std::isfinite(pos.x) && std::isfinite(angles.x) && std::isfinite(angles.y));
}

TEST(CameraFraming, AWalkerIsTriedFromItsWalkingViewsFirstAndNotAgain) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Hale");
  CameraRecord camera;
  for (bool walking : {false, true}) {
    if (walking) {
      // A step at the head of the queue is what makes the actor count as walking in the second
      // pass.
      QueuedAction* step = NewQueuedAction(ActionKind::akStep);
      step->Destination = {0, 0, 5};
      a->m_Queue.Actions = step;
    }
    std::vector<FramingView> views;
    FramingCandidates(*a, camera, views);
    // Walking views: 6 up, the first behind at a 30 degree pitch; the last
    // view of all stands straight above at a 45 degree pitch.
    // In the open: 5 walking, 2 turned, 1 from behind, 9 ring views, the last above.
    ASSERT_EQ(views.size(), 18u);
    const FramingView& first = views.front();
    // For a standing actor the walking views start at 18 - 6 = 12 and fill 12 to 16, with the view
    // from above at 17. For a walker they fill 0 to 4.
    const std::size_t walkAt = walking ? 0 : views.size() - 6;
    EXPECT_NEAR(views[walkAt].angles.x, -0.5234941f, 1e-5f) << walking;
    EXPECT_FALSE(views[walkAt].hideTest);
    EXPECT_NEAR(views.back().angles.x, -0.7852411f, 1e-5f);
    EXPECT_FLOAT_EQ(views.back().position.y, a->m_Position.y + 6);
    if (!walking) {
      EXPECT_TRUE(first.pickLookAt) << "without walls, the turned views come first";
    }
    // Walking views are the ones without a hide test. Finding 5 in both passes shows that moving
    // them to the front doesn't also leave a copy at the back.
    int walkingViews = 0;
    for (const FramingView& v : views)
      if (!v.hideTest) ++walkingViews;
    EXPECT_EQ(walkingViews, 5) << walking;
    FreeActionList(&a->m_Queue.Actions);
  }
}

}  // namespace
