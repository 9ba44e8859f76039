// From the demo level to the outpost and back, as "./run --level DEMO" and
// the console's dev_level go: each level is entered with its own scene, its
// bodies fall on its own ground, and nothing keeps hold of the level that was
// left (under the sanitizers a use of a freed level stops the program). The
// lines run in order on one game.
#include <algorithm>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/NavGraph.h"
#include "quest/QuestGroups.h"
#include "world/World.h"

namespace {

using namespace e2e;

int LivingActors(bool withQuestTeams = true) {
  int n = 0;
  senses::ForEachActor([&](ZMonster* a) { n += !a->IsDead() && (withQuestTeams || !FindGroupOfActor(a->GUMID)); });
  return n;
}

// Enters a level as dev_level does, then runs its start file as --level does.
void Enter(Game& g, const std::string& level, int actors) {
  const std::vector<std::string> out = g.Say("dev_level " + level);
  ASSERT_TRUE(Has(out, level + " entered")) << Joined(out);
  ASSERT_NE(CurrentWorld(), nullptr);
  EXPECT_EQ(CurrentWorld()->m_LevelName, "Media.pack\\" + level);
  // The quest program's teams of this level are its own (Kade at the demo's gate).
  EXPECT_EQ(LivingActors(false), 0) << "actors of the level left behind";
  g.Exec("Demo\\Start\\" + level);
  g.Frames(3);
  EXPECT_EQ(LivingActors(), actors);
}

// A thrown bandage comes to rest on the level's ground.
void ThrowAndRest(Game& g) {
  const std::vector<WorldObject*> before = GroundItemsOf("Bandage");
  const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Throw");
  ASSERT_TRUE(Has(out, "Quist threw Bandage")) << Joined(out);
  g.Seconds(4);
  const std::vector<WorldObject*> thrown = Added(GroundItemsOf("Bandage"), before);
  ASSERT_EQ(thrown.size(), 1u);
  EXPECT_EQ(RestingOnGround(thrown[0]), "");
}

const Line kRoundTripLines[] = {
    // A body of the demo level first: its physics then knows the demo's collision.
    {"DropInTheDemoLevel",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_drop Bandage 1 at 3 0 -12");
       ASSERT_TRUE(Has(out, "dropped over")) << Joined(out);
       g.Seconds(3);
       const std::vector<WorldObject*> bandages = GroundItemsOf("Bandage");
       ASSERT_EQ(bandages.size(), 1u);
       EXPECT_EQ(RestingOnGround(bandages[0]), "");
     }},

    {"OutpostIsEnteredWithItsOwnScene",
     [](Game& g) {
       Enter(g, "OUTPOST", 6);
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       EXPECT_EQ(w->m_TwoStates.size(), 3u) << "the block's three doors";
       ASSERT_NE(w->m_Graph, nullptr);
       EXPECT_GT(w->m_Graph->m_Count, 1000) << "the outpost's own marks";
       EXPECT_TRUE(GroundItemsOf("Bandage").empty()) << "an item of the demo level lies in the outpost";
     }},

    {"ThrownItemRestsInTheOutpost", [](Game& g) { ThrowAndRest(g); }},

    {"BackInTheDemoLevelWithItsScene",
     [](Game& g) {
       Enter(g, "DEMO", 14);  // the squad, six raiders, Kade and Marlow
       EXPECT_EQ(CurrentWorld()->m_TwoStates.size(), 3u);
       EXPECT_NE(Actor("Raider Boss"), nullptr);
       g.Say("dev_time 21 30");
       g.Frames(3);
     }},

    {"ThrownItemRestsInTheDemoLevelAgain", [](Game& g) { ThrowAndRest(g); }},
};

SQ_E2E_LINES(LevelRoundTrip, kRoundTripLines, "--level", "DEMO");

}  // namespace
