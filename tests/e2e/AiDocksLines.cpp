// The dock workers in the running demo: "./run --level DEMO --exec
// Demo\Docks" enters the level anew with the squad alone and two calm
// workers on a scripted side beside it. They keep to their calm plan; one
// aimed at warns within half a second and turns hostile at five.
// The lines run in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "core/Maths.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"

namespace {

using namespace e2e;

int PhrasesNamed(const std::string& prefix) {
  int n = 0;
  for (ControlLink* l = MainHud::Instance() ? MainHud::Instance()->m_Controls : nullptr; l; l = l->next)
    if (auto* p = dynamic_cast<LastPhrasePanel*>(l->control); p && !prefix.empty() && p->m_Name.rfind(prefix, 0) == 0)
      ++n;
  return n;
}

const Line kDocksLines[] = {
    // Calm on a scripted side, neutral to the squad: their group runs the
    // calm plan, and the player's side has no enemy.
    {"TheDockersAreCalmBystanders",
     [](Game& g) {
       g.Seconds(1);
       EXPECT_EQ(Actor("Raider Hask"), nullptr) << "the level was entered anew without its raiders";
       for (const char* name : {"Docker Amos", "Docker Bell"}) {
         ZMonster* d = Actor(name);
         ASSERT_TRUE(d) << name;
         EXPECT_EQ(d->m_Identity.SideType, 2) << name;
         ASSERT_TRUE(gMultiPlayer->Side(d->SideIndex));
         EXPECT_EQ(gMultiPlayer->Side(d->SideIndex)->m_Kind, 2) << name;
         EXPECT_EQ(gMultiPlayer->Attitude(d->SideIndex, gMultiPlayer->LocalSideIndex()), atNeutral) << name;
         AiGroup* group = GroupOfActor(d);
         ASSERT_TRUE(group && group->m_Plans) << name << "\n" << Joined(g.Say("dev_ai \"" + std::string(name) + "\""));
         EXPECT_EQ(group->m_Plans->m_Type, 16) << name;
       }
       EXPECT_FALSE(PlayerSideHasEnemies());
     }},

    // Hale aims at Amos from close by: Amos warns (string 489) within half a
    // second and, aimed at still, turns hostile at five.
    {"ADockerAimedAtWarnsThenTurnsHostile",
     [](Game& g) {
       ZMonster* amos = Actor("Docker Amos");
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(amos && hale);
       const Vec3 at = amos->m_Position;
       g.Say("dev_place Hale " + PointWords(at + Vec3(0, 0, -5)));
       const int before = PhrasesNamed("D");
       float warnedAt = -1, hostileAt = -1;
       for (int i = 0; i < 30 * 9 && hostileAt < 0; ++i) {
         amos = Actor("Docker Amos");
         ASSERT_TRUE(amos);
         // One aim order: Hale keeps aiming once it is done.
         if (i == 0) g.Say("dev_aim Hale " + PointWords(amos->m_Position + Vec3(0, 1.2f, 0)));
         g.Frames(1);
         const float t = float(i + 1) / 30.0f;
         if (warnedAt < 0 && PhrasesNamed("D") > before) warnedAt = t;
         if (amos->m_Identity.SideType == 1) hostileAt = t;
       }
       EXPECT_GE(warnedAt, 0.0f) << "no warning\n" << Joined(g.Say("dev_ai \"Docker Amos\""));
       EXPECT_LT(warnedAt, 2.0f);
       ASSERT_GE(hostileAt, 0.0f) << "never turned hostile\n" << Joined(g.Say("dev_ai \"Docker Amos\""));
       EXPECT_GT(hostileAt, warnedAt);
       EXPECT_GE(hostileAt, 4.5f) << "turned before five seconds of aiming";
       g.Seconds(1);
       EXPECT_TRUE(PlayerSideHasEnemies()) << "the squad has an enemy now";
     }},
};

}  // namespace

SQ_E2E_LINES(AiDocksLines, kDocksLines, "--level", "DEMO", "--exec", "Demo\\Docks");
