/*
 * Lays out, draws and hit-tests one panel of graph nodes, which shows a tree, a flat list of links
 * or a chain of node pointers. Attach fixes the inner rectangle and origin from the frame. Layout
 * then stores content positions in the links, measures their extent and turns the scroll bars into
 * drawX and drawY. Drawing and hit tests both add those offsets to the stored positions, so Layout
 * has to run again after an edit, a collapse or a scroll before either is used. Node pictures and
 * their sizes come from one cache shared by the panels.
 */
#include "ai/modeler/GraphPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "render/Overlay2D.h"
#include "ui/Control.h"
#include "ui/Scroller.h"
#include "ui/UiRender.h"

namespace modeler {

using graph::ActionLink;
using graph::LinkList;
using graph::StandartAction;

namespace {

// Colours are ARGB with the alpha byte first, so 0xffff0000 is opaque red.
constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kBlue = 0xff0000ffu;
constexpr std::uint32_t kLineFrom = 0xff800000u;
constexpr std::uint32_t kLineTo = 0xff008000u;
constexpr int kLabelFont = 2;

NodePictures gPictures;
bool gPicturesLoaded = false;

const NodePictures& LoadPictures() {
  if (gPicturesLoaded) return gPictures;
  // Set before loading, so a picture that fails to load is not requested again on each call;
  // ReloadPictures clears the flag to force another attempt.
  gPicturesLoaded = true;
  gPictures = [] {
    NodePictures p;
    UiRenderer& r = UiRender();
    p.nodeBox = r.LoadBmpTexture("ActionModeler\\NodeBox.bmp", "HUD\\");
    p.cell = r.LoadBmpTexture("ActionModeler\\Cell.bmp", "HUD\\");
    p.selection = r.LoadBmpTexture("ActionModeler\\Selection.bmp", "HUD\\");
    p.collapsed = r.LoadBmpTexture("ActionModeler\\Collapsed.bmp", "HUD\\");
    p.eventBox = r.LoadBmpTexture("ActionModeler\\EventBox.bmp", "HUD\\");
    p.missing = r.LoadBmpTexture("ActionModeler\\NoParams.bmp", "HUD\\");
    p.collapseButton = r.LoadBmpTexture("MinBranch.bmp", "HUD\\");
    p.expandButton = r.LoadBmpTexture("MaxBranch.bmp", "HUD\\");
    // Sizes are replaced only when the picture reports a width; otherwise the defaults in
    // NodePictures stand, so layout does not depend on the bitmap having loaded.
    if (PictureWidth(p.cell) > 0) p.cellW = int(PictureWidth(p.cell)), p.cellH = int(PictureHeight(p.cell));
    if (PictureWidth(p.nodeBox) > 0) p.boxW = int(PictureWidth(p.nodeBox)), p.boxH = int(PictureHeight(p.nodeBox));
    if (PictureWidth(p.collapseButton) > 0)
      p.buttonW = int(PictureWidth(p.collapseButton)), p.buttonH = int(PictureHeight(p.collapseButton));
    return p;
  }();
  return gPictures;
}

// A picture cut to the clip rectangle (left, right, top, bottom); whole without one.
void DrawClipped(Texture* t, int x, int y, const float* clip) {
  if (!t) return;
  if (!clip) {
    UiRender().DrawSprite(t, float(x), float(y));
    return;
  }
  const float w = PictureWidth(t), h = PictureHeight(t);
  SpriteRect r;
  // The source rectangle is in picture pixels, the clip in screen pixels. With clip left 100, x 90
  // and a picture 40 wide, left becomes 10 and the remaining 30 pixels are drawn at 100.
  r.left = std::max(0.0f, clip[0] - float(x));
  r.top = std::max(0.0f, clip[2] - float(y));
  r.right = std::min(w, clip[1] - float(x));
  r.bottom = std::min(h, clip[3] - float(y));
  // Nothing of the picture lies inside the clip; an empty or inverted rectangle must not reach the
  // renderer.
  if (r.right <= r.left || r.bottom <= r.top) return;
  UiRender().DrawSpriteRect(t, r, float(x) + r.left, float(y) + r.top);
}

// A label centred on a box, truncated to its width; left out when the box
// is not wholly inside the clip rectangle (text cannot be cut).
void DrawCentredLabel(const char* text, int x, int y, int w, int h, std::uint32_t colour, const float* clip) {
  if (!text || !*text) return;
  if (clip && (float(x) < clip[0] || float(x + w) > clip[1] || float(y) < clip[2] || float(y + h) > clip[3])) return;
  UiRenderer& r = UiRender();
  // Measured after shortening, because the centring below needs the width of the text that is
  // really drawn: 40 pixels of text in a box of 60 start 10 pixels in.
  const std::string shown = r.EllipsizeText(text, kLabelFont, w);
  const int tw = r.GetTextWidth(shown.c_str(), kLabelFont), th = r.GetTextHeight(shown.c_str(), kLabelFont);
  r.DrawText2D(x + (w - tw) / 2, y + (h - th) / 2, shown.c_str(), colour, kLabelFont);
}

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing is left.
bool ClipSegment(float& x0, float& y0, float& x1, float& y1, const float* clip) {
  // The visible part of the segment is kept as a range t0..t1 of its length. For x from 0 to 100
  // and a clip of 20..80 the left edge gives t = 0.2 and the right edge 0.8, so the ends become 20
  // and 80.
  float t0 = 0, t1 = 1;
  const float dx = x1 - x0, dy = y1 - y0;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {x0 - clip[0], clip[1] - x0, y0 - clip[2], clip[3] - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment is parallel to this edge: dividing would fail, and it is either wholly outside
    // (negative q) or not limited by this edge at all.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    // A negative p means the segment enters across this edge, which can only raise the start; a
    // positive one means it leaves, which can only lower the end.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  // The start is copied because x0 and y0 are overwritten before the new end is computed from
  // them.
  const float sx = x0, sy = y0;
  x0 = sx + t0 * dx, y0 = sy + t0 * dy;
  x1 = sx + t1 * dx, y1 = sy + t1 * dy;
  return true;
}

// What a tree link shows: the node, or a handler's body.
const StandartAction* ShownNode(const ActionLink& link) {
  // Null for an empty link and also for a handler without a body, so callers that must tell the
  // two apart check IsHandlerLink as well.
  if (!link.action) return nullptr;
  if (IsHandlerLink(link)) return link.action->Child();
  return link.action.get();
}

// Decides which nodes get the missing-parameters picture: the two movement kinds and the fire
// kinds, as long as they are not configured.
bool NeedsParameters(const StandartAction& node) {
  return (node.kind == graph::nkGo2Point || node.kind == graph::nkFollowPlayer || node.IsFireKind()) &&
         !node.IsConfigured();
}

}  // namespace

const NodePictures& Pictures() { return LoadPictures(); }

// Overwrites the cache in place, so references returned earlier by Pictures stay valid and see the
// new pictures and sizes.
void ReloadPictures() {
  gPicturesLoaded = false;
  LoadPictures();
}

bool IsHandlerLink(const ActionLink& link) { return link.action && link.action->Class() == graph::NodeClass::kEvent; }

// For a handler these are the successors of its body, not the handler's own next list. The result
// is null exactly when ShownNode is null; a node without successors gives an empty list instead.
const LinkList* SuccessorsOf(const ActionLink& link) {
  const StandartAction* shown = ShownNode(link);
  return shown ? &shown->next : nullptr;
}

// Width is counted in leaves, each taking g + cellW, and a node is as wide as its successors
// together. With g 10 and cellW 40, a node with two leaves needs 100. A collapsed or empty link
// counts as one leaf. Collapse is a property of the link, so it is tested by the caller and not
// for the node passed in.
int SubtreeWidth(const StandartAction& node, int g, int cellW) {
  const StandartAction* body = &node;
  if (node.Class() == graph::NodeClass::kEvent) body = node.Child();
  if (!body || body->next.empty()) return g + cellW;
  int sum = 0;
  for (const auto& l : body->next) sum += (!l->action || l->collapsed) ? g + cellW : SubtreeWidth(*l->action, g, cellW);
  return sum;
}

// Positions are content coordinates with the root at the given point; origin and scroll are added
// later. Below a collapsed link nothing is updated, so the links there keep their earlier
// positions.
void LayoutTree(ActionLink& link, int x, int y, int g, int s, int cellW) {
  link.x = x;
  link.y = y;
  if (link.collapsed || !link.action) return;
  const LinkList* succ = SuccessorsOf(link);
  if (!succ) return;
  const int n = int(succ->size());
  const int m = SubtreeWidth(*link.action, g, cellW);
  // A single successor sits straight below its parent. Several are spread around it: for two
  // leaves of width 50, o starts at -50, and adding half a width before and after each places them
  // at -25 and +25.
  int o = n < 2 ? 0 : -m / 2;
  for (int i = 0; i < n; ++i) {
    ActionLink& l = *(*succ)[std::size_t(i)];
    // Must follow the same rule as the sum in SubtreeWidth; if the two differed, the successors
    // would no longer be centred and could overlap.
    const int w = (!l.action || l.collapsed) ? g + cellW : SubtreeWidth(*l.action, g, cellW);
    if (n > 1) o += w / 2;
    LayoutTree(l, x + o, y + s, g, s, cellW);
    if (i + 1 < n) o += w / 2;
  }
}

// Control nodes and handlers have their own label source and colour and return early; the
// remaining classes share the plain box, the missing-parameters mark and a white label.
void DrawNode(const StandartAction& node, int x, int y, const float* clip) {
  const NodePictures& p = Pictures();
  switch (node.Class()) {
    case graph::NodeClass::kControl:
      DrawClipped(p.nodeBox, x, y, clip);
      DrawCentredLabel(graph::ControlTypeName(static_cast<const graph::ControlNode&>(node).controlType), x, y, p.boxW,
                       p.boxH, kRed, clip);
      return;
    case graph::NodeClass::kEvent:
      DrawClipped(p.eventBox, x, y, clip);
      DrawCentredLabel(graph::AIEventTypeName(static_cast<const graph::EventHandler&>(node).eventType), x, y, p.boxW,
                       p.boxH, kBlue, clip);
      return;
    default:
      break;
  }
  DrawClipped(p.nodeBox, x, y, clip);
  if (NeedsParameters(node)) DrawClipped(p.missing, x, y, clip);
  const char* label = graph::NodeKindName(node.kind);
  if (node.Class() == graph::NodeClass::kCustom) {
    label = node.name.c_str();
  } else if (node.Class() == graph::NodeClass::kParametrized) {
    const int type = static_cast<const graph::ParametrizedAction&>(node).actionType;
    label = type == graph::patCustom ? "" : graph::ParamActionTypeName(type);
  }
  // The type names keep their quotes in files; the box shows the bare name.
  std::string shown = label ? label : "";
  // The size test keeps a lone quote intact, since it would be both front and back; an empty label
  // also passes through untouched.
  if (shown.size() >= 2 && shown.front() == '"' && shown.back() == '"') shown = shown.substr(1, shown.size() - 2);
  DrawCentredLabel(shown.c_str(), x, y, p.boxW, p.boxH, kWhite, clip);
}

// Roles count from 0 while distances count from 1. An unknown type or an option out of range gives
// an empty string, not null, so the caller can measure the text and test its first character
// without a null check.
const char* SwitchBranchLabel(int parameterType, int options) {
  switch (parameterType) {
    case graph::vtRole: {
      static const char* const kRoles[] = {"Scout", "Trooper", "Sniper", "Defender"};
      return options >= 0 && options < 4 ? kRoles[options] : "";
    }
    case graph::vtDistance: {
      static const char* const kDistances[] = {"", "Close", "Near", "Far"};
      return options >= 1 && options <= 3 ? kDistances[options] : "";
    }
    case graph::vtBool:
      return options != 0 ? "True" : "False";
    case graph::vtActor:
      return options != 0 ? "There is some enemy" : "No Enemy";
    default:
      return "";
  }
}

// ---- GraphPanel ----

GraphPanel::GraphPanel(int t, Control* f, Scroller* vertical, Scroller* horizontal, int sx, int sy)
    : type(t), frame(f), stepX(sx), stepY(sy), vbar(vertical), hbar(horizontal) {}

// Everything here is taken from the frame's current place and size, so it has to be repeated when
// the frame moves or is resized. It also resets the scroll positions through SetScrollers.
void GraphPanel::Attach(int insetX, int insetY) {
  innerL = float(frame->m_X + insetX);
  innerR = float(frame->m_X + frame->m_Width - insetX);
  innerT = float(frame->m_Y + insetY);
  innerB = float(frame->m_Y + frame->m_Height - insetY);
  // The first cell centred in the frame.
  originX = frame->m_X + frame->m_Width / 2 - Pictures().cellW / 2;
  originY = frame->m_Y + int(10 * UiScaleY());
  SetScrollers();
}

// The ranges set here are provisional; Layout replaces them with the amount by which the content
// exceeds the inner rectangle. The minimum of 0 stays, and Layout relies on it.
void GraphPanel::SetScrollers() {
  if (vbar) {
    vbar->m_Min = 0;
    vbar->m_Max = innerB - innerT;
    vbar->m_Pos = vbar->m_Max;  // the top of the content
    vbar->m_ArrowStep = (vbar->m_Max - vbar->m_Min) / 10;
  }
  if (hbar) {
    hbar->m_Min = 0;
    hbar->m_Max = innerR - innerL;
    hbar->m_Pos = 0;
    hbar->m_ArrowStep = (hbar->m_Max - hbar->m_Min) / 10;
  }
}

// The vertical bar runs backwards: m_Max is the top of the content, so moving the view down lowers
// the position.
void GraphPanel::ScrollDown(float delta) {
  if (vbar) vbar->ScrollBack(delta);
}

void GraphPanel::ScrollUp(float delta) {
  if (vbar) vbar->ScrollBy(delta);
}

// A chain panel reads chain and the other types read list. After this returns true for a non-chain
// panel, list is not null, which the drawing and hit tests rely on; it may still be empty.
bool GraphPanel::Shown() const { return !hidden && (type == ptChain ? !chain.empty() : list != nullptr); }

// Tests the whole frame with right and bottom edges excluded, so adjoining frames do not share a
// pixel. The link and chain hit tests use the narrower inner rectangle.
bool GraphPanel::Contains(int px, int py) const {
  return !hidden && px >= frame->m_X && px < frame->m_X + frame->m_Width && py >= frame->m_Y &&
         py < frame->m_Y + frame->m_Height;
}

int GraphPanel::ListLength() const {
  if (!list) return 0;
  int n = 0;
  for (const auto& l : *list) {
    ++n;
    // The first link with neither node nor actor ends the list but is itself counted, so one empty
    // cell is shown: for A, B, empty, C the result is 3 and C is neither laid out nor drawn.
    if (!l->action && l->monster < 0) break;
  }
  return n;
}

void GraphPanel::ExtendContent(const ActionLink& link, bool& any) {
  const NodePictures& p = Pictures();
  const float x = float(link.x), y = float(link.y);
  // The first link sets the bounds outright; merging it with the zeros from Layout would wrongly
  // include the point 0,0.
  if (!any) {
    contentL = x, contentR = x + float(p.cellW), contentT = y, contentB = y + float(p.cellH);
    any = true;
  } else {
    contentL = std::min(contentL, x);
    contentR = std::max(contentR, x + float(p.cellW));
    contentT = std::min(contentT, y);
    contentB = std::max(contentB, y + float(p.cellH));
  }
  // Only a tree shows successors, and a collapsed link hides them, so otherwise they must not
  // enlarge the scroll range.
  if (type != ptTree || link.collapsed) return;
  if (const LinkList* succ = SuccessorsOf(link))
    for (const auto& l : *succ) ExtendContent(*l, any);
}

void GraphPanel::Layout() {
  const NodePictures& p = Pictures();
  bool any = false;
  contentL = contentR = contentT = contentB = 0;
  if (type == ptChain) {
    // Chain entries are bare nodes without a stored position. It is derived from the index here
    // and again in HitChainNode and Draw, and the three have to agree.
    for (std::size_t k = 0; k < chain.size(); ++k) {
      const float x = float(int(k) * stepX), y = float(int(k) * stepY);
      if (k == 0) contentL = contentR = x, contentT = contentB = y;
      contentL = std::min(contentL, x), contentR = std::max(contentR, x + float(p.cellW));
      contentT = std::min(contentT, y), contentB = std::max(contentB, y + float(p.cellH));
    }
  } else if (list && !list->empty()) {
    if (type == ptTree) {
      // Only the first link is the root of the tree. Its positions must be set before
      // ExtendContent reads them.
      LayoutTree(*list->front(), 0, 0, stepX, stepY, p.cellW);
      ExtendContent(*list->front(), any);
    } else {
      const int n = ListLength();
      for (int k = 0; k < n; ++k) {
        ActionLink& l = *(*list)[std::size_t(k)];
        l.x = k * stepX;
        l.y = k * stepY;
        ExtendContent(l, any);
      }
    }
  }
  const float contentW = contentR - contentL, contentH = contentB - contentT;
  const float innerW = innerR - innerL, innerH = innerB - innerT;
  if (vbar) {
    const float range = std::max(0.0f, contentH - innerH);
    if (vbar->m_Max != range) {
      // Keep the place from the top when the range changes.
      const float fromTop = vbar->m_Max - vbar->m_Pos;
      // With m_Max 200 and position 150 the view is 50 below the top; if the range grows to 300,
      // the position becomes 250 and the view stays put. A range too small for that offset stops
      // at 0, the bottom.
      vbar->m_Max = range;
      vbar->m_Pos = std::max(0.0f, range - fromTop);
    }
    vbar->m_ArrowStep = range / 10;
    vbar->SetTrackSize(std::max(contentH, 1.0f), std::max(innerH, 1.0f));
  }
  if (hbar) {
    const float range = std::max(0.0f, contentW - innerW);
    hbar->m_Max = range;
    // This bar counts from the left, so its position already is the distance to keep and only
    // needs limiting to the new range.
    hbar->m_Pos = std::min(hbar->m_Pos, range);
    hbar->m_ArrowStep = range / 10;
    hbar->SetTrackSize(std::max(contentW, 1.0f), std::max(innerW, 1.0f));
  }
  // Horizontal: the content's overhang on the left is brought in, the bar
  // runs it to its right end.
  const float e = std::max(0.0f, innerL - (float(originX) + contentL));
  // Here e is the overhang on the left, and r is negative when the content passes the right edge.
  // With an inner width of 0..200 and content at -100..300, e is 100 and r is -100: the bar's
  // start shifts by 100, its middle by 0 and its end by -100. Without an overhang on the right the
  // shift ends at 0.
  const float r = innerR - (float(originX) + contentR);
  float f = 0;
  if (hbar && hbar->m_Max > hbar->m_Min) f = (hbar->m_Pos - hbar->m_Min) / (hbar->m_Max - hbar->m_Min);
  scrollX = int(e + f * (r < 0 ? r - e : -e));
  scrollY = 0;
  // The range test prevents a division by zero. With content 500 high, 300 visible and the
  // position 50 below a maximum of 200, the shift is 50 / 200 * -200 = -50.
  if (contentH > innerH && vbar && vbar->m_Max > vbar->m_Min)
    scrollY = int((vbar->m_Max - vbar->m_Pos) / (vbar->m_Max - vbar->m_Min) * (innerH - contentH));
  drawX = originX + scrollX;
  drawY = originY + scrollY;
}

// Searches the link first and then its successors depth first, so where areas overlap the earlier
// link in that order wins.
ActionLink* GraphPanel::HitTree(ActionLink& link, int px, int py, bool button) const {
  const NodePictures& p = Pictures();
  const int x = drawX + link.x, y = drawY + link.y;
  if (button) {
    // The same condition under which DrawTreeLink draws a button: the link is collapsed or has
    // successors to hide.
    const bool visible = link.collapsed || (link.action && SuccessorsOf(link) && !SuccessorsOf(link)->empty());
    if (visible && px >= x + p.cellW && px <= x + p.cellW + p.buttonW && py >= y && py <= y + p.buttonH) return &link;
  } else if (px >= x && px <= x + p.cellW && py >= y && py <= y + p.cellH) {
    return &link;
  }
  if (const LinkList* succ = SuccessorsOf(link))
    for (const auto& l : *succ)
      if (ActionLink* hit = HitTree(*l, px, py, button)) return hit;
  return nullptr;
}

StandartAction* GraphPanel::HitChainNode(int px, int py) const {
  if (type != ptChain || !Shown()) return nullptr;
  // A node scrolled partly out of view can be hit only on its visible part.
  if (float(px) < innerL || float(px) > innerR || float(py) < innerT || float(py) > innerB) return nullptr;
  const NodePictures& p = Pictures();
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const int x = drawX + int(k) * stepX, y = drawY + int(k) * stepY;
    if (px >= x && px <= x + p.boxW && py >= y && py <= y + p.boxH) return chain[k];
  }
  return nullptr;
}

ActionLink* GraphPanel::HitLink(int px, int py) const {
  // Shown guarantees a list but not a link in it, so emptiness is tested before front is used.
  if (type == ptChain || !Shown() || list->empty()) return nullptr;
  if (float(px) < innerL || float(px) > innerR || float(py) < innerT || float(py) > innerB) return nullptr;
  if (type == ptTree) return HitTree(*list->front(), px, py, false);
  const NodePictures& p = Pictures();
  const int n = ListLength();
  for (int k = 0; k < n; ++k) {
    ActionLink& l = *(*list)[std::size_t(k)];
    const int x = drawX + l.x, y = drawY + l.y;
    if (px >= x && px <= x + p.boxW && py >= y && py <= y + p.boxH) return &l;
  }
  return nullptr;
}

ActionLink* GraphPanel::HitBranchButton(int px, int py) const {
  if (type != ptTree || !Shown() || list->empty()) return nullptr;
  return HitTree(*list->front(), px, py, true);
}

void GraphPanel::DrawTreeLink(const ActionLink& link, bool switchLabels, const StandartAction* parent) const {
  const NodePictures& p = Pictures();
  const float clip[4] = {innerL, innerR, innerT, innerB};
  const int x = drawX + link.x, y = drawY + link.y;
  const bool handler = IsHandlerLink(link);
  DrawClipped(handler ? p.eventBox : p.cell, x, y, clip);
  const LinkList* succ = SuccessorsOf(link);
  // A collapsed link shows only its cell, the expand button and the collapsed mark; the node
  // itself, its lines and its successors are left out.
  if (link.collapsed) {
    DrawClipped(p.expandButton, x + p.cellW, y, clip);
    DrawClipped(p.collapsed, x, y, clip);
    return;
  }
  if (succ && !succ->empty()) DrawClipped(p.collapseButton, x + p.cellW, y, clip);
  // The class is checked before the cast to ControlNode. The root has no parent and so gets no
  // branch label.
  if (switchLabels && parent && parent->Class() == graph::NodeClass::kControl &&
      static_cast<const graph::ControlNode*>(parent)->controlType == graph::ctSwitch) {
    const auto* sw = static_cast<const graph::ControlNode*>(parent);
    const char* label = SwitchBranchLabel(sw->parameter.type, link.options);
    UiRenderer& r = UiRender();
    const int tw = r.GetTextWidth(label, kLabelFont), th = r.GetTextHeight(label, kLabelFont);
    const int lx = x + (p.cellW - tw) / 2, ly = y - int(5 * UiScaleY()) - th;
    if (*label && float(lx) >= clip[0] && float(lx + tw) <= clip[1] && float(ly) >= clip[2] && float(y) <= clip[3])
      r.DrawText2D(lx, ly, label, kRed, kLabelFont);
  }
  const StandartAction* shown = ShownNode(link);
  // succ is not null whenever shown is not, so it can be dereferenced here. Lines come before the
  // node, and successors are drawn after both, so the pictures cover the line ends at the cell
  // centres.
  if (shown) {
    const float cx = float(x + p.cellW / 2), cy = float(y + p.cellH / 2);
    for (const auto& s : *succ) {
      float x0 = cx, y0 = cy;
      float x1 = float(drawX + s->x + p.cellW / 2), y1 = float(drawY + s->y + p.cellH / 2);
      if (ClipSegment(x0, y0, x1, y1, clip)) DrawLine2D(int(x0), int(y0), int(x1), int(y1), kLineFrom, kLineTo);
    }
    DrawNode(*shown, x, y, clip);
  } else if (handler) {
    // A handler without a body is shown as the handler itself, as there is no body node to draw in
    // its place.
    DrawNode(*link.action, x, y, clip);
  } else if (link.monster >= 0) {
    if (ZMonster* a = FindMonsterByGUMID(link.monster, false); a && a->Name)
      UiRender().DrawText2D(x, y, a->Name, kRed, kLabelFont);
  }
  // The node shown is passed on as parent, so a switch that is a handler's body still labels its
  // branches.
  if (succ && shown)
    for (const auto& s : *succ) DrawTreeLink(*s, switchLabels, shown);
}

// Unlike the tree, a list shows a handler itself and not its body.
void GraphPanel::DrawListLink(const ActionLink& link, int x, int y) const {
  const NodePictures& p = Pictures();
  const float clip[4] = {innerL, innerR, innerT, innerB};
  DrawClipped(IsHandlerLink(link) ? p.eventBox : p.cell, x, y, clip);
  if (link.action) {
    DrawNode(*link.action, x, y, clip);
  } else if (link.monster >= 0) {
    ZMonster* a = FindMonsterByGUMID(link.monster, false);
    if (a && a->Name && float(x) >= clip[0] && float(y) >= clip[2] && float(y) < clip[3])
      UiRender().DrawText2D(x, y, a->Name, kRed, kLabelFont);
  }
}

void GraphPanel::Draw(bool switchLabels) const {
  if (!Shown()) return;
  if (type == ptChain) {
    const NodePictures& p = Pictures();
    const float clip[4] = {innerL, innerR, innerT, innerB};
    for (std::size_t k = 0; k < chain.size(); ++k) {
      const int x = drawX + int(k) * stepX, y = drawY + int(k) * stepY;
      DrawClipped(p.cell, x, y, clip);
      // Entries are dereferenced unchecked, so chain must hold no null and no node that has been
      // freed.
      DrawNode(*chain[k], x, y, clip);
    }
    return;
  }
  if (list->empty()) return;
  if (type == ptTree) {
    DrawTreeLink(*list->front(), switchLabels, nullptr);
    const NodePictures& p = Pictures();
    // The selection is drawn last to lie over the nodes. It is read through the pointer, so
    // selected has to be null or a live link, and must be cleared or reset when its link is
    // destroyed.
    if (selected && selected->action) {
      const float clip[4] = {innerL, innerR, innerT, innerB};
      DrawClipped(p.selection, drawX + selected->x, drawY + selected->y, clip);
    }
    return;
  }
  const int n = ListLength();
  for (int k = 0; k < n; ++k) {
    const ActionLink& l = *(*list)[std::size_t(k)];
    DrawListLink(l, drawX + l.x, drawY + l.y);
  }
}

}  // namespace modeler
