// What the windows ask of the tactical input controller: the cursor, the
// left button, the current mode with its stack, the control carried in the
// mode's payload and the simulated click. The controller of the tactical game
// implements it; until one is installed, BasicController (the pointer and key
// routing of the user-interface mode) stands in.
#pragma once
#include <vector>

class Control;
class Item;
class Texture;

// Mode 10's payload: the item on the cursor, the control it was taken from
// (null: the world, another member's hands) and the offset from the cursor
// to the top-left corner of the item's picture, whose size on the screen the
// drop targets are weighed by (0 x 0: the point under the cursor).
struct HeldItem {
  Item* item = nullptr;
  Control* source = nullptr;
  int offsetX = 0, offsetY = 0;
  int width = 0, height = 0;
};

enum : int {
  cmMove = 2,           // move orders (tactical screen)
  cmUserInterface = 9,  // other screens and modal boxes
  cmItemOnCursor = 10,
  cmInventoryDrag = 11,
  cmGraphDrag = 12,
};

class ControllerLink {
 public:
  virtual ~ControllerLink() = default;
  // Cursor in back-buffer pixels.
  virtual int CursorX() = 0;
  virtual int CursorY() = 0;
  virtual bool LeftButtonDown() = 0;
  virtual bool IsCursorCaptured() = 0;
  virtual int Mode() = 0;
  // Enters a mode (-1 leaves the current one without entering another).
  virtual void SetMode(int mode, void* payload, bool fromStack) = 0;
  // Saves the current mode and its payload on the mode stack.
  virtual void PushMode() = 0;
  // Re-enters the mode on top of the stack with its payload; false when empty.
  virtual bool PopMode() = 0;
  virtual bool HasSavedModes() = 0;
  // Payload word 0: the control pressed in mode 9, the dragged control in mode 11.
  virtual Control* PayloadControl() = 0;
  virtual void ClearPayloadControl() = 0;
  // Press and release of the control as if it had been clicked.
  virtual void ClickWidget(Control* c) = 0;
  // The cursor picture in use, with its hot spot (null when none).
  virtual Texture* CursorPicture(int* hotX, int* hotY) = 0;
  // Kicks the cursor by dx to the right and dy down (the recoil of a menu
  // shot), warping the system cursor; the position before is kept.
  virtual void ShakeCursor(int dx, int dy);
  int m_ShakenFromX = 0, m_ShakenFromY = 0;

  // ---- mode 10: the item on the cursor ----
  // The current payload's held item; null outside mode 10.
  virtual HeldItem* CursorItem() = 0;
  // Whether the item rides the cursor now or in a mode saved under the
  // current one; forgetting it leaves every such place empty (it is freed).
  virtual bool HoldsItem(const Item* item) = 0;
  virtual void ForgetItem(const Item* item) = 0;
  // Saves the current mode and carries the item taken from the control
  // (null: nothing happens).
  virtual void TakeItem(Item* item, Control* source) = 0;
  // Drops the held item on the control (null: the control the item's picture
  // covers most); false leaves it on the cursor.
  virtual bool DropDraggedItem(Control* target) = 0;
  // ---- mode 11: panels carried with the cursor ----
  // Keeps the panels (the first leads) and its offset from the cursor; the
  // caller has entered mode 11 and taken them off the screen.
  virtual void StartPanelDrag(std::vector<Control*> panels) = 0;
};

// The controller in use (never null); null restores the basic one.
ControllerLink& UiController();
void SetUiController(ControllerLink* c);
