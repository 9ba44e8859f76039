/*
 * Holds the one set of cheat switches, made on first use.
 */
#include "rules/Cheats.h"

GameCheats& Cheats() {
  static GameCheats cheats;
  return cheats;
}
