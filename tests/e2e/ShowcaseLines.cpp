// The README's showcase: "./run --level DEMO --time 12:00 --exec
// 'Demo\Showcase'" drops a dozen items on the house's floors, a crate and the
// stairs and tosses a grenade through a ground-floor window. The lines run in
// order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "app/TimeManager.h"
#include "objects/WorldObject.h"
#include "world/Fragile.h"
#include "world/World.h"

namespace {

using namespace e2e;

const Line kShowcaseLines[] = {
    {"ItemsSettleOnTheFloorsTheCrateAndTheStairs",
     [](Game& g) {
       ASSERT_NE(gTimeManager, nullptr);
       EXPECT_EQ(gTimeManager->m_Hour, 12);
       g.Seconds(6);
       int items = 0;
       for (const char* key : {"Kestrel P9", "Falcon AR", "Bandage", "First Aid Kit", "Duct Tape", "Toolkit",
                               "Golden Turtle", "Camo Kit", "Spare Barrel"})
         for (WorldObject* o : GroundItemsOf(key)) {
           ++items;
           EXPECT_EQ(RestingOnGround(o), "") << key;
         }
       EXPECT_EQ(items, 12);
     }},

    {"GrenadeBreaksTheWindowAndItsSplintersLieUnderIt",
     [](Game& g) {
       int broken = 0;
       for (FragileObject* f : CurrentWorld()->m_Fragile) broken += f->BrokenCount() > 0;
       EXPECT_EQ(broken, 1) << "panes broken by the grenade";
       const std::vector<WorldObject*> grenades = GroundItemsOf("Defensive Hand Grenade M61");
       ASSERT_EQ(grenades.size(), 1u);
       // Through the south window at x 12..13, into the house.
       EXPECT_GT(grenades[0]->m_Position.z, 5.0f);
       const std::vector<WorldObject*> splinters = ObjectsWithModel("Shivers\\");
       EXPECT_GE(splinters.size(), 10u);
       g.Seconds(2);
       for (WorldObject* s : splinters) EXPECT_EQ(RestingOnGround(s), "");
     }},
};

SQ_E2E_LINES(ShowcaseLines, kShowcaseLines, "--level", "DEMO", "--time", "12:00", "--exec", "Demo\\Showcase");

}  // namespace
