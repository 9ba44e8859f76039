// "dev_model MODEL [STATE] [WEAPON]": an actor model playing an animation
// state (holding a weapon when one is named), turning slowly in the right
// part of the screen over whatever the screen shows. "dev_model off" takes it
// away.
#pragma once

class Console;

void RegisterModelDevCommands(Console& console);
// Once a frame, after the screen is drawn: steps and draws the model.
void DrawDevModel(float real);
// Drops the model (before the model caches go away).
void FreeDevModel();
