// Behaviour graphs in the running demo: every actor owns one, and the
// developer command loads a custom action of the game folder into it,
// shows it, exports it and reads the export back.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/ActionNodes.h"
#include "ai/graph/SubActionData.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "tactical/hud/MainHud.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace {

using namespace e2e;

std::string GraphShown(Game& g, const std::string& who) { return Joined(g.Say("dev_graph " + who + " show")); }

// The screen pixel inside a link of a modeler panel, scrolled into view by
// the wheel (which scrolls the panel last clicked).
bool ModelerPixel(modeler::ActionModelerScreen& m, int type, const graph::ActionLink& link, int* x, int* y) {
  modeler::GraphPanel& p = m.Panel(type);
  m.SetCurrentPanel(type);
  for (int i = 0; i < 100; ++i) {
    m.LayoutPanels();
    // The right part of the box: the palette tabs stand over the frames' left edge.
    *x = std::min(p.drawX + link.x + modeler::Pictures().boxW - 10, int(p.innerR) - 3);
    // Low in the box, below the one before it (the boxes keep their size in
    // a small window, the steps shrink).
    *y = p.drawY + link.y + std::min(modeler::Pictures().boxH - 3, std::max(p.stepY, 0) + 2);
    if (float(*y) + 2 > p.innerB)
      m.OnWheel(1);
    else if (float(*y) < p.innerT)
      m.OnWheel(-1);
    else
      return true;
  }
  return false;
}

// A press on one link, the mouse carried to another and let go there.
void DragInModeler(Game& g, modeler::ActionModelerScreen& m, int fromType, const graph::ActionLink& from, int toType,
                   const graph::ActionLink& to) {
  int x = 0, y = 0, tx = 0, ty = 0;
  ASSERT_TRUE(ModelerPixel(m, fromType, from, &x, &y));
  MoveMouse(x, y);
  g.Frames(2);
  Button(x, y, true);
  g.Frames(2);
  ASSERT_NE(m.Dragged(), nullptr) << "nothing was picked up at " << x << " " << y << " mode " << TheController()->Mode()
                                  << " panel " << (m.PanelAt(x, y) ? m.PanelAt(x, y)->type : 0) << " cursor "
                                  << UiController().CursorX() << " " << UiController().CursorY();
  ASSERT_EQ(TheController()->Mode(), cmGraphDrag);
  ASSERT_TRUE(ModelerPixel(m, toType, to, &tx, &ty));
  MoveMouse(tx, ty);
  g.Frames(2);
  Button(tx, ty, false);
  g.Frames(2);
}

graph::ActionLink* PaletteEntry(graph::LinkList& palette, int kind) {
  for (auto& l : palette)
    if (l->action && l->action->kind == kind) return l.get();
  return nullptr;
}

