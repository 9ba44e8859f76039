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
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActionHooks.h"
#include "app/AppHudHooks.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "core/Maths.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "platform/window/Window.h"
#include "quest/QuestHooks.h"
#include "render/RenderContext.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/ControllerLink.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/TableList.h"
#include "ui/UiRender.h"
#include "world/SectorZones.h"
#include "world/View.h"
#include "world/World.h"

namespace {

using namespace e2e;

// Presses the middle of the control's rectangle with whole-number halves: at x 100 with width 31
// the click lands on 115. The pointer is read without a test, so the caller makes sure the control
// exists.
void ClickControl(Game& g, const Control* c) { Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2); }

// Asks whether the control is linked into the HUD's own control list, not whether it is drawn:
// IsHidden plays no part here. A null control gives false.
bool OnHud(const Control* c) { return c && FindControlNode(MainHud::Instance()->m_Controls, c); }

// The kind is tested before the cast, because static_cast would take any pocket set for a doll. A
// null actor, one without an inventory and one with another kind of inventory all give null.
DollPocketSet* DollOf(ZMonster* a) {
  return a && a->Inventory && a->Inventory->m_Kind == pkMonster ? static_cast<DollPocketSet*>(a->Inventory) : nullptr;
}

// A missing HUD or widget counts as not visible, so an EXPECT_FALSE on this also passes when the
// widget does not exist.
bool Visible(int id) {
  MainHud* h = MainHud::Instance();
  return h && h->Widget(id) && !h->Widget(id)->IsHidden();
}

// The first of the squad with a firearm in hands, made the main man.
ZMonster* ArmedMainMember(Game& g) {
  ZMonster* shooter = nullptr;
  // The loop runs through the whole squad, but the test on shooter keeps the first match.
  for (ZMonster* a : hud::LocalMembers())
    if (!shooter && ActionKindOf(*a) == hakFirearm) shooter = a;
  // With nobody armed the selection is left as it was; the callers assert on the null.
  if (!shooter) return nullptr;
  SelectOnly(shooter);
  // The HUD gets two frames to follow the new selection before the caller looks at its widgets.
  g.Frames(2);
  return shooter;
}

