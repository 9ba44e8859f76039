/*
 * Checks when a placed explosive goes off, first through the bare wire geometry and then through
 * CheckTrap on real mines. The fixture loads the item definitions, lends its three lists to the
 * level and takes them back at the end. A test builds its actor world, places an armed explosive,
 * moves actors by writing m_Position and calls CheckTrap after each move, reading m_Removed as the
 * sign that it fired. What one call learns, such as who stands near a wire, is kept for the next,
 * so the order of moves and calls is part of each test.
 */
#include "effects/TrapTest.h"

#include <gtest/gtest.h>

#include <memory>

#include "Monster/ActorFakes.h"
#include "Monster/ObjectFixtures.h"
#include "Monster/actors/ZMonster.h"
#include "core/SafeList.h"
#include "effects/EffectsFakes.h"
#include "effects/PlacedExplosives.h"
#include "effects/TripWires.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using fxtest::EffectsWorld;

TEST(WireGeometry, StepsAcrossTheWireAndAlongIt) {
  // The wire lies on z = 0 from x 0 to 4, so a step crosses it when z changes sign at an x within
  // that span; the case at x = 5 changes sign but misses the end.
  const Vec3 s(0, 0, 0), e(4, 0, 0);
  const struct {
    const char* what;
    Vec3 from, to;
    bool crosses;
  } cases[] = {
      {"straight across", {2, 0, -0.2f}, {2, 0, 0.2f}, true},
      {"across, slanting, above the ground", {1, 1, -0.3f}, {1.5f, 1, 0.1f}, true},
      {"along it", {1, 0, 0.1f}, {3, 0, 0.1f}, false},
      {"across its line beyond its end", {5, 0, -0.2f}, {5, 0, 0.2f}, false},
      {"standing still", {2, 0, 0.1f}, {2, 0, 0.1f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossesWire(s, e, c.from, c.to), c.crosses) << c.what;
  EXPECT_NEAR(DistanceToWireLine(s, e, Vec3(2, 0, 0.25f)), 0.25f, 1e-6f);
  // With both ends equal there is no direction to measure from, so the result is the distance to
  // the point itself: the root of 9 + 16 is 5.
  EXPECT_NEAR(DistanceToWireLine(s, s, Vec3(0, 3, 4)), 5.0f, 1e-6f) << "a wire of no length";
}

class Traps : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without its items.
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    SetLevelObjectLists(&objects, &ground, &mines);
  }
  void TearDown() override {
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    for (SafeList* l : {&ground, &mines}) {
      // The list is walked to delete the objects while its nodes still stand; Clear then drops the
      // nodes with their stale pointers.
      for (SafeListIter it(*l); it.Next();) delete static_cast<WorldObject*>(it.Value());
      l->Clear();
    }
    // The actors' world frees the item definitions: after the mines go.
    actors.reset();
    FreeItemDefs();
  }
  // The name must be one of the fixture items, as the lookup is not checked here. Returns null
  // when PlaceExplosive places nothing, so callers assert on it before use.
  WorldObject* Place(const char* name, const Vec3& at) {
    Item* item = (new Item(0, 0, FindItemDef(name), nullptr, 0))->InitSpecificData(0);
    WorldObject* o = PlaceExplosive(item, nullptr, at, true);
    // Armed by hand, so a test need not wait for any arming time to pass.
    if (o) item->Mine()->State = psArmed;
    return o;
  }
  // Call it once per test: a second call replaces the world and leaves references to the first one
  // dangling.
  actortest::ActorWorld& Actors() {
    actors = std::make_unique<actortest::ActorWorld>();
    return *actors;
  }
  SafeList objects, ground, mines;
  objtest::BoxLevel level{50, -10, 50};
  std::unique_ptr<actortest::ActorWorld> actors;
};

TEST_F(Traps, ALandMineGoesOffUnderASideThatDoesNotKnowIt) {
  actortest::ActorWorld& world = Actors();
  EffectsWorld fx;
  const int raiders = world.AddSide(true, 0);
  ZMonster* hale = world.Make("Hale", 0);
  ZMonster* pike = world.Make("Pike", raiders);
  hale->m_Position = pike->m_Position = Vec3(20, 0, 20);
  WorldObject* mine = Place("Mine", Vec3(5, 0, 5));
  ASSERT_NE(mine, nullptr);
  MineData* s = AsGroundItem(mine)->m_Item->Mine();
  // Hale's side knows it: he walks over it.
  TripWire::AddWatched(s->SeeMeInfo, *s, *AsGroundItem(mine)->m_Item->This->Mine(), hale);
  TripWire::MarkNoticed(s->SeeMeInfo, hale);
  hale->m_Position = Vec3(5.3f, 0, 5);
  CheckTrap(mine, 0.1f);
  EXPECT_FALSE(mine->m_Removed) << "a side that knows it steps over it";
  // Hale still stands 0.3 from the mine, so the one thing new to this check is Pike, 0.5 away and
  // of a side with no record of it.
  pike->m_Position = Vec3(5, 0, 5.5f);
  CheckTrap(mine, 0.1f);
  EXPECT_TRUE(mine->m_Removed) << "the raider does not know it";
}

