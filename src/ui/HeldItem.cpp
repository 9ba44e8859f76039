/*
 * Finds the control that a carried picture is dropped on and hands the item over. FindDropTarget
 * turns the cursor and the offset into a rectangle, and Visit walks the control tree from the top
 * of the drawing order, keeping the best overlap in Search. DropHeldOnControl passes the drop to
 * the first attachment its target has.
 */
#include "ui/HeldItem.h"

#include <algorithm>
#include <vector>

#include "ui/Control.h"

int RectOverlapArea(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
  const int w = std::min(ax + aw, bx + bw) - std::max(ax, bx);
  const int h = std::min(ay + ah, by + bh) - std::max(ay, by);
  // Rectangles that only share an edge give 0, not -1, so Visit asks for an area above 0.
  if (w < 0 || h < 0) return -1;
  return w * h;
}

namespace {

bool TakesItems(const Control* c) { return c->m_UserFlags[0] != 0 && !c->m_Disabled; }

struct Search {
  int x, y, w, h;
  int best = -1;
  Control* found = nullptr;
  bool done = false;
};

// Children are drawn over their parent: they are searched first, the parent
// counts only when none of them was chosen.
void Visit(ControlLink* list, Search& s, int depth) {
  if (depth > 16) return;
  std::vector<Control*> controls;
  for (ControlLink* n = list; n; n = n->next)
    if (n->control) controls.push_back(n->control);
  for (auto it = controls.rbegin(); it != controls.rend() && !s.done; ++it) {
    Control* c = *it;
    if (c->IsHidden()) continue;
    Control* before = s.found;
    if (c->m_Children) Visit(c->m_Children, s, depth + 1);
    if (s.done || s.found != before) continue;
    const int area = RectOverlapArea(s.x, s.y, s.w, s.h, c->m_X, c->m_Y, c->m_Width, c->m_Height);
    // On equal areas the control visited first, drawn on top, keeps the win.
    if (area > 0 && area > s.best && TakesItems(c)) {
      s.best = area;
      s.found = c;
      // For a 40 x 40 picture an overlap of 801 pixels ends the search, 800 does not.
      if (area * 2 > s.w * s.h) s.done = true;
    }
  }
}

}  // namespace

Control* FindDropTarget(ControlLink* list, const HeldItem& held, int cursorX, int cursorY) {
  // A size of 0 becomes one pixel, so a control that is found covers it whole and ends the search.
  Search s{cursorX + held.offsetX, cursorY + held.offsetY, std::max(held.width, 1), std::max(held.height, 1)};
  Visit(list, s, 0);
  return s.found;
}

int DropHeldOnControl(Control* target) {
  if (!target) return -1;
  ControlAttachment* a = target->m_Pocket         ? target->m_Pocket
                         : target->m_PocketSet    ? target->m_PocketSet
                         : target->m_GroundWindow ? target->m_GroundWindow
                                                  : target->m_DropBox;
  if (!a) return -1;
  return a->DropHeld() ? 1 : 0;
}
