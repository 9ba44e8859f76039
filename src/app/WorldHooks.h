// What the world scene reads of the shell (clock, pause, screen, loading
// pump, shadow casters) and the models' view of the level scene.
#pragma once

void BindWorldEnv();
