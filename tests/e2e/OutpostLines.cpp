// The demo's second level as "./run --level OUTPOST" shows it: the squad in
// the yard before the block (Demo\Start\OUTPOST), the block's three rooms
// behind their doors. The lines run in order on one game.
#include <algorithm>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/NavGraph.h"
#include "world/LightSource.h"
#include "world/World.h"

namespace {

using namespace e2e;

const Line kOutpostLines[] = {
    {"StartFilePlacesTheSquadInTheYard",
     [](Game& g) {
       EXPECT_NE(g.RunLog().find("Installation check: every file, folder and pack is there"), std::string::npos);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       EXPECT_EQ(w->m_LevelName, "Media.pack\\OUTPOST");
       EXPECT_EQ(w->m_TwoStates.size(), 3u) << "the block's three doors";
       ASSERT_NE(w->m_Graph, nullptr);
       EXPECT_GT(w->m_Graph->m_Count, 1000) << "the outpost's own marks";
       int squad = 0;
       senses::ForEachActor([&](ZMonster* a) {
         ++squad;
         EXPECT_LT(a->m_Position.y, 2.0f) << a->Name << " stands on the roof";
       });
       EXPECT_EQ(squad, 6);
       EXPECT_EQ(MainSelected(), Actor("Hale"));
     }},

    // From the yard into the store: through the front door and the store's.
    {"PathIntoTheStoreGoesThroughTwoDoors",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_path 0 0 -20 -6 0.15 4");
       EXPECT_TRUE(Has(out, "2 doors")) << Joined(out);
     }},

    {"ActorPathIntoTheStoreOpensItsDoors",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_actorpath Hale -6 4");
       ASSERT_TRUE(Has(out, "actions for Hale")) << Joined(out);
       int doors = 0;
       for (const std::string& l : out) doors += l.find("  door ") != std::string::npos;
       EXPECT_EQ(doors, 2) << Joined(out);
     }},

    // Before anything was dropped: the level's physics takes every body.
    {"ThrownItemRestsOnTheGravel",
     [](Game& g) {
       const std::vector<WorldObject*> before = GroundItemsOf("Bandage");
       EXPECT_TRUE(Has(g.Exec("Demo\\Wiring\\Throw"), "Quist threw Bandage"));
       g.Seconds(4);
       const std::vector<WorldObject*> thrown = Added(GroundItemsOf("Bandage"), before);
       ASSERT_EQ(thrown.size(), 1u);
       EXPECT_EQ(RestingOnGround(thrown[0]), "");
     }},

    {"DroppedItemRestsOnTheGravel",
     [](Game& g) {
       const std::vector<WorldObject*> before = GroundItemsOf("Toolkit");
       EXPECT_TRUE(Has(g.Say("dev_drop Toolkit 1 at -3 0 -12"), "dropped over"));
       g.Seconds(3);
       const std::vector<WorldObject*> dropped = Added(GroundItemsOf("Toolkit"), before);
       ASSERT_EQ(dropped.size(), 1u);
       EXPECT_EQ(RestingOnGround(dropped[0]), "");
     }},

    {"YardLampBurnsAtNight",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_GT(w->m_Lights.Count(), 0);
       LightSource* yard = w->m_Lights.At(0);
       g.Say("dev_time 22 0");
       g.Frames(2);
       EXPECT_TRUE(yard->on);
       g.Say("dev_time 10 0");
       g.Frames(2);
       EXPECT_FALSE(yard->on);
     }},
};

SQ_E2E_LINES(OutpostLines, kOutpostLines, "--level", "OUTPOST");

}  // namespace
