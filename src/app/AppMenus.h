// The front end in the running game: its screens in the screen switch and
// what the menus ask of the application (AppMenus.cpp).
#pragma once

void ConnectMenus();
void DisconnectMenus();

// What the quests ask of the front end (the quests' table calls these).
namespace menus_shell {
// IDCode 154: the outro of that number outside a game over.
void ShowOutro(int ending);
// The game ends with that outro.
void ShowGameOver(int ending);
}  // namespace menus_shell
