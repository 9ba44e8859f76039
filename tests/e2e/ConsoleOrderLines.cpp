// The console's cheats that order soldiers about, in the running demo.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "strategic/CharacterList.h"

namespace {

using namespace e2e;

const Line kConsoleOrderLines[] = {
    // "setnear": the main selected soldier walks up to the main character,
    // the one the list of characters keeps under GUMID 0.
    {"SetNearWalksTheSelectedSoldierUpToTheMainCharacter",
     [](Game& g) {
       ZMonster* main = FindMonsterByGUMID(0, false);
       ASSERT_TRUE(main) << "the demo has no main character";
       ASSERT_TRUE(FindCharacterByGUMID(0) && FindCharacterByGUMID(0)->actor == main);
       // The soldier farthest from him walks.
       ZMonster* walker = nullptr;
       for (int i = 0; ZMonster* a = LiveActor(i); ++i)
         if (a != main && a->IsOnLocalSide() && !a->IsDead() &&
             (!walker ||
              Vec3Distance(a->m_Position, main->m_Position) > Vec3Distance(walker->m_Position, main->m_Position)))
           walker = a;
       ASSERT_TRUE(walker) << "nobody to walk";
       ASSERT_GT(Vec3Distance(walker->m_Position, main->m_Position), 3.0f) << "the squad stands too close";
       Unpause(g);
       walker->m_Queue.ClearActions(true);
       SelectOnly(walker);
       ASSERT_EQ(MainSelected(), walker);
       const std::vector<std::string> out = g.Say("setnear");
       EXPECT_FALSE(Has(out, "setnear:")) << Joined(out);
       g.Seconds(8);
       EXPECT_LT(Vec3Distance(walker->m_Position, main->m_Position), 3.0f) << Joined(out);

       SelectOnly(main);
       EXPECT_TRUE(Has(g.Say("setnear"), "the main character is the one selected"));
     }},

};

SQ_E2E_LINES(ConsoleOrderLines, kConsoleOrderLines, "--level", "DEMO");

}  // namespace
