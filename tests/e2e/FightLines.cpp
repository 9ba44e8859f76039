// The raiders fight back in the running demo: "./run --level DEMO --exec
// Demo\Ambush" plays the scene on the game's clock; then a raider struck by
// hand chooses an attack and fires at the squad. The lines run in order on
// one game.
#include <algorithm>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"

namespace {

using namespace e2e;

float g_fightTime = 0;
void FightStepTo(Game& g, float seconds) {
  if (seconds > g_fightTime) g.Seconds(seconds - g_fightTime);
  g_fightTime = std::max(g_fightTime, seconds);
}

// A round queued by the raider at an actor of another side.
bool FiresAtAnotherSide(const ZMonster* raider) {
  for (const QueuedAction* q = raider->m_Queue.Actions; q; q = q->next)
    if (q->WType == ActionKind::akShot)
      if (const ZMonster* target = q->Options.AsActor(); target && target->SideIndex != raider->SideIndex) return true;
  return false;
}

bool IsAttackTaskList(const AiTask* tasks) {
  for (const AiTask* t = tasks; t; t = t->Next)
    if (t->Type == utAttack || t->Type == utBurstAtGroup || t->Type == utThrowGrenade) return true;
  return false;
}

// The attack comes from the raider's emergency plan or from his unit in a
// sub-plan of his group's combat plan.
bool HasAttackTask(const ZMonster* raider) {
  const EmergencyPlan* plan = raider->m_Path.m_EmergencyPlan;
  if (plan && IsAttackTaskList(plan->m_Tasks)) return true;
  AiGroup* group = FindAiGroup(raider->SideIndex, raider->m_Identity.AssignedToGroup);
  for (SubPlan* s = group && group->m_Plans ? group->m_Plans->m_SubPlans : nullptr; s; s = s->m_Next)
    if (const AiUnit* u = FindUnitRecord(s->m_Units, raider); u && IsAttackTaskList(u->m_Tasks)) return true;
  return false;
}

const Line kFightLines[] = {
    // The scene plays out; the raiders' side is on its guard.
    {"TheAmbushPlaysOut", [](Game& g) { FightStepTo(g, 26); }},

    // Struck by hand, a raider answers on sight: the attack chosen against
    // the one who struck him, carried out with his own weapon.
    {"AStruckRaiderChoosesAnAttackAndFiresAtTheSquad",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_TRUE(hale && pike);
       ASSERT_FALSE(pike->IsDead());
       PutActorAt(pike, hale->m_Position + Vec3(2.5f, 0, 0));
       hale->m_Perception.SpotterSlots[pike->SideIndex] = pike;
       const std::vector<std::string> out = g.Say("dev_h2h Hale \"Raider Pike\"");
       ASSERT_TRUE(Has(out, "goes for")) << Joined(out);
       bool attack = false, fires = false;
       for (int i = 0; i < 30 * 4 && !(attack && fires); ++i) {
         g.Frames(1);
         attack = attack || HasAttackTask(pike);
         fires = fires || FiresAtAnotherSide(pike);
       }
       EXPECT_TRUE(attack) << "Pike chose no attack";
       EXPECT_TRUE(fires) << "Pike fired at nobody of the squad";
       EXPECT_FALSE(AnsweredDefault("ChooseAttack"));
     }},

    // dev_plan puts a plan class on a raider's group by its type number
    // (on a raider the ambush left standing).
    {"DevPlanPushesAPlanClassOnTheGroup",
     [](Game& g) {
       ZMonster* raider = nullptr;
       for (const char* name : {"Raider Hask", "Raider Vos", "Raider Pike"})
         if (ZMonster* a = Actor(name); a && !a->IsDead() && FindAiGroup(a->SideIndex, a->m_Identity.AssignedToGroup)) {
           raider = a;
           break;
         }
       ASSERT_TRUE(raider) << "no raider with a group is left";
       const std::string who = "\"" + std::string(raider->Name ? raider->Name : "") + "\"";
       for (int type : {1, 2, 3, 4, 16, 17}) {
         const std::vector<std::string> out = g.Say("dev_plan " + who + " " + std::to_string(type));
         AiGroup* group = FindAiGroup(raider->SideIndex, raider->m_Identity.AssignedToGroup);
         ASSERT_TRUE(group && group->m_Plans) << Joined(out);
         EXPECT_EQ(group->m_Plans->m_Type, type) << Joined(out);
         g.Frames(2);
       }
       for (const char* plan : {"IdlePlan", "RoutePlan", "ZonePlan", "ZonePlan4", "CalmPlan", "ScriptedHoldPlan"})
         EXPECT_FALSE(AnsweredDefault(plan)) << plan;
       EXPECT_TRUE(Has(g.Say("dev_plan " + who + " 15"), "no plan type"));
     }},

    // Kade, of the scripted side by the gate, is carried by the calm plan:
    // his unit runs the calm idle task (or takes cover while the squad fights).
    {"KadeIsCarriedByTheCalmPlan",
     [](Game& g) {
       ZMonster* kade = Actor("Kade");
       ASSERT_TRUE(kade);
       g.Seconds(1);
       AiGroup* group = FindAiGroup(kade->SideIndex, kade->m_Identity.AssignedToGroup);
       ASSERT_TRUE(group && group->m_Plans) << Joined(g.Say("dev_ai Kade"));
       EXPECT_EQ(group->m_Plans->m_Type, 16) << Joined(g.Say("dev_ai Kade"));
       const AiUnit* unit = FindUnitRecord(group->m_Units, kade);
       ASSERT_TRUE(unit);
       EXPECT_TRUE(HasUnitTask(unit->m_Tasks, utCalmIdle) || HasUnitTask(unit->m_Tasks, utTakeCover))
           << Joined(g.Say("dev_ai Kade"));
       EXPECT_FALSE(AnsweredDefault("CalmPlan"));
     }},
};

}  // namespace

SQ_E2E_LINES(FightLines, kFightLines, "--level", "DEMO", "--exec", "Demo\\Ambush");
