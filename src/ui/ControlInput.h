// The input path of the controls, one for every controller: the press of a
// control, its release (left or right) at the cursor, a click made by code
// and the pointer picture of the current screen.
#pragma once
#include "ui/InputCode.h"

class Control;
class Texture;

// The control still belongs to the current window (a callback may have
// switched screens since it was pressed).
bool IsLiveControl(const Control* c);
// The release of the pressed control at the cursor: a left or right click.
// False when nothing was released (a dead control, a left release of a
// control that was not held).
bool ReleaseControl(Control* c, InputCode code, int cursorX, int cursorY);
// A click on the control by code: press and release with the cursor moved
// to its centre for the callbacks, the cursor and the hover put back.
void ClickControlAt(Control* c, int* cursorX, int* cursorY);
// The current screen's pointer picture and hot spot (null: none).
Texture* ScreenCursorPicture(int* hotX, int* hotY);
