// Developer console commands of the effects: dev_shoot fires one bullet
// (traced, with its streak) along the view or a segment; dev_effects counts
// the live effects; dev_digits shows a number as the damage digits do.
#pragma once

class Console;

void RegisterEffectsDevCommands(Console& console);
// dev_place's mine form (KEY [at x y z]): a mine, trip wire or charge placed
// counting down. The one dev_place command (the combat cheats') hands it on.
void DevPlaceMine(int argc, char** argv);
inline constexpr const char* kDevPlaceUsage = "Usage: dev_place WHO X Y Z | dev_place MINE [at X Y Z]";
