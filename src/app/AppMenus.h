// The front end in the running game: its screens in the screen switch and
// what the menus ask of the application (AppMenus.cpp).
#pragma once

void ConnectMenus();
void DisconnectMenus();
