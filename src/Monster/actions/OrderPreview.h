// What a left click at the cursor would make the main selected actor do:
// the controller runs the very order on a saved copy of the actor's state,
// reads the queue and puts everything back. The HUD draws the record; it
// lives with the actions it describes, below both.
#pragma once
#include <cstdint>

#include "Monster/actions/ActionKind.h"
#include "core/MathTypes.h"

class ZMonster;

// Where a shot would strike: a body part 0..4, or why it would not reach.
enum : int { kShotBlocked = -1, kShotOutOfRange = -2 };

struct OrderPreview {
  int CursorX = -1, CursorY = -1;
  int Mode = -1;                         // -1: no preview
  ActionKind Kind = ActionKind::akHold;  // kind of the decisive queued action; a hold: nothing queued
  int MoveClass = 0;                     // a walk's movement class
  int Zone = 0;                          // shots: body part hit, kShotBlocked or kShotOutOfRange
  std::uint32_t Colour = 0xFF00FF00u;
  int TextId = -1;     // local string describing the action; -1: none
  float Duration = 0;  // seconds the queued actions take
  bool Shift = false, Ctrl = false, Alt = false;
  ZMonster* Object = nullptr;  // the target of a shot
  // Shots: where the rounds go, its place on the screen and its distance
  // from the camera (HasAim false: no point).
  bool HasAim = false;
  Vec3 AimPoint;
  float AimScreenX = 0, AimScreenY = 0, CameraDistance = 0;
  bool LightOnLine = false;    // a lamp of the level lies on the line of fire
  ZMonster* Member = nullptr;  // mode 21: the actor the order walks up to
};
