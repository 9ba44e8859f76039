// Developer console commands of the effects: dev_shoot fires one bullet
// (traced, with its streak) along the view or a segment; dev_effects counts
// the live effects.
#pragma once

class Console;

void RegisterEffectsDevCommands(Console& console);
