// The frame mode, the open screen and the game type: one global value each,
// saved under its name. They change only through SetGameState, which the
// screen switch calls.
#pragma once

// 0 menus, 1 tactical level, 2 strategic map.
extern int GameState;
// The number of the open screen, 0..28.
extern int HUDState;
// -1 none, 0 tutorial, 1 campaign, 2 skirmish, 3 multiplayer.
extern int GameType;

enum : int { gsMenus = 0, gsTactical = 1, gsStrategic = 2 };
enum : int { gtNone = -1, gtTutorial = 0, gtCampaign = 1, gtSkirmish = 2, gtMultiplayer = 3 };

// The last (screen, frame mode) whose mode was not the menus, for the save code.
extern int LastGameScreen;
extern int LastGameMode;

// The frame mode a screen runs in.
int FrameModeOfScreen(int screen);
void SetGameState(int screen, int frameMode);

inline bool IsMultiplayerGame() { return GameType == gtMultiplayer; }
