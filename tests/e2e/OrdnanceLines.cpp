// The README's scene of orders that use items: "./run --level DEMO --time
// 20:30 --exec Demo\Ordnance" plays it on the game's clock (its lines wait
// with dev_after). Each line steps the game to a moment of the scene and
// looks: the grenade goes off among the raiders, the launched round goes off
// up on the dock, the land mine and the trip wire are laid, Kade picks up
// the bandage and disarms the mine, Venn treats Rey, Quist's light and laser
// shine and a last raider walks into the trip wire. The lines run in
// order on one game.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/WeaponLight.h"
#include "Monster/actors/ZMonster.h"
#include "app/LaterCommands.h"
#include "core/SafeList.h"
#include "effects/StringModels.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using namespace e2e;

// The scene's clock: game seconds stepped since the file ran at start-up.
float g_sceneTime = 0;
void StepTo(Game& g, float seconds) {
  if (seconds > g_sceneTime) g.Seconds(seconds - g_sceneTime);
  g_sceneTime = std::max(g_sceneTime, seconds);
}

// The placed mine of that definition, or null.
WorldObject* PlacedMine(const char* key) {
  for (SafeListIter it(*LevelLists().mines); it.Next();)
    if (GroundItem* gi = AsGroundItem(it.As<WorldObject>());
        gi && !gi->m_Removed && gi->m_Item && gi->m_Item->This && gi->m_Item->This->Name == key)
      return gi;
  return nullptr;
}

bool Dead(const char* name) {
  const ZMonster* a = Actor(name);
  return a && a->IsDead();
}

const Line kOrdnanceLines[] = {
    {"TheSceneWaitsOnTheGameClock",
     [](Game&) { EXPECT_GT(GameLaterCommands().Waiting(), 20u) << "the file's dev_after lines"; }},

    {"AGrenadeArcsAndTheRaidersFall",
     [](Game& g) {
       StepTo(g, 3);
       ASSERT_EQ(GroundItemsOf("Defensive Hand Grenade M61").size(), 1u) << "Rey's grenade in flight or lying";
       StepTo(g, 8);
       EXPECT_TRUE(GroundItemsOf("Defensive Hand Grenade M61").empty()) << "it went off";
       EXPECT_TRUE(Dead("Raider Hask"));
       EXPECT_TRUE(Dead("Raider Pike"));
     }},

    {"AnUphillLaunchGoesOffOnTheDock",
     [](Game& g) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       Item* weapon = brandt->BodyInfo.GetItemInHands();
       ASSERT_NE(weapon, nullptr);
       Item* launcher = weapon->FindAddon(apILauncher);
       ASSERT_NE(launcher, nullptr);
       ASSERT_NE(launcher->Addon(), nullptr);
       ASSERT_NE(launcher->Addon()->Loaded, nullptr) << "loaded from the pockets";
       EXPECT_EQ(launcher->Addon()->Loaded->This->Name, "40mm HE");
       StepTo(g, 22);
       ASSERT_NE(launcher->Addon()->Loaded, nullptr);
       EXPECT_TRUE(launcher->Addon()->Loaded->Grenade && launcher->Addon()->Loaded->Grenade->IsCase)
           << "the spent case is left in the launcher";
       EXPECT_TRUE(GroundItemsOf("40mm HE").empty()) << "the round went off where it came down";
     }},

    {"ALandMineIsLaidAndATripWireSet",
     [](Game& g) {
       StepTo(g, 26);
       EXPECT_NE(PlacedMine("Land Mine"), nullptr) << "Hale's land mine";
       StepTo(g, 40);
       WorldObject* wire = PlacedMine("Tripwire Mine");
       ASSERT_NE(wire, nullptr) << "Hale's trip wire";
       EXPECT_GE(ShownStringModels(wire), 2) << "its two pegs stand";
     }},

    {"KadePicksUpTheBandageAndDisarmsTheLandMine",
     [](Game& g) {
       StepTo(g, 44);
       EXPECT_TRUE(GroundItemsOf("Bandage").empty()) << "Lorne's bandage was picked up";
       EXPECT_EQ(PlacedMine("Land Mine"), nullptr) << "disarmed";
       ZMonster* kade = Actor("Kade");
       ASSERT_NE(kade, nullptr);
       EXPECT_FALSE(kade->IsDead());
       EXPECT_EQ(kade->BodyInfo.HP, kade->BodyInfo.InitHP) << "the mine did not go off under him";
       // Not one of the player's: the mine goes to his hands, else his feet.
       const Item* held = kade->BodyInfo.GetItemInHands();
       EXPECT_TRUE((held && held->This->Name == "Land Mine") || GroundItemsOf("Land Mine").size() == 1u);
     }},

    {"VennTreatedRey",
     [](Game&) {
       ZMonster* venn = Actor("Venn");
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(venn, nullptr);
       ASSERT_NE(rey, nullptr);
       EXPECT_LT(rey->BodyInfo.HP, rey->BodyInfo.InitHP) << "Rey was hit";
       EXPECT_LE(std::sqrt(LengthSq(venn->m_Position - rey->m_Position)), 2.0f) << "Venn came over";
     }},

    {"LaserAndLightShineAndARaiderSetsOffTheTripWire",
     [](Game& g) {
       StepTo(g, 47);
       EXPECT_EQ(WeaponLightCount(), 1);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const Item* rifle = quist->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       EXPECT_TRUE(rifle->IsLaserOn());
       ASSERT_NE(PlacedMine("Tripwire Mine"), nullptr) << "set before the raider comes";
       StepTo(g, 56);
       EXPECT_EQ(PlacedMine("Tripwire Mine"), nullptr) << "it went off";
       const ZMonster* vos = Actor("Raider Vos");
       ASSERT_NE(vos, nullptr);
       EXPECT_GT(vos->m_Position.z, -19.5f) << "as Raider Vos crossed it";
       EXPECT_EQ(GameLaterCommands().Waiting(), 0u) << "the scene played to its end";
     }},
};

}  // namespace

// A land mine goes off as it is laid one time in ten: the scene plays on a
// seed where Hale's land mine stays (every draw of the game moves that roll).
SQ_E2E_LINES(OrdnanceLines, kOrdnanceLines, "--level", "DEMO", "--time", "20:30", "--exec", "Demo\\Ordnance", "--seed",
             "3");
