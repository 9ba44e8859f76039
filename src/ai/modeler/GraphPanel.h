// The action modeler's panels: one action list shown over a frame control
// with its scroll bars, laid out as a tree (sibling subtrees side by side,
// children centred under their parent) or as a flat list, hit-tested and
// drawn with the shared node pictures.
#pragma once
#include <cstdint>
#include <vector>

#include "ai/graph/ActionNodes.h"

class Control;
class Scroller;
class Texture;

namespace modeler {

// Panel types.
enum PanelType : int {
  ptTree = 1,
  ptActors = 2,
  ptActions = 3,
  ptSubActions = 4,
  ptEvents = 5,
  ptCustom = 6,
  ptGraphEvents = 7,
  ptChain = 8,
};

// The node pictures all panels share, loaded once. Sizes fall back to the
// design sizes when a picture is missing.
struct NodePictures {
  Texture* nodeBox = nullptr;
  Texture* cell = nullptr;
  Texture* selection = nullptr;
  Texture* collapsed = nullptr;
  Texture* eventBox = nullptr;
  Texture* missing = nullptr;
  Texture* collapseButton = nullptr;
  Texture* expandButton = nullptr;
  int cellW = 100, cellH = 40;  // the layout cell of every panel
  int boxW = 90, boxH = 30;     // the node box: lists hit-test against it
  int buttonW = 12, buttonH = 12;
};
const NodePictures& Pictures();
// Loads them again from the renderer in use (each new modeler screen: the
// renderer may have been replaced).
void ReloadPictures();

// The link a handler link shows below it: an EventHandler stands for its body.
const graph::LinkList* SuccessorsOf(const graph::ActionLink& link);
// Whether the link holds an exception handler.
bool IsHandlerLink(const graph::ActionLink& link);
// The width of the node's subtree with the horizontal gap g and cell width W.
int SubtreeWidth(const graph::StandartAction& node, int g, int cellW);
// Lays the tree out from the link at (x, y) with the steps (the links keep X and Y).
void LayoutTree(graph::ActionLink& link, int x, int y, int g, int s, int cellW);
// The tree panel's gap between cells and step down, and the graph events
// panel's step across (800 x 600 design units).
inline constexpr int kTreeGap = 30;
inline constexpr int kTreeStep = 50;
inline constexpr int kGraphEventsStep = 70;

// A node drawn at (x, y): its box, the parameters-missing mark and its label;
// `clip` (left, right, top, bottom) cuts the pictures, null draws them whole.
void DrawNode(const graph::StandartAction& node, int x, int y, const float* clip);

class GraphPanel {
 public:
  GraphPanel(int type, Control* frame, Scroller* vertical, Scroller* horizontal, int stepX, int stepY);

  // The frame's rectangle inset by the distances; the scroll bars reset.
  void Attach(int insetX, int insetY);
  void SetScrollers();
  void ScrollDown(float delta);
  void ScrollUp(float delta);
  // Lays the shown list out, sets the content rectangle, the scroll bars and
  // the draw origin (call before Draw and HitLink).
  void Layout();
  // The link at a screen pixel (lists test the node box, the tree the cell;
  // collapsed subtrees are searched at their last places), or null.
  graph::ActionLink* HitLink(int px, int py) const;
  // The parameter chain's node at the pixel, or null.
  graph::StandartAction* HitChainNode(int px, int py) const;
  // The tree link whose branch button is at the pixel, or null.
  graph::ActionLink* HitBranchButton(int px, int py) const;
  void Draw(bool switchLabels) const;
  bool Shown() const;
  bool Contains(int px, int py) const;
  // The links of a flat list up to its end (the first empty link that
  // carries no actor ends it and counts).
  int ListLength() const;

  int type;
  Control* frame;
  int originX = 0, originY = 0;
  int stepX, stepY;
  int scrollX = 0, scrollY = 0;
  float contentL = 0, contentR = 0, contentT = 0, contentB = 0;
  graph::ActionLink* selected = nullptr;
  Scroller* vbar;
  Scroller* hbar;
  int drawX = 0, drawY = 0;
  float innerL = 0, innerR = 0, innerT = 0, innerB = 0;
  // The shown list (not owned); the tree shows its first link's tree.
  graph::LinkList* list = nullptr;
  // The parameter chain panel shows nodes owned by their parametrized node.
  std::vector<graph::StandartAction*> chain;
  bool hidden = false;

 private:
  void ExtendContent(const graph::ActionLink& link, bool& any);
  void DrawTreeLink(const graph::ActionLink& link, bool switchLabels, const graph::StandartAction* parent) const;
  void DrawListLink(const graph::ActionLink& link, int x, int y) const;
  graph::ActionLink* HitTree(graph::ActionLink& link, int px, int py, bool button) const;
};

// The branch label of a Switch's link ("" none).
const char* SwitchBranchLabel(int parameterType, int options);

}  // namespace modeler
