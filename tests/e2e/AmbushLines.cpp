// The computer side's answers in the running demo: "./run --level DEMO
// --exec Demo\Ambush" plays the scene on the game's clock. Lorne's long burst
// swept past two raiders sends them to the ground (the grenade and Quist's
// hit that follow are the scene's; AiLines looks at those answers). The
// lines run in order on one game.
#include <algorithm>
#include <string>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "ai/Emergency.h"
#include "app/LaterCommands.h"

namespace {

using namespace e2e;

float g_ambushTime = 0;
void AmbushStepTo(Game& g, float seconds) {
  if (seconds > g_ambushTime) g.Seconds(seconds - g_ambushTime);
  g_ambushTime = std::max(g_ambushTime, seconds);
}

// Down on the ground by the AI's doing: the plan that ends only by time.
bool LyingDownForTheAi(const ZMonster* a) {
  return a && a->m_Path.m_EmergencyPlan && !a->m_Path.m_EmergencyPlan->m_EndWhenDone;
}

bool WarnedOf(int kind, int side) {
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next)
    if (w->m_Kind == kind && w->m_Side == side) return true;
  return false;
}

const Line kAmbushLines[] = {
    {"TheSweepSendsTwoRaidersToTheGround",
     [](Game& g) {
       ZMonster* lorne = Actor("Lorne");
       ZMonster* hask = Actor("Raider Hask");
       ZMonster* vos = Actor("Raider Vos");
       ASSERT_TRUE(lorne && hask && vos);
       bool warned = false, haskDown = false, vosDown = false;
       for (int i = 0; i < 30 * 6; ++i) {
         AmbushStepTo(g, 1.9f + float(i) / 30);
         warned = warned || WarnedOf(wkLineOfFire, lorne->SideIndex);
         haskDown = haskDown || LyingDownForTheAi(hask);
         vosDown = vosDown || LyingDownForTheAi(vos);
       }
       EXPECT_TRUE(warned) << "Lorne's burst announced no line of fire";
       EXPECT_TRUE(haskDown) << "Hask stayed up";
       EXPECT_TRUE(vosDown) << "Vos stayed up";
     }},

    {"TheScenePlaysToItsEnd",
     [](Game& g) {
       AmbushStepTo(g, 26);
       EXPECT_EQ(GameLaterCommands().Waiting(), 0u);
     }},
};

}  // namespace

SQ_E2E_LINES(AmbushLines, kAmbushLines, "--level", "DEMO", "--exec", "Demo\\Ambush");
