// Developer console commands on the level's collision and navigation:
// "dev_ray x y z x y z [flags]" and "dev_path x y z x y z". Without a loaded
// level they answer on the DEMO level package, loaded without its scene.
#pragma once

class Console;

void RegisterCollisionDevCommands(Console& console);
