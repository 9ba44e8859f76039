// Developer console commands on the level's collision and navigation:
// "dev_ray x y z x y z [flags]" and "dev_path x y z x y z". Without a loaded
// level they answer on the DEMO level package, loaded without its scene.
#pragma once

class Console;

class CollisionWorld;

void RegisterCollisionDevCommands(Console& console);

// The current level, or the DEMO package's collision loaded once on its own
// (said on the console); null, said too, when neither exists.
CollisionWorld* DevCollisionLevel(const char* command);
