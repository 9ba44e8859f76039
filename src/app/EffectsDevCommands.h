// Developer console commands of the effects: dev_shoot fires one bullet
// (traced, with its streak) along the view or a segment; dev_effects counts
// the live effects; dev_digits shows a number as the damage digits do.
#pragma once

class Console;

void RegisterEffectsDevCommands(Console& console);