const Line kGraphLines[] = {
    // Demo\Guard, first, on a fresh camp: its raider draws the squad into a
    // fight, which the lines after it are spared (below). Lorne's graph walks the camp guard's round (gate, house
    // corner, shed, gate) with a look around at each stop; a raider who
    // comes in sight on the way is fired at, the walk goes on, and he sits.
    {"TheCampGuardWalksHisRound",
     [](Game& g) {
       std::vector<std::string> out = g.Say("dev_exec Demo\\Guard");
       ZMonster* lorne = Actor("Lorne");
       ASSERT_NE(lorne, nullptr);
       ActionExecutor* e = lorne->m_Queue.ActionGraph;
       ASSERT_EQ(e->state, 1) << Joined(out);
       ASSERT_FALSE(e->Stack().empty());
       EXPECT_EQ(e->Stack().back()->auid, 1014);
       Unpause(g);
       const Vec3 stops[] = {{4, 0, 4}, {-17, 0, 8.5f}, {0, 0, -26}};
       int reached = 0;
       bool sat = false;
       // Raider Vos comes in through the gate while Lorne walks back to it.
       const Item* rifle = lorne->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr) << "Lorne holds no weapon";
       const int rounds = rifle->GetRounds();
       int handledAt = -1, firedAt = -1;  // the stops reached by then
       for (int i = 0; i < 30 * 240 && !(sat && e->Stack().empty()); ++i) {
         // The squad spotting a raider pauses the game: the round goes on.
         Unpause(g);
         g.Frames(1);
         if (reached < 3) {
           const Vec3 d = lorne->m_Position - stops[reached];
           if (d.x * d.x + d.z * d.z < 1.5f * 1.5f) ++reached;
         }
         for (const graph::StandartAction* n : e->Stack())
           if (handledAt < 0 && n->Class() == graph::NodeClass::kEvent &&
               static_cast<const graph::EventHandler*>(n)->eventType == graph::aeEncounteredEnemy)
             handledAt = reached;
         if (firedAt < 0 && lorne->BodyInfo.GetItemInHands() == rifle && rifle->GetRounds() < rounds) firedAt = reached;
         sat = reached == 3 && lorne->CurrentPose == 1;
       }
       EXPECT_GE(handledAt, 0) << "the raider in sight never reached the walk's EncounteredEnemy handler";
       EXPECT_GE(firedAt, 0) << "Lorne never fired at the raider";
       // Fired on the way, then walked on to the gate.
       EXPECT_LT(firedAt, 3) << "Lorne fired only after his round";
       ZMonster* vos = Actor("Raider Vos");
       EXPECT_EQ(reached, 3) << "at " << lorne->m_Position.x << " " << lorne->m_Position.z << "; rounds "
                             << rifle->GetRounds() << " of " << rounds << "; Vos "
                             << (vos ? (vos->IsDead()            ? "dead"
                                        : vos->IsIncapacitated() ? "down"
                                                                 : "standing")
                                     : "gone")
                             << "\n"
                             << GraphShown(g, "Lorne");
       EXPECT_TRUE(sat) << "Lorne did not sit at the end of his round";
       EXPECT_TRUE(e->Stack().empty()) << "the round did not end";
       EXPECT_TRUE(graph::TakeGraphMessages().empty());
       // The lines after this one start in a quiet camp: a raider Lorne's
       // shots left standing would draw the squad into a fight.
       if (vos && !vos->IsDead()) g.Say("dev_kill \"Raider Vos\"");
       g.Say("dev_graph Lorne clear");
       for (ZMonster* a : {Actor("Hale"), Actor("Quist"), Actor("Lorne")})
         if (a) a->m_Queue.ClearActions(false);
       g.Frames(30);
     }},

    // Every actor was made with its graph: one empty link.
    {"EveryActorOwnsAGraph",
     [](Game& g) {
       g.Frames(1);
       for (const char* name : {"Hale", "Lorne"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         ASSERT_NE(a->m_Queue.ActionGraph, nullptr) << name;
         ASSERT_EQ(a->m_Queue.ActionGraph->root.size(), 1u) << name;
         EXPECT_EQ(a->m_Queue.ActionGraph->root.front()->action, nullptr) << name;
       }
       EXPECT_FALSE(AnsweredDefault("CreateActionExecutor"));
     }},

    // The demo's sentry: a Switch on the distance to the last seen enemy,
    // exported to "ActionGraph.sav" and read back as the same tree.
    {"ACustomActionLoadsExportsAndImportsBack",
     [](Game& g) {
       std::vector<std::string> out = g.Say("dev_graph Lorne load Sentry");
       ASSERT_TRUE(Has(out, "is read from")) << Joined(out);
       const std::string tree = GraphShown(g, "Lorne");
       EXPECT_NE(tree.find("Switch"), std::string::npos) << tree;
       EXPECT_NE(tree.find("GetDistToEnemy"), std::string::npos) << tree;
       EXPECT_NE(tree.find("Weapon has no ammo"), std::string::npos) << tree;
       out = g.Say("dev_graph Lorne export ActionGraph.sav");
       ASSERT_TRUE(Has(out, "is in ActionGraph.sav")) << Joined(out);
       g.Say("dev_graph Lorne clear");
       EXPECT_EQ(GraphShown(g, "Lorne").find("Switch"), std::string::npos);
       out = g.Say("dev_graph Lorne import ActionGraph.sav");
       ASSERT_TRUE(Has(out, "is read from")) << Joined(out);
       EXPECT_EQ(GraphShown(g, "Lorne"), tree);
     }},

    // The first node saved as a custom action is listed first by the
    // editor's palette, wrapped under the name "Parametrized".
    {"TheFirstNodeSavesAsACustomActionListedFirst",
     [](Game& g) {
       std::vector<std::string> out = g.Say("dev_graph Hale load GuardRound");
       ASSERT_TRUE(Has(out, "is read from")) << Joined(out);
       out = g.Say("dev_graph Hale save");
       ASSERT_TRUE(Has(out, "CustomActions\\Parametrized.as is written")) << Joined(out);
       out = g.Say("dev_graph Hale palette");
       ASSERT_GE(out.size(), 2u) << Joined(out);
       EXPECT_TRUE(Has(out, "[0] Parametrized: Parametrized")) << Joined(out);
       EXPECT_TRUE(Has(out, "Parametrized: Go2Point")) << Joined(out);
       EXPECT_TRUE(Has(out, "Parametrized: Control")) << Joined(out);
     }},

    // A game save keeps Lorne's graph in his record: loaded back, the tree
    // is the one saved, AUIDs and all.
    {"AGameSaveKeepsTheActorsGraph",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_graph Lorne load Sentry"), "is read from"));
       const std::string tree = GraphShown(g, "Lorne");
       ASSERT_NE(tree.find("Switch"), std::string::npos) << tree;
       g.Say("DoSave graphs");
       g.Say("dev_graph Lorne clear");
       const std::vector<std::string> loaded = g.Say("LoadSave graphs");
       ASSERT_TRUE(Has(loaded, "loading")) << Joined(loaded);
       g.Frames(3);
       EXPECT_EQ(GraphShown(g, "Lorne"), tree);
     }},

    // A game saved while Hale's graph runs: loaded, the graph runs on from
    // the node it stood at (he sits, then looks around, and it ends).
    {"ASavedRunGoesOnAfterTheLoad",
     [](Game& g) {
       Unpause(g);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale load SitLook"), "is read from"));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       ActionExecutor* e = Actor("Hale")->m_Queue.ActionGraph;
       ASSERT_FALSE(e->Stack().empty());
       const int bottom = e->Stack().front()->auid;
       g.Say("DoSave graphrun");
       g.Say("dev_graph Hale stop");
       const std::vector<std::string> loaded = g.Say("LoadSave graphrun");
       ASSERT_TRUE(Has(loaded, "loading")) << Joined(loaded);
       g.Frames(3);
       // The save was written while a pause held the graph: the game going
       // on lets it go.
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       e = hale->m_Queue.ActionGraph;
       ASSERT_NE(e, nullptr);
       for (int i = 0; i < 30 && e->state != 1; ++i) {
         Unpause(g);
         g.Frames(1);
       }
       EXPECT_EQ(e->state, 1) << GraphShown(g, "Hale");
       ASSERT_FALSE(e->Stack().empty()) << GraphShown(g, "Hale");
       EXPECT_EQ(e->Stack().front()->auid, bottom);
       bool sat = false;
       for (int i = 0; i < 30 * 10 && !(sat && e->Stack().empty()); ++i) {
         Unpause(g);
         g.Frames(1);
         sat = sat || hale->CurrentPose == 1;
       }
       EXPECT_TRUE(sat) << "Hale never sat down after the load";
       EXPECT_TRUE(e->Stack().empty()) << "the loaded run did not end: " << GraphShown(g, "Hale");
       g.Say("dev_graph Hale stop");
     }},

    // Hale's graph runs: he sits, then looks around, and the graph ends;
    // pausing it sets his queue aside and resuming gives it back.
    {"AGraphRunsOnItsActor",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       ASSERT_TRUE(Has(g.Say("dev_graph Hale load SitLook"), "is read from"));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       ASSERT_EQ(e->state, 1);
       ASSERT_FALSE(e->Stack().empty());
       // Set aside and given back whole.
       const int queued = CountActions(hale->m_Queue.Actions);
       ASSERT_GT(queued, 0);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale pause"), "is paused"));
       EXPECT_EQ(hale->m_Queue.Actions, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale resume"), "is running"));
       EXPECT_EQ(CountActions(hale->m_Queue.Actions), queued);
       bool sat = false;
       for (int i = 0; i < 30 * 10 && !(sat && e->Stack().empty()); ++i) {
         g.Frames(1);
         sat = sat || hale->CurrentPose == 1;
       }
       EXPECT_TRUE(sat) << "Hale never sat down";
       EXPECT_TRUE(e->Stack().empty()) << "the graph did not end";
       EXPECT_FALSE(AnsweredDefault("RunGraphCommand"));
       EXPECT_FALSE(AnsweredDefault("TickActionExecutor"));
       // Stopped while it runs: the graph's work leaves the queue, an order
       // given after it stays.
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       hale->m_Queue.SetPose(2, 0, false);
       QueuedAction* order = hale->m_Queue.GetLastAction();
       ASSERT_NE(order, nullptr);
       ASSERT_EQ(order->WType, ActionKind::akPose);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale stop"), "is stopped"));
       EXPECT_TRUE(e->Stack().empty());
       bool kept = false;
       for (QueuedAction* a = hale->m_Queue.Actions; a; a = a->next) {
         EXPECT_NE(a->WType, ActionKind::akGraphCommand);
         kept = kept || a == order;
       }
       EXPECT_TRUE(kept) << "the order after the graph's work was dropped";
     }},

    // throwevent hands an event to the main selected actor's graph: with no
    // handler for it nothing happens; a global Explosion handler whose body
    // lies down interrupts Hale's sitting, and after it he sits again.
    {"ThrowEventReachesAGlobalHandler",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       ASSERT_TRUE(Has(g.Say("dev_graph Hale load SitLook"), "is read from"));
       g.Say("dev_select Hale");
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       std::vector<std::string> out = g.Say("throwevent Explosion at 1 2 3");
       EXPECT_TRUE(Has(out, "throwevent: Explosion: not handled (0)")) << Joined(out);
       auto handler = graph::MakePaletteNode(graph::nkEvent, graph::aeExplosion);
       static_cast<graph::EventHandler&>(*handler).AttachHandlerBody(
           graph::MakeNode(graph::NodeClass::kStandart, graph::nkLay));
       graph::AppendLink(e->globalHandlers, std::move(handler));
       out = g.Say("throwevent Explosion at 1 2 3");
       ASSERT_TRUE(Has(out, "throwevent: Explosion: a handler started (1)")) << Joined(out);
       EXPECT_EQ(e->eventPoint, Vec3(1, 2, 3));
       EXPECT_EQ(e->EventsInHand(), 1);
       EXPECT_NE(GraphShown(g, "Hale").find("events in hand 1;"), std::string::npos) << GraphShown(g, "Hale");
       // Another one of the kind while it is in hand.
       out = g.Say("throwevent Explosion");
       EXPECT_TRUE(Has(out, "one of its kind is in hand (3)")) << Joined(out);
       bool lay = false, satAfter = false;
       for (int i = 0; i < 30 * 20 && !satAfter; ++i) {
         g.Frames(1);
         lay = lay || hale->CurrentPose == 0;
         satAfter = lay && hale->CurrentPose == 1;
       }
       EXPECT_TRUE(lay) << "Hale never lay down";
       EXPECT_TRUE(satAfter) << "Hale did not sit again after the handler";
       EXPECT_EQ(e->EventsInHand(), 0);
       g.Say("dev_graph Hale stop");
       e->globalHandlers.clear();
     }},

    // A shot ordered with an emptied rifle: the dispatcher finds the weapon
    // empty and Hale's graph hears "Weapon has no ammo" at its next tick;
    // a global handler for it lies him down.
    {"AnEmptyRifleReachesTheGraphsNoAmmoHandler",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_graph Hale stop");
       g.Say("dev_graph Hale clear");
       hale->m_Queue.ClearActions(false);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr) << "Hale holds nothing";
       ASSERT_NE(GetHeldWeaponInfo(*hale), nullptr);
       const int rounds = rifle->GetRounds();
       rifle->SetRounds(0);
       auto handler = graph::MakePaletteNode(graph::nkEvent, graph::aeNoAmmo);
       static_cast<graph::EventHandler&>(*handler).AttachHandlerBody(
           graph::MakeNode(graph::NodeClass::kStandart, graph::nkLay));
       graph::AppendLink(e->globalHandlers, std::move(handler));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale load SitLook"), "is read from"));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       const Vec3 ahead = hale->m_Position + Vec3(0, 1.3f, 8);
       const std::vector<std::string> out = g.Say("dev_fire Hale " + PointWords(ahead) + " 2 0");
       ASSERT_TRUE(Has(out, "fires")) << Joined(out);
       bool handled = false;
       for (int i = 0; i < 30 * 8 && !handled; ++i) {
         Unpause(g);
         g.Frames(1);
         for (graph::StandartAction* n : e->Stack())
           if (n->Class() == graph::NodeClass::kEvent &&
               static_cast<graph::EventHandler*>(n)->eventType == graph::aeNoAmmo)
             handled = true;
       }
       EXPECT_TRUE(handled) << "the empty rifle never reached Hale's handler";
       g.Say("dev_graph Hale stop");
       e->globalHandlers.clear();
       // Hale stands again with his rounds (unless the rifle left his hands).
       if (hale->BodyInfo.GetItemInHands() == rifle) rifle->SetRounds(rounds);
       hale->m_Queue.ClearActions(false);
       hale->m_Queue.SetPose(2, 0, false);
       for (int i = 0; i < 30 * 5 && hale->CurrentPose != 2; ++i) g.Frames(1);
     }},

    // The dispatcher's events reach the graph at its next tick: Hale, his
    // graph running with a global "Door was opened" handler that looks
    // around, opens the house door on his way in; the handler runs and the
    // walk goes on after it.
    {"ADoorOpenedReachesTheGraphsHandler",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_graph Hale clear");
       auto handler = graph::MakePaletteNode(graph::nkEvent, graph::aeDoorOpened);
       static_cast<graph::EventHandler&>(*handler).AttachHandlerBody(
           graph::MakeNode(graph::NodeClass::kStandart, graph::nkLookAround));
       graph::AppendLink(e->globalHandlers, std::move(handler));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       g.Say("dev_move Hale 10 0.15 9 walk");
       bool handled = false, inside = false;
       for (int i = 0; i < 30 * 60 && !(handled && inside); ++i) {
         Unpause(g);
         g.Frames(1);
         handled = handled || e->EventsInHand() > 0;
         inside = handled && hale->m_Position.z > 6 && e->EventsInHand() == 0;
       }
       EXPECT_TRUE(handled) << "the door's event never reached the handler; Hale at " << hale->m_Position.x << " "
                            << hale->m_Position.z << "\n"
                            << Joined(g.Say("dev_digest lines")) << Joined(g.Say("dev_graph Hale show"));
       EXPECT_TRUE(inside) << "Hale did not go on into the house";
       EXPECT_FALSE(AnsweredDefault("BehaviourEvent"));
       e->globalHandlers.clear();
     }},

    // A walk the player orders with a click takes over from Hale's graph:
    // the graph stops, its work leaves the queue, the walk stays.
    {"APlayersOrderStopsTheGraph",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       // In the open yard, nobody near him.
       g.Say("dev_graph Hale stop");
       hale->m_Queue.ClearActions(false);
       PutActorAt(hale, Vec3(-6, GroundBelow(Vec3(-6, 1, -12)), -12));
       senses::ForEachActor([&](ZMonster* a) {
         if (a != hale && Vec3LengthSq(a->m_Position - hale->m_Position) < 100.0f)
           PutActorAt(a, hale->m_Position + Vec3(8, 0, -6));
       });
       SelectOnly(hale);
       g.Frames(2);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale load SitLook"), "is read from"));
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       MoveMouse(plat::window::BackBufferWidth() / 2, plat::window::BackBufferHeight() / 3);
       const Vec3 p = hale->m_Position;
       char line[128];
       std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -50", double(p.x), double(p.y + 9),
                     double(p.z - 8));
       g.Say(line);
       g.Frames(2);
       if (Controller* c = TheController()) c->SetMode(kModeMove, nullptr, false);
       ASSERT_EQ(e->state, 1);
       ClickAt(g, Vec3(p.x, GroundBelow(p + Vec3(0, 1, 6)), p.z + 6));
       EXPECT_EQ(e->state, 0) << "the graph still runs";
       bool walks = false;
       for (QueuedAction* a = hale->m_Queue.Actions; a; a = a->next) {
         EXPECT_NE(a->WType, ActionKind::akGraphCommand);
         walks = walks || a->WType == ActionKind::akStep;
       }
       EXPECT_TRUE(walks) << "the ordered walk is not queued";
     }},

    // The modeler (screen 15) on Hale's graph, driven with the mouse and
    // keys: Sit dragged from the palette onto the empty root and Look around
    // onto its link; the menu saves Sit as a custom action, X exports the
    // graph, B leaves; reopened, the custom palette lists the new file first;
    // the export reads back as the same tree, and V runs it: Hale sits, then
    // looks around.
    {"TheModelerBuildsSavesExportsAndStartsAGraph",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_select Hale");
       g.Say("dev_graph Hale clear");
       std::vector<std::string> out = g.Say("dev_screen 15");
       ASSERT_TRUE(Has(out, "is open")) << Joined(out);
       g.Frames(2);
       modeler::ActionModelerScreen* m = modeler::TheModelerScreen();
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(m->EditedActor(), hale);
       EXPECT_NE(GetUiHooks().PauseBits() & 4, 0) << "no system pause while the modeler is open";
       graph::ActionLink* sit = PaletteEntry(m->ActionsPalette(), graph::nkSit);
       graph::ActionLink* look = PaletteEntry(m->ActionsPalette(), graph::nkLookAround);
       ASSERT_TRUE(sit && look);
       DragInModeler(g, *m, modeler::ptActions, *sit, modeler::ptTree, *e->root.front());
       ASSERT_NE(e->root.front()->action, nullptr) << "the drop did not reach the root";
       ASSERT_EQ(e->root.front()->action->kind, graph::nkSit);
       EXPECT_EQ(m->Dragged(), nullptr);
       EXPECT_NE(TheController()->Mode(), cmGraphDrag);
       DragInModeler(g, *m, modeler::ptActions, *look, modeler::ptTree, *e->root.front()->action->next.front());
       ASSERT_NE(e->root.front()->action->next.front()->action, nullptr);
       EXPECT_EQ(e->root.front()->action->next.front()->action->kind, graph::nkLookAround);

       // Menu entry 723 on the root: Sit as a custom action.
       std::remove("CustomActions\\Sit.as");
       int x = 0, y = 0;
       ASSERT_TRUE(ModelerPixel(*m, modeler::ptTree, *e->root.front(), &x, &y));
       ChooseMenuEntry(g, x, y, modeler::mcSaveCustom);
       g.Frames(2);
       FILE* f = std::fopen("CustomActions/Sit.as", "rb");
       if (!f) f = std::fopen("CustomActions\\Sit.as", "rb");
       EXPECT_NE(f, nullptr) << "CustomActions\\Sit.as was not written";
       if (f) std::fclose(f);
       std::remove("ActionGraph.sav");
       Key(SDL_SCANCODE_X, SDLK_x);
       g.Frames(2);
       f = std::fopen("ActionGraph.sav", "rb");
       EXPECT_NE(f, nullptr) << "X wrote no ActionGraph.sav";
       if (f) std::fclose(f);
       const std::string tree = GraphShown(g, "Hale");
       Key(SDL_SCANCODE_B, SDLK_b);
       g.Frames(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       EXPECT_EQ(GetUiHooks().PauseBits() & 4, 0) << "the system pause outlived the modeler";

       // Reopened: the custom palette's first entry is the new file.
       ASSERT_TRUE(Has(g.Say("dev_screen 15"), "is open"));
       g.Frames(2);
       m = modeler::TheModelerScreen();
       ASSERT_NE(m, nullptr);
       ASSERT_FALSE(m->CustomPalette().empty());
       ASSERT_NE(m->CustomPalette().front()->action, nullptr);
       EXPECT_EQ(m->CustomPalette().front()->action->name, "Parametrized");
       ASSERT_NE(m->CustomPalette().front()->action->Child(), nullptr);
       EXPECT_EQ(m->CustomPalette().front()->action->Child()->kind, graph::nkSit);
       g.Say("dev_graph Hale clear");
       ASSERT_TRUE(Has(g.Say("dev_graph Hale import ActionGraph.sav"), "is read from"));
       EXPECT_EQ(GraphShown(g, "Hale"), tree);

       // V starts the main selected actor's graph; the game goes on after B.
       Key(SDL_SCANCODE_V, SDLK_v);
       g.Frames(2);
       EXPECT_EQ(e->state, 1);
       Key(SDL_SCANCODE_B, SDLK_b);
       g.Frames(2);
       bool sat = false, looked = false;
       for (int i = 0; i < 30 * 20 && !(looked && e->Stack().empty()); ++i) {
         Unpause(g);
         g.Frames(1);
         sat = sat || hale->CurrentPose == 1;
         looked = looked || (sat && !e->Stack().empty() && e->Stack().back()->kind == graph::nkLookAround);
       }
       EXPECT_TRUE(sat) << "Hale never sat down";
       EXPECT_TRUE(looked) << "Hale did not look around after sitting";
       g.Say("dev_graph Hale stop");
     }},

    // A Go2Point put after Look around, selected, N: the tactical view
    // with Hale planning orders; two move clicks and the HUD's Done: the
    // node holds the walk, the modeler is back, and Hale stands where he
    // stood with the queue he had.
    {"AWalkIsShownToAGo2PointAndTheActorIsPutBack",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_graph Hale stop");
       g.Say("dev_graph Hale clear");
       hale->m_Queue.ClearActions(false);
       PutActorAt(hale, Vec3(-6, GroundBelow(Vec3(-6, 1, -12)), -12));
       SelectOnly(hale);
       g.Frames(2);
       hale->m_Queue.SetPose(2, 0, false);  // an order of his own, kept through the demonstration
       const int queued = CountActions(hale->m_Queue.Actions);
       const Vec3 home = hale->m_Position;
       ASSERT_TRUE(Has(g.Say("dev_screen 15"), "is open"));
       g.Frames(2);
       modeler::ActionModelerScreen* m = modeler::TheModelerScreen();
       ASSERT_NE(m, nullptr);
       DragInModeler(g, *m, modeler::ptActions, *PaletteEntry(m->ActionsPalette(), graph::nkLookAround),
                     modeler::ptTree, *e->root.front());
       ASSERT_NE(e->root.front()->action, nullptr);
       graph::ActionLink& after = *e->root.front()->action->next.front();
       DragInModeler(g, *m, modeler::ptActions, *PaletteEntry(m->ActionsPalette(), graph::nkGo2Point), modeler::ptTree,
                     after);
       ASSERT_NE(after.action, nullptr);
       graph::StandartAction* go = after.action.get();
       ASSERT_EQ(go->kind, graph::nkGo2Point);
       EXPECT_FALSE(go->IsConfigured());
       // A press and release on it selects it (it is picked up and put back).
       DragInModeler(g, *m, modeler::ptTree, after, modeler::ptTree, after);
       ASSERT_EQ(m->Panel(modeler::ptTree).selected, &after);
       Key(SDL_SCANCODE_N, SDLK_n);
       g.Frames(3);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       ASSERT_NE(MainHud::Instance(), nullptr);
       EXPECT_TRUE(MainHud::Instance()->IsGraphRunShown());
       for (int i = 0; i < 30 && !hale->m_Queue.IsPlanningOrders(); ++i) g.Frames(1);
       ASSERT_TRUE(hale->m_Queue.IsPlanningOrders()) << "Hale does not plan orders";
       EXPECT_EQ(TheController()->Mode(), kModeMove);
       LookAtTheSquad(g);
       ClickAt(g, Vec3(home.x + 3, GroundBelow(home + Vec3(3, 1, 0)), home.z));
       g.Frames(10);
       ClickAt(g, Vec3(home.x + 3, GroundBelow(home + Vec3(3, 1, 4)), home.z + 4));
       g.Frames(10);
       Control* done = MainHud::Instance()->GraphRunDoneButton();
       ASSERT_NE(done, nullptr);
       ASSERT_FALSE(done->IsHidden());
       Click(g, done->m_X + done->m_Width / 2, done->m_Y + done->m_Height / 2);
       g.Frames(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::ActionModeler);
       ASSERT_NE(modeler::TheModelerScreen(), nullptr);
       EXPECT_FALSE(hale->m_Queue.IsPlanningOrders());
       graph::StandartAction* shown = e->FindNodeByAUID(go->auid);
       ASSERT_EQ(shown, go);
       EXPECT_TRUE(go->IsConfigured()) << "the walk was not recorded";
       EXPECT_LT(Vec3LengthSq(hale->m_Position - home), 0.01f) << "Hale was not put back";
       EXPECT_EQ(CountActions(hale->m_Queue.Actions), queued) << "Hale's queue was not given back";
       Key(SDL_SCANCODE_B, SDLK_b);
       g.Frames(2);
     }},

    // A follow node is shown its leader: N on it, a click on Lorne with the
    // mouse, Done. The node follows Lorne, and the run takes it as set.
    {"AFollowNodeIsShownWhomToFollow",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ZMonster* lorne = Actor("Lorne");
       ASSERT_TRUE(hale && lorne);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_graph Hale stop");
       g.Say("dev_graph Hale clear");
       hale->m_Queue.ClearActions(false);
       lorne->m_Queue.ClearActions(false);
       PutActorAt(hale, Vec3(-6, GroundBelow(Vec3(-6, 1, -12)), -12));
       PutActorAt(lorne, Vec3(-3, GroundBelow(Vec3(-3, 1, -10)), -10));
       SelectOnly(hale);
       g.Frames(30);
       ASSERT_TRUE(Has(g.Say("dev_screen 15"), "is open"));
       g.Frames(2);
       modeler::ActionModelerScreen* m = modeler::TheModelerScreen();
       ASSERT_NE(m, nullptr);
       DragInModeler(g, *m, modeler::ptActions, *PaletteEntry(m->ActionsPalette(), graph::nkFollowPlayer),
                     modeler::ptTree, *e->root.front());
       graph::StandartAction* follow = e->root.front()->action.get();
       ASSERT_NE(follow, nullptr);
       ASSERT_EQ(follow->kind, graph::nkFollowPlayer);
       EXPECT_FALSE(follow->IsConfigured());
       DragInModeler(g, *m, modeler::ptTree, *e->root.front(), modeler::ptTree, *e->root.front());
       ASSERT_EQ(m->Panel(modeler::ptTree).selected, e->root.front().get());
       Key(SDL_SCANCODE_N, SDLK_n);
       g.Frames(3);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       for (int i = 0; i < 30 && !hale->m_Queue.IsPlanningOrders(); ++i) g.Frames(1);
       ASSERT_TRUE(hale->m_Queue.IsPlanningOrders()) << "Hale does not plan orders";
       EXPECT_EQ(TheController()->Mode(), kModeLink);
       LookAtTheSquad(g);
       g.Frames(2);
       // His chest: the pixel of the point he stands on lies between his legs.
       ClickAt(g, lorne->m_Position + Vec3(0, 1.2f, 0));
       g.Frames(3);
       EXPECT_EQ(TheController()->LinkedActor(), lorne->GUMID) << "the click linked nobody";
       Control* done = MainHud::Instance()->GraphRunDoneButton();
       ASSERT_NE(done, nullptr);
       ASSERT_FALSE(done->IsHidden());
       Click(g, done->m_X + done->m_Width / 2, done->m_Y + done->m_Height / 2);
       g.Frames(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::ActionModeler);
       ASSERT_EQ(e->FindNodeByAUID(follow->auid), follow);
       ASSERT_NE(follow->sa, nullptr);
       ASSERT_EQ(follow->sa->classCode, graph::sdFollow);
       EXPECT_EQ(static_cast<graph::SAFollowData&>(*follow->sa).target, lorne->GUMID);
       EXPECT_TRUE(follow->IsConfigured());
       Key(SDL_SCANCODE_B, SDLK_b);
       g.Frames(2);
       // Run, it walks towards Lorne (whose own spot is taken) instead of
       // asking for its parameters.
       Unpause(g);
       ASSERT_TRUE(Has(g.Say("dev_graph Hale start"), "is running"));
       const float before = Vec3LengthSq(hale->m_Position - lorne->m_Position);
       g.Frames(60);
       EXPECT_EQ(e->NotInitialized(), nullptr) << GraphShown(g, "Hale");
       EXPECT_LT(Vec3LengthSq(hale->m_Position - lorne->m_Position), before) << "Hale did not go to Lorne";
       g.Say("dev_graph Hale stop");
     }},

    // Hale lobs a grenade beside Lorne, whose graph runs with a global
    // handler that lies him down: the side's warning of the flying grenade
    // (once the squad sees it) and the word of it landing near him (he is
    // the nearest who sees it) each reach their handler at its point.
    {"AGrenadesEventsReachTheGraph",
     [](Game& g) {
       struct Case {
         const char* what;
         int type;
         float spotX, spotZ;  // the word of a landing reaches only a few steps
       };
       const Case cases[] = {{"GrenadeFly", graph::aeGrenadeFly, -1, -8},
                             {"GrenadeDown", graph::aeGrenadeDown, -4, -5}};
       for (const Case& c : cases) {
         Unpause(g);
         ZMonster* hale = Actor("Hale");
         ZMonster* lorne = Actor("Lorne");
         ASSERT_TRUE(hale && lorne);
         ActionExecutor* e = lorne->m_Queue.ActionGraph;
         g.Say("dev_graph Lorne stop");
         g.Say("dev_graph Lorne clear");
         PutActorAt(hale, Vec3(-8, GroundBelow(Vec3(-8, 1, -16)), -16));
         PutActorAt(lorne, Vec3(-6, GroundBelow(Vec3(-6, 1, -4)), -4));
         const Vec3 spot(c.spotX, GroundBelow(Vec3(c.spotX, 1, c.spotZ)), c.spotZ);
         g.Say("dev_turn Lorne " + PointWords(spot));
         g.Frames(30);
         auto handler = graph::MakePaletteNode(graph::nkEvent, c.type);
         static_cast<graph::EventHandler&>(*handler).AttachHandlerBody(
             graph::MakeNode(graph::NodeClass::kStandart, graph::nkLay));
         graph::AppendLink(e->globalHandlers, std::move(handler));
         ASSERT_TRUE(Has(g.Say("dev_graph Lorne load SitLook"), "is read from")) << c.what;
         ASSERT_TRUE(Has(g.Say("dev_graph Lorne start"), "is running")) << c.what;
         ASSERT_TRUE(Has(g.Say("dev_give Hale \"Defensive Hand Grenade M61\""), "holds")) << c.what;
         std::vector<std::string> out = g.Say("dev_lob Hale " + PointWords(spot));
         ASSERT_TRUE(Has(out, "throws")) << c.what << ": " << Joined(out);
         bool handled = false;
         for (int i = 0; i < 30 * 6 && !handled; ++i) {
           Unpause(g);
           g.Frames(1);
           for (graph::StandartAction* n : e->Stack())
             if (n->Class() == graph::NodeClass::kEvent && static_cast<graph::EventHandler*>(n)->eventType == c.type)
               handled = true;
         }
         EXPECT_TRUE(handled) << c.what << " never reached Lorne's handler";
         if (handled) {
           const Vec3 d = e->eventPoint - spot;
           // Where it lands or was aimed: a lob is not exact.
           EXPECT_LT(d.x * d.x + d.z * d.z, 49.0f) << c.what << ": the event's point is not the grenade's";
         }
         g.Seconds(5);
         g.Say("dev_graph Lorne stop");
         e->globalHandlers.clear();
       }
       EXPECT_FALSE(AnsweredDefault("SendGrenadeEvent"));
     }},

    // The menu's 729 on a Look around opens its parameter dialog: while it
    // is open the tree gives nothing away; a time typed into the box and OK
    // write the node.
    {"TheParameterDialogSetsALookAroundsTime",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActionExecutor* e = hale->m_Queue.ActionGraph;
       g.Say("dev_graph Hale stop");
       g.Say("dev_select Hale");
       g.Say("dev_graph Hale clear");
       ASSERT_TRUE(Has(g.Say("dev_screen 15"), "is open"));
       g.Frames(2);
       modeler::ActionModelerScreen* m = modeler::TheModelerScreen();
       ASSERT_NE(m, nullptr);
       DragInModeler(g, *m, modeler::ptActions, *PaletteEntry(m->ActionsPalette(), graph::nkLookAround),
                     modeler::ptTree, *e->root.front());
       graph::StandartAction* look = e->root.front()->action.get();
       ASSERT_NE(look, nullptr);
       int x = 0, y = 0;
       ASSERT_TRUE(ModelerPixel(*m, modeler::ptTree, *e->root.front(), &x, &y));
       ChooseMenuEntry(g, x, y, modeler::mcParameters);
       g.Frames(2);
       ASSERT_NE(m->Dialog(), nullptr) << "729 opened no dialog";
       ASSERT_NE(m->Dialog()->TimeBox(), nullptr);
       EXPECT_STREQ(m->Dialog()->TimeBox()->Text(), "4");
       // A press on the node is the dialog's time: nothing is picked up.
       MoveMouse(x, y);
       g.Frames(1);
       Button(x, y, true);
       g.Frames(2);
       Button(x, y, false);
       g.Frames(2);
       EXPECT_EQ(m->Dragged(), nullptr);
       EXPECT_EQ(e->root.front()->action.get(), look);
       Control* ok = m->Dialog()->OkButton();
       // Left in the button: in a small window the pictures keep their size
       // and Cancel's lies over OK's right part.
       auto press = [&](Control* c) { Click(g, c->m_X + 3, c->m_Y + c->m_Height / 2); };
       // The old time rubbed out, a new one typed (a time that is no number
       // asks again in a message box: the modeler's tests hold that case).
       Key(SDL_SCANCODE_END, SDLK_END);
       Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
       g.Frames(1);
       EXPECT_STREQ(m->Dialog()->TimeBox()->Text(), "");
       TypeKey(SDL_SCANCODE_7, SDLK_7, "7");
       g.Frames(1);
       EXPECT_STREQ(m->Dialog()->TimeBox()->Text(), "7");
       press(ok);
       g.Frames(3);
       EXPECT_EQ(m->Dialog(), nullptr) << "OK did not close the dialog";
       ASSERT_NE(look->sa, nullptr);
       EXPECT_EQ(static_cast<graph::SALookAroundData&>(*look->sa).time, 7.0f);
       Key(SDL_SCANCODE_B, SDLK_b);
       g.Frames(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
     }},

    // show prints the graph as sqtool graph does, with the run: the sentry
    // running on Lorne, its Switch on the stack.
    {"ShowPrintsTheGraphAndItsRun",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_graph Lorne load Sentry"), "is read from"));
       ASSERT_TRUE(Has(g.Say("dev_graph Lorne start"), "is running"));
       const std::vector<std::string> out = g.Say("dev_graph Lorne show");
       EXPECT_TRUE(Has(out, "links (1)")) << Joined(out);
       EXPECT_TRUE(Has(out, "Switch")) << Joined(out);
       EXPECT_TRUE(Has(out, "running: #")) << Joined(out);
       EXPECT_TRUE(Has(out, "graph running;")) << Joined(out);
       g.Say("dev_graph Lorne stop");
       EXPECT_FALSE(Has(g.Say("dev_graph Lorne show"), "graph running;"));
     }},

    // A name that would reach outside the game folder's files is refused.
    {"AFileNameOutsideTheFolderIsRefused",
     [](Game& g) {
       for (const char* bad : {"..\\Config", "a/b", "c:x"}) {
         const std::vector<std::string> out = g.Say(std::string("dev_graph Hale import ") + bad);
         EXPECT_TRUE(Has(out, "not a plain file name")) << bad << ": " << Joined(out);
       }
     }},

    // After every line above: no hook the graphs fill answered its default.
    {"NoGraphHookAnsweredADefault",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const char* hook : {"CreateActionExecutor", "DestroyActionExecutor", "TickActionExecutor",
                                "PauseActionExecutor", "ActionGraphState", "ResumeActionGraph", "StopActionGraph",
                                "RunGraphCommand", "SendGrenadeEvent", "BehaviourEvent"}) {
         EXPECT_FALSE(AnswersDefault(out, hook)) << hook << ": " << Joined(out);
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
       }
     }},
};

SQ_E2E_LINES(GraphLines, kGraphLines, "--level", "DEMO");

}  // namespace
