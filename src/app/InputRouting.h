// Where the window procedure's input goes: to the tactical controller (the
// console, the current screen, its mode, the global keys), then to the
// game's own keys (the pause keys on the tactical screen). Without a
// controller (tools, tests) the basic routing stands in.
#pragma once
#include "ui/InputCode.h"

// One input event from the window procedure.
void RouteInputCode(InputCode code);
// A Windows-1251 character typed without a key of its own: to the open
// console's line, else to the current screen's focused edit box.
void RouteTypedCharacter(int c);
// Once a frame: the cursor follows the system cursor.
void FollowSystemCursor();
void RouteLeftButton(bool down);
void RouteRightButton(bool down);
// The key that acts as the pause button: the one bound to "Pause", else the
// keyboard's own Pause key (every key acts as itself without "keys.cfg").
int PauseButtonKey();

// The wheel: the open console's output, else the current screen's focused
// list. False when nothing could scroll.
bool ScrollByWheel(float steps);
