// The computer side's answers in the running demo: "./run --level DEMO
// --exec Demo\Ambush" plays the scene on the game's clock. Lorne's long burst
// swept past two raiders sends them to the ground; Quist's grenade sends a
// raider running for cover. (Pike's answer to Quist, a shooter his side
// sees, is the attack chosen on sight: it comes with the attack choice.)
// The lines run in order on one game.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "ai/Emergency.h"
#include "ai/tasks/AiTask.h"
#include "app/LaterCommands.h"
#include "core/Maths.h"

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

std::string AmbushFileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WarnedOf(int kind, int side) {
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next)
    if (w->m_Kind == kind && w->m_Side == side) return true;
  return false;
}

// The actor's emergency plan holds a task of the type.
bool PlanHas(const ZMonster* a, int type) {
  return a && a->m_Path.m_EmergencyPlan && HasUnitTask(a->m_Path.m_EmergencyPlan->m_Tasks, type);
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

    // Quist's grenade at Vos's feet: the computer's units are warned of the
    // point and one that sees it runs for cover (stands up, then the run).
    {"QuistsGrenadeSendsARaiderRunningForCover",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ASSERT_TRUE(quist);
       const char* raiders[] = {"Raider Hask", "Raider Vos", "Raider Pike"};
       bool warned = false;
       std::string runner;
       for (int i = 0; i < 30 * 7 && runner.empty(); ++i) {
         AmbushStepTo(g, 9.5f + float(i) / 30);
         warned = warned || WarnedOf(wkDangerPoint, quist->SideIndex);
         for (const char* name : raiders)
           if (PlanHas(Actor(name), utGoToAvoiding)) runner = name;
       }
       EXPECT_TRUE(warned) << "Quist's grenade left no danger point";
       ASSERT_FALSE(runner.empty()) << "no raider ran for cover from the grenade";
       // After the delay a player's throw gives him, he runs.
       ZMonster* r = Actor(runner.c_str());
       const Vec3 from = r->m_Position;
       AmbushStepTo(g, g_ambushTime + 5.0f);
       EXPECT_GT(Vec3Distance(r->m_Position, from), 0.5f) << runner << " stayed where the grenade fell";
     }},

    // At 20 s, in the thick of it (plans, tasks, warnings, reports), the AI's
    // section goes to a file and back unchanged, full and as a stored sector.
    {"TheAiSectionRoundTripsAt20Seconds",
     [](Game& g) {
       AmbushStepTo(g, 20);
       for (const char* form : {"", " stored"}) {
         std::vector<std::string> out = g.Say("dev_aisave ambush_ai1.txt");
         ASSERT_TRUE(Has(out, "is in ambush_ai1.txt")) << Joined(out);
         out = g.Say(std::string("dev_aiload ambush_ai1.txt") + form);
         ASSERT_TRUE(Has(out, "groups read")) << Joined(out);
         out = g.Say("dev_aisave ambush_ai2.txt");
         ASSERT_TRUE(Has(out, "is in ambush_ai2.txt")) << Joined(out);
         const std::string first = AmbushFileText("ambush_ai1.txt"), second = AmbushFileText("ambush_ai2.txt");
         EXPECT_GT(first.size(), 100u);
         if (*form) {
           // A stored sector keeps no emergency plans or warnings: saved again it reads the same.
           out = g.Say("dev_aiload ambush_ai2.txt stored");
           g.Say("dev_aisave ambush_ai3.txt");
           EXPECT_EQ(second, AmbushFileText("ambush_ai3.txt")) << "the stored form changed on a second pass";
         } else {
           EXPECT_EQ(first, second) << "the section changed on its way through the file";
         }
       }
     }},

    {"TheScenePlaysToItsEnd",
     [](Game& g) {
       AmbushStepTo(g, 26);
       EXPECT_EQ(GameLaterCommands().Waiting(), 0u);
     }},
};

}  // namespace

SQ_E2E_LINES(AmbushLines, kAmbushLines, "--level", "DEMO", "--exec", "Demo\\Ambush");
