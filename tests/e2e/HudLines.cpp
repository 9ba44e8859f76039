// The tactical HUD as "./run --level DEMO" shows it: a click on a portrait
// selects that mercenary, Space pauses the game with the pause sign up and
// orders still go in, a click on a HUD button gives no order, and the
// message log keeps at most forty lines. Everything goes in as window events.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "platform/window/Window.h"
#include "quest/QuestHooks.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/TableList.h"

namespace {

using namespace e2e;

void ClickControl(Game& g, const Control* c) { Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2); }

bool Visible(int id) {
  MainHud* h = MainHud::Instance();
  return h && h->Widget(id) && !h->Widget(id)->IsHidden();
}

const Line kHudLines[] = {
    {"TheTacticalScreenIsTheHud",
     [](Game& g) {
       g.Frames(2);
       ASSERT_NE(MainHud::Instance(), nullptr);
       EXPECT_EQ(ScreenManager::Current(), MainHud::Instance());
       EXPECT_EQ(MainHud::Instance()->Links().size(), 6u) << "one portrait per mercenary";
     }},

    {"AClickOnHalesPortraitMakesHimMain",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       ZMonster* hale = Actor("Hale");
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(hud->LinkOf(quist), nullptr);
       ClickControl(g, hud->LinkOf(quist));
       EXPECT_EQ(MainSelected(), quist);
       ClickControl(g, hud->LinkOf(hale));
       EXPECT_EQ(MainSelected(), hale);
       EXPECT_TRUE(hale->Selected);
       EXPECT_FALSE(quist->Selected);
     }},

    {"AClickOnAHudButtonGivesNoOrder",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       hale->ClearActions(true);
       const Vec3 before = hale->m_Position;
       // The bare plate beside the pose slider, and the map button's neighbour.
       const Control* plate = hud->Widget(MainHud::hwActionFrame);
       Click(g, plate->m_X + 4, plate->m_Y + plate->m_Height - 6);
       ClickControl(g, hud->Widget(MainHud::hwTakeAimBtn));
       ClickControl(g, hud->Widget(MainHud::hwTakeAimBtn));
       EXPECT_EQ(hale->Actions, nullptr) << "a HUD click reached the level";
       g.Frames(30);
       EXPECT_LT(LengthSq(hale->m_Position - before), 0.01f);
     }},

    {"TheFireTriggerButtonSetsAimAndBurst",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* shooter = nullptr;
       for (ZMonster* a : hud::LocalMembers())
         if (!shooter && ActionKindOf(*a) == hakFirearm) shooter = a;
       ASSERT_NE(shooter, nullptr) << "nobody of the squad holds a firearm";
       SelectOnly(shooter);
       g.Frames(2);
       ASSERT_TRUE(Visible(MainHud::hwFireTriggerBtn));
       EXPECT_FALSE(Visible(MainHud::hwActionButton));
       ClickControl(g, hud->Widget(MainHud::hwFireTriggerBtn));
       g.Frames(2);
       ASSERT_TRUE(hud->IsFireTriggerOpen());
       const FireTriggerPanel& panel = hud->FirePanel();
       ASSERT_FALSE(panel.m_RowAim.empty()) << "the rifle allows no aim kind";
       EXPECT_EQ(int(panel.m_RowAim.size()), hud->FireTable().Count());
       // The first row's single shot: taken, and the panel closes.
       const TableList& t = hud->FireTable();
       const int x = t.m_X + int(t.CellX(0, 0)) + 4, y = t.m_Y + int(t.m_Tops[0]) + 4;
       EXPECT_NE(hud->FireCellHint(x, y), nullptr);
       Click(g, x, y);
       g.Frames(2);
       EXPECT_EQ(shooter->CursorAimingType, panel.m_RowAim[0]);
       EXPECT_EQ(shooter->CursorBurstType, 0);
       EXPECT_FALSE(hud->IsFireTriggerOpen());
       EXPECT_EQ(shooter->Actions, nullptr) << "a click on the panel reached the level";
       SelectOnly(Actor("Hale"));
       g.Frames(2);
     }},

    {"ALastPhraseAndALogLineFromTheConsole",
     [](Game& g) {
       const int lines = TheConsoleInfo().Count();
       EXPECT_TRUE(Has(g.Say("dev_log ffff0000 Hale is hit"), "lines in the log"));
       EXPECT_EQ(TheConsoleInfo().Count(), std::min(lines + 1, TheConsoleInfo().Limit()));
       EXPECT_EQ(TheConsoleInfo().Colour(TheConsoleInfo().Count() - 1), 0xffff0000u);
       EXPECT_TRUE(Has(g.Say("dev_say Hale Moving up"), "says it"));
       EXPECT_TRUE(Has(g.Say("dev_say Quist Covering"), "says it"));
       std::vector<LastPhrasePanel*> phrases;
       for (ControlLink* n = MainHud::Instance()->m_Controls; n; n = n->next)
         if (auto* p = dynamic_cast<LastPhrasePanel*>(n->control)) phrases.push_back(p);
       ASSERT_EQ(phrases.size(), 2u);
       EXPECT_FALSE(phrases[0]->IsHidden());
       EXPECT_TRUE(phrases[1]->IsHidden()) << "the second phrase waits for the first";
       // The quests' and the actions' phrases reach the same panel.
       QuestNeighbours().ShowLastPhrase(Actor("Venn"), "Quest line", 3.0f, int(0xffffffffu));
       GetActionHooks().ShowLastPhrase(Actor("Brandt"), "Provoked", 3.0f);
       int shown = 0;
       for (ControlLink* n = MainHud::Instance()->m_Controls; n; n = n->next)
         shown += dynamic_cast<LastPhrasePanel*>(n->control) != nullptr;
       EXPECT_EQ(shown, 4);
       EXPECT_TRUE(Has(g.Say("dev_log zz text"), "is no colour"));
     }},

    {"SpaceShowsThePauseSignAndGameTimeStands",
     [](Game& g) {
       ASSERT_FALSE(g.App().m_Pauser.IsPaused());
       EXPECT_FALSE(Visible(MainHud::hwPauseMessage));
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(2);
       EXPECT_TRUE(g.App().m_Pauser.IsPaused());
       EXPECT_TRUE(Visible(MainHud::hwPauseMessage));
       EXPECT_TRUE(Visible(MainHud::hwEndTurnBtn));
       const float start = gTimeManager->m_GlobalTime;
       g.Frames(20);
       EXPECT_EQ(gTimeManager->m_GlobalTime, start);
     }},

    {"APausedGroundClickQueuesAWalk",
     [](Game& g) {
       ASSERT_TRUE(g.App().m_Pauser.IsPaused());
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       hale->ClearActions(true);
       LookAtTheSquad(g);
       Controller* c = TheController();
       ASSERT_NE(c, nullptr);
       float x = 0, y = 0;
       ASSERT_TRUE(c->ProjectToScreen(hale->m_Position + Vec3(0, 0, 4), &x, &y));
       ASSERT_EQ(MainHud::Instance()->HitTest(int(x), int(y), true, true), nullptr) << "the point lies under the HUD";
       Click(g, int(x), int(y));
       EXPECT_NE(hale->Actions, nullptr) << "no walk was queued";
       // Space again: the end-turn button goes, the game goes on.
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(2);
       EXPECT_FALSE(g.App().m_Pauser.IsPaused());
       EXPECT_FALSE(Visible(MainHud::hwPauseMessage));
     }},

    {"ConsLines100KeepsFortyLines",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("ConsLines 100");
       EXPECT_FALSE(Has(out, "not built")) << Joined(out);
       for (int i = 0; i < 60; ++i) Hooks().ShowHudMessage(("line " + std::to_string(i)).c_str(), 0xffffffffu);
       EXPECT_EQ(TheConsoleInfo().Count(), 40);
       EXPECT_STREQ(TheConsoleInfo().Line(39), "line 59");
       g.Say("ConsLines 8");
     }},

    {"TheHudsHooksAreFilled",
     [](Game& g) {
       const std::string out = Joined(g.Say("dev_hooks"));
       for (const char* hook :
            {"ShowPauseSigns", "ClickPauseControl", "HasOpenHudPanel", "ShowHudMessage", "SetMessageLogLayout",
             "LoadHudPictures", "DrawLoadingScreen", "HudMessage", "HasMainHud", "RebuildLinks", "AddLinkButton",
             "ShowSlowMotionSign", "UpdateFireTrigger", "ShowTargetInfo", "ClickHudPanel", "QueueOf"})
         for (const char* before : {"| ", "CONNECTED "})
           EXPECT_EQ(out.find(before + std::string(hook) + ":"), std::string::npos) << hook << " answers its default";
     }},
};

}  // namespace

SQ_E2E_LINES(HudLines, kHudLines, "--level", "DEMO");