// The order of the entries matters, since they share one game: the Space line leaves the game
// paused, and the paused ground click asserts that pause before it ends it. Several lines also
// expect Hale to be the main man, so those that select someone else mostly select him again at
// their end. A failed ASSERT returns from its lambda at once and skips whatever that line would
// have put back.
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
       // Quist goes first so that the click on Hale is a real change, even if Hale was the main
       // man from the start.
       ClickControl(g, hud->LinkOf(quist));
       EXPECT_EQ(MainSelected(), quist);
       ClickControl(g, hud->LinkOf(hale));
       EXPECT_EQ(MainSelected(), hale);
       EXPECT_TRUE(hale->Selected);
       // The click replaces the selection rather than adding to it, so Quist has to lose his flag.
       EXPECT_FALSE(quist->Selected);
     }},

    {"AClickOnAHudButtonGivesNoOrder",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* hale = Actor("Hale");
       // Holds because the portrait line before this one ended on Hale.
       ASSERT_EQ(MainSelected(), hale);
       // The queue is emptied first, so that an action found after the clicks can only have come
       // since.
       hale->m_Queue.ClearActions(true);
       const Vec3 before = hale->m_Position;
       // The bare plate beside the pose slider, and the sight overlay's button
       // on and off (the take-aim button beside it raises the weapon now).
       const Control* plate = hud->Widget(MainHud::hwActionFrame);
       // Four pixels in from the left edge and six up from the bottom: a plate at y 500 with
       // height 40 is hit at 534.
       Click(g, plate->m_X + 4, plate->m_Y + plate->m_Height - 6);
       ClickControl(g, hud->Widget(MainHud::hwFOVBtn));
       ClickControl(g, hud->Widget(MainHud::hwFOVBtn));
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "a HUD click reached the level";
       g.Frames(30);
       // An order could also have been queued and used up, so the position is compared as well.
       // The limit is on the squared distance: 0.01 allows a drift of 0.1.
       EXPECT_LT(LengthSq(hale->m_Position - before), 0.01f);
     }},

    {"TheFireTriggerButtonSetsAimAndBurst",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* shooter = ArmedMainMember(g);
       ASSERT_NE(shooter, nullptr) << "nobody of the squad holds a firearm";
       ASSERT_TRUE(Visible(MainHud::hwFireTriggerBtn));
       EXPECT_FALSE(Visible(MainHud::hwActionButton));
       EXPECT_FALSE(hud->IsFireTriggerOpen()) << "a new selection popped the fire-trigger panel open";
       ClickControl(g, hud->Widget(MainHud::hwFireTriggerBtn));
       g.Frames(2);
       ASSERT_TRUE(hud->IsFireTriggerOpen());
       const FireTriggerPanel& panel = hud->FirePanel();
       ASSERT_FALSE(panel.m_RowAim.empty()) << "the rifle allows no aim kind";
       // Each table row has its aim kind at the same index of m_RowAim, which is what lets row 0
       // of the table be checked against m_RowAim[0] below.
       EXPECT_EQ(int(panel.m_RowAim.size()), hud->FireTable().Count());
       // The first row's single shot: taken, and the panel closes.
       const TableList& t = hud->FireTable();
       // Four pixels inside the top left corner of cell (0, 0). The cell's x and the row's top are
       // relative to the table, so the table's own position is added.
       const int x = t.m_X + int(t.CellX(0, 0)) + 4, y = t.m_Y + int(t.m_Tops[0]) + 4;
       // Shows that the point really hits a cell before the click relies on it.
       EXPECT_NE(hud->FireCellHint(x, y), nullptr);
       Click(g, x, y);
       g.Frames(2);
       EXPECT_EQ(int(shooter->m_Aim.CursorAimingType), panel.m_RowAim[0]);
       // Column 0 is the single shot, stored as burst type 0.
       EXPECT_EQ(shooter->m_Aim.CursorBurstType, 0);
       EXPECT_FALSE(hud->IsFireTriggerOpen());
       // The queue was not cleared beforehand, so this also needs the shooter to have had no
       // orders when the line began.
       EXPECT_EQ(shooter->m_Queue.Actions, nullptr) << "a click on the panel reached the level";
       SelectOnly(Actor("Hale"));
       g.Frames(2);
     }},

    // The panel's burst stays within one round and the magazine; a pair the
    // weapon refuses falls back to an allowed one, and a weapon that allows
    // none leaves an empty table and no pair (-1, -1).
    {"TheFirePanelKeepsTheBurstAndThePairWithinTheWeapon",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* shooter = ArmedMainMember(g);
       ASSERT_NE(shooter, nullptr) << "nobody of the squad holds a firearm";
       Item* rifle = shooter->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       // Kept so that the extreme lengths tried below do not stay with the shooter.
       const int burst = BurstLength(*shooter);
       // Pairs of a length to set and the length wanted back. 0 has to rise to 1, and 999 has to
       // drop to the weapon's capacity, so a capacity of 30 wants 30. The max keeps the wanted
       // length at 1 even for a capacity of 0.
       for (const auto& [set, want] : {std::pair{0, 1}, std::pair{999, std::max(1, rifle->GetCapacity())}}) {
         SetBurstLength(*shooter, set);
         // The panel is opened after the length is set and closed after the check, so each case
         // meets a newly opened panel.
         hud->OpenFireTrigger(false);
         EXPECT_EQ(BurstLength(*shooter), want) << "burst " << set;
         hud->CloseFireTrigger(false);
       }
       SetBurstLength(*shooter, burst);
       // The aim kind and the burst type form one pair; both are saved here and put back together
       // at the end of the line.
       const WeaponAim aim = shooter->m_Aim.CursorAimingType;
       const int fire = shooter->m_Aim.CursorBurstType;
       shooter->m_Aim.CursorAimingType = WeaponAim::Launcher;
       ASSERT_TRUE(hud->UpdateFireTrigger(shooter, true));
       ASSERT_FALSE(hud->FirePanel().m_RowAim.empty());
       // The fallback is the aim kind of the last row, not the first.
       EXPECT_EQ(int(shooter->m_Aim.CursorAimingType), hud->FirePanel().m_RowAim.back()) << "the launcher pair stayed";
       // Checks the two halves together, since an aim kind from the table could still be joined to
       // a burst type it does not go with.
       EXPECT_TRUE(CanUseAimKind(*shooter, shooter->m_Aim.CursorAimingType, shooter->m_Aim.CursorBurstType));
       // A rifle that fires neither single shots nor bursts allows no pair.
       auto* rules = const_cast<WeaponInfo*>(rifle->WeaponInfoOf());
       ASSERT_NE(rules, nullptr);
       // The const_cast below the weapon's const rules means the flags are changed in place, so
       // both are remembered first.
       const bool single = rules->Single, bursts = rules->Burst;
       rules->Single = rules->Burst = false;
       hud->UpdateFireTrigger(shooter, true);
       // The flags go back right after the one call that needs them off and before any check, so a
       // failing check cannot leave the rifle unable to fire.
       rules->Single = single;
       rules->Burst = bursts;
       EXPECT_EQ(hud->FireTable().Count(), 0);
       EXPECT_EQ(shooter->m_Aim.CursorAimingType, WeaponAim::Lowered);
       EXPECT_EQ(shooter->m_Aim.CursorBurstType, -1);
       shooter->m_Aim.CursorAimingType = aim;
       shooter->m_Aim.CursorBurstType = fire;
       // The table was last built from rules that allow nothing; this builds it again from the
       // restored rules and the restored pair.
       hud->UpdateFireTrigger(shooter, true);
       SelectOnly(Actor("Hale"));
       g.Frames(2);
     }},

    {"ALastPhraseAndALogLineFromTheConsole",
     [](Game& g) {
       const int lines = TheConsoleInfo().Count();
       EXPECT_TRUE(Has(g.Say("dev_log ffff0000 Hale is hit"), "lines in the log"));
       // A full log drops a line for each new one, so the count grows by one only up to the limit:
       // 3 becomes 4, but 8 with a limit of 8 stays 8.
       EXPECT_EQ(TheConsoleInfo().Count(), std::min(lines + 1, TheConsoleInfo().Limit()));
       // New lines go to the end, so the last index is the line just written. The colour word is
       // read as hexadecimal.
       EXPECT_EQ(TheConsoleInfo().Colour(TheConsoleInfo().Count() - 1), 0xffff0000u);
       EXPECT_TRUE(Has(g.Say("dev_say Hale Moving up"), "says it"));
       EXPECT_TRUE(Has(g.Say("dev_say Quist Covering"), "says it"));
       std::vector<LastPhrasePanel*> phrases;
       // The phrase panels hang in the HUD's list among its other controls, so dynamic_cast picks
       // them out. The list order is the order in which they were added.
       for (ControlLink* n = MainHud::Instance()->m_Controls; n; n = n->next)
         if (auto* p = dynamic_cast<LastPhrasePanel*>(n->control)) phrases.push_back(p);
       // An exact count: it needs the earlier lines to have left no phrase behind.
       ASSERT_EQ(phrases.size(), 2u);
       EXPECT_FALSE(phrases[0]->IsHidden());
       EXPECT_TRUE(phrases[1]->IsHidden()) << "the second phrase waits for the first";
       // The quests' and the actions' phrases reach the same panel.
       QuestNeighbours().ShowLastPhrase(Actor("Venn"), "Quest line", 3.0f, int(0xffffffffu));
       GetActionHooks().ShowLastPhrase(Actor("Brandt"), "Provoked", 3.0f);
       // Counts hidden panels too: two phrases from the console, one from the quest hook and one
       // from the action hook make 4, although most of them are still waiting.
       int shown = 0;
       for (ControlLink* n = MainHud::Instance()->m_Controls; n; n = n->next)
         shown += dynamic_cast<LastPhrasePanel*>(n->control) != nullptr;
       EXPECT_EQ(shown, 4);
       EXPECT_TRUE(Has(g.Say("dev_log zz text"), "is no colour"));
     }},

    // The console's own phrase: the selected man's line in the given colour,
    // and with pause set the game holds for it.
    {"DisplayMercPhraseShowsTheSelectedMansLine",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("DisplayMercPhrase hello 3 255"), "Usage")) << "three arguments show nothing";
       g.Say("dev_select Hale");
       // Gives the phrase panel nearest the end of the HUD's list, which is the newest, or null if
       // there is none.
       auto lastPanel = [] {
         LastPhrasePanel* last = nullptr;
         for (ControlLink* n = MainHud::Instance()->m_Controls; n; n = n->next)
           if (auto* p = dynamic_cast<LastPhrasePanel*>(n->control)) last = p;
         return last;
       };
       // Phrases from the line before may still be waiting, so finding a panel proves nothing by
       // itself; the new one is told apart by its address.
       const LastPhrasePanel* before = lastPanel();
       // If the game were already held, the check for the hard pause below would pass without the
       // phrase doing anything.
       ASSERT_FALSE(g.App().m_Pauser.m_HardPause);
       // The text is quoted because it holds a space. Then come 4 seconds, the colour and the
       // pause flag; -1 is ffffffff written as a signed number.
       g.Say("DisplayMercPhrase \"Hold here\" 4 -1 1");
       const LastPhrasePanel* shown = lastPanel();
       ASSERT_NE(shown, nullptr);
       EXPECT_NE(shown, before) << "a new line";
       EXPECT_EQ(shown->m_Name.substr(0, 1), "H") << "Hale's name, cut to his picture's width";
       EXPECT_NEAR(shown->m_TimeLeft, 4.0f, 1e-3f);
       g.Frames(2);
       EXPECT_TRUE(g.App().m_Pauser.m_HardPause) << "pause 1 holds the game";
       // The Space line that follows asserts a running game, so the pause must not outlast this
       // line.
       Unpause(g);
       g.Frames(2);
     }},

    {"SpaceShowsThePauseSignAndGameTimeStands",
     [](Game& g) {
       // Space toggles the pause, so from a paused game the key press would do the opposite of
       // what is checked here.
       ASSERT_FALSE(g.App().m_Pauser.IsPaused());
       EXPECT_FALSE(Visible(MainHud::hwPauseMessage));
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(2);
       EXPECT_TRUE(g.App().m_Pauser.IsPaused());
       EXPECT_TRUE(Visible(MainHud::hwPauseMessage));
       EXPECT_TRUE(Visible(MainHud::hwEndTurnBtn));
       // The key's pause is the hard one: both signs blink, half a second a
       // beat, for five seconds from its start, not anew every frame.
       const Control* message = MainHud::Instance()->Widget(MainHud::hwPauseMessage);
       const Control* endTurn = MainHud::Instance()->Widget(MainHud::hwEndTurnBtn);
       for (const Control* c : {message, endTurn}) {
         // Two frames have already eaten into the five seconds, hence a range rather than an exact
         // 5; the lower bound leaves up to a second for them.
         EXPECT_GT(c->m_BlinkTimeLeft, 4.0f);
         EXPECT_LE(c->m_BlinkTimeLeft, 5.0f);
         EXPECT_EQ(c->m_BlinkPeriod, 0.5f);
       }
       const float blinkLeft = message->m_BlinkTimeLeft;
       const float start = gTimeManager->m_GlobalTime;
       g.Frames(20);
       // Exact equality is right for this float: while paused nothing at all may be added to the
       // game's clock.
       EXPECT_EQ(gTimeManager->m_GlobalTime, start);
       // The same 20 frames do shorten the blink, so it runs on a clock that the pause does not
       // stop. A blink set anew each frame would stay near its starting value. The game is left
       // paused here for the lines that follow.
       EXPECT_LT(message->m_BlinkTimeLeft, blinkLeft) << "the blink started again";
     }},

    {"TheMoneyPlateShowsTheTimeOfDay",
     [](Game&) {
       ASSERT_TRUE(Visible(MainHud::hwMoneyAndTime));
       char money[64], time[64], want[64];
       TheHudHost().MoneyAndTime(money, sizeof money, time, sizeof time);
       // Builds the wanted text from the clock itself. %05.2f pads the seconds to five characters,
       // point included, so 7 hours, 5 minutes and 3.5 seconds give 07:05:03.50.
       std::snprintf(want, sizeof want, "%.2d:%.2d:%05.2f", gTimeManager->m_Hour, gTimeManager->m_Minute,
                     double(gTimeManager->m_Seconds));
       // The demo quest's start-up gave the squad its money.
       EXPECT_STREQ(money, "$ 2500");
       EXPECT_STREQ(time, want) << "the plate shows the clock, not the date";
     }},

    {"APausedGroundClickQueuesAWalk",
     [](Game& g) {
       // The pause comes from the Space line above; this line does not set it itself.
       ASSERT_TRUE(g.App().m_Pauser.IsPaused());
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       // Without this an older order in the queue would pass for the walk.
       hale->m_Queue.ClearActions(true);
       // Brings the squad into the camera's view, so that the ground point next to Hale can be
       // projected onto the screen.
       LookAtTheSquad(g);
       Controller* c = TheController();
       ASSERT_NE(c, nullptr);
       float x = 0, y = 0;
       // A point 4 units from Hale along z: near enough to stay in view, far enough that the click
       // is not on the man himself.
       ASSERT_TRUE(c->ProjectToScreen(hale->m_Position + Vec3(0, 0, 4), &x, &y));
       // A HUD control under the point would take the click, and the missing walk would then look
       // like a fault of the orders.
       ASSERT_EQ(MainHud::Instance()->HitTest(int(x), int(y), true, true), nullptr) << "the point lies under the HUD";
       Click(g, int(x), int(y));
       EXPECT_NE(hale->m_Queue.Actions, nullptr) << "no walk was queued";
       // Space again: the end-turn button goes, the game goes on.
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(2);
       EXPECT_FALSE(g.App().m_Pauser.IsPaused());
       EXPECT_FALSE(Visible(MainHud::hwPauseMessage));
       EXPECT_FALSE(Visible(MainHud::hwEndTurnBtn));
       // Hiding the sign is not enough: the blink has to be ended too, not left with part of its
       // five seconds.
       EXPECT_LE(MainHud::Instance()->Widget(MainHud::hwPauseMessage)->m_BlinkTimeLeft, 0.0f);
     }},

    {"ConsLines100KeepsFortyLines",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("ConsLines 100");
       EXPECT_FALSE(Has(out, "not built")) << Joined(out);
       for (int i = 0; i < 60; ++i) hud_shell::ShowHudMessage(("line " + std::to_string(i)).c_str(), 0xffffffffu);
       EXPECT_EQ(TheConsoleInfo().Count(), 40);
       EXPECT_STREQ(TheConsoleInfo().Line(39), "line 59");
       // Brings the log down from the large setting, so that the later lines do not run with it.
       g.Say("ConsLines 8");
     }},

    {"ConsLines1ShowsTheNewestLine",
     [](Game& g) {
       g.Say("ConsLines 1");
       // With room for one line the second message has to push out the first; the two texts differ
       // so that the check can tell which one was kept.
       hud_shell::ShowHudMessage("the older line", 0xffffffffu);
       hud_shell::ShowHudMessage("the newest line", 0xffffffffu);
       g.Frames(3);
       ASSERT_EQ(TheConsoleInfo().Count(), 1);
       EXPECT_STREQ(TheConsoleInfo().Line(0), "the newest line");
       g.Say("ConsLines 8");
     }},

    {"PortraitsReadTheIdleMarkAndPlannedOrders",
     [](Game&) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       PortraitHooks& h = GetPortraitHooks();
       // The idle mark is the reverse of this field, so both of its values are tried by writing it
       // directly.
       hale->m_Queue.m_MarkedBusy = 1;
       EXPECT_FALSE(h.IsMarkedIdle(hale));
       hale->m_Queue.m_MarkedBusy = 0;
       EXPECT_TRUE(h.IsMarkedIdle(hale));
       EXPECT_EQ(h.PendingActions(hale), 0);
       // Only the counter is set and no order is made, which shows that the hook reads the counter
       // and does not walk the queue. It has to return to 0 below, or Hale would keep two orders
       // that do not exist.
       hale->m_Queue.m_PlannedOrderCount = 2;
       EXPECT_EQ(h.PendingActions(hale), 2);
       hale->m_Queue.m_PlannedOrderCount = 0;
     }},

    {"TheInventoryKeyOpensTheDollAndItsCloseButtonShutsIt",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* hale = Actor("Hale");
       SelectOnly(hale);
       g.Frames(2);
       DollPocketSet* doll = DollOf(hale);
       ASSERT_NE(doll, nullptr);
       // Closed: the quick-slot bar is on the HUD with the weapon in hands.
       EXPECT_TRUE(doll->m_AltLayout);
       // m_AltLayout is true while the doll is closed. The two panels take turns in the HUD's
       // list: the quick bar when closed, the main panel when open.
       EXPECT_TRUE(OnHud(doll->m_QuickPanel));
       EXPECT_FALSE(OnHud(doll->m_MainPanel));
       PocketData* hands = doll->FindPocket(ptHands);
       ASSERT_NE(hands, nullptr);
       // A pocket can be shown by more than one widget; while the doll is closed, the hands pocket
       // has to use the one made for the HUD.
       EXPECT_EQ(hands->CurrentWidget(), hands->m_HudWidget);
       Key(SDL_SCANCODE_I, SDLK_i);
       g.Frames(2);
       ASSERT_FALSE(doll->m_AltLayout) << "I left the doll closed";
       EXPECT_TRUE(OnHud(doll->m_MainPanel));
       // Repeats the layout's whole-number halves so that odd widths agree: on a screen 1024 wide,
       // a panel of 401 starts at 512 - 200 = 312.
       EXPECT_EQ(doll->m_MainPanel->m_X, UiScreenWidth() / 2 - doll->m_MainPanel->m_Width / 2) << "not centred";
       EXPECT_TRUE(hud->Widget(MainHud::hwInvBtn)->m_On);
       EXPECT_FALSE(Visible(MainHud::hwReloadBtn)) << "the order buttons stay while the inventory is open";
       // The neck tab shows the neck pocket in the shoulder's place.
       ClickControl(g, doll->m_Buttons[DollPocketSet::kNeckTab]);
       EXPECT_EQ(doll->SelectedTab(), 2);
       EXPECT_FALSE(doll->FindPocket(ptNeck)->m_Widget->IsHidden());
       EXPECT_TRUE(doll->FindPocket(ptShoulderLeft)->m_Widget->IsHidden());
       // Leaves the neck tab again, so the doll does not keep it for its next opening.
       ClickControl(g, doll->m_Buttons[DollPocketSet::kLeftTab]);
       // Another portrait takes the open window along.
       ZMonster* quist = Actor("Quist");
       ClickControl(g, hud->LinkOf(quist));
       ASSERT_EQ(MainSelected(), quist);
       // Both of Hale's panels have to go. If his quick bar came back instead, two men's pockets
       // would be on the HUD at once.
       EXPECT_FALSE(OnHud(doll->m_MainPanel));
       EXPECT_FALSE(OnHud(doll->m_QuickPanel));
       ASSERT_NE(DollOf(quist), nullptr);
       EXPECT_FALSE(DollOf(quist)->m_AltLayout);
       EXPECT_TRUE(OnHud(DollOf(quist)->m_MainPanel));
       // The button belongs to the doll now shown, which is Quist's; Hale's own is off the HUD and
       // could not be clicked.
       ClickControl(g, DollOf(quist)->m_Buttons[DollPocketSet::kClose]);
       g.Frames(2);
       EXPECT_TRUE(DollOf(quist)->m_AltLayout);
       EXPECT_TRUE(OnHud(DollOf(quist)->m_QuickPanel));
       EXPECT_FALSE(OnHud(DollOf(quist)->m_MainPanel));
       EXPECT_FALSE(hud->Widget(MainHud::hwInvBtn)->m_On);
       // Escape closes an open inventory before anything else.
       ClickControl(g, hud->LinkOf(hale));
       // The window was closed on Quist, so the key opens it again, this time for Hale.
       Key(SDL_SCANCODE_I, SDLK_i);
       g.Frames(1);
       ASSERT_FALSE(doll->m_AltLayout);
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(1);
       EXPECT_TRUE(doll->m_AltLayout);
       // Escape was used up by the inventory: the HUD is still the current screen and no other one
       // came up.
       EXPECT_EQ(ScreenManager::Current(), MainHud::Instance());
     }},

    {"TheQuickBarSwitchesFollowTheWeaponInHands",
     [](Game& g) {
       ZMonster* shooter = nullptr;
       for (ZMonster* a : hud::LocalMembers())
         if (!shooter && ActionKindOf(*a) == hakFirearm) shooter = a;
       ASSERT_NE(shooter, nullptr);
       SelectOnly(shooter);
       g.Frames(2);
       DollPocketSet* doll = DollOf(shooter);
       ASSERT_NE(doll, nullptr);
       Item* weapon = shooter->BodyInfo.GetItemInHands();
       ASSERT_NE(weapon, nullptr);
       // Points at the doll's own button array, so later reads through b see each button's present
       // state.
       Control** b = doll->m_Buttons;
       EXPECT_TRUE(b[DollPocketSet::kShutter]->IsHidden());
       // The laser may or may not be on the weapon already; either way it is there when the
       // buttons are checked.
       if (!weapon->FindAddon(apLaser)) {
         ASSERT_TRUE(weapon->AttachNewAddon(FindItemDef("Laser Pointer"), 0));
       }
       // The detached light is the caller's to free. If the weapon had none, the pointer is null
       // and delete does nothing.
       Item* light = weapon->DetachAddon(apLight);
       delete light;
       // The jam is set directly, because the shutter button shows only while the weapon is
       // jammed; clearing it below has to hide the button again.
       weapon->Weapon()->Jammed = true;
       g.Frames(2);
       EXPECT_FALSE(b[DollPocketSet::kLaser]->IsHidden());
       EXPECT_TRUE(b[DollPocketSet::kLight]->IsHidden());
       EXPECT_FALSE(b[DollPocketSet::kShutter]->IsHidden());
       // Read before the click, so the check is that the state flips, whichever state the laser
       // began in.
       const bool laser = weapon->IsLaserOn();
       EXPECT_EQ(b[DollPocketSet::kLaser]->m_On != 0, laser);
       ClickControl(g, b[DollPocketSet::kLaser]);
       EXPECT_EQ(weapon->IsLaserOn(), !laser) << "the laser switch did not switch";
       // Empties the queue so that an action found after the shutter is pressed is the weapon
       // check.
       shooter->m_Queue.ClearActions(true);
       // The painted reload button covers the shutter's place, so it is pressed as a click on it would.
       UiController().ClickWidget(b[DollPocketSet::kShutter]);
       EXPECT_NE(shooter->m_Queue.Actions, nullptr) << "the shutter queued no weapon check";
       shooter->m_Queue.ClearActions(true);
       weapon->Weapon()->Jammed = false;
       g.Frames(2);
       EXPECT_TRUE(b[DollPocketSet::kShutter]->IsHidden());
       SelectOnly(Actor("Hale"));
       g.Frames(2);
     }},

    {"AWoundedMansIconShowsBesideHisPortraitAndEnterJumpsToIt",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* hale = Actor("Hale");
       ZMonster* quist = Actor("Quist");
       SelectOnly(hale);
       AutoCamera& cam = TheAutoCamera();
       cam.ClearQueue();
       // The icon beside a portrait depends on this flag from the settings file. Asserting it here
       // tells an unread file from a drawing fault.
       ASSERT_NE(cam.Flags(ceWounded) & cfDrawShortcut, 0) << "AutoCamera.cfg was not read";
       autocam_shell::QueueEvent(0.0f, 0.0f, ceWounded, quist, nullptr, 5.0f, nullptr);
       EXPECT_TRUE(cam.HasEvent(ceWounded, quist));
       g.Frames(1);
       EXPECT_TRUE(Visible(MainHud::hwEventLink)) << "the event link shows the newest event";
       const LinkButton* link = hud->LinkOf(quist);
       ASSERT_NE(link, nullptr);
       // One pixel past the portrait's right edge and one below its top: x 10 with width 60 gives
       // 71.
       const int x = link->m_X + link->m_Width + 1, y = link->m_Y + 1;
       ASSERT_TRUE(GetPortraitHooks().EventIconAt(quist, x, y)) << "no icon beside Quist's portrait";
       // The same pixel asked for Hale finds nothing, so the icon belongs to the man the event is
       // about.
       EXPECT_FALSE(GetPortraitHooks().EventIconAt(hale, x, y));
       // Enter takes the event as a click on its icon would.
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
       g.Frames(1);
       // Must be an assert, since front() on an empty queue is undefined.
       ASSERT_FALSE(cam.Queue().empty());
       EXPECT_TRUE(cam.Queue().front().m_Clicked);
       // The pause button drops nothing here (Wounded does not pause); the level's end clears all.
       autocam_shell::DropPauseEvents();
       EXPECT_FALSE(cam.Queue().empty());
       autocam_shell::ClearQueue();
       EXPECT_TRUE(cam.Queue().empty());
       // The link is brought up to date by a frame, so the emptied queue shows on the HUD only
       // after one.
       g.Frames(1);
       EXPECT_FALSE(Visible(MainHud::hwEventLink));
     }},

    {"HudCheatsRefuseWhatTheyCannotDo",
     [](Game& g) {
       AutoCamera& cam = TheAutoCamera();
       cam.ClearQueue();
       // Each console line is paired with a piece of the answer it has to give. The cases go from
       // wrong argument counts through numbers out of range or with letters behind them, unknown
       // names, the same actor twice and a missing second actor to an event that is switched off,
       // then the same for the burst length.
       const struct {
         const char* line;
         const char* answer;
       } cases[] = {
           {"dev_event", "Usage: dev_event N NAME [OTHER]"},
           {"dev_event 3", "Usage: dev_event"},
           {"dev_event 3 Hale Quist Venn", "Usage: dev_event"},
           {"dev_event 13 Hale", "\"13\" is no event (0-12)"},
           {"dev_event -1 Hale", "\"-1\" is no event"},
           {"dev_event 3x Hale", "\"3x\" is no event"},
           {"dev_event 3 Nobody", "no actor is named \"Nobody\""},
           {"dev_event 3 Hale Nobody", "no actor is named \"Nobody\""},
           {"dev_event 3 Hale Hale", "the other actor is Hale himself"},
           {"dev_event 4 Hale", "EncounteredNewEnemy needs the other actor"},
           {"dev_event 0 Hale", "ManualSelect is off in AutoCamera.cfg: nothing queued"},
           {"dev_firepanel 0", "\"0\" is no burst length (1-99)"},
           {"dev_firepanel 6 7", "Usage: dev_firepanel"},
       };
       for (const auto& c : cases) {
         const std::vector<std::string> out = g.Say(c.line);
         EXPECT_TRUE(Has(out, c.answer)) << c.line << ": " << Joined(out);
       }
       // The queue was emptied at the start, so one check at the end covers all the refused lines.
       EXPECT_TRUE(cam.Queue().empty()) << "a refused line queued an event";
     }},

    {"DevEventPutsTheIconBesideThePortrait",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ZMonster* hale = Actor("Hale");
       ZMonster* quist = Actor("Quist");
       SelectOnly(hale);
       AutoCamera& cam = TheAutoCamera();
       cam.ClearQueue();
       const std::vector<std::string> out = g.Say("dev_event 6 Quist Hale");
       EXPECT_TRUE(Has(out, "UnderFire queued for Quist and Hale")) << Joined(out);
       // The exact size comes first: it makes front() valid and shows that a single command queues
       // a single event.
       ASSERT_EQ(cam.Queue().size(), 1u);
       EXPECT_EQ(cam.Queue().front().m_Event, ceUnderFire);
       EXPECT_EQ(cam.Queue().front().m_Actor, quist);
       // The order of the names counts: the first is the one the event happens to, the second the
       // other side.
       EXPECT_EQ(cam.Queue().front().m_Other, hale);
       g.Frames(1);
       const LinkButton* link = hud->LinkOf(quist);
       ASSERT_NE(link, nullptr);
       EXPECT_TRUE(GetPortraitHooks().EventIconAt(quist, link->m_X + link->m_Width + 1, link->m_Y + 1))
           << "no icon beside Quist's portrait";
       // The event would otherwise stay queued and keep its icon and link on the HUD in later
       // lines.
       cam.ClearQueue();
       g.Frames(1);
     }},

    // The squad stands at the gate: once the sector has its exit zones the
    // leave plate comes up, its button blinking, and a click asks the
    // strategic map to take the squad out; without zones the plate goes.
    {"ASquadInAnExitZoneBringsUpTheLeavePlate",
     [](Game& g) {
       // Starts without zones, so that the plate seen later is brought up by the zones and was not
       // there already.
       g.Say("dev_zones off");
       g.Frames(2);
       EXPECT_FALSE(Visible(MainHud::hwLeaveButton));
       EXPECT_FALSE(Visible(MainHud::hwLeavePanel));
       EXPECT_TRUE(Has(g.Say("dev_zones"), "entry zone")) << "DEMO has no exit zones";
       bool inZone = false;
       for (ZMonster* m : hud::LocalMembers())
         inZone |= FindSectorZone(m->m_Position, CurrentWorld()->m_Sector) != nullptr;
       // Separates a squad standing in the wrong place from a HUD that fails to show the plate.
       ASSERT_TRUE(inZone) << "nobody of the squad stands in an exit zone";
       g.Frames(2);
       Control* leave = MainHud::Instance()->Widget(MainHud::hwLeaveButton);
       EXPECT_TRUE(Visible(MainHud::hwLeaveButton));
       EXPECT_TRUE(Visible(MainHud::hwLeavePanel));
       EXPECT_GT(leave->m_BlinkTimeLeft, 0);
       ClickControl(g, leave);
       // Those in the zone walk out as a squad of their own; here they are
       // called back before they are gone.
       EXPECT_TRUE(Has(g.Say("dev_strat"), "leaving Base"));
       // The click has split the leavers off into a squad in the leaving state. Their walking
       // orders are cleared before the squad re-enters the sector, or they would keep walking out.
       // Entries without an actor are skipped, as they have no queue.
       for (auto& s : StratSquads())
         if (s->state == ssLeaving) {
           for (CharacterEntry* e : s->members)
             if (e->actor) e->actor->m_Queue.ClearActions(true);
           s->EnterSector(CurrentSector(), nullptr, 0, true);
         }
       EXPECT_FALSE(Has(g.Say("dev_strat"), "leaving"));
       // The second half of the rule: with the zones gone the plate has to go too, and later lines
       // start without it.
       g.Say("dev_zones off");
       g.Frames(2);
       EXPECT_FALSE(Visible(MainHud::hwLeaveButton));
       EXPECT_FALSE(Visible(MainHud::hwLeavePanel));
     }},

    {"APointOfTheLevelUnderAHudButtonIsOutOfView",
     [](Game& g) {
       g.Frames(2);
       const MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       const Control* pause = hud->Widget(MainHud::hwPause);
       ASSERT_NE(pause, nullptr);
       // A pixel the pause button shows, and one in the middle of the screen.
       int bx = -1, by = -1;
       // Covers answers per pixel, so a corner of the button's rectangle might be see-through.
       // Both loops test bx, so the search stops at the first pixel that is really painted and
       // leaves -1 if there is none.
       for (int y = pause->m_Y; y < pause->m_Y + pause->m_Height && bx < 0; ++y)
         for (int x = pause->m_X; x < pause->m_X + pause->m_Width && bx < 0; ++x)
           if (hud->Covers(x, y)) bx = x, by = y;
       ASSERT_GE(bx, 0) << "the pause button shows no pixel";
       const int mx = gRender.screenWidth / 2, my = gRender.screenHeight / 2;
       // The middle serves as the counterexample and is of no use if a panel lies over it.
       ASSERT_FALSE(hud->Covers(mx, my));
       // The screen pixel's point halfway into the depth range, back through the camera.
       Matrix4 toWorld;
       // Undoes the whole path from world to clip space in one matrix; the inverse fails for a
       // singular product, hence the assert.
       ASSERT_TRUE(MatrixInverse(toWorld, nullptr, gRender.identity * gRender.view * gRender.projection));
       auto pointAt = [&](int x, int y) {
         // Turns a pixel into clip coordinates from -1 to 1, taking its centre by the added half:
         // on a width of 1024, x 512 gives 2 * 512.5 / 1024 - 1, about 0.001. Rows count downward
         // while clip y points up, so y is subtracted from 1.
         const Vec3 ndc{2 * (float(x) + 0.5f) / float(gRender.screenWidth) - 1,
                        1 - 2 * (float(y) + 0.5f) / float(gRender.screenHeight), 0.5f};
         Vec3 p;
         // Vec3TransformCoord also divides by w, which a perspective projection needs to get back
         // to a world point.
         Vec3TransformCoord(p, ndc, toWorld);
         return p;
       };
       const Vec3 under = pointAt(bx, by), open = pointAt(mx, my);
       // The third argument switches the HUD's test on. The point is first shown to be in view
       // without it, so the next check can fail only because of the HUD.
       EXPECT_TRUE(IsPointInView(under, nullptr, false, false));
       EXPECT_FALSE(IsPointInView(under, nullptr, true, false)) << "the HUD's test did not hide the point";
       EXPECT_TRUE(IsPointInView(open, nullptr, true, false));
     }},

    {"ShiftHeldIsWhatTheItemsAskFor",
     [](Game& g) {
       // The trade screen's take-to-desk and no-combining read it.
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(1);
       EXPECT_TRUE(GetItemHooks().IsShiftDown());
       // The release is part of the check and also keeps Shift from staying held for later input.
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(1);
       EXPECT_FALSE(GetItemHooks().IsShiftDown());
     }},

    {"TheHudsHooksAreFilled",
     [](Game& g) {
       const std::string out = Joined(g.Say("dev_hooks"));
       // A hook fails if the report lists it right after either prefix. The prefix and the colon
       // make the name match as a whole: a bare search for HudMessage would also find
       // ShowHudMessage.
       for (const char* hook : {"ShowPauseSigns",
                                "ClickPauseControl",
                                "HasOpenHudPanel",
                                "ShowHudMessage",
                                "SetMessageLogLayout",
                                "LoadHudPictures",
                                "DrawLoadingScreen",
                                "HudMessage",
                                "HasMainHud",
                                "RebuildLinks",
                                "AddLinkButton",
                                "ShowSlowMotionSign",
                                "UpdateFireTrigger",
                                "ShowTargetInfo",
                                "ClickHudPanel",
                                "QueueOf",
                                "PendingActions",
                                "IsMarkedIdle",
                                "HasInventoryWindow",
                                "IsDollOpen",
                                "SetDollOpen",
                                "DetachInventoryWindow",
                                "RefreshPocketSet",
                                "DrawEventIcons",
                                "EventIconAt",
                                "AutoCameraUpdate",
                                "AutoCameraClearQueue",
                                "LoadAutoCamera",
                                "CurrentTarget",
                                "TargetHighlight",
                                "HudHitTest"})
         for (const char* before : {"| ", "CONNECTED "})
           EXPECT_EQ(out.find(before + std::string(hook) + ":"), std::string::npos) << hook << " answers its default";
     }},
};

}  // namespace

// Registers the table under its name, with the arguments its game is started with; the lines count
// on the squad, names and places of that level.
SQ_E2E_LINES(HudLines, kHudLines, "--level", "DEMO");
