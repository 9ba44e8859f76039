// The action modeler (screen 15): edits the behaviour graph of one of the
// player's actors. Node prototypes are dragged from palettes into a tree,
// nodes are moved, replaced and deleted by dragging, the bodies of custom
// actions, event handlers and sub-actions open in the same tree, sub-graphs
// are saved as custom actions, the graph is exported and started. The game
// stays in system pause while the screen is open.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ai/graph/ActionNodes.h"
#include "ai/modeler/GraphPanel.h"
#include "ai/modeler/ParamDialog.h"
#include "tactical/controller/ModelerLink.h"
#include "ui/Window.h"

class ActionExecutor;
class Scroller;
class Texture;
class ZMonster;

namespace modeler {

// Menu commands (the text of command n is string 704 + n).
enum MenuCommand : int {
  mcOpen = 18,
  mcSaveCustom = 19,
  mcDummyBefore = 20,
  mcDummyAfter = 21,
  mcDelete = 22,
  mcCollapse = 23,
  mcExpand = 24,
  mcParameters = 25,
};

// What a level of the tree belongs to.
enum LevelOwner : int { loRoot = 0, loCustom = 1, loHandler = 2, loSubAction = 3 };

class ActionModelerScreen : public Window, public ModelerLink {
 public:
  // A level of the tree: what its root belongs to.
  struct Level {
    LevelOwner owner = loRoot;
    int ownerAUID = -1;  // resolved at use: a node gone meanwhile drops the body
    int subIndex = -1;   // loSubAction: the link of the continuous node
  };

  ActionModelerScreen();
  ~ActionModelerScreen() override;

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  // ModelerLink: mode 12's drop and drawing, menu kind 4.
  bool EndModelerDrag() override;
  void DrawDragged(int x, int y) override;
  std::vector<int> MenuCommands(Control* over) override;
  void RunMenuCommand(int command) override;

  // The actor whose graph the screen edits (as at opening: the root level).
  void EditActor(ZMonster* actor);
  // The parameter dialog of a node with sub-action data (one at a time: for
  // another node the open one's changes are offered first). Closing with
  // apply writes the edited copy back.
  bool OpenDialog(graph::StandartAction& node);
  void CloseDialog(bool apply);
  // OK or Cancel of the dialog, handled once the button's callback is over.
  void TakeDialogRequest();
  ActionParamDialog* Dialog() const { return dialog_.get(); }
  ZMonster* EditedActor() const;
  ActionExecutor* EditedExecutor() const;

  // Gestures at screen pixels. Press: on a frame of a panel (drag begins,
  // branch buttons, the actors). Drop: the node on the cursor let go; true
  // when nothing rides the cursor any more. DoubleClick: the sub-editors and
  // the tree's collapse toggle.
  void PressAt(int x, int y);
  bool DropAt(int x, int y);
  void DoubleClickAt(int x, int y);
  // The commands of a link of a panel, in menu order; RunCommand carries one out.
  std::vector<int> CommandsFor(const GraphPanel& panel, graph::ActionLink& link);
  void RunCommand(int command, GraphPanel& panel, graph::ActionLink& link);
  // Tree edits (the menu's).
  bool InsertDummyBefore(graph::ActionLink& link);
  bool InsertDummyAfter(graph::StandartAction& node);
  bool DeleteNode(graph::ActionLink& link);
  // The tree's selection; the sub-actions and parameter chain panels follow it.
  void SelectTreeLink(graph::ActionLink* link);
  // 0 actions, 1 events, 2 custom actions.
  void SelectTab(int tab);
  // Levels: a custom action's body, an event handler's body, a sub-action.
  void OpenLevel(LevelOwner owner, graph::StandartAction& node, int subIndex = -1);
  void LevelUp();
  int LevelCount() const { return int(levels_.size()); }
  const std::vector<Level>& Levels() const { return levels_; }
  // A demonstration's way back: the levels it took over shown again (the
  // top one), the last panel selected in.
  void RestoreLevels(const std::vector<Level>& levels, int lastPanel);
  // Every opened body back into its owner; the tree shows the root level.
  void CloseLevels();
  // The graph written back whole (a sub-level's body in its owner) and
  // exported; false when it could not be written.
  bool ExportGraph(const std::string& path);

  GraphPanel& Panel(int type) { return *panels_[std::size_t(type - 1)]; }
  const GraphPanel& Panel(int type) const { return *panels_[std::size_t(type - 1)]; }
  // The panel whose frame lies under the pixel (shown panels only), or null.
  GraphPanel* PanelAt(int x, int y);
  graph::StandartAction* Dragged() const { return dragged_.get(); }
  // The links the tree shows (the actor's root list or an opened body).
  graph::LinkList& TreeList();
  graph::LinkList& ActionsPalette() { return actionsPalette_; }
  graph::LinkList& EventsPalette() { return eventsPalette_; }
  graph::LinkList& CustomPalette() { return customPalette_; }
  int CurrentPanel() const { return currentPanel_; }
  void SetCurrentPanel(int type) { currentPanel_ = type; }
  // Lays every panel out (Draw does it each frame).
  void LayoutPanels();
  void ReloadCustomActions();
  // The last panel a link was selected in, and that link.
  int LastSelectedPanel() const { return lastPanel_; }

 private:
  void BuildControls();
  void FillPalettes();
  void FillActors();
  // The body of the top level back into its owner, and out again.
  void WriteBackBody();
  void TakeBody();
  graph::StandartAction* ResolveOwner(const Level& level) const;
  // Stops the edited actor's graph before an edit frees or moves nodes (its
  // stack and queued commands would point at them).
  void StopEdited();
  void BeginDrag(std::unique_ptr<graph::StandartAction> node);
  // The node in the tree whose Next list (or handler body's) holds the link; null at the root.
  graph::StandartAction* ParentOf(const graph::ActionLink& link) const;
  graph::LinkList* ListHolding(const graph::ActionLink& link);
  void SetReceiver(graph::StandartAction& node, graph::StandartAction* parent);
  bool DropOnTree(int x, int y);
  bool DropOnSubActions();
  bool DropOnChain(int x, int y);
  graph::StandartAction* SelectedTreeNode() const;
  void RefreshSidePanels();
  void ShowMessage(const std::string& text);

  int actor_ = -1;  // GUMID
  std::vector<std::unique_ptr<GraphPanel>> panels_;
  graph::LinkList actionsPalette_, eventsPalette_, customPalette_, actors_;
  graph::LinkList body_;  // the opened body at a sub-level (one link)
  std::vector<Level> levels_;
  std::unique_ptr<graph::StandartAction> dragged_;
  std::unique_ptr<ActionParamDialog> dialog_;
  int currentPanel_ = ptTree;
  int lastPanel_ = ptTree;
  graph::StandartAction* lastSelected_ = nullptr;
  graph::ActionLink* menuLink_ = nullptr;
  int menuPanel_ = 0;
  bool paused_ = false;

  Control* upButton_ = nullptr;
  Control* tabs_[3] = {};
  Texture* background_ = nullptr;
  std::vector<std::pair<Control*, Texture*>> framePictures_;
};

// The open modeler, or null.
ActionModelerScreen* TheModelerScreen();
// Screen 15's factory goes to the screen switch.
void RegisterActionModelerScreen();

}  // namespace modeler
