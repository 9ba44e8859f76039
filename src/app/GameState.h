// The frame mode and the open screen: one global value each, saved under its
// name. They change only through SetGameState, which the screen switch calls.
// The game type lives beside their types (game/GameModes.h).
#pragma once
#include "game/GameModes.h"

extern FrameMode GameState;
// The open screen.
extern ScreenId HUDState;

// The last (screen, frame mode) whose mode was not the menus, for the save code.
extern ScreenId LastGameScreen;
extern FrameMode LastGameMode;

void SetGameState(ScreenId screen, FrameMode frameMode);
