// What the controller asks of the action modeler screen while it is open:
// the drop that ends a drag of a graph node (mode 12), the dragged node drawn
// at the cursor, and the context menu of a node (menu kind 4, commands
// 18..25). The modeler installs itself while it lives.
#pragma once
#include <vector>

class Control;

class ModelerLink {
 public:
  virtual ~ModelerLink() = default;
  // Mode 12, the button let go: the drop. True when nothing rides the
  // cursor any more (the drag is over); a refused drop keeps dragging.
  virtual bool EndModelerDrag() = 0;
  // The dragged node at the cursor.
  virtual void DrawDragged(int x, int y) = 0;
  // Menu kind 4: the commands offered for the link under the cursor over the
  // control (in their order); empty when the control is not the modeler's or
  // the cursor is over no link. The link is kept for RunMenuCommand.
  virtual std::vector<int> MenuCommands(Control* over) = 0;
  virtual void RunMenuCommand(int command) = 0;
};

void SetModelerLink(ModelerLink* link);
ModelerLink* TheModelerLink();
