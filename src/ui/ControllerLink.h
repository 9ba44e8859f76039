// What the windows ask of the tactical input controller: the cursor, the
// left button, the current mode with its stack, the control carried in the
// mode's payload and the simulated click. The controller of the tactical game
// implements it; until one is installed, BasicController (the pointer and key
// routing of the user-interface mode) stands in.
#pragma once

class Control;
class Texture;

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
};

// The controller in use (never null); null restores the basic one.
ControllerLink& UiController();
void SetUiController(ControllerLink* c);
