// The action modeler: the tree layout, drags between the palettes, the tree
// and the side panels, the menu's edits, the opened bodies written back, and
// the running graph stopped before an edit frees its nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "ai/graph/SubActionData.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "ai/modeler/ParamDemo.h"
#include "render/RenderContext.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/UiTestSupport.h"

namespace {

using namespace graph;
using modeler::ActionModelerScreen;
using modeler::GraphPanel;

TEST(ModelerLayout, SiblingSubtreesStandSideBySideUnderTheirParent) {
  // g = 30, W = 100: a leaf is 130 wide.
  struct Case {
    const char* what;
    // A count of 2 makes an inner node with two leaves; -1 makes a leaf, as the loop below then
    // does not run. The expected places follow from centring: {2, -1} is 260 + 130 = 390 wide and
    // starts at -195, so the children stand at -195 + 130 = -65 and -195 + 260 + 65 = 130.
    std::vector<int> leavesPerChild;  // -1: a leaf child
    std::vector<int> childX;
  };
  const Case cases[] = {
      {"three leaves", {-1, -1, -1}, {-130, 0, 130}},
      {"one successor stands straight below", {-1}, {0}},
      {"a wider first subtree pushes the second right", {2, -1}, {-65, 130}},
      {"two leaves", {-1, -1}, {-65, 65}},
  };
  for (const Case& c : cases) {
    ActionLink root;
    // With true as last argument a node comes without a successor link, so next holds just the
    // links appended here; an extra empty link would spoil the count compared with childX.
    root.action = MakeNode(NodeClass::kStandart, nkDummy, 0, true);
    for (int leaves : c.leavesPerChild) {
      ActionLink& child = AppendLink(root.action->next, MakeNode(NodeClass::kStandart, nkDummy, 0, true));
      for (int i = 0; i < leaves; ++i) AppendLink(child.action->next, MakeNode(NodeClass::kStandart, nkSit, 0, true));
    }
    modeler::LayoutTree(root, 0, 0, 30, 50, 100);
    ASSERT_EQ(root.action->next.size(), c.childX.size()) << c.what;
    for (std::size_t i = 0; i < c.childX.size(); ++i) {
      EXPECT_EQ(root.action->next[i]->x, c.childX[i]) << c.what << " " << i;
      EXPECT_EQ(root.action->next[i]->y, 50) << c.what << " " << i;
    }
  }
}

TEST(ModelerLayout, ACollapsedLinkCountsAsOneCellAndKeepsItsSubtreesPlaces) {
  ActionLink root;
  root.action = MakeNode(NodeClass::kStandart, nkDummy, 0, true);
  ActionLink& first = AppendLink(root.action->next, MakeNode(NodeClass::kStandart, nkDummy, 0, true));
  AppendLink(root.action->next, MakeNode(NodeClass::kStandart, nkSit, 0, true));
  for (int i = 0; i < 3; ++i) AppendLink(first.action->next, MakeNode(NodeClass::kStandart, nkSit, 0, true));
  modeler::LayoutTree(root, 0, 0, 30, 50, 100);
  const int leafX = first.action->next[0]->x;
  first.collapsed = true;
  modeler::LayoutTree(root, 0, 0, 30, 50, 100);
  // Open, the first subtree is 3 * 130 = 390 wide and the whole 520. Collapsed, it counts as one
  // cell of 130, and with the Sit beside it that makes 260; first then stands at -130 + 65 = -65.
  EXPECT_EQ(modeler::SubtreeWidth(*root.action, 30, 100), 260);
  EXPECT_EQ(first.x, -65);
  EXPECT_EQ(first.action->next[0]->x, leafX);  // not laid out again
}

TEST(ModelerLayout, SwitchBranchesAreLabelledByTheParameterType) {
  struct Case {
    // For a role or distance the option picks one name out of several, and an option with no name,
    // like 9, gives an empty label. For a bool it counts as truth, so 5 reads True.
    int type, options;
    std::string label;
  };
  const Case cases[] = {
      {vtRole, 0, "Scout"}, {vtRole, 3, "Defender"}, {vtDistance, 1, "Close"}, {vtDistance, 3, "Far"},
      {vtBool, 0, "False"}, {vtBool, 5, "True"},     {vtActor, 0, "No Enemy"}, {vtActor, 1, "There is some enemy"},
      {vtRole, 9, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(modeler::SwitchBranchLabel(c.type, c.options), c.label) << c.type << " " << c.options;
}

// Sets up one actor with an empty graph and a screen editing it. The helpers turn links into
// screen pixels and go through PressAt, OnWheel and DropAt, so the tests exercise hit testing and
// scrolling too. The UI renderer and hooks are global, so they are set for each test and cleared
// after it.
class Modeler : public ::testing::Test {
 public:
  Modeler() {
    gRender.screenWidth = 800;
    gRender.screenHeight = 600;
    SetUiRenderer(&render);
    SetUiHooks(&hooks);
    SetUiController(nullptr);
    render.Define("bmp\\HUD\\ActionModeler\\Cell.bmp", 100, 40);
    render.Define("bmp\\HUD\\ActionModeler\\NodeBox.bmp", 90, 30);
    soldier = world.Make("Hale", world.mp.LocalSideIndex());
    exec = std::make_unique<ActionExecutor>(soldier);
    // The actor gets a plain pointer to an executor the fixture owns, hence the reset of this
    // pointer in the destructor before exec is freed.
    soldier->m_Queue.ActionGraph = exec.get();
    screen = std::make_unique<ActionModelerScreen>();
    screen->EditActor(soldier);
    TakeGraphMessages();
  }
  ~Modeler() override {
    // The order counts: the screen goes first while the actor and executor it edits still exist,
    // then the actor's pointer, then the executor. render and hooks are members and die after this
    // body, so the global pointers to them have to be cleared here.
    screen.reset();
    soldier->m_Queue.ActionGraph = nullptr;
    exec.reset();
    SetUiRenderer(nullptr);
    SetUiHooks(nullptr);
    TakeGraphMessages();
  }

  GraphPanel& Panel(int type) { return screen->Panel(type); }
  // A point inside the link's node box, past the box before it (the
  // graph events' boxes are wider than their step).
  std::pair<int, int> At(int type, const ActionLink& l) {
    screen->LayoutPanels();
    const GraphPanel& p = Panel(type);
    // Where boxes overlap, the start of a box is shared with the one before it. With boxes 90 wide
    // at a step of 60, the first 30 pixels are skipped; with a step as wide as the box or wider,
    // nothing is.
    const int past = p.stepX > 0 && type != modeler::ptTree ? std::max(0, modeler::Pictures().boxW - p.stepX) : 0;
    return {p.drawX + l.x + 3 + past, p.drawY + l.y + 3};
  }
  // The wheel brings the link into the panel's view.
  void ScrollTo(int type, const ActionLink& l) {
    screen->SetCurrentPanel(type);
    // The bound ends the loop if the wheel has no effect; the failure is then reported, yet the
    // caller goes on. The position is taken anew in each round since a turn of the wheel may shift
    // it.
    for (int i = 0; i < 100; ++i) {
      const auto [x, y] = At(type, l);
      const GraphPanel& p = Panel(type);
      if (float(y) + 30 > p.innerB)
        screen->OnWheel(1);
      else if (float(y) < p.innerT)
        screen->OnWheel(-1);
      else
        return;
    }
    ADD_FAILURE() << "the wheel does not bring the link into view";
  }
  void Press(int type, const ActionLink& l) {
    ScrollTo(type, l);
    const auto [x, y] = At(type, l);
    screen->PressAt(x, y);
  }
  // True means that the drag is over. False covers two outcomes: the drop was refused, or it
  // swapped nodes and the old one now hangs on the cursor. Tests tell them apart through
  // Dragged().
  bool Drop(int type, const ActionLink& l) {
    ScrollTo(type, l);
    const auto [x, y] = At(type, l);
    return screen->DropAt(x, y);
  }
  // A palette entry of the kind (and type).
  ActionLink& Prototype(int kind, int type = 0) {
    for (auto& l : screen->ActionsPalette()) {
      // A ControlNode is a ParametrizedAction too, so the cast succeeds for both and the class
      // decides which type field counts. Other nodes give null and compare as type 0, the default
      // of the second parameter.
      const auto* p = dynamic_cast<const ParametrizedAction*>(l->action.get());
      const int t =
          p ? (p->Class() == NodeClass::kControl ? static_cast<const ControlNode*>(p)->controlType : p->actionType) : 0;
      if (l->action->kind == kind && t == type) return *l;
    }
    ADD_FAILURE() << "no prototype of kind " << kind;
    return *screen->ActionsPalette().front();
  }
  // Looked up on each call, so it follows edits that put another link at the front. The root list
  // must not be empty.
  ActionLink& Root() { return *exec->root.front(); }
  // Drags the palette's prototype onto the tree link.
  bool Place(int kind, const ActionLink& onto) {
    Press(modeler::ptActions, Prototype(kind));
    return Drop(modeler::ptTree, onto);
  }

  actortest::ActorWorld world;
  FakeRenderer render;
  TestHooks hooks;
  ZMonster* soldier = nullptr;
  std::unique_ptr<ActionExecutor> exec;
  std::unique_ptr<ActionModelerScreen> screen;
};

TEST_F(Modeler, PrototypesDraggedOntoEmptyLinksBuildAChainOfCopies) {
  Press(modeler::ptActions, Prototype(nkSit));
  ASSERT_NE(screen->Dragged(), nullptr);
  EXPECT_EQ(UiController().Mode(), cmGraphDrag);
  EXPECT_NE(screen->Dragged()->auid, Prototype(nkSit).action->auid);  // a copy
  ASSERT_TRUE(Drop(modeler::ptTree, Root()));
  // A placed node brings an empty successor link of its own, next.front(), and that is where the
  // next node goes.
  ASSERT_TRUE(Place(nkLookAround, *Root().action->next.front()));
  ASSERT_EQ(Root().action->kind, nkSit);
  ASSERT_EQ(Root().action->next.front()->action->kind, nkLookAround);
  EXPECT_EQ(Prototype(nkSit).action->kind, nkSit);  // the palette keeps its prototype
  // A Fire from the palette brings its empty-weapon handler along.
  ASSERT_TRUE(Place(nkFire, *Root().action->next.front()->action->next.front()));
  const StandartAction& fire = *Root().action->next.front()->action->next.front()->action;
  bool handler = false;
  for (const auto& l : fire.next)
    handler = handler || (l->action && l->action->kind == nkEvent &&
                          static_cast<const EventHandler&>(*l->action).eventType == aeNoAmmo);
  EXPECT_TRUE(handler);
}

TEST_F(Modeler, DropsSwapReplaceADummyAndDeleteOnThePalette) {
  ASSERT_TRUE(Place(nkSit, Root()));
  // The number is kept and not the node, because the node is freed further down and a lookup by
  // AUID can then show that it is gone.
  const int sit = Root().action->auid;
  // A filled link swaps: the old node rides the cursor.
  EXPECT_FALSE(Place(nkStand, Root()));
  ASSERT_NE(screen->Dragged(), nullptr);
  EXPECT_EQ(screen->Dragged()->auid, sit);
  EXPECT_EQ(Root().action->kind, nkStand);
  // Dragged back onto the palette it is gone.
  EXPECT_TRUE(Drop(modeler::ptActions, *screen->ActionsPalette().front()));
  EXPECT_EQ(screen->Dragged(), nullptr);
  EXPECT_EQ(exec->FindNodeByAUID(sit), nullptr);

  // A Dummy gives way to a node with an empty first link: its successor stays.
  ASSERT_TRUE(screen->InsertDummyBefore(Root()));
  ASSERT_EQ(Root().action->kind, nkDummy);
  // Two steps in one drop: Lay takes the Dummy's place, and the Dummy's successor Stand moves into
  // Lay's empty first link. The Dummy does not end up on the cursor, unlike a node swapped out, so
  // the drop returns true.
  EXPECT_TRUE(Place(nkLay, Root()));
  EXPECT_EQ(screen->Dragged(), nullptr);
  ASSERT_EQ(Root().action->kind, nkLay);
  ASSERT_FALSE(Root().action->next.empty());
  ASSERT_NE(Root().action->next.front()->action, nullptr);
  EXPECT_EQ(Root().action->next.front()->action->kind, nkStand);
}

TEST_F(Modeler, ATreeNodeMovesWithItsSubtreeAndDiesOnThePalette) {
  ASSERT_TRUE(Place(nkSit, Root()));
  ASSERT_TRUE(Place(nkLookAround, *Root().action->next.front()));
  const int look = Root().action->next.front()->action->auid;
  Press(modeler::ptTree, Root());
  ASSERT_NE(screen->Dragged(), nullptr);
  EXPECT_EQ(Root().action, nullptr);  // the link stays, empty
  EXPECT_TRUE(Drop(modeler::ptActions, *screen->ActionsPalette().front()));
  EXPECT_EQ(exec->FindNodeByAUID(look), nullptr);
}

TEST_F(Modeler, HandlersGoOnlyToTheGraphEventsAndEventsPalette) {
  ActionLink& proto = *screen->EventsPalette().front();
  screen->SelectTab(1);
  Press(modeler::ptEvents, proto);
  ASSERT_NE(screen->Dragged(), nullptr);
  ASSERT_EQ(screen->Dragged()->kind, nkEvent);
  EXPECT_FALSE(Drop(modeler::ptTree, Root()));  // refused: still dragging
  EXPECT_NE(screen->Dragged(), nullptr);
  screen->LayoutPanels();
  GraphPanel& events = Panel(modeler::ptGraphEvents);
  // A point inside the panel rather than on a link, because the list is still empty. The drop
  // itself makes the link that holds the handler and selects it.
  EXPECT_TRUE(screen->DropAt(int(events.innerL) + 5, int(events.innerT) + 5));
  ASSERT_EQ(exec->globalHandlers.size(), 1u);
  EXPECT_EQ(exec->globalHandlers.front()->action->kind, nkEvent);
  EXPECT_EQ(events.selected, exec->globalHandlers.front().get());

  // A plain node is refused by the events palette, a handler dies there.
  screen->SelectTab(0);
  Press(modeler::ptActions, Prototype(nkSit));
  screen->SelectTab(1);
  EXPECT_FALSE(Drop(modeler::ptEvents, proto));
  screen->SelectTab(0);
  // The refused Sit is still on the cursor; dropping it on the actions palette ends the drag.
  EXPECT_TRUE(Drop(modeler::ptActions, *screen->ActionsPalette().front()));
}

TEST_F(Modeler, MenuCommandsFollowTheLinksShape) {
  ASSERT_TRUE(Place(nkSit, Root()));
  ASSERT_TRUE(Place(nkLookAround, *Root().action->next.front()));
  ActionLink& look = *Root().action->next.front();
  auto handler = MakePaletteNode(nkEvent, aeEncounteredEnemy);
  // Along with its empty successor link, look now has two links in next. The empty one counts as
  // well, which is what takes 21 and 22 off its menu.
  ActionLink& handlerLink = AppendLink(look.action->next, std::move(handler));
  struct Case {
    const char* what;
    ActionLink* link;
    bool collapsed;
    // Compared as a list, so the order in the menu counts. 24 takes the place of 23 once the link
    // is collapsed.
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"a node with one successor", &Root(), false, {20, 21, 22, 23, 19, 25}},
      {"collapsed", &Root(), true, {20, 21, 22, 24, 19, 25}},
      {"two successors: no insert after, no delete", &look, false, {20, 23, 19, 25}},
      {"a handler without body", &handlerLink, false, {18, 25}},
  };
  for (const Case& c : cases) {
    c.link->collapsed = c.collapsed;
    EXPECT_EQ(screen->CommandsFor(Panel(modeler::ptTree), *c.link), c.commands) << c.what;
    c.link->collapsed = false;
  }
}

TEST_F(Modeler, DummiesGoInAndDeletingTheRootPromotesItsSuccessor) {
  ASSERT_TRUE(Place(nkSit, Root()));
  ASSERT_TRUE(Place(nkStand, *Root().action->next.front()));
  // After the root: between it and its successor.
  ASSERT_TRUE(screen->InsertDummyAfter(*Root().action));
  ASSERT_EQ(Root().action->next.front()->action->kind, nkDummy);
  EXPECT_EQ(Root().action->next.front()->action->next.front()->action->kind, nkStand);
  // Deleting the Dummy keeps its successor in its place.
  ASSERT_TRUE(screen->DeleteNode(*Root().action->next.front()));
  EXPECT_EQ(Root().action->next.front()->action->kind, nkStand);
  // Deleting the root of a single chain makes its successor the root.
  ASSERT_TRUE(screen->DeleteNode(Root()));
  EXPECT_EQ(Root().action->kind, nkStand);
  EXPECT_EQ(exec->root.size(), 1u);
}

TEST_F(Modeler, AnEditStopsTheRunningGraphFirst) {
  ASSERT_TRUE(Place(nkSit, Root()));
  ASSERT_TRUE(Place(nkStand, *Root().action->next.front()));
  struct Case {
    const char* what;
    void (*edit)(Modeler&);
  };
  const Case cases[] = {
      {"a node dragged out", [](Modeler& t) { t.Press(modeler::ptTree, *t.Root().action->next.front()); }},
      {"a Dummy inserted", [](Modeler& t) { t.screen->InsertDummyAfter(*t.Root().action); }},
      {"a node deleted", [](Modeler& t) { t.screen->DeleteNode(*t.Root().action->next.front()); }},
  };
  for (const Case& c : cases) {
    // Started anew for each row, as the edit before has stopped it. The executor's stack holds
    // pointers to nodes of the graph, so an edit that frees a node while they remain would leave
    // them dangling.
    exec->Start();
    ASSERT_EQ(exec->state, 1) << c.what;
    ASSERT_FALSE(exec->Stack().empty()) << c.what;
    c.edit(*this);
    EXPECT_EQ(exec->state, 0) << c.what;
    EXPECT_TRUE(exec->Stack().empty()) << c.what;
    // Only the first row leaves a node on the cursor. It goes back into the link it came from,
    // since the later rows need Sit to have a successor: the second makes the chain Sit, Dummy,
    // Stand, and the third deletes the Dummy again.
    if (screen->Dragged()) EXPECT_TRUE(Drop(modeler::ptTree, *Root().action->next.front()));
  }
}

TEST_F(Modeler, AnOpenedHandlerBodyIsWrittenBackOnTheWayUp) {
  auto handler = MakePaletteNode(nkEvent, aeEncounteredEnemy);
  handler->AttachHandlerBody(MakeNode(NodeClass::kStandart, nkSit));
  // h refers to the node itself, which stays in the global handlers all the time; only its body
  // moves out and back.
  StandartAction& h = *AppendLink(exec->globalHandlers, std::move(handler)).action;
  // Opening a level takes the body out of the handler and makes it the tree that is shown; LevelUp
  // puts it back. In between h.Child() is null, so code that needs the whole graph, such as the
  // export, has to account for the open body.
  screen->OpenLevel(modeler::loHandler, h);
  EXPECT_EQ(screen->LevelCount(), 2);
  ASSERT_EQ(screen->TreeList().size(), 1u);
  ActionLink& bodyRoot = *screen->TreeList().front();
  ASSERT_NE(bodyRoot.action, nullptr);
  EXPECT_EQ(bodyRoot.action->kind, nkSit);
  EXPECT_EQ(h.Child(), nullptr);  // out while it is edited
  ASSERT_TRUE(Place(nkStand, *bodyRoot.action->next.front()));
  // The export sees the whole graph, the body included.
  ASSERT_TRUE(screen->ExportGraph("ActionGraph.sav"));
  GraphReadContext ctx;
  GraphFile file;
  ASSERT_TRUE(ReadGraphFile("ActionGraph.sav", file, ctx));
  EXPECT_EQ(screen->TreeList().front()->action->kind, nkSit);  // still open
  screen->LevelUp();
  EXPECT_EQ(screen->LevelCount(), 1);
  ASSERT_NE(h.Child(), nullptr);
  EXPECT_EQ(h.Child()->kind, nkSit);
  ASSERT_NE(h.Child()->next.front()->action, nullptr);
  EXPECT_EQ(h.Child()->next.front()->action->kind, nkStand);
  // Compared by address: on the first level the tree shows the executor's own list and not a copy,
  // so edits act on the graph at once.
  EXPECT_EQ(&screen->TreeList(), &exec->root);
}

TEST_F(Modeler, TheMenuSavesACustomActionThatThePaletteListsFirst) {
  ASSERT_TRUE(Place(nkSit, Root()));
  screen->RunCommand(modeler::mcSaveCustom, Panel(modeler::ptTree), Root());
  // Where the backslash is no separator, a path written with one is a single file name, so both
  // spellings are tried.
  EXPECT_TRUE(std::filesystem::exists("CustomActions/Sit.as") || std::filesystem::exists("CustomActions\\Sit.as"));
  ASSERT_FALSE(screen->CustomPalette().empty());
  ASSERT_NE(screen->CustomPalette().front()->action, nullptr);
  EXPECT_EQ(screen->CustomPalette().front()->action->Class(), NodeClass::kCustom);
  EXPECT_EQ(screen->CustomPalette().front()->action->name, "Parametrized");
  // The graph's node keeps its one owner.
  EXPECT_EQ(Root().action->kind, nkSit);
}

TEST_F(Modeler, SubActionsTakeNodesWithAMoveStepTimer) {
  ASSERT_TRUE(Place(nkGo2Point, Root()));
  screen->SelectTreeLink(&Root());
  EXPECT_FALSE(Panel(modeler::ptSubActions).hidden);
  Press(modeler::ptActions, Prototype(nkLookAround));
  screen->LayoutPanels();
  GraphPanel& sub = Panel(modeler::ptSubActions);
  ASSERT_TRUE(screen->DropAt(int(sub.innerL) + 5, int(sub.innerT) + 5));
  const auto& subs = static_cast<StandartActionContinuous&>(*Root().action).subActions;
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_FLOAT_EQ(subs.front()->period, 2.0f);
  EXPECT_EQ(subs.front()->masterActionType, 0);
  EXPECT_TRUE(subs.front()->action->subAction);
  // Taken out again, it loses the flag.
  Press(modeler::ptSubActions, *subs.front());
  ASSERT_NE(screen->Dragged(), nullptr);
  EXPECT_FALSE(screen->Dragged()->subAction);
  // Unlike a tree link, which stays behind empty, a sub-action's link leaves the list with its
  // node.
  EXPECT_TRUE(subs.empty());
}

TEST_F(Modeler, DoubleClicksOpenHandlerBodiesAndSubActionsAndTheUpButtonReturns) {
  auto handler = MakePaletteNode(nkEvent, aeEncounteredEnemy);
  handler->AttachHandlerBody(MakeNode(NodeClass::kStandart, nkLay));
  AppendLink(exec->globalHandlers, std::move(handler));
  ASSERT_TRUE(Place(nkGo2Point, Root()));
  auto& go = static_cast<StandartActionContinuous&>(*Root().action);
  AppendLink(go.subActions, MakeNode(NodeClass::kStandart, nkLookAround)).action->subAction = true;
  struct Case {
    const char* what;
    int panel;
    ActionLink* link;
    int rootKind;
  };
  const Case cases[] = {
      {"a global handler's body", modeler::ptGraphEvents, exec->globalHandlers.front().get(), nkLay},
      {"a sub-action", modeler::ptSubActions, go.subActions.front().get(), nkLookAround},
  };
  for (const Case& c : cases) {
    // The sub-actions panel belongs to the selected tree node, so the root is selected again at
    // the start of each round, once the level opened before is closed.
    screen->SelectTreeLink(&Root());
    const auto [x, y] = At(c.panel, *c.link);
    screen->DoubleClickAt(x, y);
    ASSERT_EQ(screen->LevelCount(), 2) << c.what;
    ASSERT_NE(screen->TreeList().front()->action, nullptr) << c.what;
    EXPECT_EQ(screen->TreeList().front()->action->kind, c.rootKind) << c.what;
    screen->LevelUp();
    EXPECT_EQ(screen->LevelCount(), 1) << c.what;
  }
  // Both bodies are back where they were.
  EXPECT_EQ(exec->globalHandlers.front()->action->Child()->kind, nkLay);
  ASSERT_EQ(go.subActions.size(), 1u);
  EXPECT_EQ(go.subActions.front()->action->kind, nkLookAround);
  EXPECT_TRUE(go.subActions.front()->action->subAction);
}

TEST_F(Modeler, AGlobalHandlerDraggedOutLeavesTheListAndComesBackAtItsFront) {
  for (int type : {aeEncounteredEnemy, aeNoAmmo}) AppendLink(exec->globalHandlers, MakePaletteNode(nkEvent, type));
  ActionLink& second = *exec->globalHandlers[1];
  // Saved before the press: taking the handler out removes its link from the list, and second must
  // not be used after that.
  const int id = second.action->auid;
  Press(modeler::ptGraphEvents, second);
  ASSERT_NE(screen->Dragged(), nullptr);
  EXPECT_EQ(screen->Dragged()->auid, id);
  ASSERT_EQ(exec->globalHandlers.size(), 1u);
  EXPECT_TRUE(Drop(modeler::ptGraphEvents, *exec->globalHandlers.front()));
  ASSERT_EQ(exec->globalHandlers.size(), 2u);
  EXPECT_EQ(exec->globalHandlers.front()->action->auid, id);
}

}  // namespace

namespace {

// A release on one of the dialog's controls, then the screen's next frame
// (where OK and Cancel take effect).
void Release(ActionModelerScreen& screen, Control* c) {
  ASSERT_NE(c, nullptr);
  c->m_OnRelease(c);
  // The button's callback only leaves a request. Carrying it out here, after the callback has
  // returned, means that the dialog is not destroyed while one of its own buttons is still running
  // code.
  screen.TakeDialogRequest();
}

TEST_F(Modeler, TheDialogEditsACopyThatOnlyOkWritesBack) {
  struct Case {
    const char* what;
    // A function and not a node, because each row runs twice, first with Cancel and then with OK,
    // and needs a fresh node both times.
    std::unique_ptr<StandartAction> (*make)();
    void (*edit)(modeler::ActionParamDialog&);
    // Must be false for the fresh node, as it is asked once before OK. Each edit therefore picks
    // values that differ from the defaults.
    bool (*changed)(const SAData&);
  };
  const Case cases[] = {
      {"Go2Point's till-defeated toggle", [] { return MakePaletteNode(nkGo2Point); },
       [](modeler::ActionParamDialog& d) {
         ASSERT_NE(d.TillDefeated(), nullptr);
         EXPECT_FALSE(d.TillDefeated()->IsHidden());
         EXPECT_EQ(d.TillDefeated()->m_On, 1);  // a walk is kept till defeated unless told
         d.TillDefeated()->m_OnRelease(d.TillDefeated());
       },
       [](const SAData& s) { return static_cast<const SAGoData&>(s).tillDefeated == 0; }},
      {"Fire to monster's till-defeated toggle", [] { return MakePaletteNode(nkParametrized, patFireToMonster); },
       [](modeler::ActionParamDialog& d) {
         ASSERT_NE(d.TillDefeated(), nullptr);
         EXPECT_FALSE(d.TillDefeated()->IsHidden());
         EXPECT_EQ(d.TillDefeated()->m_On, 0);
         d.TillDefeated()->m_OnRelease(d.TillDefeated());
       },
       [](const SAData& s) { return static_cast<const SAFireData&>(s).tillDefeated; }},
      {"the enemy choice's distance and role", [] { return MakePaletteNode(nkChooseEnemy); },
       [](modeler::ActionParamDialog& d) {
         ASSERT_TRUE(d.DistanceTrack() && d.RoleTrack());
         // 2.7 has to give distance 2: the track's position is cut off, not rounded to 3.
         d.DistanceTrack()->m_Pos = 2.7f;
         d.DistanceTrack()->m_OnRelease(d.DistanceTrack());
         d.RoleTrack()->m_Pos = 1;
         d.RoleTrack()->m_OnRelease(d.RoleTrack());
       },
       [](const SAData& s) {
         const auto& g = static_cast<const SAGetEnemyData&>(s);
         return g.neededDist == 2 && g.neededRole == 1;
       }},
      {"a look-around's time and range", [] { return MakePaletteNode(nkLookAround); },
       [](modeler::ActionParamDialog& d) {
         ASSERT_TRUE(d.TimeBox() && d.RangeTrack());
         d.TimeBox()->SetText("2.5");
         d.RangeTrack()->m_Pos = 3.0f;
         d.RangeTrack()->m_OnRelease(d.RangeTrack());
       },
       [](const SAData& s) {
         const auto& l = static_cast<const SALookAroundData&>(s);
         return l.time == 2.5f && l.range == 3.0f;
       }},
  };
  for (const Case& c : cases) {
    for (const bool ok : {false, true}) {
      ActionLink& at = *exec->root.front();
      at.action = c.make();
      ASSERT_NE(at.action->sa, nullptr) << c.what;
      ASSERT_TRUE(screen->OpenDialog(*at.action)) << c.what;
      c.edit(*screen->Dialog());
      EXPECT_FALSE(c.changed(*at.action->sa)) << c.what << ": the node changed before OK";
      Release(*screen, ok ? screen->Dialog()->OkButton() : screen->Dialog()->CancelButton());
      EXPECT_EQ(screen->Dialog(), nullptr) << c.what;
      EXPECT_EQ(c.changed(*at.action->sa), ok) << c.what << (ok ? ": OK" : ": Cancel");
    }
  }
}

TEST_F(Modeler, ATimeThatIsNoNumberAboveZeroKeepsTheDialogOpen) {
  ActionLink& at = *exec->root.front();
  at.action = MakePaletteNode(nkLookAround);
  ASSERT_TRUE(screen->OpenDialog(*at.action));
  for (const char* bad : {"0", "-3", "abc", "", "2x", "nan"}) {
    screen->Dialog()->TimeBox()->SetText(bad);
    Release(*screen, screen->Dialog()->OkButton());
    ASSERT_NE(screen->Dialog(), nullptr) << "\"" << bad << "\" closed the dialog";
    const std::vector<std::string> said = TakeGraphMessages();
    EXPECT_NE(std::find(said.begin(), said.end(), "Wrong number. Try to enter again"), said.end()) << bad;
  }
  EXPECT_EQ(static_cast<SALookAroundData&>(*at.action->sa).time, 4.0f);
  screen->Dialog()->TimeBox()->SetText("2.5");
  Release(*screen, screen->Dialog()->OkButton());
  ASSERT_EQ(screen->Dialog(), nullptr);
  // Shown whole the next time.
  ASSERT_TRUE(screen->OpenDialog(*at.action));
  EXPECT_STREQ(screen->Dialog()->TimeBox()->Text(), "2");
  // The box shows 2 for a stored 2.5, but the dialog's copy keeps the full value, so opening alone
  // does not shorten it. The clone is a temporary that lives to the end of this statement, long
  // enough to read its time.
  EXPECT_EQ(static_cast<SALookAroundData&>(*screen->Dialog()->Copy().Clone()).time, 2.5f);
}

// Globals because the question is asked through a plain function pointer that carries no data of
// its own.
bool g_answer = false;
int g_asked = 0;
bool Answer(const char*) {
  ++g_asked;
  return g_answer;
}

TEST_F(Modeler, AnotherNodesDialogAsksWhetherToApplyTheOpenOne) {
  modeler::SetApplyQuestion(Answer);
  ASSERT_TRUE(Place(nkGo2Point, Root()));
  ASSERT_TRUE(Place(nkGo2Point, *Root().action->next.front()));
  StandartAction* first = Root().action.get();
  StandartAction* second = Root().action->next.front()->action.get();
  for (const bool yes : {false, true}) {
    g_answer = yes;
    g_asked = 0;
    ASSERT_TRUE(screen->OpenDialog(*first));
    screen->Dialog()->TillDefeated()->m_OnRelease(screen->Dialog()->TillDefeated());  // on to off
    // The edit has to survive this second opening: with the answer yes, the value 0 expected below
    // comes from the toggle made before it.
    ASSERT_TRUE(screen->OpenDialog(*first));                                          // the same node: nothing asked
    EXPECT_EQ(g_asked, 0);
    ASSERT_TRUE(screen->OpenDialog(*second));
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(screen->Dialog()->Node(), second);
    EXPECT_EQ(static_cast<SAGoData&>(*first->sa).tillDefeated, yes ? 0 : 1) << (yes ? "Yes" : "No");
    Release(*screen, screen->Dialog()->CancelButton());
    // Back to 1, or the toggle in the next round would turn the flag on instead of off.
    static_cast<SAGoData&>(*first->sa).tillDefeated = 1;
  }
  // The setting outlives the fixture; left in place, Answer would be asked in later tests as well.
  modeler::SetApplyQuestion(nullptr);
}

TEST_F(Modeler, WhileTheDialogIsOpenOnlyParametersAreOfferedAndNothingIsDragged) {
  ASSERT_TRUE(Place(nkLookAround, Root()));
  ASSERT_TRUE(Place(nkSit, *Root().action->next.front()));
  ASSERT_TRUE(screen->OpenDialog(*Root().action));
  EXPECT_EQ(screen->CommandsFor(Panel(modeler::ptTree), Root()), std::vector<int>{25});
  // A link without a node, standing outside the tree: there is nothing to set parameters for, so
  // even 25 is missing.
  ActionLink empty;
  EXPECT_TRUE(screen->CommandsFor(Panel(modeler::ptTree), empty).empty());
  Press(modeler::ptTree, *Root().action->next.front());
  EXPECT_EQ(screen->Dragged(), nullptr) << "a node was taken while the dialog is open";
  ASSERT_NE(Root().action->next.front()->action, nullptr);
  EXPECT_EQ(Panel(modeler::ptTree).selected, Root().action->next.front().get()) << "the press no longer selects";
  Press(modeler::ptActions, Prototype(nkSit));
  EXPECT_EQ(screen->Dragged(), nullptr);
  // Every key is the dialog's: B does not leave the screen.
  EXPECT_TRUE(screen->OnKey(InputCode('B')));
}

}  // namespace

namespace {

TEST_F(Modeler, ANodeForetellsWhereAndHowItLeavesTheActor) {
  // The actor's place and pose differ from the (7, 0, 7) and 1 handed in below. Rows that move
  // nothing must give back what was handed in, which shows that the prediction starts from its
  // arguments and not from the actor.
  soldier->m_Position = Vec3(1, 0, 1);
  soldier->CurrentPose = 2;
  auto walked = MakePaletteNode(nkGo2Point);
  {
    auto& go = static_cast<SAGoData&>(*walked->sa);
    for (const Vec3& p : {Vec3(2, 0, 1), Vec3(5, 0, 4)}) {
      QueuedAction* step = NewQueuedAction(ActionKind::akStep);
      step->Destination = p;
      go.recorded.Append(step);
    }
  }
  struct Case {
    const char* what;
    std::unique_ptr<StandartAction> node;
    Vec3 position;
    // As the rows show, 0 is lying, 1 sitting and 2 standing.
    int pose;
  };
  Case cases[] = {
      {"a walk ends at its last step", std::move(walked), Vec3(5, 0, 4), 2},
      {"an empty walk moves nothing", MakePaletteNode(nkGo2Point), Vec3(7, 0, 7), 1},
      {"Lay", MakeNode(NodeClass::kStandart, nkLay), Vec3(7, 0, 7), 0},
      {"Sit", MakeNode(NodeClass::kStandart, nkSit), Vec3(7, 0, 7), 1},
      {"Stand", MakeNode(NodeClass::kStandart, nkStand), Vec3(7, 0, 7), 2},
      {"Look around", MakePaletteNode(nkLookAround), Vec3(7, 0, 7), 1},
  };
  // A queue of the actor's own, to show that the prediction leaves the same pointer in place. Its
  // step at (-9, 0, -9) lies far from each expected position, so it would be noticed if it were
  // mixed in.
  QueuedAction* own = NewQueuedAction(ActionKind::akStep);
  own->Destination = Vec3(-9, 0, -9);
  soldier->m_Queue.Actions = own;
  for (Case& c : cases) {
    // In and out: the start values on entry, the prediction afterwards, so they are set anew for
    // each row.
    Vec3 at(7, 0, 7);
    int pose = 1;
    modeler::PredictEndState(*c.node, *soldier, at, pose);
    EXPECT_EQ(at, c.position) << c.what;
    EXPECT_EQ(pose, c.pose) << c.what;
    EXPECT_EQ(soldier->m_Queue.Actions, own) << c.what << ": the actor's queue was not given back";
  }
  FreeActionList(&soldier->m_Queue.Actions);
}

}  // namespace

namespace {

// The screen pixel of a table cell (the first found scanning the table).
bool CellPixel(const TableList& t, int row, int column, int* x, int* y) {
  // Trying each pixel of the 800 by 600 screen spares the test any knowledge of the table's
  // layout. x and y are written only when the cell is found; with false they keep their values.
  for (int py = 0; py < 600; ++py)
    for (int px = 0; px < 800; ++px)
      if (t.HitRow(px, py) == row && t.HitColumn(px, py) == column) {
        *x = px;
        *y = py;
        return true;
      }
  return false;
}

TEST_F(Modeler, TheFireTablesCellGivesTheAimKindAndFireMode) {
  render.Define("bmp\\HUD\\MMFireType.sqb", 120, 56);
  ActionLink& at = *exec->root.front();
  at.action = MakePaletteNode(nkParametrized, patFireToMonster);
  ASSERT_TRUE(screen->OpenDialog(*at.action));
  modeler::ActionParamDialog& d = *screen->Dialog();
  ASSERT_NE(d.FireTable(), nullptr);
  // A reference into the dialog, so each click shows through it at once. It is good only until OK
  // closes the dialog; after that the node itself is read.
  const auto& copy = static_cast<const SAFireData&>(d.Copy());
  // The node's own pair is the marked cell.
  EXPECT_EQ(d.FireTable()->CellText(1 + copy.burstType, copy.aimingType - 1), "X");
  struct Case {
    // Rows are aim kinds counted from 1, and columns are fire modes after one leading column: row
    // 2, column 3 gives aim 2 + 1 = 3 and burst 3 - 1 = 2. CellText takes the column first, then
    // the row.
    int row, column;
    int aim, burst;
  };
  const Case cases[] = {{0, 1, 1, 0}, {1, 0, 2, 0}, {2, 3, 3, 2}, {3, 4, 4, 3}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    ASSERT_TRUE(CellPixel(*d.FireTable(), c.row, c.column, &x, &y)) << c.row << " " << c.column;
    d.ClickFireTable(x, y);
    EXPECT_EQ(copy.aimingType, c.aim) << c.row << " " << c.column;
    EXPECT_EQ(copy.burstType, c.burst) << c.row << " " << c.column;
    EXPECT_EQ(d.FireTable()->CellText(1 + c.burst, c.row), "X");
  }
  // Outside the table nothing changes.
  d.ClickFireTable(799, 599);
  EXPECT_EQ(copy.aimingType, 4);
  Release(*screen, d.OkButton());
  EXPECT_EQ(static_cast<SAFireData&>(*at.action->sa).aimingType, 4);
  EXPECT_EQ(static_cast<SAFireData&>(*at.action->sa).burstType, 3);
}

}  // namespace
