// What every controller does with the item on its cursor (mode 10) and the
// panels it carries (mode 11), whatever screen shows them: finding the
// control a dragged picture is let go over, and handing the item to it.
#pragma once
#include "ui/ControllerLink.h"

struct ControlLink;

// The area two rectangles share; -1 when they do not touch.
int RectOverlapArea(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh);
// The control of the list (and their children, the last drawn first) that
// takes items and that the held item's picture at the cursor covers most;
// the first that it covers by more than half wins at once. Null when none.
Control* FindDropTarget(ControlLink* list, const HeldItem& held, int cursorX, int cursorY);
// The held item let go over the control: its pocket, pocket set, ground
// window or drop box takes it. -1 when the control has none of them, else 1 taken, 0 not.
int DropHeldOnControl(Control* target);
