// The sweepers in the running demo: "./run --level DEMO --exec Demo\Sweep"
// brings four raiders of the smart search up from the south and tells them
// of Quist; they fight him. The lines run in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"

namespace {

using namespace e2e;

const Line kSweepLines[] = {
    // Told of Quist, the sweepers' group takes the combat plan against him
    // and hands every unit a part of the fight.
    {"TheSweepersFightQuistUnderACombatPlan",
     [](Game& g) {
       ZMonster* rook = Actor("Sweeper Rook");
       ZMonster* quist = Actor("Quist");
       ASSERT_TRUE(rook && quist) << Joined(g.Say("dev_ai 1"));
       bool fought = false;
       int held = 0, units = 0;
       for (int i = 0; i < 30 * 6 && !fought; ++i) {
         g.Frames(1);
         rook = Actor("Sweeper Rook");
         ASSERT_TRUE(rook);
         AiGroup* group = FindAiGroup(rook->SideIndex, rook->m_Identity.AssignedToGroup);
         auto* plan = group ? dynamic_cast<CombatPlan*>(group->m_Plans) : nullptr;
         if (!plan || !FindUnitRecord(plan->m_Enemies, quist)) continue;
         held = 0;
         for (const SubPlan* s = plan->m_SubPlans; s; s = s->m_Next) held += CountUnits(s->m_Units);
         units = CountUnits(group->m_Units);
         fought = held == units;
       }
       EXPECT_TRUE(fought) << held << " of " << units << " units in sub-plans\n"
                           << Joined(g.Say("dev_ai \"Sweeper Rook\""));
       EXPECT_EQ(units, 4);
     }},
};

}  // namespace

SQ_E2E_LINES(SweepLines, kSweepLines, "--level", "DEMO", "--exec", "Demo\\Sweep");