TEST_F(Traps, ACountingMineAndARemoteChargeStayQuiet) {
  actortest::ActorWorld& world = Actors();
  EffectsWorld fx;
  ZMonster* hale = world.Make("Hale", 0);
  WorldObject* mine = Place("Mine", Vec3(5, 0, 5));
  WorldObject* charge = Place("Charge", Vec3(8, 0, 8));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(charge, nullptr);
  // Place left both explosives armed. The mine is set back to counting, while the charge stays
  // armed, so its silence must come from its kind and not its state.
  AsGroundItem(mine)->m_Item->Mine()->State = psCounting;
  hale->m_Position = Vec3(5, 0, 5);
  CheckTrap(mine, 0.1f);
  hale->m_Position = Vec3(8, 0, 8);
  CheckTrap(charge, 0.1f);
  EXPECT_FALSE(mine->m_Removed) << "not armed yet";
  EXPECT_FALSE(charge->m_Removed) << "a controlled charge waits for its detonator";
}

TEST_F(Traps, AWireGoesOffWhenSomebodyNearStepsAcross) {
  actortest::ActorWorld& world = Actors();
  EffectsWorld fx;
  const int raiders = world.AddSide(true, 0);
  ZMonster* pike = world.Make("Pike", raiders);
  // No CheckTrap runs while he is here. The straight line from here to his next place would cut
  // the wire near x = 1.19, but a position never checked does not count as the start of a step.
  pike->m_Position = Vec3(20, 0, 20);
  WorldObject* wire = Place("Wire Mine", Vec3(0, 0, 0));
  ASSERT_NE(wire, nullptr);
  MineData* s = AsGroundItem(wire)->m_Item->Mine();
  s->EndPos = Vec3(4, 0, 0);
  // Along the wire, near it: listed, never set off.
  pike->m_Position = Vec3(1, 0, -0.2f);
  CheckTrap(wire, 0.1f);
  EXPECT_EQ(NearWireCount(s), 1);
  pike->m_Position = Vec3(3, 0, -0.2f);
  CheckTrap(wire, 0.1f);
  EXPECT_FALSE(wire->m_Removed);
  // Away and back: dropped from the list, listed again where he came near.
  pike->m_Position = Vec3(3, 0, -2);
  CheckTrap(wire, 0.1f);
  EXPECT_EQ(NearWireCount(s), 0);
  // This check only lists him on the near side. The next one sees z go from -0.25 to 0.2 at x = 2,
  // within the wire's span, and fires.
  pike->m_Position = Vec3(2, 0, -0.25f);
  CheckTrap(wire, 0.1f);
  ASSERT_EQ(NearWireCount(s), 1);
  pike->m_Position = Vec3(2, 0, 0.2f);
  CheckTrap(wire, 0.1f);
  EXPECT_TRUE(wire->m_Removed) << "stepped across";
  ForgetTrapState(s);
  EXPECT_EQ(NearWireCount(s), 0);
}

// A sensor mine fires on anyone in its ring, the squad that knows it
// included: every member of that side is tried, not only its first.
TEST_F(Traps, ASensorMineFiresOnAnyoneWithinItsRing) {
  actortest::ActorWorld& world = Actors();
  EffectsWorld fx;
  ItemDef* def = FindItemDef("Mine");
  ASSERT_NE(def, nullptr);
  // No fixture mine is a radius mine: this one is for the test.
  auto* info = const_cast<MineInfo*>(def->Mine());
  const int type = info->Type;
  info->Type = mtRemoteActing;
  ZMonster* hale = world.Make("Hale", 0);
  ZMonster* venn = world.Make("Venn", 0);
  hale->m_Position = venn->m_Position = Vec3(20, 0, 20);
  WorldObject* mine = Place("Mine", Vec3(5, 0, 5));
  ASSERT_NE(mine, nullptr);
  MineData* s = AsGroundItem(mine)->m_Item->Mine();
  TripWire::AddWatched(s->SeeMeInfo, *s, *info, hale);
  TripWire::MarkNoticed(s->SeeMeInfo, hale);
  // Hale stays far off, so only Venn can set it off: 0.2 outside the ring here, 0.2 inside it
  // below.
  venn->m_Position = Vec3(5 + info->ArmRadius + 0.2f, 0, 5);
  CheckTrap(mine, 0.1f);
  EXPECT_FALSE(mine->m_Removed) << "just outside its ring";
  venn->m_Position = Vec3(5 + info->ArmRadius - 0.2f, 0, 5);
  CheckTrap(mine, 0.1f);
  EXPECT_TRUE(mine->m_Removed) << "the second of a side that knows it";
  info->Type = type;
}

}  // namespace
