/*
 * Runs the screen on which a monster's behaviour graph is edited with the mouse: nodes are cloned
 * from palettes, carried on the cursor and dropped into the tree, the side panels or the list of
 * global handlers. A press on a frame reaches PressAt, which may move a node into dragged_;
 * EndModelerDrag passes the release to DropAt, whose true result means the cursor is empty. A
 * nested body is edited by moving it out of its owner into body_ (TakeBody) and later back
 * (WriteBackBody), while levels_ records the path to it. One body at most is out at a time, so it
 * has to go back before another level opens, the graph is exported or the actor changes. The side
 * panels point into the selected tree node and are refreshed when the selection or that node's
 * structure changes.
 */
#include "ai/modeler/ActionModelerScreen.h"

#include <algorithm>
#include <memory>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "ai/modeler/ParamDemo.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"

namespace modeler {

using graph::ActionLink;
using graph::LinkList;
using graph::StandartAction;

namespace {

// Lets the plain callback functions below reach the screen. The constructor sets it and the
// destructor clears it if it still names that screen, so each callback tests it for null.
ActionModelerScreen* gModeler = nullptr;

// Design rectangles of the 800 x 600 space.
struct DesignRect {
  int x, y, w, h;
};
constexpr DesignRect kTreeFrame{170, 0, 440, 380};
constexpr DesignRect kActorsFrame{0, 0, 126, 600};
// Shared by the three palette panels. SelectTab leaves one of them unhidden, so they don't cover
// each other.
constexpr DesignRect kPaletteFrame{647, 0, 128, 400};
// Shared by the sub-action and chain panels; when RefreshSidePanels shows one it hides the other.
constexpr DesignRect kBottomFrame{640, 400, 130, 200};
constexpr DesignRect kGraphEventsFrame{200, 420, 400, 128};
constexpr int kInset = 10;
constexpr float kWheelStep = 40.0f;

// Makes an invisible control that only marks an area. Design units are scaled per axis and cut to
// whole pixels: at a horizontal scale of 1.28 the tree frame's x of 170 becomes 217 and its width
// of 440 becomes 563. Sizes are kept at 1 or more, so a tiny scale can't give an empty area. The
// caller must put the returned control in a list that frees it.
Control* AreaControl(const DesignRect& r) {
  auto* c = new Control();
  c->m_X = c->m_HomeX = int(float(r.x) * UiScaleX());
  c->m_Y = c->m_HomeY = int(float(r.y) * UiScaleY());
  c->m_Width = std::max(1, int(float(r.w) * UiScaleX()));
  c->m_Height = std::max(1, int(float(r.h) * UiScaleY()));
  return c;
}

Control* ModelerButton(int x, int y, const char* normal, const char* pressed) {
  return new Control(int(float(x) * UiScaleX()), int(float(y) * UiScaleY()), normal, pressed, nullptr);
}

Scroller* VerticalBar(int x, int y, int length, const char* track) {
  auto* s = new Scroller(int(float(x) * UiScaleX()), int(float(y) * UiScaleY()), track, nullptr);
  s->m_Vertical = 1;
  // The design length is a fallback for a bar that got no height of its own from construction; the
  // same goes for the width of 14 units.
  if (s->m_Height <= 0) s->m_Height = int(float(length) * UiScaleY());
  if (s->m_Width <= 0) s->m_Width = int(14 * UiScaleX());
  s->m_Thumb = UiRender().LoadBmpTexture("Shop\\ShScroller.sqb", "HUD\\");
  s->m_GrabbedThumb = UiRender().LoadBmpTexture("Shop\\ShScroller_Pressed.sqb", "HUD\\");
  s->CreateArrows("Shop\\ShScrollUp.sqb", "Shop\\ShScrollUp_Pressed.sqb", "Shop\\ShScrollDown.sqb",
                  "Shop\\ShScrollDown_Pressed.sqb");
  // Comes after the size fallbacks, thumb pictures and arrows are set, since the layout is worked
  // out from what the bar holds by then.
  s->UpdateLayout();
  return s;
}

Scroller* HorizontalBar(int x, int y, int length) {
  auto* s = new Scroller(int(float(x) * UiScaleX()), int(float(y) * UiScaleY()), "HScrContainer.sqb", nullptr);
  if (s->m_Width <= 0) s->m_Width = int(float(length) * UiScaleX());
  if (s->m_Height <= 0) s->m_Height = int(14 * UiScaleY());
  s->m_Thumb = UiRender().LoadBmpTexture("HScroller.sqb", "HUD\\");
  s->m_GrabbedThumb = UiRender().LoadBmpTexture("HScroller_Pressed.sqb", "HUD\\");
  s->CreateArrows("HScrollLeft.sqb", "HScrollLeft_Pressed.sqb", "HScrollRight.sqb", "HScrollRight_Pressed.sqb");
  s->UpdateLayout();
  return s;
}

// The cursor position, not the control, decides what was pressed: PressAt looks up the panel
// itself, so one callback serves all the frames.
void FramePressed(Control* c) {
  if (gModeler) gModeler->PressAt(UiController().CursorX(), UiController().CursorY());
  (void)c;
}

// Makes the released bar's panel the one the mouse wheel scrolls. The cast relies on BuildControls
// storing a GraphPanel in m_Owner of each bar it gives this callback.
void ScrollerReleased(Control* c) {
  Scroller::Release(c);
  if (gModeler && c && c->m_Owner) gModeler->SetCurrentPanel(static_cast<GraphPanel*>(c->m_Owner)->type);
}

void UpReleased(Control* c) {
  Control::DefaultRelease(c);
  if (gModeler) gModeler->LevelUp();
}

void TabReleased(Control* c) {
  Control::DefaultRelease(c);
  if (!gModeler || !c) return;
  // BuildControls stored the tab's index, 0 to 2, in this flag.
  gModeler->SelectTab(c->m_UserFlags[0]);
}

// The events palette, top to bottom.
constexpr int kPaletteEvents[] = {graph::aeSound,           graph::aeGrenadeFly,       graph::aeGrenadeDown,
                                  graph::aeWillBeHit,       graph::aeLightNormal,      graph::aeTooLight,
                                  graph::aeLookAtSomeEnemy, graph::aeEncounteredEnemy, graph::aeNoAmmo};

// True when the parent is a node that takes results and agrees to take this one. A null parent, or
// one of another class, gives false, so callers need no test of their own.
bool Accepts(const StandartAction* parent, const StandartAction& node) {
  const auto* p = parent ? dynamic_cast<const graph::ParametrizedAction*>(parent) : nullptr;
  return p && p->CanAccept(node);
}

// The link of the list that holds the node, depth first through successors
// and handler bodies (the tree's own walk).
ActionLink* FindTreeLink(LinkList& list, const ActionLink& target, StandartAction* parent, StandartAction** owner,
                         LinkList** holder) {
  for (auto& l : list) {
    // Links are compared by address, so two links with equal contents are still told apart. For a
    // link in the outermost list the owner comes out null while the holder is set; on a miss
    // neither output is written.
    if (l.get() == &target) {
      *owner = parent;
      *holder = &list;
      return l.get();
    }
    StandartAction* shown = l->action.get();
    // A handler's successors in the tree are those of its body. The owner reported for a link
    // under it is therefore the body node, not the handler, and the body itself has no link to be
    // found by.
    if (IsHandlerLink(*l)) shown = l->action->Child();
    if (!shown) continue;
    if (ActionLink* hit = FindTreeLink(shown->next, target, shown, owner, holder)) return hit;
  }
  return nullptr;
}

}  // namespace

ActionModelerScreen* TheModelerScreen() { return gModeler; }

namespace {
std::unique_ptr<Window> CreateActionModelerScreen() { return std::make_unique<ActionModelerScreen>(); }
}  // namespace

void RegisterActionModelerScreen() {
  ScreenManager::RegisterScreen(ScreenId::ActionModeler, &CreateActionModelerScreen);
}

// The panels and tabs have to exist before the palettes are attached, a tab is selected or an
// actor is opened, since those steps look them up. EditActor comes last; its WriteBackBody does
// nothing here because levels_ is still empty.
ActionModelerScreen::ActionModelerScreen() {
  m_ScreenNumber = ScreenId::ActionModeler;
  gModeler = this;
  SetModelerLink(this);
  ReloadPictures();
  BuildControls();
  FillPalettes();
  GetUiHooks().RequestSystemPause(true);
  paused_ = true;
  SelectTab(0);
  ReloadCustomActions();
  EditActor(MainSelected());
}

ActionModelerScreen::~ActionModelerScreen() {
  dialog_.reset();  // its controls leave the list before the window frees it
  // While a level is open its body belongs to this screen and not to the graph. Without this step
  // the body would be freed with body_, and the actor would lose that part of its behaviour.
  WriteBackBody();
  if (dragged_) LogMessage(3, "Action modeler: the node on the cursor is dropped with the screen");
  if (paused_) GetUiHooks().RequestSystemPause(false);
  // The link and the global pointer are cleared only if they still name this screen, so a newer
  // screen that has registered itself keeps its own.
  if (TheModelerLink() == this) SetModelerLink(nullptr);
  if (gModeler == this) gModeler = nullptr;
}

void ActionModelerScreen::BuildControls() {
  UiRenderer& r = UiRender();
  background_ = r.LoadBmpTexture("ActionModeler.sqb", "HUD\\");
  struct FrameSpec {
    int type;
    DesignRect rect;
    const char* picture;
    int stepX, stepY;
  };
  // Each entry gives the panel type, its frame in design units, the picture behind it and the
  // steps between items along x and y. A zero step means the panel runs along the other axis; the
  // tree uses both.
  const FrameSpec frames[] = {
      {ptTree, kTreeFrame, "ActionTree.sqb", kTreeGap, kTreeStep},
      {ptActors, kActorsFrame, "MonstersFrame.sqb", 0, 50},
      {ptActions, kPaletteFrame, "ActionSource.sqb", 0, 50},
      {ptSubActions, kBottomFrame, "ContinuousContent.sqb", 0, 50},
      {ptEvents, kPaletteFrame, "EventSource.sqb", 0, 50},
      {ptCustom, kPaletteFrame, "ActionSource.sqb", 0, 50},
      {ptGraphEvents, kGraphEventsFrame, "Events.sqb", kGraphEventsStep, 0},
      {ptChain, kBottomFrame, "ContinuousContent.sqb", 0, 50},
  };
  for (const FrameSpec& f : frames) {
    // Every panel gets a frame control of its own, even where the rectangles are equal. Draw and
    // MenuCommands can therefore tell panels apart by the frame's address.
    Control* frame = AreaControl(f.rect);
    frame->m_OnPress = FramePressed;
    Scroller* v = nullptr;
    Scroller* h = nullptr;
    switch (f.type) {
      case ptTree:
        v = VerticalBar(582, 42, 330, "Shop\\ShScrContainer.sqb");
        h = HorizontalBar(250, 384, 330);
        break;
      case ptActions:
      case ptEvents:
      case ptCustom:
        v = VerticalBar(775, 42, 350, "Shop\\ShScrContainer.sqb");
        break;
      case ptSubActions:
      case ptChain:
        v = VerticalBar(770, 415, 170, "ShortScrContainer.sqb");
        break;
      case ptGraphEvents:
        h = HorizontalBar(270, 548, 300);
        break;
      default:
        break;
    }
    auto panel = std::make_unique<GraphPanel>(f.type, frame, v, h, int(float(f.stepX) * UiScaleX()),
                                              int(float(f.stepY) * UiScaleY()));
    AppendControl(m_Controls, frame, true);
    for (Scroller* s : {v, h}) {
      if (!s) continue;
      // The panel lives on the heap, so this pointer stays good when the unique_ptr moves into
      // panels_ and when that vector grows.
      s->m_Owner = panel.get();
      s->m_OnRelease = ScrollerReleased;
      AppendControl(m_Controls, s, true);
    }
    panel->Attach(int(kInset * UiScaleX()), int(kInset * UiScaleY()));
    // The picture is kept beside the frame and not in it, so Draw can leave it out while the panel
    // is hidden.
    framePictures_.emplace_back(frame, r.LoadBmpTexture(f.picture, "HUD\\"));
    panels_.push_back(std::move(panel));
  }
  upButton_ = ModelerButton(128, 0, "UpButton.bmp", "UpButton_Pressed.bmp");
  upButton_->m_OnPress = Control::DefaultPress;
  upButton_->m_OnRelease = UpReleased;
  // Shown only while a nested level is open; OpenLevel, LevelUp and RestoreLevels set it from the
  // depth of levels_.
  upButton_->Hide();
  AppendControl(m_Controls, upButton_, true);
  const char* const tabPictures[3][2] = {
      {"ActionModeler\\Actions.bmp", "ActionModeler\\Actions_Pressed.bmp"},
      {"ActionModeler\\Events.bmp", "ActionModeler\\Events_Pressed.bmp"},
      {"ActionModeler\\CustomActions.bmp", "ActionModeler\\CustomActions_Pressed.bmp"},
  };
  for (int i = 0; i < 3; ++i) {
    tabs_[i] = ModelerButton(613, 95 * i, tabPictures[i][0], tabPictures[i][1]);
    // A tab left without a width by its pictures gets 34 by 95 design units. The height matches
    // the step of 95 between tabs, which puts them at y 0, 95 and 190 with no gap.
    if (tabs_[i]->m_Width <= 0) tabs_[i]->m_Width = int(34 * UiScaleX()), tabs_[i]->m_Height = int(95 * UiScaleY());
    tabs_[i]->m_Toggle = 1;
    tabs_[i]->m_UserFlags[0] = std::uint8_t(i);
    tabs_[i]->m_OnPress = Control::DefaultPress;
    tabs_[i]->m_OnRelease = TabReleased;
    AppendControl(m_Controls, tabs_[i], true);
  }
}

// Fills the palettes with template nodes that stay here for the screen's lifetime: PressAt puts a
// clone on the cursor, so taking a node doesn't use it up. The order of the calls is the order
// shown.
void ActionModelerScreen::FillPalettes() {
  using graph::MakeNode;
  using graph::MakePaletteNode;
  using graph::NodeClass;
  auto add = [](LinkList& list, std::unique_ptr<StandartAction> n) { graph::AppendLink(list, std::move(n)); };
  add(actionsPalette_, MakePaletteNode(graph::nkLookAround));
  add(actionsPalette_, MakePaletteNode(graph::nkTakeDropGrenade));
  add(actionsPalette_, MakePaletteNode(graph::nkSkip));
  add(actionsPalette_, MakePaletteNode(graph::nkFollowPlayer));
  add(actionsPalette_, MakePaletteNode(graph::nkParametrized, graph::patGetDistToEnemy));
  add(actionsPalette_, MakePaletteNode(graph::nkParametrized, graph::patGetRoleOfEnemy));
  add(actionsPalette_, MakePaletteNode(graph::nkParametrized, graph::patFireToMonster));
  add(actionsPalette_, MakePaletteNode(graph::nkChooseEnemy));
  add(actionsPalette_, MakePaletteNode(graph::nkGetLastViewedEnemy));
  // StepTurn and Go2Point carry sub-actions.
  add(actionsPalette_, MakeNode(NodeClass::kContinuous, graph::nkStepTurn));
  add(actionsPalette_, MakePaletteNode(graph::nkGo2Point));
  add(actionsPalette_, MakePaletteNode(graph::nkFire));
  add(actionsPalette_, MakePaletteNode(graph::nkReloadAmmo));
  add(actionsPalette_, MakePaletteNode(graph::nkControl, graph::ctSwitch));
  add(actionsPalette_, MakePaletteNode(graph::nkControl, graph::ctIf));
  add(actionsPalette_, MakePaletteNode(graph::nkReplay));
  add(actionsPalette_, MakePaletteNode(graph::nkEndRecord));
  add(actionsPalette_, MakePaletteNode(graph::nkStartRecord));
  add(actionsPalette_, MakePaletteNode(graph::nkLay));
  add(actionsPalette_, MakePaletteNode(graph::nkStand));
  add(actionsPalette_, MakePaletteNode(graph::nkSit));
  for (int type : kPaletteEvents) add(eventsPalette_, MakePaletteNode(graph::nkEvent, type));
  Panel(ptActions).list = &actionsPalette_;
  Panel(ptEvents).list = &eventsPalette_;
  // The custom list is still empty when first attached. ReloadCustomActions assigns into the same
  // object later, so this address stays right.
  Panel(ptCustom).list = &customPalette_;
  Panel(ptActors).list = &actors_;
}

// Rereads the saved custom actions. The assignment frees the old links, so a selection or a
// pending menu link that points into the old list must be dropped with it.
void ActionModelerScreen::ReloadCustomActions() {
  graph::GraphReadContext ctx;
  ctx.levelName = graph::LoadedLevelName();
  customPalette_ = graph::LoadCustomActions(ctx);
  Panel(ptCustom).selected = nullptr;
  if (menuPanel_ == ptCustom) menuLink_ = nullptr;
}

// Rebuilds the actor list from living actors of the local side. Its links carry just a GUMID and
// no node, so an actor that disappears later is found missing on lookup instead of leaving a bad
// pointer.
void ActionModelerScreen::FillActors() {
  actors_.clear();
  ZMonster* main = FindMonsterByGUMID(actor_, false);
  senses::ForEachActor([&](ZMonster* a) {
    if (!a->IsOnLocalSide() || a->IsDead()) return;
    graph::AppendLink(actors_).monster = a->GUMID;
  });
  // An edited actor of another side was passed over by the loop and is added at the end. One of
  // the local side is not added here, as it would then be listed twice.
  if (main && !main->IsOnLocalSide()) graph::AppendLink(actors_).monster = main->GUMID;
  Panel(ptActors).selected = nullptr;
}

ZMonster* ActionModelerScreen::EditedActor() const { return FindMonsterByGUMID(actor_, false); }

// Null both when the actor is gone and when it has no graph, so callers test one result for either
// case. Looked up afresh on each call, because the actor or its graph can be replaced while the
// screen is open.
ActionExecutor* ActionModelerScreen::EditedExecutor() const {
  ZMonster* a = EditedActor();
  return a ? a->m_Queue.ActionGraph : nullptr;
}

void ActionModelerScreen::EditActor(ZMonster* actor) {
  // Must run before actor_ changes: the owner of the open body is looked up in the graph of the
  // actor that actor_ names. After the change it would be sought in the wrong graph and the body
  // dropped.
  WriteBackBody();
  levels_.clear();
  body_.clear();
  actor_ = actor ? actor->GUMID : -1;
  // The base entry for the graph itself. SetReceiver, DropOnTree and TakeBody read levels_.back()
  // without a test, so levels_ must hold at least this one from here on.
  levels_.push_back(Level{});
  FillActors();
  ActionExecutor* e = EditedExecutor();
  GraphPanel& tree = Panel(ptTree);
  tree.list = e ? &e->root : nullptr;
  tree.selected = nullptr;
  Panel(ptGraphEvents).list = e ? &e->globalHandlers : nullptr;
  Panel(ptGraphEvents).selected = nullptr;
  upButton_->Hide();
  menuLink_ = nullptr;
  SelectTreeLink(nullptr);
  if (!e) LogMessage(3, "Action modeler: no actor with a behaviour graph to edit");
}

// The list the tree shows: the graph's root or the opened body. With no graph it is a shared empty
// list, which lets searches run without a null test; nothing may be added to that one.
LinkList& ActionModelerScreen::TreeList() {
  static LinkList none;
  GraphPanel& tree = Panel(ptTree);
  return tree.list ? *tree.list : none;
}

// ---- levels ----

StandartAction* ActionModelerScreen::ResolveOwner(const Level& level) const {
  // Finds the level's owner by its number rather than by a kept pointer, so an owner freed or
  // replaced in the meantime gives null. An owner inside another body can be found only once that
  // body is back in the graph.
  ActionExecutor* e = EditedExecutor();
  if (!e || level.owner == loRoot) return nullptr;
  return e->FindNodeByAUID(level.ownerAUID);
}

// Moves the open body back to its owner and empties body_, but leaves levels_ alone. The caller
// must then pop the level, call TakeBody to open it again or throw the levels away. The tree's
// selection may point at a link freed here, so it has to be reset as well; TakeBody does that.
void ActionModelerScreen::WriteBackBody() {
  if (levels_.size() < 2) return;
  const Level& top = levels_.back();
  // body_ has a single root link. Its node carries its successors with it, so moving that node
  // moves the whole body; an emptied root gives null.
  std::unique_ptr<StandartAction> body = body_.empty() ? nullptr : std::move(body_.front()->action);
  body_.clear();
  StandartAction* owner = ResolveOwner(top);
  if (!owner) {
    if (body) LogMessage(3, "Action modeler: the owner of the opened body is gone; the body is dropped");
    return;
  }
  switch (top.owner) {
    case loCustom:
      // The cast relies on OpenLevel, which accepts this kind of level only for nodes of the
      // custom class.
      static_cast<graph::ParametrizedAction*>(owner)->action = std::move(body);
      break;
    case loHandler:
      if (body) body->resultReceiver = nullptr;
      // TakeBody detached the handler's body, so nothing should come back here. If something does,
      // another body was attached meanwhile; the opened one wins and the other is freed after the
      // message.
      if (std::unique_ptr<StandartAction> old = owner->AttachHandlerBody(std::move(body)))
        LogMessage(3, "Action modeler: a handler body was replaced while it was open");
      break;
    case loSubAction: {
      auto* c = dynamic_cast<graph::StandartActionContinuous*>(owner);
      if (!c) break;
      // The list may have been changed since the level was opened, so the index is checked against
      // its present size before use.
      if (top.subIndex >= 0 && std::size_t(top.subIndex) < c->subActions.size()) {
        if (body) body->subAction = true;
        c->subActions[std::size_t(top.subIndex)]->action = std::move(body);
      }
      // Empty sub-actions leave the list.
      auto& subs = c->subActions;
      // Drops the entry whose node was dragged away or deleted while it was open. The rest keep
      // their order.
      subs.erase(std::remove_if(subs.begin(), subs.end(), [](const auto& l) { return !l->action; }), subs.end());
      break;
    }
    default:
      break;
  }
}

// The reverse of WriteBackBody: moves the body of the top level out of its owner and shows it in
// the tree. It is moved, not copied, so until it is written back the graph has a gap where the
// body was.
void ActionModelerScreen::TakeBody() {
  GraphPanel& tree = Panel(ptTree);
  tree.selected = nullptr;
  body_.clear();
  const Level& top = levels_.back();
  if (top.owner == loRoot) {
    ActionExecutor* e = EditedExecutor();
    tree.list = e ? &e->root : nullptr;
    return;
  }
  StandartAction* owner = ResolveOwner(top);
  // The root link is made even if the owner is gone or has no body. The tree then shows one empty
  // place on which a node can be dropped.
  ActionLink& root = graph::AppendLink(body_);
  tree.list = &body_;
  if (!owner) return;
  switch (top.owner) {
    case loCustom:
      root.action = std::move(static_cast<graph::ParametrizedAction*>(owner)->action);
      break;
    case loHandler:
      root.action = owner->DetachHandlerBody();
      break;
    case loSubAction: {
      auto* c = dynamic_cast<graph::StandartActionContinuous*>(owner);
      if (c && top.subIndex >= 0 && std::size_t(top.subIndex) < c->subActions.size())
        root.action = std::move(c->subActions[std::size_t(top.subIndex)]->action);
      break;
    }
    default:
      break;
  }
}

// Opens a node's body as a new level. A node of the wrong class is refused before anything is
// touched, so the level that was open stays as it was.
void ActionModelerScreen::OpenLevel(LevelOwner owner, StandartAction& node, int subIndex) {
  if (owner == loCustom && node.Class() != graph::NodeClass::kCustom) return;
  if (owner == loHandler && node.Class() != graph::NodeClass::kEvent) return;
  if (owner == loSubAction && !node.HasSubActions()) return;
  // The number is read before WriteBackBody, which can free the node along with a body whose owner
  // has gone.
  const int id = node.auid;
  // Puts the current body back first, since the new owner may sit inside it. With A open and B
  // opened from A's body, A must be whole again for TakeBody to find B in the graph.
  WriteBackBody();
  levels_.push_back(Level{owner, id, subIndex});
  TakeBody();
  upButton_->SetVisible(levels_.size() > 1);
  menuLink_ = nullptr;
  SelectTreeLink(nullptr);
}

// Closes the innermost level. With the graph, A and B open, B's body returns to B, which already
// sits in the body stored in A; then B is popped and A's body is taken out again. The order
// matters, because WriteBackBody works on the last entry.
void ActionModelerScreen::LevelUp() {
  if (levels_.size() < 2) return;
  WriteBackBody();
  levels_.pop_back();
  if (levels_.size() > 1) {
    TakeBody();
  } else {
    ActionExecutor* e = EditedExecutor();
    Panel(ptTree).list = e ? &e->root : nullptr;
    Panel(ptTree).selected = nullptr;
  }
  upButton_->SetVisible(levels_.size() > 1);
  menuLink_ = nullptr;
  SelectTreeLink(nullptr);
}

void ActionModelerScreen::CloseLevels() {
  while (levels_.size() > 1) LevelUp();
}

// Reopens a remembered path, as far as its owners still exist. All the bodies are in the graph
// while the owners are looked up, and only the innermost one found is taken out afterwards.
void ActionModelerScreen::RestoreLevels(const std::vector<Level>& levels, int lastPanel) {
  CloseLevels();
  // Entry 0 is the graph itself, which CloseLevels has left in place. If the path was the graph,
  // A, B and B is gone, the loop stops there and A is opened.
  for (std::size_t i = 1; i < levels.size(); ++i) {
    levels_.push_back(levels[i]);
    if (!ResolveOwner(levels_.back())) {
      levels_.pop_back();
      break;
    }
  }
  if (levels_.size() > 1) TakeBody();
  upButton_->SetVisible(levels_.size() > 1);
  lastPanel_ = lastPanel;
  SelectTreeLink(nullptr);
}

// Writes the whole graph to a file. An open body is returned for the time of the export, or the
// file would lack it, and is taken out again whether or not the export succeeded. False also when
// there is no graph.
bool ActionModelerScreen::ExportGraph(const std::string& path) {
  ActionExecutor* e = EditedExecutor();
  if (!e) return false;
  const bool opened = levels_.size() > 1;
  if (opened) WriteBackBody();
  graph::GraphWriteContext ctx;
  ctx.levelName = graph::LoadedLevelName();
  const bool ok = graph::ExportGraph(e->root, path, ctx);
  if (opened) TakeBody();
  return ok;
}

// ---- selection ----

StandartAction* ActionModelerScreen::SelectedTreeNode() const {
  const ActionLink* l = Panel(ptTree).selected;
  return l ? l->action.get() : nullptr;
}

void ActionModelerScreen::SelectTreeLink(ActionLink* link) {
  Panel(ptTree).selected = link;
  // Clearing the selection leaves lastPanel_ as it was. That value tells the N key which panel's
  // selection to use.
  if (link) lastPanel_ = ptTree;
  RefreshSidePanels();
}

// Chooses what the shared bottom frame shows for the selected node. The chain holds plain node
// pointers, so this must run again after a change to the node's chain, or the panel would point at
// moved or freed nodes.
void ActionModelerScreen::RefreshSidePanels() {
  GraphPanel& sub = Panel(ptSubActions);
  GraphPanel& chain = Panel(ptChain);
  StandartAction* node = SelectedTreeNode();
  if (!node) {
    sub.hidden = chain.hidden = true;
    return;
  }
  if (node->HasSubActions()) {
    // The panel points at the node's own list and not at a copy, so nodes added by
    // DropOnSubActions show up without another refresh. The cast relies on HasSubActions being
    // true just for this class.
    sub.list = &static_cast<graph::StandartActionContinuous*>(node)->subActions;
    sub.selected = nullptr;
    sub.hidden = false;
    chain.hidden = true;
    return;
  }
  const bool goTo = node->Class() == graph::NodeClass::kControl &&
                    static_cast<graph::ControlNode*>(node)->controlType == graph::ctGoto;
  if ((node->kind == graph::nkControl || node->kind == graph::nkParametrized) && !goTo) {
    chain.chain.clear();
    // Follows the first successor from the child on, skipping other branches. An empty link ends
    // the walk, as its node is null.
    for (StandartAction* c = node->Child(); c; c = c->next.empty() ? nullptr : c->next.front()->action.get())
      chain.chain.push_back(c);
    chain.hidden = false;
    sub.hidden = true;
    return;
  }
  if (node->kind == graph::nkGo2Point || node->kind == graph::nkStepTurn) return;
  sub.hidden = chain.hidden = true;
}

// Shows one palette and hides the other two, setting each tab's pressed state to match. Only
// vertical bars are handled, because BuildControls gives the palettes no horizontal one.
void ActionModelerScreen::SelectTab(int tab) {
  static constexpr int kPalettes[3] = {ptActions, ptEvents, ptCustom};
  for (int i = 0; i < 3; ++i) {
    tabs_[i]->m_On = i == tab ? 1 : 0;
    GraphPanel& p = Panel(kPalettes[i]);
    p.hidden = i != tab;
    if (p.vbar) p.vbar->SetVisible(i == tab);
  }
}

GraphPanel* ActionModelerScreen::PanelAt(int x, int y) {
  // The tree lies over nothing; the bottom panels share a frame, as do the palettes.
  for (int type : {ptTree, ptGraphEvents, ptSubActions, ptChain, ptActions, ptEvents, ptCustom, ptActors})
    if (Panel(type).Contains(x, y)) return &Panel(type);
  return nullptr;
}

// ---- structure ----

StandartAction* ActionModelerScreen::ParentOf(const ActionLink& link) const {
  // Null has two meanings here: the link is in the tree's outermost list, or it isn't in the tree
  // at all. ListHolding tells these apart, since its result is null only for the second.
  StandartAction* owner = nullptr;
  LinkList* holder = nullptr;
  auto& self = const_cast<ActionModelerScreen&>(*this);
  FindTreeLink(self.TreeList(), link, nullptr, &owner, &holder);
  return owner;
}

LinkList* ActionModelerScreen::ListHolding(const ActionLink& link) {
  StandartAction* owner = nullptr;
  LinkList* holder = nullptr;
  FindTreeLink(TreeList(), link, nullptr, &owner, &holder);
  return holder;
}

// Decides who gets the node's result after a drop. The preceding node comes first, if it accepts;
// at the head of an opened handler body the handler itself is asked, as it has no link in that
// tree; otherwise nobody gets it.
void ActionModelerScreen::SetReceiver(StandartAction& node, StandartAction* parent) {
  if (Accepts(parent, node)) {
    node.resultReceiver = parent;
  } else if (!parent && levels_.back().owner == loHandler) {
    // The root of a handler's body gives its result to the handler.
    StandartAction* handler = ResolveOwner(levels_.back());
    node.resultReceiver = Accepts(handler, node) ? handler : nullptr;
  } else {
    node.resultReceiver = nullptr;
  }
  // The number is a reference left from reading a file. It is cleared so that it can't name a
  // different receiver from the pointer just set.
  node.resultReceiverAUID = -1;
}

// Called before nodes are moved or freed, since a running graph may still be working with them. A
// graph in state 0 is left alone.
void ActionModelerScreen::StopEdited() {
  if (ActionExecutor* e = EditedExecutor(); e && e->state != 0) e->Stop();
}

// Takes ownership of the node and switches the cursor to carrying it. A null node changes nothing,
// so callers can pass on the result of a detach without a test.
void ActionModelerScreen::BeginDrag(std::unique_ptr<StandartAction> node) {
  if (!node) return;
  dragged_ = std::move(node);
  UiController().SetMode(cmGraphDrag, nullptr, false);
}

void ActionModelerScreen::PressAt(int x, int y) {
  if (dragged_) return;  // a refused drop: the next release drops again
  GraphPanel* panel = PanelAt(x, y);
  if (!panel) return;
  // Only the tree still selects while the dialog is open; nothing is dragged.
  if (dialog_ && panel->type != ptTree) return;
  currentPanel_ = panel->type;
  // The hit tests below depend on item positions, which scrolling or an edit may have changed
  // since the last frame.
  panel->Layout();
  switch (panel->type) {
    case ptTree: {
      // Tested before the nodes, so a click on the button folds the branch and doesn't start a
      // drag.
      if (ActionLink* b = panel->HitBranchButton(x, y)) {
        b->collapsed = !b->collapsed;
        SelectTreeLink(b);
        return;
      }
      ActionLink* l = panel->HitLink(x, y);
      if (!l) return;
      SelectTreeLink(l);
      // An empty place can be selected but has nothing to carry, and with the dialog open a press
      // does no more than select.
      if (!l->action || dialog_) return;
      StopEdited();
      std::unique_ptr<StandartAction> node;
      if (IsHandlerLink(*l)) {
        // The handler stays; its body is carried.
        node = l->action->DetachHandlerBody();
        if (!node) return;
      } else {
        // Only the node leaves; its link stays behind as an empty place to drop on. The successors
        // belong to the node and travel with it.
        node = std::move(l->action);
      }
      // The old receiver may be freed while the node is on the cursor, so the pointer must not be
      // kept. DropOnTree chooses a new one where the node lands.
      node->resultReceiver = nullptr;
      node->resultReceiverAUID = -1;
      node->subAction = false;
      RefreshSidePanels();
      BeginDrag(std::move(node));
      return;
    }
    case ptActions:
    case ptEvents:
    case ptCustom: {
      ActionLink* l = panel->HitLink(x, y);
      if (!l || !l->action) return;
      panel->selected = l;
      lastPanel_ = panel->type;
      // The clone is what gets dragged; the template remains in the palette.
      BeginDrag(graph::CloneNode(*l->action));
      return;
    }
    case ptGraphEvents: {
      ActionLink* l = panel->HitLink(x, y);
      ActionExecutor* e = EditedExecutor();
      if (!l || !l->action || !e) return;
      // The order of the next steps matters. An opened body finds its way back by its handler's
      // number, so the levels are closed while the handler is still in the list; erased first, the
      // body would have no owner and be dropped.
      StopEdited();
      // A handler's body may be open: back to the graph's root first.
      while (levels_.size() > 1) LevelUp();
      auto& list = e->globalHandlers;
      auto it = std::find_if(list.begin(), list.end(), [l](const auto& p) { return p.get() == l; });
      if (it == list.end()) return;
      std::unique_ptr<StandartAction> handler = std::move((*it)->action);
      list.erase(it);
      panel->selected = nullptr;
      if (menuPanel_ == ptGraphEvents) menuLink_ = nullptr;
      BeginDrag(std::move(handler));
      return;
    }
    case ptSubActions: {
      ActionLink* l = panel->HitLink(x, y);
      if (!l || !l->action || !panel->list) return;
      StopEdited();
      auto& list = *panel->list;
      auto it = std::find_if(list.begin(), list.end(), [l](const auto& p) { return p.get() == l; });
      if (it == list.end()) return;
      std::unique_ptr<StandartAction> node = std::move((*it)->action);
      // The link goes as well, unlike in the tree, because a sub-action list keeps no empty
      // places. The link's own settings, such as its period, are lost with it.
      list.erase(it);
      node->subAction = false;
      panel->selected = nullptr;
      if (menuPanel_ == ptSubActions) menuLink_ = nullptr;
      BeginDrag(std::move(node));
      return;
    }
    case ptChain: {
      StandartAction* hit = panel->HitChainNode(x, y);
      auto* owner = dynamic_cast<graph::ParametrizedAction*>(SelectedTreeNode());
      if (!hit || !owner) return;
      StopEdited();
      std::unique_ptr<StandartAction> node = owner->DetachAction(hit);
      // The chain still lists the detached node at this point, so it is rebuilt before the node
      // goes to the cursor.
      RefreshSidePanels();
      BeginDrag(std::move(node));
      return;
    }
    case ptActors: {
      ActionLink* l = panel->HitLink(x, y);
      ZMonster* a = l ? FindMonsterByGUMID(l->monster, false) : nullptr;
      if (!a) return;
      SelectOnly(a);
      // EditActor rebuilds the actor list and so frees the link that was hit; only the actor
      // pointer may be used from here on.
      EditActor(a);
      return;
    }
    default:
      return;
  }
}

// Drops the carried node on the tree link under the cursor. True means that the cursor is empty.
// Dropping on an occupied place swaps the nodes, so the result is false although the drop took
// place, and the old node is now carried.
bool ActionModelerScreen::DropOnTree(int x, int y) {
  GraphPanel& tree = Panel(ptTree);
  ActionLink* l = tree.HitLink(x, y);
  if (!l || dragged_->Class() == graph::NodeClass::kEvent) return false;
  StopEdited();
  StandartAction* parent = ParentOf(*l);
  const bool subLevel = levels_.back().owner == loSubAction;
  std::unique_ptr<StandartAction> pickedUp;
  // Ownership moves on in the branches below, but the node stays at the same address, so this
  // pointer remains usable after dragged_ has been emptied.
  StandartAction* placed = dragged_.get();
  if (!l->action) {
    l->action = std::move(dragged_);
  } else if (IsHandlerLink(*l)) {
    StandartAction* handler = l->action.get();
    // Dropping on a handler replaces its body and leaves the handler in place. The former body, if
    // there was one, goes to the cursor.
    pickedUp = handler->AttachHandlerBody(std::move(dragged_));
    placed->resultReceiver = Accepts(handler, *placed) ? handler : nullptr;
    placed->resultReceiverAUID = -1;
    if (subLevel) placed->subAction = true;
    dragged_ = std::move(pickedUp);
    if (dragged_) dragged_->resultReceiver = nullptr;
    tree.selected = l;
    RefreshSidePanels();
    return !dragged_;
  } else if (l->action->kind == graph::nkDummy && (placed->next.empty() || !placed->next.front()->action)) {
    // The Dummy gives way; its first successor follows the dropped node.
    std::unique_ptr<StandartAction> dummy = std::move(l->action);
    // With Dummy followed by A, dropping a lone B gives B followed by A, and the Dummy is freed.
    // If B already has a real first successor this branch isn't taken: the nodes are swapped and
    // the Dummy ends up on the cursor.
    if (!dummy->next.empty()) {
      if (placed->next.empty())
        placed->next.push_back(std::move(dummy->next.front()));
      else
        placed->next.front() = std::move(dummy->next.front());
    }
    l->action = std::move(dragged_);
  } else {
    // The replaced node takes its successors along to the cursor; the place is filled by the
    // dropped node and whatever follows that one.
    pickedUp = std::move(l->action);
    l->action = std::move(dragged_);
  }
  SetReceiver(*placed, parent);
  if (subLevel) placed->subAction = true;
  dragged_ = std::move(pickedUp);
  if (dragged_) {
    // The picked-up node no longer stands in the tree, so its link to a receiver and its
    // sub-action mark are removed, just as when it is dragged off by a press.
    dragged_->resultReceiver = nullptr;
    dragged_->subAction = false;
  }
  tree.selected = l;
  RefreshSidePanels();
  return !dragged_;
}

// Adds the carried node at the end of the selected node's sub-actions; where in the panel it was
// dropped makes no difference. Handlers and nodes of no kind are refused and stay on the cursor.
bool ActionModelerScreen::DropOnSubActions() {
  StandartAction* node = SelectedTreeNode();
  if (!node || !node->HasSubActions() || dragged_->kind == graph::nkNone || dragged_->kind == graph::nkEvent)
    return false;
  StopEdited();
  auto* c = static_cast<graph::StandartActionContinuous*>(node);
  dragged_->subAction = true;
  ActionLink& link = graph::AppendLink(c->subActions, std::move(dragged_));
  // Starting values for a new entry: a period of 2 with no time run yet, and processing switched
  // on.
  link.period = 2.0f;
  link.time = 0;
  link.processing = true;
  link.masterActionType = 0;  // move steps
  return true;
}

// The drop position is unused, because SetAction decides where the node goes. Whatever it hands
// back stays on the cursor, and the result is then false.
bool ActionModelerScreen::DropOnChain(int x, int y) {
  (void)x, (void)y;
  auto* owner = dynamic_cast<graph::ParametrizedAction*>(SelectedTreeNode());
  if (!owner || !owner->CanAccept(*dragged_)) return false;
  StopEdited();
  dragged_ = owner->SetAction(std::move(dragged_));
  if (dragged_) dragged_->resultReceiver = nullptr;
  RefreshSidePanels();
  return !dragged_;
}

// Ends a drag at the given point. False leaves the node on the cursor, which happens outside the
// panels and on a panel that doesn't take it. Handlers and other nodes have separate targets: a
// handler can go to the global handlers or be deleted on the events palette, other nodes go to the
// tree or side panels or are deleted on the other palettes.
bool ActionModelerScreen::DropAt(int x, int y) {
  if (!dragged_) return true;
  GraphPanel* panel = PanelAt(x, y);
  if (!panel) return false;
  const bool handler = dragged_->Class() == graph::NodeClass::kEvent;
  panel->Layout();
  switch (panel->type) {
    case ptTree:
      return DropOnTree(x, y);
    case ptActions:
    case ptCustom:
      if (handler) return false;
      dragged_.reset();  // dragged back: deleted
      return true;
    case ptEvents:
      if (!handler) return false;
      dragged_.reset();
      return true;
    case ptGraphEvents: {
      ActionExecutor* e = EditedExecutor();
      if (!handler || !e) return false;
      auto link = std::make_unique<ActionLink>();
      link->action = std::move(dragged_);
      // Read before the link is moved into the list; moving the unique_ptr doesn't change the
      // link's address.
      panel->selected = link.get();
      // A new handler goes to the front of the list, ahead of those already there.
      e->globalHandlers.insert(e->globalHandlers.begin(), std::move(link));
      return true;
    }
    case ptSubActions:
      return DropOnSubActions();
    case ptChain:
      return DropOnChain(x, y);
    default:
      return false;
  }
}

// Opens a handler's body or a sub-action as a new level; in the tree it selects the link and folds
// or unfolds it. Custom nodes are opened from the menu instead.
void ActionModelerScreen::DoubleClickAt(int x, int y) {
  GraphPanel* panel = PanelAt(x, y);
  if (!panel) return;
  panel->Layout();
  ActionLink* l = panel->HitLink(x, y);
  if (!l) return;
  if (panel->type == ptGraphEvents && l->action) {
    OpenLevel(loHandler, *l->action);
    return;
  }
  if (panel->type == ptSubActions && l->action && panel->list) {
    StandartAction* owner = SelectedTreeNode();
    auto& list = *panel->list;
    const auto it = std::find_if(list.begin(), list.end(), [l](const auto& p) { return p.get() == l; });
    // The level remembers the position in the list, not the link, so the position is worked out
    // from the link's address.
    if (owner && it != list.end()) OpenLevel(loSubAction, *owner, int(it - list.begin()));
    return;
  }
  if (panel->type != ptTree) return;
  SelectTreeLink(l);
  l->collapsed = !l->collapsed;
}

// ---- the menu ----

std::vector<int> ActionModelerScreen::CommandsFor(const GraphPanel& panel, ActionLink& link) {
  std::vector<int> out;
  StandartAction* node = link.action.get();
  const bool handler = IsHandlerLink(link);
  const bool withData =
      node && node->sa && (panel.type == ptTree || panel.type == ptSubActions || panel.type == ptChain);
  if (dialog_) {
    // While the dialog is open nothing that changes the structure is offered; the menu can just
    // move the dialog to another node.
    if (withData) out.push_back(mcParameters);
    return out;
  }
  switch (panel.type) {
    case ptTree: {
      const LinkList* succ = SuccessorsOf(link);
      // Inserting after a node and deleting it both work on a single successor, so a node with two
      // branches offers neither. An empty place has no node, makes this false and is left with
      // inserting before it.
      const bool oneOrNone = node && node->next.size() <= 1;
      if (!handler) out.push_back(mcDummyBefore);
      if (oneOrNone && !handler) out.push_back(mcDummyAfter);
      if (oneOrNone && !handler) out.push_back(mcDelete);
      if (link.collapsed)
        out.push_back(mcExpand);
      else if (succ && !succ->empty())
        out.push_back(mcCollapse);
      if (node && (node->Class() == graph::NodeClass::kCustom || handler)) out.push_back(mcOpen);
      // A handler is saved through its body, so one without a body has nothing to save.
      if (node && (!handler || node->Child())) out.push_back(mcSaveCustom);
      break;
    }
    case ptSubActions:
    case ptGraphEvents:
      if (node) out.push_back(mcOpen);
      break;
    default:
      break;
  }
  if (withData) out.push_back(mcParameters);
  return out;
}

// Collects the commands for the link under the cursor and remembers that link for RunMenuCommand.
// The old link is forgotten first, so an early return can't leave an earlier one to be acted on.
std::vector<int> ActionModelerScreen::MenuCommands(Control* over) {
  menuLink_ = nullptr;
  menuPanel_ = 0;
  if (!over || dragged_) return {};
  // The control under the cursor must itself be a panel's frame. A button or bar that lies over a
  // panel gives no menu.
  const bool ours = std::any_of(panels_.begin(), panels_.end(), [over](const auto& p) { return p->frame == over; });
  const int x = UiController().CursorX(), y = UiController().CursorY();
  GraphPanel* p = ours ? PanelAt(x, y) : nullptr;
  if (!p) return {};
  p->Layout();
  ActionLink* l = p->HitLink(x, y);
  if (!l) return {};
  std::vector<int> commands = CommandsFor(*p, *l);
  if (!commands.empty()) {
    menuLink_ = l;
    menuPanel_ = p->type;
  }
  return commands;
}

void ActionModelerScreen::RunMenuCommand(int command) {
  ActionLink* l = menuLink_;
  const int type = menuPanel_;
  // Cleared before the command runs, as commands such as deleting free the link. A second call
  // without a new menu then does nothing.
  menuLink_ = nullptr;
  if (!l || type < ptTree || type > ptChain) return;
  // The link must still be one the panel shows (an edit may have freed it).
  GraphPanel& panel = Panel(type);
  panel.Layout();
  const std::vector<int> offered = CommandsFor(panel, *l);
  // What a link offers can change while the menu is up: deleting, for example, is no longer
  // offered once the node has two successors or a dialog is open.
  if (std::find(offered.begin(), offered.end(), command) == offered.end()) return;
  RunCommand(command, panel, *l);
}

void ActionModelerScreen::RunCommand(int command, GraphPanel& panel, ActionLink& link) {
  StandartAction* node = link.action.get();
  switch (command) {
    case mcOpen:
      // In the tree only a custom node opens a level; for a handler there the command just selects
      // the link.
      if (panel.type == ptTree) {
        if (node && node->Class() == graph::NodeClass::kCustom)
          OpenLevel(loCustom, *node);
        else
          SelectTreeLink(&link);
      } else if (panel.type == ptGraphEvents && node) {
        OpenLevel(loHandler, *node);
      } else if (panel.type == ptSubActions && node && panel.list) {
        StandartAction* owner = SelectedTreeNode();
        auto& list = *panel.list;
        const auto it = std::find_if(list.begin(), list.end(), [&link](const auto& p) { return p.get() == &link; });
        if (owner && it != list.end()) OpenLevel(loSubAction, *owner, int(it - list.begin()));
      }
      return;
    case mcSaveCustom: {
      const StandartAction* saved = IsHandlerLink(link) && node ? node->Child() : node;
      if (!saved) return;
      graph::GraphWriteContext ctx;
      ctx.levelName = graph::LoadedLevelName();
      std::string why;
      // A failed save shows its reason and leaves the palette alone. After a success the palette
      // is read again so that the new action appears in it.
      if (!graph::SaveCustomAction(*saved, ctx, &why)) {
        ShowMessage(why);
        return;
      }
      ReloadCustomActions();
      return;
    }
    case mcDummyBefore:
      InsertDummyBefore(link);
      return;
    case mcDummyAfter:
      if (node) InsertDummyAfter(*node);
      return;
    case mcDelete:
      DeleteNode(link);
      return;
    case mcCollapse:
      link.collapsed = true;
      return;
    case mcExpand:
      link.collapsed = false;
      return;
    case mcParameters:
      if (node) OpenDialog(*node);
      return;
    default:
      return;
  }
}

// Turns A followed by B into A, Dummy, B. The link of B is moved whole under the Dummy, so B keeps
// its link settings. With no successor link there is nothing to move, and the result is false.
bool ActionModelerScreen::InsertDummyAfter(StandartAction& node) {
  if (node.next.empty()) return false;
  StopEdited();
  auto dummy = graph::MakeNode(graph::NodeClass::kStandart, graph::nkDummy, 0, true);
  dummy->next.push_back(std::move(node.next.front()));
  auto link = std::make_unique<ActionLink>();
  link->action = std::move(dummy);
  node.next.front() = std::move(link);
  return true;
}

// Turns P followed by T into P, Dummy, T. The target's link itself moves one step deeper and stays
// valid, and a Dummy put before the first node becomes the new head. A link that isn't in the
// shown tree is refused.
bool ActionModelerScreen::InsertDummyBefore(ActionLink& target) {
  if (IsHandlerLink(target)) return false;
  LinkList* holder = ListHolding(target);
  if (!holder) return false;
  StopEdited();
  auto it = std::find_if(holder->begin(), holder->end(), [&target](const auto& p) { return p.get() == &target; });
  auto dummy = graph::MakeNode(graph::NodeClass::kStandart, graph::nkDummy, 0, true);
  // Leaves a null entry in the holder until the Dummy's link is assigned below; the tree must not
  // be walked in between.
  dummy->next.push_back(std::move(*it));
  auto link = std::make_unique<ActionLink>();
  link->action = std::move(dummy);
  *it = std::move(link);
  Panel(ptTree).selected = nullptr;
  RefreshSidePanels();
  return true;
}

// Removes a node and closes the gap: A, B, C without B becomes A, C. Handler links, empty places
// and nodes with several successors are refused. After a true result the target link has been
// freed and may not be used.
bool ActionModelerScreen::DeleteNode(ActionLink& target) {
  if (IsHandlerLink(target) || !target.action || target.action->next.size() > 1) return false;
  LinkList* holder = ListHolding(target);
  if (!holder) return false;
  StopEdited();
  auto it = std::find_if(holder->begin(), holder->end(), [&target](const auto& p) { return p.get() == &target; });
  std::unique_ptr<ActionLink> successor;
  // Taken out before the old link is replaced, since that frees the node together with everything
  // still attached to it.
  if (!target.action->next.empty()) successor = std::move(target.action->next.front());
  // Deleting the last node of a branch leaves an empty place, so there is still something to drop
  // on.
  if (!successor) successor = std::make_unique<ActionLink>();
  // Done while the old link still exists, so that the refresh below can't read a freed selection.
  if (Panel(ptTree).selected == &target) Panel(ptTree).selected = nullptr;
  *it = std::move(successor);  // the node and its cut-off list are freed with the old link
  RefreshSidePanels();
  return true;
}

void ActionModelerScreen::ShowMessage(const std::string& text) {
  // The text is passed as an argument and not as the format, so a percent sign in it does no harm.
  LogMessage(3, "Action modeler: %s", text.c_str());
  graph::PostGraphMessage(text);
}

// ---- input and drawing ----

bool ActionModelerScreen::OpenDialog(StandartAction& node) {
  if (dialog_ && dialog_->Node() == &node) return true;
  if (dialog_) CloseDialog(AskApplyChanges());
  dialog_ = ActionParamDialog::Open(node, m_Controls);
  return dialog_ != nullptr;
}

void ActionModelerScreen::CloseDialog(bool apply) {
  if (!dialog_) return;
  // The node may have gone meanwhile (a graph read from the console): its
  // data is then left alone.
  ActionExecutor* e = EditedExecutor();
  StandartAction* node = dialog_->Node();
  // Both the number and the address must match, because after a graph is reread the same number
  // can belong to a new node. The tree's list is searched too, as an opened body is not in the
  // graph at that time.
  const bool there = (e && e->FindNodeByAUID(dialog_->NodeAUID()) == node) ||
                     graph::FindNodeByAUID(TreeList(), dialog_->NodeAUID()) == node;
  if (apply && there) {
    StopEdited();  // a running node would keep reading the data it was given
    dialog_->Apply();
  } else if (apply) {
    LogMessage(3, "Action modeler: the node of the dialog is gone; its changes are dropped");
  }
  dialog_.reset();
}

// Acts on the OK or Cancel noted by the dialog. Values that Confirm refuses show the reason and
// leave the dialog open, so the entries can be corrected.
void ActionModelerScreen::TakeDialogRequest() {
  if (!dialog_) return;
  switch (dialog_->TakeRequest()) {
    case ActionParamDialog::rqOk: {
      std::string why;
      if (!dialog_->Confirm(&why)) {
        ShowMessage(why);
        return;
      }
      CloseDialog(true);
      return;
    }
    case ActionParamDialog::rqCancel:
      CloseDialog(false);
      return;
    default:
      return;
  }
}

bool ActionModelerScreen::OnKey(InputCode code) {
  if (dialog_) {
    // Clicks reach the controls under the cursor (the dialog's come first);
    // every key is the dialog's while it is open.
    if (IsMouseCode(code)) return false;
    dialog_->OnKey(code);
    return true;
  }
  switch (int(code)) {
    case 'B':
      ScreenManager::Open(ScreenId::MainHud);
      return true;
    case 'N': {
      // The walk, fire orders or whom to follow, shown in the tactical view.
      const ActionLink* l = Panel(lastPanel_).selected;
      StandartAction* node = l ? l->action.get() : nullptr;
      ActionExecutor* e = EditedExecutor();
      if (node && e && IsDemonstrated(*node)) {
        StopEdited();
        StartDemonstration(*node, *e);
      }
      return true;
    }
    case 'V':
      if (ZMonster* a = MainSelected(); a && a->m_Queue.ActionGraph) {
        if (levels_.size() > 1) {
          WriteBackBody();
          TakeBody();
        }
        a->m_Queue.ActionGraph->Start();
      }
      return true;
    case 'X':
      if (!ExportGraph(graph::kGraphExportFile))
        ShowMessage(std::string(graph::kGraphExportFile) + " could not be written");
      return true;
    case int(InputCode::DoubleClick):
      DoubleClickAt(UiController().CursorX(), UiController().CursorY());
      return true;
    default:
      return false;
  }
}

bool ActionModelerScreen::EndModelerDrag() { return DropAt(UiController().CursorX(), UiController().CursorY()); }

void ActionModelerScreen::DrawDragged(int x, int y) {
  if (const StandartAction* n = Dragged()) DrawNode(*n, x, y, nullptr);
}

// Scrolls the panel last pressed, or whose bar was last released, not the one under the cursor.
// Both calls get a positive distance: a delta of 1 scrolls down by 40, a delta of -0.5 scrolls up
// by 20.
void ActionModelerScreen::OnWheel(float delta) {
  GraphPanel& p = Panel(currentPanel_);
  if (delta > 0)
    p.ScrollDown(kWheelStep * delta);
  else
    p.ScrollUp(-kWheelStep * delta);
}

void ActionModelerScreen::LayoutPanels() {
  for (auto& p : panels_) p->Layout();
}

void ActionModelerScreen::Draw(float dt) {
  // A button of the dialog let go of in the last input (closed out here,
  // outside the button's own callback).
  TakeDialogRequest();
  if (m_Hidden) return;
  // The panels keep up with a graph changed from outside (the console).
  if (levels_.size() == 1) {
    // Done only at the base level. With a level open the tree shows body_, and resetting the list
    // would replace it with the graph's root.
    ActionExecutor* e = EditedExecutor();
    Panel(ptTree).list = e ? &e->root : nullptr;
    Panel(ptGraphEvents).list = e ? &e->globalHandlers : nullptr;
  }
  UiRenderer& r = UiRender();
  if (background_) r.DrawSprite(background_, 0, 0);
  for (const auto& [frame, picture] : framePictures_) {
    const GraphPanel* panel = nullptr;
    // The panel is found by its frame's address. A hidden panel's picture is left out, or it would
    // cover the visible one in the same frame.
    for (const auto& p : panels_)
      if (!panel && p->frame == frame) panel = p.get();
    if (picture && panel && !panel->hidden) r.DrawSprite(picture, float(frame->m_X), float(frame->m_Y));
  }
  for (auto& p : panels_) {
    // The bars follow the hidden flag each frame, so code that hides or shows a panel need only
    // set that flag.
    if (p->vbar) p->vbar->SetVisible(!p->hidden);
    if (p->hbar) p->hbar->SetVisible(!p->hidden);
  }
  if (dialog_) {
    // The dialog over the panels: its plate, then every control (its own
    // come last in the list), then its table.
    LayoutPanels();
    for (auto& p : panels_) p->Draw(true);
    dialog_->DrawBack();
    Window::Draw(dt);
    dialog_->Draw(dt);
    return;
  }
  // Controls are drawn before the panels' contents here, which puts the nodes on top of the
  // frames; the dialog case above reverses this so that the dialog covers the nodes.
  Window::Draw(dt);
  LayoutPanels();
  for (auto& p : panels_) p->Draw(true);
}

}  // namespace modeler
