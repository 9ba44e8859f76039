// The sweepers in the running demo: "./run --level DEMO --exec Demo\Sweep"
// brings four raiders in from the north and tells them of Quist; the one
// with the 40 mm launcher takes it to his shoulder and shoots at him. The
// lines run in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"

namespace {

using namespace e2e;

const Line kSweepLines[] = {
    // The sweepers' group takes the combat plan against Quist; Rook, the
    // loaded launcher in his hands, aims it at Quist (the launcher's aim)
    // and his shot runs to its end.
    {"ASweeperShootsHisLauncherAtQuist",
     [](Game& g) {
       ZMonster* rook = Actor("Sweeper Rook");
       ZMonster* quist = Actor("Quist");
       ASSERT_TRUE(rook && quist) << Joined(g.Say("dev_ai 1"));
       ASSERT_TRUE(IsLauncherLoaded(*rook)) << "the launcher comes loaded";
       bool fought = false, aimed = false, shot = false;
       for (int i = 0; i < 30 * 20 && !shot; ++i) {
         g.Frames(1);
         rook = Actor("Sweeper Rook");
         ASSERT_TRUE(rook);
         AiGroup* group = FindAiGroup(rook->SideIndex, rook->m_Identity.AssignedToGroup);
         fought = fought || (group && dynamic_cast<CombatPlan*>(group->m_Plans));
         const QueuedAction* head = rook->m_Queue.Actions;
         const bool launcherAim = rook->m_Aim.CursorAimingType == WeaponAim::Launcher && IsLauncherLoaded(*rook);
         aimed = aimed || (head && head->WType == akAim && launcherAim);
         shot = aimed && head && head->WType == akShot && head->Time < 0.1f && launcherAim;
       }
       EXPECT_TRUE(fought) << "the sweepers never took the combat plan";
       EXPECT_TRUE(aimed) << Joined(g.Say("dev_ai \"Sweeper Rook\""));
       EXPECT_TRUE(shot) << Joined(g.Say("dev_ai \"Sweeper Rook\""));
     }},
};

}  // namespace

SQ_E2E_LINES(SweepLines, kSweepLines, "--level", "DEMO", "--exec", "Demo\\Sweep");
