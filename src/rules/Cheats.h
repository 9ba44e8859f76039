// The cheats the game rules obey. The console switches them (its cheat
// commands and variables); the rules read them here and need no console.
#pragma once

struct GameCheats {
  // The local side takes no damage outside multiplayer games. An int: the
  // console sets it as its variable "ImmortalCheat".
  int immortal = 0;
  // A cheat was used in this game: the main character's name says so.
  bool used = false;
};

GameCheats& Cheats();
