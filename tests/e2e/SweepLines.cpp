// The sweepers in the running demo: "./run --level DEMO --exec Demo\Sweep"
// brings four raiders of the smart search up from the south and tells them
// of Quist; they fight him, one with a grenade launcher. The lines run in
// order on one game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "core/Maths.h"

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

    // Sweeper Ivo carries a grenade launcher: told of the squad, he
    // launches at one of them, and the round flies off his way and goes off.
    {"TheLauncherSweeperLaunchesAtTheSquad",
     [](Game& g) {
       ZMonster* ivo = Actor("Sweeper Ivo");
       ASSERT_TRUE(ivo);
       const Vec3 from = ivo->m_Position;
       bool queued = false, flew = false;
       Vec3 aim, first, last;
       for (int i = 0; i < 30 * 30 && !(flew && GroundItemsOf("40mm HE").empty()); ++i) {
         g.Frames(1);
         ivo = Actor("Sweeper Ivo");
         ASSERT_TRUE(ivo) << "Ivo is gone";
         for (const QueuedAction* q = ivo->m_Queue.Actions; q && !queued; q = q->next)
           if (q->WType == ActionKind::akLaunch) {
             queued = true;
             aim = q->Destination;
           }
         const auto rounds = GroundItemsOf("40mm HE");
         if (rounds.empty()) continue;
         if (!flew) first = rounds.front()->m_Position;
         flew = true;
         last = rounds.front()->m_Position;
       }
       ASSERT_TRUE(queued) << "no launch was queued\n" << Joined(g.Say("dev_ai \"Sweeper Ivo\""));
       // The point is scattered by his skill, but it is one of the squad's.
       float nearest = 1e6f;
       for (const char* name : {"Quist", "Hale", "Brandt", "Lorne", "Kade"})
         if (ZMonster* a = Actor(name)) nearest = std::min(nearest, Vec3Distance(a->m_Position, Vec3(aim.x, 0, aim.z)));
       EXPECT_LT(nearest, 8.0f) << "launched at " << PointWords(aim);
       ASSERT_TRUE(flew) << "no round left the launcher";
       EXPECT_LT(Vec3Distance(first, from), 2.0f) << "the round left from " << PointWords(first);
       const Vec3 way = Vec3(aim.x - from.x, 0, aim.z - from.z), went = Vec3(last.x - from.x, 0, last.z - from.z);
       EXPECT_GT(Dot(way, went), 0.9f * std::sqrt(Dot(way, way) * Dot(went, went))) << "it flew off his aim";
       EXPECT_GT(Vec3Distance(last, from), 10.0f) << "it came down at " << PointWords(last);
       EXPECT_TRUE(GroundItemsOf("40mm HE").empty()) << "the round never went off";
     }},
};

}  // namespace

SQ_E2E_LINES(SweepLines, kSweepLines, "--level", "DEMO", "--exec", "Demo\\Sweep");
