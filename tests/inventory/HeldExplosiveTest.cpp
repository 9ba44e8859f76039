// A live grenade someone picked up goes off while he holds it: in his hands,
// in a pocket of his doll or on the cursor he carries it with. The blast is
// at him, and the spent item is gone from the real pockets, the hands' model
// and the cursor (the actor's own teardown would free it twice otherwise).
#include <gtest/gtest.h>

#include <optional>

#include "Monster/ObjectFixtures.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "PocketTestSupport.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "items/ItemHooks.h"
#include "objects/ExplosionWave.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "support/SoldiersOnSides.h"
#include "ui/BasicController.h"

namespace {

using namespace pockettest;

// A controller there is: the main selected actor is the cursor's.
struct ControlledHooks : pockettest::DollActorHooks {
  bool HasController() override { return true; }
};

class HeldExplosive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    InitActorStatics();
    SetItemHooks(&items_);
    SetActorHooks(&actors_);
    soldier_.emplace(7);
    actor_ = soldier_->actor;
    actor_->m_Position = Vec3(2, 0, 3);
    ASSERT_NE(actor_->Inventory, nullptr);
    SetMainSelected(actor_);
    ASSERT_EQ(MainSelected(), actor_);
    SetLevelObjectLists(&objects_, &ground_, &mines_);
    CreateEffectManager();
  }
  void TearDown() override {
    FreeEffectManager();
    for (SafeList* l : {&objects_, &ground_, &mines_}) {
      for (SafeListIter it(*l); it.Next();) delete static_cast<WorldObject*>(it.Value());
      l->Clear();
    }
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    ForgetMainSelected(actor_);
    soldier_.reset();
    SetActorHooks(nullptr);
    SetItemHooks(nullptr);
    GetBasicController().SetMode(-1, nullptr, false);
  }
  bool InKit(const Item* item) const {
    bool found = false;
    actor_->Inventory->ForEachItemDeep([&](Item* i) { found |= i == item; });
    return found;
  }

  pockettest::ContainerItemHooks items_;
  ControlledHooks actors_;
  std::optional<sqtest::SoldierOnLocalSide> soldier_;
  ZMonster* actor_ = nullptr;
  SafeList objects_, ground_, mines_;
  objtest::BoxLevel level_{50, -10, 50};
};

TEST_F(HeldExplosive, GoesOffAtTheHolderAndLeavesNothingPointingAtIt) {
  enum Where { kHands, kPocket, kCursor };
  BasicController& cursor = GetBasicController();
  for (Where where : {kHands, kPocket, kCursor}) {
    SCOPED_TRACE(where);
    Item* grenade = NewItem("Defensive Hand Grenade M61");
    ASSERT_NE(grenade, nullptr);
    GroundItem* g = DropItemInto(nullptr, &ground_, grenade, Vec3(20, 0.5f, 20), true);
    ASSERT_NE(g, nullptr);
    grenade->Grenade->Grenade = g;
    ArmExplosive(grenade, actor_);
    ASSERT_TRUE(grenade->Grenade->Armed);
    // Picked up live: its object stays in the world, hidden, and ticks on.
    g->Hide();
    switch (where) {
      case kHands:
        ASSERT_TRUE(actor_->BodyInfo.TakeInHands(grenade, true, 0, false));
        ASSERT_EQ(actor_->BodyInfo.GetItemInHands(), grenade);
        break;
      case kPocket: {
        PocketData* leg = actor_->Inventory->FindPocket(ptLegLeft);
        ASSERT_EQ(leg->PlaceItem(grenade, 0, 0, false), grenade);
        break;
      }
      case kCursor:
        cursor.SetMode(cmUserInterface, nullptr, false);
        cursor.TakeItem(grenade, nullptr);
        ASSERT_EQ(cursor.Mode(), cmItemOnCursor);
        break;
    }
    ASSERT_TRUE(InKit(grenade) || where == kCursor);
    DetonateExplosive(g);
    EXPECT_FALSE(InKit(grenade));
    EXPECT_EQ(actor_->BodyInfo.GetItemInHands(), nullptr);
    EXPECT_EQ(actor_->InHandsModel, nullptr);
    EXPECT_FALSE(cursor.HoldsItem(grenade));
    EXPECT_NE(cursor.Mode(), cmItemOnCursor) << "the cursor's mode is left";
    EXPECT_TRUE(g->m_Removed);
    EXPECT_EQ(g->m_Item, nullptr);
    EffItem* wave = gEffectManager->FindNextOfType(etExplosionWave, nullptr);
    ASSERT_NE(wave, nullptr);
    const Vec3 centre = static_cast<ExplosionWave*>(wave->data)->Center;
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 1) << "at his chest";
    EXPECT_FLOAT_EQ(centre.z, 3);
    // The next case starts with no wave and an empty world.
    FreeEffectManager();
    CreateEffectManager();
    cursor.SetMode(-1, nullptr, false);
  }
}

}  // namespace
