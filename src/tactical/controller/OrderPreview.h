// What a left click at the cursor would make the main selected actor do:
// the controller runs the very order on a saved copy of the actor's state,
// reads the queue and puts everything back. The HUD draws the record.
#pragma once
#include <cstdint>

class ZMonster;

struct OrderPreview {
  int CursorX = -1, CursorY = -1;
  int Mode = -1;      // -1: no preview
  int Kind = 4;       // kind of the decisive queued action; 4: nothing queued
  int MoveClass = 0;  // a walk's movement class
  std::uint32_t Colour = 0xFF00FF00u;
  int TextId = -1;     // local string describing the action; -1: none
  float Duration = 0;  // seconds the queued actions take
  bool Shift = false, Ctrl = false, Alt = false;
  ZMonster* Object = nullptr;  // the target of a shot
};
