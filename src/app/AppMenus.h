// The front end in the running game: the application's side of the menus,
// the game's statistics and hall of fame (AppMenus.cpp).
#pragma once

class MenuHooks;

// The game's table of what the menus ask of the shell (ConnectGame installs it).
MenuHooks& GameMenuHooks();

namespace menus_shell {
// IDCode 154: the outro of that number outside a game over.
void ShowOutro(int ending);
// The game ends with that outro.
void ShowGameOver(int ending);
// The game's statistics: made with the application, counted by the pause
// button and the actors, filed into the hall of fame when the game ends.
void ResetGameStats();
void ClearGameStats();
void CountPause();
void FileHallOfFameEntry();
}  // namespace menus_shell
